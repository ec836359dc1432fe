#include "console/Keyboard.h"

#include <utility>

#include "console/KeyTable.h"
#include "console/Terminal.h"
#include "console/VirtualKeys.h"

namespace {

// The text of the last paste, until TakePastedText collects it.
std::string pastedText;
// The last mouse report.
MouseEvent mouseEvent;

bool IsAltKey(unsigned virtualKey) { return virtualKey == VK_MENU || virtualKey == VK_LMENU || virtualKey == VK_RMENU; }

bool IsShiftKey(unsigned virtualKey) {
    return virtualKey == VK_SHIFT || virtualKey == VK_LSHIFT || virtualKey == VK_RSHIFT;
}

// Encodes one key press. The tests run in this order, so that left Alt wins
// over right Alt (AltGr) and both win over Ctrl.
unsigned EncodeKeyEvent(const InputRecord& record) {
    const unsigned v = record.virtualKey & 0xFF;
    const unsigned c = record.character;
    const uint32_t state = record.controlKeyState;
    if ((state & LEFT_ALT_PRESSED) != 0 && !IsAltKey(v)) {
        return v << 8 | 0x12;
    }
    if ((state & RIGHT_ALT_PRESSED) != 0 && !IsAltKey(v)) {
        return v << 8 | c;
    }
    if ((state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0) {
        return v << 8 | 0x11;
    }
    if ((c == 0 || c == 9) && !IsShiftKey(v)) {
        return v << 8 | ((state & SHIFT_PRESSED) != 0 ? 0x10 : 0);
    }
    return v << 8 | c;
}

}  // namespace

unsigned Keyboard::GetKey() { return ::GetKey(); }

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
    if (Terminal::StopRequested()) {
        return true;
    }
    Terminal* terminal = GetTerminal();
    return terminal != nullptr && terminal->TakeEscape();
}

unsigned ReadKeyEvent() {
    Terminal* terminal = GetTerminal();
    if (terminal == nullptr) {
        return KeyEventStop;
    }
    for (;;) {
        InputRecord record = terminal->ReadInput();
        switch (record.kind) {
        case InputKind::Key:
            // Releases are dropped; a repeated key still counts once.
            if (record.keyDown) {
                return EncodeKeyEvent(record);
            }
            break;
        case InputKind::Paste:
            pastedText = std::move(record.text);
            return KeyEventPaste;
        case InputKind::Resize:
            return KeyEventResize;
        case InputKind::Stop:
            return KeyEventStop;
        case InputKind::Mouse:
            mouseEvent = record.mouse;
            return KeyEventMouse;
        }
    }
}

unsigned LookupKey(unsigned char low, unsigned char virtualKey) {
    for (const KeyTableRow& row : KeyTable) {
        if (row.low == low && row.virtualKey == virtualKey) {
            return static_cast<unsigned>(row.command);
        }
    }
    return static_cast<unsigned>(CommandCode::NoCommand);
}

unsigned GetKey() {
    for (;;) {
        const unsigned event = ReadKeyEvent();
        switch (event) {
        case KeyEventPaste:
            return KeyPaste;
        case KeyEventResize:
            return KeyResize;
        case KeyEventStop:
            return KeyStop;
        case KeyEventMouse:
            return KeyMouse;
        default:
            break;
        }
        const unsigned char low = static_cast<unsigned char>(event & 0xFF);
        const unsigned command = LookupKey(low, static_cast<unsigned char>(event >> 8));
        if (command != static_cast<unsigned>(CommandCode::NoCommand)) {
            return command;
        }
        if (low > 31) {
            return MakeCharacterKey(low);
        }
        // An unbound key with a modifier or without a character, or an
        // unbound control character: swallowed.
    }
}

std::string TakePastedText() { return std::exchange(pastedText, std::string()); }

const MouseEvent& LastMouseEvent() { return mouseEvent; }
