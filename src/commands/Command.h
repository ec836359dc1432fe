#pragma once
// A Command is one change or movement made by the user, able to do and undo
// itself; a CommandHistory keeps the commands that were done, in order.
// The target is not owned and outlives the command.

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
    // Called by the history after a redo's Do succeeded.
    virtual void Redone() {}

    CommandTarget& GetTarget() const { return target_; }

protected:
    CommandTarget& target_;
};

// The base of every command that changes the text. It remembers whether the
// text differed from its file before the command (taken when it is made), so
// that undoing back to the state last loaded or written makes the text
// unmodified again. A save moves that point: the history then tells every
// command whether the text before and after it is the one written.
class CommandEdit : public Command {
public:
    explicit CommandEdit(CommandTarget& target);

    bool Undo() override;
    // Sets the modified flag for the state the redo reached, once a save
    // has told the command what that state is.
    void Redone() override;

    // Whether Do changes the text at all; a copy into the scrap does not.
    virtual bool ChangesText() const { return true; }

    // Gives the text back the modified flag it had before the command; every
    // text-changing command calls it as the last step of its Undo.
    void RestoreModified();

    // Whether the text before and after the command differs from the file,
    // as a save found it.
    void SetSavePoint(bool modifiedBefore, bool modifiedAfter);

    bool WasModified() const { return wasModified_; }

private:
    bool wasModified_;
    bool leavesModified_ = true;
    bool saved_ = false;  // a save has set leavesModified_
};
