// Carrying out one key code. With "Undo Available" on, movements and edits
// become command objects kept in the current buffer's history; every other
// change is made directly and then empties that history, so that the
// commands in it never meet a text changed behind their back. With undo off
// everything is made directly and no history is touched.
#include <cstdio>
#include <memory>
#include <new>

#include "commands/BlockCommands.h"
#include "commands/EditCommands.h"
#include "commands/MoveCommands.h"
#include "console/Keyboard.h"
#include "editor/CommandGoToLine.h"
#include "editor/CommandSearch.h"
#include "editor/Editor.h"
#include "views/View.h"

namespace {

using Code = CommandCode;

Code ToCode(unsigned code) {
    return static_cast<Code>(code);
}

// One more press of Home or End in a row: the second press becomes `second`
// (and counts as a repetition), the third `third`, the fourth starts again.
unsigned CountRepeat(int& count, Code second, Code third, unsigned code, bool& repeated) {
    if (count == 1) {
        count = 2;
        repeated = true;
        return static_cast<unsigned>(second);
    }
    if (count == 2) {
        count = 0;
        return static_cast<unsigned>(third);
    }
    ++count;
    return code;
}

BlockKind MarkKindOf(Code code) {
    switch (code) {
    case Code::MarkCharacters:
        return BlockKind::Characters;
    case Code::MarkLines:
        return BlockKind::Lines;
    default:
        return BlockKind::Columns;
    }
}

// The movement of a code as the view performs it directly; false when the
// code is not a plain movement.
bool MoveDirectly(View& view, Code code, bool repeated) {
    switch (code) {
    case Code::CursorUp: view.CursorUp(); return true;
    case Code::CursorDown: view.CursorDown(); return true;
    case Code::CursorLeft: view.CursorLeft(); return true;
    case Code::CursorRight: view.CursorRight(); return true;
    case Code::PageUp: view.PageUp(); return true;
    case Code::PageDown: view.PageDown(); return true;
    case Code::LineStart: view.LineStart(); return true;
    case Code::LineEnd: view.LineEnd(); return true;
    case Code::WindowTop: view.WindowTop(repeated); return true;
    case Code::WindowBottom: view.WindowBottom(repeated); return true;
    case Code::BufferStart: view.BufferStart(); return true;
    case Code::BufferEnd: view.BufferEnd(); return true;
    case Code::WordLeft: view.WordLeft(); return true;
    case Code::WordRight: view.WordRight(); return true;
    default: return false;
    }
}

// The command object of a plain movement, or none.
std::unique_ptr<Command> MoveCommand(CommandTarget& target, Code code, bool repeated) {
    switch (code) {
    case Code::CursorUp: return std::make_unique<CommandCursorUp>(target);
    case Code::CursorDown: return std::make_unique<CommandCursorDown>(target);
    case Code::CursorLeft: return std::make_unique<CommandCursorLeft>(target);
    case Code::CursorRight: return std::make_unique<CommandCursorRight>(target);
    case Code::PageUp: return std::make_unique<CommandPageUp>(target);
    case Code::PageDown: return std::make_unique<CommandPageDown>(target);
    case Code::LineStart: return std::make_unique<CommandLineStart>(target);
    case Code::LineEnd: return std::make_unique<CommandLineEnd>(target);
    case Code::WindowTop: return std::make_unique<CommandWindowTop>(target, repeated);
    case Code::WindowBottom: return std::make_unique<CommandWindowBottom>(target, repeated);
    case Code::BufferStart: return std::make_unique<CommandBufferStart>(target);
    case Code::BufferEnd: return std::make_unique<CommandBufferEnd>(target);
    case Code::WordLeft: return std::make_unique<CommandWordLeft>(target);
    case Code::WordRight: return std::make_unique<CommandWordRight>(target);
    default: return nullptr;
    }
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
    unsigned code = key & 0xFF;
    unsigned char character = KeyCharacter(key);

    // Home and End pressed again in a row reach further each time.
    bool repeated = false;
    if (ToCode(code) == Code::LineStart) {
        endCount_ = 0;
        code = CountRepeat(homeCount_, Code::WindowTop, Code::BufferStart, code, repeated);
    } else if (ToCode(code) == Code::LineEnd) {
        homeCount_ = 0;
        code = CountRepeat(endCount_, Code::WindowBottom, Code::BufferEnd, code, repeated);
    } else {
        homeCount_ = 0;
        endCount_ = 0;
    }

    const bool undo = settings_.undoAvailable_;
    bool handled = false;
    if (undo) {
        int result = DispatchUndoable(code, repeated, handled);
        if (handled) {
            return result;
        }
    }

    if (ToCode(code) == Code::Undo || ToCode(code) == Code::Redo) {
        if (!undo) {
            ShowMessage("Undo/redo is not available.");
        } else if (ToCode(code) == Code::Undo) {
            ShowMessage(GetCurrentBuffer().Undo() ? "Undone." : "Cannot undo.");
        } else {
            ShowMessage(GetCurrentBuffer().Redo() ? "Redone." : "Cannot redo.");
        }
        return 0;
    }

    // The buffer the command acts on; a switch may replace the current one.
    EditorBuffer& buffer = GetCurrentBuffer();
    bool clearsHistory = false;
    int result = DispatchDirect(code, repeated, handled, clearsHistory);
    if (!handled && ToCode(code) == Code::NewLine && current_ == 0) {
        if (undo) {
            buffer.ClearHistory();
        }
        return 1;
    }
    if (undo && clearsHistory) {
        buffer.ClearHistory();
    }
    if (handled) {
        return result;
    }

    if (buffer.IsReadOnly()) {
        return 0;
    }
    if (undo && DispatchEditCommand(code, character)) {
        return 0;
    }
    clearsHistory = false;
    DispatchEdit(code, character, clearsHistory);
    if (undo && clearsHistory) {
        buffer.ClearHistory();
    }
    return 0;
}

int Editor::DispatchUndoable(unsigned code, bool repeated, bool& handled) {
    EditorBuffer& buffer = GetCurrentBuffer();
    const Code command = ToCode(code);
    handled = true;
    std::unique_ptr<Command> made;
    try {
        made = MoveCommand(buffer, command, repeated);
        if (!made) {
            switch (command) {
            case Code::GoToLine: {
                uint32_t line = AskLineNumber("Go to line: ");
                if (line == 0) {
                    return 0;
                }
                made = std::make_unique<CommandGoToLine>(buffer, line);
                display_.ClearMessage();
                break;
            }
            case Code::ToggleInsertMode:
                made = std::make_unique<CommandToggleInsertMode>(buffer);
                break;
            case Code::MarkCharacters:
            case Code::MarkLines:
            case Code::MarkColumns:
                made = std::make_unique<CommandToggleMark>(buffer, buffer.GetMark(), MarkKindOf(command));
                break;
            case Code::WindowsCopy:
                if (!settings_.windowsStyleScrapCommands_) {
                    handled = false;
                    return 0;
                }
                [[fallthrough]];
            case Code::CopyToScrap:
                made = std::make_unique<CommandCopy>(buffer, *this, scrap_, buffer.GetMark());
                break;
            case Code::Search:
                if (!AskSearchString()) {
                    return 0;
                }
                made = std::make_unique<CommandSearch>(buffer, *this, searchString_, true, false,
                                                       settings_.caseSensitiveSearch_,
                                                       settings_.regularExpressionSearch_);
                break;
            case Code::SearchAgain:
                made = std::make_unique<CommandSearch>(buffer, *this, searchString_, true, true,
                                                       settings_.caseSensitiveSearch_,
                                                       settings_.regularExpressionSearch_);
                break;
            default:
                handled = false;
                return 0;
            }
        }
    } catch (const std::bad_alloc&) {
        // Without a command object the code is carried out directly.
        handled = false;
        return 0;
    }
    buffer.ExecuteCommand(std::move(made));
    return 0;
}

int Editor::DispatchDirect(unsigned code, bool repeated, bool& handled, bool& clearsHistory) {
    EditorBuffer& buffer = GetCurrentBuffer();
    View& view = buffer.GetView();
    const Code command = ToCode(code);
    handled = true;
    clearsHistory = true;
    if (MoveDirectly(view, command, repeated)) {
        return 0;
    }
    switch (command) {
    case Code::GoToLine:
        GoToLine();
        return 0;
    case Code::ToggleInsertMode:
        view.ToggleInsertMode();
        return 0;
    case Code::MarkCharacters:
    case Code::MarkLines:
    case Code::MarkColumns:
        view.ToggleMark(buffer.GetMark(), MarkKindOf(command));
        return 0;
    case Code::CopyToScrap:
        CopyToScrapDirect();
        return 0;
    case Code::WindowsCopy:
        if (settings_.windowsStyleScrapCommands_) {
            CopyToScrapDirect();
        }
        return 0;
    case Code::CopyToClipboard:
        ShowMessage("Copying...");
        CopyToScrapDirect();
        CopyToClipboard();
        return 0;
    case Code::Search:
        Search(true, false);
        return 0;
    case Code::SearchAgain:
        Search(true, true);
        return 0;
    case Code::ToggleCaseSensitivity:
        settings_.caseSensitiveSearch_ = !settings_.caseSensitiveSearch_;
        ShowMessage(settings_.caseSensitiveSearch_ ? "Case sensitivity on." : "Case sensitivity off.");
        return 0;
    default:
        break;
    }

    clearsHistory = false;
    switch (command) {
    case Code::EditFile:
        EditFile();
        return 0;
    case Code::BufferList:
        ShowBufferList();
        return 0;
    case Code::NextBuffer:
        NextBuffer();
        return 0;
    case Code::PreviousBuffer:
        PreviousBuffer();
        return 0;
    case Code::CloseBuffer:
        DeleteBuffer(-1);
        return 0;
    case Code::ShowFileName:
        ShowFileName();
        return 0;
    case Code::ShowVersion:
        ShowVersion();
        return 0;
    case Code::ToggleRegularExpressions:
        ToggleRegularExpressions();
        return 0;
    case Code::Help:
        ShowHelp();
        return 0;
    case Code::Exit:
        return ExitCommand();
    case Code::Escape:
        if (current_ == 0) {
            if (settings_.undoAvailable_) {
                buffer.ClearHistory();
            }
            return 1;
        }
        if (HelpIsCurrent()) {
            DeleteBuffer(previous_);
        }
        return 0;
    default:
        handled = false;
        return 0;
    }
}

bool Editor::DispatchEditCommand(unsigned code, unsigned char character) {
    EditorBuffer& buffer = GetCurrentBuffer();
    const bool hasMark = buffer.GetView().HasMark();
    const bool windows = settings_.windowsStyleScrapCommands_;
    std::unique_ptr<Command> made;
    try {
        switch (ToCode(code)) {
        case Code::InsertCharacter:
            made = std::make_unique<CommandInsertChar>(buffer, static_cast<char>(character));
            break;
        case Code::Backspace:
            made = std::make_unique<CommandBackspace>(buffer);
            break;
        case Code::Delete:
            if (hasMark) {
                made = std::make_unique<CommandDeleteBlock>(buffer, buffer.GetMark());
            } else {
                made = std::make_unique<CommandDeleteChar>(buffer);
            }
            break;
        case Code::NewLine:
            made = std::make_unique<CommandNewLine>(buffer);
            break;
        case Code::Tab:
            if (!hasMark) {
                made = std::make_unique<CommandTab>(buffer);
            }
            break;
        case Code::DeleteLine:
            made = std::make_unique<CommandDeleteLine>(buffer);
            break;
        case Code::DeleteToEndOfLine:
            made = std::make_unique<CommandDeleteToEndOfLine>(buffer);
            break;
        case Code::WindowsCut:
            if (!windows) {
                break;
            }
            [[fallthrough]];
        case Code::CutToScrap:
            made = std::make_unique<CommandCut>(buffer, *this, scrap_, buffer.GetMark());
            break;
        case Code::WindowsPaste:
            if (!windows) {
                break;
            }
            [[fallthrough]];
        case Code::PasteScrap:
            made = std::make_unique<CommandPaste>(buffer, *this, scrap_, buffer.GetMark(),
                                                  static_cast<uint32_t>(settings_.tabWidth_),
                                                  settings_.expandTabs_ != 0);
            break;
        default:
            break;
        }
    } catch (const std::bad_alloc&) {
        return false;  // carried out directly instead
    }
    if (!made) {
        return false;
    }
    buffer.ExecuteCommand(std::move(made));
    return true;
}

void Editor::DispatchEdit(unsigned code, unsigned char character, bool& clearsHistory) {
    EditorBuffer& buffer = GetCurrentBuffer();
    View& view = buffer.GetView();
    const bool hasMark = view.HasMark();
    const bool windows = settings_.windowsStyleScrapCommands_;
    clearsHistory = true;
    switch (ToCode(code)) {
    case Code::InsertCharacter:
        view.InsertChar(static_cast<char>(character), true);
        break;
    case Code::Backspace:
        view.Backspace(false);
        break;
    case Code::Delete:
        if (hasMark) {
            view.DeleteBlock();
        } else {
            view.Delete();
        }
        break;
    case Code::NewLine:
        view.NewLine(false);
        break;
    case Code::Tab:
        if (hasMark) {
            view.ShiftBlock(true);
        } else {
            view.Tab();
        }
        break;
    case Code::ShiftTab:
        if (hasMark) {
            view.ShiftBlock(false);
        } else {
            clearsHistory = false;
        }
        break;
    case Code::DeleteLine:
        view.DeleteLine(nullptr);
        break;
    case Code::DeleteToEndOfLine:
        view.DeleteToEndOfLine(nullptr);
        break;
    case Code::WindowsCut:
        if (!windows) {
            break;
        }
        [[fallthrough]];
    case Code::CutToScrap:
        if (hasMark) {
            scrapKind_ = buffer.GetMark().GetType();
            view.CutBlock(scrap_);
        } else {
            scrapKind_ = BlockKind::Lines;
            view.CutLine(scrap_);
        }
        break;
    case Code::WindowsPaste:
        if (!windows) {
            break;
        }
        [[fallthrough]];
    case Code::PasteScrap:
        view.Paste(scrap_, scrapKind_);
        break;
    case Code::PasteFromClipboard:
        ShowMessage("Pasting...");
        {
            bool read = PasteFromClipboard();
            scrapKind_ = BlockKind::Characters;
            view.Paste(scrap_, BlockKind::Characters);
            // The old scrap was pasted: the failure must not read as success.
            if (!read) {
                ShowMessage("Cannot get clipboard data.");
            }
        }
        break;
    case Code::Translate:
        Translate(true, false);
        break;
    case Code::TranslateAgain:
        Translate(true, true);
        break;
    case Code::InsertFile:
        InsertFile();
        break;
    case Code::WriteBuffer:
        // Writing changes no text: the history stays, with its save point.
        WriteCurrentBuffer();
        clearsHistory = false;
        break;
    default:
        clearsHistory = false;
        break;
    }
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
    case 'Y':
        return 1;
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

void Editor::CopyToScrapDirect() {
    EditorBuffer& buffer = GetCurrentBuffer();
    View& view = buffer.GetView();
    if (view.HasMark()) {
        scrapKind_ = buffer.GetMark().GetType();
        view.CopyBlock(scrap_);
    } else {
        scrapKind_ = BlockKind::Lines;
        view.CopyLine(scrap_);
    }
}
