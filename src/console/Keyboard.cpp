/*
 * Turns the terminal's input records into KeyPress values and keeps beside them what does not fit
 * in one: the text of a paste and the last mouse report. ReadKeyPress blocks on the terminal,
 * fills one of these two stores when such a record comes and returns only its kind, so the caller
 * fetches the content afterwards. Both stores are shared by all Keyboard objects and hold one item
 * each: the next of its kind overwrites it. Chord and TypedCharacter interpret a press without
 * touching the terminal.
 */
#include "console/Keyboard.h"

#include <utility>

#include "console/Terminal.h"
#include "platform/Utf8.h"

namespace {

// The text of the last paste, until TakePastedText collects it.
std::string pastedText;
// The last mouse report.
MouseEvent mouseEvent;

bool IsAltKey(unsigned virtualKey) {
    return virtualKey == VK_MENU || virtualKey == VK_LMENU || virtualKey == VK_RMENU;
}

bool IsShiftKey(unsigned virtualKey) {
    return virtualKey == VK_SHIFT || virtualKey == VK_LSHIFT || virtualKey == VK_RSHIFT;
}

}  // namespace

KeyChord KeyPress::Chord() const {
    // The tests run in this order, so that left Alt wins over right Alt
    // (AltGr) and both win over Ctrl.
    if ((modifiers & LEFT_ALT_PRESSED) != 0 && !IsAltKey(key)) {
        return {Key::Alt, key};
    }
    // Returning None before the Ctrl test lets a press that carries both right Alt and Ctrl still
    // type its character, since TypedCharacter refuses the chords of Ctrl.
    if ((modifiers & RIGHT_ALT_PRESSED) != 0 && !IsAltKey(key)) {
        return {Key::None, key};
    }
    if ((modifiers & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0) {
        return {Key::Ctrl, key};
    }
    // A key that types a character shows Shift in that character already: Shift with F3 and
    // character 0 gives {Shift, F3}, but with character 'A' it gives {None, 'A'}.
    if ((character == 0 || character == '\t') && !IsShiftKey(key) && (modifiers & SHIFT_PRESSED) != 0) {
        return {Key::Shift, key};
    }
    return {Key::None, key};
}

char32_t KeyPress::TypedCharacter() const {
    if (kind != Kind::Key) {
        return 0;
    }
    const Key::Modifier modifier = Chord().modifier;
    // The test below 32 covers both 0, no character, and control characters such as Tab's 9.
    if (modifier == Key::Alt || modifier == Key::Ctrl || character < 32) {
        return 0;
    }
    return character;
}

KeyPress Keyboard::ReadKey() {
    return ReadKeyPress();
}

void KeyboardOpen() {
    if (Terminal* terminal = GetTerminal()) {
        terminal->SetResizeEvents(true);
    }
}

void KeyboardClose() {
    if (Terminal* terminal = GetTerminal()) {
        terminal->SetResizeEvents(false);
    }
}

bool EscapePressed() {
    // Tested before the terminal is looked up, so a stop request is seen even when there is none.
    if (Terminal::StopRequested()) {
        return true;
    }
    Terminal* terminal = GetTerminal();
    return terminal != nullptr && terminal->TakeEscape();
}

KeyPress ReadKeyPress() {
    KeyPress press;
    Terminal* terminal = GetTerminal();
    // With no terminal there is nothing to wait for, so the caller is told to stop.
    if (terminal == nullptr) {
        press.kind = KeyPress::Kind::Stop;
        return press;
    }
    for (;;) {
        InputRecord record = terminal->ReadInput();
        switch (record.kind) {
        case InputKind::Key:
            // Releases are dropped; a repeated key still counts once.
            if (record.keyDown) {
                press.key = record.virtualKey & 0xFF;
                press.modifiers = record.controlKeyState;
                press.character = record.character;
                return press;
            }
            break;
        case InputKind::Paste:
            pastedText = PastedText(record.text);
            press.kind = KeyPress::Kind::Paste;
            return press;
        case InputKind::Resize: press.kind = KeyPress::Kind::Resize; return press;
        case InputKind::Stop: press.kind = KeyPress::Kind::Stop; return press;
        case InputKind::Mouse:
            mouseEvent = record.mouse;
            press.kind = KeyPress::Kind::Mouse;
            return press;
        }
    }
}

std::string TakePastedText() {
    return std::exchange(pastedText, std::string());
}

const MouseEvent& LastMouseEvent() {
    return mouseEvent;
}

std::string TypedCharacterText(char32_t character) {
    // The text is UTF-8; a C1 control, a surrogate or a number beyond
    // Unicode types nothing.
    if (character > 0x10FFFF || (character >= 0x80 && character < 0xA0) || (character >= 0xD800 && character <= 0xDFFF))
        return std::string();
    std::string text;
    utf8::Append(text, character);
    return text;
}

std::string PastedText(const std::string& utf8) {
    return utf8;
}
