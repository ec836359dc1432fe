/*
 * Turns key presses into the editor's key codes through one list of chord and command rows, and
 * converts chords to and from their written names. Reset fills the list from the default table,
 * and Apply then lays the INI lines over it by way of ParseKeyName and Bind. Reset discards
 * everything bound before, so it has to run first. Translate looks a press up with Find and falls
 * back to the typed character; KeysOf reads the same list the other way round.
 */
#include "editor/KeyBindings.h"

#include <strings.h>

#include <algorithm>

#include "console/KeyDecoder.h"
#include "console/Terminal.h"
#include "editor/CommandTable.h"
#include "editor/KeyCode.h"

namespace {

using Code = CommandCode;
using namespace Key;

// The names of the keys that are not a letter, a digit or punctuation, and
// whether each types a character (then Shift does not tell it apart).
struct NamedKey {
    const char* name;
    uint16_t key;
    // Tab counts as false, which lets "Shift+Tab" through ParseKeyName, while "Shift+Enter" is
    // refused.
    bool typesCharacter;
};
const NamedKey namedKeys[] = {
    {"Backspace", Key::Backspace, true},
    {"Tab", Key::Tab, false},
    {"Enter", Key::Enter, true},
    {"Esc", Key::Esc, true},
    {"Space", Key::Space, true},
    {"PgUp", Key::PgUp, false},
    {"PgDn", Key::PgDn, false},
    {"End", Key::End, false},
    {"Home", Key::Home, false},
    {"Left", Key::Left, false},
    {"Up", Key::Up, false},
    {"Right", Key::Right, false},
    {"Down", Key::Down, false},
    {"Ins", Key::Ins, false},
    {"Del", Key::Del, false},
    {"keypad *", KeypadStar, true},
    {"keypad +", KeypadPlus, true},
    {"keypad -", KeypadMinus, true},
    {"minus", Minus, true},
    {"F1", F1, false},
    {"F2", F2, false},
    {"F3", F3, false},
    {"F4", F4, false},
    {"F5", F5, false},
    {"F6", F6, false},
    {"F7", F7, false},
    {"F8", F8, false},
    {"F9", F9, false},
    {"F10", F10, false},
    {"F11", F11, false},
    {"F12", F12, false},
};

// The pointer leads into the static table and stays valid; null sends KeyName on to letters,
// digits and punctuation.
const NamedKey* FindNamedKey(uint16_t key) {
    for (const NamedKey& named : namedKeys) {
        if (named.key == key) {
            return &named;
        }
    }
    return nullptr;
}

// The unshifted character of a punctuation key of the US layout, or 0.
char PunctuationOf(uint16_t key) {
    // Works backwards: each printable character other than letters and digits is put through
    // KeyForAscii until one comes from this key. Space is left out, having a name in the table.
    for (int c = 0x21; c < 0x7F; ++c) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            continue;
        }
        const InputRecord record = KeyForAscii(static_cast<unsigned char>(c));
        // On the US layout '=' and '+' share a key; skipping the shifted one leaves '='.
        if (record.virtualKey == key && (record.controlKeyState & SHIFT_PRESSED) == 0) {
            return static_cast<char>(c);
        }
    }
    return 0;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return strncasecmp(text.c_str(), prefix, std::char_traits<char>::length(prefix)) == 0;
}

}  // namespace

// Each chord may stand here only once: Reset copies the rows unchecked and Find stops at the
// first, so a second row would never run yet KeysOf would still list it. Letters are upper case,
// the form ParseKeyName produces.
const std::vector<KeyBinding> DefaultKeyBindings = {
    {Alt, 'B', Code::BufferList},
    {Alt, 'C', Code::MarkColumns},
    {Alt, 'D', Code::DeleteLine},
    {Alt, 'E', Code::EditFile},
    {Alt, 'F', Code::ShowFileName},
    {Alt, 'G', Code::GoToLine},
    {Alt, 'H', Code::Help},
    {Alt, 'I', Code::ToggleInsertMode},
    {Alt, 'K', Code::DeleteToEndOfLine},
    {Alt, 'L', Code::MarkLines},
    {Alt, 'M', Code::MarkCharacters},
    {Alt, 'N', Code::NextBuffer},
    {Alt, 'R', Code::InsertFile},
    {Alt, 'S', Code::Search},
    {Alt, 'T', Code::Translate},
    {Alt, 'U', Code::Undo},
    {Alt, 'V', Code::ShowVersion},
    {Alt, 'W', Code::WriteBuffer},
    {Alt, 'X', Code::Exit},
    {Ctrl, 'Y', Code::Redo},
    {Alt, Minus, Code::PreviousBuffer},
    {Ctrl, Minus, Code::CloseBuffer},
    {None, Key::Backspace, Code::Backspace},
    {None, Enter, Code::NewLine},
    {None, Esc, Code::Escape},
    {None, Key::Tab, Code::Tab},
    {Shift, Key::Tab, Code::ShiftTab},
    {None, F5, Code::Search},
    {None, F6, Code::Translate},
    {Shift, F5, Code::SearchAgain},
    {Shift, F6, Code::TranslateAgain},
    {Ctrl, F5, Code::ToggleCaseSensitivity},
    {Ctrl, F6, Code::ToggleRegularExpressions},
    {None, Key::Home, Code::LineStart},
    {None, Key::End, Code::LineEnd},
    {Ctrl, Key::Home, Code::WindowTop},
    {Ctrl, Key::End, Code::WindowBottom},
    {None, PgDn, Code::PageDown},
    {None, PgUp, Code::PageUp},
    {Ctrl, PgDn, Code::BufferEnd},
    {Ctrl, PgUp, Code::BufferStart},
    {None, Down, Code::CursorDown},
    {None, Left, Code::CursorLeft},
    {None, Right, Code::CursorRight},
    {None, Up, Code::CursorUp},
    {Ctrl, Right, Code::WordRight},
    {Ctrl, Left, Code::WordLeft},
    {None, Del, Code::Delete},
    {None, KeypadMinus, Code::CutToScrap},
    {None, KeypadPlus, Code::CopyToScrap},
    {None, KeypadStar, Code::Undo},
    {None, Ins, Code::PasteScrap},
    {Ctrl, Ins, Code::CopyToClipboard},
    {Shift, Ins, Code::PasteFromClipboard},
    {Ctrl, 'X', Code::WindowsCut},
    {Ctrl, 'C', Code::WindowsCopy},
    {Ctrl, 'V', Code::WindowsPaste},
};

// A row whose chord is already bound by the defaults is passed over in Reset.
const std::vector<KeyBinding> FamiliarKeyBindings = {
    {Ctrl, 'S', Code::WriteBuffer}, {Ctrl, 'Q', Code::Exit},     {Ctrl, 'F', Code::Search},
    {Ctrl, 'G', Code::GoToLine},    {Ctrl, 'O', Code::EditFile}, {Ctrl, 'Z', Code::Undo},
    {Ctrl, 'R', Code::InsertFile},  {None, F1, Code::Help},      {None, F3, Code::SearchAgain},
};

std::string KeyName(KeyChord chord) {
    // Indexed by the modifier's value, so the order must follow Key::Modifier.
    static const char* const prefixes[] = {"", "Shift+", "Ctrl+", "Alt+"};
    std::string name = prefixes[chord.modifier];
    // Asked before PunctuationOf, so the minus key is written "minus".
    if (const NamedKey* named = FindNamedKey(chord.key)) {
        return name + named->name;
    }
    if ((chord.key >= 'A' && chord.key <= 'Z') || (chord.key >= '0' && chord.key <= '9')) {
        return name + static_cast<char>(chord.key);
    }
    if (const char c = PunctuationOf(chord.key)) {
        return name + c;
    }
    // Gives every chord some text, but ParseKeyName does not read this form back.
    return name + "key " + std::to_string(chord.key);
}

std::optional<KeyChord> ParseKeyName(const std::string& text) {
    KeyChord chord;
    std::string rest = text;
    static const std::pair<const char*, Key::Modifier> prefixes[] = {{"ctrl+", Ctrl}, {"alt+", Alt}, {"shift+", Shift}};
    for (const auto& [prefix, modifier] : prefixes) {
        // Something must follow the prefix: "Ctrl+" alone is not split and then fails as an
        // unknown name.
        if (rest.size() > std::char_traits<char>::length(prefix) && StartsWith(rest, prefix)) {
            chord.modifier = modifier;
            rest = rest.substr(std::char_traits<char>::length(prefix));
            // One modifier at most: "Ctrl+Shift+Tab" leaves "Shift+Tab", which matches no key name
            // and is refused.
            break;
        }
    }
    bool typesCharacter = true;
    bool found = false;
    for (const NamedKey& named : namedKeys) {
        if (strcasecmp(named.name, rest.c_str()) == 0) {
            chord.key = named.key;
            typesCharacter = named.typesCharacter;
            found = true;
            break;
        }
    }
    // The size is in bytes, so a letter outside ASCII, two or more bytes in UTF-8, is refused.
    if (!found && rest.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(rest[0]);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            // Clearing bit 0x20 makes upper case: 'a' (0x61) becomes 'A' (0x41), as in the binding
            // tables.
            chord.key = static_cast<uint16_t>(c & ~0x20);
        } else if (c >= '0' && c <= '9') {
            chord.key = c;
        } else if (c > 0x20 && c < 0x7F) {
            const InputRecord record = KeyForAscii(c);
            if ((record.controlKeyState & SHIFT_PRESSED) != 0 || record.virtualKey == 0) {
                return std::nullopt;  // a shifted symbol: its key has a name of its own
            }
            chord.key = record.virtualKey;
        } else {
            // Control characters, a literal blank and bytes from 0x7F up end here; the space bar
            // must be written "Space".
            return std::nullopt;
        }
        found = true;
        // Without Ctrl or Alt these keys type their character.
        if (chord.modifier != Ctrl && chord.modifier != Alt) {
            return std::nullopt;
        }
    }
    if (!found) {
        return std::nullopt;
    }
    // Shift tells apart only the keys that type no character, and Tab.
    if (chord.modifier == Shift && typesCharacter) {
        return std::nullopt;
    }
    // Space typed alone is a character.
    if (chord.key == Key::Space && chord.modifier == None) {
        // Enter, Esc and Backspace alone remain bindable, and so does Space with Ctrl or Alt.
        return std::nullopt;
    }
    return chord;
}

KeyBindings::KeyBindings() {
    Reset(false);
}

void KeyBindings::Reset(bool familiar) {
    bindings_ = DefaultKeyBindings;
    if (familiar) {
        for (const KeyBinding& binding : FamiliarKeyBindings) {
            // Find sees the rows added so far as well, which keeps each chord unique.
            if (!Find({binding.modifier, binding.key})) {
                bindings_.push_back(binding);
            }
        }
    }
}

std::vector<std::string> KeyBindings::Apply(const std::vector<std::pair<std::string, std::string>>& lines) {
    std::vector<std::string> problems;
    // Holds parsed chords, so "ctrl+s" and "Ctrl+S" count as the same key. Only accepted lines
    // enter it: a line with an unknown command does not claim its key, and a later line may still
    // bind it.
    std::vector<KeyChord> given;
    for (const auto& [keyName, commandName] : lines) {
        const std::optional<KeyChord> chord = ParseKeyName(keyName);
        if (!chord) {
            problems.push_back("unknown key '" + keyName + "'");
            continue;
        }
        std::optional<CommandCode> command;
        // "None" leaves the command empty, which Bind takes as a request to unbind.
        if (strcasecmp(commandName.c_str(), "None") != 0) {
            const CommandRow* row = FindCommand(commandName);
            // InsertCharacter is refused because its code is 0: bound to a key, it would give a
            // key code with no character in it.
            if (row == nullptr || row->code == Code::InsertCharacter) {
                problems.push_back("unknown command '" + commandName + "'");
                continue;
            }
            command = row->code;
        }
        // The first line for a key wins. Overriding a default is no duplicate, as only keys from
        // these lines are compared.
        if (std::find(given.begin(), given.end(), *chord) != given.end()) {
            problems.push_back("duplicate key '" + keyName + "'");
            continue;
        }
        given.push_back(*chord);
        Bind(*chord, command);
    }
    return problems;
}

void KeyBindings::Bind(KeyChord chord, std::optional<CommandCode> command) {
    auto same = [&](const KeyBinding& b) { return b.modifier == chord.modifier && b.key == chord.key; };
    auto found = std::find_if(bindings_.begin(), bindings_.end(), same);
    if (!command) {
        // Unbinding a chord that has no row changes nothing.
        if (found != bindings_.end()) {
            bindings_.erase(found);
        }
    } else if (found != bindings_.end()) {
        // Changed in place, so the row keeps its position in the order KeysOf reports; a new chord
        // goes to the end.
        found->command = *command;
    } else {
        bindings_.push_back({chord.modifier, chord.key, *command});
    }
}

std::optional<CommandCode> KeyBindings::Find(KeyChord chord) const {
    for (const KeyBinding& binding : bindings_) {
        if (binding.modifier == chord.modifier && binding.key == chord.key) {
            return binding.command;
        }
    }
    return std::nullopt;
}

std::optional<unsigned> KeyBindings::Translate(const KeyPress& press) const {
    // Events other than keys are settled before the bindings are consulted, so no binding can
    // capture them.
    switch (press.kind) {
    case KeyPress::Kind::Paste: return KeyPaste;
    case KeyPress::Kind::Resize: return KeyResize;
    case KeyPress::Kind::Stop: return KeyStop;
    case KeyPress::Kind::Mouse: return KeyMouse;
    case KeyPress::Kind::Key: break;
    }
    // The binding comes before the character, so a bound key runs its command even if it also
    // types something.
    if (const std::optional<CommandCode> command = Find(press.Chord())) {
        return MakeKey(*command);
    }
    if (const char32_t character = press.TypedCharacter()) {
        // The character goes above the low byte: 'y' (0x79) becomes 0x7900, whose command number
        // is 0.
        return MakeCharacterKey(character);
    }
    return std::nullopt;
}

// With the default keys Undo gives Alt+U, then keypad *; the familiar Ctrl+Z follows them. A
// command without keys gives an empty list.
std::vector<KeyChord> KeyBindings::KeysOf(CommandCode command) const {
    std::vector<KeyChord> keys;
    for (const KeyBinding& binding : bindings_) {
        if (binding.command == command) {
            keys.push_back({binding.modifier, binding.key});
        }
    }
    return keys;
}
