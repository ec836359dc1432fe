#include "text/Cursor.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>

#include "text/Buffer.h"
#include "text/Paragraph.h"
#include "platform/Utf8.h"

namespace {

// The column after text[0..length) with expanded tabs, starting at column
// `c` (text[0] a character start). Tabs are found with memchr and the runs
// between them measured by characters, so a long ASCII line without tabs
// costs one fast scan.
uint32_t ExpandedWidth(const char* text, uint32_t length, uint32_t tabWidth, uint32_t c = 0) {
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

// The column at text[to] walking from text[from] at column `c`; both are
// character starts.
uint32_t ColumnAt(const char* text, uint32_t from, uint32_t to, uint32_t c, uint32_t tabWidth, bool expandTabs) {
    if (!expandTabs)
        return c + utf8::Width(text + from, to - from);
    return ExpandedWidth(text + from, to - from, tabWidth, c);
}

// Distance in bytes between the marks of a measured line.
constexpr uint32_t MarkSpacing = 16384;

}  // namespace

Cursor::Cursor(Buffer& buffer, uint32_t line) : buffer_(&buffer), line_(line) {}

void Cursor::SetTabs(uint32_t tabWidth, bool expandTabs) {
    // A width of 0 would divide by zero in every width computation.
    tabWidth_ = tabWidth == 0 ? 1 : tabWidth;
    expandTabs_ = expandTabs;
}

Paragraph& Cursor::GetParagraph() {
    return buffer_->GetParagraph(line_);
}

bool Cursor::IsFirstLine() const {
    return line_ == 0;
}

bool Cursor::IsLastLine() const {
    return line_ == buffer_->GetCount() - 1;
}

bool Cursor::IsLineStart() const {
    return column_ == 0;
}

bool Cursor::IsLineEnd() const {
    return column_ == CurrentLineWidth();
}

bool Cursor::IsBufferStart() const {
    return IsFirstLine() && IsLineStart();
}

bool Cursor::IsBufferEnd() const {
    return buffer_->IsEmpty() || (IsLastLine() && IsLineEnd());
}

uint32_t Cursor::GetLine() const {
    return line_;
}

void Cursor::SetLine(uint32_t line) {
    line_ = line;
    PlaceAtColumn(std::min(column_, CurrentLineWidth()));
}

uint32_t Cursor::GetColumn() const {
    return CurrentColumn();
}

void Cursor::SetColumn(uint32_t column) {
    PlaceAtColumn(column);
}

uint32_t Cursor::GetLineWidth(uint32_t line) const {
    return LineWidth(line);
}

uint32_t Cursor::GetCurrentLineWidth() const {
    return CurrentLineWidth();
}

bool Cursor::MoveRight() {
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

bool Cursor::MoveLeft() {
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

bool Cursor::HasExpandedTab(const Paragraph& p) const {
    return expandTabs_ && p.GetLength() > 0 && Facts(line_, false).tabs;
}

void Cursor::MoveToNextLineStart() {
    MoveToLineEnd();
    MoveRight();
}

void Cursor::MoveToPreviousLineEnd() {
    MoveToLineStart();
    MoveLeft();
}

void Cursor::MoveToLineStart() {
    index_ = column_ = 0;
}

void Cursor::MoveToLineEnd() {
    PlaceAtColumn(CurrentLineWidth());
}

void Cursor::MoveToBufferStart() {
    line_ = index_ = column_ = 0;
}

void Cursor::MoveToBufferEnd() {
    if (buffer_->IsEmpty()) {
        line_ = index_ = column_ = 0;
        return;
    }
    line_ = buffer_->GetCount() - 1;
    MoveToLineEnd();
}

void Cursor::SetPosition(uint32_t line, uint32_t column) {
    if (line > buffer_->GetCount() - 1)
        MoveToBufferEnd();
    else
        SetLine(line);
    if (column > CurrentLineWidth())
        MoveToLineEnd();
    else
        PlaceAtColumn(column);
}

char Cursor::GetCharAtColumn(uint32_t column) const {
    uint32_t index = ColumnToIndex(line_, column);
    // Right of the line's end there is no character to read.
    if (index >= buffer_->GetParagraph(line_).GetLength())
        return 0;
    return buffer_->GetChar(line_, index);
}

char Cursor::GetChar() const {
    if (index_ >= buffer_->GetParagraph(line_).GetLength())
        return 0;
    return buffer_->GetChar(line_, index_);
}

void Cursor::SetChar(char c) {
    buffer_->SetChar(c, line_, index_);
    buffer_->SetModified(1);
}

void Cursor::InsertChar(char c) {
    InsertCharacter(std::string_view(&c, 1));
}

void Cursor::InsertCharacter(std::string_view character) {
    const EditNote note = NoteEdit(index_, 0);
    if (character.size() == 1)
        buffer_->InsertChar(character[0], line_, index_);
    else
        buffer_->InsertText(character.data(), static_cast<uint32_t>(character.size()), line_, index_);
    FollowEdit(note, static_cast<int64_t>(character.size()), character);
    KeepOnCharacterStart();
}

void Cursor::KeepOnCharacterStart() {
    // An edit next to the cursor may join characters across it: a mark
    // inserted or uncovered there belongs to the character before. The
    // cursor then goes to the end of the joined character, its column
    // unchanged. An ASCII byte after an ASCII byte always starts a
    // character; after a prepended mark (U+0600, say) even a letter joins
    // the character before.
    const Paragraph& p = buffer_->GetParagraph(line_);
    const uint32_t length = p.GetLength();
    if (index_ == 0 || index_ >= length ||
        (static_cast<unsigned char>(p.GetChar(index_)) < 0x80 &&
         static_cast<unsigned char>(p.GetChar(index_ - 1)) < 0x80))
        return;
    const uint32_t start = utf8::CharacterStart(p.Data(), length, index_);
    if (start == index_)
        return;
    index_ = utf8::NextCharacter(p.Data(), length, start);
    column_ = IndexToColumn(line_, index_);
}

void Cursor::DeleteChar() {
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
    const EditNote note = NoteEdit(index_, next - index_);
    if (next - index_ == 1)
        buffer_->DeleteChar(line_, index_);
    else
        buffer_->DeleteText(line_, index_, next - index_);
    FollowEdit(note, -static_cast<int64_t>(next - index_), std::string_view());
    if (tab)
        column_ -= k;
    KeepOnCharacterStart();
}

void Cursor::InsertBuffer(const Buffer& source) {
    if (!source.IsEmpty())
        buffer_->InsertBuffer(source, line_, index_);
}

void Cursor::GetDisplayText(std::string& destination, uint32_t line, uint32_t startColumn, uint32_t width) const {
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

void Cursor::DeleteText(uint32_t column, uint32_t count) {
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

void Cursor::SplitLine() {
    buffer_->SplitParagraph(line_, index_);
    MoveToNextLineStart();
}

void Cursor::DeleteLine() {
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

void Cursor::CopyColumns(Paragraph& destination, uint32_t firstColumn, uint32_t lastColumn) const {
    const uint32_t last = ColumnToIndex(line_, lastColumn);
    buffer_->GetParagraph(line_).CopyRange(destination, ColumnToIndex(line_, firstColumn),
                                           CharacterEnd(line_, last) - 1);
}

uint32_t Cursor::CharacterEnd(uint32_t line, uint32_t index) const {
    const Paragraph& p = buffer_->GetParagraph(line);
    if (index >= p.GetLength())
        return index + 1;
    return utf8::NextCharacter(p.Data(), p.GetLength(), index);
}

std::string Cursor::GetCharacter() const {
    const Paragraph& p = buffer_->GetParagraph(line_);
    if (index_ >= p.GetLength())
        return std::string();
    return std::string(p.Data() + index_, CharacterEnd(line_, index_) - index_);
}

void Cursor::ReplaceCharacter(std::string_view character) {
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

bool Cursor::Find(const char* pattern, uint32_t m, uint32_t line, uint32_t startColumn, bool forward,
                  bool caseSensitive, uint32_t& foundLine, uint32_t& foundColumn) const {
    uint32_t start = ColumnToIndex(line, startColumn);
    uint32_t foundIndex = 0;
    uint32_t l = 0;
    if (!buffer_->Find(pattern, m, line, start, forward, caseSensitive, l, foundIndex))
        return false;
    foundLine = l;
    foundColumn = IndexToColumn(l, foundIndex);
    return true;
}

void Cursor::Replace(const char* pattern, uint32_t m, const char* replacement, uint32_t r, uint32_t line,
                     uint32_t column) {
    buffer_->Replace(pattern, m, replacement, r, line, ColumnToIndex(line, column));
}

void Cursor::SetChanged() {}

uint32_t Cursor::LineWidth(uint32_t line) const {
    return Facts(line, true).width;
}

uint32_t Cursor::CurrentLineWidth() const {
    return LineWidth(line_);
}

uint32_t Cursor::CurrentColumn() const {
    return column_;
}

uint32_t Cursor::ColumnToIndex(uint32_t line, uint32_t column) const {
    uint32_t index = 0;
    Locate(line, column, index);
    return index;
}

uint32_t Cursor::Locate(uint32_t line, uint32_t column, uint32_t& index) const {
    index = 0;
    if (column == 0)
        return 0;
    const Paragraph& p = buffer_->GetParagraph(line);
    uint32_t length = p.GetLength();
    const char* text = p.Data();
    LineFacts& facts = Facts(line, false);
    uint32_t i = 0;
    uint32_t c = 0;
    if (facts.ascii && !(facts.tabs && expandTabs_)) {
        // A byte is a column.
        index = expandTabs_ ? std::min(column, length) : column;
        return index;
    }
    if (!facts.ascii) {
        Facts(line, true);
        std::tie(i, c) = MarkBefore(facts, UINT32_MAX, column);
    }
    if (!expandTabs_) {
        uint32_t used = 0;
        index = i + utf8::IndexAtWidth(text + i, length - i, column - c, used);
        used += c;
        // Right of the line's end each column is one more index.
        if (index == length && used < column)
            index += column - used;
        return used < column && index > length ? column : used;
    }
    // Runs of characters between tabs are measured by characters; only the
    // tabs need stepping through.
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

uint32_t Cursor::IndexToColumn(uint32_t line, uint32_t index) const {
    if (index == 0)
        return 0;
    const Paragraph& p = buffer_->GetParagraph(line);
    const uint32_t length = p.GetLength();
    const uint32_t end = std::min(index, length);
    const uint32_t beyond = !expandTabs_ && index > length ? index - length : 0;
    LineFacts& facts = Facts(line, false);
    if (facts.ascii && !(facts.tabs && expandTabs_))
        return end + beyond;
    uint32_t i = 0;
    uint32_t c = 0;
    if (!facts.ascii) {
        Facts(line, true);
        std::tie(i, c) = MarkBefore(facts, end, UINT32_MAX);
    }
    return ColumnAt(p.Data(), i, end, c, tabWidth_, expandTabs_) + beyond;
}

Cursor::LineFacts& Cursor::Facts(uint32_t line, bool measure) const {
    const Paragraph& p = std::as_const(*buffer_).GetParagraph(line);
    auto holds = [&](const LineFacts& f) {
        return f.paragraph == &p && f.data == p.Data() && f.length == p.GetLength() &&
               f.changes == Paragraph::ChangeCount() && f.tabWidth == tabWidth_ && f.expandTabs == expandTabs_;
    };
    // Short lines are quickly measured and take the third slot, so that
    // drawing a window of them never pushes a long line out.
    const bool shortLine = p.GetLength() < MarkSpacing;
    int slot = shortLine ? 2 : recent_;
    if (!holds(facts_[slot])) {
        if (!shortLine)
            slot = 1 - recent_;
        if (shortLine || !holds(facts_[slot])) {
            LineFacts& f = facts_[slot];
            f.paragraph = &p;
            f.data = p.Data();
            f.length = p.GetLength();
            f.changes = Paragraph::ChangeCount();
            f.tabWidth = tabWidth_;
            f.expandTabs = expandTabs_;
            f.ascii = utf8::IsAscii(p.Data(), p.GetLength());
            f.tabs = p.GetLength() > 0 && std::memchr(p.Data(), '\t', p.GetLength()) != nullptr;
            f.measured = false;
            f.marks.clear();
        }
    }
    if (!shortLine)
        recent_ = slot;
    LineFacts& f = facts_[slot];
    if (measure && !f.measured) {
        const char* text = p.Data();
        const uint32_t length = p.GetLength();
        f.marks.clear();
        if (f.ascii && !(f.tabs && expandTabs_)) {
            f.width = length;
        } else if (f.ascii) {
            f.width = ExpandedWidth(text, length, tabWidth_);
        } else {
            // One walk over the line, leaving a mark at a character start
            // about every MarkSpacing bytes.
            uint32_t i = 0;
            uint32_t c = 0;
            f.marks.emplace_back(0, 0);
            while (i < length) {
                uint32_t j = length;
                if (length - i > MarkSpacing) {
                    j = utf8::CharacterStart(text, length, i + MarkSpacing);
                    if (j <= i)
                        j = utf8::NextCharacter(text, length, i);
                }
                c = ColumnAt(text, i, j, c, tabWidth_, expandTabs_);
                i = j;
                if (i < length)
                    f.marks.emplace_back(i, c);
            }
            f.width = c;
        }
        f.measured = true;
    }
    return f;
}

std::pair<uint32_t, uint32_t> Cursor::MarkBefore(const LineFacts& facts, uint32_t index, uint32_t column) const {
    // The last mark whose index and column are both at or before the ones
    // asked for (the marks ascend in both).
    auto after = std::upper_bound(facts.marks.begin(), facts.marks.end(), std::make_pair(index, column),
                                  [](const std::pair<uint32_t, uint32_t>& want,
                                     const std::pair<uint32_t, uint32_t>& mark) {
                                      return want.first < mark.first || want.second < mark.second;
                                  });
    if (after == facts.marks.begin())
        return {0, 0};
    return *(after - 1);
}

Cursor::EditNote Cursor::NoteEdit(uint32_t at, uint32_t removed) const {
    EditNote note;
    const Paragraph& p = std::as_const(*buffer_).GetParagraph(line_);
    const uint32_t length = p.GetLength();
    LineFacts& facts = Facts(line_, false);
    note.slot = static_cast<int>(&facts - facts_);
    // With expanded tabs an edit moves the tab stops after it, so the
    // columns do not simply shift: such a line is measured again.
    if ((!facts.measured && !facts.ascii) || at > length || removed > length - at || (facts.tabs && expandTabs_))
        return note;
    note.follow = true;
    if (facts.ascii)
        return note;
    // One whole character on either side: marks may join the character
    // before the edit, or the one after it.
    const char* text = p.Data();
    const uint32_t start = utf8::CharacterStart(text, length, at);
    note.from = start > 0 ? utf8::PreviousCharacter(text, length, start) : 0;
    uint32_t to = at + removed;
    if (to < length)
        to = utf8::NextCharacter(text, length, utf8::CharacterStart(text, length, to));
    if (to < length)
        to = utf8::NextCharacter(text, length, to);
    note.to = to;
    note.columns = ColumnAt(text, note.from, to, 0, tabWidth_, expandTabs_);
    return note;
}

void Cursor::FollowEdit(const EditNote& note, int64_t delta, std::string_view inserted) {
    LineFacts& f = facts_[note.slot];
    const Paragraph& p = std::as_const(*buffer_).GetParagraph(line_);
    const bool newTab = inserted.find('\t') != std::string_view::npos;
    if (!note.follow || f.paragraph != &p || static_cast<int64_t>(f.length) + delta != p.GetLength() ||
        (newTab && expandTabs_)) {
        f.paragraph = nullptr;
        return;
    }
    f.data = p.Data();
    f.length = p.GetLength();
    f.changes = Paragraph::ChangeCount();
    f.tabs = f.tabs || newTab;
    if (f.ascii) {
        if (utf8::IsAscii(inserted)) {
            f.width = f.length;
        } else {
            f.ascii = false;
            f.measured = false;
        }
        return;
    }
    const uint32_t to = static_cast<uint32_t>(note.to + delta);
    const int64_t shift = static_cast<int64_t>(ColumnAt(p.Data(), note.from, to, 0, tabWidth_, expandTabs_)) -
                          note.columns;
    f.width = static_cast<uint32_t>(f.width + shift);
    // Marks inside the edited stretch go; those after it move with the text.
    std::vector<std::pair<uint32_t, uint32_t>> marks;
    marks.reserve(f.marks.size());
    for (const auto& [index, column] : f.marks) {
        if (index <= note.from)
            marks.emplace_back(index, column);
        else if (index >= note.to)
            marks.emplace_back(static_cast<uint32_t>(index + delta), static_cast<uint32_t>(column + shift));
    }
    f.marks = std::move(marks);
}

void Cursor::PlaceAtColumn(uint32_t column) {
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
