#include "commands/Command.h"

#include "commands/CommandTarget.h"
#include "text/Buffer.h"

CommandEdit::CommandEdit(CommandTarget& target)
    : Command(target), wasModified_(target.GetText().IsModified() != 0)
{
}

bool CommandEdit::Undo()
{
    RestoreModified();
    return true;
}

void CommandEdit::RestoreModified()
{
    if (!wasModified_)
        target_.GetText().SetModified(0);
}
