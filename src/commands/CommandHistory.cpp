#include "commands/CommandHistory.h"

#include <algorithm>
#include <utility>

void CommandHistory::Clear() {
    commands_.clear();
    inEffect_ = 0;
}

bool CommandHistory::Execute(std::unique_ptr<Command> command) {
    // The redo tail goes whatever the new command's outcome: once the user
    // acts anew, the undone commands no longer apply.
    commands_.resize(inEffect_);
    // Room first, so that a command done is always kept; grown by doubling,
    // as push_back would, so that a long history stays cheap to extend.
    if (commands_.size() == commands_.capacity())
        commands_.reserve(std::max<size_t>(16, 2 * commands_.capacity()));
    if (!command->Do())
        return false;
    commands_.push_back(std::move(command));
    inEffect_ = commands_.size();
    return true;
}

bool CommandHistory::Undo() {
    if (inEffect_ == 0 || !commands_[inEffect_ - 1]->Undo())
        return false;
    --inEffect_;
    return true;
}

bool CommandHistory::Redo() {
    if (inEffect_ == commands_.size())
        return false;
    Command& candidate = *commands_[inEffect_];
    if (!candidate.Do())
        return false;
    ++inEffect_;
    candidate.Redone();
    return true;
}

void CommandHistory::MarkSaved() {
    // Each text state is counted by the text-changing commands in effect; the
    // state written is the count at current.
    auto changes = [](const std::unique_ptr<Command>& command) {
        auto* edit = dynamic_cast<CommandEdit*>(command.get());
        return edit != nullptr && edit->ChangesText();
    };
    unsigned saved = 0;
    for (size_t i = 0; i < inEffect_; ++i)
        saved += changes(commands_[i]) ? 1 : 0;
    unsigned count = 0;
    for (const auto& command : commands_) {
        auto* edit = dynamic_cast<CommandEdit*>(command.get());
        if (edit == nullptr)
            continue;
        unsigned before = count;
        count += edit->ChangesText() ? 1 : 0;
        edit->SetSavePoint(before != saved, count != saved);
    }
}
