// The scrap exchanged with the system clipboard, the help buffer and the
// version line.
//
// Other programs see the clipboard as UTF-8 with LF line ends, as the text
// is held here: it goes out and comes back in byte for byte.
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "editor/KeyHelp.h"
#include "editor/Editor.h"

#include "console/Terminal.h"
#include "platform/Exception.h"
#include "platform/FileNames.h"
#include "platform/SystemClipboard.h"
#include "text/Paragraph.h"

void Editor::CopyToClipboard() {
    std::string text;
    try {
        // The rows of a column block carry no line ends where they end
        // inside their lines; other programs still need one line per row.
        const bool columns = scrapKind_ == BlockKind::Columns;
        const uint32_t count = scrap_.GetCount();
        for (uint32_t i = 0; i < count; ++i) {
            const Paragraph& line = scrap_.GetParagraph(i);
            if (line.GetLength() > 0) {
                text.append(line.Data(), line.GetLength());
            }
            // A last line without a line end (a block that ends inside a
            // line) gets none on the clipboard either.
            if (columns ? i + 1 < count : line.GetLineEnd() != 0) {
                text += '\n';
            }
        }
    } catch (const std::bad_alloc&) {
        ShowMessage("Cannot allocate memory for clipboard data.");
        return;
    }
    // A helper may take a moment: "Copying..." is shown while it runs.
    if (Terminal* terminal = GetTerminal())
        terminal->Flush();
    bool copied = false;
    try {
        SystemClipboard clipboard;
        // Where no desktop clipboard is reached (over ssh, say), the
        // terminal's own clipboard is asked too.
        clipboard.SetTerminalCopy([](const std::string& utf8) {
            Terminal* terminal = GetTerminal();
            return terminal != nullptr && terminal->SendClipboard(utf8);
        });
        copied = clipboard.Copy(text);
    } catch (const std::bad_alloc&) {
        copied = false;
    }
    if (!copied) {
        ShowMessage("Cannot set clipboard data.");
    }
}

bool Editor::PasteFromClipboard() {
    // A helper may take a moment: "Pasting..." is shown while it runs.
    if (Terminal* terminal = GetTerminal())
        terminal->Flush();
    std::optional<std::string> utf8;
    try {
        SystemClipboard clipboard;
        utf8 = clipboard.Paste();
    } catch (const std::bad_alloc&) {
        utf8.reset();
    }
    if (!utf8) {
        // The scrap keeps what it held.
        ShowMessage("Cannot get clipboard data.");
        return false;
    }
    Buffer pasted;
    pasted.SetConvert(scrap_.GetConvert());
    try {
        std::string text = std::move(*utf8);
        // The text ends at a zero byte, as clipboard text does; each line
        // feed ends a line, with the CR before it if there is one. Any other
        // CR is a character of its line. The lines take the line ends of the
        // text they are pasted into.
        size_t end = text.find('\0');
        if (end != std::string::npos) {
            text.resize(end);
        }
        size_t kept = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') {
                text[kept++] = text[i];
            }
        }
        text.resize(kept);
        if (!text.empty()) {
            pasted.AppendText(text.data(), static_cast<uint32_t>(text.size()));
        }
    } catch (const std::bad_alloc&) {
        throw MemoryException("Editor::PasteFromClipboard");
    }
    // Built aside and moved in, so that a failure half-way leaves the scrap
    // as it was.
    scrap_ = std::move(pasted);
    return true;
}

void Editor::ShowVersion() {
    ShowMessage("%s", VersionText());
}

int Editor::FindHelpBuffer() {
    for (int place = 1; place < BufferCount(); ++place) {
        const char* name = GetBuffer(place).GetName();
        if (name != nullptr && std::strcmp(name, "<help>") == 0) {
            return place;
        }
    }
    return -1;
}

void Editor::ShowHelp() {
    if (GetCurrent() == 0) {
        return;
    }
    int help = FindHelpBuffer();
    if (help < 0) {
        const std::string& file = GetSettings().helpFile_;
        if (!FileExists(file)) {
            ShowMessage("Help file not found.");
            return;
        }
        try {
            help = LoadFile(file.c_str(), false);
        } catch (const FileException&) {
            help = -1;
        }
        if (help < 0) {
            // Unreadable after all; LoadFile has made no buffer.
            ShowMessage("Help file not found.");
            return;
        }
        Buffer& text = GetEditorBuffer(help).GetText();
        // The keys in force come first, then the help file's text.
        const std::vector<std::string> lines = KeyHelpLines(keyBindings_);
        for (uint32_t i = 0; i < lines.size(); ++i) {
            Paragraph line;
            line.SetText(lines[i].data(), static_cast<uint32_t>(lines[i].size()));
            line.SetLineEnd(text.GetNewLineEnd());
            text.InsertParagraph(line, i);
        }
        text.SetModified(0);
        text.SetName("<help>");
        GetEditorBuffer(help).SetReadOnly(true);
    }
    SelectBuffer(help);
}
