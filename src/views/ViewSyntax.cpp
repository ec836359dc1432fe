// Drawing a view's text in the colours of its highlighter.
#include <algorithm>

#include "console/Console.h"
#include "console/Display.h"
#include "syntax/Highlighter.h"
#include "text/Buffer.h"
#include "text/Cursor.h"
#include "text/Paragraph.h"
#include "views/Mark.h"
#include "views/View.h"

void View::UpdateSyntax() {
    if (!syntax_ || !buffer_)
        return;
    const LineRange changed = syntax_->Update(*buffer_);
    if (changed.Empty() || !display_ || width_ == 0)
        return;
    for (uint32_t row = 0; row < height_; ++row) {
        const uint32_t line = topLine_ + row;
        if (line >= changed.first && line <= changed.last)
            RepaintRowAttributes(static_cast<int>(row), true);
    }
}

void View::PaintSyntax(int row, uint32_t line) {
    if (!syntax_ || !syntax_->IsActive() || !display_ || !cursor_ || line >= LineCount())
        return;
    const uint32_t lastLine = height_ > 0 ? topLine_ + height_ - 1 : topLine_;
    const uint32_t length = buffer_->GetParagraph(line).GetLength();
    uint32_t from = 0;
    uint32_t to = UINT32_MAX;
    if (length > Highlighter::LongLine) {
        // Only the shown part of a long line is styled: the bytes from the
        // window's left column to a little past its right one (the last
        // character may be a cluster of several code points).
        from = cursor_->ColumnToIndex(line, leftColumn_);
        const uint32_t right = cursor_->ColumnToIndex(line, leftColumn_ + width_);
        to = right > UINT32_MAX - 64 ? UINT32_MAX : right + 64;
    }
    const std::vector<StyleRun>& runs = syntax_->LineStyles(line, topLine_, lastLine, from, to);
    if (runs.empty())
        return;
    const uint64_t right = static_cast<uint64_t>(leftColumn_) + width_;
    for (const StyleRun& run : runs) {
        if (run.start >= length)
            break;
        const uint32_t first = cursor_->IndexToColumn(line, run.start);
        if (first >= right)
            break;
        // The column after the run: where the character after it starts.
        const uint32_t after = cursor_->IndexToColumn(line, std::min(run.end, length));
        if (after <= leftColumn_ || after <= first)
            continue;
        const uint32_t from = std::max(first, leftColumn_) - leftColumn_;
        const uint32_t to = static_cast<uint32_t>(std::min<uint64_t>(after, right) - leftColumn_);
        display_->SetStyle(row, static_cast<int>(from), static_cast<int>(to - from), run.style.colour, run.style.bold);
    }
}

void View::RepaintRowAttributes(int row, bool highlight) {
    if (!display_ || row < 0 || width_ == 0)
        return;
    const uint32_t line = topLine_ + static_cast<uint32_t>(row);
    display_->SetAttribute(row, 0, static_cast<int>(width_), NormalAttribute);
    PaintSyntax(row, line);
    PaintMarks(row, line, highlight);
}
