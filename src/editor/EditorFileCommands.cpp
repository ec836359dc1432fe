// The file commands of the editor: opening a file in a new buffer (Alt+E),
// inserting one at the caret (Alt+R), writing the current buffer or its
// block (Alt+W), writing every modified document (on exit), and the name
// prompts with completion and the file chooser on Tab. Loading a file and
// the input stream, which the program entry needs from the start, live with
// the editor itself.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "console/Console.h"
#include "console/Keyboard.h"
#include "editor/DiskState.h"
#include "editor/Editor.h"
#include "editor/KeyCode.h"
#include "platform/Exception.h"
#include "platform/FailureReason.h"
#include "platform/FileNames.h"
#include "platform/SafeSave.h"
#include "text/Buffer.h"
#include "text/ByteStream.h"
#include "text/Cursor.h"
#include "views/FileChooser.h"
#include "views/LineEditor.h"
#include "views/View.h"

namespace {

// The longest name the prompts hand on: anything longer cannot be a path on
// this system, and cutting a name to a shorter length would silently name
// another file.
constexpr size_t NameLength = PATH_MAX - 1;

std::string Limited(std::string text) {
    if (text.size() > NameLength) {
        text.resize(NameLength);
    }
    return text;
}

// The chooser is titled with the prompt as a label, without the blank that
// separates the prompt from its field.
std::string TitleOf(const char* prompt) {
    std::string title = prompt;
    while (!title.empty() && title.back() == ' ') {
        title.pop_back();
    }
    return title;
}

// The full path of a typed name; empty when none can be formed (an empty
// name, one too long), which every caller then treats as unusable.
std::string FullPath(const std::string& typed) {
    std::string full;
    if (FullPathName(typed, full) == 0) {
        full.clear();
    }
    return full;
}

}  // namespace

// Runs a name prompt until Enter or Escape, with the current buffer hidden
// (and hidden again afterwards). On Tab the typed name is completed when
// `complete` is set and exactly one entry completes it; otherwise the file
// chooser is offered and a chosen path replaces the field. Returns false for
// Escape; `answer` then is empty.
static bool AskFileName(Editor& editor, const char* prompt, bool complete, std::string& answer) {
    const std::string title = TitleOf(prompt);
    LineEditor question(prompt);
    for (;;) {
        unsigned key = question.Run();
        CommandCode code = KeyCommand(key);
        if (code != CommandCode::Tab) {
            answer = Limited(question.GetText());
            return code != CommandCode::Escape;
        }
        std::string typed = Limited(question.GetText());
        if (complete) {
            std::optional<std::string> completed = CompleteFileName(typed);
            if (completed) {
                question.SetText(completed->c_str());
                continue;
            }
        }
        std::string chosen = typed;
        bool picked = editor.SelectFile(title.c_str(), chosen);
        // The chooser showed the buffer again; the prompt goes on over it.
        editor.GetCurrentBuffer().Activate(false);
        if (picked) {
            question.SetText(chosen.c_str());
        }
    }
}

bool Editor::SelectFile(const char* prompt, std::string& name) {
    std::optional<std::string> chosen;
    {
        FileChooser chooser(display_, keyboard_);
        chosen = chooser.Choose(prompt != nullptr ? prompt : "", name);
    }
    // The chooser drew over the text window.
    GetCurrentBuffer().Activate(true);
    if (!chosen) {
        return false;
    }
    name = *chosen;
    return true;
}

void Editor::EditFile() {
    EditorBuffer& shown = GetCurrentBuffer();
    shown.Activate(false);
    std::string typed;
    if (!AskFileName(*this, "File: ", true, typed)) {
        shown.Activate(true);
        ShowMessage("Command cancelled.");
        shown.GetView().UpdateStatus();
        return;
    }
    std::string path = FullPath(typed);
    // A file that is there but cannot be read goes on to LoadFile, which
    // says why it is refused.
    if (path.empty() || (!IsValidFileName(path) && !NameIsTaken(path))) {
        ShowMessage("Invalid file name.");
    } else {
        ShowMessage("Reading file '%s'...", path.c_str());
        int place;
        try {
            place = LoadFile(path.c_str(), false);
        } catch (...) {
            // The main loop shows the error; the old buffer must be on screen
            // when it does.
            shown.Activate(true);
            throw;
        }
        // A refused file leaves the shown buffer and its message.
        if (place > 0) {
            // The buffer that was shown stays hidden; previous is not changed.
            current_ = place;
            ShowFileName();
            if (IsNewFile(GetCurrentBuffer())) {
                ShowMessage("New file.");
            }
        }
    }
    GetCurrentBuffer().Activate(true);
}

void Editor::InsertFile() {
    EditorBuffer& buffer = GetCurrentBuffer();
    buffer.Activate(false);
    std::string typed;
    bool entered = AskFileName(*this, "File to read: ", true, typed);
    buffer.Activate(true);
    if (!entered) {
        ShowMessage("Command cancelled.");
        buffer.GetView().UpdateStatus();
        return;
    }
    std::string path = FullPath(typed);
    ShowMessage("Reading file '%s'...", path.c_str());

    std::unique_ptr<Buffer> file;
    try {
        file = std::make_unique<Buffer>();
    } catch (const std::bad_alloc&) {
        throw MemoryException();
    }
    file->SetConvert(settings_.displayCharConversion_ != 0);
    // Opened without waiting, so that a named pipe nobody writes to cannot
    // hang the editor; a device (which may never end, as /dev/zero) is not
    // a file to insert.
    int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info;
    if (fd >= 0 &&
        (fstat(fd, &info) != 0 || S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) || S_ISSOCK(info.st_mode))) {
        close(fd);
        fd = -1;
    }
    if (fd < 0) {
        ShowMessage("File not found.");
        return;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    InputStream stream(fd);
    try {
        file->Read(stream);
    } catch (const FileException&) {
        ShowMessage("Reading file '%s' failed.", path.c_str());
        return;
    }
    ApplyFilePage(*file);

    View& view = buffer.GetView();
    view.FillToCursor();
    uint32_t line = 0;
    uint32_t column = 0;
    view.GetPosition(line, column);
    uint32_t count = file->GetCount();
    if (count >= 1) {
        Cursor last(*file, count - 1);
        last.SetTabs(static_cast<uint32_t>(settings_.tabWidth_), settings_.expandTabs_ != 0);
        uint32_t width = last.GetLineWidth(count - 1);
        Cursor& cursor = buffer.GetCursor();
        uint32_t startIndex = cursor.GetIndex();
        // The inserted lines end as the text's own lines do.
        file->SetLineEnds(buffer.GetText().GetNewLineEnd());
        cursor.InsertBuffer(*file);
        if (count > 1) {
            view.MoveTo(line + count - 1, width);
        } else {
            // Measured where the text landed: a tab in it may be narrower
            // there than at a line's start.
            uint32_t length = file->GetParagraph(0).GetLength();
            view.MoveTo(line, cursor.IndexToColumn(line, startIndex + length));
        }
        view.DrawAll();
        view.UpdateStatus();
    }
    ShowMessage("File read.");
}

bool Editor::ConfirmOverwrite(const char* question) {
    unsigned char answer = AskChoice(question, "ynYN");
    return answer == 'y' || answer == 'Y';
}

bool Editor::ConfirmDiskChange(EditorBuffer& buffer) {
    if (!buffer.DiskChanged()) {
        return true;
    }
    // The question tells the user of the change; no notice follows it.
    buffer.TakeDiskNotice();
    buffer.Activate(false);
    bool overwrite = ConfirmOverwrite("File changed on disk. Overwrite [yn]?");
    buffer.Activate(true);
    if (!overwrite) {
        ShowMessage("Command cancelled.");
        buffer.GetView().UpdateStatus();
    }
    return overwrite;
}

bool Editor::WriteCurrentBuffer() {
    EditorBuffer& buffer = GetCurrentBuffer();
    View& view = buffer.GetView();
    const char* name = buffer.GetText().GetName();
    bool named = name != nullptr && *name != '\0';
    bool block = view.HasMark();
    if (named && !block) {
        if (!ConfirmDiskChange(buffer)) {
            return false;
        }
        if (!view.Write()) {
            return false;
        }
        buffer.Written();
        return true;
    }

    buffer.Activate(false);
    std::string typed;
    if (!AskFileName(*this, block ? "Write block as: " : "Write to file: ", false, typed)) {
        buffer.Activate(true);
        ShowMessage("Command cancelled.");
        view.UpdateStatus();
        return false;
    }
    bool written = false;
    std::string path = FullPath(typed);
    if (path.empty() || !IsValidFileName(path)) {
        ShowMessage("Invalid file name.");
    } else if (DiskState::Of(path.c_str()).exists && !ConfirmOverwrite("File exists. Overwrite [yn]?")) {
        buffer.Activate(true);
        ShowMessage("Command cancelled.");
        view.UpdateStatus();
        return false;
    } else if (block) {
        written = view.WriteMark(path);
        const char* own = buffer.GetText().GetName();
        if (written && own != nullptr && path == own) {
            // The user just put the block over the buffer's own file: no
            // notice hides "Write successful.", but saving the buffer asks.
            buffer.TakeDiskNotice();
        }
    } else {
        buffer.GetText().SetName(path.c_str());
        written = view.Write();
        if (written) {
            buffer.Written();
        }
        SetTitle(GetFileName());
    }
    buffer.Activate(true);
    return written;
}

bool Editor::SaveAll() {
    for (int place = 1; place < BufferCount(); ++place) {
        EditorBuffer& buffer = GetEditorBuffer(place);
        if (buffer.IsReadOnly() || !buffer.GetText().IsModified()) {
            continue;
        }
        const char* name = buffer.GetText().GetName();
        if (name != nullptr && *name != '\0') {
            SaveOutcome outcome;
            if (buffer.DiskChanged()) {
                // The question is about the document it would overwrite.
                GetCurrentBuffer().Activate(false);
                ShowBuffer(place);
                if (!ConfirmDiskChange(buffer)) {
                    return false;
                }
            }
            try {
                buffer.Write(&outcome);
            } catch (const FileException&) {
                ShowMessage("%s", buffer.PageFailure().empty() ? SaveFailureMessage(outcome).c_str()
                                                               : buffer.PageFailure().c_str());
                return false;
            }
            continue;
        }
        // A document without a name is shown, so that the question for its
        // name is about something the user can see.
        GetCurrentBuffer().Activate(false);
        ShowBuffer(place);
        // With a block marked the question would be for the block alone, and
        // the rest of the document would be lost with the exit.
        View& view = buffer.GetView();
        if (view.HasMark()) {
            view.ToggleMark(buffer.GetMark(), BlockKind::None);
            if (settings_.undoAvailable_) {
                buffer.ClearHistory();
            }
        }
        if (!WriteCurrentBuffer()) {
            return false;
        }
    }
    return true;
}
