// Glyph tables of the console code page. Code page 437 is built in, so that
// the default works without the system's conversion modules; other pages come
// from iconv. The glyphs of the control bytes are the PC's own (smiley faces,
// card suits, arrows), the same in every OEM code page.

#include "console/Glyphs.h"

#include <iconv.h>

#include <cstring>

#include "console/ScreenGrid.h"
#include "platform/Utf8.h"

namespace {

// Indexed by the byte itself, 0x00 to 0x1F.
const char32_t controlGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
const char32_t deleteGlyph = 0x2302;

// Indexed by byte minus 0x80, the same layout LoadUpperHalf fills, so either can serve as the
// upper half.
const char32_t upper437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// A character a terminal would take as a control, or that has no glyph.
bool Unprintable(char32_t c) {
    // Besides the C0 and C1 controls and DEL, this covers surrogates, values past the end of
    // Unicode, the byte order mark, zero-width characters, line and paragraph separators, and the
    // marks that change text direction.
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF || c == 0xFEFF ||
           (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The upper half of a code page through iconv; false when the system does
// not know the page.
bool LoadUpperHalf(int codePage, char32_t* upper) {
    // Spellings are tried in this order until iconv_open accepts one; page 850 is tried as CP850,
    // IBM850, then WINDOWS-850.
    const std::string names[] = {"CP" + std::to_string(codePage), "IBM" + std::to_string(codePage),
                                 "WINDOWS-" + std::to_string(codePage)};
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    for (const std::string& name : names) {
        // Naming the byte order keeps iconv from putting a byte order mark in front, so one
        // character is exactly four bytes.
        cd = iconv_open("UTF-32LE", name.c_str());
        if (cd != reinterpret_cast<iconv_t>(-1))
            break;
    }
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    for (int i = 0; i < 128; ++i) {
        char in = static_cast<char>(0x80 + i);
        unsigned char out[8] = {};
        char* inPtr = &in;
        char* outPtr = reinterpret_cast<char*>(out);
        size_t inLeft = 1;
        size_t outLeft = sizeof out;
        // Returns the converter to its initial state, so a byte that failed cannot affect the next
        // one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // A byte that is undefined, incomplete by itself, or converts to more than one character
        // becomes '?'. Otherwise the four bytes are joined lowest first: E9 00 00 00 gives U+00E9.
        if (result == static_cast<size_t>(-1) || sizeof out - outLeft != 4)
            upper[i] = '?';
        else
            upper[i] = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
    }
    iconv_close(cd);
    return true;
}

}  // namespace

// Picks the shortest form by range; U+00E9 becomes C3 A9 and U+2665 becomes E2 99 A5. The value is
// not checked, so the caller must rule out surrogates and values beyond Unicode, as the
// constructor does.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Builds both directions: glyphs_ from byte to UTF-8 text, and bytes_ from character back to byte.
Glyphs::Glyphs(int codePage) : codePage_(codePage) {
    char32_t upper[128];
    if (codePage_ == 437 || !LoadUpperHalf(codePage_, upper)) {
        // The fallback also changes codePage_, so it names the page whose glyphs are in use.
        codePage_ = 437;
        std::memcpy(upper, upper437, sizeof upper);
    }
    char32_t codes[256];
    for (int byte = 0; byte < 256; ++byte) {
        char32_t c = byte < 0x20    ? controlGlyphs[byte]
                     : byte == 0x7F ? deleteGlyph
                     : byte < 0x80  ? byte
                                    : upper[byte - 0x80];
        // Runs after the table lookup, so a page that maps a byte to a C1 control shows '?' there.
        if (Unprintable(c))
            c = '?';
        glyphs_[byte].clear();
        AppendUtf8(glyphs_[byte], c);
        codes[byte] = c;
    }
    // Typed characters go to a printable byte first (850 has its pilcrow at
    // 0xF4 as well as at 0x14), to a control byte only where no other holds it.
    for (int byte = 0xFF; byte >= 0x01; --byte) {
        // FromUnicode answers ASCII without the map, so these bytes need no entry.
        if (byte >= 0x20 && byte < 0x7F)
            continue;
        const char32_t c = codes[byte];
        // Going downwards, bytes from 0x80 up overwrite, so the lowest of them wins. Lower bytes
        // are added only if the character is still absent. '?' is left out because it stands for
        // bytes without a glyph of their own.
        if (c != '?' && (!bytes_.count(c) || byte >= 0x80))
            bytes_[c] = static_cast<unsigned char>(byte);
    }
}

// ASCII, control codes included, maps to itself. On page 437 U+00E9 gives 0x82; a character the
// page lacks gives -1.
int Glyphs::FromUnicode(char32_t character) const {
    if (character < 0x80)
        return static_cast<int>(character);
    auto found = bytes_.find(character);
    return found == bytes_.end() ? -1 : found->second;
}

std::string Glyphs::FromUtf8(const std::string& text) const {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The lead byte fixes the length. Continuation bytes, C0 and C1 (which could only start
        // overlong forms) and F5 upwards get 0.
        size_t length = lead < 0x80                   ? 1
                        : lead >= 0xC2 && lead < 0xE0 ? 2
                        : lead >= 0xE0 && lead < 0xF0 ? 3
                        : lead >= 0xF0 && lead < 0xF5 ? 4
                                                      : 0;
        if (length == 0 || i + length > text.size()) {
            ++i;  // a malformed byte is dropped
            continue;
        }
        // The mask strips the length bits: for C3 A9 it is 0x1F, leaving 3, and adding the low six
        // bits of A9 gives 0xE9.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid) {
            // Advances by one byte, not by the expected length, so good text after a broken lead
            // survives: C3 41 loses C3 and keeps "A".
            ++i;
            continue;
        }
        i += length;
        // A character the page does not hold is dropped without a substitute.
        const int byte = FromUnicode(c);
        if (byte >= 0)
            out += static_cast<char>(byte);
    }
    return out;
}

// Valid characters keep their original bytes, bytes that are not UTF-8 become '?', and unprintable
// characters, line breaks among them, are dropped.
std::string Glyphs::ToUtf8Text(const std::string& text) const {
    std::string out;
    const auto n = static_cast<uint32_t>(text.size());
    for (uint32_t i = 0; i < n;) {
        uint32_t size = 0;
        const char32_t c = utf8::Decode(text.data() + i, n - i, size);
        if (utf8::IsInvalidByte(c))
            out += '?';
        else if (!Unprintable(c))
            out.append(text, i, size);
        // The loop's only step, so it relies on Decode setting size to at least 1.
        i += size;
    }
    return out;
}

bool Glyphs::Marked(char32_t cell) const {
    // The second column of a wide character has no text of its own to mark.
    if (cell < 0x80 || cell == CellWideTail)
        return false;
    // Tested before the cluster range, so a stored invalid byte is not looked up as a cluster.
    if (utf8::IsInvalidByte(cell))
        return true;
    if (cell >= CellClusterBase) {
        const std::string& text = ClusterText(cell);
        if (text.empty())
            return true;  // names no cluster
        uint32_t size = 0;
        const char32_t first = utf8::Decode(text.data(), text.size(), size);
        // The first character must take up a column, or the marks after it would have nothing to
        // sit on.
        if (Unprintable(first) || utf8::CodePointWidth(first) == 0)
            return true;
        // Only what one character may hold: no control, no byte that is
        // not UTF-8 among its marks.
        for (size_t i = size; i < text.size(); i += size) {
            // Later characters are held to a looser test than the first: joiners such as U+200D,
            // which Unprintable would refuse, are allowed here.
            const char32_t c = utf8::Decode(text.data() + i, text.size() - i, size);
            if (utf8::IsInvalidByte(c) || c < 0x20 || (c >= 0x7F && c < 0xA0))
                return true;
        }
        return false;
    }
    // A combining mark alone in a cell has width 0 and is therefore marked.
    return Unprintable(cell) || utf8::CodePointWidth(cell) == 0;
}

std::string Glyphs::CellText(char32_t cell) const {
    // The values below 0x80 index the glyph table directly, so control bytes show the page's
    // glyphs.
    if (cell < 0x80)
        return glyphs_[cell];
    // Empty because the character in the cell before it already covers this column.
    if (cell == CellWideTail)
        return std::string();
    // Must come before the cluster text is returned, since it filters out clusters that are empty
    // or hold controls.
    if (Marked(cell))
        return "\xEF\xBF\xBD";  // U+FFFD, in the marking colours
    if (cell >= CellClusterBase)
        return ClusterText(cell);
    std::string out;
    utf8::Append(out, cell);
    return out;
}
