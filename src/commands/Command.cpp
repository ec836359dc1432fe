/*
 * Keeps the text's modified flag right through undo and redo, from a value read at construction
 * that a later save replaces.
 */
#include "commands/Command.h"

#include "commands/CommandTarget.h"
#include "text/Buffer.h"

CommandEdit::CommandEdit(CommandTarget& target) : Command(target), wasModified_(target.GetText().IsModified() != 0) {}

bool CommandEdit::Undo() {
    RestoreModified();
    return true;
}

void CommandEdit::Redone() {
    // Until a save has been reported, the flag that Do itself left stands.
    if (saved_)
        target_.GetText().SetModified(leavesModified_ ? 1 : 0);
}

void CommandEdit::RestoreModified() {
    target_.GetText().SetModified(wasModified_ ? 1 : 0);
}

void CommandEdit::SetSavePoint(bool modifiedBefore, bool modifiedAfter) {
    wasModified_ = modifiedBefore;
    leavesModified_ = modifiedAfter;
    saved_ = true;
}
