// Decoding of terminal input bytes into input records.

#include "console/KeyDecoder.h"

#include <cstdlib>
#include <cstring>

#include "console/Glyphs.h"
#include "console/MouseReport.h"
#include "console/VirtualKeys.h"

namespace {

// A character beyond ASCII that a key may type: not a C1 control, not a
// surrogate, not above Unicode's range.
bool TypedCharacter(char32_t c) {
    return c >= 0xA0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

constexpr char ESC = 0x1B;
const char pasteEnd[] = "\x1b[201~";
// Six bytes, without the terminating NUL that sizeof counts.
constexpr size_t pasteEndLength = sizeof pasteEnd - 1;
// A sequence longer than this is no key: it is dropped.
constexpr size_t maxSequence = 128;
// Result of the Decode methods when the buffer ends before the sequence does. Otherwise they
// return the number of bytes used, counted from the position they were given, so it must stay
// negative to be told apart from 0.
constexpr long incomplete = -1;

// Makes a key that types nothing. Callers pass enhanced = false for function keys and for the
// keypad's versions of the cursor and editing keys, so that these can be told from the separate
// cursor block.
InputRecord Special(uint16_t virtualKey, uint32_t state, bool enhanced = true) {
    return InputRecord::Key(virtualKey, 0, state | (enhanced ? ENHANCED_KEY : 0));
}

// Virtual key and Shift of the symbols of the US layout.
struct SymbolKey {
    char symbol;
    uint16_t virtualKey;
    bool shift;
};
const SymbolKey symbolKeys[] = {
    {' ', VK_SPACE, false},     {'!', '1', true},           {'@', '2', true},          {'#', '3', true},
    {'$', '4', true},           {'%', '5', true},           {'^', '6', true},          {'&', '7', true},
    {'*', '8', true},           {'(', '9', true},           {')', '0', true},          {'-', VK_OEM_MINUS, false},
    {'_', VK_OEM_MINUS, true},  {'=', VK_OEM_PLUS, false},  {'+', VK_OEM_PLUS, true},  {'[', VK_OEM_4, false},
    {'{', VK_OEM_4, true},      {']', VK_OEM_6, false},     {'}', VK_OEM_6, true},     {'\\', VK_OEM_5, false},
    {'|', VK_OEM_5, true},      {';', VK_OEM_1, false},     {':', VK_OEM_1, true},     {'\'', VK_OEM_7, false},
    {'"', VK_OEM_7, true},      {',', VK_OEM_COMMA, false}, {'<', VK_OEM_COMMA, true}, {'.', VK_OEM_PERIOD, false},
    {'>', VK_OEM_PERIOD, true}, {'/', VK_OEM_2, false},     {'?', VK_OEM_2, true},     {'`', VK_OEM_3, false},
    {'~', VK_OEM_3, true},
};

// Keys of the "CSI n ~" form (VT220, xterm, rxvt, the Linux console), by n;
// 7 and 8 are rxvt's Home and End.
constexpr uint16_t tildeKeys[] = {
    0,     VK_HOME, VK_INSERT, VK_DELETE, VK_END, VK_PRIOR, VK_NEXT, VK_HOME, VK_END, 0,       // 0-9
    0,     VK_F1,   VK_F2,     VK_F3,     VK_F4,  VK_F5,    0,       VK_F6,   VK_F7,  VK_F8,   // 10-19
    VK_F9, VK_F10,  0,         VK_F11,    VK_F12, VK_F13,   VK_F14,  0,       VK_F15, VK_F16,  // 20-29
    0,     VK_F17,  VK_F18,    VK_F19,    VK_F20,                                              // 30-34
};

// The key of "CSI n ~" and of rxvt's Shift, Ctrl and Ctrl+Shift forms of it
// ("CSI n $", "CSI n ^", "CSI n @"), with the modifiers `state`; false when n
// names no key.
bool TildeKey(long n, char finalByte, uint32_t state, KeyVariant variant, InputRecord& record) {
    if (finalByte == '$')
        state |= SHIFT_PRESSED;
    else if (finalByte == '^')
        state |= LEFT_CTRL_PRESSED;
    else if (finalByte == '@')
        state |= LEFT_CTRL_PRESSED | SHIFT_PRESSED;
    // The gaps 27 and 30 are excluded here, so the -1 entries of the index are never used. For
    // example CSI 26 ~ has index 1: Shift+F4 for rxvt, Shift+F2 for the Linux console, and plain
    // F14 from the table for xterm.
    if (variant != KeyVariant::Xterm && n >= 25 && n <= 34 && n != 27 && n != 30) {
        // Shifted function keys: 25 26 28 29 31 32 33 34 stand for the
        // eight keys from Shift+F3 (rxvt) or Shift+F1 (Linux console).
        static const int index[] = {0, 1, -1, 2, 3, -1, 4, 5, 6, 7};
        const int first = variant == KeyVariant::Rxvt ? VK_F3 : VK_F1;
        record = Special(static_cast<uint16_t>(first + index[n - 25]), state | SHIFT_PRESSED, false);
        return true;
    }
    // The range is checked before the table is read, as n comes straight from the input. Gaps in
    // the table hold 0 and end as "no key", just like numbers beyond it.
    const uint16_t key = n > 0 && n < static_cast<long>(std::size(tildeKeys)) ? tildeKeys[n] : 0;
    if (!key)
        return false;
    // The table's editing and cursor keys have virtual keys below VK_F1 and get ENHANCED_KEY; the
    // function keys do not.
    record = Special(key, state, key < VK_F1);
    return true;
}

// Keys of a final letter (CSI or SS3): cursor keys, Home, End, F1 to F4.
uint16_t LetterKey(char final) {
    switch (final) {
    case 'A': return VK_UP;
    case 'B': return VK_DOWN;
    case 'C': return VK_RIGHT;
    case 'D': return VK_LEFT;
    case 'H': return VK_HOME;
    case 'F': return VK_END;
    case 'E':
    case 'G': return VK_CLEAR;  // the keypad's 5 without NumLock
    case 'P': return VK_F1;
    case 'Q': return VK_F2;
    case 'R': return VK_F3;
    case 'S': return VK_F4;
    default: return 0;
    }
}

// The application keypad's SS3 finals.
bool KeypadKey(char final, InputRecord& record) {
    // The ten finals run in the order of the digits, so 's' is three after 'p' and gives
    // VK_NUMPAD3 with the character '3'.
    if (final >= 'p' && final <= 'y') {
        record = InputRecord::Key(static_cast<uint16_t>(VK_NUMPAD0 + (final - 'p')),
                                  static_cast<unsigned char>('0' + (final - 'p')), 0);
        return true;
    }
    switch (final) {
    case 'j': record = InputRecord::Key(VK_MULTIPLY, '*'); return true;
    case 'k': record = InputRecord::Key(VK_ADD, '+'); return true;
    case 'l': record = InputRecord::Key(VK_SEPARATOR, ','); return true;
    case 'm': record = InputRecord::Key(VK_SUBTRACT, '-'); return true;
    case 'n': record = InputRecord::Key(VK_DECIMAL, '.'); return true;
    case 'o': record = InputRecord::Key(VK_DIVIDE, '/', ENHANCED_KEY); return true;
    case 'X': record = InputRecord::Key(VK_OEM_PLUS, '='); return true;
    case 'M': record = InputRecord::Key(VK_RETURN, 0x0D, ENHANCED_KEY); return true;
    case 'I': record = InputRecord::Key(VK_TAB, 0x09); return true;
    case ' ': record = InputRecord::Key(VK_SPACE, ' '); return true;
    default: return false;
    }
}

// The Linux console's application keypad sends its operators with the
// finals other terminals use for F2 to F4 (its F keys are CSI [ A and on)
// and for the keypad comma.
bool LinuxKeypadKey(char final, InputRecord& record) {
    // DecodeSs3 has to ask this before LetterKey, which would take Q, R and S as F2 to F4, and
    // before KeypadKey, which reads 'l' as the comma. Finals not listed here fall through to those
    // two.
    switch (final) {
    case 'l': record = InputRecord::Key(VK_ADD, '+'); return true;
    case 'S': record = InputRecord::Key(VK_SUBTRACT, '-'); return true;
    case 'R': record = InputRecord::Key(VK_MULTIPLY, '*'); return true;
    case 'Q': record = InputRecord::Key(VK_DIVIDE, '/', ENHANCED_KEY); return true;
    default: return false;
    }
}

// The kitty protocol's numbers for keys that have no character.
bool KittyFunctionalKey(long code, InputRecord& record) {
    if (code >= 57376 && code <= 57383) {  // F13 to F20
        record = Special(static_cast<uint16_t>(VK_F13 + (code - 57376)), 0, false);
        return true;
    }
    // Each number is translated into the SS3 final of the same key, so KeypadKey stays the one
    // place that defines the keypad. 57409 has index 10, which is 'n', the decimal point; 57414
    // has index 15, which is 'M', the keypad's Enter. The string must keep exactly one final per
    // number of the range.
    static const char keypadFinals[] = "pqrstuvwxynojmkMX";  // 57399 (KP 0) to 57415 (KP =)
    if (code >= 57399 && code <= 57415)
        return KeypadKey(keypadFinals[code - 57399], record);
    switch (code) {
    case 57416: record = InputRecord::Key(VK_SEPARATOR, ','); return true;
    case 57417: record = Special(VK_LEFT, 0, false); return true;
    case 57418: record = Special(VK_RIGHT, 0, false); return true;
    case 57419: record = Special(VK_UP, 0, false); return true;
    case 57420: record = Special(VK_DOWN, 0, false); return true;
    case 57421: record = Special(VK_PRIOR, 0, false); return true;
    case 57422: record = Special(VK_NEXT, 0, false); return true;
    case 57423: record = Special(VK_HOME, 0, false); return true;
    case 57424: record = Special(VK_END, 0, false); return true;
    case 57425: record = Special(VK_INSERT, 0, false); return true;
    case 57426: record = Special(VK_DELETE, 0, false); return true;
    case 57427: record = Special(VK_CLEAR, 0, false); return true;
    default: return false;  // lock keys, media keys, modifiers alone
    }
}

// Parameters of a CSI sequence: numbers separated by ';', each with
// optional ':' sub-parameters of which the first two are kept.
struct Parameters {
    long value[8][2] = {};
    bool present[8] = {};
    int count = 0;

    // A missing or empty parameter gives the default, but a written 0 is returned as 0. For ";5"
    // Get(0, 1) is 1 and Get(1, 1) is 5.
    long Get(int index, long otherwise) const { return index < count && present[index] ? value[index][0] : otherwise; }
    // Unlike Get, this cannot tell a sub-parameter of 0 from a missing one: both give the default.
    long Sub(int index, long otherwise) const { return index < count && value[index][1] ? value[index][1] : otherwise; }
};

Parameters ParseParameters(const std::string& text) {
    Parameters p;
    // Empty text still counts as one parameter, but one that is not present, so callers get their
    // defaults from Get.
    p.count = 1;
    int sub = 0;
    for (char c : text) {
        if (c == ';') {
            // There is room for eight parameters; the text from the next ';' on is ignored so that
            // the arrays are not overrun.
            if (p.count == 8)
                break;
            ++p.count;
            sub = 0;
        } else if (c == ':') {
            // For "97;5:3" the second parameter becomes value 5 with sub-parameter 3. A third or
            // later sub-parameter is read past without being stored.
            ++sub;
        } else if (c >= '0' && c <= '9') {
            if (sub < 2) {
                long& v = p.value[p.count - 1][sub];
                // Digits are no longer added once the value has reached 1000000, so it stays below
                // 10000000 and cannot overflow however many digits arrive. Such a value is still
                // larger than any key code or character.
                if (v < 1000000)
                    v = v * 10 + (c - '0');
                if (sub == 0)
                    p.present[p.count - 1] = true;
            }
        }
    }
    return p;
}

}  // namespace

int EscapeDelay() {
    const char* text = std::getenv("ESCDELAY");
    if (text && *text) {
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        // The whole text must be a number from 0 to 5000. With trailing text, as in "50ms", or
        // outside the range, the default below applies.
        if (*end == '\0' && value >= 0 && value <= 5000)
            return static_cast<int>(value);
    }
    return 25;
}

// Builds the key press that would type an ASCII byte on a US keyboard, including the Shift or Ctrl
// it needs. Plain input, Alt combinations and the numbered key codes all pass through here, so a
// change affects each of them.
InputRecord KeyForAscii(unsigned char c) {
    switch (c) {
    case 0x00: return InputRecord::Key(VK_SPACE, 0, LEFT_CTRL_PRESSED);
    // Terminals differ in which of the two bytes Backspace sends, so both give the same record
    // with the character 0x08.
    case 0x08:
    case 0x7F: return InputRecord::Key(VK_BACK, 0x08);
    case 0x09: return InputRecord::Key(VK_TAB, 0x09);
    case 0x0D: return InputRecord::Key(VK_RETURN, 0x0D);
    case 0x1B: return InputRecord::Key(VK_ESCAPE, 0x1B);
    case 0x1C: return InputRecord::Key(VK_OEM_5, c, LEFT_CTRL_PRESSED);
    case 0x1D: return InputRecord::Key(VK_OEM_6, c, LEFT_CTRL_PRESSED);
    case 0x1E: return InputRecord::Key('6', c, LEFT_CTRL_PRESSED | SHIFT_PRESSED);
    case 0x1F: return InputRecord::Key(VK_OEM_MINUS, c, LEFT_CTRL_PRESSED);  // Ctrl+_ and Ctrl+minus
    default: break;
    }
    // The remaining control bytes are Ctrl with a letter: 0x03 gives 'A' + 2, so Ctrl+C, with the
    // character 0x03 kept. Tab, Enter and Backspace share their bytes with Ctrl+I, Ctrl+M and
    // Ctrl+H and were already taken by the switch above.
    if (c < 0x20)
        return InputRecord::Key(static_cast<uint16_t>('A' + c - 1), c, LEFT_CTRL_PRESSED);
    if (c >= 'a' && c <= 'z')
        return InputRecord::Key(static_cast<uint16_t>(c - 'a' + 'A'), c);
    if ((c >= 'A' && c <= 'Z'))
        return InputRecord::Key(c, c, SHIFT_PRESSED);
    if (c >= '0' && c <= '9')
        return InputRecord::Key(c, c);
    for (const SymbolKey& key : symbolKeys)
        if (key.symbol == static_cast<char>(c))
            return InputRecord::Key(key.virtualKey, c, key.shift ? SHIFT_PRESSED : 0);
    return InputRecord::Key(0, c);
}

// Only the beginning of the name is compared, so "rxvt-unicode" counts as rxvt too. A null name or
// an unknown one gives the xterm variant.
KeyVariant KeyVariantOf(const char* term) {
    if (term && std::strncmp(term, "rxvt", 4) == 0)
        return KeyVariant::Rxvt;
    if (term && std::strncmp(term, "linux", 5) == 0)
        return KeyVariant::Linux;
    return KeyVariant::Xterm;
}

KeyDecoder::KeyDecoder(const Glyphs& glyphs, KeyVariant variant) : glyphs_(glyphs), variant_(variant) {}

// True while bytes wait that more input or Timeout must settle. An open paste is left out, even
// when it holds back bytes in the buffer.
bool KeyDecoder::Pending() const {
    return !inPaste_ && !buffer_.empty();
}

// Bytes may arrive cut at any point: Run decodes what is complete and leaves the rest in the
// buffer, where the next call adds to it.
void KeyDecoder::Feed(const char* data, size_t size, std::vector<InputRecord>& out) {
    buffer_.append(data, size);
    Run(false, out);
}

// How long the caller should wait for more bytes before calling Timeout; -1 means nothing is
// waiting. Only input that may be a key by itself gets the short escape delay, since a user
// notices that wait; everything else can wait longer.
int KeyDecoder::WaitMilliseconds(int escapeDelay) const {
    if (inPaste_)
        return 3000;
    if (buffer_.empty())
        return -1;
    // ESC, ESC ESC, and either followed by [ or O: perhaps a key alone.
    size_t start = buffer_[0] == ESC && buffer_.size() > 1 && buffer_[1] == ESC ? 1 : 0;
    if (buffer_[start] != ESC)
        return 500;  // half a UTF-8 character
    // Counted from the second ESC when there are two. ESC ESC [ leaves a rest of 2 and gets the
    // escape delay, while ESC [ 1 has a rest of 3, is clearly a sequence under way and gets 500.
    const size_t rest = buffer_.size() - start;
    if (rest == 1 || (rest == 2 && (buffer_[start + 1] == '[' || buffer_[start + 1] == 'O')))
        return escapeDelay;
    return 500;
}

void KeyDecoder::Timeout(std::vector<InputRecord>& out) {
    if (inPaste_) {
        // During a paste the buffer can hold a tail kept back as a possible end marker, such as
        // ESC [ 2 0. No more came, so it belongs to the pasted text.
        paste_ += buffer_;
        buffer_.clear();
        out.push_back(InputRecord::Paste(paste_));
        paste_.clear();
        inPaste_ = false;
        return;
    }
    Run(true, out);
}

// Decodes from the front of the buffer until it is empty or the rest is incomplete. With final
// set, no more bytes are expected, and the decoders must settle the rest as keys or drop it
// instead of asking for more.
void KeyDecoder::Run(bool final, std::vector<InputRecord>& out) {
    size_t pos = 0;
    while (pos < buffer_.size()) {
        if (skipping_) {
            // The rest of an over-long sequence, up to its final byte.
            const unsigned char c = static_cast<unsigned char>(buffer_[pos]);
            if (c >= 0x20 && c <= 0x7E) {
                ++pos;
                // Bytes from 0x20 to 0x3F are still inside the sequence; one from 0x40 on is its
                // final byte and ends the skipping. Any other byte, such as ESC, ends it too, but
                // is not consumed and is decoded below.
                skipping_ = c < 0x40;
                continue;
            }
            skipping_ = false;
        }
        // The mode is checked anew for each item, because the sequence just decoded may have begun
        // a paste and the bytes behind it in the same buffer are then text, not keys.
        const long used = inPaste_ ? DecodePaste(pos, out) : DecodeOne(pos, final, out);
        if (used <= 0)
            break;
        pos += static_cast<size_t>(used);
    }
    // The used bytes are removed once, after the loop, so positions stay valid while the decoders
    // run.
    buffer_.erase(0, pos);
}

long KeyDecoder::DecodeOne(size_t start, bool final, std::vector<InputRecord>& out) {
    if (buffer_[start] == ESC)
        return DecodeEscape(start, final, out);
    return DecodeCharacter(start, 0, final, out);
}

long KeyDecoder::DecodeEscape(size_t start, bool final, std::vector<InputRecord>& out) {
    const size_t size = buffer_.size();
    if (start + 1 >= size) {
        if (!final)
            return incomplete;
        out.push_back(KeyForAscii(0x1B));
        return 1;
    }
    const char next = buffer_[start + 1];
    if (next == '[' || next == 'O') {
        // The decoders start behind the two introducing bytes and count from there, hence the 2
        // added to their result.
        const long used = next == '[' ? DecodeCsi(start + 2, 0, final, out) : DecodeSs3(start + 2, 0, final, out);
        if (used != incomplete)
            return 2 + used;
        if (!final)
            return incomplete;
        // With no more bytes to come, ESC [ is taken as Alt+[ and ESC O as Alt+Shift+O, since
        // KeyForAscii already sets Shift for the capital letter.
        if (start + 2 == size) {  // ESC [ or ESC O alone: Alt and the key
            InputRecord record = KeyForAscii(static_cast<unsigned char>(next));
            record.controlKeyState |= LEFT_ALT_PRESSED;
            out.push_back(record);
        }
        return static_cast<long>(size - start);  // a broken sequence is dropped
    }
    if (next == ESC) {
        // ESC ESC [ ... and ESC ESC O ... are Alt with a key sequence (rxvt);
        // otherwise the first ESC is the Esc key on its own.
        if (start + 2 >= size) {
            if (!final)
                return incomplete;
            out.push_back(KeyForAscii(0x1B));
            return 1;
        }
        const char third = buffer_[start + 2];
        // Only the first ESC is used up, so the second starts a sequence of its own: ESC ESC a
        // gives the Esc key and then Alt+a.
        if (third != '[' && third != 'O') {
            out.push_back(KeyForAscii(0x1B));
            return 1;
        }
        const long used = third == '[' ? DecodeCsi(start + 3, LEFT_ALT_PRESSED, final, out)
                                       : DecodeSs3(start + 3, LEFT_ALT_PRESSED, final, out);
        if (used != incomplete)
            return 3 + used;
        if (!final)
            return incomplete;
        return static_cast<long>(size - start);
    }
    if (variant_ == KeyVariant::Linux && next == '\t') {
        // The Linux console's Shift+Tab.
        out.push_back(InputRecord::Key(VK_TAB, 0x09, SHIFT_PRESSED));
        return 2;
    }
    // ESC before any other character means Alt with it. The character may be several bytes of
    // UTF-8, and if it is cut off the ESC must stay in the buffer as well, or the Alt would be
    // lost.
    const long used = DecodeCharacter(start + 1, LEFT_ALT_PRESSED, final, out);
    return used == incomplete ? incomplete : 1 + used;
}

// The parameter is one more than a set of bits, so 1 means no modifiers. 6 gives bits 5, which are
// Shift (1) and Ctrl (4).
uint32_t KeyDecoder::Modifiers(long parameter) const {
    if (parameter < 2)
        return 0;
    const long bits = parameter - 1;
    uint32_t state = 0;
    if (bits & 1)
        state |= SHIFT_PRESSED;
    if (bits & 2)
        state |= LEFT_ALT_PRESSED;
    if (bits & 4)
        state |= LEFT_CTRL_PRESSED;
    // Bit 8 is meta for xterm but super in the kitty protocol, so its meaning depends on whether
    // the terminal has answered the kitty query.
    if (kitty_) {
        if (bits & 32)  // meta; 8 and 16 are super and hyper
            state |= LEFT_ALT_PRESSED;
        if (bits & 64)
            state |= CAPSLOCK_ON;
        if (bits & 128)
            state |= NUMLOCK_ON;
    } else if (bits & 8) {  // xterm's meta
        state |= LEFT_ALT_PRESSED;
    }
    return state;
}

// Turns a numbered key code with its modifiers into a record, for modifyOtherKeys and for kitty
// keys that type no text. Returns false for codes that are no key or no valid character.
bool KeyDecoder::KeyForCode(long code, uint32_t state, InputRecord& record) const {
    if (code <= 0)
        return false;
    if (code >= 57344) {
        if (!KittyFunctionalKey(code, record))
            return false;
    } else if (code < 0x80) {
        record = KeyForAscii(static_cast<unsigned char>(code));
        // The code names the key without Shift, so the capital has to be made here: 97 with Shift
        // keeps the virtual key 'A' and gets the character 'A'.
        if (code >= 'a' && code <= 'z' && (state & SHIFT_PRESSED))
            record.character = static_cast<char32_t>(code - 'a' + 'A');
        // Ctrl with a letter gets the control character that a plain byte would have given: 'c' is
        // 0x63, and masked with 0x1F it is 0x03. Digits and symbols keep their own character.
        if ((state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) && record.character >= 0x40 && record.character < 0x80 &&
            record.virtualKey >= 'A' && record.virtualKey <= 'Z')
            record.character &= 0x1F;
    } else {
        if (code > 0x10FFFF || !TypedCharacter(static_cast<char32_t>(code)))
            return false;
        record = InputRecord::Key(0, static_cast<char32_t>(code));
    }
    // Added and not assigned, because KeyForAscii may already have set the Shift that the
    // character needs.
    record.controlKeyState |= state;
    return true;
}

void KeyDecoder::DecodeKittyKey(const std::string& parameters, uint32_t state, std::vector<InputRecord>& out) const {
    const long code = ParseParameters(parameters).Get(0, 0);
    // The text field: the code points the key types, after the second ';'.
    std::u32string text;
    // The field is searched for by hand because ParseParameters keeps only two sub-parameters,
    // while the text may hold more code points joined by ':'. In "97;2;65" it starts behind the
    // second ';' and gives "A".
    size_t field = parameters.find(';');
    if (field != std::string::npos)
        field = parameters.find(';', field + 1);
    if (field != std::string::npos) {
        char32_t c = 0;
        bool digits = false;
        // i runs one past the last byte so that the end of the text closes the last number as a
        // ':' would. At most 16 characters are taken.
        for (size_t i = field + 1; i <= parameters.size() && text.size() < 16; ++i) {
            if (i < parameters.size() && parameters[i] >= '0' && parameters[i] <= '9') {
                // Stops growing once past Unicode's range, so it cannot wrap round to a valid
                // character. The value that remains is rejected by the printable test below.
                if (c <= 0x10FFFF)
                    c = c * 10 + static_cast<char32_t>(parameters[i] - '0');
                digits = true;
                continue;
            }
            if (digits)
                text += c;
            c = 0;
            digits = false;
        }
    }
    // A key that types a text, without Ctrl or left Alt, gives the records
    // that text gives as plain bytes: typing is the same in every protocol.
    // Where the terminal sends no text (flags without "report associated
    // text") the key's own character stands for it, a letter in the case
    // that Shift and Caps Lock give.
    const bool command = (state & (LEFT_ALT_PRESSED | LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
    const auto printable = [](char32_t c) { return (c >= 0x20 && c < 0x7F) || TypedCharacter(c); };
    if (!command && code >= 0 && code < 57344) {
        if (text.empty() && printable(static_cast<char32_t>(code))) {
            char32_t c = static_cast<char32_t>(code);
            // Shift and Caps Lock cancel each other, so a letter becomes a capital only when
            // exactly one of them is on.
            if (c >= 'a' && c <= 'z' && ((state & SHIFT_PRESSED) != 0) != ((state & CAPSLOCK_ON) != 0))
                c = c - 'a' + 'A';
            text = c;
        }
        // One character that cannot be typed rejects the whole text, and so does an empty text.
        // The key then goes through KeyForCode below: Enter, code 13 without text, takes that way.
        bool typed = !text.empty();
        for (char32_t c : text)
            typed = typed && printable(c);
        if (typed) {
            for (char32_t c : text) {
                InputRecord record = c < 0x80 ? KeyForAscii(static_cast<unsigned char>(c)) : InputRecord::Key(0, c);
                // Only the lock states are passed on. Shift comes from KeyForAscii according to
                // the character, as it does for plain bytes.
                record.controlKeyState |= state & (CAPSLOCK_ON | NUMLOCK_ON);
                out.push_back(record);
            }
            return;
        }
    }
    InputRecord record;
    if (KeyForCode(code, state, record))
        out.push_back(record);
}

void KeyDecoder::TakeModeReport(const std::string& parameters) {
    const Parameters report = ParseParameters(parameters);
    // Exactly a mode and its state are expected; anything else is ignored and not counted as an
    // answer.
    if (report.count != 2 || !report.present[0] || !report.present[1])
        return;
    const int mode = static_cast<int>(report.Get(0, 0));
    const int state = static_cast<int>(report.Get(1, 0));
    ++answers_;
    // A mode reported before gets its new state in place, so ModeReport gives the latest one.
    for (auto& [number, value] : modeReports_) {
        if (number == mode) {
            value = state;
            return;
        }
    }
    // Keeps the list from growing without limit on odd input. A new mode beyond 64 is not stored,
    // though it was counted as an answer.
    if (modeReports_.size() < 64)
        modeReports_.emplace_back(mode, state);
}

// -1 means that no report for the mode has been stored; a reported state of 0 is returned as such.
int KeyDecoder::ModeReport(int mode) const {
    for (const auto& [number, value] : modeReports_)
        if (number == mode)
            return value;
    return -1;
}

// Collects a CSI sequence from p on. It either sets finalByte and returns the length, or leaves
// finalByte unset and returns the number of bytes to drop or incomplete. Nothing is consumed while
// incomplete, so the next run scans the sequence again from its start.
long KeyDecoder::ScanCsi(size_t p, CsiSequence& sequence) {
    const size_t size = buffer_.size();
    std::string& parameters = sequence.parameters;
    for (size_t i = p; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(buffer_[i]);
        if (c >= 0x30 && c <= 0x3F && sequence.intermediates.empty()) {
            parameters += static_cast<char>(c);
        } else if (c == '$' && !parameters.empty() && parameters[0] >= '0' && parameters[0] <= '9') {
            // The first parameter must begin with a digit. In a mode report such as ?7;1$y it does
            // not, so the '$' goes to the intermediates, where DecodeCsi looks for it.
            sequence.finalByte = '$';  // rxvt's Shift form: CSI 2 $
            return static_cast<long>(i - p + 1);
        } else if (c >= 0x20 && c <= 0x2F) {
            sequence.intermediates += static_cast<char>(c);
        } else if (c >= 0x40 && c <= 0x7E) {
            sequence.finalByte = static_cast<char>(c);
            return static_cast<long>(i - p + 1);
        } else {
            // Not part of a sequence: drop what came so far, the byte starts anew.
            return static_cast<long>(i - p);
        }
        // Gives up on the sequence and lets Run discard the rest up to the final byte; otherwise
        // that rest would be decoded as typed characters.
        if (i - p > maxSequence) {
            skipping_ = true;
            return static_cast<long>(i - p + 1);
        }
    }
    return incomplete;
}

long KeyDecoder::DecodeCsi(size_t p, uint32_t alt, bool final, std::vector<InputRecord>& out) {
    const size_t size = buffer_.size();
    // The Linux console's F1 to F5: CSI [ A to CSI [ E.
    if (p < size && buffer_[p] == '[') {
        if (p + 1 >= size)
            return final ? static_cast<long>(size - p) : incomplete;
        const char c = buffer_[p + 1];
        if (c >= 'A' && c <= 'E')
            out.push_back(Special(static_cast<uint16_t>(VK_F1 + (c - 'A')), alt, false));
        return 2;
    }
    CsiSequence sequence;
    const long used = ScanCsi(p, sequence);
    // No complete sequence: the result is incomplete or the length of a broken one, and
    // DecodeEscape handles both.
    if (!sequence.finalByte)
        return used;
    const std::string& parameters = sequence.parameters;
    const std::string& intermediates = sequence.intermediates;
    const char finalByte = sequence.finalByte;
    if (finalByte == 'M' && parameters.empty() && intermediates.empty()) {
        // A mouse report of the oldest form, left switched on by another
        // program: three raw bytes follow, which are no keys either.
        if (size - (p + static_cast<size_t>(used)) < 3)
            return final ? static_cast<long>(size - p) : incomplete;
        return used + 3;
    }
    if (intermediates == "$" && finalByte == 'y' && !parameters.empty() && parameters[0] == '?') {
        TakeModeReport(parameters.substr(1));
        return used;
    }
    // Must come before the key finals below, or a sequence with intermediates would be taken for
    // the key with the same final byte.
    if (!intermediates.empty())
        return used;
    if (!parameters.empty() && parameters[0] == '<' && (finalByte == 'M' || finalByte == 'm')) {
        MouseEvent event;
        // A report that cannot be parsed is still used up, so its digits do not show up as typed
        // text.
        if (ParseMouseReport(std::string_view(parameters).substr(1), finalByte, event)) {
            event.state |= alt;
            out.push_back(InputRecord::Mouse(event));
        }
        return used;
    }
    // These are answers from the terminal, not keys. They have to be caught before
    // ParseParameters, which passes over the leading mark and would read ?1u as a kitty key.
    if (!parameters.empty() && parameters[0] >= '<' && parameters[0] <= '?') {
        if (parameters[0] == '?' && finalByte == 'u') {
            kitty_ = true;  // the answer to our query for the kitty keyboard protocol
            ++answers_;
        } else if (parameters[0] == '?' && finalByte == 'c') {
            attributes_ = true;
            ++answers_;
        }
        return used;
    }
    const Parameters params = ParseParameters(parameters);
    // The event type is the sub-parameter of the modifiers: "97;5:3" is Ctrl+a let go. A missing
    // type counts as 1, a press.
    if (params.Sub(1, 1) == 3)
        return used;  // a key release (kitty protocol)
    uint32_t state = alt | Modifiers(params.Get(1, 1));
    InputRecord record;
    switch (finalByte) {
    case '~':
    case '$':
    case '^':
    case '@': {
        const long n = params.Get(0, 0);
        if (finalByte == '~' && n == 200 && params.count == 1) {
            // Run sees the flag at its next turn and hands the bytes that follow to DecodePaste.
            inPaste_ = true;
            paste_.clear();
            return used;
        }
        if (finalByte == '~' && n == 27) {  // modifyOtherKeys: CSI 27 ; modifiers ; code ~
            // For 27;5;99 the modifiers give Ctrl and code 99 is 'c', so the record is Ctrl+C with
            // the character 0x03.
            if (KeyForCode(params.Get(2, 0), state, record))
                out.push_back(record);
            return used;
        }
        if (TildeKey(n, finalByte, state, variant_, record))
            out.push_back(record);
        return used;
    }
    case 'u': DecodeKittyKey(parameters, state, out); return used;
    case 'Z': out.push_back(InputRecord::Key(VK_TAB, 0x09, state | SHIFT_PRESSED)); return used;
    case 'a':
    case 'b':
    case 'c':
    case 'd':  // rxvt's Shift+cursor keys
        out.push_back(Special(LetterKey(static_cast<char>(finalByte - 'a' + 'A')), state | SHIFT_PRESSED));
        return used;
    default: break;
    }
    // Key sequences with a letter have 1 or nothing as first parameter, so 1;5P is Ctrl+F1, while
    // 12;40R would otherwise pass for F3.
    if (params.Get(0, 1) != 1)
        return used;  // such as a cursor position report: no key
    if (const uint16_t key = LetterKey(finalByte)) {
        // VK_CLEAR lies below VK_F1 but belongs to the keypad, so it is not marked as enhanced.
        out.push_back(Special(key, state, key < VK_F1 && key != VK_CLEAR));
        return used;
    }
    // Keypad finals count here only with a modifier parameter, which keeps other short CSI
    // sequences with the same letters from typing characters.
    if (params.count > 1 && KeypadKey(finalByte, record)) {
        record.controlKeyState |= state;
        out.push_back(record);
    }
    return used;
}

long KeyDecoder::DecodeSs3(size_t p, uint32_t alt, bool final, std::vector<InputRecord>& out) {
    (void) final;
    const size_t size = buffer_.size();
    size_t i = p;
    std::string parameters;
    for (; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(buffer_[i]);
        if (c >= 0x30 && c <= 0x3F) {
            parameters += static_cast<char>(c);
            // Too many parameters for any key: the bytes so far are dropped and decoding goes on
            // behind them.
            if (parameters.size() > 16)
                return static_cast<long>(i - p + 1);
        } else if (c >= 0x20 && c <= 0x7E) {
            break;
        } else {
            // A control or non-ASCII byte cannot end the sequence. What came before it is dropped
            // and the byte itself is decoded anew.
            return static_cast<long>(i - p);
        }
    }
    if (i >= size)
        return incomplete;
    const char finalByte = buffer_[i];
    const long used = static_cast<long>(i - p + 1);
    // Modifiers come as SS3 1;5P in some terminals and as SS3 5P in others.
    const Parameters params = ParseParameters(parameters);
    // 1;5P has two parameters and takes the second, 5P takes its only one; both give 5, which is
    // Ctrl. Without parameters the default 1 means no modifiers.
    const uint32_t state = alt | Modifiers(params.count > 1 ? params.Get(1, 1) : params.Get(0, 1));
    InputRecord record;
    if (variant_ == KeyVariant::Linux && LinuxKeypadKey(finalByte, record)) {
        record.controlKeyState |= state;
        out.push_back(record);
    } else if (const uint16_t key = LetterKey(finalByte)) {
        out.push_back(Special(key, state, key < VK_F1 && key != VK_CLEAR));
    } else if (finalByte >= 'a' && finalByte <= 'd') {  // rxvt's Ctrl+cursor keys
        out.push_back(Special(LetterKey(static_cast<char>(finalByte - 'a' + 'A')), state | LEFT_CTRL_PRESSED));
    } else if (KeypadKey(finalByte, record)) {
        record.controlKeyState |= state;
        out.push_back(record);
    }
    return used;
}

long KeyDecoder::DecodeCharacter(size_t start, uint32_t alt, bool final, std::vector<InputRecord>& out) {
    const size_t size = buffer_.size();
    const unsigned char lead = static_cast<unsigned char>(buffer_[start]);
    if (lead < 0x80) {
        InputRecord record = KeyForAscii(lead);
        record.controlKeyState |= alt;
        out.push_back(record);
        return 1;
    }
    // The length follows from the lead byte. Continuation bytes, 0xC0 and 0xC1 (which could only
    // start over-long forms) and bytes from 0xF5 on (beyond Unicode) get 0.
    const size_t length = lead >= 0xC2 && lead < 0xE0   ? 2
                          : lead >= 0xE0 && lead < 0xF0 ? 3
                          : lead >= 0xF0 && lead < 0xF5 ? 4
                                                        : 0;
    if (length == 0)
        return 1;  // not UTF-8: dropped
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for two, three or four bytes. E2
    // 82 AC starts with 2, becomes 0x82 and ends as 0x20AC.
    char32_t c = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if (start + k >= size)
            return final ? static_cast<long>(k) : incomplete;
        const unsigned char next = static_cast<unsigned char>(buffer_[start + k]);
        if ((next & 0xC0) != 0x80)
            return static_cast<long>(k);  // broken: dropped, the byte starts anew
        c = (c << 6) | (next & 0x3F);
    }
    static const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects over-long forms: E0 80 80 decodes to 0, below the 0x800 that three bytes must reach.
    // The whole sequence is used up without a key.
    if (c < least[length])
        return static_cast<long>(length);
    if (TypedCharacter(c))
        out.push_back(InputRecord::Key(0, c, alt));
    return static_cast<long>(length);
}

long KeyDecoder::DecodePaste(size_t start, std::vector<InputRecord>& out) {
    // Finds an end marker split over several calls too, because its beginning was kept in the
    // buffer below.
    const size_t end = buffer_.find(pasteEnd, start, pasteEndLength);
    if (end != std::string::npos) {
        paste_.append(buffer_, start, end - start);
        out.push_back(InputRecord::Paste(paste_));
        paste_.clear();
        inPaste_ = false;
        return static_cast<long>(end + pasteEndLength - start);
    }
    // Keep a tail that may be the beginning of the end marker.
    size_t keep = 0;
    // The longest possible tail is tried first. With "ab" and ESC [ 2 0 in the buffer four bytes
    // are kept and two are taken. When only such a tail is left the result is 0, which makes Run
    // stop and wait.
    for (size_t k = std::min(pasteEndLength - 1, buffer_.size() - start); k > 0; --k) {
        if (buffer_.compare(buffer_.size() - k, k, pasteEnd, k) == 0) {
            keep = k;
            break;
        }
    }
    const size_t take = buffer_.size() - start - keep;
    paste_.append(buffer_, start, take);
    return static_cast<long>(take);
}
