#pragma once
// A Command is one change or movement made by the user, able to do and undo
// itself; a CommandHistory keeps the commands that were done, in order.
// The target is not owned and outlives the command. The two links belong to
// the history that holds the command (at most one); they are none otherwise.

class CommandTarget;

class Command {
public:
    explicit Command(CommandTarget& target) : target_(target) {}
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;
    virtual ~Command() = default;

    // Performs the command; false means nothing was done and the command must
    // not be recorded. Called again by a redo after Undo, so it must be
    // repeatable from the state that its own Undo leaves.
    virtual bool Do() = 0;
    // Reverses the command; false means the undo failed and it stays in effect.
    virtual bool Undo() = 0;

    CommandTarget& GetTarget() const { return target_; }
    Command* GetNext() const { return next_; }
    Command* GetPrevious() const { return previous_; }

protected:
    CommandTarget& target_;

private:
    friend class CommandHistory;

    Command* next_ = nullptr;      // done after this one
    Command* previous_ = nullptr;  // done before this one
};

// The base of every command that changes the text. It remembers whether the
// text was modified when the command was made, so that undoing the first
// change after a load or a save makes the text unmodified again.
class CommandEdit : public Command {
public:
    explicit CommandEdit(CommandTarget& target);

    bool Undo() override;

    // Clears the text's modified flag when it was clear at construction;
    // every text-changing command calls it as the last step of its Undo.
    void RestoreModified();

    bool WasModified() const { return wasModified_; }

private:
    bool wasModified_;
};
