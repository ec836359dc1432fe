// The mouse in the text window and the buffer list: a left click puts the
// caret on the cell, a drag marks a block from the press to the pointer (a
// column block with Alt or Ctrl held), a double click marks a word, a triple
// click the line; the wheel scrolls, the middle button pastes the system
// clipboard where it is pressed. Nothing happens on the bottom line.
#include <memory>
#include <new>

#include "commands/BlockCommands.h"
#include "console/Keyboard.h"
#include "editor/CommandMouseMove.h"
#include "editor/Editor.h"
#include "editor/KeyCode.h"
#include "text/Cursor.h"
#include "views/View.h"

namespace {

constexpr int WheelLines = 3;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The display columns of the first and the last character of the word
// (a run of characters that are neither blank nor tab) under `column` of
// `line`; false on a blank, right of the line's end or below the text.
bool WordAt(View& view, uint32_t line, uint32_t column, uint32_t& first, uint32_t& last) {
    Cursor* cursor = view.GetCursor();
    const Buffer* buffer = view.GetBuffer();
    if (cursor == nullptr || buffer == nullptr || line >= buffer->GetCount()) {
        return false;
    }
    const uint32_t oldLine = cursor->GetLine();
    const uint32_t oldColumn = cursor->GetColumn();
    bool found = false;
    cursor->SetPosition(line, column);
    if (!cursor->IsLineEnd() && !IsBlank(cursor->GetChar())) {
        found = true;
        while (!cursor->IsLineStart()) {
            cursor->MoveLeft();
            if (IsBlank(cursor->GetChar())) {
                cursor->MoveRight();
                break;
            }
        }
        first = cursor->GetColumn();
        for (;;) {
            last = cursor->GetColumn();
            cursor->MoveRight();
            if (cursor->GetLine() != line || cursor->IsLineEnd() || IsBlank(cursor->GetChar())) {
                break;
            }
        }
    }
    cursor->SetPosition(oldLine, oldColumn);
    return found;
}

}  // namespace

bool CommandMouseMove::Do() {
    CommandMove::Do();
    if (from_) {
        place_ = *from_;
        from_.reset();
    }
    to_.Restore(target_.GetView());
    return true;
}

int Editor::DispatchMouse() {
    const MouseEvent event = LastMouseEvent();
    homeCount_ = 0;
    endCount_ = 0;
    int column = event.x;
    int row = event.y;
    display_.ScreenToLocal(column, row);
    switch (event.action) {
    case MouseAction::Press: {
        EndMouseDrag();
        const View& view = GetCurrentBuffer().GetView();
        if (row < 0 || column < 0 || row >= static_cast<int>(view.GetHeight()) ||
            column >= static_cast<int>(view.GetWidth())) {
            return 0;  // the bottom line, or outside the window after a resize
        }
        if (current_ == 0) {
            // The buffer list: a left click chooses the line's buffer, as Enter there.
            if (event.button != MouseButton::Left) {
                return 0;
            }
            View& list = GetCurrentBuffer().GetView();
            if (list.MoveTo(list.GetTopLine() + static_cast<uint32_t>(row), 0)) {
                list.DrawAll();
            }
            return Dispatch(MakeKey(CommandCode::NewLine));
        }
        if (event.button == MouseButton::Left) {
            MousePress(event, row, column);
        } else if (event.button == MouseButton::Middle) {
            clicks_.Reset();
            MouseMoveTo(view.GetTopLine() + static_cast<uint32_t>(row),
                        view.GetLeftColumn() + static_cast<uint32_t>(column));
            return Dispatch(MakeKey(CommandCode::PasteFromClipboard));
        }
        return 0;
    }
    case MouseAction::Drag:
        if (drag_.active && event.button == MouseButton::Left) {
            MouseDrag(row, column);
        }
        return 0;
    case MouseAction::Release: EndMouseDrag(); return 0;
    default: MouseWheel(event); return 0;
    }
}

void Editor::MousePress(const MouseEvent& event, int row, int column) {
    EditorBuffer& buffer = GetCurrentBuffer();
    View& view = buffer.GetView();
    const uint32_t line = view.GetTopLine() + static_cast<uint32_t>(row);
    const uint32_t at = view.GetLeftColumn() + static_cast<uint32_t>(column);
    const int count = clicks_.Press(event);
    if (view.HasMark()) {
        MouseToggleMark(BlockKind::None);  // a new click ends the block marked before
    }
    if (count == 2) {
        uint32_t first = 0;
        uint32_t last = 0;
        if (WordAt(view, line, at, first, last)) {
            MouseMoveTo(line, first);
            MouseToggleMark(BlockKind::Characters);
            MouseMoveTo(line, last);
            return;
        }
    }
    MouseMoveTo(line, at);
    if (count == 3) {
        MouseToggleMark(BlockKind::Lines);
        return;
    }
    if (count == 1) {
        drag_.active = true;
        drag_.marked = false;
        drag_.place = current_;
        drag_.kind = (event.state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) !=
                             0
                         ? BlockKind::Columns
                         : BlockKind::Characters;
        drag_.from.Take(view);
    }
}

void Editor::MouseDrag(int row, int column) {
    if (drag_.place != current_) {
        drag_.active = false;
        return;
    }
    EditorBuffer& buffer = GetCurrentBuffer();
    View& view = buffer.GetView();
    const int height = static_cast<int>(view.GetHeight());
    const int width = static_cast<int>(view.GetWidth());
    if (height <= 0 || width <= 0) {
        return;
    }
    if (!drag_.marked) {
        // The block is anchored where the press put the caret.
        drag_.from.Restore(view);
        MouseToggleMark(drag_.kind);
        drag_.marked = true;
    }
    // On the top row or past the bottom row the window scrolls one line a report.
    if (row <= 0) {
        row = 0;
        view.ScrollUp();
    } else if (row >= height) {
        row = height - 1;
        view.ScrollDown();
    }
    column = column < 0 ? 0 : column >= width ? width - 1 : column;
    // Inside the window: only the block's attributes change, as for a key.
    if (view.MoveTo(view.GetTopLine() + static_cast<uint32_t>(row),
                    view.GetLeftColumn() + static_cast<uint32_t>(column))) {
        view.DrawAll();
    } else {
        view.DrawAllAttributes();
    }
    view.UpdateStatus();
}

void Editor::EndMouseDrag() {
    if (!drag_.active) {
        return;
    }
    drag_.active = false;
    if (!drag_.marked || drag_.place != current_ || !settings_.undoAvailable_) {
        return;
    }
    EditorBuffer& buffer = GetCurrentBuffer();
    CommandPlace to;
    to.Take(buffer.GetView());
    try {
        buffer.ExecuteCommand(std::make_unique<CommandMouseMove>(buffer, to, drag_.from));
    } catch (const std::bad_alloc&) {
        // The caret stays; the history must not undo from the wrong place.
        buffer.ClearHistory();
    }
}

void Editor::MouseWheel(const MouseEvent& event) {
    View& view = GetCurrentBuffer().GetView();
    const uint32_t height = view.GetHeight();
    const uint32_t width = view.GetWidth();
    if (height == 0 || width == 0) {
        return;
    }
    uint32_t line = 0;
    uint32_t column = 0;
    view.GetPosition(line, column);
    const bool shift = (event.state & SHIFT_PRESSED) != 0;
    const bool up = event.action == MouseAction::WheelUp;
    const bool down = event.action == MouseAction::WheelDown;
    if ((up || down) && !shift) {
        for (int step = 0; step < WheelLines; ++step) {
            if (up) {
                view.ScrollUp();
            } else {
                view.ScrollDown();
            }
        }
        // The caret keeps its place in the text unless that left the window.
        const uint32_t top = view.GetTopLine();
        line = line < top ? top : line - top >= height ? top + height - 1 : line;
    } else {
        if (event.action == MouseAction::WheelRight || (down && shift)) {
            view.ScrollRight();
        } else {
            view.ScrollLeft();
        }
        const uint32_t left = view.GetLeftColumn();
        column = column < left ? left : column - left >= width ? left + width - 1 : column;
    }
    view.MoveTo(line, column);
    if (view.HasMark()) {
        view.DrawAllAttributes();
    }
    view.UpdateStatus();
}

void Editor::MouseMoveTo(uint32_t line, uint32_t column) {
    EditorBuffer& buffer = GetCurrentBuffer();
    View& view = buffer.GetView();
    const CommandPlace to{line, column, view.GetTopLine(), view.GetLeftColumn()};
    if (settings_.undoAvailable_) {
        try {
            buffer.ExecuteCommand(std::make_unique<CommandMouseMove>(buffer, to));
            return;
        } catch (const std::bad_alloc&) {
            buffer.ClearHistory();
        }
    }
    to.Restore(view);
}

void Editor::MouseToggleMark(BlockKind kind) {
    EditorBuffer& buffer = GetCurrentBuffer();
    View& view = buffer.GetView();
    if (settings_.undoAvailable_) {
        try {
            buffer.ExecuteCommand(std::make_unique<CommandToggleMark>(buffer, buffer.GetMark(), kind));
            return;
        } catch (const std::bad_alloc&) {
            buffer.ClearHistory();
        }
    }
    view.ToggleMark(buffer.GetMark(), kind);
}
