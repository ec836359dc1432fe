// The keys of the key table as the Linux console sends them while k runs
// (cursor keys and keypad in application mode), decoded as the terminal
// decodes them under TERM=linux and read back through GetKey.
//
// The headless terminal's own decoder knows no TERM, so the bytes are
// decoded here with the variant that TERM=linux selects and the records are
// pushed into the headless terminal.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/HeadlessConsole.h"
#include "console/KeyDecoder.h"
#include "console/Keyboard.h"
#include "editor/KeyReading.h"

namespace {

using keyreading::GetKey;

class LinuxConsoleKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* term = std::getenv("TERM");
        hadTerm_ = term != nullptr;
        if (term)
            oldTerm_ = term;
        setenv("TERM", "linux", 1);
    }
    void TearDown() override {
        if (hadTerm_)
            setenv("TERM", oldTerm_.c_str(), 1);
        else
            unsetenv("TERM");
    }

    // The key codes GetKey returns for the bytes, until the input runs dry.
    std::vector<unsigned> Keys(const std::string& bytes) {
        KeyDecoder decoder(terminal_.GetGlyphs(), KeyVariantOf(std::getenv("TERM")));
        std::vector<InputRecord> records;
        decoder.Feed(bytes, records);
        if (decoder.Pending())
            decoder.Timeout(records);
        for (const InputRecord& record : records)
            terminal_.PushInput(record);
        std::vector<unsigned> keys;
        for (unsigned key = GetKey(); key != KeyStop; key = GetKey())
            keys.push_back(key);
        return keys;
    }

    support::HeadlessConsole terminal_{80, 25};
    bool hadTerm_ = false;
    std::string oldTerm_;
};

struct Case {
    const char* key;
    const char* bytes;
    unsigned keyCode;
};

constexpr unsigned Command(CommandCode code) {
    return static_cast<unsigned>(code);
}
// A key that does nothing.
constexpr unsigned Nothing = KeyStop;

void Check(const std::vector<unsigned>& seen, unsigned wanted) {
    if (wanted == Nothing) {
        EXPECT_TRUE(seen.empty());
        return;
    }
    ASSERT_EQ(seen.size(), 1u) << "one key code";
    EXPECT_EQ(seen[0], wanted);
}

TEST_F(LinuxConsoleKeysTest, KeysOfTheKeyTable) {
    static const Case cases[] = {
        // Function keys: F1 to F5 have a form of their own, the shifted
        // ones are numbered on from F13.
        {"F5", "\x1b[[E", Command(CommandCode::Search)},
        {"F6", "\x1b[17~", Command(CommandCode::Translate)},
        {"Shift+F5", "\x1b[31~", Command(CommandCode::SearchAgain)},
        {"Shift+F6", "\x1b[32~", Command(CommandCode::TranslateAgain)},
        // Editing and cursor keys.
        {"Home", "\x1b[1~", Command(CommandCode::LineStart)},
        {"End", "\x1b[4~", Command(CommandCode::LineEnd)},
        {"Ins", "\x1b[2~", Command(CommandCode::PasteScrap)},
        {"Del", "\x1b[3~", Command(CommandCode::Delete)},
        {"PgUp", "\x1b[5~", Command(CommandCode::PageUp)},
        {"PgDn", "\x1b[6~", Command(CommandCode::PageDown)},
        {"Up", "\x1bOA", Command(CommandCode::CursorUp)},
        {"Down", "\x1bOB", Command(CommandCode::CursorDown)},
        {"Right", "\x1bOC", Command(CommandCode::CursorRight)},
        {"Left", "\x1bOD", Command(CommandCode::CursorLeft)},
        {"Up, cursor keys in normal mode", "\x1b[A", Command(CommandCode::CursorUp)},
        {"keypad Enter", "\x1bOM", Command(CommandCode::NewLine)},
        // Control bytes.
        {"Backspace", "\x7f", Command(CommandCode::Backspace)},
        {"Enter", "\r", Command(CommandCode::NewLine)},
        {"Tab", "\t", Command(CommandCode::Tab)},
        {"Esc", "\x1b", Command(CommandCode::Escape)},
        {"Ctrl+minus", "\x1f", Command(CommandCode::CloseBuffer)},
        {"Ctrl+Y", "\x19", Command(CommandCode::Redo)},
        {"Ctrl+X", "\x18", Command(CommandCode::WindowsCut)},
        {"Ctrl+C", "\x03", Command(CommandCode::WindowsCopy)},
        {"Ctrl+V", "\x16", Command(CommandCode::WindowsPaste)},
        {"Ctrl+Z", "\x1a", Nothing},
        // Alt sends ESC before the key.
        {"Alt+A",
         "\x1b"
         "a",
         Nothing},
        {"Alt+B",
         "\x1b"
         "b",
         Command(CommandCode::BufferList)},
        {"Alt+C",
         "\x1b"
         "c",
         Command(CommandCode::MarkColumns)},
        {"Alt+D",
         "\x1b"
         "d",
         Command(CommandCode::DeleteLine)},
        {"Alt+E",
         "\x1b"
         "e",
         Command(CommandCode::EditFile)},
        {"Alt+F",
         "\x1b"
         "f",
         Command(CommandCode::ShowFileName)},
        {"Alt+G",
         "\x1b"
         "g",
         Command(CommandCode::GoToLine)},
        {"Alt+H",
         "\x1b"
         "h",
         Command(CommandCode::Help)},
        {"Alt+I",
         "\x1b"
         "i",
         Command(CommandCode::ToggleInsertMode)},
        {"Alt+K",
         "\x1b"
         "k",
         Command(CommandCode::DeleteToEndOfLine)},
        {"Alt+L",
         "\x1b"
         "l",
         Command(CommandCode::MarkLines)},
        {"Alt+M",
         "\x1b"
         "m",
         Command(CommandCode::MarkCharacters)},
        {"Alt+N",
         "\x1b"
         "n",
         Command(CommandCode::NextBuffer)},
        {"Alt+R",
         "\x1b"
         "r",
         Command(CommandCode::InsertFile)},
        {"Alt+S",
         "\x1b"
         "s",
         Command(CommandCode::Search)},
        {"Alt+T",
         "\x1b"
         "t",
         Command(CommandCode::Translate)},
        {"Alt+U",
         "\x1b"
         "u",
         Command(CommandCode::Undo)},
        {"Alt+V",
         "\x1b"
         "v",
         Command(CommandCode::ShowVersion)},
        {"Alt+W",
         "\x1b"
         "w",
         Command(CommandCode::WriteBuffer)},
        {"Alt+X",
         "\x1b"
         "x",
         Command(CommandCode::Exit)},
        {"Alt+Z",
         "\x1b"
         "z",
         Nothing},
        {"Alt+minus", "\x1b-", Command(CommandCode::PreviousBuffer)},
        // Characters; the keypad's digits in application mode type digits.
        {"minus of the main keyboard", "-", MakeCharacterKey('-')},
        {"keypad 7", "\x1bOw", MakeCharacterKey('7')},
        {"e acute", "\xc3\xa9", MakeCharacterKey(U'\u00e9')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Check(Keys(c.bytes), c.keyCode);
    }
}

TEST_F(LinuxConsoleKeysTest, KeypadOperatorsAndShiftTab) {
    static const Case cases[] = {
        {"keypad plus", "\x1bOl", Command(CommandCode::CopyToScrap)},
        {"keypad minus", "\x1bOS", Command(CommandCode::CutToScrap)},
        {"keypad star", "\x1bOR", Command(CommandCode::Undo)},
        {"Shift+Tab", "\x1b\t", Command(CommandCode::ShiftTab)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Check(Keys(c.bytes), c.keyCode);
    }
}

}  // namespace
