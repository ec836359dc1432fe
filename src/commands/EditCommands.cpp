#include "commands/EditCommands.h"

#include <new>
#include <utility>

#include "commands/CommandTarget.h"
#include "platform/Exception.h"
#include "text/Buffer.h"
#include "text/Cursor.h"
#include "text/Paragraph.h"
#include "views/View.h"

namespace {

const char* const LineFeed = "\n";

// Runs `insert` with the view in insert mode, whatever its mode: undo puts
// characters back as insertions also while the user types over text.
template <typename F>
void AsInsertion(View& view, F insert) {
    const bool overwrite = !view.IsInsertMode();
    if (overwrite)
        view.ToggleInsertMode();
    insert();
    if (overwrite)
        view.ToggleInsertMode();
}

void BackspaceJoining(View& view, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        view.Backspace(true);
}

}  // namespace

// ---------------------------------------------------------------------------

CommandInsertChar::CommandInsertChar(CommandTarget& target, std::string character)
    : CommandEdit(target), character_(std::move(character)) {}

bool CommandInsertChar::Do() {
    View& view = target_.GetView();
    place_.Take(view);
    // The filling comes first, as InsertChar would do it, so that the
    // character's own place in the line is known: with the caret inside a
    // tab's span it goes in before the tab, left of the caret's column, and
    // only that place undoes it exactly.
    filled_ = view.FillToCursor();
    Cursor& cursor = target_.GetCursor();
    line_ = cursor.GetLine();
    index_ = cursor.GetIndex();
    overwrote_ = !view.IsInsertMode() && !cursor.IsLineEnd();
    overwritten_ = overwrote_ ? cursor.GetCharacter() : LineFeed;
    filled_ += view.InsertChar(character_, true);
    return true;
}

bool CommandInsertChar::Undo() {
    View& view = target_.GetView();
    Buffer& text = target_.GetText();
    const auto size = static_cast<uint32_t>(character_.size());
    if (overwrote_) {
        text.InsertText(overwritten_.data(), static_cast<uint32_t>(overwritten_.size()), line_, index_ + size);
        text.DeleteText(line_, index_, size);
    } else {
        text.DeleteText(line_, index_, size);
    }
    if (filled_ > 0) {
        view.MoveTo(place_.line, place_.column);
        BackspaceJoining(view, filled_);
    }
    place_.Restore(view, true);
    RestoreModified();
    return true;
}

// ---------------------------------------------------------------------------

CommandNewLine::CommandNewLine(CommandTarget& target) : CommandEdit(target) {}

bool CommandNewLine::Do() {
    View& view = target_.GetView();
    place_.Take(view);
    const uint32_t count = target_.GetText().GetCount();
    lastLine_ = count - 1;
    linesAdded_ = place_.line >= count ? place_.line - count + 1 : 0;
    split_ = view.IsInsertMode();
    added_ = view.NewLine(false);
    return true;
}

bool CommandNewLine::Undo() {
    View& view = target_.GetView();
    view.MoveTo(place_.line, place_.column);
    std::string deleted;
    if (split_)
        view.DeleteChar(deleted, false);
    // What is left after the break are the indentation blanks, now right of
    // the caret.
    const uint32_t blanks = added_ > linesAdded_ ? added_ - linesAdded_ : 0;
    for (uint32_t i = 0; i < blanks; ++i)
        view.DeleteChar(deleted, false);
    // The empty lines appended to reach the caret are joined back onto the
    // old last line from its end; backspacing from the caret's column would
    // only move left on an empty line.
    if (linesAdded_ > 0) {
        view.MoveTo(lastLine_, view.GetLineLength(lastLine_));
        for (uint32_t i = 0; i < linesAdded_; ++i)
            view.DeleteChar(deleted, false);
    }
    place_.Restore(view);
    RestoreModified();
    return true;
}

// ---------------------------------------------------------------------------

CommandBackspace::CommandBackspace(CommandTarget& target) : CommandEdit(target) {}

bool CommandBackspace::Do() {
    View& view = target_.GetView();
    place_.Take(view);
    // The view reports the deleted byte, 0 for none; a text may hold NUL
    // bytes, so whether one went is read from the line's length.
    const Paragraph& line = target_.GetCursor().GetParagraph();
    const uint32_t before = line.GetLength();
    deleted_ = view.Backspace(false);
    didDelete_ = target_.GetCursor().GetParagraph().GetLength() < before;
    return true;
}

bool CommandBackspace::Undo() {
    View& view = target_.GetView();
    // The caret stands where the character was; it goes back in without
    // moving the caret, which then returns to the old position (after a tab
    // that is not one column to the right).
    if (didDelete_)
        AsInsertion(view, [&] { view.InsertChar(deleted_, false); });
    place_.Restore(view);
    RestoreModified();
    return true;
}

// ---------------------------------------------------------------------------

CommandDeleteChar::CommandDeleteChar(CommandTarget& target) : CommandEdit(target) {}

bool CommandDeleteChar::Do() {
    View& view = target_.GetView();
    place_.Take(view);
    // Only at the very end of the text is nothing deleted; the byte itself
    // may be a NUL of the text.
    if (target_.GetCursor().IsBufferEnd())
        return false;
    joinedLineEnd_ = target_.GetCursor().GetParagraph().GetLineEnd();
    const uint32_t line = target_.GetCursor().GetLine();
    Buffer& text = target_.GetText();
    const uint32_t nextLength = line + 1 < text.GetCount() ? text.GetParagraph(line + 1).GetLength() : 0;
    filled_ = view.DeleteChar(deleted_, true);
    Cursor& cursor = target_.GetCursor();
    deletedLine_ = cursor.GetLine();
    deletedColumn_ = cursor.GetColumn();
    if (deleted_ == LineFeed)
        joinIndex_ = text.GetParagraph(deletedLine_).GetLength() - nextLength;
    return true;
}

bool CommandDeleteChar::Undo() {
    View& view = target_.GetView();
    view.MoveTo(deletedLine_, deletedColumn_);
    if (deleted_ == LineFeed) {
        // The break goes back at its byte, not at a column: a next line that
        // began with a combining mark joined onto the character before it,
        // and no caret place lies between them. It comes back as the very
        // line end that went, not as the text's style.
        Buffer& text = target_.GetText();
        text.SplitParagraph(deletedLine_, joinIndex_);
        text.GetParagraph(deletedLine_).SetLineEnd(joinedLineEnd_);
        view.MoveTo(deletedLine_, view.GetLineLength(deletedLine_));
        BackspaceJoining(view, filled_);
        place_.Restore(view, true);
        RestoreModified();
        return true;
    }
    AsInsertion(view, [&] { view.InsertChar(deleted_, false); });
    place_.Restore(view);
    RestoreModified();
    return true;
}

// ---------------------------------------------------------------------------

CommandTab::CommandTab(CommandTarget& target) : CommandEdit(target) {}

bool CommandTab::Do() {
    View& view = target_.GetView();
    place_.Take(view);
    // Inside the text nothing is filled in and only the caret's line
    // changes; it is kept whole. The blanks typed over text may replace up
    // to a tab width of characters, a tab among them, and with the caret
    // inside a tab's span they go in left of the caret, where backspacing
    // from the caret would not find them.
    lineKept_ = !view.IsBeyondText();
    if (lineKept_) {
        const Paragraph& line = target_.GetText().GetParagraph(place_.line);
        lineText_.assign(line.Data() ? line.Data() : "", line.GetLength());
    }
    inserted_ = view.Tab();
    return true;
}

bool CommandTab::Undo() {
    View& view = target_.GetView();
    if (lineKept_) {
        target_.GetText().GetParagraph(place_.line).SetText(lineText_.data(), static_cast<uint32_t>(lineText_.size()));
        place_.Restore(view, true);
    } else {
        BackspaceJoining(view, inserted_);
        place_.Restore(view);
    }
    RestoreModified();
    return true;
}

// ---------------------------------------------------------------------------

CommandSimpleEdit::CommandSimpleEdit(CommandTarget& target) : CommandEdit(target) {
    try {
        saved_ = std::make_unique<Buffer>();
    } catch (const std::bad_alloc&) {
        throw MemoryException("CommandSimpleEdit::CommandSimpleEdit");
    }
    place_.Take(target.GetView());
}

CommandSimpleEdit::~CommandSimpleEdit() = default;

bool CommandSimpleEdit::Do() {
    place_.Take(target_.GetView());
    return true;
}

bool CommandSimpleEdit::Undo() {
    View& view = target_.GetView();
    Cursor& cursor = target_.GetCursor();
    cursor.SetPosition(restoreLine_, restoreColumn_);
    cursor.InsertBuffer(*saved_);
    place_.Restore(view, true);
    RestoreModified();
    return true;
}

// ---------------------------------------------------------------------------

CommandDeleteLine::CommandDeleteLine(CommandTarget& target) : CommandSimpleEdit(target) {
    restoreLine_ = place_.line;
    restoreColumn_ = 0;
}

bool CommandDeleteLine::Do() {
    CommandSimpleEdit::Do();
    saved_->Clear();
    Buffer& text = target_.GetText();
    tookLastLine_ = place_.line + 1 == text.GetCount();
    previousLineEnd_ = tookLastLine_ && place_.line > 0 ? text.GetParagraph(place_.line - 1).GetLineEnd() : 0;
    Paragraph line;
    const bool ok = target_.GetView().DeleteLine(&line);
    if (ok)
        saved_->AppendParagraph(line);
    return ok;
}

bool CommandDeleteLine::Undo() {
    if (!tookLastLine_)
        return CommandSimpleEdit::Undo();
    // The last line went: the line now last lost its line end. The saved line
    // comes back after it, as the last line again, and the line end returns.
    Buffer& text = target_.GetText();
    text.GetParagraph(text.GetCount() - 1).SetLineEnd(previousLineEnd_);
    text.AppendParagraph(saved_->GetParagraph(0));
    place_.Restore(target_.GetView(), true);
    RestoreModified();
    return true;
}

// ---------------------------------------------------------------------------

CommandDeleteToEndOfLine::CommandDeleteToEndOfLine(CommandTarget& target) : CommandSimpleEdit(target) {
    restoreLine_ = place_.line;
    restoreColumn_ = place_.column;
}

bool CommandDeleteToEndOfLine::Do() {
    CommandSimpleEdit::Do();
    saved_->Clear();
    Paragraph part;
    const bool ok = target_.GetView().DeleteToEndOfLine(&part);
    if (ok)
        saved_->AppendParagraph(part);
    return ok;
}
