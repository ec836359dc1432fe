#pragma once
// The text commands of the keyboard: typing, Enter, Backspace, Del, Tab and
// the deletion of a line or of the rest of a line. Each does its work through
// the target's view and keeps what its Undo needs to give back the exact text
// from before; every Undo ends by restoring the modified flag. Do takes the
// view position afresh each time, since a redo calls it again.

#include <cstdint>
#include <memory>
#include <string>

#include "commands/Command.h"
#include "commands/CommandPlace.h"

class Buffer;

// A typed character, inserted or (in overwrite mode) overwriting the one at
// the caret; the text is first filled out to the caret.
class CommandInsertChar : public CommandEdit {
public:
    // `character`: one character's UTF-8 bytes (or one byte).
    CommandInsertChar(CommandTarget& target, std::string character);
    CommandInsertChar(CommandTarget& target, char character) : CommandInsertChar(target, std::string(1, character)) {}

    bool Do() override;
    bool Undo() override;

private:
    std::string character_;    // fixed at construction
    std::string overwritten_;  // the character replaced; LF when none was
    bool overwrote_ = false;   // (a line feed may also stand in the text)
    uint32_t filled_ = 0;      // lines and fill characters added before it
    CommandPlace place_;       // where the caret stood before Do
    uint32_t line_ = 0;        // where the character went: line and
    uint32_t index_ = 0;       // character index
};

// Enter: breaks the line (in insert mode) with automatic indentation.
class CommandNewLine : public CommandEdit {
public:
    explicit CommandNewLine(CommandTarget& target);

    bool Do() override;
    bool Undo() override;

private:
    CommandPlace place_;       // view position taken by Do
    uint32_t added_ = 0;       // lines and blanks NewLine added besides the break
    uint32_t linesAdded_ = 0;  // of those, the empty lines appended below the text
    uint32_t lastLine_ = 0;    // the text's last line before Do
    bool split_ = false;       // whether Do broke the line (insert mode)
};

// Backspace, without joining lines: at column 0 it deletes nothing and is
// still recorded, its undo only moving back.
class CommandBackspace : public CommandEdit {
public:
    explicit CommandBackspace(CommandTarget& target);

    bool Do() override;
    bool Undo() override;

private:
    CommandPlace place_;   // view position taken by Do
    std::string deleted_;  // the character deleted (a NUL byte of the text too)
    bool didDelete_ = false;
};

// Del without a marked block: deletes the character at the caret, joining the
// next line at a line end. Not recorded at the very end of the text.
class CommandDeleteChar : public CommandEdit {
public:
    explicit CommandDeleteChar(CommandTarget& target);

    bool Do() override;
    bool Undo() override;

private:
    CommandPlace place_;          // view position taken by Do
    std::string deleted_;         // LF for a join
    int joinedLineEnd_ = 0;       // the line end a join took away
    uint32_t filled_ = 0;         // fill characters added to reach the view column
    uint32_t deletedLine_ = 0;    // where the character was (the caret may
    uint32_t deletedColumn_ = 0;  // stand inside a tab or below the text)
    uint32_t joinIndex_ = 0;      // a join: the byte where the next line began
};

// Tab without a marked block: on to the next tab stop, with a tab character
// or blanks. In overwrite mode without tab characters the blanks replace the
// characters they land on; all of those are kept to be put back.
class CommandTab : public CommandEdit {
public:
    explicit CommandTab(CommandTarget& target);

    bool Do() override;
    bool Undo() override;

private:
    CommandPlace place_;     // view position taken by Do
    uint32_t inserted_ = 0;  // characters and fill units Tab added
    // Inside the text, the caret's line as it was, to be put back whole: in
    // overwrite mode the blanks may have replaced several characters, and
    // with the caret inside a tab's span they went in left of it.
    std::string lineText_;
    bool lineKept_ = false;
};

// The base of the two commands that delete a run of text and keep it in a
// one-paragraph Buffer to be given back through the cursor. Its Do only
// records the view position; the subclasses call it first.
class CommandSimpleEdit : public CommandEdit {
public:
    // Creates the saved-text buffer and takes the view position once, from
    // which the subclass fixes the restore position; MemoryException
    // "CommandSimpleEdit::CommandSimpleEdit" when the buffer cannot be made.
    explicit CommandSimpleEdit(CommandTarget& target);
    ~CommandSimpleEdit() override;

    bool Do() override;
    // Inserts the saved text at the restore position and returns to the view
    // position Do took.
    bool Undo() override;

protected:
    CommandPlace place_;        // view position taken by Do
    uint32_t restoreLine_ = 0;  // where the saved text goes back
    uint32_t restoreColumn_ = 0;
    std::unique_ptr<Buffer> saved_;
    // Set by a line deletion that took the last line of the text: the saved
    // line then goes back after the new last line, which gets back the line
    // end it had before.
    bool tookLastLine_ = false;
    int previousLineEnd_ = 0;
};

// Alt+D: deletes the caret's line with its line end. Not recorded on the
// only line or below the text.
class CommandDeleteLine : public CommandSimpleEdit {
public:
    explicit CommandDeleteLine(CommandTarget& target);

    bool Do() override;
    bool Undo() override;
};

// Alt+K: deletes from the caret to the end of the line (not the line end).
// Not recorded at a line end or the end of the text.
class CommandDeleteToEndOfLine : public CommandSimpleEdit {
public:
    explicit CommandDeleteToEndOfLine(CommandTarget& target);

    bool Do() override;
};
