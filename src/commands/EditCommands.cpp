#include "commands/EditCommands.h"

#include <new>

#include "commands/CommandTarget.h"
#include "platform/Exception.h"
#include "text/Buffer.h"
#include "text/Cursor.h"
#include "text/Paragraph.h"
#include "views/View.h"

namespace {

const char LineFeed = '\n';

// Runs `insert` with the view in insert mode, whatever its mode: undo puts
// characters back as insertions also while the user types over text.
template <typename F>
void AsInsertion(View& view, F insert)
{
    const bool overwrite = !view.IsInsertMode();
    if (overwrite)
        view.ToggleInsertMode();
    insert();
    if (overwrite)
        view.ToggleInsertMode();
}

void BackspaceJoining(View& view, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        view.Backspace(true);
}

}  // namespace

// ---------------------------------------------------------------------------

CommandInsertChar::CommandInsertChar(CommandTarget& target, char character)
    : CommandEdit(target), character_(character)
{
}

bool CommandInsertChar::Do()
{
    View& view = target_.GetView();
    place_.Take(view);
    // Below the last line the caret stands on no character: the text is
    // filled out to it and the character is appended, whatever the cursor
    // (kept on the last line) has under it.
    overwritten_ = LineFeed;
    if (!view.IsInsertMode() && !view.IsBeyondLastLine())
        overwritten_ = view.GetCurrentChar();
    filled_ = view.InsertChar(character_, true);
    return true;
}

bool CommandInsertChar::Undo()
{
    View& view = target_.GetView();
    view.Backspace(false);
    if (!view.IsInsertMode() && overwritten_ != LineFeed) {
        AsInsertion(view, [&] { view.InsertChar(overwritten_, true); });
        view.CursorLeft();
    }
    if (filled_ > 0) {
        CommandPlace p;
        p.Take(view);
        BackspaceJoining(view, filled_);
        p.Restore(view);
    }
    place_.Restore(view);
    RestoreModified();
    return true;
}

// ---------------------------------------------------------------------------

CommandNewLine::CommandNewLine(CommandTarget& target) : CommandEdit(target) {}

bool CommandNewLine::Do()
{
    View& view = target_.GetView();
    place_.Take(view);
    const uint32_t count = target_.GetText().GetCount();
    lastLine_ = count - 1;
    linesAdded_ = place_.line >= count ? place_.line - count + 1 : 0;
    split_ = view.IsInsertMode();
    added_ = view.NewLine(false);
    return true;
}

bool CommandNewLine::Undo()
{
    View& view = target_.GetView();
    view.MoveTo(place_.line, place_.column);
    char deleted = 0;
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

bool CommandBackspace::Do()
{
    View& view = target_.GetView();
    place_.Take(view);
    deleted_ = view.Backspace(false);
    return true;
}

bool CommandBackspace::Undo()
{
    View& view = target_.GetView();
    // The caret stands where the character was; it goes back in without
    // moving the caret, which then returns to the old position (after a tab
    // that is not one column to the right).
    if (deleted_ != 0)
        AsInsertion(view, [&] { view.InsertChar(deleted_, false); });
    place_.Restore(view);
    RestoreModified();
    return true;
}

// ---------------------------------------------------------------------------

CommandDeleteChar::CommandDeleteChar(CommandTarget& target) : CommandEdit(target) {}

bool CommandDeleteChar::Do()
{
    View& view = target_.GetView();
    place_.Take(view);
    filled_ = view.DeleteChar(deleted_, true);
    if (deleted_ == 0)
        return false;
    Cursor& cursor = target_.GetCursor();
    deletedLine_ = cursor.GetLine();
    deletedColumn_ = cursor.GetColumn();
    return true;
}

bool CommandDeleteChar::Undo()
{
    View& view = target_.GetView();
    view.MoveTo(deletedLine_, deletedColumn_);
    if (deleted_ == LineFeed) {
        CommandPlace p;
        p.Take(view);
        AsInsertion(view, [&] { view.NewLine(true); });
        p.Restore(view);
        BackspaceJoining(view, filled_);
    } else {
        AsInsertion(view, [&] { view.InsertChar(deleted_, false); });
    }
    place_.Restore(view);
    RestoreModified();
    return true;
}

// ---------------------------------------------------------------------------

CommandTab::CommandTab(CommandTarget& target) : CommandEdit(target) {}

bool CommandTab::Do()
{
    View& view = target_.GetView();
    place_.Take(view);
    // Typing over the text, the blanks may replace up to a tab width of
    // characters (a tab among them); the line is kept whole to be put back.
    // Nothing is filled in there, so the line is all that changes.
    overwrote_ = !view.IsInsertMode() && !view.IsBeyondText();
    if (overwrote_) {
        const Paragraph& line = target_.GetText().GetParagraph(place_.line);
        overwritten_.assign(line.Data() ? line.Data() : "", line.GetLength());
    }
    inserted_ = view.Tab();
    return true;
}

bool CommandTab::Undo()
{
    View& view = target_.GetView();
    if (overwrote_) {
        target_.GetText().GetParagraph(place_.line).SetText(overwritten_.data(),
                                                           static_cast<uint32_t>(overwritten_.size()));
        place_.Restore(view);
        view.DrawAll();
    } else {
        BackspaceJoining(view, inserted_);
        place_.Restore(view);
    }
    RestoreModified();
    return true;
}

// ---------------------------------------------------------------------------

CommandSimpleEdit::CommandSimpleEdit(CommandTarget& target) : CommandEdit(target)
{
    try {
        saved_ = std::make_unique<Buffer>();
    } catch (const std::bad_alloc&) {
        throw MemoryException("CommandSimpleEdit::CommandSimpleEdit");
    }
    place_.Take(target.GetView());
}

CommandSimpleEdit::~CommandSimpleEdit() = default;

bool CommandSimpleEdit::Do()
{
    place_.Take(target_.GetView());
    return true;
}

bool CommandSimpleEdit::Undo()
{
    View& view = target_.GetView();
    Cursor& cursor = target_.GetCursor();
    cursor.SetPosition(restoreLine_, restoreColumn_);
    cursor.InsertBuffer(*saved_);
    place_.Restore(view);
    view.DrawAll();
    view.UpdateStatus();
    RestoreModified();
    return true;
}

// ---------------------------------------------------------------------------

CommandDeleteLine::CommandDeleteLine(CommandTarget& target) : CommandSimpleEdit(target)
{
    restoreLine_ = place_.line;
    restoreColumn_ = 0;
}

bool CommandDeleteLine::Do()
{
    CommandSimpleEdit::Do();
    saved_->Clear();
    Buffer& text = target_.GetText();
    tookLastLine_ = place_.line + 1 == text.GetCount();
    previousLineEnd_ = tookLastLine_ && place_.line > 0
                           ? text.GetParagraph(place_.line - 1).GetLineEnd() : 0;
    Paragraph line;
    const bool ok = target_.GetView().DeleteLine(&line);
    if (ok)
        saved_->AppendParagraph(line);
    return ok;
}

bool CommandDeleteLine::Undo()
{
    if (!tookLastLine_)
        return CommandSimpleEdit::Undo();
    // The last line went: the line now last lost its line end. The saved line
    // comes back after it, as the last line again, and the line end returns.
    Buffer& text = target_.GetText();
    text.GetParagraph(text.GetCount() - 1).SetLineEnd(previousLineEnd_);
    text.AppendParagraph(saved_->GetParagraph(0));
    View& view = target_.GetView();
    place_.Restore(view);
    view.DrawAll();
    view.UpdateStatus();
    RestoreModified();
    return true;
}

// ---------------------------------------------------------------------------

CommandDeleteToEndOfLine::CommandDeleteToEndOfLine(CommandTarget& target)
    : CommandSimpleEdit(target)
{
    restoreLine_ = place_.line;
    restoreColumn_ = place_.column;
}

bool CommandDeleteToEndOfLine::Do()
{
    CommandSimpleEdit::Do();
    saved_->Clear();
    Paragraph part;
    const bool ok = target_.GetView().DeleteToEndOfLine(&part);
    if (ok)
        saved_->AppendParagraph(part);
    return ok;
}
