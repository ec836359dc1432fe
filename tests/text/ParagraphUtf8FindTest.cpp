// Finding UTF-8 patterns: folded for every script without case sensitivity,
// never starting or ending inside a character.

#include "text/Paragraph.h"

#include <gtest/gtest.h>

#include <string>

namespace {

Paragraph Line(const std::string& text) {
    Paragraph p;
    p.SetText(text.data(), static_cast<uint32_t>(text.size()));
    return p;
}

}  // namespace

TEST(ParagraphUtf8FindTest, PatternsBeyondAsciiFoldAndKeepToCharacters) {
    struct Case {
        const char* name;
        std::string line;
        std::string pattern;
        bool caseSensitive;
        bool forward;
        int found;  // -1: none
    };
    static const Case cases[] = {
        {"Latin, other case", "x CAF\xC3\x89 y", "caf\xC3\xA9", false, true, 2},
        {"Latin, case kept", "x CAF\xC3\x89 y", "caf\xC3\xA9", true, true, -1},
        {"Greek", "\xCE\xB1 \xCE\x94\xCE\x95\xCE\x9B\xCE\xA4\xCE\x91", "\xCE\xB4\xCE\xB5\xCE\xBB\xCF\x84\xCE\xB1",
         false, true, 3},
        {"Cyrillic with another lead byte", "\xD0\xBC\xD0\xB8\xD0\xA0", "\xD1\x80", false, true, 4},
        {"final sigma", "\xCE\xBB\xCF\x82", "\xCE\xA3", false, true, 2},
        {"CJK",
         "a\xE6\x97\xA5\xE6\x9C\xAC"
         "b",
         "\xE6\x9C\xAC", false, true, 4},
        {"backward, the nearest", "\xC3\xA9 x \xC3\x89", "\xC3\xA9", false, false, 5},
        // The mark belongs to the "e" before it: a match of the mark alone
        // would start inside that character.
        {"never inside a character", "e\xCC\x81 \xC3\xA9", "\xCC\x81", true, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Paragraph p = Line(c.line);
        uint32_t found = 99;
        const uint32_t start = c.forward ? 0 : static_cast<uint32_t>(c.line.size());
        const bool hit = p.Find(c.pattern.data(), static_cast<uint32_t>(c.pattern.size()), start, c.forward,
                                c.caseSensitive, found);
        EXPECT_EQ(hit, c.found >= 0);
        if (hit) {
            EXPECT_EQ(static_cast<int>(found), c.found);
        }
    }
}

TEST(ParagraphUtf8FindTest, ReplaceAllFoldsTheCaseOfEveryScript) {
    Paragraph p = Line("\xC3\x89t\xC3\xA9 \xD0\x96\xD0\xB6");
    p.ReplaceAll("\xC3\xA9", 2, "e", 1, 0, true, false);
    EXPECT_EQ(std::string(p.Data(), p.GetLength()), "ete \xD0\x96\xD0\xB6");
    p.ReplaceAll("\xD0\xB6", 2, "zh", 2, 0, true, false);
    EXPECT_EQ(std::string(p.Data(), p.GetLength()), "ete zhzh");
}
