#include "text/Cursor.h"

#include <algorithm>
#include <cstring>

#include "text/Buffer.h"
#include "text/Paragraph.h"

namespace {

// The display width of text[0..length) with expanded tabs, starting at
// column 0. Tabs are found with memchr, so a long line without tabs costs one
// fast scan instead of a step per character.
uint32_t ExpandedWidth(const char* text, uint32_t length, uint32_t tabWidth)
{
    uint32_t c = 0;
    const char* p = text;
    const char* end = text + length;
    while (p < end) {
        const char* tab = static_cast<const char*>(std::memchr(p, '\t', end - p));
        if (tab == nullptr)
            return c + static_cast<uint32_t>(end - p);
        c += static_cast<uint32_t>(tab - p);
        c += tabWidth - c % tabWidth;
        p = tab + 1;
    }
    return c;
}

}  // namespace

Cursor::Cursor(Buffer& buffer, uint32_t line) : buffer_(&buffer), line_(line) {}

void Cursor::SetTabs(uint32_t tabWidth, bool expandTabs)
{
    // A width of 0 would divide by zero in every width computation.
    tabWidth_ = tabWidth == 0 ? 1 : tabWidth;
    expandTabs_ = expandTabs;
}

Paragraph& Cursor::GetParagraph()
{
    return buffer_->GetParagraph(line_);
}

bool Cursor::IsFirstLine() const
{
    return line_ == 0;
}

bool Cursor::IsLastLine() const
{
    return line_ == buffer_->GetCount() - 1;
}

bool Cursor::IsLineStart() const
{
    return column_ == 0;
}

bool Cursor::IsLineEnd() const
{
    return column_ == CurrentLineWidth();
}

bool Cursor::IsBufferStart() const
{
    return IsFirstLine() && IsLineStart();
}

bool Cursor::IsBufferEnd() const
{
    return buffer_->IsEmpty() || (IsLastLine() && IsLineEnd());
}

uint32_t Cursor::GetLine() const
{
    return line_;
}

void Cursor::SetLine(uint32_t line)
{
    line_ = line;
    PlaceAtColumn(std::min(column_, CurrentLineWidth()));
}

uint32_t Cursor::GetColumn() const
{
    return CurrentColumn();
}

void Cursor::SetColumn(uint32_t column)
{
    PlaceAtColumn(column);
}

uint32_t Cursor::GetLineWidth(uint32_t line) const
{
    return LineWidth(line);
}

uint32_t Cursor::GetCurrentLineWidth() const
{
    return CurrentLineWidth();
}

bool Cursor::MoveRight()
{
    if (IsBufferEnd())
        return false;
    if (column_ == CurrentLineWidth()) {
        if (IsLastLine())
            return false;
        ++line_;
        index_ = column_ = 0;
        return true;
    }
    PlaceAtColumn(column_ + 1);
    return true;
}

bool Cursor::MoveLeft()
{
    if (IsBufferStart())
        return false;
    if (column_ == 0) {
        if (IsFirstLine())
            return false;
        --line_;
        MoveToLineEnd();
        return true;
    }
    PlaceAtColumn(column_ - 1);
    return true;
}

void Cursor::MoveToNextLineStart()
{
    MoveToLineEnd();
    MoveRight();
}

void Cursor::MoveToPreviousLineEnd()
{
    MoveToLineStart();
    MoveLeft();
}

void Cursor::MoveToLineStart()
{
    index_ = column_ = 0;
}

void Cursor::MoveToLineEnd()
{
    PlaceAtColumn(CurrentLineWidth());
}

void Cursor::MoveToBufferStart()
{
    line_ = index_ = column_ = 0;
}

void Cursor::MoveToBufferEnd()
{
    if (buffer_->IsEmpty()) {
        line_ = index_ = column_ = 0;
        return;
    }
    line_ = buffer_->GetCount() - 1;
    MoveToLineEnd();
}

void Cursor::SetPosition(uint32_t line, uint32_t column)
{
    if (line > buffer_->GetCount() - 1)
        MoveToBufferEnd();
    else
        SetLine(line);
    if (column > CurrentLineWidth())
        MoveToLineEnd();
    else
        PlaceAtColumn(column);
}

char Cursor::GetCharAtColumn(uint32_t column) const
{
    uint32_t index = ColumnToIndex(line_, column);
    // Right of the line's end there is no character to read.
    if (index >= buffer_->GetParagraph(line_).GetLength())
        return 0;
    return buffer_->GetChar(line_, index);
}

char Cursor::GetChar() const
{
    if (index_ >= buffer_->GetParagraph(line_).GetLength())
        return 0;
    return buffer_->GetChar(line_, index_);
}

void Cursor::SetChar(char c)
{
    buffer_->SetChar(c, line_, index_);
    buffer_->SetModified(1);
}

void Cursor::InsertChar(char c)
{
    buffer_->InsertChar(c, line_, index_);
}

void Cursor::DeleteChar()
{
    // Right of the line's end (a column set beyond it) counts as its end:
    // there is no character there to remove.
    if (IsLineEnd() || index_ >= buffer_->GetParagraph(line_).GetLength()) {
        if (!IsLastLine())
            buffer_->JoinParagraph(line_);
        return;
    }
    char ch = buffer_->GetChar(line_, index_);
    bool tab = expandTabs_ && ch == '\t';
    uint32_t k = 0;
    if (tab) {
        uint32_t span = column_ % tabWidth_;
        while (k < span && ColumnToIndex(line_, column_ - k - 1) == index_)
            ++k;
    }
    buffer_->DeleteChar(line_, index_);
    if (tab)
        column_ -= k;
}

void Cursor::InsertBuffer(const Buffer& source)
{
    if (!source.IsEmpty())
        buffer_->InsertBuffer(source, line_, index_);
}

void Cursor::GetDisplayText(char* destination, uint32_t line, uint32_t startColumn,
                            uint32_t width) const
{
    std::memset(destination, ' ', width);
    const Paragraph& p = buffer_->GetParagraph(line);
    uint32_t length = p.GetLength();
    if (!expandTabs_) {
        if (startColumn < length)
            std::memcpy(destination, p.Data() + startColumn, std::min(length - startColumn, width));
        return;
    }
    // Every character of the line starts left of the line's width, so the
    // line's length alone bounds the walk.
    uint32_t c = startColumn;
    uint32_t taken = 0;
    for (uint32_t i = ColumnToIndex(line, startColumn);
         i < length && c - startColumn < width && taken < width; ++i, ++taken) {
        char ch = p.GetChar(i);
        if (ch == '\t') {
            c += tabWidth_ - c % tabWidth_;
        } else {
            destination[c - startColumn] = ch;
            ++c;
        }
    }
}

void Cursor::DeleteText(uint32_t column, uint32_t count)
{
    uint32_t i = ColumnToIndex(line_, column);
    Paragraph& p = buffer_->GetParagraph(line_);
    uint32_t length = p.GetLength();
    if (i >= length)
        count = 0;
    else if (count > length - i)
        count = length - i;
    p.DeleteText(i, count);
    buffer_->SetModified(1);
    if (column_ > column) {
        column_ = column;
        index_ = i;
    }
}

void Cursor::SplitLine()
{
    buffer_->SplitParagraph(line_, index_);
    MoveToNextLineStart();
}

void Cursor::DeleteLine()
{
    // The last remaining line is never deleted: the cursor would have no
    // line to stand on.
    if (buffer_->GetCount() <= 1)
        return;
    buffer_->DeleteParagraph(line_);
    if (line_ < buffer_->GetCount()) {
        PlaceAtColumn(std::min(column_, CurrentLineWidth()));
    } else {
        line_ = buffer_->GetCount() - 1;
        MoveToLineEnd();
        buffer_->GetParagraph(line_).SetLineEnd(LineEndNone);
    }
}

void Cursor::CopyColumns(Paragraph& destination, uint32_t firstColumn, uint32_t lastColumn) const
{
    buffer_->GetParagraph(line_).CopyRange(destination, ColumnToIndex(line_, firstColumn),
                                           ColumnToIndex(line_, lastColumn));
}

bool Cursor::Find(const char* pattern, uint32_t m, uint32_t line, uint32_t startColumn,
                  bool forward, bool caseSensitive, uint32_t& foundLine,
                  uint32_t& foundColumn) const
{
    uint32_t start = ColumnToIndex(line, startColumn);
    uint32_t foundIndex = 0;
    uint32_t l = 0;
    if (!buffer_->Find(pattern, m, line, start, forward, caseSensitive, l, foundIndex))
        return false;
    foundLine = l;
    foundColumn = IndexToColumn(l, foundIndex);
    return true;
}

void Cursor::Replace(const char* pattern, uint32_t m, const char* replacement, uint32_t r,
                     uint32_t line, uint32_t column)
{
    buffer_->Replace(pattern, m, replacement, r, line, ColumnToIndex(line, column));
}

void Cursor::SetChanged() {}

uint32_t Cursor::LineWidth(uint32_t line) const
{
    const Paragraph& p = buffer_->GetParagraph(line);
    uint32_t length = p.GetLength();
    if (!expandTabs_)
        return length;
    return ExpandedWidth(p.Data(), length, tabWidth_);
}

uint32_t Cursor::CurrentLineWidth() const
{
    return LineWidth(line_);
}

uint32_t Cursor::CurrentColumn() const
{
    return column_;
}

uint32_t Cursor::ColumnToIndex(uint32_t line, uint32_t column) const
{
    if (!expandTabs_)
        return column;
    if (column == 0)
        return 0;
    const Paragraph& p = buffer_->GetParagraph(line);
    uint32_t length = p.GetLength();
    const char* text = p.Data();
    // Runs of characters between tabs take a column each; only the tabs
    // need stepping through.
    uint32_t c = 0;
    uint32_t i = 0;
    while (i < length && c < column) {
        const char* tab = static_cast<const char*>(std::memchr(text + i, '\t', length - i));
        uint32_t run = (tab != nullptr ? static_cast<uint32_t>(tab - text) : length) - i;
        if (column - c <= run)
            return i + (column - c);
        c += run;
        i += run;
        if (i == length)
            break;
        c += tabWidth_ - c % tabWidth_;
        if (column < c)
            return i;
        ++i;
    }
    return i;
}

uint32_t Cursor::IndexToColumn(uint32_t line, uint32_t index) const
{
    if (!expandTabs_)
        return index;
    if (index == 0)
        return 0;
    const Paragraph& p = buffer_->GetParagraph(line);
    return ExpandedWidth(p.Data(), std::min(index, p.GetLength()), tabWidth_);
}

void Cursor::PlaceAtColumn(uint32_t column)
{
    column_ = column;
    index_ = ColumnToIndex(line_, column);
}
