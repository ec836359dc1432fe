#pragma once
// Alt+G as an undoable movement: the caret goes to the start of a line
// chosen beforehand, and undo puts it back where it was.

#include <cstdint>

#include "commands/MoveCommands.h"

class CommandGoToLine : public CommandMove {
public:
    // `line` counts from 1.
    CommandGoToLine(CommandTarget& target, uint32_t line) : CommandMove(target), line_(line) {}

    bool Do() override;

private:
    uint32_t line_;
};
