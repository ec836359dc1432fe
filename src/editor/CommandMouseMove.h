#pragma once
// A mouse click or drag as an undoable movement: the caret goes to a place
// (with the window origin it was chosen in) and undo puts it back where it
// was, or where a drag began.

#include <optional>

#include "commands/CommandPlace.h"
#include "commands/MoveCommands.h"

class CommandMouseMove : public CommandMove {
public:
    // `from`, when given, is where the movement counts as starting (the press
    // of a drag whose caret has followed the pointer since).
    CommandMouseMove(CommandTarget& target, const CommandPlace& to, std::optional<CommandPlace> from = std::nullopt)
        : CommandMove(target), to_(to), from_(from) {}

    bool Do() override;

private:
    CommandPlace to_;
    std::optional<CommandPlace> from_;
};
