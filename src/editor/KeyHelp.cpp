/*
 * Builds the key table of the help text: two heading lines, then one row per command from the
 * command table, with its keys looked up in the given bindings at the time of the call.
 */
#include "editor/KeyHelp.h"

#include <algorithm>

#include "editor/CommandTable.h"
#include "editor/KeyCode.h"

namespace {

// Columns that keep a line within 80.
constexpr size_t KeysWidth = 23;
constexpr size_t NameWidth = 25;

// At least one blank always follows: "Alt+U, keypad *, Ctrl+Z" fills all 23 columns and is padded
// to 24, moving the rest of its row.
std::string Padded(std::string text, size_t width) {
    text.resize(std::max(text.size() + 1, width), ' ');
    return text;
}

}  // namespace

std::vector<std::string> KeyHelpLines(const KeyBindings& bindings) {
    std::vector<std::string> lines = {
        "KEYS IN FORCE (with \"Familiar Keys\" and \"Key Bindings\" of the INI file)",
        Padded("Keys", KeysWidth) + Padded("Command", NameWidth) + "Action",
    };
    for (const CommandRow& row : CommandTable()) {
        std::string keys;
        if (row.code == CommandCode::InsertCharacter) {
            keys = "any character";
        }
        for (const KeyChord& chord : bindings.KeysOf(row.code)) {
            keys += (keys.empty() ? "" : ", ") + KeyName(chord);
        }
        if (keys.empty()) {
            keys = "-";
        }
        lines.push_back(Padded(keys, KeysWidth) + Padded(row.name, NameWidth) + row.help);
    }
    lines.push_back("");
    return lines;
}
