#pragma once
// The editor's commands, one row each: the stable name (as key bindings and
// the help name it), the command number, how it is carried out and its help
// text. The dispatcher runs every key code from this table.
//
// A command is carried out in one of two ways, or both:
// - `make` builds its command object. With "Undo Available" on the object is
//   run through the current buffer's history, so it can be undone; with it
//   off the same object is run and dropped. `make` may ask first (go to
//   line, search) and may build nothing in a given situation (Tab with a
//   marked block, the Windows-style keys switched off), and then `run`
//   carries the command out.
// - `run` carries it out directly. With undo on, a direct change empties the
//   history when `clearsHistory` is set, so that the commands kept there
//   never meet a text changed behind their back.
// Commands not allowed in a read-only buffer show "Buffer is read-only."
// there and do nothing.

#include <memory>
#include <string>
#include <vector>

#include "console/Keyboard.h"
#include "editor/KeyCode.h"

class Command;
class Editor;
class EditorBuffer;

// What one key code is carried out with.
struct CommandContext {
    Editor& editor;
    EditorBuffer& buffer;  // the current buffer when the key arrived
    bool repeated;         // Home or End pressed again in a row
    char32_t character;    // InsertCharacter: the character typed
    bool clearHistory;     // `run` may reset it: nothing was changed after all
};

// What `make` did.
enum class Made {
    Object,     // the command object is built
    Cancelled,  // a question was cancelled: nothing more happens
    Nothing,    // no object in this situation: `run` carries the command out
};

struct CommandRow {
    CommandCode code;
    const char* name;
    Made (*make)(CommandContext&, std::unique_ptr<Command>&);  // null: `run` only
    int (*run)(CommandContext&);  // null: only the object; the result ends the loop when nonzero
    bool clearsHistory;
    bool readOnlyAllowed;
    const char* help;
};

// Every command, in the order the help lists them.
const std::vector<CommandRow>& CommandTable();
// The row of a command number, or null.
const CommandRow* FindCommand(CommandCode code);
// The row of a command name, compared without regard to case, or null.
const CommandRow* FindCommand(const std::string& name);
