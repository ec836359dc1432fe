#include "views/Mark.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/Exception.h"
#include "text/Buffer.h"
#include "text/Cursor.h"
#include "text/Paragraph.h"
#include "views/View.h"

namespace {

// A cursor of the mark's own at (line, 0), measuring columns as the view does.
Cursor MakeCursor(const View& view, Buffer& text, uint32_t line) {
    Cursor cursor(text, line);
    cursor.SetTabs(view.GetTabWidth(), view.GetExpandTabs());
    return cursor;
}

// Deletes one line of the text as the cursor's line deletion does (the line
// before a deleted last line loses its line end); the only line of a text is
// emptied instead.
void DeleteWholeLine(Buffer& text, Cursor& cursor) {
    if (text.GetCount() > 1) {
        cursor.DeleteLine();
        return;
    }
    Paragraph& only = text.GetParagraph(0);
    only.SetText(nullptr, 0);
    only.SetLineEnd(LineEndNone);
    text.SetModified(1);
}

// Deleting a line moves every line after it up by one place, so deleting
// many lines one at a time costs their number times the lines that follow.
// Above this many lines the following lines are moved up once instead.
constexpr uint32_t ManyLines = 64;

// Deletes the whole lines first..last of the text (last clipped to the text),
// from the last up, with the effect of DeleteWholeLine on each.
void DeleteWholeLines(const View& view, Buffer& text, uint32_t first, uint32_t last) {
    uint32_t count = text.GetCount();
    if (first >= count)
        return;
    last = std::min(last, count - 1);
    uint32_t lines = last - first + 1;
    if (last + 1 < count && lines > ManyLines) {
        // Lines follow the range, so the text's last line stays where it is
        // in the text and keeps its line end.
        for (uint32_t line = first; line + lines < count; ++line)
            text.GetParagraph(line) = std::move(text.GetParagraph(line + lines));
        for (uint32_t i = 0; i < lines; ++i)
            text.DeleteParagraph(text.GetCount() - 1);
        return;
    }
    for (uint32_t line = last;; --line) {
        Cursor cursor = MakeCursor(view, text, line);
        DeleteWholeLine(text, cursor);
        if (line == first)
            break;
    }
}

}  // namespace

void Mark::Associate(View& view) {
    view_ = &view;
}

void Mark::Unassociate(View& view) {
    if (view_ != &view)
        throw InvalidParamException("");
    view_ = nullptr;
}

void Mark::SetType(BlockKind kind) {
    kind_ = kind;
}

BlockKind Mark::GetType() const {
    return kind_;
}

void Mark::GetEnds(uint32_t& startLine, uint32_t& startColumn, uint32_t& endLine, uint32_t& endColumn) const {
    uint32_t viewLine = 0, viewColumn = 0;
    view_->GetPosition(viewLine, viewColumn);
    bool viewFirst = viewLine < anchorLine_ || (viewLine == anchorLine_ && viewColumn < anchorColumn_);
    if (viewFirst) {
        startLine = viewLine;
        startColumn = viewColumn;
        endLine = anchorLine_;
        endColumn = anchorColumn_;
    } else {
        startLine = anchorLine_;
        startColumn = anchorColumn_;
        endLine = viewLine;
        endColumn = viewColumn;
    }
}

void Mark::GetDisplayExtent(uint32_t line, uint32_t& first, uint32_t& last) const {
    if (kind_ == BlockKind::None || !view_)
        return;
    GetExtent(line, view_->GetLeftColumn() + view_->GetWidth(), first, last);
}

void Mark::GetExtent(uint32_t line, uint32_t rowEnd, uint32_t& first, uint32_t& last) const {
    switch (kind_) {
    case BlockKind::Characters: {
        uint32_t startLine, startColumn, endLine, endColumn;
        GetEnds(startLine, startColumn, endLine, endColumn);
        first = line == startLine ? startColumn : 0;
        last = line == endLine ? endColumn : rowEnd;
        break;
    }
    case BlockKind::Lines:
        first = 0;
        last = rowEnd;
        break;
    case BlockKind::Columns: {
        uint32_t viewLine = 0, viewColumn = 0;
        view_->GetPosition(viewLine, viewColumn);
        first = std::min(anchorColumn_, viewColumn);
        last = std::max(anchorColumn_, viewColumn);
        break;
    }
    case BlockKind::None: break;
    }
}

void Mark::GetLineRange(uint32_t& first, uint32_t& last) const {
    uint32_t viewLine = 0, viewColumn = 0;
    if (view_)
        view_->GetPosition(viewLine, viewColumn);
    first = std::min(anchorLine_, viewLine);
    last = std::max(anchorLine_, viewLine);
}

void Mark::GetLineExtent(uint32_t line, uint32_t& first, uint32_t& last) const {
    first = last = 0;
    if (!view_ || kind_ == BlockKind::None)
        return;
    Buffer& text = *view_->GetBuffer();
    if (line >= text.GetCount())
        return;
    GetExtent(line, view_->GetLineLength(line), first, last);
}

void Mark::SetAnchor(uint32_t line, uint32_t column) {
    anchorLine_ = line;
    anchorColumn_ = column;
}

bool Mark::Contains(uint32_t line, uint32_t column) const {
    if (kind_ == BlockKind::None || !ContainsLine(line))
        return false;
    if (kind_ == BlockKind::Lines)
        return true;
    uint32_t first = 0, last = 0;
    GetLineExtent(line, first, last);
    return first <= column && column <= last;
}

bool Mark::ContainsLine(uint32_t line) const {
    uint32_t first = 0, last = 0;
    GetLineRange(first, last);
    return first <= line && line <= last;
}

void Mark::CopyTo(Buffer& buffer) const {
    uint32_t first = 0, last = 0;
    GetLineRange(first, last);
    for (uint32_t line = first;; ++line) {
        Paragraph part;
        CopyLinePart(part, line);
        buffer.AppendParagraph(part);
        if (line == last)
            break;
    }
}

void Mark::CopyLinePart(Paragraph& paragraph, uint32_t line) const {
    if (kind_ == BlockKind::None || !view_)
        return;
    Buffer& text = *view_->GetBuffer();
    if (line >= text.GetCount()) {
        paragraph.SetLineEnd(text.GetNewLineEnd());
        return;
    }
    Cursor cursor = MakeCursor(*view_, text, line);
    uint32_t length = cursor.GetCurrentLineWidth();
    int sourceLineEnd = text.GetParagraph(line).GetLineEnd();
    paragraph.SetText(nullptr, 0);

    uint32_t first = 0, last = 0;
    int lineEnd = sourceLineEnd;
    if (kind_ == BlockKind::Lines) {
        if (length > 0)
            cursor.CopyColumns(paragraph, 0, length - 1);
    } else {
        GetLineExtent(line, first, last);
        if (length > 0 && first <= length - 1) {
            if (last > length - 1)
                last = length - 1;
            else
                lineEnd = 0;
            cursor.CopyColumns(paragraph, first, last);
        }
    }
    paragraph.SetLineEnd(lineEnd);
}

void Mark::DeleteLinePart(uint32_t line) {
    if (kind_ == BlockKind::None || !view_)
        return;
    Buffer& text = *view_->GetBuffer();
    if (line >= text.GetCount())
        return;
    Cursor cursor = MakeCursor(*view_, text, line);
    uint32_t length = cursor.GetCurrentLineWidth();

    // Deletes display columns first..last; the characters covering them go.
    auto deleteColumns = [&](uint32_t first, uint32_t last) {
        uint32_t firstIndex = cursor.ColumnToIndex(line, first);
        uint32_t lastIndex = cursor.ColumnToIndex(line, last);
        cursor.DeleteText(first, cursor.CharacterEnd(line, lastIndex) - firstIndex);
    };

    uint32_t firstLine = 0, lastLine = 0;
    GetLineRange(firstLine, lastLine);
    uint32_t first = 0, last = 0;
    switch (kind_) {
    case BlockKind::Lines: DeleteWholeLine(text, cursor); break;
    case BlockKind::Characters:
        if (line != firstLine && line != lastLine) {
            DeleteWholeLine(text, cursor);
            break;
        }
        GetLineExtent(line, first, last);
        if (length == 0 || first > length - 1)
            break;
        deleteColumns(first, std::min(last, length - 1));
        break;
    case BlockKind::Columns:
        GetLineExtent(line, first, last);
        if (length == 0 || first > length - 1)
            break;
        deleteColumns(first, std::min(last, length - 1));
        break;
    case BlockKind::None: break;
    }
}

void Mark::Delete() {
    if (kind_ == BlockKind::None || !view_)
        return;
    Buffer& text = *view_->GetBuffer();
    uint32_t firstLine = 0, lastLine = 0;
    GetLineRange(firstLine, lastLine);
    bool characters = kind_ == BlockKind::Characters;

    // A character block whose later end is at or past the end of its line
    // takes that line's line end too, as its copy does.
    bool takesLineEnd = false;
    if (characters && lastLine < text.GetCount()) {
        uint32_t first = 0, last = 0;
        GetLineExtent(lastLine, first, last);
        takesLineEnd = last >= view_->GetLineLength(lastLine) &&
                       text.GetParagraph(lastLine).GetLineEnd() != LineEndNone;
    }
    // Where a character block starts, taken before the text changes.
    uint32_t startColumn = 0;
    if (characters && firstLine < text.GetCount()) {
        uint32_t last = 0;
        GetLineExtent(firstLine, startColumn, last);
    }

    if (kind_ == BlockKind::Lines) {
        DeleteWholeLines(*view_, text, firstLine, lastLine);
        return;
    }
    if (characters && firstLine != lastLine) {
        DeleteLinePart(lastLine);
        if (takesLineEnd && lastLine + 1 < text.GetCount())
            text.JoinParagraph(lastLine);
        if (lastLine - firstLine >= 2)
            DeleteWholeLines(*view_, text, firstLine + 1, lastLine - 1);
        DeleteLinePart(firstLine);
    } else {
        for (uint32_t line = lastLine;; --line) {
            DeleteLinePart(line);
            if (line == firstLine)
                break;
        }
    }

    if (characters && text.GetCount() > 1 && firstLine < text.GetCount() - 1 &&
        (firstLine != lastLine || takesLineEnd)) {
        // A block that starts right of its line's end: the line is filled
        // with blanks up to the start, so that the text after the block
        // lands where the block began, and pasting the block back there
        // restores the text instead of breaking it at another column.
        uint32_t length = view_->GetLineLength(firstLine);
        if (startColumn > length) {
            std::string blanks(startColumn - length, ' ');
            text.GetParagraph(firstLine).AppendText(blanks.data(), static_cast<uint32_t>(blanks.size()));
        }
        text.JoinParagraph(firstLine);
    }
}

uint32_t Mark::CountLinesBeyondEnd() const {
    if (!view_)
        return 0;
    uint32_t count = view_->GetBuffer()->GetCount();
    uint32_t first = 0, last = 0;
    GetLineRange(first, last);
    if (count == 0)
        return last - first + 1;
    if (last <= count - 1)
        return 0;
    return last - std::max(first, count) + 1;
}
