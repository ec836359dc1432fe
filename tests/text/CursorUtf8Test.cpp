// The cursor over UTF-8 text: it steps over whole characters (grapheme
// clusters, invalid bytes), counts display columns with wide characters two
// columns wide, and never stands inside a character.

#include "text/Cursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/Buffer.h"
#include "text/Paragraph.h"
#include "TextTestSupport.h"

using texttest::MakeBuffer;
using texttest::Text;

namespace {

struct Script {
    const char* name;
    std::string line;
    std::vector<uint32_t> columns;  // every caret stop, left to right
    std::vector<uint32_t> indexes;  // the byte index at each stop
};

// Latin with a combining mark, Greek, Cyrillic, CJK, an emoji ZWJ sequence,
// tabs between them, bytes that are not UTF-8.
const Script scripts[] = {
    {"Latin", "na\xC3\xAFve", {0, 1, 2, 3, 4, 5}, {0, 1, 2, 4, 5, 6}},
    {"combining mark", "e\xCC\x81x", {0, 1, 2}, {0, 3, 4}},
    {"Greek", "\xCE\xB1\xCE\xB2\xCE\xB3", {0, 1, 2, 3}, {0, 2, 4, 6}},
    {"Cyrillic", "\xD0\x96\xD0\xB6", {0, 1, 2}, {0, 2, 4}},
    {"CJK", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", {0, 2, 4, 6}, {0, 3, 6, 9}},
    {"emoji ZWJ sequence",
     "a\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"
     "b",
     {0, 1, 3, 4},
     {0, 1, 12, 13}},
    // The tab spans columns 1 to 3; the caret walks through it by columns.
    {"tab before a wide character", "a\t\xE6\x97\xA5", {0, 1, 2, 3, 4, 6}, {0, 1, 1, 1, 2, 5}},
    {"invalid bytes",
     "a\xE9\xFF"
     "b",
     {0, 1, 2, 3, 4},
     {0, 1, 2, 3, 4}},
    {"cut sequence at the end", "\xC3\xA9\xE6\x97", {0, 1, 2, 3}, {0, 2, 3, 4}},
};

}  // namespace

TEST(CursorUtf8Test, MovesStopOnEveryCharacterAndNowhereElse) {
    for (const Script& s : scripts) {
        SCOPED_TRACE(s.name);
        Buffer buffer = MakeBuffer(s.line);
        Cursor cursor(buffer);
        cursor.SetTabs(4, true);
        std::vector<uint32_t> columns{cursor.GetColumn()};
        std::vector<uint32_t> indexes{cursor.GetIndex()};
        while (cursor.MoveRight()) {
            columns.push_back(cursor.GetColumn());
            indexes.push_back(cursor.GetIndex());
            ASSERT_LE(columns.size(), s.columns.size() + 1);
        }
        EXPECT_EQ(columns, s.columns);
        EXPECT_EQ(indexes, s.indexes);
        EXPECT_EQ(cursor.GetCurrentLineWidth(), s.columns.back());
        // Back again through the same stops.
        std::vector<uint32_t> back{cursor.GetColumn()};
        while (cursor.MoveLeft())
            back.insert(back.begin(), cursor.GetColumn());
        EXPECT_EQ(back, s.columns);
        // Every column maps to the character that covers it, and placing
        // the cursor there puts it on that character's first column (a tab's
        // span excepted).
        for (uint32_t column = 0; column <= s.columns.back(); ++column) {
            cursor.SetColumn(column);
            EXPECT_EQ(cursor.GetIndex(), cursor.ColumnToIndex(0, cursor.GetColumn())) << column;
            EXPECT_EQ(cursor.IndexToColumn(0, cursor.GetIndex()) <= cursor.GetColumn(), true) << column;
            bool stop = false;
            for (uint32_t c : s.columns)
                stop = stop || c == cursor.GetColumn();
            EXPECT_TRUE(stop) << "column " << column << " placed at " << cursor.GetColumn();
        }
    }
}

TEST(CursorUtf8Test, DeletionTakesWholeCharactersAndKeepsTheRestExact) {
    struct Case {
        const char* name;
        std::string line;
        uint32_t column;
        std::string after;
    };
    static const Case cases[] = {
        {"two-byte letter", "na\xC3\xAFve", 2, "nave"},
        {"letter with its mark", "e\xCC\x81x", 0, "x"},
        {"wide character",
         "a\xE6\x97\xA5"
         "b",
         1, "ab"},
        {"second column of a wide character",
         "a\xE6\x97\xA5"
         "b",
         2, "ab"},
        {"emoji sequence", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9!", 0, "!"},
        {"one invalid byte", "\xC3\xE9x", 0, "\xE9x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer buffer = MakeBuffer(c.line);
        Cursor cursor(buffer);
        cursor.SetColumn(c.column);
        cursor.DeleteChar();
        EXPECT_EQ(Text(buffer.GetParagraph(0)), c.after);
    }
}

TEST(CursorUtf8Test, ColumnCopiesTakeWideCharactersCutByTheirEdgesWhole) {
    // Columns: a 0, 日 1-2, b 3, 本 4-5, c 6.
    const std::string line =
        "a\xE6\x97\xA5"
        "b\xE6\x9C\xAC"
        "c";
    struct Case {
        uint32_t first, last;
        std::string copied;
    };
    static const Case cases[] = {
        {0, 0, "a"},
        {2, 3,
         "\xE6\x97\xA5"
         "b"},
        {1, 4,
         "\xE6\x97\xA5"
         "b\xE6\x9C\xAC"},
        {5, 6,
         "\xE6\x9C\xAC"
         "c"},
        {2, 2, "\xE6\x97\xA5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        Buffer buffer = MakeBuffer(line);
        Cursor cursor(buffer);
        Paragraph copy;
        cursor.CopyColumns(copy, c.first, c.last);
        EXPECT_EQ(Text(copy), c.copied);
    }
}

TEST(CursorUtf8Test, DisplayTextIsExactlyTheWindowWideWithCutWideCharactersBlank) {
    // Columns: 日 0-1, a 2, 本 3-4, \t 5-7 (tab width 4 reaches 8), b 8.
    const std::string line =
        "\xE6\x97\xA5"
        "a\xE6\x9C\xAC\tb";
    struct Case {
        uint32_t start, width;
        std::string shown;
    };
    static const Case cases[] = {
        {0, 9,
         "\xE6\x97\xA5"
         "a\xE6\x9C\xAC   b"},
        {1, 3, " a "},    // cut at both edges
        {4, 5, "    b"},  // the second half of 本, then the tab
        {0, 4,
         "\xE6\x97\xA5"
         "a "},
        {3, 2, "\xE6\x9C\xAC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "+" + std::to_string(c.width));
        Buffer buffer = MakeBuffer(line);
        Cursor cursor(buffer);
        cursor.SetTabs(4, true);
        std::string shown;
        cursor.GetDisplayText(shown, 0, c.start, c.width);
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(CursorUtf8Test, AnEditThatJoinsCharactersLeavesTheCursorAfterTheJoinedOne) {
    // A mark inserted at the cursor joins the letter before it; joining a
    // line that starts with a mark does the same. Either way the cursor
    // stays in its column and on a character's start.
    Buffer typed = MakeBuffer("ab");
    Cursor cursor(typed);
    cursor.SetColumn(1);
    cursor.InsertCharacter("\xCC\x81");
    EXPECT_EQ(cursor.GetIndex(), 3u);
    EXPECT_EQ(cursor.GetColumn(), 1u);

    Buffer joined = MakeBuffer("a\n\xCC\x81z");
    Cursor end(joined);
    end.MoveToLineEnd();
    end.DeleteChar();
    EXPECT_EQ(Text(joined.GetParagraph(0)), "a\xCC\x81z");
    EXPECT_EQ(end.GetIndex(), 3u);
    EXPECT_EQ(end.GetColumn(), 1u);
    EXPECT_EQ(end.GetIndex(), end.ColumnToIndex(0, end.GetColumn()));

    // A prepended mark (U+0600) joins even an ASCII letter after it: deleting
    // what stood between them leaves the cursor after the joined pair.
    Buffer prepended = MakeBuffer(
        "\xD8\x80\x01"
        "a");
    Cursor between(prepended);
    between.MoveRight();
    ASSERT_EQ(between.GetIndex(), 2u) << "a control ends the character before it";
    between.DeleteChar();
    EXPECT_EQ(Text(prepended.GetParagraph(0)),
              "\xD8\x80"
              "a");
    EXPECT_EQ(between.GetIndex(), 3u);
    EXPECT_EQ(between.GetIndex(), between.ColumnToIndex(0, between.GetColumn()));
}
