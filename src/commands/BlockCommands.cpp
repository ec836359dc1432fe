/*
 * Changes the text, the scrap and the mark through the target's view, after recording enough to
 * reverse each change. Delete and cut place the view's call between BlockLines::Take and
 * BlockLines::Taken, because Restore needs both the old lines and the number that replaced them.
 * Copy, cut and paste begin with SaveState, and an Undo of theirs that succeeds ends in
 * RestoreState, which resets the modified flag last. Paste saves no old lines: it keeps a copy of
 * what it inserted and takes that out again.
 */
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

std::unique_ptr<Buffer> NewBuffer(const char* operation) {
    try {
        return std::make_unique<Buffer>();
    } catch (const std::bad_alloc&) {
        // The error carries the name of the constructor that asked for the buffer, which a bare
        // bad_alloc could not tell.
        throw MemoryException(operation);
    }
}

void BackspaceJoining(View& view, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        view.Backspace(true);
}

}  // namespace

BlockLines::BlockLines() : lines_(NewBuffer("BlockLines::BlockLines")) {}

BlockLines::~BlockLines() = default;

void BlockLines::Take(const Buffer& text, uint32_t firstLine, uint32_t lastLine) {
    lines_->Clear();
    first_ = firstLine;
    countBefore_ = text.GetCount();
    // The line after the block too: a character block that reaches its
    // line's end joins it on.
    for (uint32_t line = firstLine; line <= lastLine + 1 && line < countBefore_; ++line)
        lines_->AppendParagraph(text.GetParagraph(line));
    // The line above is not among the copied ones, so its line end is kept apart. It is 0 when
    // there is no such line.
    previousLineEnd_ = firstLine > 0 && firstLine <= countBefore_ ? text.GetParagraph(firstLine - 1).GetLineEnd() : 0;
}

void BlockLines::Taken(const Buffer& text) {
    // Lines outside the copied range are taken to be unchanged, so the difference in counts gives
    // the replacements. If 3 of 10 lines were copied and 8 remain, 8 + 3 - 10 = 1 line stands in
    // their place.
    replacedBy_ = text.GetCount() + lines_->GetCount() - countBefore_;
}

void BlockLines::Restore(Buffer& text) const {
    // Take copies nothing when the block starts below the text; the text and its flag then stay
    // untouched.
    if (lines_->IsEmpty())
        return;
    // Deletes at the same index each time, since the following line moves up into it. In the
    // example above one line goes at 3, then three return at 3, 4 and 5.
    for (uint32_t i = 0; i < replacedBy_ && first_ < text.GetCount(); ++i)
        text.DeleteParagraph(first_);
    for (uint32_t i = 0; i < lines_->GetCount(); ++i)
        text.InsertParagraph(lines_->GetParagraph(i), first_ + i);
    if (first_ > 0)
        text.GetParagraph(first_ - 1).SetLineEnd(previousLineEnd_);
    // A caller that wants the earlier flag back must call RestoreModified after this, not before.
    text.SetModified(1);
}

// ---------------------------------------------------------------------------

CommandToggleMark::CommandToggleMark(CommandTarget& target, Mark& mark, BlockKind kind)
    : Command(target), mark_(mark), kind_(kind) {}

bool CommandToggleMark::Do() {
    View& view = target_.GetView();
    if (view.HasMark())
        savedMark_ = mark_;
    view.ToggleMark(mark_, kind_);
    return true;
}

bool CommandToggleMark::Undo() {
    View& view = target_.GetView();
    // A mark present now is one that Do set, so toggling ends it; otherwise Do ended a mark and
    // the saved copy returns.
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

CommandDeleteBlock::CommandDeleteBlock(CommandTarget& target, Mark& mark) : CommandEdit(target), mark_(mark) {}

bool CommandDeleteBlock::Do() {
    View& view = target_.GetView();
    // Position, mark and lines must all be read before DeleteBlock changes them.
    place_.Take(view);
    savedMark_ = mark_;
    kind_ = mark_.GetType();
    uint32_t first = 0, last = 0;
    mark_.GetLineRange(first, last);
    lines_.Take(target_.GetText(), first, last);
    view.DeleteBlock();
    lines_.Taken(target_.GetText());
    return true;
}

bool CommandDeleteBlock::Undo() {
    View& view = target_.GetView();
    // The text comes first, because the mark and the caret's place refer to lines that exist again
    // only after it.
    lines_.Restore(target_.GetText());
    mark_ = savedMark_;
    view.Associate(mark_);
    place_.Restore(view, true);
    RestoreModified();
    return true;
}

// ---------------------------------------------------------------------------

CommandScrap::CommandScrap(CommandTarget& target, ScrapOwner& editor, Buffer& scrap, Mark& mark, bool keepScrap)
    : CommandEdit(target),
      editor_(editor),
      scrap_(scrap),
      mark_(mark),
      savedScrap_(NewBuffer("CommandScrap::CommandScrap")),
      keepScrap_(keepScrap) {}

CommandScrap::~CommandScrap() = default;

bool CommandScrap::Undo() {
    return RestoreState();
}

void CommandScrap::SaveState() {
    // Copy and cut overwrite the scrap and need this copy; paste only reads the scrap and is
    // constructed without it.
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

bool CommandScrap::RestoreState() {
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
    : CommandScrap(target, editor, scrap, mark, true) {}

bool CommandCopy::Do() {
    SaveState();
    View& view = target_.GetView();
    if (view.HasMark()) {
        // The kind is held by the scrap's owner, apart from the buffer, and a later paste reads it
        // there, so both must be set together.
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
    : CommandScrap(target, editor, scrap, mark, true) {}

bool CommandCut::Do() {
    SaveState();
    View& view = target_.GetView();
    place_.Take(view);
    Buffer& text = target_.GetText();
    if (view.HasMark()) {
        uint32_t first = 0, last = 0;
        mark_.GetLineRange(first, last);
        lines_.Take(text, first, last);
        editor_.SetScrapType(mark_.GetType());
        view.CutBlock(scrap_);
    } else {
        // Without a mark, the caret's line serves as both first and last line of the range.
        lines_.Take(text, place_.line, place_.line);
        editor_.SetScrapType(BlockKind::Lines);
        view.CutLine(scrap_);
    }
    lines_.Taken(text);
    return true;
}

bool CommandCut::Undo() {
    View& view = target_.GetView();
    lines_.Restore(target_.GetText());
    place_.Restore(view, true);
    return RestoreState();
}

// ---------------------------------------------------------------------------

CommandPaste::CommandPaste(CommandTarget& target, ScrapOwner& editor, Buffer& scrap, Mark& mark, uint32_t tabWidth,
                           bool expandTabs)
    : CommandScrap(target, editor, scrap, mark, false),
      pasted_(NewBuffer("CommandPaste::CommandPaste")),
      tabWidth_(tabWidth),
      expandTabs_(expandTabs) {}

CommandPaste::~CommandPaste() = default;

bool CommandPaste::Do() {
    SaveState();
    View& view = target_.GetView();
    place_.Take(view);
    // Inside the text the paste goes in at the cursor's character, which for
    // a caret inside a tab's span lies left of the caret's column; right of
    // the text it goes in after the filling, at the end of the line.
    const bool beyond = view.IsBeyondText();
    const uint32_t index = target_.GetCursor().GetIndex();
    pastedKind_ = editor_.GetScrapType();
    const uint32_t count = target_.GetText().GetCount();
    filled_ = view.Paste(scrap_, pastedKind_);
    // For whole lines the filling is counted in lines and comes off. Three lines pasted after 2
    // filled ones grow the text by 5, leaving 3, or by 4, leaving 2, when the last takes over a
    // filled line.
    linesInserted_ = target_.GetText().GetCount() - count;
    if (pastedKind_ == BlockKind::Lines)
        linesInserted_ -= filled_;
    *pasted_ = scrap_;
    startIndex_ = index;
    if (beyond && !pasted_->IsEmpty() && pastedKind_ == BlockKind::Characters) {
        // The filling moved the start, so it is counted back from the line's end: 3 characters, 4
        // of filling and 5 pasted make 12, and 12 - 5 = 7.
        const uint32_t length = target_.GetText().GetParagraph(place_.line).GetLength();
        const uint32_t first = pasted_->GetParagraph(0).GetLength();
        startIndex_ = length >= first ? length - first : 0;
    }
    return true;
}

// The line must lie within the pasted range, as its distance from the paste's first line indexes
// the saved copy.
bool CommandPaste::RemovePastedLine(uint32_t line) {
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
                // On the first line, text left of the paste is spared by starting at its index;
                // elsewhere the pasted characters begin the line.
                text.GetParagraph(line).DeleteText(isFirst ? startIndex_ : 0, length);
                text.SetModified(1);
            }
        } else {
            cursor.DeleteLine();
        }
        return true;
    case BlockKind::Lines:
        // An unterminated last scrap line that took over the line filled in
        // below the text (the text then grew by a line less) leaves that
        // line behind: only its characters go.
        if (isLast && linesInserted_ < n) {
            if (length > 0) {
                text.GetParagraph(line).DeleteText(0, length);
                text.SetModified(1);
            }
        } else {
            cursor.DeleteLine();
        }
        return true;
    case BlockKind::Columns: return false;
    default: return true;
    }
}

bool CommandPaste::Undo() {
    View& view = target_.GetView();
    const uint32_t n = pasted_->GetCount();
    // An empty scrap or one without a kind inserted nothing to remove, so only the saved state is
    // restored.
    if (n > 0 && pastedKind_ != BlockKind::None) {
        // A column block is refused at its first line, before anything changed.
        for (uint32_t line = place_.line + n; line-- > place_.line;) {
            if (!RemovePastedLine(line))
                return false;
        }
        // A pasted line end had split the caret's line, so its two parts are joined again. A
        // single piece without a line end split nothing.
        if (pastedKind_ == BlockKind::Characters && (n > 1 || pasted_->GetParagraph(0).GetLineEnd() != 0))
            target_.GetText().JoinParagraph(place_.line);
        view.MoveTo(place_.line, place_.column);
        view.DrawAll();
        if (filled_ > 0) {
            // Lines were filled in only below the text, where the caret's
            // column lies right of an empty line: join from column 0.
            if (pastedKind_ == BlockKind::Lines)
                view.MoveTo(place_.line, 0);
            // Each backspace takes away one unit of filling left of the caret; in the example of 4
            // fill characters, column 7 returns to 3.
            BackspaceJoining(view, filled_);
        }
        place_.Restore(view);
    }
    return RestoreState();
}
