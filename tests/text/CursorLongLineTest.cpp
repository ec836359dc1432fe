// The cursor on lines long enough for it to remember what it measured of
// them: after edits at the cursor, edits by another cursor and changes made
// straight to the paragraph, its widths and columns must be those of a
// cursor that measures the line afresh.

#include "text/Cursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Utf8.h"
#include "text/Buffer.h"
#include "text/Paragraph.h"
#include "TextTestSupport.h"

using texttest::MakeBuffer;
using texttest::Text;

namespace {

const char* const pieces[] = {"ba ",
                              "caf\xC3\xA9 ",
                              "e\xCC\x81 ",
                              "\xCE\xBB\xCF\x8C\xCE\xB3 ",
                              "\xE6\x97\xA5\xE6\x9C\xAC ",
                              "\xF0\x9F\x98\x80 ",
                              "\xE9 ",
                              "xyz "};

uint32_t seed = 2024;
uint32_t Random(uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
}

// A line of about `bytes` bytes of the pieces above (with tabs when asked).
std::string MixedLine(size_t bytes, bool tabs) {
    std::string line;
    while (line.size() < bytes) {
        line += pieces[Random(8)];
        if (tabs && Random(50) == 0)
            line += '\t';
    }
    return line;
}

// `cursor` agrees with a fresh cursor on the same buffer about the whole
// line, the caret's place and columns across the line.
void ExpectSameAsFresh(const Cursor& cursor, Buffer& buffer) {
    Cursor fresh(buffer);
    fresh.SetTabs(cursor.GetTabWidth(), cursor.GetExpandTabs());
    const uint32_t width = fresh.LineWidth(0);
    ASSERT_EQ(cursor.LineWidth(0), width);
    const Paragraph& p = buffer.GetParagraph(0);
    const bool expandedTab = cursor.GetExpandTabs() &&
                             std::string_view(p.Data(), p.GetLength()).find('\t') != std::string_view::npos;
    if (cursor.GetExpandTabs() && !expandedTab) {
        EXPECT_EQ(width, utf8::Width(p.Data(), p.GetLength()));
    }
    // A character typed inside a tab's span stands at the index while the
    // column is still in the span, so the caret is checked without them.
    if (!expandedTab) {
        EXPECT_EQ(cursor.GetIndex(), fresh.ColumnToIndex(0, cursor.GetColumn()));
    }
    std::vector<uint32_t> columns = {
        0, 1, width / 3, width / 2, width - 1, width, width + 2, cursor.GetColumn() + 1, cursor.GetColumn() + 40};
    for (int i = 0; i < 8; ++i)
        columns.push_back(Random(width + 1));
    for (uint32_t column : columns) {
        const uint32_t index = fresh.ColumnToIndex(0, column);
        ASSERT_EQ(cursor.ColumnToIndex(0, column), index) << "column " << column;
        ASSERT_EQ(cursor.IndexToColumn(0, index), fresh.IndexToColumn(0, index)) << "index " << index;
        std::string mine;
        std::string theirs;
        cursor.GetDisplayText(mine, 0, column, 30);
        fresh.GetDisplayText(theirs, 0, column, 30);
        ASSERT_EQ(mine, theirs) << "column " << column;
    }
}

}  // namespace

TEST(CursorLongLineTest, EditsAtTheCursorKeepItsColumnsRight) {
    struct Case {
        const char* name;
        bool tabs;
        bool expandTabs;
        bool ascii;
    };
    const Case cases[] = {
        {"mixed", false, true, false},
        {"mixed, tabs expanded", true, true, false},
        {"mixed, tabs not expanded", true, false, false},
        {"ASCII", false, true, true},
        {"ASCII, tabs expanded", true, true, true},
    };
    const char* const typed[] = {"x", "\xC3\xA9", "\xCC\x81", "\xE6\x97\xA5", "\xF0\x9F\x98\x80", "\t", " "};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string line = c.ascii ? std::string(70000, 'a') : MixedLine(70000, c.tabs);
        if (c.ascii && c.tabs)
            line[30000] = '\t';
        Buffer buffer = MakeBuffer(line + "\nshort\n");
        Cursor cursor(buffer);
        cursor.SetTabs(4, c.expandTabs);
        ExpectSameAsFresh(cursor, buffer);
        for (int step = 0; step < 120; ++step) {
            const uint32_t kind = Random(10);
            if (kind < 3) {
                cursor.InsertCharacter(typed[Random(c.ascii ? 1 : 7)]);
            } else if (kind < 5) {
                cursor.DeleteChar();
            } else if (kind < 7) {
                for (uint32_t n = Random(5); n > 0; --n) {
                    if (Random(2))
                        cursor.MoveRight();
                    else
                        cursor.MoveLeft();
                }
            } else if (kind == 7) {
                cursor.SetPosition(0, Random(cursor.LineWidth(0) + 1));
            } else if (kind == 8) {
                // Down and back, as the views do.
                cursor.SetLine(1);
                cursor.SetPosition(0, cursor.GetColumn());
            } else {
                // Another cursor edits the same line elsewhere.
                Cursor other(buffer);
                other.SetTabs(4, c.expandTabs);
                other.SetPosition(0, Random(other.LineWidth(0) + 1));
                other.InsertCharacter(typed[Random(c.ascii ? 1 : 7)]);
                cursor.SetPosition(0, cursor.GetColumn());
            }
            if (cursor.GetLine() != 0)
                cursor.SetPosition(0, 0);
            ExpectSameAsFresh(cursor, buffer);
        }
    }
}

TEST(CursorLongLineTest, ChangesMadeStraightToTheParagraphAreSeen) {
    // Changes that keep the line's length and storage: a byte set in place,
    // the whole text set again. The cursor must not go by what it measured
    // before them.
    Buffer buffer = MakeBuffer(MixedLine(50000, false));
    Cursor cursor(buffer);
    const uint32_t width = cursor.LineWidth(0);
    Paragraph& p = buffer.GetParagraph(0);
    std::string text = Text(p);
    // Three CJK bytes (two columns) become three ASCII ones (three columns).
    const size_t cjk = text.find("\xE6\x97\xA5");
    ASSERT_NE(cjk, std::string::npos);
    for (size_t i = 0; i < 3; ++i)
        p.SetChar('q', static_cast<uint32_t>(cjk + i));
    EXPECT_EQ(cursor.LineWidth(0), width + 1);
    ExpectSameAsFresh(cursor, buffer);
    p.SetText(text.data(), static_cast<uint32_t>(text.size()));
    EXPECT_EQ(cursor.LineWidth(0), width);
    ExpectSameAsFresh(cursor, buffer);
}
