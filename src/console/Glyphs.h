#pragma once
// The console code page's character set as the terminal shows it: for each
// byte the UTF-8 text of its glyph (control bytes as the code page's graphic
// glyphs, the way a PC console shows them), and for input the way back from
// a Unicode character to the byte that holds it.

#include <array>
#include <string>
#include <unordered_map>

class Glyphs {
public:
    // Code page 437 when the given page is unknown to the system's iconv.
    explicit Glyphs(int codePage = 437);

    int CodePage() const { return codePage_; }
    // UTF-8 glyph of a byte; always one printable character, never a control.
    const std::string& ToUtf8(unsigned char byte) const { return glyphs_[byte]; }
    // Byte for a Unicode character, or -1 when the code page cannot hold it.
    // ASCII maps to itself; the control glyphs (U+263A and so on) map back
    // to their control bytes.
    int FromUnicode(char32_t character) const;
    // Converts UTF-8 text into the code page; characters the page cannot
    // hold and malformed bytes are dropped.
    std::string FromUtf8(const std::string& text) const;
    // UTF-8 text with its controls left out and invalid bytes as "?" (titles).
    std::string ToUtf8Text(const std::string& text) const;
    // What the terminal is sent for a cell (ScreenGrid.h): a control as its
    // glyph, a character as its UTF-8, nothing for a wide character's second
    // column. A cell that could not show as itself (a byte that is not
    // UTF-8, a C1 control, a character that takes no column on its own)
    // is Marked: it shows as U+FFFD in the reverse of its colours.
    std::string CellText(char32_t cell) const;
    bool Marked(char32_t cell) const;

private:
    int codePage_;
    std::array<std::string, 256> glyphs_;
    std::unordered_map<char32_t, unsigned char> bytes_;
};

// Appends the UTF-8 encoding of a character.
void AppendUtf8(std::string& out, char32_t character);
