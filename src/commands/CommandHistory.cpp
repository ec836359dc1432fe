#include "commands/CommandHistory.h"

#include "commands/Command.h"

CommandHistory::~CommandHistory()
{
    Clear();
}

void CommandHistory::DeleteFrom(Command* first)
{
    while (first != nullptr) {
        Command* next = first->next_;
        delete first;
        first = next;
    }
}

void CommandHistory::Clear()
{
    DeleteFrom(head_);
    head_ = nullptr;
    current_ = nullptr;
}

bool CommandHistory::Execute(Command* command)
{
    // The redo tail goes whatever the new command's outcome: once the user
    // acts anew, the undone commands no longer apply.
    if (current_ == nullptr) {
        Clear();
    } else if (current_->next_ != nullptr) {
        DeleteFrom(current_->next_);
        current_->next_ = nullptr;
    }

    if (!command->Do())
        return false;

    command->previous_ = current_;
    command->next_ = nullptr;
    if (current_ == nullptr)
        head_ = command;
    else
        current_->next_ = command;
    current_ = command;
    return true;
}

bool CommandHistory::Undo()
{
    if (current_ == nullptr || !current_->Undo())
        return false;
    current_ = current_->previous_;
    return true;
}

bool CommandHistory::Redo()
{
    Command* candidate = current_ != nullptr ? current_->next_ : head_;
    if (candidate == nullptr || !candidate->Do())
        return false;
    current_ = candidate;
    candidate->Redone();
    return true;
}

void CommandHistory::MarkSaved()
{
    // Each text state is counted by the text-changing commands in effect; the
    // state written is the count at current.
    auto changes = [](Command* command) {
        auto* edit = dynamic_cast<CommandEdit*>(command);
        return edit != nullptr && edit->ChangesText();
    };
    unsigned saved = 0;
    if (current_ != nullptr) {
        for (Command* command = head_;; command = command->next_) {
            saved += changes(command) ? 1 : 0;
            if (command == current_)
                break;
        }
    }
    unsigned count = 0;
    for (Command* command = head_; command != nullptr; command = command->next_) {
        auto* edit = dynamic_cast<CommandEdit*>(command);
        if (edit == nullptr)
            continue;
        unsigned before = count;
        count += edit->ChangesText() ? 1 : 0;
        edit->SetSavePoint(before != saved, count != saved);
    }
}
