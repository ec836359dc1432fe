#pragma once
// Keyboard input: key presses from the terminal become key event codes
// (virtual-key code and a modifier or character byte), the key table turns
// them into command numbers, and GetKey hands the editor either a command or
// an ordinary character. Keys that are neither bound nor produce a printable
// character are swallowed.
//
// Key event code (ReadKeyEvent), 16 bits: the virtual-key code in the high
// byte; in the low byte 0x12 for left Alt, the character for right Alt
// (AltGr), 0x11 for Ctrl, 0x10 or 0 for Shift or nothing with a key that
// types no character (and with Tab), otherwise the character typed.
//
// Key code (GetKey), 16 bits: a command number 0 to 75 in the low byte; for
// command 0 (InsertCharacter) the typed character in the high byte. Three
// more codes, outside the command range, report what is not a key press:
//   KeyPaste   text was pasted; TakePastedText() returns it
//   KeyResize  the terminal window changed size
//   KeyStop    the program should end: a hangup or terminate signal, or the
//              terminal input ended; every later GetKey returns it again
//   KeyMouse   a mouse report; LastMouseEvent() returns it
// Code that compares only the low byte with command numbers sees none of
// these as a command.

#include <string>

// The command numbers of the key table, named after their actions. The
// unnamed ones are bound to keys that do nothing (Unused1 Alt+A, Unused71
// Alt+Z, Unused72 Ctrl+Z) or have no key at all.
enum class CommandCode : unsigned {
    InsertCharacter = 0,
    Unused1 = 1,
    BufferList = 2,
    Unused3 = 3,
    MarkColumns = 4,
    Unused5 = 5,
    DeleteLine = 6,
    Unused7 = 7,
    EditFile = 8,
    ShowFileName = 9,
    GoToLine = 10,
    Help = 11,
    ToggleInsertMode = 12,
    Unused13 = 13,
    DeleteToEndOfLine = 14,
    MarkLines = 15,
    MarkCharacters = 16,
    NextBuffer = 17,
    Unused18 = 18,
    Unused19 = 19,
    Unused20 = 20,
    InsertFile = 21,
    Unused22 = 22,
    Search = 23,
    Translate = 24,
    Unused25 = 25,
    Undo = 26,
    Unused27 = 27,
    ShowVersion = 28,
    WriteBuffer = 29,
    Unused30 = 30,
    Exit = 31,
    Unused32 = 32,
    Redo = 33,
    PreviousBuffer = 34,
    CloseBuffer = 35,
    Backspace = 36,
    Unused37 = 37,
    NewLine = 38,
    Unused39 = 39,
    Escape = 40,
    Tab = 41,
    ShiftTab = 42,
    SearchAgain = 43,
    TranslateAgain = 44,
    ToggleCaseSensitivity = 45,
    ToggleRegularExpressions = 46,
    Unused47 = 47,
    Unused48 = 48,
    LineStart = 49,
    LineEnd = 50,
    Unused51 = 51,
    WindowTop = 52,
    WindowBottom = 53,
    PageDown = 54,
    PageUp = 55,
    BufferEnd = 56,
    BufferStart = 57,
    CursorDown = 58,
    CursorLeft = 59,
    CursorRight = 60,
    CursorUp = 61,
    WordRight = 62,
    WordLeft = 63,
    Unused64 = 64,
    Delete = 65,
    CutToScrap = 66,
    CopyToScrap = 67,
    PasteScrap = 68,
    CopyToClipboard = 69,
    PasteFromClipboard = 70,
    Unused71 = 71,
    Unused72 = 72,
    WindowsCut = 73,
    WindowsCopy = 74,
    WindowsPaste = 75,

    // Not commands.
    NoCommand = 76,  // LookupKey: no row matches; never leaves GetKey
    Paste = 77,      // KeyPaste
    Resize = 78,     // KeyResize
    Stop = 79,       // KeyStop
    Mouse = 80,      // KeyMouse
};

// The number of commands, 0 to CommandCount - 1.
constexpr unsigned CommandCount = 76;

// The key codes of the events that are not key presses.
constexpr unsigned KeyPaste = static_cast<unsigned>(CommandCode::Paste);
constexpr unsigned KeyResize = static_cast<unsigned>(CommandCode::Resize);
constexpr unsigned KeyStop = static_cast<unsigned>(CommandCode::Stop);
constexpr unsigned KeyMouse = static_cast<unsigned>(CommandCode::Mouse);

// Reading a key code.
constexpr CommandCode KeyCommand(unsigned key) { return static_cast<CommandCode>(key & 0xFF); }
constexpr unsigned char KeyCharacter(unsigned key) { return static_cast<unsigned char>(key >> 8); }
// Building one: a command, or command 0 with a character.
constexpr unsigned MakeKey(CommandCode command) { return static_cast<unsigned>(command); }
constexpr unsigned MakeCharacterKey(unsigned char character) { return unsigned{character} << 8; }

// ReadKeyEvent's results for the events that are not key presses; they lie
// above every 16-bit key event code.
constexpr unsigned KeyEventPaste = 0x10000;
constexpr unsigned KeyEventResize = 0x10001;
constexpr unsigned KeyEventStop = 0x10002;
constexpr unsigned KeyEventMouse = 0x10003;

// The keyboard as the editor and each line editor hold it; it has no state.
class Keyboard {
public:
    virtual ~Keyboard() = default;

    // Blocks until a usable key is pressed (or a paste, resize or stop
    // arrives) and returns its key code.
    virtual unsigned GetKey();
};

// Puts the terminal's input into raw mode (the terminal does that when it is
// opened) and asks it to report resizes of its window (KeyResize).
void KeyboardOpen();
// The shutdown hook: resizes are no longer reported; the terminal restores
// its input mode itself.
void KeyboardClose();
// Waits for the next key press and returns its key event code, or one of the
// KeyEvent values above for a paste, a resize, a stop or a mouse report.
unsigned ReadKeyEvent();
// Returns the command number of the first key table row whose key bytes are
// `low` and `virtualKey`, or 76 when no row matches.
unsigned LookupKey(unsigned char low, unsigned char virtualKey);
// Keyboard::GetKey on a keyboard of its own.
unsigned GetKey();
// For a long operation, without waiting: true when Esc was pressed meanwhile
// (the key is taken; other keys stay queued) or the program should stop.
bool EscapePressed();

// The text of the last paste reported by GetKey (KeyPaste), in the console
// code page; the text is handed over once and the store emptied.
std::string TakePastedText();

struct MouseEvent;
// The last mouse report GetKey returned (KeyMouse); it stays until the next.
const MouseEvent& LastMouseEvent();
