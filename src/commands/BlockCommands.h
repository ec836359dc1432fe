#pragma once
// The commands of marked blocks and of the scrap: toggle a mark, delete the
// marked block, copy, cut and paste. They work through the target's view and
// mark and through the scrap's owner, and keep what their Undo needs: the
// mark as it was (its view, kind and anchor), the scrap as it was, and the
// text they took out or put in. The mark, the scrap and its owner are not
// owned and outlive the commands.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
    BlockKind kind_;    // fixed at construction
    Mark savedMark_;    // the block Do removed
};

// The text of the lines a column block covers, taken before the block is
// deleted. Putting it back restores those lines exactly: pasting the columns
// back would leave blanks on lines too short to reach the block.
struct ColumnLines {
    uint32_t first = 0;
    std::vector<std::string> texts;

    // Records lines first..last that lie in `text`.
    void Take(const Buffer& text, uint32_t firstLine, uint32_t lastLine);
    void Restore(Buffer& text) const;
};

// Del while a block is marked.
class CommandDeleteBlock : public CommandEdit {
public:
    CommandDeleteBlock(CommandTarget& target, Mark& mark);
    ~CommandDeleteBlock() override;

    bool Do() override;
    // Pastes the saved text back where the block began and marks the block
    // again.
    bool Undo() override;

private:
    CommandPlace place_;   // view position taken by Do
    Mark& mark_;
    std::unique_ptr<Buffer> saved_;    // the block's text, without lines below the text
    BlockKind kind_ = BlockKind::None;
    Mark savedMark_;
    uint32_t linesBeyondEnd_ = 0;
    ColumnLines columnLines_;  // column blocks only
};

// The base of copy, cut and paste: saves and restores the scrap (when the
// command changes it), its kind and the marked block.
class CommandScrap : public CommandEdit {
public:
    CommandScrap(CommandTarget& target, ScrapOwner& editor, Buffer& scrap, Mark& mark,
                 bool keepScrap);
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
    bool keepScrap_;              // fixed at construction
    bool markWasSet_ = false;
    uint32_t linesBeyondEnd_ = 0;
};

// Keypad + (Ctrl+C): the marked block, or the caret's line as a line scrap,
// into the scrap. Undo gives the scrap back its old text and kind.
class CommandCopy : public CommandScrap {
public:
    CommandCopy(CommandTarget& target, ScrapOwner& editor, Buffer& scrap, Mark& mark);

    bool Do() override;
};

// Keypad - (Ctrl+X): the marked block, or the caret's line, out of the text
// into the scrap.
class CommandCut : public CommandScrap {
public:
    CommandCut(CommandTarget& target, ScrapOwner& editor, Buffer& scrap, Mark& mark);
    ~CommandCut() override;

    bool Do() override;
    // Pastes the cut text back, then restores the scrap and the block.
    bool Undo() override;

private:
    CommandPlace place_;            // view position taken by Do
    std::unique_ptr<Buffer> cut_;   // what left the text
    BlockKind cutKind_ = BlockKind::None;
    // A line cut (no block) in a one-line text or below the text removes
    // nothing: then nothing is pasted back.
    bool removedLine_ = false;
    ColumnLines columnLines_;       // column blocks only
};

// Ins (Ctrl+V): the scrap into the text at the caret. A pasted column block
// cannot be undone: Undo refuses and changes nothing.
class CommandPaste : public CommandScrap {
public:
    CommandPaste(CommandTarget& target, ScrapOwner& editor, Buffer& scrap, Mark& mark,
                 uint32_t tabWidth, bool expandTabs);
    ~CommandPaste() override;

    bool Do() override;
    bool Undo() override;
    // Removes what the paste put on text line `line`; false for a column
    // block, which is not removed.
    virtual bool RemovePastedLine(uint32_t line);

private:
    CommandPlace place_;    // where the paste began
    uint32_t startIndex_ = 0;   // character index of the first pasted character
    uint32_t filled_ = 0;   // lines and fill characters added before the paste
    std::unique_ptr<Buffer> pasted_;
    BlockKind pastedKind_ = BlockKind::None;
    uint32_t tabWidth_;     // fixed at construction, from the settings
    bool expandTabs_;
};
