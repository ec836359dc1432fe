/*
 * Feeds terminal bytes and ready-made input records into a headless terminal and checks what comes
 * out at two levels. ReadKeyEvent shows a key press before the bindings apply, packed into a
 * number; GetKey shows the code after them and skips presses that do nothing. Both consume the
 * same input, so a case that checks both has to push its key twice. Input that has run dry reads
 * as a stop, which is how the tests see that a key was swallowed or that nothing is left over.
 * Pasted text travels apart from the key code and is fetched after it.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "support/HeadlessConsole.h"
#include "console/Keyboard.h"
#include "console/VirtualKeys.h"
#include "editor/CommandTable.h"
#include "editor/KeyBindings.h"
#include "editor/KeyReading.h"

namespace {

using keyreading::GetKey;
using keyreading::ReadKeyEvent;
// The value is 0x10002, above the 16-bit codes that ReadKeyEvent builds for keys, so a key cannot
// be mistaken for it.
constexpr unsigned KeyEventStop = keyreading::EventStop;

// Installs a headless terminal for one test and removes it afterwards.
class KeyboardTest : public ::testing::Test {
protected:
    // The cases of a test share this terminal, so input left over from one case would be read by
    // the next.
    support::HeadlessConsole terminal_{80, 25};
};

// The cast to unsigned char keeps a char above 0x7F from being sign-extended where char is signed:
// the byte 0xE9 stays 0xE9 and does not become 0xFFFFFFE9.
constexpr unsigned Character(char c) {
    return MakeCharacterKey(static_cast<unsigned char>(c));
}
// A bound key's code is the bare number, so this changes nothing; it marks the number as a command
// where it is compared, as in Command(31) for Alt+X.
constexpr unsigned Command(unsigned command) {
    return command;
}

// Looks at the tables alone and reads no input, so it needs no fixture and no terminal.
TEST(KeyTableShape, RowsKeysAndCommands) {
    std::set<std::pair<int, int>> keys;
    std::set<CommandCode> commands;
    for (const KeyBinding& row : DefaultKeyBindings) {
        SCOPED_TRACE(KeyName({row.modifier, row.key}));
        // A key bound twice would make its second row unreachable.
        EXPECT_TRUE(keys.insert({row.modifier, row.key}).second);
        EXPECT_NE(FindCommand(row.command), nullptr);
        // A set, so that a command bound to two keys counts once.
        commands.insert(row.command);
    }
    // The count has to follow when a row is added to or taken from the table. The two sizes hang
    // together: 57 keys, less the second keys of three commands, leave 54 commands, which is a
    // command table of 55 without typing.
    EXPECT_EQ(keys.size(), 57u);
    // Every command but typing has a key; three have two.
    EXPECT_EQ(commands.size(), CommandTable().size() - 1);

    // Three chords without a row must come back empty. Ctrl+V is the counter-check: it shows that
    // Find does not simply fail for everything.
    const KeyBindings bindings;
    EXPECT_EQ(bindings.Find({Key::Alt, 'J'}), std::nullopt);
    EXPECT_EQ(bindings.Find({Key::Shift, Key::Down}), std::nullopt);
    EXPECT_EQ(bindings.Find({Key::Alt, 'A'}), std::nullopt);
    EXPECT_EQ(bindings.Find({Key::Ctrl, 'V'}), CommandCode::WindowsPaste);
}

// How each key of the table arrives, as xterm and tmux send it while k runs
// (application cursor keys and keypad on, modifyOtherKeys level 1), and what
// it becomes. Swallowed keys end in KeyStop: the headless input has run dry.
struct ByteCase {
    const char* key;
    // A C string, so a sequence cannot contain a zero byte.
    const char* bytes;
    // The key is in the high byte and the modifier or character in the low one. Alt+A is 0x41 << 8
    // | 0x12 = 0x4112, plain a is 0x4161 with its character 0x61, and Tab is 0x0900 because its
    // character is left out.
    unsigned event;    // ReadKeyEvent
    // A small number for a bound key, a character key for one that types, and KeyStop for a
    // swallowed one.
    unsigned keyCode;  // GetKey
};

// Alt+A to Alt+F need their literal split after \x1b: a hex escape takes in as many hex digits as
// follow, so "\x1ba" would be a single escape of value 0x1BA. Letters beyond f end the escape by
// themselves, as in "\x1bj". Several rows can stand for one key: the four spellings of Home must
// all give 0x2400 and 49.
const ByteCase byteCases[] = {
    {"Alt+A",
     "\x1b"
     "a",
     0x4112, KeyStop},
    {"Alt+B",
     "\x1b"
     "b",
     0x4212, 2},
    {"Alt+C",
     "\x1b"
     "c",
     0x4312, 4},
    {"Alt+D",
     "\x1b"
     "d",
     0x4412, 6},
    {"Alt+E",
     "\x1b"
     "e",
     0x4512, 8},
    {"Alt+F",
     "\x1b"
     "f",
     0x4612, 9},
    {"Alt+G",
     "\x1b"
     "g",
     0x4712, 10},
    {"Alt+H",
     "\x1b"
     "h",
     0x4812, 11},
    {"Alt+I",
     "\x1b"
     "i",
     0x4912, 12},
    {"Alt+K",
     "\x1b"
     "k",
     0x4B12, 14},
    {"Alt+L",
     "\x1b"
     "l",
     0x4C12, 15},
    {"Alt+M",
     "\x1b"
     "m",
     0x4D12, 16},
    {"Alt+N",
     "\x1b"
     "n",
     0x4E12, 17},
    {"Alt+R",
     "\x1b"
     "r",
     0x5212, 21},
    {"Alt+S",
     "\x1b"
     "s",
     0x5312, 23},
    {"Alt+T",
     "\x1b"
     "t",
     0x5412, 24},
    {"Alt+U",
     "\x1b"
     "u",
     0x5512, 26},
    {"Alt+V",
     "\x1b"
     "v",
     0x5612, 28},
    {"Alt+W",
     "\x1b"
     "w",
     0x5712, 29},
    {"Alt+X",
     "\x1b"
     "x",
     0x5812, 31},
    {"Alt+Z",
     "\x1b"
     "z",
     0x5A12, KeyStop},
    {"Alt+Shift+X",
     "\x1b"
     "X",
     0x5812, 31},
    {"Ctrl+Alt+X", "\x1b\x18", 0x5812, 31},
    {"Ctrl+Y", "\x19", 0x5911, 33},
    {"Alt+minus", "\x1b-", 0xBD12, 34},
    {"Ctrl+minus xterm", "\x1b[27;5;45~", 0xBD11, 35},
    {"Ctrl+minus tmux", "\x1f", 0xBD11, 35},
    {"Ctrl+minus CSI u", "\x1b[45;5u", 0xBD11, 35},
    {"Backspace", "\x7f", 0x0808, 36},
    {"Backspace as BS", "\x08", 0x0808, 36},
    {"Enter", "\r", 0x0D0D, 38},
    {"keypad Enter", "\x1bOM", 0x0D0D, 38},
    {"Esc", "\x1b", 0x1B1B, 40},
    {"Tab", "\t", 0x0900, 41},
    {"Shift+Tab", "\x1b[Z", 0x0910, 42},
    {"F5", "\x1b[15~", 0x7400, 23},
    {"F6", "\x1b[17~", 0x7500, 24},
    {"Shift+F5", "\x1b[15;2~", 0x7410, 43},
    {"Shift+F6", "\x1b[17;2~", 0x7510, 44},
    {"Ctrl+F5", "\x1b[15;5~", 0x7411, 45},
    {"Ctrl+F6", "\x1b[17;5~", 0x7511, 46},
    {"Home xterm", "\x1b[H", 0x2400, 49},
    {"Home xterm application", "\x1bOH", 0x2400, 49},
    {"Home tmux", "\x1b[1~", 0x2400, 49},
    {"Home rxvt", "\x1b[7~", 0x2400, 49},
    {"End xterm", "\x1b[F", 0x2300, 50},
    {"End xterm application", "\x1bOF", 0x2300, 50},
    {"End tmux", "\x1b[4~", 0x2300, 50},
    {"End rxvt", "\x1b[8~", 0x2300, 50},
    {"Ctrl+Home", "\x1b[1;5H", 0x2411, 52},
    {"Ctrl+End", "\x1b[1;5F", 0x2311, 53},
    {"PgDn", "\x1b[6~", 0x2200, 54},
    {"PgUp", "\x1b[5~", 0x2100, 55},
    {"Ctrl+PgDn", "\x1b[6;5~", 0x2211, 56},
    {"Ctrl+PgUp", "\x1b[5;5~", 0x2111, 57},
    {"Down", "\x1b[B", 0x2800, 58},
    {"Down application", "\x1bOB", 0x2800, 58},
    {"Left", "\x1b[D", 0x2500, 59},
    {"Left application", "\x1bOD", 0x2500, 59},
    {"Right", "\x1b[C", 0x2700, 60},
    {"Right application", "\x1bOC", 0x2700, 60},
    {"Up", "\x1b[A", 0x2600, 61},
    {"Up application", "\x1bOA", 0x2600, 61},
    {"Ctrl+Right", "\x1b[1;5C", 0x2711, 62},
    {"Ctrl+Left", "\x1b[1;5D", 0x2511, 63},
    {"Del", "\x1b[3~", 0x2E00, 65},
    {"keypad minus", "\x1bOm", 0x6D2D, 66},
    {"keypad plus", "\x1bOk", 0x6B2B, 67},
    {"keypad star", "\x1bOj", 0x6A2A, 26},
    {"Ins", "\x1b[2~", 0x2D00, 68},
    {"Ctrl+Ins", "\x1b[2;5~", 0x2D11, 69},
    {"Shift+Ins", "\x1b[2;2~", 0x2D10, 70},
    {"Ctrl+Z", "\x1a", 0x5A11, KeyStop},
    {"Ctrl+X", "\x18", 0x5811, 73},
    {"Ctrl+C", "\x03", 0x4311, 74},
    {"Ctrl+V", "\x16", 0x5611, 75},

    // Keys that are neither bound nor type a character are swallowed.
    {"Shift+Down", "\x1b[1;2B", 0x2810, KeyStop},
    {"Shift+Right application", "\x1b[1;2C", 0x2710, KeyStop},
    {"Alt+F5", "\x1b[15;3~", 0x7412, KeyStop},
    {"Ctrl+A", "\x01", 0x4111, KeyStop},
    {"Ctrl+Q", "\x11", 0x5111, KeyStop},
    {"Ctrl+Tab", "\x1b[9;5u", 0x0911, KeyStop},
    {"Alt+J", "\x1bj", 0x4A12, KeyStop},
    {"Alt+O", "\x1bo", 0x4F12, KeyStop},
    {"Alt+P", "\x1bp", 0x5012, KeyStop},
    {"Alt+Q", "\x1bq", 0x5112, KeyStop},
    {"Alt+Y", "\x1by", 0x5912, KeyStop},
    {"F1", "\x1bOP", 0x7000, KeyStop},

    // Ordinary characters.
    {"a", "a", 0x4161, Character('a')},
    {"Shift+A", "A", 0x4141, Character('A')},
    {"minus", "-", 0xBD2D, Character('-')},
    {"space", " ", 0x2020, Character(' ')},
};

TEST_F(KeyboardTest, TerminalBytesReachTheirCommands) {
    for (const ByteCase& c : byteCases) {
        SCOPED_TRACE(c.key);
        terminal_.PushBytes(c.bytes);
        EXPECT_EQ(ReadKeyEvent(), c.event);
        // A sequence that was cut short would leave its tail behind as typed characters, and this
        // second read would return the first of them.
        EXPECT_EQ(ReadKeyEvent(), KeyEventStop) << "one key per sequence";

        // The bytes are pushed again because ReadKeyEvent has consumed the first copy. This also
        // relies on the terminal taking new input after it ran dry.
        terminal_.PushBytes(c.bytes);
        EXPECT_EQ(GetKey(), c.keyCode);
        // GetKey returns at the first key that does something, so unread input would not show in
        // its result and would spill into the next case.
        EXPECT_EQ(terminal_.PendingInput(), 0u);
    }
}

// A single GetKey call has to pass over seven entries that do nothing before it reaches x.
TEST_F(KeyboardTest, SwallowedKeysWaitForTheNextOne) {
    terminal_.PushBytes("\x1b[1;2B");  // Shift+Down
    terminal_.PushBytes("\x1bq");      // Alt+Q
    terminal_.PushBytes("\x1b[99~");   // unknown: never typed
    // The modifiers alone are pushed as records, since the byte sequences in the table above have
    // none for them.
    terminal_.PushKey(VK_SHIFT, 0, SHIFT_PRESSED);
    terminal_.PushKey(VK_CONTROL, 0, LEFT_CTRL_PRESSED);
    terminal_.PushKey(VK_MENU, 0, LEFT_ALT_PRESSED);
    // Ctrl+Tab carries the character '\t' and still must not be typed.
    terminal_.PushKey(VK_TAB, '\t', LEFT_CTRL_PRESSED);
    terminal_.PushBytes("x");
    EXPECT_EQ(GetKey(), Character('x'));
    // The x was the last input and is delivered once.
    EXPECT_EQ(GetKey(), KeyStop);
}

// The same two bytes mean different things depending on how they arrive: in one push they are
// Alt+X, in two pushes Esc and then x. The break between two PushBytes calls plays the part of the
// delay, so joining the calls would change what is tested.
TEST_F(KeyboardTest, AltFollowedByAKeyVersusEscThenTheKey) {
    terminal_.PushBytes(
        "\x1b"
        "x");
    EXPECT_EQ(GetKey(), Command(31));
    // Esc on its own (the delay passed), then x.
    terminal_.PushBytes("\x1b");
    // Must stay a push of its own; together with the Esc before it, it would read as Alt+X.
    terminal_.PushBytes("x");
    EXPECT_EQ(GetKey(), Command(40));
    EXPECT_EQ(GetKey(), Character('x'));
    // Esc pressed twice.
    terminal_.PushBytes("\x1b");
    terminal_.PushBytes("\x1b");
    EXPECT_EQ(GetKey(), Command(40));
    EXPECT_EQ(GetKey(), Command(40));
}

// Uses records instead of bytes, which allows modifier states such as left and right Alt to be set
// directly and told apart.
TEST_F(KeyboardTest, EventEncodingFollowsTheOrderOfTests) {
    struct Case {
        const char* name;
        InputRecord record;
        unsigned event;
        unsigned key;
    };
    // The low byte shows which test won. Left Alt+Ctrl+S comes with the character 0x13 but gives
    // 0x5312, as Alt's 0x12 replaces it; AltGr+Q has no modifier left and keeps '@', giving
    // 0x5140. Shift alone and Alt alone end in 00, while Ctrl alone gives 0x1111. U+2588 does not
    // fit the low byte and becomes 0xFF there, but GetKey still returns the full character.
    const Case cases[] = {
        // Left Alt wins over everything, also with Shift or Ctrl held.
        {"left Alt", InputRecord::Key('S', 's', LEFT_ALT_PRESSED), 0x5312, 23},
        {"left Alt+Shift", InputRecord::Key('S', 'S', LEFT_ALT_PRESSED | SHIFT_PRESSED), 0x5312, 23},
        {"left Alt+Ctrl", InputRecord::Key('S', 0x13, LEFT_ALT_PRESSED | LEFT_CTRL_PRESSED), 0x5312, 23},
        {"left and right Alt", InputRecord::Key('S', 's', LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED), 0x5312, 23},
        // AltGr types its character, never an Alt command.
        {"AltGr+Q types @", InputRecord::Key('Q', '@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED), 0x5140, Character('@')},
        {"AltGr+S with no character", InputRecord::Key('S', 0, RIGHT_ALT_PRESSED), 0x5300, KeyStop},
        {"Ctrl+Y", InputRecord::Key('Y', 0x19, RIGHT_CTRL_PRESSED), 0x5911, 33},
        {"Ctrl+Shift+Y", InputRecord::Key('Y', 0x19, LEFT_CTRL_PRESSED | SHIFT_PRESSED), 0x5911, 33},
        {"Ctrl+Tab", InputRecord::Key(VK_TAB, '\t', LEFT_CTRL_PRESSED), 0x0911, KeyStop},
        {"Tab", InputRecord::Key(VK_TAB, '\t'), 0x0900, 41},
        {"Shift+Tab", InputRecord::Key(VK_TAB, '\t', SHIFT_PRESSED), 0x0910, 42},
        {"Shift+F6", InputRecord::Key(VK_F6, 0, SHIFT_PRESSED), 0x7510, 44},
        {"Shift alone", InputRecord::Key(VK_SHIFT, 0, SHIFT_PRESSED), 0x1000, KeyStop},
        {"Ctrl alone", InputRecord::Key(VK_CONTROL, 0, LEFT_CTRL_PRESSED), 0x1111, KeyStop},
        {"Alt alone", InputRecord::Key(VK_MENU, 0, LEFT_ALT_PRESSED), 0x1200, KeyStop},
        {"Shift+A", InputRecord::Key('A', 'A', SHIFT_PRESSED), 0x4141, Character('A')},
        {"Enter of the keypad", InputRecord::Key(VK_RETURN, '\r', ENHANCED_KEY), 0x0D0D, 38},
        {"keypad Down, NumLock off", InputRecord::Key(VK_DOWN, 0), 0x2800, 58},
        {"keypad minus", InputRecord::Key(VK_SUBTRACT, '-', NUMLOCK_ON), 0x6D2D, 66},
        {"main minus", InputRecord::Key(VK_OEM_MINUS, '-'), 0xBD2D, Character('-')},
        {"national character", InputRecord::Key(VK_OEM_7, U'\u00e4'), 0xDEE4, MakeCharacterKey(U'\u00e4')},
        {"character beyond Latin-1", InputRecord::Key(0, U'\u2588'), 0x00FF, MakeCharacterKey(U'\u2588')},
        {"no key and no character", InputRecord::Key(0, 0), 0x0000, KeyStop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        terminal_.PushInput(c.record);
        EXPECT_EQ(ReadKeyEvent(), c.event);
        // A second copy, because the read above used up the first.
        terminal_.PushInput(c.record);
        EXPECT_EQ(GetKey(), c.key);
        EXPECT_EQ(terminal_.PendingInput(), 0u);
    }
}

// The release comes first and carries an x, so if it were not dropped the first read would return
// x. The repeat count of 5 must still give one y, which the stop on the second read proves.
TEST_F(KeyboardTest, ReleasesAreDroppedAndRepeatsCountOnce) {
    InputRecord release = InputRecord::Key('X', 'x');
    release.keyDown = false;
    InputRecord repeat = InputRecord::Key('Y', 'y');
    repeat.repeatCount = 5;
    terminal_.PushInput(release);
    terminal_.PushInput(repeat);
    EXPECT_EQ(GetKey(), Character('y'));
    EXPECT_EQ(GetKey(), KeyStop);
}

TEST_F(KeyboardTest, CharactersFromUtf8) {
    struct Case {
        const char* bytes;
        unsigned key;
    };
    // The two-byte case C3 A9 decodes as 0x03 << 6 | 0x29 = 0xE9. C2 9B is well-formed too and
    // decodes to 0x9B, but as a control character it is swallowed, so GetKey runs into the end of
    // the input.
    static const Case cases[] = {
        {"\xc3\xa9", MakeCharacterKey(U'\u00e9')},              // é
        {"\xc3\x84", MakeCharacterKey(U'\u00c4')},              // Ä
        {"\xe2\x96\x88", MakeCharacterKey(U'\u2588')},          // full block
        {"\xe2\x82\xac", MakeCharacterKey(U'\u20ac')},          // the euro sign
        {"\xf0\x9f\x98\x80", MakeCharacterKey(U'\U0001F600')},  // an emoji
        {"\xc2\x9b", KeyStop},                                  // a C1 control types nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        terminal_.PushBytes(c.bytes);
        EXPECT_EQ(GetKey(), c.key);
    }
}

TEST_F(KeyboardTest, TypedAndPastedTextAsUtf8) {
    EXPECT_EQ(TypedCharacterText(U'a'), "a");
    EXPECT_EQ(TypedCharacterText(U'\u00e9'), "\xc3\xa9");
    EXPECT_EQ(TypedCharacterText(U'\u65e5'), "\xe6\x97\xa5");
    EXPECT_EQ(TypedCharacterText(U'\u20ac'), "\xe2\x82\xac");
    EXPECT_EQ(TypedCharacterText(U'\u009b'), "");  // a C1 control types nothing
    // The final byte 0xE9 has no continuation bytes and is not valid UTF-8 by itself; it must come
    // out as it went in, neither dropped nor replaced.
    EXPECT_EQ(PastedText("caf\xc3\xa9 \xe2\x82\xac\xe9"), "caf\xc3\xa9 \xe2\x82\xac\xe9");

    // A paste arrives in UTF-8 and is handed over exactly.
    terminal_.PushBytes("\x1b[200~\xc3\xa9t\xc3\xa9 \xe6\x97\xa5\x1b[201~");
    // GetKey reports just that a paste came; the text is fetched separately. The markers \x1b[200~
    // and \x1b[201~ around it are not part of that text.
    EXPECT_EQ(GetKey(), KeyPaste);
    EXPECT_EQ(TakePastedText(), "\xc3\xa9t\xc3\xa9 \xe6\x97\xa5");
}

// Four inputs are queued up front and must come out in the same order: a paste sent as bytes, a
// resize, a typed q, and a paste pushed as a record.
TEST_F(KeyboardTest, PasteResizeAndStopAreReportedAsSpecialCodes) {
    terminal_.SetResizeEvents(true);
    terminal_.PushBytes("\x1b[200~first line\rsecond\x1b[201~");
    terminal_.PushInput(InputRecord::Of(InputKind::Resize));
    terminal_.PushBytes("q");
    terminal_.PushInput(InputRecord::Paste("again"));

    const unsigned paste = GetKey();
    EXPECT_EQ(paste, KeyPaste);
    // A paste code handed to KeyCommand must land outside the range of real commands, so that it
    // cannot run one by accident.
    EXPECT_GE(static_cast<unsigned>(KeyCommand(paste)), CommandCount);
    const std::string text = TakePastedText();
    // The two lines are looked for separately, which leaves open what becomes of the carriage
    // return between them.
    EXPECT_NE(text.find("first line"), std::string::npos);
    EXPECT_NE(text.find("second"), std::string::npos);
    // Taking the text empties it, so a second call cannot deliver the same paste again.
    EXPECT_EQ(TakePastedText(), "");

    EXPECT_EQ(GetKey(), KeyResize);
    EXPECT_EQ(GetKey(), Character('q'));
    EXPECT_EQ(GetKey(), KeyPaste);
    EXPECT_EQ(TakePastedText(), "again");
    // The input is dead from here on; every read says so again.
    EXPECT_EQ(GetKey(), KeyStop);
    EXPECT_EQ(GetKey(), KeyStop);
    // A newly made Keyboard meets the same end of input, so the stop does not depend on the reader
    // that saw it first.
    Keyboard keyboard;
    EXPECT_EQ(keyboard.ReadKey().kind, KeyPress::Kind::Stop);
}

// Does without the fixture, which would install a terminal. GetKey loops until a press translates
// to something, so a missing terminal has to produce a stop; otherwise this call would not return.
TEST(KeyboardWithoutTerminal, ReportsStop) {
    SetTerminal(nullptr);
    EXPECT_EQ(GetKey(), KeyStop);
}

}  // namespace
