// The View's window: construction, the links to its collaborators, the
// position model, scrolling and drawing. Movement and editing live in
// ViewMoves.cpp and ViewEditing.cpp, the block and scrap operations in
// ViewBlocks.cpp.

#include "platform/Utf8.h"
#include "views/View.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "console/Console.h"
#include "console/Display.h"
#include "console/ScreenCursor.h"
#include "platform/Exception.h"
#include "syntax/Highlighter.h"
#include "text/Buffer.h"
#include "text/Cursor.h"
#include "text/Paragraph.h"
#include "views/Mark.h"
#include "views/StatusView.h"

View::View() {
    Reset();
}

View::~View() = default;

// Reset only clears this side of the links. The attached objects are not told, so a link that must
// also go at the other end is ended with Unassociate first.
void View::Reset() {
    buffer_ = nullptr;
    cursor_ = nullptr;
    display_ = nullptr;
    screenCursor_ = nullptr;
    mark_ = nullptr;
    statusView_ = nullptr;
    syntax_ = nullptr;
    width_ = 0;
    height_ = 0;
    leftColumn_ = 0;
    topLine_ = 0;
    highlightColumn_ = 0;
    highlightLine_ = 0;
    highlightLength_ = 0;
    insertMode_ = true;
    tabWidth_ = 4;
    useTabs_ = false;
    expandTabs_ = true;
    autoIndent_ = true;
    lineBuffer_.reset();
}

void View::Set(uint32_t width, uint32_t height, uint32_t leftColumn, uint32_t topLine) {
    width_ = width;
    height_ = height;
    leftColumn_ = leftColumn;
    topLine_ = topLine;
    lineBuffer_.reset();
    // A width of 0 still gets one character, so the pointer is null only when no row has been
    // allocated. DrawLine takes a null row as a sign to draw nothing, which covers a View before
    // Set and one whose allocation failed: the old row is released before the new one is
    // requested.
    lineBuffer_.reset(new (std::nothrow) char[width == 0 ? 1 : width]);
    if (!lineBuffer_)
        throw MemoryException("View::Set");
}

void View::SetOptions(uint32_t tabWidth, bool useTabs, bool expandTabs, bool autoIndent) {
    tabWidth_ = tabWidth;
    useTabs_ = useTabs;
    expandTabs_ = expandTabs;
    autoIndent_ = autoIndent;
    // Associate(Cursor&) passes no options on, so the Cursor learns the tab rules here only if it
    // is already attached. Without one the values are just stored.
    if (cursor_) {
        cursor_->SetTabs(tabWidth, expandTabs);
        // The cursor's character index was computed with the old tab rules;
        // place it again so that index and column agree under the new ones.
        if (buffer_ && buffer_->GetCount() > 0)
            cursor_->SetPosition(cursor_->GetLine(), cursor_->GetColumn());
    }
}

void View::Associate(StatusView& statusView) {
    statusView_ = &statusView;
    statusView.Associate(*this);
}

void View::Associate(Mark& mark) {
    mark_ = &mark;
    mark.Associate(*this);
}

void View::Associate(ScreenCursor& screenCursor) {
    screenCursor_ = &screenCursor;
}

void View::Associate(Display& display) {
    display_ = &display;
    display.Associate(*this);
}

void View::Associate(Cursor& cursor) {
    cursor_ = &cursor;
}

void View::Associate(Buffer& buffer) {
    buffer_ = &buffer;
}

// The identity test comes before either side changes. The StatusView is then told first: should it
// throw because it holds another View, this View's own link is still in place.
void View::Unassociate(StatusView& statusView) {
    if (&statusView != statusView_)
        throw InvalidParamException("View::Unassociate");
    statusView.Unassociate(*this);
    statusView_ = nullptr;
}

void View::Unassociate(Mark& mark) {
    if (&mark != mark_)
        throw InvalidParamException("View::Unassociate");
    mark.Unassociate(*this);
    mark_ = nullptr;
}

void View::Unassociate(ScreenCursor& screenCursor) {
    if (&screenCursor != screenCursor_)
        throw InvalidParamException("View::Unassociate");
    screenCursor_ = nullptr;
}

void View::Unassociate(Display& display) {
    if (&display != display_)
        throw InvalidParamException("View::Unassociate");
    display.Unassociate(*this);
    display_ = nullptr;
}

void View::Unassociate(Cursor& cursor) {
    if (&cursor != cursor_)
        throw InvalidParamException("View::Unassociate");
    cursor_ = nullptr;
}

void View::Unassociate(Buffer& buffer) {
    if (&buffer != buffer_)
        throw InvalidParamException("");
    buffer_ = nullptr;
}

uint32_t View::GetLeftColumn() const {
    return leftColumn_;
}

uint32_t View::GetTopLine() const {
    return topLine_;
}

uint32_t View::GetWidth() const {
    return width_;
}

uint32_t View::GetHeight() const {
    return height_;
}

void View::SetLeftColumn(uint32_t leftColumn) {
    leftColumn_ = leftColumn;
}

void View::SetTopLine(uint32_t topLine) {
    topLine_ = topLine;
}

void View::GetPosition(uint32_t& line, uint32_t& column) const {
    int row = 0;
    int windowColumn = 0;
    GetWindowPosition(row, windowColumn);
    line = topLine_ + static_cast<uint32_t>(row);
    column = leftColumn_ + static_cast<uint32_t>(windowColumn);
}

char View::GetCurrentChar() const {
    if (cursor_->IsLineEnd())
        return '\n';
    return cursor_->GetChar();
}

std::string View::GetCurrentCharacter() const {
    if (cursor_->IsLineEnd())
        return "\n";
    return cursor_->GetCharacter();
}

// The Cursor must already have been set to this position, because its column is taken as the start
// of the character. For a two-column character at column 10, column 11 gives 10 and column 12
// stays 12. Inside a tab or right of the line's end the column is kept as given.
uint32_t View::CaretColumn(uint32_t column) const {
    const uint32_t at = cursor_->GetColumn();
    if (column <= at || cursor_->GetChar() == '\t' || cursor_->IsLineEnd())
        return column;
    const std::string character = cursor_->GetCharacter();
    const uint32_t width = character.empty()
                               ? 1
                               : utf8::CharacterWidth(character.data(), 0, static_cast<uint32_t>(character.size()));
    return column < at + width ? at : column;
}

void View::ReplaceChar(char character) {
    // At a line end there is no character to overwrite.
    if (cursor_->IsLineEnd())
        return;
    cursor_->SetChar(character);
    DrawCurrentLine();
    UpdateStatus();
}

bool View::IsBeyondLastLine() const {
    uint32_t line = 0;
    uint32_t column = 0;
    GetPosition(line, column);
    return line >= LineCount();
}

bool View::IsBeyondText() const {
    uint32_t line = 0;
    uint32_t column = 0;
    GetPosition(line, column);
    return line >= LineCount() || column > cursor_->GetCurrentLineWidth();
}

// The ScreenCursor holds screen coordinates and the Display turns them into window ones. Mind the
// argument order: the ScreenCursor takes row before column, the Display column before row.
void View::GetWindowPosition(int& row, int& column) const {
    row = 0;
    column = 0;
    if (screenCursor_)
        screenCursor_->GetPosition(row, column);
    if (display_)
        display_->ScreenToLocal(column, row);
}

void View::SetWindowPosition(int row, int column) {
    if (display_)
        display_->LocalToScreen(column, row);
    if (screenCursor_)
        screenCursor_->SetPosition(row, column);
}

bool View::ShowPosition(uint32_t line, uint32_t column) {
    bool changed = false;
    if (line < topLine_ || static_cast<uint64_t>(line) >= static_cast<uint64_t>(topLine_) + height_) {
        uint32_t top = line >= height_ / 2 ? line - height_ / 2 : line;
        changed = changed || top != topLine_;
        topLine_ = top;
    }
    // A wide character under the caret must fit whole into the window.
    uint32_t extra = 0;
    // The width is looked up only when the Cursor stands exactly here, since it is the Cursor's
    // character that gets measured. A one-column window is left out: with an extra column no
    // position would ever count as inside it.
    if (line == cursor_->GetLine() && column == cursor_->GetColumn() && width_ > 1 &&
        static_cast<unsigned char>(cursor_->GetChar()) >= 0x80) {
        const std::string character = cursor_->GetCharacter();
        extra = utf8::CharacterWidth(character.data(), 0, static_cast<uint32_t>(character.size())) - 1;
    }
    // In an 80-column window starting at column 0, a two-column character at column 79 gives 79 +
    // 1 >= 80, so the window moves to left column 39 and the caret lands on window column 40.
    if (column < leftColumn_ || static_cast<uint64_t>(column) + extra >= static_cast<uint64_t>(leftColumn_) + width_) {
        uint32_t left = column >= width_ / 2 ? column - width_ / 2 : column;
        changed = changed || left != leftColumn_;
        leftColumn_ = left;
    }
    // This has to follow both origin changes: the caret's window place is measured from the new
    // origin, which now lies at or before the position, so neither difference wraps below zero.
    SetWindowPosition(static_cast<int>(line - topLine_), static_cast<int>(column - leftColumn_));
    return changed;
}

// The Cursor is placed before the other steps because CaretColumn and ShowPosition both read the
// character under it.
bool View::MoveTo(uint32_t line, uint32_t column) {
    // Below the text the Cursor rests at the end of the last line, as it does
    // after stepping down off the last line, so that nothing typed or deleted
    // there reaches into the last line.
    if (line >= LineCount()) {
        cursor_->MoveToBufferEnd();
    } else {
        cursor_->SetPosition(line, column);
        column = CaretColumn(column);
    }
    return ShowPosition(line, column);
}

bool View::IsAtTop() const {
    return topLine_ == 0;
}

// A window filled exactly by the text does not count: 10 lines from the top in 10 rows give false,
// in 11 rows true.
bool View::IsEndVisible() const {
    return static_cast<uint64_t>(LineCount()) < static_cast<uint64_t>(topLine_) + height_;
}

void View::ScrollDown() {
    uint32_t count = LineCount();
    if (count == 0 || topLine_ >= count - 1)
        return;
    ++topLine_;
    if (display_)
        display_->ScrollRowsUp();
    // With the end visible, the bottom row already lies below the last line and has no text to
    // draw. Otherwise it shows a line that was outside the window until now.
    if (!IsEndVisible() && height_ > 0)
        DrawLine(static_cast<int>(height_) - 1);
    // The caret keeps its window row, so scrolling changes the view line under it. With a block
    // marked, the attributes of all rows are therefore repainted, not just those of the row that
    // came in.
    if (mark_)
        DrawAllAttributes();
}

void View::ScrollUp() {
    if (topLine_ == 0)
        return;
    --topLine_;
    if (display_)
        display_->ScrollRowsDown();
    DrawLine(0);
    if (mark_)
        DrawAllAttributes();
}

void View::ScrollRight() {
    leftColumn_ += 10;
    DrawAll();
}

void View::ScrollLeft() {
    if (leftColumn_ == 0)
        return;
    // The test keeps the unsigned subtraction from wrapping: from column 7 the window goes to 0,
    // from 25 to 15.
    leftColumn_ = leftColumn_ < 10 ? 0 : leftColumn_ - 10;
    DrawAll();
}

bool View::HasMark() const {
    return mark_ != nullptr;
}

void View::SetHighlight(uint32_t length) {
    GetPosition(highlightLine_, highlightColumn_);
    highlightLength_ = length;
    DrawCurrentLine();
}

// Only the caret's row is redrawn, so for the colour to disappear with this call the caret must
// still be on the highlighted line.
void View::ClearHighlight() {
    highlightColumn_ = 0;
    highlightLine_ = 0;
    highlightLength_ = 0;
    DrawCurrentLine();
}

// Both `first` and `last` are included in the run. With leftColumn 10 and width 80, columns 5 to
// 14 become window columns 0 to 4, a count of 5. The early return also ensures that `last -
// leftColumn_` cannot wrap. The caller must have checked that a Display is attached.
void View::PaintRun(int row, uint32_t first, uint32_t last, int kind) {
    if (width_ == 0 || last < leftColumn_ ||
        static_cast<uint64_t>(first) >= static_cast<uint64_t>(leftColumn_) + width_)
        return;
    uint32_t start = first > leftColumn_ ? first - leftColumn_ : 0;
    // The run may reach past the window (a whole-line block ends one column
    // beyond it); the Display cuts it at the edge, but keep the count small.
    uint32_t end = std::min(last - leftColumn_, width_ - 1);
    display_->SetAttribute(row, static_cast<int>(start), static_cast<int>(end - start + 1), kind);
}

// The order of painting decides what is seen: the characters go first, the syntax styles over
// them, and the block and highlight last. UpdateSyntax runs before all of it, so that the styles
// painted here match the current text.
void View::DrawLine(int row) {
    if (!display_ || !lineBuffer_ || row < 0)
        return;
    if (syntax_)
        UpdateSyntax();
    uint32_t line = topLine_ + static_cast<uint32_t>(row);
    std::string& text = lineText_;
    // The line count is tested first because ReachesColumn needs an existing line. Rows below the
    // text, and lines that end left of the window, are written as blanks to clear what stood
    // there.
    if (line < LineCount() && ReachesColumn(line, leftColumn_))
        cursor_->GetDisplayText(text, line, leftColumn_, width_);
    else
        text.assign(width_, ' ');
    // The length passed is in bytes, which differs from the window's width when the row holds
    // characters of several bytes.
    display_->WriteLine(text.data(), static_cast<int>(text.size()), row, 0);
    if (syntax_)
        PaintSyntax(row, line);
    PaintMarks(row, line, true);
}

void View::PaintMarks(int row, uint32_t line, bool highlight) {
    if (mark_ && mark_->ContainsLine(line)) {
        uint32_t first = 0;
        uint32_t last = 0;
        mark_->GetDisplayExtent(line, first, last);
        PaintRun(row, first, last, BlockAttribute);
    }
    // A match of length 4 at column 10 covers columns 10 to 13. The test for 0 matters because the
    // last column is found by subtracting 1. Painted after the block, a match stays visible inside
    // it.
    if (highlight && highlightLength_ != 0 && highlightLine_ == line)
        PaintRun(row, highlightColumn_, highlightColumn_ + highlightLength_ - 1, HighlightAttribute);
}

void View::DrawAll() {
    for (uint32_t row = 0; row < height_; ++row)
        DrawLine(static_cast<int>(row));
}

void View::DrawCurrentLine() {
    int row = 0;
    int column = 0;
    GetWindowPosition(row, column);
    DrawLine(row);
}

void View::DrawLineAttributes(int row) {
    if (!display_ || row < 0 || width_ == 0)
        return;
    if (syntax_) {
        UpdateSyntax();
        // With active syntax colours, plain attributes around the block would wipe out the styles,
        // so the row is rebuilt in layers instead, without the search highlight.
        if (syntax_->IsActive()) {
            RepaintRowAttributes(row, false);
            return;
        }
    }
    uint32_t line = topLine_ + static_cast<uint32_t>(row);
    int width = static_cast<int>(width_);
    if (!mark_ || !mark_->ContainsLine(line)) {
        display_->SetAttribute(row, 0, width, NormalAttribute);
        return;
    }
    uint32_t first = 0;
    uint32_t last = 0;
    mark_->GetDisplayExtent(line, first, last);
    if (last < leftColumn_ || first > last ||
        static_cast<uint64_t>(first) >= static_cast<uint64_t>(leftColumn_) + width_) {
        // None of the block is visible on this row: whatever was painted
        // there before must go.
        display_->SetAttribute(row, 0, width, NormalAttribute);
        return;
    }
    uint32_t start = first > leftColumn_ ? first - leftColumn_ : 0;
    uint32_t end = std::min(last - leftColumn_, width_ - 1);
    // The row is painted in up to three runs, so that columns the block has left turn normal
    // again. In an 80-column window at column 0, a block over columns 10 to 19 gives 10 normal
    // columns, 10 block columns and 60 normal ones from column 20; an outer run with no columns is
    // skipped.
    if (start > 0)
        display_->SetAttribute(row, 0, static_cast<int>(start), NormalAttribute);
    display_->SetAttribute(row, static_cast<int>(start), static_cast<int>(end - start + 1), BlockAttribute);
    if (end + 1 < width_)
        display_->SetAttribute(row, static_cast<int>(end + 1), static_cast<int>(width_ - end - 1), NormalAttribute);
}

void View::DrawAllAttributes() {
    for (uint32_t row = 0; row < height_; ++row)
        DrawLineAttributes(static_cast<int>(row));
}

void View::DrawCurrentLineAttributes() {
    int row = 0;
    int column = 0;
    GetWindowPosition(row, column);
    DrawLineAttributes(row);
}

void View::UpdateStatus() {
    if (statusView_)
        statusView_->Update();
}

uint32_t View::GetLineLength(uint32_t line) const {
    return cursor_->GetLineWidth(line);
}

bool View::ReachesColumn(uint32_t line, uint32_t column) const {
    // Every character takes at least one column, so a line with more
    // characters than `column` reaches past it; only a shorter one needs
    // measuring, and that walk is short.
    if (buffer_->GetParagraph(line).GetLength() > column)
        return true;
    // A line holding a single tab with stops every 4 columns has length 1 but width 4, so only
    // this measurement shows that it reaches past column 2.
    return expandTabs_ && cursor_->GetLineWidth(line) > column;
}

// Without a Buffer the count is 0, which makes DrawLine write blank rows without touching the
// Buffer or Cursor.
uint32_t View::LineCount() const {
    return buffer_ ? buffer_->GetCount() : 0;
}

// `scrolled` is meant to be the result of ShowPosition or MoveTo. DrawAll paints the block along
// with the text, so the attributes need a pass of their own only when the window stayed where it
// was.
void View::EndMove(bool scrolled) {
    if (scrolled)
        DrawAll();
    else if (mark_)
        DrawAllAttributes();
    UpdateStatus();
}
