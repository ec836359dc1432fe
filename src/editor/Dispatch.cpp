// Carrying out one key code through the command table.
#include <cstdio>
#include <memory>

#include "commands/Command.h"
#include "console/Keyboard.h"
#include "editor/CommandTable.h"
#include "editor/Editor.h"
#include "editor/KeyCode.h"

namespace {

using Code = CommandCode;

// One more press of Home or End in a row: the second press becomes `second`
// (and counts as a repetition), the third `third`, the fourth starts again.
Code CountRepeat(int& count, Code second, Code third, Code code, bool& repeated) {
    if (count == 1) {
        count = 2;
        repeated = true;
        return second;
    }
    if (count == 2) {
        count = 0;
        return third;
    }
    ++count;
    return code;
}

}  // namespace

int Editor::Dispatch(unsigned key) {
    if (key == KeyMouse) {
        return DispatchMouse();
    }
    EndMouseDrag();
    if (key == KeyPaste || key == KeyResize || key == KeyStop) {
        homeCount_ = 0;
        endCount_ = 0;
        if (key == KeyPaste) {
            PasteText();
        } else if (key == KeyResize) {
            ResizeScreen();
        }
        return 0;
    }
    Code code = KeyCommand(key);

    // Home and End pressed again in a row reach further each time.
    bool repeated = false;
    if (code == Code::LineStart) {
        endCount_ = 0;
        code = CountRepeat(homeCount_, Code::WindowTop, Code::BufferStart, code, repeated);
    } else if (code == Code::LineEnd) {
        homeCount_ = 0;
        code = CountRepeat(endCount_, Code::WindowBottom, Code::BufferEnd, code, repeated);
    } else {
        homeCount_ = 0;
        endCount_ = 0;
    }

    const CommandRow* row = FindCommand(code);
    if (row == nullptr) {
        return 0;
    }
    const bool undo = settings_.undoAvailable_;
    // The buffer the command acts on; a switch may replace the current one.
    EditorBuffer& buffer = GetCurrentBuffer();

    // Enter in the buffer list chooses the buffer on the caret's line.
    if (code == Code::NewLine && current_ == 0) {
        if (undo) {
            buffer.ClearHistory();
        }
        return 1;
    }
    if (!row->readOnlyAllowed && buffer.IsReadOnly()) {
        ShowMessage("Buffer is read-only.");
        return 0;
    }

    CommandContext context{*this, buffer, repeated, KeyCharacter(key), row->clearsHistory};
    if (row->make != nullptr) {
        std::unique_ptr<Command> made;
        const Made outcome = row->make(context, made);
        if (outcome == Made::Cancelled) {
            return 0;
        }
        if (outcome == Made::Object) {
            if (undo) {
                buffer.ExecuteCommand(std::move(made));
            } else {
                made->Do();  // the same command, not kept
            }
            return 0;
        }
    }
    const int result = row->run != nullptr ? row->run(context) : 0;
    if (undo && context.clearHistory) {
        buffer.ClearHistory();
    }
    return result;
}

int Editor::ExitCommand() {
    if (current_ == 0) {
        return 0;
    }
    int unsaved = 0;
    for (int place = 1; place < BufferCount(); ++place) {
        if (ring_[place]->GetText().IsModified()) {
            ++unsaved;
        }
    }
    if (unsaved == 0) {
        return 1;
    }
    display_.ClearMessage();
    EditorBuffer& buffer = GetCurrentBuffer();
    buffer.Activate(false);
    char prompt[64];
    std::snprintf(prompt, sizeof prompt, "%d buffer has not been saved.  Exit [ynw]? ", unsaved);
    unsigned char answer = AskChoice(prompt, "ynwYNW");
    switch (answer) {
    case 'y':
    case 'Y': return 1;
    case 'w':
    case 'W':
        buffer.Activate(true);
        display_.ClearMessage();
        return SaveAll() ? 1 : 0;
    case 'n':
    case 'N':
        buffer.Activate(true);
        display_.ClearMessage();
        return 0;
    default:
        buffer.Activate(true);
        ShowMessage("Command cancelled.");
        return 0;
    }
}
