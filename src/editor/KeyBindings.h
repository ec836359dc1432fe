#pragma once
// Which key runs which command. The default keys are a table of rows
// {modifier, key, command}; the setting "Familiar Keys" adds the keys most
// terminal editors share on keys the defaults leave unbound, and the INI
// section "Key Bindings" (lines such as "Ctrl+S=WriteBuffer", "Alt+J=None")
// binds and unbinds keys over both.
//
// Key names: an optional "Ctrl+", "Alt+" or "Shift+" and a key: F1 to F12,
// Home, End, PgUp, PgDn, Ins, Del, Tab, Enter, Esc, Backspace, Space,
// "keypad +", "keypad -", "keypad *", or (with Ctrl+ or Alt+ only) a letter,
// a digit or a punctuation character ("minus" for "-"). Names are compared
// without regard to case. Shift+ goes only with keys that type no character
// and with Tab, as only there Shift tells keys apart.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/Keyboard.h"
#include "editor/KeyCode.h"

struct KeyBinding {
    Key::Modifier modifier;
    uint16_t key;
    CommandCode command;
};

// The default keys, in the order of the key table.
extern const std::vector<KeyBinding> DefaultKeyBindings;
// The familiar keys, added with "Familiar Keys=1".
extern const std::vector<KeyBinding> FamiliarKeyBindings;

// The name of a chord as the README writes it ("Ctrl+Y", "keypad +").
std::string KeyName(KeyChord chord);
// The chord a key name stands for, or none.
std::optional<KeyChord> ParseKeyName(const std::string& name);

class KeyBindings {
public:
    // The default keys.
    KeyBindings();

    // Starts again from the default keys, with the familiar keys or without.
    void Reset(bool familiar);
    // Applies the lines of the "Key Bindings" section in their order. A line
    // naming an unknown key or command, or a key given before, is skipped;
    // the text of each such problem is returned ("unknown command 'Sav'").
    std::vector<std::string> Apply(const std::vector<std::pair<std::string, std::string>>& lines);
    // Binds a chord to a command, or unbinds it (none).
    void Bind(KeyChord chord, std::optional<CommandCode> command);

    // The command bound to a chord, or none.
    std::optional<CommandCode> Find(KeyChord chord) const;
    // The key code a key press gives: KeyPaste, KeyResize, KeyStop or
    // KeyMouse for those events; for a key the command of its chord, else
    // command 0 with the character it types; none for a key that does
    // nothing.
    std::optional<unsigned> Translate(const KeyPress& press) const;
    // The chords bound to a command, in the order they were bound.
    std::vector<KeyChord> KeysOf(CommandCode command) const;

private:
    std::vector<KeyBinding> bindings_;  // each chord at most once
};
