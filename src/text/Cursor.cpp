#include "text/Cursor.h"

#include <algorithm>
#include <cstring>

#include "text/Buffer.h"
#include "text/Paragraph.h"
#include "platform/Utf8.h"

namespace {

// The display width of text[0..length) with expanded tabs, starting at
// column 0. Tabs are found with memchr and the runs between them measured
// by characters, so a long ASCII line without tabs costs one fast scan.
uint32_t ExpandedWidth(const char* text, uint32_t length, uint32_t tabWidth)
{
    uint32_t c = 0;
    const char* p = text;
    const char* end = text + length;
    while (p < end) {
        const char* tab = static_cast<const char*>(std::memchr(p, '\t', end - p));
        if (tab == nullptr)
            return c + utf8::Width(p, static_cast<uint32_t>(end - p));
        c += utf8::Width(p, static_cast<uint32_t>(tab - p));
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
    const Paragraph& p = buffer_->GetParagraph(line_);
    if (index_ >= p.GetLength() || (expandTabs_ && p.GetChar(index_) == '\t')) {
        PlaceAtColumn(column_ + 1);
        return true;
    }
    // Over a whole character, wide or not. With expanded tabs in the line
    // the column is the one to go by: a character just inserted inside a
    // tab's span stands at the index while the column is still in the span.
    const uint32_t next = utf8::NextCharacter(p.Data(), p.GetLength(), index_);
    const uint32_t width = utf8::CharacterWidth(p.Data(), index_, next);
    if (HasExpandedTab(p)) {
        PlaceAtColumn(column_ + width);
        return true;
    }
    column_ += width;
    index_ = next;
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
    const Paragraph& p = buffer_->GetParagraph(line_);
    const uint32_t length = p.GetLength();
    // One column left lands inside the character before, which places the
    // cursor on its first column.
    if (index_ >= length || index_ == 0 || HasExpandedTab(p)) {
        PlaceAtColumn(column_ - 1);
        return true;
    }
    const uint32_t previous = utf8::PreviousCharacter(p.Data(), length, index_);
    column_ -= utf8::CharacterWidth(p.Data(), previous, index_);
    index_ = previous;
    return true;
}

bool Cursor::HasExpandedTab(const Paragraph& p) const
{
    return expandTabs_ && p.GetLength() > 0 && std::memchr(p.Data(), '\t', p.GetLength()) != nullptr;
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
    KeepOnCharacterStart();
}

void Cursor::InsertCharacter(std::string_view character)
{
    if (character.size() == 1)
        buffer_->InsertChar(character[0], line_, index_);
    else
        buffer_->InsertText(character.data(), static_cast<uint32_t>(character.size()), line_, index_);
    KeepOnCharacterStart();
}

void Cursor::KeepOnCharacterStart()
{
    // An edit next to the cursor may join characters across it: a mark
    // inserted or uncovered there belongs to the character before. The
    // cursor then goes to the end of the joined character, its column
    // unchanged.
    const Paragraph& p = buffer_->GetParagraph(line_);
    const uint32_t length = p.GetLength();
    if (index_ == 0 || index_ >= length || static_cast<unsigned char>(p.GetChar(index_)) < 0x80)
        return;
    const uint32_t start = utf8::CharacterStart(p.Data(), length, index_);
    if (start == index_)
        return;
    index_ = utf8::NextCharacter(p.Data(), length, start);
    column_ = IndexToColumn(line_, index_);
}

void Cursor::DeleteChar()
{
    // Right of the line's end (a column set beyond it) counts as its end:
    // there is no character there to remove.
    if (IsLineEnd() || index_ >= buffer_->GetParagraph(line_).GetLength()) {
        if (!IsLastLine())
            buffer_->JoinParagraph(line_);
        KeepOnCharacterStart();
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
    const Paragraph& p = buffer_->GetParagraph(line_);
    const uint32_t next = utf8::NextCharacter(p.Data(), p.GetLength(), index_);
    if (next - index_ == 1)
        buffer_->DeleteChar(line_, index_);
    else
        buffer_->DeleteText(line_, index_, next - index_);
    if (tab)
        column_ -= k;
    KeepOnCharacterStart();
}

void Cursor::InsertBuffer(const Buffer& source)
{
    if (!source.IsEmpty())
        buffer_->InsertBuffer(source, line_, index_);
}

void Cursor::GetDisplayText(std::string& destination, uint32_t line, uint32_t startColumn,
                            uint32_t width) const
{
    destination.clear();
    const Paragraph& p = buffer_->GetParagraph(line);
    const uint32_t length = p.GetLength();
    const char* text = p.Data();
    uint32_t startIndex = 0;
    uint32_t c = Locate(line, startColumn, startIndex);
    uint32_t i = startIndex;
    // A character cut by the left edge shows as blanks for its columns there.
    if (c < startColumn && i < length) {
        const uint32_t next = utf8::NextCharacter(text, length, i);
        const uint32_t w = text[i] == '\t' && expandTabs_ ? tabWidth_ - c % tabWidth_
                                                           : utf8::CharacterWidth(text, i, next);
        const uint32_t shown = std::min(c + w - startColumn, width);
        destination.append(shown, ' ');
        c += w;
        i = next;
    }
    const uint32_t end = startColumn + width;
    while (i < length && c < end) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b == '\t' && expandTabs_) {
            const uint32_t next = c + tabWidth_ - c % tabWidth_;
            destination.append(std::min(next, end) - c, ' ');
            c = next;
            ++i;
            continue;
        }
        if (b < 0x80 && (i + 1 == length || static_cast<unsigned char>(text[i + 1]) < 0x80)) {
            destination += static_cast<char>(b);
            ++c;
            ++i;
            continue;
        }
        const uint32_t next = utf8::NextCharacter(text, length, i);
        const uint32_t w = utf8::CharacterWidth(text, i, next);
        if (c + w > end) {
            // A wide character cut by the right edge: its first column blank.
            destination.append(end - c, ' ');
            c = end;
            break;
        }
        destination.append(text + i, next - i);
        c += w;
        i = next;
    }
    if (c < end)
        destination.append(end - c, ' ');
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
    const uint32_t last = ColumnToIndex(line_, lastColumn);
    buffer_->GetParagraph(line_).CopyRange(destination, ColumnToIndex(line_, firstColumn),
                                           CharacterEnd(line_, last) - 1);
}

uint32_t Cursor::CharacterEnd(uint32_t line, uint32_t index) const
{
    const Paragraph& p = buffer_->GetParagraph(line);
    if (index >= p.GetLength())
        return index + 1;
    return utf8::NextCharacter(p.Data(), p.GetLength(), index);
}

std::string Cursor::GetCharacter() const
{
    const Paragraph& p = buffer_->GetParagraph(line_);
    if (index_ >= p.GetLength())
        return std::string();
    return std::string(p.Data() + index_, CharacterEnd(line_, index_) - index_);
}

void Cursor::ReplaceCharacter(std::string_view character)
{
    if (index_ >= buffer_->GetParagraph(line_).GetLength())
        return;
    const uint32_t end = CharacterEnd(line_, index_);
    const bool overTab = expandTabs_ && GetChar() == '\t';
    if (end - index_ == 1 && character.size() == 1) {
        buffer_->SetChar(character[0], line_, index_);
    } else {
        // The insertion comes first: when memory runs out the line is
        // left as it was.
        buffer_->InsertText(character.data(), static_cast<uint32_t>(character.size()), line_, end);
        buffer_->DeleteText(line_, index_, end - index_);
    }
    buffer_->SetModified(1);
    // The tab's span is gone: the cursor stands on the new character.
    if (overTab)
        column_ = IndexToColumn(line_, index_);
    KeepOnCharacterStart();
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
        return utf8::Width(p.Data(), length);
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
    uint32_t index = 0;
    Locate(line, column, index);
    return index;
}

uint32_t Cursor::Locate(uint32_t line, uint32_t column, uint32_t& index) const
{
    index = 0;
    if (column == 0)
        return 0;
    const Paragraph& p = buffer_->GetParagraph(line);
    uint32_t length = p.GetLength();
    const char* text = p.Data();
    if (!expandTabs_) {
        uint32_t used = 0;
        index = utf8::IndexAtWidth(text, length, column, used);
        // Right of the line's end each column is one more index.
        if (index == length && used < column)
            index += column - used;
        return used < column && index > length ? column : used;
    }
    // Runs of characters between tabs are measured by characters; only the
    // tabs need stepping through.
    uint32_t c = 0;
    uint32_t i = 0;
    while (i < length && c < column) {
        const char* tab = static_cast<const char*>(std::memchr(text + i, '\t', length - i));
        uint32_t run = (tab != nullptr ? static_cast<uint32_t>(tab - text) : length) - i;
        uint32_t used = 0;
        const uint32_t k = utf8::IndexAtWidth(text + i, run, column - c, used);
        if (k < run) {
            index = i + k;
            return c + used;
        }
        c += used;
        i += run;
        if (i == length || c == column)
            break;
        const uint32_t stop = c + tabWidth_ - c % tabWidth_;
        if (column < stop) {
            index = i;
            return c;
        }
        c = stop;
        ++i;
    }
    index = i;
    return c;
}

uint32_t Cursor::IndexToColumn(uint32_t line, uint32_t index) const
{
    if (index == 0)
        return 0;
    const Paragraph& p = buffer_->GetParagraph(line);
    const uint32_t length = p.GetLength();
    if (!expandTabs_)
        return utf8::Width(p.Data(), std::min(index, length)) + (index > length ? index - length : 0);
    return ExpandedWidth(p.Data(), std::min(index, length), tabWidth_);
}

void Cursor::PlaceAtColumn(uint32_t column)
{
    column_ = column;
    const uint32_t start = Locate(line_, column, index_);
    // Never inside a character: inside a wide one the cursor stands on its
    // first column. Only a tab's span may hold it anywhere.
    if (start != column) {
        const Paragraph& p = buffer_->GetParagraph(line_);
        if (index_ < p.GetLength() && !(expandTabs_ && p.GetChar(index_) == '\t'))
            column_ = start;
    }
}
