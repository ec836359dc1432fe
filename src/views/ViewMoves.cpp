// The View's caret movements: the cursor keys, paging, line, window and
// buffer ends, word moves, and searching. Each keeps the Cursor in step with
// the view position (clamped to the text) and ends by redrawing what moved
// and updating the status field.

#include <algorithm>

#include "console/ScreenCursor.h"
#include "platform/Utf8.h"
#include "text/Buffer.h"
#include "text/Cursor.h"
#include "views/View.h"

namespace {

bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The Cursor stands on a white-space character (a line end is not one).
bool OnWhiteSpace(const Cursor& cursor) {
    return !cursor.IsLineEnd() && IsWhiteSpace(cursor.GetChar());
}

// The window column of the caret after the Cursor took a new line: moved
// back onto the first column of a wide character it would split.
int SnappedWindowColumn(const View& view, int column) {
    uint32_t line = 0;
    uint32_t viewColumn = 0;
    view.GetPosition(line, viewColumn);
    const uint32_t snapped = view.CaretColumn(viewColumn);
    return column - static_cast<int>(viewColumn - snapped) >= 0 ? column - static_cast<int>(viewColumn - snapped)
                                                                : column;
}

}  // namespace

void View::CursorUp() {
    int row = 0;
    int column = 0;
    GetWindowPosition(row, column);
    uint32_t line = topLine_ + static_cast<uint32_t>(row);
    uint32_t viewColumn = leftColumn_ + static_cast<uint32_t>(column);
    uint32_t count = LineCount();

    // From the row just below the text the Cursor is already on the line the
    // caret moves to; from further down it is left where it is.
    if (line <= count) {
        if (line < count)
            cursor_->MoveToPreviousLineEnd();
        cursor_->SetColumn(std::min(viewColumn, cursor_->GetCurrentLineWidth()));
        column = SnappedWindowColumn(*this, column);
    }
    if (row > 0) {
        SetWindowPosition(row - 1, column);
        if (mark_)
            DrawAllAttributes();
    } else {
        ScrollUp();
        // The row stays; the column may have moved off a wide character's
        // second half.
        SetWindowPosition(row, column);
    }
    UpdateStatus();
}

void View::CursorDown() {
    int row = 0;
    int column = 0;
    GetWindowPosition(row, column);
    uint32_t line = topLine_ + static_cast<uint32_t>(row);
    uint32_t viewColumn = leftColumn_ + static_cast<uint32_t>(column);
    uint32_t count = LineCount();
    // In a window of one row on the last line the caret cannot go down (the
    // window does not scroll past the last line); the Cursor stays with it.
    const bool moves = row < static_cast<int>(height_) - 1 || (count > 0 && topLine_ < count - 1);

    if (line < count && moves) {
        if (line < count - 1)
            cursor_->MoveToNextLineStart();
        uint32_t width = cursor_->GetCurrentLineWidth();
        // Stepping off the last line leaves the Cursor at its end.
        cursor_->SetColumn(viewColumn > width || line == count - 1 ? width : viewColumn);
        column = SnappedWindowColumn(*this, column);
    }
    if (row < static_cast<int>(height_) - 1) {
        SetWindowPosition(row + 1, column);
        if (mark_)
            DrawAllAttributes();
    } else {
        ScrollDown();
        SetWindowPosition(row, column);
    }
    UpdateStatus();
}

void View::CursorLeft() {
    int row = 0;
    int column = 0;
    GetWindowPosition(row, column);
    uint32_t line = topLine_ + static_cast<uint32_t>(row);
    uint32_t viewColumn = leftColumn_ + static_cast<uint32_t>(column);

    // Over a whole character: a wide one takes the caret two columns back.
    uint32_t target = viewColumn > 0 ? viewColumn - 1 : 0;
    if (!IsBeyondLastLine() && !cursor_->IsLineStart() && viewColumn <= cursor_->GetCurrentLineWidth()) {
        cursor_->MoveLeft();
        target = cursor_->GetColumn();
    }
    if (viewColumn > 0 && target >= leftColumn_) {
        SetWindowPosition(row, static_cast<int>(target - leftColumn_));
        if (mark_)
            DrawAllAttributes();
    } else if (viewColumn > 0) {
        ScrollLeft();
        ShowPosition(line, target);
    }
    UpdateStatus();
}

void View::CursorRight() {
    int row = 0;
    int column = 0;
    GetWindowPosition(row, column);
    uint32_t line = topLine_ + static_cast<uint32_t>(row);
    uint32_t viewColumn = leftColumn_ + static_cast<uint32_t>(column);

    // Right of a line's end only the caret moves; in the text it moves over
    // a whole character, two columns for a wide one.
    uint32_t target = viewColumn + 1;
    if (!IsBeyondLastLine() && !cursor_->IsLineEnd()) {
        cursor_->MoveRight();
        target = cursor_->GetColumn();
    }
    // The character now under the caret must fit whole into the window.
    uint32_t extra = 0;
    if (static_cast<unsigned char>(cursor_->GetChar()) >= 0x80 && !IsBeyondText()) {
        const std::string character = cursor_->GetCharacter();
        extra = utf8::CharacterWidth(character.data(), 0, static_cast<uint32_t>(character.size())) - 1;
    }
    if (static_cast<uint64_t>(target) + extra < static_cast<uint64_t>(leftColumn_) + width_) {
        SetWindowPosition(row, static_cast<int>(target - leftColumn_));
        if (mark_)
            DrawAllAttributes();
    } else {
        ScrollRight();
        if (ShowPosition(line, target))
            DrawAll();
    }
    UpdateStatus();
}

void View::PageUp() {
    uint32_t line = 0;
    uint32_t viewColumn = 0;
    GetPosition(line, viewColumn);
    int row = 0;
    int column = 0;
    GetWindowPosition(row, column);

    uint32_t cursorLine = cursor_->GetLine();
    uint32_t newLine = cursorLine < height_ ? 0 : cursorLine - height_;
    cursor_->SetLine(newLine);
    cursor_->SetColumn(std::min(viewColumn, cursor_->GetCurrentLineWidth()));
    column = SnappedWindowColumn(*this, column);
    topLine_ = topLine_ < height_ ? 0 : topLine_ - height_;
    // The window may stand below the text (after a jump there); keep the
    // caret's new line inside it.
    if (newLine < topLine_ || static_cast<uint64_t>(newLine) >= static_cast<uint64_t>(topLine_) + height_)
        topLine_ = newLine;
    SetWindowPosition(static_cast<int>(newLine - topLine_), column);
    DrawAll();
    UpdateStatus();
}

void View::PageDown() {
    uint32_t line = 0;
    uint32_t viewColumn = 0;
    GetPosition(line, viewColumn);
    int row = 0;
    int column = 0;
    GetWindowPosition(row, column);

    uint32_t last = LineCount() == 0 ? 0 : LineCount() - 1;
    uint64_t down = static_cast<uint64_t>(cursor_->GetLine()) + height_;
    uint32_t newLine = down > last ? last : static_cast<uint32_t>(down);
    cursor_->SetLine(newLine);
    cursor_->SetColumn(std::min(viewColumn, cursor_->GetCurrentLineWidth()));
    column = SnappedWindowColumn(*this, column);
    uint64_t top = static_cast<uint64_t>(topLine_) + height_;
    topLine_ = top > last ? last : static_cast<uint32_t>(top);
    if (newLine < topLine_ || static_cast<uint64_t>(newLine) >= static_cast<uint64_t>(topLine_) + height_)
        topLine_ = newLine;
    SetWindowPosition(static_cast<int>(newLine - topLine_), column);
    DrawAll();
    UpdateStatus();
}

void View::LineStart() {
    if (!IsBeyondLastLine())
        cursor_->MoveToLineStart();
    uint32_t line = 0;
    uint32_t column = 0;
    GetPosition(line, column);
    EndMove(ShowPosition(line, 0));
}

void View::LineEnd() {
    uint32_t target = 0;
    if (!IsBeyondLastLine()) {
        cursor_->MoveToLineEnd();
        target = cursor_->GetColumn();
    }
    uint32_t line = 0;
    uint32_t column = 0;
    GetPosition(line, column);
    EndMove(ShowPosition(line, target));
}

void View::WindowTop(bool columnZero) {
    if (cursor_->IsBufferStart())
        return;
    uint32_t line = 0;
    uint32_t column = 0;
    GetPosition(line, column);
    EndMove(MoveTo(topLine_, columnZero ? 0 : column));
}

void View::WindowBottom(bool lineEnd) {
    uint32_t line = 0;
    uint32_t column = 0;
    GetPosition(line, column);
    uint32_t bottom = height_ == 0 ? topLine_ : topLine_ + height_ - 1;
    bool scrolled = MoveTo(bottom, column);
    if (lineEnd)
        LineEnd();
    else
        EndMove(scrolled);
}

void View::BufferStart() {
    if (cursor_->IsBufferStart())
        return;
    cursor_->MoveToBufferStart();
    EndMove(ShowPosition(0, 0));
}

void View::BufferEnd() {
    cursor_->MoveToBufferEnd();
    EndMove(ShowPosition(cursor_->GetLine(), cursor_->GetColumn()));
}

void View::WordLeft() {
    Cursor& cursor = *cursor_;
    // Back to the start of the word the caret is in.
    uint32_t moved = 0;
    while (!cursor.IsBufferStart() && !cursor.IsLineEnd() && !IsWhiteSpace(cursor.GetChar())) {
        cursor.MoveLeft();
        ++moved;
    }
    // At a word's start or between words: over the gap, then over the word
    // before it.
    if (moved <= 1) {
        while (!cursor.IsBufferStart() && (cursor.IsLineEnd() || OnWhiteSpace(cursor)))
            cursor.MoveLeft();
        while (!cursor.IsBufferStart() && !cursor.IsLineEnd() && !IsWhiteSpace(cursor.GetChar()))
            cursor.MoveLeft();
    }
    // The loops stop one place before the word; step onto it.
    if (cursor.IsLineEnd() || OnWhiteSpace(cursor)) {
        cursor.MoveRight();
        if (OnWhiteSpace(cursor))
            cursor.MoveLeft();
    }
    EndMove(ShowPosition(cursor.GetLine(), cursor.GetColumn()));
}

void View::WordRight() {
    Cursor& cursor = *cursor_;
    while (!cursor.IsBufferEnd() && !cursor.IsLineEnd() && !IsWhiteSpace(cursor.GetChar()))
        cursor.MoveRight();
    while (!cursor.IsBufferEnd() && (cursor.IsLineEnd() || OnWhiteSpace(cursor)))
        cursor.MoveRight();
    EndMove(ShowPosition(cursor.GetLine(), cursor.GetColumn()));
}

bool View::Search(const char* pattern, uint32_t length, bool forward, bool again, bool caseSensitive) {
    // Step off the match under the caret so that it is not found again.
    bool stepped = false;
    if (again && !cursor_->IsBufferEnd())
        stepped = cursor_->MoveRight();
    uint32_t foundLine = 0;
    uint32_t foundColumn = 0;
    if (cursor_->Find(pattern, length, cursor_->GetLine(), cursor_->GetColumn(), forward, caseSensitive, foundLine,
                      foundColumn)) {
        if (MoveTo(foundLine, foundColumn))
            DrawAll();
        UpdateStatus();
        return true;
    }
    if (stepped)
        cursor_->MoveLeft();
    return false;
}

void View::ToggleInsertMode() {
    insertMode_ = !insertMode_;
    if (screenCursor_) {
        screenCursor_->SetOverwrite(insertMode_ ? 0 : 1);
        screenCursor_->Show();
    }
}

bool View::IsInsertMode() const {
    return insertMode_;
}
