// The clipboard (placeholders for now), the help buffer and the version line.
#include <cstring>

#include "editor/Editor.h"
#include "platform/FileNames.h"

void Editor::CopyToClipboard() {
    ShowMessage("Not available yet.");
}

void Editor::PasteFromClipboard() {
    ShowMessage("Not available yet.");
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
        help = LoadFile(file.c_str(), false);
        GetEditorBuffer(help).GetText().SetName("<help>");
        GetEditorBuffer(help).SetReadOnly(true);
    }
    SelectBuffer(help);
}
