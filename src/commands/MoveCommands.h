#pragma once
// The movement commands: each remembers the view position before it moves,
// so that undoing it puts the caret back there. Also the insert/overwrite
// switch, which undoes itself by switching again. None of them touches the
// text or its modified flag.

#include <cstdint>

#include "commands/Command.h"
#include "commands/CommandPlace.h"

// The base of every movement. Its Do only records the view position (and the
// window origin) and succeeds; a subclass calls it first and then moves. A
// movement that cannot move still counts as done.
class CommandMove : public Command {
public:
    explicit CommandMove(CommandTarget& target) : Command(target) {}

    bool Do() override;
    // Back to the recorded position and window origin; the whole window is
    // redrawn when that scrolls or a block is marked (the block's extent
    // follows the caret).
    bool Undo() override;

    uint32_t GetLine() const { return place_.line; }
    uint32_t GetColumn() const { return place_.column; }

protected:
    CommandPlace place_;  // view position and window origin taken by Do
};

class CommandCursorUp : public CommandMove {
public:
    using CommandMove::CommandMove;
    bool Do() override;
};

class CommandCursorDown : public CommandMove {
public:
    using CommandMove::CommandMove;
    bool Do() override;
};

class CommandCursorLeft : public CommandMove {
public:
    using CommandMove::CommandMove;
    bool Do() override;
};

class CommandCursorRight : public CommandMove {
public:
    using CommandMove::CommandMove;
    bool Do() override;
};

class CommandPageUp : public CommandMove {
public:
    using CommandMove::CommandMove;
    bool Do() override;
};

class CommandPageDown : public CommandMove {
public:
    using CommandMove::CommandMove;
    bool Do() override;
};

class CommandLineStart : public CommandMove {
public:
    using CommandMove::CommandMove;
    bool Do() override;
};

class CommandLineEnd : public CommandMove {
public:
    using CommandMove::CommandMove;
    bool Do() override;
};

// Ctrl+Home (repeated false: keep the column) or Home pressed a second time
// in a row (repeated true: also go to column 0).
class CommandWindowTop : public CommandMove {
public:
    CommandWindowTop(CommandTarget& target, bool repeated) : CommandMove(target), repeated_(repeated) {}
    bool Do() override;

private:
    bool repeated_;
};

// Ctrl+End (repeated false) or End pressed a second time in a row (repeated
// true: also go to the line end).
class CommandWindowBottom : public CommandMove {
public:
    CommandWindowBottom(CommandTarget& target, bool repeated) : CommandMove(target), repeated_(repeated) {}
    bool Do() override;

private:
    bool repeated_;
};

class CommandBufferStart : public CommandMove {
public:
    using CommandMove::CommandMove;
    bool Do() override;
};

class CommandBufferEnd : public CommandMove {
public:
    using CommandMove::CommandMove;
    bool Do() override;
};

class CommandWordLeft : public CommandMove {
public:
    using CommandMove::CommandMove;
    bool Do() override;
};

class CommandWordRight : public CommandMove {
public:
    using CommandMove::CommandMove;
    bool Do() override;
};

// Alt+I: Do and Undo both flip the view's insert mode.
class CommandToggleInsertMode : public Command {
public:
    explicit CommandToggleInsertMode(CommandTarget& target) : Command(target) {}
    bool Do() override;
    bool Undo() override;
};
