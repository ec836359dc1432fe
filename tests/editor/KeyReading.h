#pragma once
// Reading keys as the editor does with its default key bindings, for tests
// that push terminal input and look at what the keys give.

#include "console/Keyboard.h"
#include "console/Terminal.h"
#include "editor/KeyBindings.h"

namespace keyreading {

// The key code of the next key that does something; KeyPaste, KeyResize and
// KeyStop for those events (KeyStop also once the input has run dry).
inline unsigned GetKey() {
    static const KeyBindings bindings;
    for (;;) {
        const KeyPress press = ReadKeyPress();
        if (const std::optional<unsigned> key = bindings.Translate(press)) {
            return *key;
        }
    }
}

// The next key press as a 16-bit code of its key and its chord's modifier
// (0x12 Alt, 0x11 Ctrl, 0x10 Shift) or, without one, the ASCII character it
// types (0 for none and for Tab). The events that are not key presses give
// the values below.
constexpr unsigned EventPaste = 0x10000;
constexpr unsigned EventResize = 0x10001;
constexpr unsigned EventStop = 0x10002;
constexpr unsigned EventMouse = 0x10003;

inline unsigned ReadKeyEvent() {
    const KeyPress press = ReadKeyPress();
    switch (press.kind) {
    case KeyPress::Kind::Paste: return EventPaste;
    case KeyPress::Kind::Resize: return EventResize;
    case KeyPress::Kind::Stop: return EventStop;
    case KeyPress::Kind::Mouse: return EventMouse;
    case KeyPress::Kind::Key: break;
    }
    const KeyChord chord = press.Chord();
    static const unsigned modifiers[] = {0, 0x10, 0x11, 0x12};
    unsigned low = modifiers[chord.modifier];
    if (chord.modifier == Key::None && press.character != '\t') {
        low = press.character < 0x100 ? press.character : 0xFF;
    }
    return unsigned{chord.key} << 8 | low;
}

}  // namespace keyreading
