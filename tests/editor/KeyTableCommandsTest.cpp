// Every key of the default key table, as the terminal layer reports it, and
// the command it gives. Keys that do nothing (Alt+A, Alt+Z, Ctrl+Z and the
// keys the table does not bind) give no command.

#include <gtest/gtest.h>

#include <optional>

#include "support/HeadlessConsole.h"
#include "console/Keyboard.h"
#include "console/VirtualKeys.h"
#include "editor/KeyReading.h"

namespace {

using Code = CommandCode;

// One case: a press record and the command it has to give. An empty command means the key is
// swallowed, which is not the same as a key that types: that one expects InsertCharacter.
struct Row {
    const char* name;
    InputRecord press;
    std::optional<Code> command;
};

// Left Alt only. Right Alt is AltGr and picks no Alt command: with F5 it gives Search, the command
// of plain F5, while Alt+F5 gives nothing.
constexpr uint32_t Alt = LEFT_ALT_PRESSED;
// Right Ctrl has a row of its own and must give the same Redo as the left one.
constexpr uint32_t Ctrl = LEFT_CTRL_PRESSED;
constexpr uint32_t Shift = SHIFT_PRESSED;

// The character is what is reported along with the key, so a row has to give a matching pair:
// Ctrl+Y is key 'Y' (0x59) with 0x59 - 0x40 = 0x19, and F5 comes with 0 because it types nothing.
// Without a state no modifier is held.
InputRecord Press(uint16_t key, unsigned char character, uint32_t state = 0) {
    return InputRecord::Key(key, character, state);
}

// Letter keys are named by their capital, whatever character comes with them: Alt+X and
// Alt+Shift+X differ in character and state but share the key 'X'. Search, Translate and Undo are
// reached by two different keys: Alt+S and F5, Alt+T and F6, Alt+U and the keypad star. A binding
// changed in the default table needs its row changed here.
const Row rows[] = {
    {"Alt+A", Press('A', 'a', Alt), std::nullopt},
    {"Alt+B", Press('B', 'b', Alt), Code::BufferList},
    {"Alt+C", Press('C', 'c', Alt), Code::MarkColumns},
    {"Alt+D", Press('D', 'd', Alt), Code::DeleteLine},
    {"Alt+E", Press('E', 'e', Alt), Code::EditFile},
    {"Alt+F", Press('F', 'f', Alt), Code::ShowFileName},
    {"Alt+G", Press('G', 'g', Alt), Code::GoToLine},
    {"Alt+H", Press('H', 'h', Alt), Code::Help},
    {"Alt+I", Press('I', 'i', Alt), Code::ToggleInsertMode},
    {"Alt+K", Press('K', 'k', Alt), Code::DeleteToEndOfLine},
    {"Alt+L", Press('L', 'l', Alt), Code::MarkLines},
    {"Alt+M", Press('M', 'm', Alt), Code::MarkCharacters},
    {"Alt+N", Press('N', 'n', Alt), Code::NextBuffer},
    {"Alt+R", Press('R', 'r', Alt), Code::InsertFile},
    {"Alt+S", Press('S', 's', Alt), Code::Search},
    {"Alt+T", Press('T', 't', Alt), Code::Translate},
    {"Alt+U", Press('U', 'u', Alt), Code::Undo},
    {"Alt+V", Press('V', 'v', Alt), Code::ShowVersion},
    {"Alt+W", Press('W', 'w', Alt), Code::WriteBuffer},
    {"Alt+X", Press('X', 'x', Alt), Code::Exit},
    {"Ctrl+Y", Press('Y', 0x19, Ctrl), Code::Redo},
    {"Alt+minus", Press(VK_OEM_MINUS, '-', Alt), Code::PreviousBuffer},
    {"Ctrl+minus", Press(VK_OEM_MINUS, 0x1F, Ctrl), Code::CloseBuffer},
    {"Backspace", Press(VK_BACK, 0x08), Code::Backspace},
    {"Enter", Press(VK_RETURN, 0x0D), Code::NewLine},
    {"Esc", Press(VK_ESCAPE, 0x1B), Code::Escape},
    {"Tab", Press(VK_TAB, 0x09), Code::Tab},
    {"Shift+Tab", Press(VK_TAB, 0x09, Shift), Code::ShiftTab},
    {"F5", Press(VK_F5, 0), Code::Search},
    {"F6", Press(VK_F6, 0), Code::Translate},
    {"Shift+F5", Press(VK_F5, 0, Shift), Code::SearchAgain},
    {"Shift+F6", Press(VK_F6, 0, Shift), Code::TranslateAgain},
    {"Ctrl+F5", Press(VK_F5, 0, Ctrl), Code::ToggleCaseSensitivity},
    {"Ctrl+F6", Press(VK_F6, 0, Ctrl), Code::ToggleRegularExpressions},
    {"Home", Press(VK_HOME, 0), Code::LineStart},
    {"End", Press(VK_END, 0), Code::LineEnd},
    {"Ctrl+Home", Press(VK_HOME, 0, Ctrl), Code::WindowTop},
    {"Ctrl+End", Press(VK_END, 0, Ctrl), Code::WindowBottom},
    {"PgDn", Press(VK_NEXT, 0), Code::PageDown},
    {"PgUp", Press(VK_PRIOR, 0), Code::PageUp},
    {"Ctrl+PgDn", Press(VK_NEXT, 0, Ctrl), Code::BufferEnd},
    {"Ctrl+PgUp", Press(VK_PRIOR, 0, Ctrl), Code::BufferStart},
    {"Down", Press(VK_DOWN, 0), Code::CursorDown},
    {"Left", Press(VK_LEFT, 0), Code::CursorLeft},
    {"Right", Press(VK_RIGHT, 0), Code::CursorRight},
    {"Up", Press(VK_UP, 0), Code::CursorUp},
    {"Ctrl+Right", Press(VK_RIGHT, 0, Ctrl), Code::WordRight},
    {"Ctrl+Left", Press(VK_LEFT, 0, Ctrl), Code::WordLeft},
    {"Del", Press(VK_DELETE, 0), Code::Delete},
    {"keypad minus", Press(VK_SUBTRACT, '-'), Code::CutToScrap},
    {"keypad plus", Press(VK_ADD, '+'), Code::CopyToScrap},
    {"keypad star", Press(VK_MULTIPLY, '*'), Code::Undo},
    {"Ins", Press(VK_INSERT, 0), Code::PasteScrap},
    {"Ctrl+Ins", Press(VK_INSERT, 0, Ctrl), Code::CopyToClipboard},
    {"Shift+Ins", Press(VK_INSERT, 0, Shift), Code::PasteFromClipboard},
    {"Alt+Z", Press('Z', 'z', Alt), std::nullopt},
    {"Ctrl+Z", Press('Z', 0x1A, Ctrl), std::nullopt},
    {"Ctrl+X", Press('X', 0x18, Ctrl), Code::WindowsCut},
    {"Ctrl+C", Press('C', 0x03, Ctrl), Code::WindowsCopy},
    {"Ctrl+V", Press('V', 0x16, Ctrl), Code::WindowsPaste},

    // Which modifier counts: left Alt over Ctrl over Shift; Shift only with
    // keys that type no character, and with Tab.
    {"Alt+Shift+X", Press('X', 'X', Alt | Shift), Code::Exit},
    {"Ctrl+Alt+X", Press('X', 0x18, Alt | Ctrl), Code::Exit},
    {"Ctrl+Shift+Y", Press('Y', 0x19, Ctrl | Shift), Code::Redo},
    {"right Ctrl+Y", Press('Y', 0x19, RIGHT_CTRL_PRESSED), Code::Redo},
    {"Shift+Enter", Press(VK_RETURN, 0x0D, Shift), Code::NewLine},
    {"Shift+Backspace", Press(VK_BACK, 0x08, Shift), Code::Backspace},
    {"keypad minus with NumLock", Press(VK_SUBTRACT, '-', NUMLOCK_ON), Code::CutToScrap},
    {"keypad Enter", Press(VK_RETURN, 0x0D, ENHANCED_KEY), Code::NewLine},
    {"AltGr+F5", Press(VK_F5, 0, RIGHT_ALT_PRESSED), Code::Search},
    {"Ctrl+Shift+F5", Press(VK_F5, 0, Ctrl | Shift), Code::ToggleCaseSensitivity},

    // Keys the table does not bind.
    {"Shift+Down", Press(VK_DOWN, 0, Shift), std::nullopt},
    {"Alt+F5", Press(VK_F5, 0, Alt), std::nullopt},
    {"Ctrl+Tab", Press(VK_TAB, 0x09, Ctrl), std::nullopt},
    {"Ctrl+A", Press('A', 0x01, Ctrl), std::nullopt},
    {"Alt+J", Press('J', 'j', Alt), std::nullopt},
    {"Alt+O", Press('O', 'o', Alt), std::nullopt},
    {"Alt+P", Press('P', 'p', Alt), std::nullopt},
    {"Alt+Q", Press('Q', 'q', Alt), std::nullopt},
    {"Alt+Y", Press('Y', 'y', Alt), std::nullopt},
    {"Shift alone", Press(VK_SHIFT, 0, Shift), std::nullopt},
    {"Alt alone", Press(VK_MENU, 0, Alt), std::nullopt},

    // Ordinary characters.
    {"main minus", Press(VK_OEM_MINUS, '-'), Code::InsertCharacter},
    {"Shift+A", Press('A', 'A', Shift), Code::InsertCharacter},
    {"AltGr+Q typing @", Press('Q', '@', RIGHT_ALT_PRESSED | Ctrl), Code::InsertCharacter},
};

// GetKey takes no terminal as an argument, so a press reaches it through the headless terminal
// that the fixture holds. The rows run in one test and share that terminal.
class KeyTableCommandsTest : public ::testing::Test {
protected:
    // The command a key press gives, or none when it does nothing.
    std::optional<Code> CommandOf(const InputRecord& press) {
        // One press per call: GetKey passes over presses that do nothing, so a second one in the
        // queue would answer for a swallowed first.
        terminal_.PushInput(press);
        const unsigned key = keyreading::GetKey();
        // Tested before KeyCommand because KeyStop stands for an event, not for a key with a
        // command. No row pushes a stop, so here it means that GetKey skipped the press and found
        // no more input.
        if (key == KeyStop) {
            return std::nullopt;  // swallowed: the input ran dry
        }
        // A typed character has a command too: '-' from the main keyboard comes back as
        // InsertCharacter, '-' from the keypad as CutToScrap.
        return KeyCommand(key);
    }

    support::HeadlessConsole terminal_{80, 25};
};

// The first row, Alt+A, already runs the input dry, yet the second expects BufferList. So the
// terminal has to take new input after a KeyStop.
TEST_F(KeyTableCommandsTest, EveryKeyGivesItsCommand) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<Code> command = CommandOf(row.press);
        // ASSERT ends the test here on a mismatch, since the comparison below reads both optionals
        // and may do so only if both are filled. The rows after a failed one are not run.
        ASSERT_EQ(command.has_value(), row.command.has_value());
        if (command) {
            // Cast to numbers so that a failure shows two readable values.
            EXPECT_EQ(static_cast<unsigned>(*command), static_cast<unsigned>(*row.command));
        }
    }
}

}  // namespace
