#pragma once
// A CommandHistory is the undo list of one editor buffer: the commands done,
// oldest first, and the position of the most recent one still in effect.
// The commands after the current one form the redo tail. The history owns
// every command linked into it; there is no limit on their number.
//
// Invariant: current_ is none or a command of the list starting at head_;
// when current_ is none, every command in the list has been undone.

class Command;

class CommandHistory {
public:
    CommandHistory() = default;
    CommandHistory(const CommandHistory&) = delete;
    CommandHistory& operator=(const CommandHistory&) = delete;
    // Deletes every command in the list.
    ~CommandHistory();

    // Deletes every command; nothing is left to undo or redo.
    void Clear();
    // Discards the redo tail, then runs the command's Do. On success the
    // command is linked in as the current one and owned by the history; on
    // false (or an error from Do) it is not linked and stays the caller's.
    bool Execute(Command* command);
    // Undoes the current command; false when there is none or its Undo failed.
    bool Undo();
    // Does the first command of the redo tail again; false when there is none
    // or its Do failed.
    bool Redo();

    // The text has just been written as it stands now: undoing or redoing
    // back to this state makes it unmodified, any other state modified.
    void MarkSaved();

    // For inspection (tests, the editor's state): none when empty / nothing in effect.
    Command* GetHead() const { return head_; }
    Command* GetCurrent() const { return current_; }

private:
    // Deletes `first` and every command after it.
    static void DeleteFrom(Command* first);

    Command* head_ = nullptr;     // oldest command, or none
    Command* current_ = nullptr;  // most recent command in effect, or none
};
