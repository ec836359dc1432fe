// The code page's glyphs: what each byte shows as, and the way back.

#include <gtest/gtest.h>

#include <string>

#include "console/Glyphs.h"

namespace {

// Decodes UTF-8 that is known to be well formed.
std::u32string Decode(const std::string& text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The first byte alone gives the length. A stray continuation byte (0x80 to 0xBF) would be
        // taken for a two-byte lead, which is why the input must be well formed.
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The shift leaves the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four. E2 98 BA starts as 0x02, becomes 0x98 after the second byte and 0x263A after the
        // third.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out += c;
        i += length;
    }
    return out;
}

TEST(Glyphs, CodePage437ShowsThePcGlyphs) {
    struct Case {
        unsigned char byte;
        const char* glyph;
    };
    static const Case cases[] = {
        {0x00, " "}, {0x01, "☺"}, {0x02, "☻"}, {0x07, "•"}, {0x08, "◘"}, {0x09, "○"}, {0x0A, "◙"}, {0x0D, "♪"},
        {0x1A, "→"}, {0x1B, "←"}, {0x1F, "▼"}, {0x20, " "}, {0x41, "A"}, {0x7E, "~"}, {0x7F, "⌂"}, {0x80, "Ç"},
        {0x82, "é"}, {0x9B, "¢"}, {0xB3, "│"}, {0xC4, "─"}, {0xDB, "█"}, {0xE1, "ß"}, {0xFE, "■"}, {0xFF, "\u00A0"},
    };
    const Glyphs glyphs(437);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        EXPECT_EQ(c.glyph, glyphs.ToUtf8(c.byte));
    }
}

TEST(Glyphs, NoByteShowsAsAControlInAnyCodePage) {
    for (int codePage : {437, 850, 852, 866, 1250, 1252}) {
        SCOPED_TRACE(codePage);
        const Glyphs glyphs(codePage);
        for (int byte = 0; byte < 256; ++byte) {
            // Decoding first makes the checks count characters, not bytes: a box line takes three
            // bytes in UTF-8 but has to be one character here.
            const std::u32string glyph = Decode(glyphs.ToUtf8(static_cast<unsigned char>(byte)));
            ASSERT_EQ(1u, glyph.size()) << byte;
            EXPECT_GE(glyph[0], 0x20u) << byte;
            // 0x7F is DEL and 0x80 to 0x9F are the C1 controls, the second range a terminal could
            // act on instead of showing.
            EXPECT_FALSE(glyph[0] >= 0x7F && glyph[0] < 0xA0) << byte;
        }
    }
}

TEST(Glyphs, OtherCodePagesComeFromTheSystem) {
    const Glyphs cp850(850);
    EXPECT_EQ(850, cp850.CodePage());
    EXPECT_EQ("ø", cp850.ToUtf8(0x9B));  // ¢ in 437
    EXPECT_EQ("☺", cp850.ToUtf8(0x01));
    // A page that can't be had falls back to 437, and CodePage() then reports 437, not the number
    // asked for.
    const Glyphs unknown(12345);
    EXPECT_EQ(437, unknown.CodePage());
    EXPECT_EQ("¢", unknown.ToUtf8(0x9B));
}

TEST(Glyphs, EveryGlyphLeadsBackToItsByte) {
    for (int codePage : {437, 850}) {
        SCOPED_TRACE(codePage);
        const Glyphs glyphs(codePage);
        // Byte 0 is left out because it shows as a space, as 0x20 does, so its glyph can't lead
        // back to it.
        for (int byte = 1; byte < 256; ++byte) {
            const std::u32string glyph = Decode(glyphs.ToUtf8(static_cast<unsigned char>(byte)));
            const int back = glyphs.FromUnicode(glyph[0]);
            ASSERT_GE(back, 1) << byte;
            // Glyphs are compared, not bytes, since two bytes may share one. In 850 both 0x14 and
            // 0xF4 show the pilcrow, and the way back picks 0xF4.
            EXPECT_EQ(glyphs.ToUtf8(static_cast<unsigned char>(byte)), glyphs.ToUtf8(static_cast<unsigned char>(back)));
            // A glyph held by a printable byte as well never leads to a control byte.
            if (byte >= 0x80) {
                EXPECT_GE(back, 0x80) << byte;
            }
        }
    }
    // 850 has the pilcrow among its printable bytes, so that one wins; 437 has it only at the
    // control byte 0x14.
    EXPECT_EQ(0xF4, Glyphs(850).FromUnicode(U'\u00B6'));
    EXPECT_EQ(0x14, Glyphs(437).FromUnicode(U'\u00B6'));
}

TEST(Glyphs, Utf8TextIntoTheCodePage) {
    struct Case {
        const char* name;
        std::string utf8;
        std::string bytes;
    };
    // Characters without a byte in the page vanish without a substitute. After a broken lead byte
    // the next character is still read: C3 is dropped, the b behind it stays.
    static const Case cases[] = {
        {"ASCII and line breaks", "ab\r\nc\td", "ab\r\nc\td"},
        {"accents", "caf\xc3\xa9 \xc3\xbc", "caf\x82 \x81"},
        {"not in the page",
         "a\xe2\x82\xac"
         "b\xf0\x9f\x98\x80"
         "c",
         "abc"},
        {"malformed",
         "a\xc3"
         "b\xff\xa9"
         "c",
         "abc"},
        {"glyph of a control byte", "\xe2\x98\xba", "\x01"},
    };
    const Glyphs glyphs(437);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.bytes, glyphs.FromUtf8(c.utf8));
    }
}

TEST(Glyphs, TitleTextDropsControlsAndMarksInvalidBytes) {
    const Glyphs glyphs(437);
    // ESC and BEL go, the valid pair C3 A9 stays as it is, and the lone 0x82 becomes a question
    // mark. The literal is split because "\x07b" would be read as one hex escape.
    EXPECT_EQ("a]0;xb\xc3\xa9?", glyphs.ToUtf8Text("a\x1b]0;x\x07"
                                                   "b\xc3\xa9\x82"));
    // A C1 control written in UTF-8 (CSI) never reaches the title either.
    EXPECT_EQ("a[2J", glyphs.ToUtf8Text("a\xc2\x9b[2J"));
}

}  // namespace
