#pragma once
// The editor's key code (what the key bindings give and the editor's
// dispatcher takes), 32 bits: a command number in the low byte; for command 0
// (InsertCharacter) the typed character's Unicode code point above it. Four
// more codes, outside the command range, report what is not a key press:
//   KeyPaste   text was pasted; TakePastedText() returns it
//   KeyResize  the terminal window changed size
//   KeyStop    the program should end: a hangup or terminate signal, or the
//              terminal input ended; every later read returns it again
//   KeyMouse   a mouse report; LastMouseEvent() returns it
// Code that compares only the low byte with command numbers sees none of
// these as a command.

#include "views/PromptEnd.h"

// The editor's command numbers.
enum class CommandCode : unsigned {
    InsertCharacter = 0,
    BufferList = 2,
    MarkColumns = 4,
    DeleteLine = 6,
    EditFile = 8,
    ShowFileName = 9,
    GoToLine = 10,
    Help = 11,
    ToggleInsertMode = 12,
    DeleteToEndOfLine = 14,
    MarkLines = 15,
    MarkCharacters = 16,
    NextBuffer = 17,
    InsertFile = 21,
    Search = 23,
    Translate = 24,
    Undo = 26,
    ShowVersion = 28,
    WriteBuffer = 29,
    Exit = 31,
    Redo = 33,
    PreviousBuffer = 34,
    CloseBuffer = 35,
    Backspace = 36,
    NewLine = 38,
    Escape = 40,
    Tab = 41,
    ShiftTab = 42,
    SearchAgain = 43,
    TranslateAgain = 44,
    ToggleCaseSensitivity = 45,
    ToggleRegularExpressions = 46,
    LineStart = 49,
    LineEnd = 50,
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
    Delete = 65,
    CutToScrap = 66,
    CopyToScrap = 67,
    PasteScrap = 68,
    CopyToClipboard = 69,
    PasteFromClipboard = 70,
    WindowsCut = 73,
    WindowsCopy = 74,
    WindowsPaste = 75,

    // Not commands.
    Paste = 77,   // KeyPaste
    Resize = 78,  // KeyResize
    Stop = 79,    // KeyStop
    Mouse = 80,   // KeyMouse
};

// Every command number is below this.
constexpr unsigned CommandCount = 76;

// The key codes of the events that are not key presses.
constexpr unsigned KeyPaste = static_cast<unsigned>(CommandCode::Paste);
constexpr unsigned KeyResize = static_cast<unsigned>(CommandCode::Resize);
constexpr unsigned KeyStop = static_cast<unsigned>(CommandCode::Stop);
constexpr unsigned KeyMouse = static_cast<unsigned>(CommandCode::Mouse);

// Reading a key code.
constexpr CommandCode KeyCommand(unsigned key) {
    return static_cast<CommandCode>(key & 0xFF);
}
constexpr char32_t KeyCharacter(unsigned key) {
    return static_cast<char32_t>(key >> 8);
}
// Building one: a command, or command 0 with a character.
constexpr unsigned MakeKey(CommandCode command) {
    return static_cast<unsigned>(command);
}
constexpr unsigned MakeCharacterKey(char32_t character) {
    return static_cast<unsigned>(character) << 8;
}

// The prompt line reports how a question ended in these codes.
static_assert(PromptEnd::Enter == MakeKey(CommandCode::NewLine));
static_assert(PromptEnd::Escape == MakeKey(CommandCode::Escape));
static_assert(PromptEnd::Tab == MakeKey(CommandCode::Tab));
static_assert(PromptEnd::Character(U'y') == MakeCharacterKey(U'y'));
