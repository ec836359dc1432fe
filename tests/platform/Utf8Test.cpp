/*
 * Checks how UTF-8 text is cut into characters, measured in columns, decoded, classified and
 * case-folded. A character here may span several code points, such as a letter with its combining
 * mark, and a byte that is not valid UTF-8 counts as a character of its own. The same table of
 * texts drives the forward walk, the width, the search for a start and the backward walk, so these
 * have to agree with each other.
 */
#include "platform/Utf8.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The text split into characters, each as its bytes.
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> out;
    const auto n = static_cast<uint32_t>(text.size());
    // NextCharacter returns the index just past the character at i, so the loop ends only because
    // each step moves at least one byte forward.
    for (uint32_t i = 0; i < n;) {
        const uint32_t next = utf8::NextCharacter(text.data(), n, i);
        out.push_back(text.substr(i, next - i));
        i = next;
    }
    return out;
}

}  // namespace

TEST(Utf8Test, CharactersAndWidthsOfSeveralScripts) {
    struct Case {
        std::string text;
        std::vector<std::string> characters;
        uint32_t width;
    };
    static const Case cases[] = {
        {"ab", {"a", "b"}, 2},
        {"na\xC3\xAFve", {"n", "a", "\xC3\xAF", "v", "e"}, 5},
        {"e\xCC\x81x", {"e\xCC\x81", "x"}, 2},                              // e + combining acute
        {"\xCE\xB1\xCE\xB2", {"\xCE\xB1", "\xCE\xB2"}, 2},                  // Greek
        {"\xD0\x96!", {"\xD0\x96", "!"}, 2},                                // Cyrillic
        {"\xE6\x97\xA5\xE6\x9C\xAC", {"\xE6\x97\xA5", "\xE6\x9C\xAC"}, 4},  // CJK, wide
        // man, ZWJ, woman: one character, two columns
        {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"}, 2},
        {"a\xE9z", {"a", "\xE9", "z"}, 3},              // Latin-1 byte
        {"\xC3", {"\xC3"}, 1},                          // cut sequence
        {"\xE0\x80\x80", {"\xE0", "\x80", "\x80"}, 3},  // overlong
        {"\xED\xA0\x80", {"\xED", "\xA0", "\x80"}, 3},  // surrogate
        {"\x01\xCC\x81", {"\x01", "\xCC\x81"}, 2},      // lone mark after a control
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Characters(c.text), c.characters);
        EXPECT_EQ(utf8::Width(c.text.data(), static_cast<uint32_t>(c.text.size())), c.width);
        // Every start is found again from any byte inside its character,
        // and walking back visits the same starts.
        const auto n = static_cast<uint32_t>(c.text.size());
        // start is the byte offset of the expected character. In "na\xC3\xAFve" the third one
        // starts at 2, and both bytes 2 and 3 must lead back to 2.
        uint32_t start = 0;
        for (const std::string& ch : c.characters) {
            for (uint32_t k = 0; k < ch.size(); ++k)
                EXPECT_EQ(utf8::CharacterStart(c.text.data(), n, start + k), start);
            start += static_cast<uint32_t>(ch.size());
            // start now stands just past the character, at the end of the text for the last one.
            // In the same example it is 4, and stepping back must give 4 - 2 = 2.
            EXPECT_EQ(utf8::PreviousCharacter(c.text.data(), n, start), start - ch.size());
        }
    }
}

TEST(Utf8Test, IndexAtWidthStopsBeforeACharacterThatDoesNotFit) {
    const std::string text =
        "a\xE6\x97\xA5"
        "b";  // a, a wide character, b
    const auto n = static_cast<uint32_t>(text.size());
    struct Case {
        uint32_t columns, index, used;
    };
    // The wide character takes columns 2 and 3 and bytes 1 to 3. Two columns therefore stop at
    // index 1 with one used, while three reach index 4. Nine columns are more than the text has,
    // so it ends at index 5 with four used.
    static const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 1, 1}, {3, 4, 3}, {4, 5, 4}, {9, 5, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        // No case expects 99, so a result that was never written is noticed, even for zero
        // columns.
        uint32_t used = 99;
        EXPECT_EQ(utf8::IndexAtWidth(text.data(), n, c.columns, used), c.index);
        EXPECT_EQ(used, c.used);
    }
    // The ASCII fast path measures a base letter together with its marks.
    const std::string marked = std::string(20, 'x') +
                               "e\xCC\x81"
                               "y";
    uint32_t used = 0;
    // The 20 letters fill bytes 0 to 19, and e with its two-byte mark fills 20 to 22 in one
    // column. So 21 columns end at byte 23, not at 21 between the letter and its mark.
    EXPECT_EQ(utf8::IndexAtWidth(marked.data(), static_cast<uint32_t>(marked.size()), 21, used), 23u);
    EXPECT_EQ(used, 21u);
}

TEST(Utf8Test, DecodeEncodeRoundTripAndInvalidBytes) {
    // The five characters take 1, 2, 3, 3 and 4 bytes, so each length of sequence is covered.
    for (char32_t c : {U'A', U'\u00E9', U'\u20AC', U'\u65E5', U'\U0001F600'}) {
        std::string s;
        utf8::Append(s, c);
        uint32_t size = 0;
        EXPECT_EQ(utf8::Decode(s.data(), s.size(), size), c);
        EXPECT_EQ(size, s.size());
        EXPECT_TRUE(utf8::IsValid(s));
    }
    uint32_t size = 0;
    // An invalid byte decodes to a special value that still carries the byte, so appending it
    // writes the same byte back and damaged text survives the round trip.
    const char32_t bad = utf8::Decode("\xFF", 1, size);
    EXPECT_TRUE(utf8::IsInvalidByte(bad));
    std::string back;
    utf8::Append(back, bad);
    EXPECT_EQ(back, "\xFF");
    EXPECT_FALSE(utf8::IsValid("a\xC3"));
    EXPECT_TRUE(utf8::IsAscii("plain text, no high bytes"));
    EXPECT_FALSE(utf8::IsAscii("plain text with \xC3\xA9 in it"));
}

TEST(Utf8Test, WordCharactersAndCaseFoldingOfEveryScript) {
    for (char32_t c : {U'a', U'Z', U'7', U'_', U'\u00E9', U'\u03B1', U'\u0416', U'\u65E5', U'\u0663'})
        EXPECT_TRUE(utf8::IsWordCharacter(c)) << static_cast<unsigned>(c);
    // The last value stands for a stray byte 0xE9. It is not a word character, although U+00E9,
    // the letter with the same number, is one above.
    for (char32_t c : {U' ', U'-', U'\u2014', U'\u3002', char32_t{utf8::InvalidBase + 0xE9}})
        EXPECT_FALSE(utf8::IsWordCharacter(c)) << static_cast<unsigned>(c);
    EXPECT_EQ(utf8::FoldCase(U'\u00C9'), U'\u00E9');
    EXPECT_EQ(utf8::FoldCase(U'\u0394'), U'\u03B4');
    // The final form of sigma folds to the ordinary small one, so both compare equal.
    EXPECT_EQ(utf8::FoldCase(U'\u03C2'), U'\u03C3');
    EXPECT_EQ(utf8::FoldCase(U'\u0416'), U'\u0436');
    EXPECT_EQ(utf8::FoldCase(U'\u65E5'), U'\u65E5');
}
