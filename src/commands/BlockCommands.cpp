#include "commands/BlockCommands.h"

#include <new>

#include "commands/CommandTarget.h"
#include "commands/ScrapOwner.h"
#include "platform/Exception.h"
#include "text/Buffer.h"
#include "text/Cursor.h"
#include "text/Paragraph.h"
#include "views/View.h"

namespace {

std::unique_ptr<Buffer> NewBuffer(const char* operation)
{
    try {
        return std::make_unique<Buffer>();
    } catch (const std::bad_alloc&) {
        throw MemoryException(operation);
    }
}

// Drops from a saved copy of a block the empty lines that stand for block
// lines below the text.
void DropLinesBeyondEnd(Buffer& copy, uint32_t linesBeyondEnd)
{
    if (linesBeyondEnd == 0 || copy.GetCount() < linesBeyondEnd)
        return;
    for (uint32_t i = 0; i < linesBeyondEnd; ++i)
        copy.DeleteParagraph(copy.GetCount() - 1);
}

// Where a marked block begins: its first line and its first column there.
// The block's other end is the view position, which after a block deletion
// or cut is that very place.
void BlockStart(const Mark& mark, uint32_t& line, uint32_t& column)
{
    uint32_t last = 0, lastColumn = 0;
    mark.GetLineRange(line, last);
    mark.GetLineExtent(line, column, lastColumn);
}

void BackspaceJoining(View& view, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        view.Backspace(true);
}

// Gives back a block that was deleted or cut: its text is pasted where the
// block began, as the block's kind. Filling the text out to a block that
// began right of its line's end is taken away again. Column blocks instead
// get their lines back whole.
void PutBlockBack(View& view, Buffer& text, const Mark& savedMark, Buffer& blockText,
                  BlockKind kind, const ColumnLines& columnLines)
{
    if (kind == BlockKind::Columns) {
        columnLines.Restore(text);
        return;
    }
    uint32_t line = 0, column = 0;
    BlockStart(savedMark, line, column);
    view.MoveTo(line, column);
    const uint32_t filled = view.Paste(blockText, kind);
    // A lines paste fills with lines only, and the pasted lines may have
    // taken the filled ones up; only characters are filled out to a column.
    if (kind == BlockKind::Characters && filled > 0) {
        view.MoveTo(line, column);
        BackspaceJoining(view, filled);
    }
}

}  // namespace

void ColumnLines::Take(const Buffer& text, uint32_t firstLine, uint32_t lastLine)
{
    first = firstLine;
    texts.clear();
    for (uint32_t line = firstLine; line <= lastLine && line < text.GetCount(); ++line) {
        const Paragraph& paragraph = text.GetParagraph(line);
        texts.emplace_back(paragraph.Data() ? paragraph.Data() : "", paragraph.GetLength());
    }
}

void ColumnLines::Restore(Buffer& text) const
{
    for (uint32_t i = 0; i < texts.size() && first + i < text.GetCount(); ++i)
        text.GetParagraph(first + i).SetText(texts[i].data(), static_cast<uint32_t>(texts[i].size()));
    text.SetModified(1);
}

// ---------------------------------------------------------------------------

CommandToggleMark::CommandToggleMark(CommandTarget& target, Mark& mark, BlockKind kind)
    : Command(target), mark_(mark), kind_(kind)
{
}

bool CommandToggleMark::Do()
{
    View& view = target_.GetView();
    if (view.HasMark())
        savedMark_ = mark_;
    view.ToggleMark(mark_, kind_);
    return true;
}

bool CommandToggleMark::Undo()
{
    View& view = target_.GetView();
    if (view.HasMark()) {
        view.ToggleMark(mark_, kind_);
    } else {
        mark_ = savedMark_;
        view.Associate(mark_);
        view.DrawAll();
    }
    return true;
}

// ---------------------------------------------------------------------------

CommandDeleteBlock::CommandDeleteBlock(CommandTarget& target, Mark& mark)
    : CommandEdit(target), mark_(mark), saved_(NewBuffer("CommandDeleteBlock::CommandDeleteBlock"))
{
}

CommandDeleteBlock::~CommandDeleteBlock() = default;

bool CommandDeleteBlock::Do()
{
    View& view = target_.GetView();
    place_.Take(view);
    savedMark_ = mark_;
    linesBeyondEnd_ = mark_.CountLinesBeyondEnd();
    kind_ = mark_.GetType();
    saved_->Clear();
    mark_.CopyTo(*saved_);
    DropLinesBeyondEnd(*saved_, linesBeyondEnd_);
    if (kind_ == BlockKind::Columns) {
        uint32_t first = 0, last = 0;
        mark_.GetLineRange(first, last);
        columnLines_.Take(target_.GetText(), first, last);
    }
    view.DeleteBlock();
    return true;
}

bool CommandDeleteBlock::Undo()
{
    View& view = target_.GetView();
    PutBlockBack(view, target_.GetText(), savedMark_, *saved_, kind_, columnLines_);
    mark_ = savedMark_;
    view.Associate(mark_);
    place_.Restore(view);
    view.DrawAll();
    RestoreModified();
    return true;
}

// ---------------------------------------------------------------------------

CommandScrap::CommandScrap(CommandTarget& target, ScrapOwner& editor, Buffer& scrap, Mark& mark,
                           bool keepScrap)
    : CommandEdit(target),
      editor_(editor),
      scrap_(scrap),
      mark_(mark),
      savedScrap_(NewBuffer("CommandScrap::CommandScrap")),
      keepScrap_(keepScrap)
{
}

CommandScrap::~CommandScrap() = default;

bool CommandScrap::Undo()
{
    return RestoreState();
}

void CommandScrap::SaveState()
{
    if (keepScrap_)
        *savedScrap_ = scrap_;
    savedScrapKind_ = editor_.GetScrapType();
    View& view = target_.GetView();
    markWasSet_ = view.HasMark();
    if (markWasSet_) {
        linesBeyondEnd_ = mark_.CountLinesBeyondEnd();
        savedMark_ = mark_;
    }
}

bool CommandScrap::RestoreState()
{
    if (keepScrap_)
        scrap_ = *savedScrap_;
    editor_.SetScrapType(savedScrapKind_);
    if (markWasSet_) {
        View& view = target_.GetView();
        mark_ = savedMark_;
        view.Associate(mark_);
        view.DrawAll();
    }
    RestoreModified();
    return true;
}

// ---------------------------------------------------------------------------

CommandCopy::CommandCopy(CommandTarget& target, ScrapOwner& editor, Buffer& scrap, Mark& mark)
    : CommandScrap(target, editor, scrap, mark, true)
{
}

bool CommandCopy::Do()
{
    SaveState();
    View& view = target_.GetView();
    if (view.HasMark()) {
        editor_.SetScrapType(mark_.GetType());
        view.CopyBlock(scrap_);
    } else {
        editor_.SetScrapType(BlockKind::Lines);
        view.CopyLine(scrap_);
    }
    return true;
}

// ---------------------------------------------------------------------------

CommandCut::CommandCut(CommandTarget& target, ScrapOwner& editor, Buffer& scrap, Mark& mark)
    : CommandScrap(target, editor, scrap, mark, true), cut_(NewBuffer("CommandCut::CommandCut"))
{
}

CommandCut::~CommandCut() = default;

bool CommandCut::Do()
{
    SaveState();
    View& view = target_.GetView();
    place_.Take(view);
    Buffer& text = target_.GetText();
    if (view.HasMark()) {
        const BlockKind kind = mark_.GetType();
        if (kind == BlockKind::Columns) {
            uint32_t first = 0, last = 0;
            mark_.GetLineRange(first, last);
            columnLines_.Take(text, first, last);
        }
        editor_.SetScrapType(kind);
        view.CutBlock(scrap_);
    } else {
        const uint32_t count = text.GetCount();
        editor_.SetScrapType(BlockKind::Lines);
        view.CutLine(scrap_);
        removedLine_ = text.GetCount() < count;
    }
    *cut_ = scrap_;
    cutKind_ = editor_.GetScrapType();
    if (markWasSet_)
        DropLinesBeyondEnd(*cut_, linesBeyondEnd_);
    return true;
}

bool CommandCut::Undo()
{
    View& view = target_.GetView();
    if (markWasSet_) {
        PutBlockBack(view, target_.GetText(), savedMark_, *cut_, cutKind_, columnLines_);
    } else if (removedLine_) {
        place_.Restore(view);
        view.Paste(*cut_, cutKind_);
    }
    place_.Restore(view);
    return RestoreState();
}

// ---------------------------------------------------------------------------

CommandPaste::CommandPaste(CommandTarget& target, ScrapOwner& editor, Buffer& scrap, Mark& mark,
                           uint32_t tabWidth, bool expandTabs)
    : CommandScrap(target, editor, scrap, mark, false),
      pasted_(NewBuffer("CommandPaste::CommandPaste")),
      tabWidth_(tabWidth),
      expandTabs_(expandTabs)
{
}

CommandPaste::~CommandPaste() = default;

bool CommandPaste::Do()
{
    SaveState();
    View& view = target_.GetView();
    place_.Take(view);
    // Inside the text the paste goes in at the cursor's character, which for
    // a caret inside a tab's span lies left of the caret's column; right of
    // the text it goes in after the filling, at the end of the line.
    const bool beyond = view.IsBeyondText();
    const uint32_t index = target_.GetCursor().GetIndex();
    pastedKind_ = editor_.GetScrapType();
    filled_ = view.Paste(scrap_, pastedKind_);
    *pasted_ = scrap_;
    startIndex_ = index;
    if (beyond && !pasted_->IsEmpty() && pastedKind_ == BlockKind::Characters) {
        const uint32_t length = target_.GetText().GetParagraph(place_.line).GetLength();
        const uint32_t first = pasted_->GetParagraph(0).GetLength();
        startIndex_ = length >= first ? length - first : 0;
    }
    return true;
}

bool CommandPaste::RemovePastedLine(uint32_t line)
{
    Buffer& text = target_.GetText();
    Cursor cursor(text, line);
    cursor.SetTabs(tabWidth_, expandTabs_);
    const uint32_t n = pasted_->GetCount();
    const Paragraph& pastedLine = pasted_->GetParagraph(line - place_.line);
    const uint32_t length = pastedLine.GetLength();
    const bool isFirst = line == place_.line;
    const bool isLast = line == place_.line + n - 1;
    switch (pastedKind_) {
    case BlockKind::Characters:
        // The last line of several, when it carries a line end, holds nothing
        // but pasted text: it goes whole, like a line in between.
        if (isFirst || (isLast && pastedLine.GetLineEnd() == 0)) {
            if (length > 0) {
                text.GetParagraph(line).DeleteText(isFirst ? startIndex_ : 0, length);
                text.SetModified(1);
            }
        } else {
            cursor.DeleteLine();
        }
        return true;
    case BlockKind::Lines:
        // An unterminated last scrap line was joined to the line the paste
        // went before: only its characters go.
        if (isLast && pastedLine.GetLineEnd() == 0) {
            if (length > 0) {
                text.GetParagraph(line).DeleteText(0, length);
                text.SetModified(1);
            }
        } else {
            cursor.DeleteLine();
        }
        return true;
    case BlockKind::Columns:
        return false;
    default:
        return true;
    }
}

bool CommandPaste::Undo()
{
    View& view = target_.GetView();
    const uint32_t n = pasted_->GetCount();
    const bool inserted = n > 0 && (pastedKind_ == BlockKind::Characters ||
                                    pastedKind_ == BlockKind::Lines || pastedKind_ == BlockKind::Columns);
    if (inserted) {
        if (pastedKind_ == BlockKind::Columns)
            return false;
        for (uint32_t line = place_.line + n; line-- > place_.line;) {
            if (!RemovePastedLine(line))
                return false;
        }
        if (pastedKind_ == BlockKind::Characters &&
            (n > 1 || pasted_->GetParagraph(0).GetLineEnd() != 0))
            target_.GetText().JoinParagraph(place_.line);
        view.MoveTo(place_.line, place_.column);
        view.DrawAll();
        if (filled_ > 0) {
            // Lines were filled in only below the text, where the caret's
            // column lies right of an empty line: join from column 0.
            if (pastedKind_ == BlockKind::Lines)
                view.MoveTo(place_.line, 0);
            BackspaceJoining(view, filled_);
        }
        place_.Restore(view);
    }
    return RestoreState();
}
