// Terminal bytes to input records: the forms xterm, tmux, rxvt and the Linux
// console send, Alt against Esc, UTF-8, swallowed sequences and paste.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "console/Glyphs.h"
#include "console/KeyDecoder.h"
#include "console/VirtualKeys.h"

namespace {

// Short forms of the state bits, so that a table row can combine them with | and still fit on a
// line.
constexpr uint32_t SHIFT = SHIFT_PRESSED;
constexpr uint32_t CTRL = LEFT_CTRL_PRESSED;
constexpr uint32_t ALT = LEFT_ALT_PRESSED;
constexpr uint32_t ENH = ENHANCED_KEY;

// The expected half of a table row. It has no field for key up, because the decoder is expected to
// report presses only.
struct Key {
    uint16_t virtualKey;
    char32_t character;  // Unicode
    uint32_t state;
};

// Records are compared through this text so that a failure prints readable keys. A field that
// isn't printed here is not checked by the table tests.
std::string Describe(const InputRecord& r) {
    char text[96];
    switch (r.kind) {
    case InputKind::Key:
        // The widths are minimums, not limits: 0x0D prints as 0D, while 0x1F600 prints in full as
        // 1F600.
        std::snprintf(text, sizeof text, "key vk=%02X ch=%02X state=%03X%s", r.virtualKey,
                      static_cast<unsigned>(r.character), r.controlKeyState, r.keyDown ? "" : " up");
        return text;
    case InputKind::Paste: return "paste \"" + r.text + "\"";
    case InputKind::Resize: return "resize";
    case InputKind::Stop: return "stop";
    // Mouse records have more to show than a key, so their own stream operator writes them.
    case InputKind::Mouse: {
        std::ostringstream out;
        out << r;
        return out.str();
    }
    }
    // The switch has no default; a kind without a case of its own ends up here.
    return "?";
}

// Each record ends with "; ", including the last, so expected strings written by hand need it too.
// No records give an empty string, which is how the tests say that nothing was typed.
std::string Describe(const std::vector<InputRecord>& records) {
    std::string out;
    for (const InputRecord& r : records)
        out += Describe(r) + "; ";
    return out;
}

// Expected keys become real records and go through the same formatter as the decoded ones, so a
// difference in the text is a difference in the records.
std::string Describe(const std::vector<Key>& keys) {
    std::vector<InputRecord> records;
    for (const Key& k : keys)
        records.push_back(InputRecord::Key(k.virtualKey, k.character, k.state));
    return Describe(records);
}

// Decodes bytes as they would arrive in one read, then lets the escape
// delay pass.
std::vector<InputRecord> Decode(const std::string& bytes) {
    // The glyph table doesn't change and is built once for all calls, whereas the decoder is new
    // each time so that no half-read sequence passes from one case to the next.
    static const Glyphs glyphs(437);
    KeyDecoder decoder(glyphs);
    std::vector<InputRecord> out;
    decoder.Feed(bytes, out);
    // Only bytes that wait for the escape delay are forced out. An open paste does not count as
    // pending, so from here it would yield no record at all.
    if (decoder.Pending())
        decoder.Timeout(out);
    return out;
}

// An empty list of keys means that the bytes must be swallowed without a trace.
struct Case {
    const char* name;
    std::string bytes;
    std::vector<Key> keys;
};

// The check is an EXPECT, so one failing row doesn't hide the rows after it, and the trace names
// the row.
void RunCases(const Case* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(Describe(cases[i].keys), Describe(Decode(cases[i].bytes)));
    }
}

TEST(KeyDecoder, CharactersAndControlBytes) {
    // The virtual key is the one that types the character on a US keyboard, so a star becomes 8
    // with Shift. A control byte plus 0x40 gives its letter: 0x16 is V. Bytes 0x08, 0x09 and 0x0D
    // are keys of their own instead, while 0x0A stays Ctrl+J. DEL reports the character 0x08, the
    // same as BS. The NUL byte needs the counted string, since a literal would end before it.
    static const Case cases[] = {
        {"letter", "a", {{'A', 'a', 0}}},
        {"shifted letter", "A", {{'A', 'A', SHIFT}}},
        {"digit", "7", {{'7', '7', 0}}},
        {"main minus", "-", {{VK_OEM_MINUS, '-', 0}}},
        {"main star is Shift+8", "*", {{'8', '*', SHIFT}}},
        {"main plus", "+", {{VK_OEM_PLUS, '+', SHIFT}}},
        {"space", " ", {{VK_SPACE, ' ', 0}}},
        {"Ctrl+A", "\x01", {{'A', 0x01, CTRL}}},
        {"Ctrl+C", "\x03", {{'C', 0x03, CTRL}}},
        {"Ctrl+V", "\x16", {{'V', 0x16, CTRL}}},
        {"Ctrl+X", "\x18", {{'X', 0x18, CTRL}}},
        {"Ctrl+Y", "\x19", {{'Y', 0x19, CTRL}}},
        {"Ctrl+Z", "\x1a", {{'Z', 0x1A, CTRL}}},
        {"Ctrl+S and Ctrl+Q", "\x13\x11", {{'S', 0x13, CTRL}, {'Q', 0x11, CTRL}}},
        {"Ctrl+J (line feed)", "\n", {{'J', 0x0A, CTRL}}},
        {"Ctrl+_ is Ctrl+minus", "\x1f", {{VK_OEM_MINUS, 0x1F, CTRL}}},
        {"Ctrl+Space", std::string(1, '\0'), {{VK_SPACE, 0, CTRL}}},
        {"Tab", "\t", {{VK_TAB, 0x09, 0}}},
        {"Enter", "\r", {{VK_RETURN, 0x0D, 0}}},
        {"Backspace DEL", "\x7f", {{VK_BACK, 0x08, 0}}},
        {"Backspace BS", "\x08", {{VK_BACK, 0x08, 0}}},
        {"several in one read", "ab\r", {{'A', 'a', 0}, {'B', 'b', 0}, {VK_RETURN, 0x0D, 0}}},
    };
    RunCases(cases, std::size(cases));
}

TEST(KeyDecoder, AltAgainstEsc) {
    // ESC before a character in the same read means Alt; alone, it is the Esc key once the delay
    // has passed. Of two ESCs the first is a key, unless a whole sequence follows: ESC ESC [A is
    // Alt+Up. Some literals are split because a hex escape takes in every hex digit behind it:
    // "\x1ba" would be one number, while "\x1bx" ends before the x.
    static const Case cases[] = {
        {"lone ESC after the delay", "\x1b", {{VK_ESCAPE, 0x1B, 0}}},
        {"Alt+a",
         "\x1b"
         "a",
         {{'A', 'a', ALT}}},
        {"Alt+Shift+A",
         "\x1b"
         "A",
         {{'A', 'A', ALT | SHIFT}}},
        {"Alt+X", "\x1bx", {{'X', 'x', ALT}}},
        {"Alt+minus", "\x1b-", {{VK_OEM_MINUS, '-', ALT}}},
        {"Alt+Ctrl+A", "\x1b\x01", {{'A', 0x01, ALT | CTRL}}},
        {"Alt+[ after the delay", "\x1b[", {{VK_OEM_4, '[', ALT}}},
        {"Alt+Shift+O after the delay", "\x1bO", {{'O', 'O', ALT | SHIFT}}},
        {"Esc twice", "\x1b\x1b", {{VK_ESCAPE, 0x1B, 0}, {VK_ESCAPE, 0x1B, 0}}},
        {"Esc then Alt+a",
         "\x1b\x1b"
         "a",
         {{VK_ESCAPE, 0x1B, 0}, {'A', 'a', ALT}}},
        {"Alt+Up, rxvt", "\x1b\x1b[A", {{VK_UP, 0, ALT | ENH}}},
        {"Alt+Up, xterm", "\x1b[1;3A", {{VK_UP, 0, ALT | ENH}}},
        {"Alt+F5", "\x1b[15;3~", {{VK_F5, 0, ALT}}},
        {"Alt+e-acute", "\x1b\xc3\xa9", {{0, 0xE9, ALT}}},
        {"Esc by the kitty protocol", "\x1b[27u", {{VK_ESCAPE, 0x1B, 0}}},
        {"Alt+a by the kitty protocol", "\x1b[97;3u", {{'A', 'a', ALT}}},
    };
    RunCases(cases, std::size(cases));
}

TEST(KeyDecoder, CursorAndEditingKeys) {
    // In the xterm forms the second number is one plus the modifier bits: Shift 1, Alt 2, Ctrl 4,
    // so 5 is Ctrl and 2 is Shift. rxvt changes the final byte instead: ^ for Ctrl, $ for Shift, a
    // lower-case letter for a shifted arrow. Every form of a key must end in the same record. The
    // enhanced bit marks the cursor and editing block; Tab and keypad 5 don't carry it.
    static const Case cases[] = {
        {"Up", "\x1b[A", {{VK_UP, 0, ENH}}},
        {"Down, application mode", "\x1bOB", {{VK_DOWN, 0, ENH}}},
        {"Right", "\x1b[C", {{VK_RIGHT, 0, ENH}}},
        {"Left, application mode", "\x1bOD", {{VK_LEFT, 0, ENH}}},
        {"Shift+Down", "\x1b[1;2B", {{VK_DOWN, 0, SHIFT | ENH}}},
        {"Shift+Down, rxvt", "\x1b[b", {{VK_DOWN, 0, SHIFT | ENH}}},
        {"Ctrl+Right", "\x1b[1;5C", {{VK_RIGHT, 0, CTRL | ENH}}},
        {"Ctrl+Left", "\x1b[1;5D", {{VK_LEFT, 0, CTRL | ENH}}},
        {"Ctrl+Right, rxvt", "\x1bOc", {{VK_RIGHT, 0, CTRL | ENH}}},
        {"Ctrl+Left, old SS3 form", "\x1bO5D", {{VK_LEFT, 0, CTRL | ENH}}},
        {"Home, xterm", "\x1b[H", {{VK_HOME, 0, ENH}}},
        {"Home, xterm application mode", "\x1bOH", {{VK_HOME, 0, ENH}}},
        {"Home, tmux", "\x1b[1~", {{VK_HOME, 0, ENH}}},
        {"Home, rxvt", "\x1b[7~", {{VK_HOME, 0, ENH}}},
        {"End, xterm", "\x1b[F", {{VK_END, 0, ENH}}},
        {"End, xterm application mode", "\x1bOF", {{VK_END, 0, ENH}}},
        {"End, tmux", "\x1b[4~", {{VK_END, 0, ENH}}},
        {"End, rxvt", "\x1b[8~", {{VK_END, 0, ENH}}},
        {"Ctrl+Home", "\x1b[1;5H", {{VK_HOME, 0, CTRL | ENH}}},
        {"Ctrl+Home, tmux form", "\x1b[1;5~", {{VK_HOME, 0, CTRL | ENH}}},
        {"Ctrl+Home, rxvt", "\x1b[7^", {{VK_HOME, 0, CTRL | ENH}}},
        {"Ctrl+End", "\x1b[1;5F", {{VK_END, 0, CTRL | ENH}}},
        {"Ctrl+End, rxvt", "\x1b[8^", {{VK_END, 0, CTRL | ENH}}},
        {"PgUp", "\x1b[5~", {{VK_PRIOR, 0, ENH}}},
        {"PgDn", "\x1b[6~", {{VK_NEXT, 0, ENH}}},
        {"Ctrl+PgUp", "\x1b[5;5~", {{VK_PRIOR, 0, CTRL | ENH}}},
        {"Ctrl+PgDn", "\x1b[6;5~", {{VK_NEXT, 0, CTRL | ENH}}},
        {"Ctrl+PgDn, rxvt", "\x1b[6^", {{VK_NEXT, 0, CTRL | ENH}}},
        {"Ins", "\x1b[2~", {{VK_INSERT, 0, ENH}}},
        {"Ctrl+Ins", "\x1b[2;5~", {{VK_INSERT, 0, CTRL | ENH}}},
        {"Shift+Ins", "\x1b[2;2~", {{VK_INSERT, 0, SHIFT | ENH}}},
        {"Shift+Ins, rxvt", "\x1b[2$", {{VK_INSERT, 0, SHIFT | ENH}}},
        {"Del", "\x1b[3~", {{VK_DELETE, 0, ENH}}},
        {"Shift+Tab", "\x1b[Z", {{VK_TAB, 0x09, SHIFT}}},
        {"keypad 5 without NumLock", "\x1b[E", {{VK_CLEAR, 0, 0}}},
    };
    RunCases(cases, std::size(cases));
}

TEST(KeyDecoder, FunctionKeys) {
    // The numbers have a gap: 15 is F5 but 17 is F6. Shift+F3 ends in R like a cursor position
    // report, so the parameters have to tell them apart: 1;2R is the key, while 12;40R is
    // swallowed in a later test. The Linux console puts a second bracket before its letter, which
    // must not be taken for the end of the sequence.
    static const Case cases[] = {
        {"F1, SS3", "\x1bOP", {{VK_F1, 0, 0}}},
        {"F1, rxvt", "\x1b[11~", {{VK_F1, 0, 0}}},
        {"Shift+F1", "\x1b[1;2P", {{VK_F1, 0, SHIFT}}},
        {"F3 of the kitty protocol", "\x1b[13~", {{VK_F3, 0, 0}}},
        {"Shift+F3", "\x1b[1;2R", {{VK_F3, 0, SHIFT}}},
        {"F5", "\x1b[15~", {{VK_F5, 0, 0}}},
        {"F6", "\x1b[17~", {{VK_F6, 0, 0}}},
        {"Shift+F5", "\x1b[15;2~", {{VK_F5, 0, SHIFT}}},
        {"Shift+F6", "\x1b[17;2~", {{VK_F6, 0, SHIFT}}},
        {"Ctrl+F5", "\x1b[15;5~", {{VK_F5, 0, CTRL}}},
        {"Ctrl+F5, rxvt", "\x1b[15^", {{VK_F5, 0, CTRL}}},
        {"F12", "\x1b[24~", {{VK_F12, 0, 0}}},
        {"F5, Linux console", "\x1b[[E", {{VK_F5, 0, 0}}},
        {"F1, Linux console", "\x1b[[A", {{VK_F1, 0, 0}}},
    };
    RunCases(cases, std::size(cases));
}

TEST(KeyDecoder, ShiftedFunctionKeysOfRxvtAndTheLinuxConsole) {
    // The same bytes mean different keys on different terminals, so the terminal's name is part of
    // the case.
    struct VariantCase {
        const char* term;
        std::string bytes;
        Key key;
    };
    // 28~ is Shift+F5 for rxvt but F15 for xterm, and 31~ is Shift+F5 on the Linux console but F17
    // in tmux. The Shift implied by the number adds to the one given by the final byte: rxvt's 28^
    // is Shift and Ctrl together. Numbers below the shifted range, such as 15, stay plain.
    static const VariantCase cases[] = {
        {"rxvt-unicode-256color", "\x1b[28~", {VK_F5, 0, SHIFT}},
        {"rxvt", "\x1b[29~", {VK_F6, 0, SHIFT}},
        {"rxvt", "\x1b[28^", {VK_F5, 0, SHIFT | CTRL}},
        {"rxvt", "\x1b[15~", {VK_F5, 0, 0}},
        {"linux", "\x1b[31~", {VK_F5, 0, SHIFT}},
        {"linux", "\x1b[32~", {VK_F6, 0, SHIFT}},
        {"linux", "\x1b[25~", {VK_F1, 0, SHIFT}},
        {"xterm-256color", "\x1b[28~", {VK_F15, 0, 0}},
        {"tmux-256color", "\x1b[31~", {VK_F17, 0, 0}},
    };
    const Glyphs glyphs(437);
    for (const VariantCase& c : cases) {
        // The trace leaves out the leading ESC so that printing a failure doesn't send a live
        // sequence to the terminal.
        SCOPED_TRACE(std::string(c.term) + " " + c.bytes.substr(1));
        KeyDecoder decoder(glyphs, KeyVariantOf(c.term));
        std::vector<InputRecord> out;
        // There is no timeout call here: a complete sequence has to give its key at once.
        decoder.Feed(c.bytes, out);
        EXPECT_EQ(Describe({c.key}), Describe(out));
    }
    // Without a terminal name the xterm meanings apply.
    EXPECT_EQ(KeyVariant::Xterm, KeyVariantOf(nullptr));
}

// Every number of the "CSI n ~" form up to 40 against its key (0: none),
// alone and in rxvt's Shift form "CSI n $".
TEST(KeyDecoder, EveryTildeNumber) {
    // The index is the number in the sequence, eleven to a row: the second row starts at 11 with
    // F1, the third at 22 and the last at 33 with F19. Home and End appear twice, as 1 and 7 and
    // as 4 and 8.
    static const uint16_t keys[41] = {
        0,      VK_HOME, VK_INSERT, VK_DELETE, VK_END, VK_PRIOR, VK_NEXT, VK_HOME, VK_END, 0,      0,
        VK_F1,  VK_F2,   VK_F3,     VK_F4,     VK_F5,  0,        VK_F6,   VK_F7,   VK_F8,  VK_F9,  VK_F10,
        0,      VK_F11,  VK_F12,    VK_F13,    VK_F14, 0,        VK_F15,  VK_F16,  0,      VK_F17, VK_F18,
        VK_F19, VK_F20,  0,         0,         0,      0,        0,       0,
    };
    for (int n = 0; n <= 40; ++n) {
        if (n == 27)
            continue;  // modifyOtherKeys
        for (const char* form : {"~", "$"}) {
            const std::string bytes = "\x1b[" + std::to_string(n) + form;
            SCOPED_TRACE(bytes.substr(1));
            std::vector<Key> expected;
            // For a number without a key the list stays empty, so the test also proves that such a
            // sequence is swallowed whole.
            if (keys[n] != 0) {
                // The editing keys in the table have codes below VK_F1, so this one comparison
                // separates the keys that carry the enhanced bit from the function keys.
                const uint32_t enhanced = keys[n] < VK_F1 ? ENH : 0;
                expected.push_back({keys[n], 0, (*form == '$' ? SHIFT : 0) | enhanced});
            }
            EXPECT_EQ(Describe(expected), Describe(Decode(bytes)));
        }
    }
}

TEST(KeyDecoder, KeypadAndExtendedForms) {
    // Keypad keys keep their own virtual keys, so that keypad minus differs from main minus though
    // both type the same character. Slash and Enter carry the enhanced bit, which tells keypad
    // Enter from the main one. modifyOtherKeys sends 27;modifiers;code, CSI u sends
    // code;modifiers: 27;5;45 and 45;5 are both Ctrl+minus. Ctrl with a letter gives the control
    // character, y (121) becoming 0x19, but Ctrl+minus keeps its minus. The event number 3 is a
    // release and gives nothing.
    static const Case cases[] = {
        {"keypad minus", "\x1bOm", {{VK_SUBTRACT, '-', 0}}},
        {"keypad plus", "\x1bOk", {{VK_ADD, '+', 0}}},
        {"keypad star", "\x1bOj", {{VK_MULTIPLY, '*', 0}}},
        {"keypad slash", "\x1bOo", {{VK_DIVIDE, '/', ENH}}},
        {"keypad Enter", "\x1bOM", {{VK_RETURN, 0x0D, ENH}}},
        {"keypad 7", "\x1bOw", {{VK_NUMPAD7, '7', 0}}},
        {"keypad minus, kitty", "\x1b[57412u", {{VK_SUBTRACT, '-', 0}}},
        {"keypad Enter, kitty", "\x1b[57414u", {{VK_RETURN, 0x0D, ENH}}},
        {"Ctrl+minus, modifyOtherKeys", "\x1b[27;5;45~", {{VK_OEM_MINUS, '-', CTRL}}},
        {"Ctrl+minus, CSI u", "\x1b[45;5u", {{VK_OEM_MINUS, '-', CTRL}}},
        {"Ctrl+Shift+minus, modifyOtherKeys", "\x1b[27;6;95~", {{VK_OEM_MINUS, '_', CTRL | SHIFT}}},
        {"Ctrl+Y, CSI u", "\x1b[121;5u", {{'Y', 0x19, CTRL}}},
        {"Shift+a, CSI u", "\x1b[97;2u", {{'A', 'A', SHIFT}}},
        {"Ctrl+Tab, CSI u", "\x1b[9;5u", {{VK_TAB, 0x09, CTRL}}},
        {"Shift+Tab, CSI u", "\x1b[9;2u", {{VK_TAB, 0x09, SHIFT}}},
        {"Ctrl+Enter, modifyOtherKeys", "\x1b[27;5;13~", {{VK_RETURN, 0x0D, CTRL}}},
        {"Backspace, CSI u", "\x1b[127u", {{VK_BACK, 0x08, 0}}},
        {"e-acute, CSI u", "\x1b[233u", {{0, 0xE9, 0}}},
        {"key release, kitty", "\x1b[97;1:3u", {}},
    };
    RunCases(cases, std::size(cases));
}

TEST(KeyDecoder, Utf8AsUnicodeCharacters) {
    // Beyond ASCII the record carries the code point with virtual key 0, also for characters that
    // code page 437 lacks, such as the euro. Invalid input is dropped, but the byte that breaks a
    // sequence is read afresh: after C3 the a still arrives. Overlong forms must not decode, or C0
    // AF would pass for a slash and E0 80 9B for ESC.
    static const Case cases[] = {
        {"e-acute", "\xc3\xa9", {{0, 0xE9, 0}}},
        {"u-umlaut", "\xc3\xbc", {{0, 0xFC, 0}}},
        {"box drawing", "\xe2\x94\x82", {{0, 0x2502, 0}}},
        {"smiley glyph", "\xe2\x98\xba", {{0, 0x263A, 0}}},
        {"euro", "\xe2\x82\xac", {{0, 0x20AC, 0}}},
        {"wide character", "\xe6\x97\xa5", {{0, 0x65E5, 0}}},
        {"four-byte character",
         "\xf0\x9f\x98\x80"
         "a",
         {{0, 0x1F600, 0}, {'A', 'a', 0}}},
        {"C1 control dropped",
         "\xc2\x9b"
         "a",
         {{'A', 'a', 0}}},
        {"surrogate dropped",
         "\xed\xa0\x80"
         "a",
         {{'A', 'a', 0}}},
        {"stray continuation byte dropped",
         "\xa9"
         "a",
         {{'A', 'a', 0}}},
        {"truncated sequence dropped",
         "\xc3"
         "a",
         {{'A', 'a', 0}}},
        {"overlong slash dropped", "\xc0\xaf", {}},
        {"overlong three-byte ESC dropped", "\xe0\x80\x9b", {}},
    };
    RunCases(cases, std::size(cases));
}

TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
    // The rule is that a sequence ends at its final byte whether it is known or not, so its tail
    // never shows up as typed text. A control byte in the middle drops the sequence but still
    // counts as a key itself. The old mouse report has three raw bytes after its M, here a space
    // and two exclamation marks, and they have to go with it. 200;1x is no paste start, as the
    // final byte is not a tilde.
    static const Case cases[] = {
        {"unknown tilde key", "\x1b[99~x", {{'X', 'x', 0}}},
        {"device attributes answer",
         "\x1b[>41;379;0c"
         "b",
         {{'B', 'b', 0}}},
        {"cursor position report", "\x1b[12;40R", {}},
        {"focus in and out", "\x1b[I\x1b[O", {}},
        {"intermediate byte",
         "\x1b[1 q"
         "c",
         {{'C', 'c', 0}}},
        {"unknown SS3",
         "\x1bOz"
         "d",
         {{'D', 'd', 0}}},
        {"unknown CSI u code", "\x1b[57358u", {}},
        {"broken by a control byte", "\x1b[1;\r", {{VK_RETURN, 0x0D, 0}}},
        {"broken sequence at the delay", "\x1b[1;5", {}},
        {"long parameter string", "\x1b[" + std::string(300, '1') + "~e", {{'E', 'e', 0}}},
        {"between keys", "a\x1b[200;1xb", {{'A', 'a', 0}, {'B', 'b', 0}}},
        {"old mouse report with its raw bytes", "\x1b[M !!x", {{'X', 'x', 0}}},
        {"SGR mouse report without its row", "\x1b[<0;3Mx", {{'X', 'x', 0}}},
    };
    RunCases(cases, std::size(cases));
}

TEST(KeyDecoder, KittyAnswerSwitchesTheProtocolOn) {
    const Glyphs glyphs(437);
    KeyDecoder decoder(glyphs);
    std::vector<InputRecord> out;
    // The protocol counts as off until the terminal answers; the answer itself sets the flag and
    // leaves no record.
    EXPECT_FALSE(decoder.KittyActive());
    decoder.Feed("\x1b[?1u", out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(decoder.KittyActive());
}

// The answers to the questions asked at start are taken in, never keys,
// and the keys around them stay.
TEST(KeyDecoder, AnswersOfTheTerminal) {
    const Glyphs glyphs(437);
    KeyDecoder decoder(glyphs);
    std::vector<InputRecord> out;
    // -1 stands for a mode that has had no usable answer, which keeps it apart from the states a
    // terminal reports.
    EXPECT_EQ(-1, decoder.ModeReport(2004));
    EXPECT_FALSE(decoder.DeviceAttributesSeen());
    // One read holds five answers between two keys: mode 2004 twice, mode 66, mode 25 without a
    // state, and the device attributes. Only the a and the b may come out as records.
    decoder.Feed("a\x1b[?2004;1$y\x1b[?66;2$y\x1b[?2004;4$y\x1b[?25$y\x1b[?1;2cb", out);
    EXPECT_EQ(Describe({{'A', 'a', 0}, {'B', 'b', 0}}), Describe(out));
    EXPECT_EQ(4, decoder.ModeReport(2004)) << "the last answer counts";
    EXPECT_EQ(2, decoder.ModeReport(66));
    EXPECT_EQ(-1, decoder.ModeReport(25)) << "an answer without its state";
    EXPECT_TRUE(decoder.DeviceAttributesSeen());
    // The device attributes answer also begins with a question mark, but its final byte is c, not
    // u, so it must not switch the protocol on.
    EXPECT_FALSE(decoder.KittyActive());
    // Five answers were fed, yet the count is four.
    EXPECT_EQ(4u, decoder.AnswerCount());
}

// Every key of the key table in the kitty keyboard protocol: as sent with
// flag 1 (which leaves text keys, Enter, Tab and Backspace as plain bytes)
// and with flags 1|8 (every key as an escape code), there also repeated
// (the same key again), released (nothing), with Num Lock on, and with and
// without the text field of flag 16.
TEST(KeyDecoder, KittyFormsOfEveryKey) {
    // One key with the pieces its escape code is built from. The byte strings for press, repeat,
    // release, Num Lock and text are put together from these fields further down, so a new key
    // needs only one row.
    struct KittyCase {
        std::string name;
        Key key;
        const char* flag1;  // the bytes with flag 1; null: the same as with 1|8, or no form of its own
        // For keys with a letter as final byte the code is 1, and it is left out when nothing
        // follows it.
        std::string code;   // with 1|8: CSI code ; modifiers final
        // As sent, that is one plus the modifier bits: 1 is none, 2 Shift, 3 Alt, 5 Ctrl, and 65
        // is Caps Lock (1 + 64).
        int modifiers;
        char final;
        // The code point in decimal digits, as the sequence carries it: "65" for A.
        const char* text;      // the text field, or null
        bool textless = true;  // the form without the text field gives the key too
    };
    // The text field decides the character where it is present, and the virtual key follows the
    // character: AltGr+q that types @ becomes 2 with Shift. Shift+1 without a text can't be known
    // to mean an exclamation mark, since that depends on the layout, so such rows turn the
    // textless form off. With Caps Lock the record has the Shift bit although only 65 was sent,
    // because the character is a capital. A composed text has no key and comes with code 0.
    std::vector<KittyCase> cases = {
        {"a", {'A', 'a', 0}, "a", "97", 1, 'u', "97"},
        {"Shift+a", {'A', 'A', SHIFT}, "A", "97", 2, 'u', "65"},
        {"a with Caps Lock", {'A', 'A', SHIFT | CAPSLOCK_ON}, nullptr, "97", 65, 'u', "65"},
        {"Shift+1", {'1', '!', SHIFT}, "!", "49", 2, 'u', "33", false},
        {"AltGr+q", {'2', '@', SHIFT}, "@", "113", 1, 'u', "64", false},
        {"e-acute", {0, 0xE9, 0}, "\xc3\xa9", "233", 1, 'u', "233"},
        {"a composed text", {0, 0x1F600, 0}, "\xf0\x9f\x98\x80", "0", 1, 'u', "128512", false},
        {"space", {VK_SPACE, ' ', 0}, " ", "32", 1, 'u', "32"},
        {"main minus", {VK_OEM_MINUS, '-', 0}, "-", "45", 1, 'u', "45"},
        {"Alt+minus", {VK_OEM_MINUS, '-', ALT}, nullptr, "45", 3, 'u', nullptr},
        {"Ctrl+minus", {VK_OEM_MINUS, '-', CTRL}, nullptr, "45", 5, 'u', nullptr},
        {"Backspace", {VK_BACK, 0x08, 0}, "\x7f", "127", 1, 'u', nullptr},
        {"Enter", {VK_RETURN, 0x0D, 0}, "\r", "13", 1, 'u', nullptr},
        {"Esc", {VK_ESCAPE, 0x1B, 0}, nullptr, "27", 1, 'u', nullptr},
        {"Tab", {VK_TAB, 0x09, 0}, "\t", "9", 1, 'u', nullptr},
        {"Shift+Tab", {VK_TAB, 0x09, SHIFT}, "\x1b[Z", "9", 2, 'u', nullptr},
        {"F5", {VK_F5, 0, 0}, nullptr, "15", 1, '~', nullptr},
        {"F6", {VK_F6, 0, 0}, nullptr, "17", 1, '~', nullptr},
        {"Shift+F5", {VK_F5, 0, SHIFT}, nullptr, "15", 2, '~', nullptr},
        {"Shift+F6", {VK_F6, 0, SHIFT}, nullptr, "17", 2, '~', nullptr},
        {"Ctrl+F5", {VK_F5, 0, CTRL}, nullptr, "15", 5, '~', nullptr},
        {"Home", {VK_HOME, 0, ENH}, nullptr, "1", 1, 'H', nullptr},
        {"End", {VK_END, 0, ENH}, nullptr, "1", 1, 'F', nullptr},
        {"Ctrl+Home", {VK_HOME, 0, CTRL | ENH}, nullptr, "1", 5, 'H', nullptr},
        {"Ctrl+End", {VK_END, 0, CTRL | ENH}, nullptr, "1", 5, 'F', nullptr},
        {"PgDn", {VK_NEXT, 0, ENH}, nullptr, "6", 1, '~', nullptr},
        {"PgUp", {VK_PRIOR, 0, ENH}, nullptr, "5", 1, '~', nullptr},
        {"Ctrl+PgDn", {VK_NEXT, 0, CTRL | ENH}, nullptr, "6", 5, '~', nullptr},
        {"Ctrl+PgUp", {VK_PRIOR, 0, CTRL | ENH}, nullptr, "5", 5, '~', nullptr},
        {"Down", {VK_DOWN, 0, ENH}, nullptr, "1", 1, 'B', nullptr},
        {"Left", {VK_LEFT, 0, ENH}, nullptr, "1", 1, 'D', nullptr},
        {"Right", {VK_RIGHT, 0, ENH}, nullptr, "1", 1, 'C', nullptr},
        {"Up", {VK_UP, 0, ENH}, nullptr, "1", 1, 'A', nullptr},
        {"Ctrl+Right", {VK_RIGHT, 0, CTRL | ENH}, nullptr, "1", 5, 'C', nullptr},
        {"Ctrl+Left", {VK_LEFT, 0, CTRL | ENH}, nullptr, "1", 5, 'D', nullptr},
        {"Del", {VK_DELETE, 0, ENH}, nullptr, "3", 1, '~', nullptr},
        {"Ins", {VK_INSERT, 0, ENH}, nullptr, "2", 1, '~', nullptr},
        {"Ctrl+Ins", {VK_INSERT, 0, CTRL | ENH}, nullptr, "2", 5, '~', nullptr},
        {"Shift+Ins", {VK_INSERT, 0, SHIFT | ENH}, nullptr, "2", 2, '~', nullptr},
        // Flag 1 sends the keypad's keys as the characters they show.
        {"keypad minus", {VK_SUBTRACT, '-', 0}, nullptr, "57412", 1, 'u', "45"},
        {"keypad plus", {VK_ADD, '+', 0}, nullptr, "57413", 1, 'u', "43"},
        {"keypad star", {VK_MULTIPLY, '*', 0}, nullptr, "57411", 1, 'u', "42"},
        {"keypad Enter", {VK_RETURN, 0x0D, ENH}, nullptr, "57414", 1, 'u', nullptr},
        {"keypad 1", {VK_NUMPAD1, '1', 0}, nullptr, "57400", 1, 'u', "49"},
        {"keypad 0", {VK_NUMPAD0, '0', 0}, nullptr, "57399", 1, 'u', "48"},
        {"keypad Home without Num Lock", {VK_HOME, 0, 0}, nullptr, "57423", 1, 'u', nullptr},
    };
    // Alt+a, for example, expects virtual key A with the character a, sent as code 97 with
    // modifiers 3 (1 + 2).
    for (char c : std::string("abcdefghiklmnrstuvwxz"))
        cases.push_back({std::string("Alt+") + c,
                         {static_cast<uint16_t>(c - 'a' + 'A'), static_cast<char32_t>(c), ALT},
                         nullptr,
                         std::to_string(int{c}),
                         3,
                         'u',
                         nullptr});
    // For Ctrl the character is the control code: c gives 'c' - 'a' + 1 = 3, sent as code 99 with
    // modifiers 5 (1 + 4).
    for (char c : std::string("yzxcv"))
        cases.push_back({std::string("Ctrl+") + c,
                         {static_cast<uint16_t>(c - 'a' + 'A'), static_cast<char32_t>(c - 'a' + 1), CTRL},
                         nullptr,
                         std::to_string(int{c}),
                         5,
                         'u',
                         nullptr});

    const Glyphs glyphs(437);
    // Each form gets its own decoder, first put into the state it has once the terminal has
    // confirmed the protocol. The value 25 is 1 + 8 + 16, the flags described above. Should the
    // answer leave a record, it would show up in every comparison.
    const auto decode = [&glyphs](const std::string& bytes) {
        KeyDecoder decoder(glyphs);
        std::vector<InputRecord> out;
        decoder.Feed("\x1b[?25u", out);  // the answer to the query
        decoder.Feed(bytes, out);
        if (decoder.Pending())
            decoder.Timeout(out);
        return Describe(out);
    };
    // CSI code ; modifiers[:event] [; text] final, as kitty writes it.
    const auto form = [](const KittyCase& c, int modifiers, int event, bool text) {
        // Home without modifiers is written as ESC [H with no number at all; as soon as another
        // field follows, the 1 has to stand, as in ESC [1;5H.
        std::string bytes = "\x1b[" + (c.code == "1" && modifiers == 1 && event == 1 && !text ? "" : c.code);
        // Fields are told apart by position, so the modifiers are written even when they are 1 if
        // an event or a text comes after them: a repeated a is 97;1:2 and an a with its text is
        // 97;1;97.
        if (modifiers != 1 || event != 1 || text)
            bytes += ";" + std::to_string(modifiers);
        if (event != 1)
            bytes += ":" + std::to_string(event);
        // The text pointer must not be null here; the loop below skips that combination for keys
        // without a text.
        if (text)
            bytes += std::string(";") + c.text;
        return bytes + c.final;
    };
    for (const KittyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string key = Describe({c.key});
        // The same key with only the Num Lock bit added: the lock may not change the virtual key
        // or the character.
        const std::string numLock = Describe({{c.key.virtualKey, c.key.character, c.key.state | NUMLOCK_ON}});
        if (c.flag1) {
            EXPECT_EQ(key, decode(c.flag1)) << "flag 1";
        }
        for (bool text : {false, true}) {
            // Two combinations make no sense: asking for a text the key doesn't have, and leaving
            // out a text the key can't be recognised without.
            if ((text && !c.text) || (!text && !c.textless))
                continue;
            SCOPED_TRACE(text ? "with the text" : "without the text");
            EXPECT_EQ(key, decode(form(c, c.modifiers, 1, text))) << form(c, c.modifiers, 1, text).substr(1);
            // Event 2 is a repeat and must look exactly like a press, so holding a key down types
            // it again.
            EXPECT_EQ(key, decode(form(c, c.modifiers, 2, text))) << "repeat";
            // A release gives no record, or every key would count twice.
            EXPECT_EQ("", decode(form(c, c.modifiers, 3, text))) << "release";
            // Num Lock adds 128 to the number sent, so a plain key comes with 129 and a Ctrl key
            // with 133.
            EXPECT_EQ(numLock, decode(form(c, c.modifiers + 128, 1, text))) << "Num Lock";
        }
    }
}

// With every key as an escape code the modifier keys report themselves,
// and text comes as text: none of it is a key of its own.
TEST(KeyDecoder, KittyModifierKeysAloneAreNoKeys) {
    // A modifier key on its own has a code like any other key and has to be dropped by that code,
    // pressed or released. A text of several characters, 97:98, gives one key for each. A control
    // character in the text is ignored and the key's own code is used instead. With Ctrl held the
    // text doesn't count either, so the result stays 0x01 and not a.
    static const Case cases[] = {
        {"left Shift", "\x1b[57441;2u", {}},
        {"right Ctrl released", "\x1b[57448;5:3u", {}},
        {"Caps Lock", "\x1b[57358;65u", {}},
        {"text of several characters", "\x1b[97;1;97:98u", {{'A', 'a', 0}, {'B', 'b', 0}}},
        {"a control character as text is not typed", "\x1b[97;1;1u", {{'A', 'a', 0}}},
        {"Ctrl+a ignores a text", "\x1b[97;5;97u", {{'A', 0x01, CTRL}}},
    };
    RunCases(cases, std::size(cases));
}

TEST(KeyDecoder, SequencesSplitAcrossReads) {
    struct SplitCase {
        const char* name;
        std::vector<std::string> reads;
        std::vector<Key> keys;
    };
    // No time passes between these reads as far as the decoder knows: only a call of Timeout ends
    // the wait. That is why ESC in one read and x in the next still make Alt+x, and why a UTF-8
    // character may be cut anywhere.
    static const SplitCase cases[] = {
        {"CSI split", {"\x1b[1;", "5C"}, {{VK_RIGHT, 0, CTRL | ENH}}},
        {"ESC then the rest", {"\x1b", "[A"}, {{VK_UP, 0, ENH}}},
        {"ESC then a letter", {"\x1b", "x"}, {{'X', 'x', ALT}}},
        {"UTF-8 split", {"\xe2\x94", "\x82"}, {{0, 0x2502, 0}}},
        {"byte by byte", {"\x1b", "[", "1", "5", ";", "2", "~"}, {{VK_F5, 0, SHIFT}}},
    };
    const Glyphs glyphs(437);
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder decoder(glyphs);
        std::vector<InputRecord> out;
        for (size_t i = 0; i < c.reads.size(); ++i) {
            decoder.Feed(c.reads[i], out);
            if (i + 1 < c.reads.size()) {
                // After each read but the last, the decoder has to say that it still holds bytes,
                // since the caller relies on this to know that a timeout is due.
                EXPECT_TRUE(decoder.Pending()) << "after read " << i;
            }
        }
        // Nothing may be left over once the last read completes the key; the record has to be
        // there without a timeout.
        EXPECT_FALSE(decoder.Pending());
        EXPECT_EQ(Describe(c.keys), Describe(out));
    }
}

TEST(KeyDecoder, BracketedPasteIsOneEvent) {
    struct PasteCase {
        const char* name;
        std::vector<std::string> reads;
        std::string expected;  // descriptions of the records
    };
    // Between the markers the bytes are text and nothing else: line breaks aren't converted,
    // invalid UTF-8 isn't dropped and ESC [A is no arrow key. Either marker may be split between
    // reads, and the x right behind the end marker is a key again. An empty paste still gives its
    // record.
    static const PasteCase cases[] = {
        {"line breaks kept as sent",
         {"\x1b[200~one\r\ntwo\rthree\nfour\x1b[201~"},
         "paste \"one\r\ntwo\rthree\nfour\"; "},
        {"UTF-8 kept exactly",
         {"\x1b[200~\xc3\xa9\xe2\x82\xac\xe6\x97\xa5!\x1b[201~"},
         "paste \"\xc3\xa9\xe2\x82\xac\xe6\x97\xa5!\"; "},
        {"bytes that are not UTF-8 kept too", {"\x1b[200~caf\xe9\x1b[201~"}, "paste \"caf\xe9\"; "},
        {"sequences inside stay text", {"\x1b[200~\x1b[A\t\x1b[201~"}, "paste \"\x1b[A\t\"; "},
        {"split markers and text",
         {"\x1b[20", "0~ab", "c\x1b[2", "01", "~x"},
         "paste \"abc\"; key vk=58 ch=78 state=000; "},
        {"keys around",
         {"a\x1b[200~b\x1b[201~c"},
         "key vk=41 ch=61 state=000; paste \"b\"; key vk=43 ch=63 state=000; "},
        {"empty paste", {"\x1b[200~\x1b[201~"}, "paste \"\"; "},
    };
    const Glyphs glyphs(437);
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder decoder(glyphs);
        std::vector<InputRecord> out;
        // Records are collected over all reads and compared only at the end, so a paste delivered
        // in pieces would show up as several records.
        for (const std::string& read : c.reads) {
            decoder.Feed(read, out);
            // A paste waits for its end, never for the escape delay.
            if (decoder.InPaste()) {
                EXPECT_FALSE(decoder.Pending());
            }
        }
        EXPECT_EQ(c.expected, Describe(out));
    }
}

TEST(KeyDecoder, WaitsLongerOnceNoKeyCanBeMeant) {
    struct WaitCase {
        const char* name;
        std::string bytes;
        int wait;
    };
    // While the bytes could still be a key by themselves, such as Esc or Alt+[, the wait is the
    // short escape delay. Once they can only be the start of something longer it grows to 500, so
    // a slow line doesn't tear a sequence apart. An open paste gets 3000. With nothing kept the
    // result is -1, which is no deadline at all.
    static const WaitCase cases[] = {
        {"nothing kept", "a", -1},
        {"lone ESC", "\x1b", 25},
        {"Alt+[ or a sequence", "\x1b[", 25},
        {"Alt+Shift+O or SS3", "\x1bO", 25},
        {"ESC ESC", "\x1b\x1b", 25},
        {"ESC ESC [", "\x1b\x1b[", 25},
        {"sequence under way", "\x1b[1;", 500},
        {"Alt and half a character", "\x1b\xc3", 500},
        {"half a character", "\xe2\x94", 500},
        {"inside a paste", "\x1b[200~abc", 3000},
    };
    const Glyphs glyphs(437);
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder decoder(glyphs);
        std::vector<InputRecord> out;
        decoder.Feed(c.bytes, out);
        // The argument is the escape delay, handed back unchanged in the short cases; the longer
        // waits don't come from it.
        EXPECT_EQ(c.wait, decoder.WaitMilliseconds(25));
    }
}

TEST(KeyDecoder, AnUnendedPasteIsDeliveredAtTheTimeout) {
    const Glyphs glyphs(437);
    KeyDecoder decoder(glyphs);
    std::vector<InputRecord> out;
    // The text ends in the first half of an end marker, so the decoder can't yet tell whether
    // those bytes belong to the paste.
    decoder.Feed("\x1b[200~abc\x1b[20", out);
    EXPECT_TRUE(out.empty());
    // Timeout is called directly, without asking Pending, because an open paste says it is not
    // pending. It delivers the text including the half marker, and it closes the paste, so the x
    // fed next is a key.
    decoder.Timeout(out);
    decoder.Feed("x", out);
    // The ASSERT stops the test here if a record is missing, before the lines below index into the
    // list.
    ASSERT_EQ(2u, out.size());
    EXPECT_EQ(InputRecord::Paste("abc\x1b[20"), out[0]);
    EXPECT_EQ(InputRecord::Key('X', 'x'), out[1]);
}

TEST(KeyDecoder, LargePasteArrivesWhole) {
    // The lines add up to 208890 bytes, far more than a single read of 4096 holds.
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "line " + std::to_string(i) + "\r";
    const std::string bytes = "\x1b[200~" + text + "\x1b[201~";
    const Glyphs glyphs(437);
    KeyDecoder decoder(glyphs);
    std::vector<InputRecord> out;
    // With both markers there are 208902 bytes, which makes 52 reads. The last one has six bytes,
    // exactly the end marker; substr shortens it by itself.
    for (size_t i = 0; i < bytes.size(); i += 4096)
        decoder.Feed(bytes.substr(i, 4096), out);
    // One record in all: the text must not be handed out read by read.
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(InputKind::Paste, out[0].kind);
    EXPECT_EQ(text, out[0].text);
}

TEST(KeyDecoder, EscapeDelayFromTheEnvironment) {
    struct DelayCase {
        const char* value;  // null: unset
        int expected;
    };
    // Zero is a valid delay and is kept. Text that is no number, a negative value and one that is
    // too large all fall back to 25, the same as when the variable is unset.
    static const DelayCase cases[] = {{nullptr, 25}, {"100", 100}, {"0", 0}, {"abc", 25}, {"-5", 25}, {"99999", 25}};
    for (const DelayCase& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        // The last argument of setenv makes it replace the value left by the case before.
        if (c.value)
            setenv("ESCDELAY", c.value, 1);
        else
            unsetenv("ESCDELAY");
        EXPECT_EQ(c.expected, EscapeDelay());
    }
    // The environment belongs to the whole process, so the last case's value must not stay behind
    // for other tests.
    unsetenv("ESCDELAY");
}

}  // namespace
