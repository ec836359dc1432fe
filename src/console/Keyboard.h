#pragma once
// Keyboard input: the terminal's input records become key presses (the key,
// the modifiers held, the Unicode character typed) and the events that are
// not key presses (a paste, a resize, a stop). What a key does is the
// business of its reader: the editor looks its chord up in its key bindings,
// the prompt line and the file chooser know their own few keys.

#include <cstdint>
#include <string>

#include "console/VirtualKeys.h"

// Names for keys and for the one modifier a key binding compares.
namespace Key {

// The modifier of a chord. A press counts as one of them only: left Alt wins
// over Ctrl, and Shift counts only with keys that type no character (and
// with Tab); AltGr counts as none, since it types characters.
enum Modifier : uint8_t { None = 0, Shift = 1, Ctrl = 2, Alt = 3 };

constexpr uint16_t Backspace = VK_BACK;
constexpr uint16_t Tab = VK_TAB;
constexpr uint16_t Enter = VK_RETURN;
constexpr uint16_t Esc = VK_ESCAPE;
constexpr uint16_t Space = VK_SPACE;
constexpr uint16_t PgUp = VK_PRIOR;
constexpr uint16_t PgDn = VK_NEXT;
constexpr uint16_t End = VK_END;
constexpr uint16_t Home = VK_HOME;
constexpr uint16_t Left = VK_LEFT;
constexpr uint16_t Up = VK_UP;
constexpr uint16_t Right = VK_RIGHT;
constexpr uint16_t Down = VK_DOWN;
constexpr uint16_t Ins = VK_INSERT;
constexpr uint16_t Del = VK_DELETE;
constexpr uint16_t KeypadStar = VK_MULTIPLY;
constexpr uint16_t KeypadPlus = VK_ADD;
constexpr uint16_t KeypadMinus = VK_SUBTRACT;
constexpr uint16_t Minus = VK_OEM_MINUS;  // of the main keyboard
constexpr uint16_t F1 = VK_F1;
constexpr uint16_t F2 = VK_F2;
constexpr uint16_t F3 = VK_F3;
constexpr uint16_t F4 = VK_F4;
constexpr uint16_t F5 = VK_F5;
constexpr uint16_t F6 = VK_F6;
constexpr uint16_t F7 = VK_F7;
constexpr uint16_t F8 = VK_F8;
constexpr uint16_t F9 = VK_F9;
constexpr uint16_t F10 = VK_F10;
constexpr uint16_t F11 = VK_F11;
constexpr uint16_t F12 = VK_F12;
// Letters and digits are their upper-case ASCII codes: 'A', '0'.

}  // namespace Key

// A key with the one modifier that counts for it.
struct KeyChord {
    Key::Modifier modifier = Key::None;
    uint16_t key = 0;  // virtual-key code

    friend bool operator==(const KeyChord&, const KeyChord&) = default;
};

// One thing read from the keyboard.
struct KeyPress {
    enum class Kind { Key, Paste, Resize, Stop, Mouse };

    Kind kind = Kind::Key;
    uint16_t key = 0;        // virtual-key code
    uint32_t modifiers = 0;  // the control-key state bits of the terminal layer
    char32_t character = 0;  // the Unicode character the key types, 0 for none

    // The chord key bindings compare.
    KeyChord Chord() const;
    // The character to type for a key no binding takes: the one the key
    // types, when it is printable and neither left Alt nor Ctrl is held;
    // otherwise 0 (such a key does nothing).
    char32_t TypedCharacter() const;
    // True when the press is `key` with `modifier` (its chord).
    bool Is(Key::Modifier modifier, uint16_t key) const {
        return kind == Kind::Key && Chord() == KeyChord{modifier, key};
    }
};

// The keyboard as the editor, each line editor and the file chooser hold it;
// it has no state.
class Keyboard {
public:
    ~Keyboard() = default;

    // Blocks until a key is pressed (or a paste, resize or stop arrives).
    KeyPress ReadKey();
};

// Puts the terminal's input into raw mode (the terminal does that when it is
// opened) and asks it to report resizes of its window.
void KeyboardOpen();
// The shutdown hook: resizes are no longer reported; the terminal restores
// its input mode itself.
void KeyboardClose();
// Keyboard::ReadKey on a keyboard of its own.
KeyPress ReadKeyPress();
// For a long operation, without waiting: true when Esc was pressed meanwhile
// (the key is taken; other keys stay queued) or the program should stop.
bool EscapePressed();

// The text of the last paste read, as text is held in memory; handed over
// once and the store emptied.
std::string TakePastedText();

// The conversions from what the keyboard delivers to text as it is held in
// memory (UTF-8): a typed character (empty for a C1 control, a surrogate or
// a number beyond Unicode) and the text of a paste (kept exactly).
std::string TypedCharacterText(char32_t character);
std::string PastedText(const std::string& utf8);

struct MouseEvent;
// The last mouse report read (KeyPress::Kind::Mouse); it stays until the next.
const MouseEvent& LastMouseEvent();
