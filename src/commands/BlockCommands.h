#pragma once
// The commands of marked blocks and of the scrap: toggle a mark, delete the
// marked block, copy, cut and paste. They work through the target's view and
// mark and through the scrap's owner, and keep what their Undo needs: the
// mark as it was (its view, kind and anchor), the scrap as it was, and the
// text they took out or put in. The mark, the scrap and its owner are not
// owned and outlive the commands.

#include <cstdint>
#include <memory>

#include "commands/Command.h"
#include "commands/CommandPlace.h"
#include "views/Mark.h"

class Buffer;
class ScrapOwner;

// Alt+M, Alt+L, Alt+C: starts a block of the given kind at the caret, or ends
// the marked one. Marking does not touch the modified flag.
class CommandToggleMark : public Command {
public:
    CommandToggleMark(CommandTarget& target, Mark& mark, BlockKind kind);

    bool Do() override;
    // Removes the block Do marked, or marks again the block Do removed, with
    // its old kind and anchor.
    bool Undo() override;

private:
    Mark& mark_;
    BlockKind kind_;  // fixed at construction
    Mark savedMark_;  // the block Do removed
};

// The whole lines a block deletion or cut touches, taken before it, and how
// many lines stood in their place afterwards. Putting them back restores the
// text exactly whatever the deletion did to those lines (joined them, padded
// the first one up to the block's start, emptied the only line), where
// pasting the block's own text back would leave the filling it needs on lines
// that end left of the block.
class BlockLines {
public:
    BlockLines();
    ~BlockLines();

    // Records the lines first..last that lie in `text` and the line after
    // them, with the line end of the line before them (a deleted last line
    // takes it away).
    void Take(const Buffer& text, uint32_t firstLine, uint32_t lastLine);
    // Called after the deletion: counts the lines that replaced them.
    void Taken(const Buffer& text);
    void Restore(Buffer& text) const;

private:
    std::unique_ptr<Buffer> lines_;
    uint32_t first_ = 0;
    uint32_t countBefore_ = 0;
    uint32_t replacedBy_ = 0;
    int previousLineEnd_ = 0;
};

// Del while a block is marked.
class CommandDeleteBlock : public CommandEdit {
public:
    CommandDeleteBlock(CommandTarget& target, Mark& mark);

    bool Do() override;
    // Gives the lines the block covered back as they were and marks the
    // block again.
    bool Undo() override;

private:
    CommandPlace place_;  // view position taken by Do
    Mark& mark_;
    BlockKind kind_ = BlockKind::None;
    Mark savedMark_;
    BlockLines lines_;  // the lines the block covered, as they were
};

// The base of copy, cut and paste: saves and restores the scrap (when the
// command changes it), its kind and the marked block.
class CommandScrap : public CommandEdit {
public:
    CommandScrap(CommandTarget& target, ScrapOwner& editor, Buffer& scrap, Mark& mark, bool keepScrap);
    ~CommandScrap() override;

    // RestoreState.
    bool Undo() override;

protected:
    // Records the scrap (when keep scrap is set), its kind and the marked
    // block, if any, with the number of its lines below the text.
    void SaveState();
    // Puts back what SaveState recorded, marks the block again, and restores
    // the modified flag; true.
    bool RestoreState();

    ScrapOwner& editor_;
    Buffer& scrap_;
    Mark& mark_;
    std::unique_ptr<Buffer> savedScrap_;
    BlockKind savedScrapKind_ = BlockKind::None;
    Mark savedMark_;
    bool keepScrap_;  // fixed at construction
    bool markWasSet_ = false;
    uint32_t linesBeyondEnd_ = 0;
};

// Keypad + (Ctrl+C): the marked block, or the caret's line as a line scrap,
// into the scrap. Undo gives the scrap back its old text and kind.
class CommandCopy : public CommandScrap {
public:
    CommandCopy(CommandTarget& target, ScrapOwner& editor, Buffer& scrap, Mark& mark);

    bool Do() override;
    bool ChangesText() const override { return false; }
};

// Keypad - (Ctrl+X): the marked block, or the caret's line, out of the text
// into the scrap.
class CommandCut : public CommandScrap {
public:
    CommandCut(CommandTarget& target, ScrapOwner& editor, Buffer& scrap, Mark& mark);

    bool Do() override;
    // Puts the cut lines back, then restores the scrap and the block.
    bool Undo() override;

private:
    CommandPlace place_;  // view position taken by Do
    BlockLines lines_;    // the lines the block (or the caret's line) covered
};

// Ins (Ctrl+V): the scrap into the text at the caret. A pasted column block
// cannot be undone: Undo refuses and changes nothing.
class CommandPaste : public CommandScrap {
public:
    CommandPaste(CommandTarget& target, ScrapOwner& editor, Buffer& scrap, Mark& mark, uint32_t tabWidth,
                 bool expandTabs);
    ~CommandPaste() override;

    bool Do() override;
    bool Undo() override;
    // Removes what the paste put on text line `line`; false for a column
    // block, which is not removed.
    bool RemovePastedLine(uint32_t line);

private:
    CommandPlace place_;          // where the paste began
    uint32_t startIndex_ = 0;     // character index of the first pasted character
    uint32_t filled_ = 0;         // lines and fill characters added before the paste
    uint32_t linesInserted_ = 0;  // lines the text grew by, filling aside (lines kind)
    std::unique_ptr<Buffer> pasted_;
    BlockKind pastedKind_ = BlockKind::None;
    uint32_t tabWidth_;  // fixed at construction, from the settings
    bool expandTabs_;
};
