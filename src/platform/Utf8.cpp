// UTF-8 decoding, character boundaries and widths over libutf8proc's tables.

#include "platform/Utf8.h"

#include <cstring>

#include <utf8proc.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace utf8 {

namespace {

// The top bit of each of eight bytes, set just in bytes above 127, so one AND tests a whole word.
constexpr uint64_t HighBits = 0x8080808080808080ull;

bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Code points below this never join the character before them nor, being
// neither a prepend mark nor a joiner, the one after: each is a character.
constexpr char32_t SimpleLimit = 0x300;

bool IsControl(char32_t c) {
    return c < 0x20 || c == 0x7F;
}

// The index of the first byte above 127 in text[from..length), or length.
// Sixteen bytes a step where the processor has SSE2.
size_t AsciiRunEnd(const char* text, size_t from, size_t length) {
    size_t i = from;
#if defined(__SSE2__)
    // The OR of four blocks keeps any top bit among their 64 bytes. It tells only that there is
    // one, so the 16-byte loop goes over the same block again to find where.
    for (; i + 64 <= length; i += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 48));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0)
            break;
    }
    for (; i + 16 <= length; i += 16) {
        const int mask = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)));
        // Bit k of the mask is the top bit of byte k, so the lowest set bit is the offset: a mask
        // of 0x0008 gives i + 3.
        if (mask != 0)
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#else
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, text + i, 8);
        if (word & HighBits)
            break;
    }
#endif
    while (i < length && static_cast<unsigned char>(text[i]) < 0x80)
        ++i;
    return i;
}

}  // namespace

bool IsAscii(const char* text, size_t length) {
    return AsciiRunEnd(text, 0, length) == length;
}

// The first byte is read unchecked, so `length` must be at least 1. A malformed sequence yields
// InvalidBase plus its first byte with a size of 1: a caller that adds `size` moves on past that
// byte alone and tries the next one afresh.
char32_t Decode(const char* text, size_t length, uint32_t& size) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    const unsigned char b0 = s[0];
    size = 1;
    if (b0 < 0x80)
        return b0;
    uint32_t need;
    char32_t c;
    char32_t minimum;
    // 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 and up only values above U+10FFFF,
    // so no branch takes them.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 2;
        c = b0 & 0x1F;
        minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 3;
        c = b0 & 0x0F;
        minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 4;
        c = b0 & 0x07;
        minimum = 0x10000;
    } else {
        return InvalidBase + b0;
    }
    if (length < need)
        return InvalidBase + b0;
    for (uint32_t k = 1; k < need; ++k) {
        if (!IsContinuation(s[k]))
            return InvalidBase + b0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        c = (c << 6) | (s[k] & 0x3F);
    }
    // The lead byte alone does not rule out overlong forms, surrogates or values past the end: E0
    // 80 80 has the right shape but gives 0, below its minimum of 0x800.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return InvalidBase + b0;
    size = need;
    return c;
}

uint32_t SequenceLength(const char* text, size_t length) {
    if (length == 0)
        return 0;
    uint32_t size;
    Decode(text, length, size);
    return size;
}

bool IsValid(const char* text, size_t length) {
    size_t i = 0;
    while (i < length) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        uint32_t size;
        if (IsInvalidByte(Decode(text + i, length - i, size)))
            return false;
        i += size;
    }
    return true;
}

// `out` needs room for four bytes. An invalid byte from Decode is written back as that same byte,
// so text that is not valid UTF-8 survives decoding and encoding unchanged.
uint32_t Encode(char32_t c, char* out) {
    if (IsInvalidByte(c)) {
        out[0] = static_cast<char>(InvalidByteValue(c));
        return 1;
    }
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        // U+00E9, for example, splits into 3 and 0x29 and becomes C3 A9.
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

void Append(std::string& out, char32_t c) {
    char bytes[4];
    out.append(bytes, Encode(c, bytes));
}

int CodePointWidth(char32_t c) {
    if (c < 0x80 || IsInvalidByte(c))
        return 1;
    if (c < 0xA0)
        return 1;  // C1 controls are shown as one glyph
    if (c > 0x10FFFF)
        return 1;
    // This may be 0, as for combining marks; CharacterWidth sees to it that a whole character
    // still takes a column.
    return utf8proc_charwidth(static_cast<utf8proc_int32_t>(c));
}

// `index` must be below `length` and at the start of a code point. The result is always beyond
// `index`, which the loops in CharacterStart and IndexAtWidth need in order to end.
uint32_t NextCharacter(const char* text, uint32_t length, uint32_t index) {
    uint32_t size;
    char32_t c = Decode(text + index, length - index, size);
    uint32_t i = index + size;
    // Nothing joins an invalid byte or a control, so a carriage return and the line feed after it
    // are two characters here.
    if (IsInvalidByte(c) || IsControl(c))
        return i;
    // The state lives across the whole character, since some breaks depend on more than the two
    // neighbours: regional indicators pair up into flags, and the third one starts a new
    // character.
    utf8proc_int32_t state = 0;
    while (i < length) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80 && c < SimpleLimit)
            return i;
        uint32_t nextSize;
        const char32_t next = Decode(text + i, length - i, nextSize);
        if (IsInvalidByte(next) || IsControl(next))
            return i;
        // Only pairs with a code point from U+0300 up reach the library: "e" before "a" breaks
        // here, "e" before U+0301 is looked up.
        if (c < SimpleLimit && next < SimpleLimit)
            return i;
        if (utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(c), static_cast<utf8proc_int32_t>(next),
                                             &state))
            return i;
        c = next;
        i += nextSize;
    }
    return i;
}

// Characters can only be told going forward, so this steps back to a likely boundary and then
// walks ahead with NextCharacter until one passes `index`.
uint32_t CharacterStart(const char* text, uint32_t length, uint32_t index) {
    if (index >= length)
        return length;
    // Back to a point that surely starts a character: a byte below 0x80
    // or a code point below U+0300 with an ASCII byte or the line's start
    // before it, or at most 64 code points back in text without one.
    // The start of the code point that holds the byte first.
    uint32_t start = index;
    for (uint32_t p = index, back = 0; p > 0 && back < 3 && IsContinuation(static_cast<unsigned char>(text[p]));) {
        --p;
        ++back;
        uint32_t size;
        Decode(text + p, length - p, size);
        // A sequence counts only if it reaches over `index`. In E2 82 AC with `index` 2, the byte
        // at 1 decodes as a lone byte, then the one at 0 has size 3 and becomes the start. If none
        // reaches, the byte stands alone and `start` stays put.
        if (p + size > index) {
            start = p;
            break;
        }
    }
    // The limit of 64 bounds the cost of a call in long text without ASCII bytes.
    for (int steps = 0; start > 0 && steps < 64; ++steps) {
        uint32_t p = start - 1;
        int back = 0;
        while (p > 0 && back < 3 && IsContinuation(static_cast<unsigned char>(text[p]))) {
            --p;
            ++back;
        }
        uint32_t size;
        const char32_t c = Decode(text + p, length - p, size);
        if (p + size != start) {
            // text[start - 1] is a byte of its own (invalid): a boundary
            // follows it.
            break;
        }
        start = p;
        if (c < 0x80 && c != '\r')
            break;
    }
    uint32_t i = start;
    while (true) {
        const uint32_t next = NextCharacter(text, length, i);
        // `start` is never past `index`, so the first character to end beyond it is the one that
        // holds it.
        if (next > index)
            return i;
        i = next;
    }
}

uint32_t PreviousCharacter(const char* text, uint32_t length, uint32_t index) {
    if (index == 0)
        return 0;
    return CharacterStart(text, length, index - 1);
}

// The widest code point counts, not the sum: "e" with U+0301 takes max(1, 0) = 1 column. A mark on
// its own still gets one.
uint32_t CharacterWidth(const char* text, uint32_t begin, uint32_t end) {
    int width = 0;
    uint32_t i = begin;
    while (i < end) {
        uint32_t size;
        const char32_t c = Decode(text + i, end - i, size);
        const int w = CodePointWidth(c);
        if (w > width)
            width = w;
        i += size;
    }
    return width < 1 ? 1 : static_cast<uint32_t>(width);
}

uint32_t Width(const char* text, uint32_t length) {
    uint32_t used;
    // With the largest limit the walk runs to the end of the text, so measuring and cutting share
    // the same rules.
    IndexAtWidth(text, length, UINT32_MAX, used);
    return used;
}

// Finds the end of the whole characters that fit in `columns`. `used` can fall short of the limit:
// for "ab" and a two-column character with 3 columns, the result is index 2 with `used` 2.
uint32_t IndexAtWidth(const char* text, uint32_t length, uint32_t columns, uint32_t& used) {
    uint32_t i = 0;
    uint32_t c = 0;
    while (i < length) {
        // A run of ASCII bytes is that many columns.
        const auto run = static_cast<uint32_t>(AsciiRunEnd(text, i, length));
        // The last ASCII byte of the run may start a character that takes
        // the marks after it, so it is measured with them.
        uint32_t plain = run - i;
        // In "ae" followed by U+0301 the run is 2, but only "a" is counted here; "e" goes through
        // NextCharacter with its mark.
        if (run < length && plain > 0)
            --plain;
        if (plain > 0) {
            // `c` never exceeds `columns`, so the unsigned difference cannot wrap. Within the run
            // a column is a byte, so the index moves by the same amount.
            if (columns - c <= plain) {
                i += columns - c;
                used = columns;
                return i;
            }
            c += plain;
            i += plain;
        }
        if (i >= length)
            break;
        const uint32_t next = NextCharacter(text, length, i);
        const uint32_t w = CharacterWidth(text, i, next);
        if (columns - c < w) {
            used = c;
            return i;
        }
        c += w;
        i = next;
        if (c == columns) {
            used = c;
            return i;
        }
    }
    used = c;
    return i;
}

bool IsWordCharacter(char32_t c) {
    if (c < 0x80)
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (IsInvalidByte(c) || c > 0x10FFFF)
        return false;
    // Combining marks count as well as letters and numbers, so an accent stored as its own code
    // point does not split a word. Connector punctuation does not; the ASCII underscore is
    // accepted above.
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC: return true;
    default: return false;
    }
}

// One code point always gives one code point, so foldings that expand, such as sharp s to "ss",
// are not made.
char32_t FoldCase(char32_t c) {
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (IsInvalidByte(c) || c > 0x10FFFF)
        return c;
    // The simple folding is the lower-case mapping, but for the final
    // sigma, which folds to the ordinary one.
    if (c == 0x03C2)
        return 0x03C3;
    return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
}

char32_t UpperCase(char32_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? c - 32 : c;
    // Values that are not code points come back unchanged and never reach the library's tables.
    if (IsInvalidByte(c) || c > 0x10FFFF)
        return c;
    return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c)));
}

}  // namespace utf8
