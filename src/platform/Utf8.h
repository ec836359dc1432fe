#pragma once
// UTF-8 text as characters. A character is a grapheme cluster: a base code
// point with the marks and joiners that belong to it (from libutf8proc's
// Unicode tables). A byte that does not start a valid UTF-8 sequence (a
// Latin-1 byte, a stray continuation byte, an overlong or surrogate form) is
// a character of its own, one byte long, so every byte of a text belongs to
// exactly one character and no text is ever rejected.
//
// Control characters (C0, DEL) and tabs are characters of their own too;
// callers decide how wide a tab is. Text without a byte above 127 takes fast
// paths everywhere: a byte is a character and a column.

#include <cstdint>
#include <string>
#include <string_view>

namespace utf8 {

// Decoded values of bytes that are not valid UTF-8: InvalidBase + the byte.
// They lie above every Unicode code point, so they never equal a real one.
constexpr char32_t InvalidBase = 0x110000;
constexpr bool IsInvalidByte(char32_t c) {
    return c >= InvalidBase && c < InvalidBase + 256;
}
constexpr unsigned char InvalidByteValue(char32_t c) {
    return static_cast<unsigned char>(c - InvalidBase);
}

// True when no byte of text[0..length) is above 127 (eight bytes a step).
bool IsAscii(const char* text, size_t length);
inline bool IsAscii(std::string_view text) {
    return IsAscii(text.data(), text.size());
}

// The length of the valid sequence at text[0] (1 to 4), or 1 for a byte that
// does not start one; 0 when length is 0.
uint32_t SequenceLength(const char* text, size_t length);
// The code point at text[0], or InvalidBase + byte; `size` gets the bytes
// used (SequenceLength). Requires length > 0.
char32_t Decode(const char* text, size_t length, uint32_t& size);
// True when every byte of the text belongs to a valid sequence.
bool IsValid(const char* text, size_t length);
inline bool IsValid(std::string_view text) {
    return IsValid(text.data(), text.size());
}

// Appends the UTF-8 encoding of a code point; an invalid-byte value appends
// its byte. Code points above U+10FFFF and surrogates append U+FFFD.
void Append(std::string& out, char32_t c);
// The same into out[0..4); returns the number of bytes written.
uint32_t Encode(char32_t c, char* out);

// Columns a code point takes on its own: 2 for wide (East Asian wide and
// full-width, most emoji), 0 for marks, joiners and other zero-width
// characters, 1 otherwise (controls and invalid bytes included: they are
// shown as one glyph).
int CodePointWidth(char32_t c);

// The end of the character that starts at `index` (index < length): the
// index of the next character. Invalid bytes and controls are one character.
uint32_t NextCharacter(const char* text, uint32_t length, uint32_t index);
// The start of the character before `index` (0 < index <= length, index a
// character start).
uint32_t PreviousCharacter(const char* text, uint32_t length, uint32_t index);
// The start of the character that holds byte `index` (index itself when it
// starts one; `length` when index >= length).
uint32_t CharacterStart(const char* text, uint32_t length, uint32_t index);
// Columns the character text[begin..end) takes: the widest of its code
// points, at least 1 (a character is never invisible on the screen).
uint32_t CharacterWidth(const char* text, uint32_t begin, uint32_t end);

// Columns of text[0..length), which must hold no tab; ASCII runs cost one
// scan.
uint32_t Width(const char* text, uint32_t length);
// Walks text[0..length) (no tab) by characters while they fit into
// `columns`: returns the index of the first character that does not fit
// completely (length when all fit), and stores the columns of the
// characters before it in `used`.
uint32_t IndexAtWidth(const char* text, uint32_t length, uint32_t columns, uint32_t& used);

// Letters and digits of every script, and the underscore.
bool IsWordCharacter(char32_t c);
// Simple case folding (one code point to one code point); invalid-byte
// values and code points without a folding are returned unchanged.
char32_t FoldCase(char32_t c);
// The simple upper-case mapping, the same way.
char32_t UpperCase(char32_t c);

}  // namespace utf8
