#pragma once
// A CommandHistory is the undo list of one editor buffer: the commands done,
// oldest first, and how many of them are in effect. The commands after those
// form the redo tail. The history owns every command in it; there is no
// limit on their number.
//
// Invariant: inEffect_ <= commands_.size(); when it is 0, every command in
// the list has been undone.

#include <cstddef>
#include <memory>
#include <vector>

#include "commands/Command.h"

class CommandHistory {
public:
    CommandHistory() = default;
    CommandHistory(const CommandHistory&) = delete;
    CommandHistory& operator=(const CommandHistory&) = delete;

    // Deletes every command; nothing is left to undo or redo.
    void Clear();
    // Discards the redo tail, then runs the command's Do. On success the
    // command becomes the current one, owned by the history; on false (or an
    // error from Do) it is not kept and is deleted.
    bool Execute(std::unique_ptr<Command> command);
    // Undoes the current command; false when there is none or its Undo failed.
    bool Undo();
    // Does the first command of the redo tail again; false when there is none
    // or its Do failed.
    bool Redo();

    // The text has just been written as it stands now: undoing or redoing
    // back to this state makes it unmodified, any other state modified.
    void MarkSaved();

    // For inspection (tests, the editor's state): none when empty / nothing in effect.
    Command* GetHead() const { return commands_.empty() ? nullptr : commands_.front().get(); }
    Command* GetCurrent() const { return inEffect_ == 0 ? nullptr : commands_[inEffect_ - 1].get(); }
    // The commands, oldest first: those in effect, then the redo tail.
    size_t GetCount() const { return commands_.size(); }
    Command* GetCommand(size_t index) const { return commands_[index].get(); }

private:
    std::vector<std::unique_ptr<Command>> commands_;
    size_t inEffect_ = 0;  // commands_[0, inEffect_) are done, the rest undone
};
