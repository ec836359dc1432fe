/*
 * Converts text between single-byte code pages and UTF-8 and back, first on strings and then on
 * whole buffers. The round trip must be exact even for bytes the page leaves undefined, while text
 * that the page lacks makes encoding fail and report a line.
 */
#include "text/CodePage.h"

#include <gtest/gtest.h>

#include <string>

#include "text/Buffer.h"
#include "text/Paragraph.h"
#include "TextTestSupport.h"

using texttest::MakeBuffer;
using texttest::Text;

TEST(CodePageTest, BytesOfAPageBecomeUtf8AndComeBackExactly) {
    struct Case {
        int page;
        std::string bytes;
        std::string utf8;
    };
    // 0xE9 in 1252 and 0x82 in 437 are the same letter, so a mixed-up page shows. The last literal
    // is split because the hex escape would otherwise take the b as another digit.
    static const Case cases[] = {
        {1252, "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},
        {437, "caf\x82 \x9B", "caf\xC3\xA9 \xC2\xA2"},
        {850, "\x9B", "\xC3\xB8"},
        {28591, "\xE9\xFF", "\xC3\xA9\xC3\xBF"},
        // 0x81 is undefined in 1252: it stays the byte it was.
        {1252,
         "a\x81"
         "b",
         "a\x81"
         "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        std::unique_ptr<CodePage> page = CodePage::Open(c.page);
        ASSERT_NE(page, nullptr);
        std::string utf8;
        page->Decode(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), utf8);
        EXPECT_EQ(utf8, c.utf8);
        std::string back;
        EXPECT_TRUE(page->Encode(utf8.data(), static_cast<uint32_t>(utf8.size()), back));
        EXPECT_EQ(back, c.bytes);
    }
    // Every byte of a page survives the round trip.
    std::unique_ptr<CodePage> page = CodePage::Open(1252);
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    std::string utf8, back;
    page->Decode(all.data(), 256, utf8);
    EXPECT_TRUE(page->Encode(utf8.data(), static_cast<uint32_t>(utf8.size()), back));
    EXPECT_EQ(back, all);
    EXPECT_EQ(CodePage::Open(99999), nullptr);
}

TEST(CodePageTest, ABufferThatThePageCannotHoldNamesItsFirstSuchLine) {
    std::unique_ptr<CodePage> page = CodePage::Open(1252);
    // The accented letter on the first line exists in 1252, the CJK character on the third does
    // not. The reported line is therefore 3, counted from 1.
    Buffer text = MakeBuffer("caf\xC3\xA9\nok\n\xE6\x97\xA5\n");
    Buffer encoded;
    uint32_t line = 0;
    EXPECT_FALSE(EncodeBuffer(text, *page, encoded, line));
    EXPECT_EQ(line, 3u);
    Buffer fine = MakeBuffer("caf\xC3\xA9\nok\n");
    ASSERT_TRUE(EncodeBuffer(fine, *page, encoded, line));
    ASSERT_EQ(encoded.GetCount(), fine.GetCount());
    EXPECT_EQ(Text(encoded.GetParagraph(0)), "caf\xE9");
    EXPECT_EQ(encoded.GetParagraph(0).GetLineEnd() != 0, true);
    // And decoding a read text in place keeps its modified flag.
    Buffer read = MakeBuffer("caf\xE9\n");
    // Cleared first, so that a flag set by DecodeBuffer, which does change the text, would be
    // noticed.
    read.SetModified(0);
    DecodeBuffer(read, *page);
    EXPECT_EQ(Text(read.GetParagraph(0)), "caf\xC3\xA9");
    EXPECT_EQ(read.IsModified(), 0);
}
