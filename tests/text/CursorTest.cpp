/*
 * Drives a Cursor over small buffers and compares the text, the caret's place and its column with
 * expected values. A caret has both an index into the line and a screen column; the two part ways
 * at expanded tabs and right of the line's end, which is where many of the cases lie. Most tables
 * write the caret as "|" in the text: Fixture turns that into a cursor, and Encode turns the
 * result back into such a string. Conversions between column and index are also checked against a
 * slow walk over generated lines.
 */
#include "text/Cursor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "text/Buffer.h"
#include "TextTestSupport.h"
#include "support/Marked.h"

using texttest::Lines;
using texttest::MakeBuffer;
using texttest::Text;

namespace {

// The mark goes in at the caret's index, cut to the line's length. A caret at column 5 of "ab"
// therefore still shows as "ab|", and one inside a tab shows before the tab, so tests that care
// compare the column separately. Line ends of whatever kind come out as a newline.
std::string Encode(const Buffer& buffer, const Cursor& cursor) {
    std::string out;
    for (uint32_t i = 0; i < buffer.GetCount(); ++i) {
        std::string line = Text(buffer.GetParagraph(i));
        if (i == cursor.GetLine()) {
            size_t at = std::min<size_t>(cursor.GetIndex(), line.size());
            line = line.substr(0, at) + '|' + line.substr(at);
        }
        out += line;
        if (buffer.GetParagraph(i).GetLineEnd() != 0)
            out += "\n";
    }
    return out;
}

// A buffer and a cursor placed at the "|" of `marked`.
struct Fixture {
    // Must stay declared before the cursor, which is constructed from it: members are initialized
    // in the order of their declaration.
    Buffer buffer;
    Cursor cursor;
    explicit Fixture(const std::string& marked, uint32_t tabWidth = 4, bool expand = true)
        : buffer(MakeBuffer(support::Unmark(marked).text)), cursor(buffer) {
        // Text without a mark puts the caret at a default Position.
        const support::Position at = support::Unmark(marked).caret.value_or(support::Position{});
        cursor.SetTabs(tabWidth, expand);
        cursor.SetLine(at.line);
        // The mark gives an index, while SetColumn wants a column. The tab width must be set
        // before the conversion: in "\t|x" index 1 is column 4 only with tabs of 4.
        cursor.SetColumn(cursor.IndexToColumn(at.line, at.column));
    }
    std::string State() const { return Encode(buffer, cursor); }
};

}  // namespace

TEST(CursorTest, ColumnsAndIndexes) {
    struct Case {
        const char* line;
        bool expand;
        uint32_t width;
        std::vector<uint32_t> indexOfColumn;  // ColumnToIndex for columns 0, 1, ...
        std::vector<uint32_t> columnOfIndex;  // IndexToColumn for indexes 0, 1, ...
    };
    // In "a\tb" the tab covers columns 1 to 3, which all give index 1, and b stands at column 4.
    // With tabs expanded, columns past the end give the line's length. With literal tabs a tab is
    // one column wide and the column comes back unchanged even past the end, as 5 does for the
    // three characters of "\tab".
    const Case cases[] = {
        {"\tab", true, 6, {0, 0, 0, 0, 1, 2, 3, 3, 3}, {0, 4, 5, 6, 6}},
        {"a\tb", true, 5, {0, 1, 1, 1, 2, 3, 3}, {0, 1, 4, 5}},
        {"abc\t\tx", true, 9, {0, 1, 2, 3, 4, 4, 4, 4, 5, 6}, {0, 1, 2, 3, 4, 8, 9}},
        {"\tab", false, 3, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4}},
        {"", true, 0, {0, 0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + (c.expand ? " expanded" : " literal"));
        Buffer buffer = MakeBuffer(c.line);
        Cursor cursor(buffer);
        cursor.SetTabs(4, c.expand);
        EXPECT_EQ(cursor.LineWidth(0), c.width);
        EXPECT_EQ(cursor.GetLineWidth(0), c.width);
        for (uint32_t column = 0; column < c.indexOfColumn.size(); ++column)
            EXPECT_EQ(cursor.ColumnToIndex(0, column), c.indexOfColumn[column]) << "column " << column;
        for (uint32_t index = 0; index < c.columnOfIndex.size(); ++index)
            EXPECT_EQ(cursor.IndexToColumn(0, index), c.columnOfIndex[index]) << "index " << index;
    }

    Buffer buffer = MakeBuffer("\tx");
    Cursor cursor(buffer);
    cursor.SetTabs(0, true);  // kept at 1 rather than dividing by zero
    EXPECT_EQ(cursor.GetTabWidth(), 1u);
    EXPECT_EQ(cursor.LineWidth(0), 2u);
}

// The conversions skip whole runs between tabs; a walk of one character at a
// time, the plain reading of the tab rule, must give the same answers for
// every column and index of lines mixing long runs, single characters and
// tabs in a row.
TEST(CursorTest, ConversionsAgreeWithAStepByStepWalk) {
    // A tab runs to the next multiple of the tab width: with tabs of 4 it adds 3 columns at column
    // 1 and a full 4 at column 4. An index past the end counts as the end.
    auto columnsBefore = [](const std::string& line, uint32_t index, uint32_t tab) {
        uint32_t c = 0;
        for (uint32_t i = 0; i < index && i < line.size(); ++i)
            c += line[i] == '\t' ? tab - c % tab : 1;
        return c;
    };
    // A column inside a tab belongs to the tab's own index. For a tab at column 1 with tabs of 4,
    // next is 4, so columns 2 and 3 return the tab and column 4 goes on to the character after it.
    auto indexAt = [](const std::string& line, uint32_t column, uint32_t tab) {
        uint32_t c = 0;
        uint32_t i = 0;
        for (; i < line.size() && c < column; ++i) {
            uint32_t next = line[i] == '\t' ? c + tab - c % tab : c + 1;
            if (column < next)
                return i;
            c = next;
        }
        return i;
    };
    // The fixed seed gives the same lines on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    auto random = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the upper half is used.
        return (seed >> 16) % n;
    };
    for (uint32_t tab : {1u, 3u, 4u, 8u}) {
        for (int round = 0; round < 20; ++round) {
            std::string line;
            while (line.size() < 120) {
                // About one piece in four is a tab. Kind 3 gives runs of up to 40 characters and
                // the other kinds up to 5, so long runs, short ones and adjacent tabs meet in one
                // line.
                uint32_t kind = random(4);
                if (kind == 0)
                    line += '\t';
                else
                    line.append(random(kind == 3 ? 40 : 5) + 1, static_cast<char>('a' + random(26)));
            }
            SCOPED_TRACE("tab " + std::to_string(tab) + ": " + line);
            Buffer buffer = MakeBuffer(line);
            Cursor cursor(buffer);
            cursor.SetTabs(tab, true);
            uint32_t width = columnsBefore(line, static_cast<uint32_t>(line.size()), tab);
            ASSERT_EQ(cursor.LineWidth(0), width);
            // Goes three columns past the width, to cover the clamping to the line's length.
            for (uint32_t column = 0; column <= width + 3; ++column)
                ASSERT_EQ(cursor.ColumnToIndex(0, column), indexAt(line, column, tab)) << "column " << column;
            for (uint32_t index = 0; index <= line.size() + 2; ++index)
                ASSERT_EQ(cursor.IndexToColumn(0, index), columnsBefore(line, index, tab)) << "index " << index;
        }
    }
}

TEST(CursorTest, MovingThroughATabOneColumnAtATime) {
    Fixture f("|\tab\nxy");
    std::vector<std::pair<uint32_t, uint32_t>> steps;  // column, index after each MoveRight
    // The line is tested before each move, so the step that crosses to the second line is still
    // recorded, as the closing {0, 0}. Until column 4 the index stays 0, since the caret is inside
    // the tab.
    while (f.cursor.GetLine() == 0 && f.cursor.MoveRight())
        steps.emplace_back(f.cursor.GetColumn(), f.cursor.GetIndex());
    EXPECT_EQ(steps,
              (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 2}, {6, 3}, {0, 0}}));
    EXPECT_EQ(f.cursor.GetLine(), 1u);
}

TEST(CursorTest, Movement) {
    struct Case {
        const char* name;
        const char* before;
        // Moves without a result return true here, so that one comparison serves the whole table.
        std::function<bool(Cursor&)> move;  // its result, when it has one
        bool result;
        const char* after;
        uint32_t column;
    };
    const Case cases[] = {
        {"right at the end of the last line", "ab\ncd|", [](Cursor& c) { return c.MoveRight(); }, false, "ab\ncd|", 2},
        {"right at the end of a line", "ab|\ncd", [](Cursor& c) { return c.MoveRight(); }, true, "ab\n|cd", 0},
        {"left at the start of the text", "|ab", [](Cursor& c) { return c.MoveLeft(); }, false, "|ab", 0},
        {"left at column 0 of line 3", "a\nb\nc\t\n|d", [](Cursor& c) { return c.MoveLeft(); }, true, "a\nb\nc\t|\nd",
         4},
        {"left into a tab", "\t|x", [](Cursor& c) { return c.MoveLeft(); }, true, "|\tx", 3},
        {"next line start on the last line", "a|b",
         [](Cursor& c) {
             c.MoveToNextLineStart();
             return true;
         },
         true, "ab|", 2},
        {"previous line end on the first line", "a|b",
         [](Cursor& c) {
             c.MoveToPreviousLineEnd();
             return true;
         },
         true, "|ab", 0},
        {"previous line end", "xyz\na|b",
         [](Cursor& c) {
             c.MoveToPreviousLineEnd();
             return true;
         },
         true, "xyz|\nab", 3},
        {"buffer end", "|ab\nc\t",
         [](Cursor& c) {
             // The column is 4 rather than 2, because the tab after c fills columns 1 to 3.
             c.MoveToBufferEnd();
             return c.IsBufferEnd();
         },
         true, "ab\nc\t|", 4},
        {"buffer start", "ab\nc|d",
         [](Cursor& c) {
             c.MoveToBufferStart();
             return c.IsBufferStart();
         },
         true, "|ab\ncd", 0},
        {"position beyond the text", "|ab\ncde\nf\t",
         [](Cursor& c) {
             // The line is limited to the last one and the column to that line's width, here 4.
             c.SetPosition(999, 999);
             return true;
         },
         true, "ab\ncde\nf\t|", 4},
        {"position beyond a line's end", "|abc\nd",
         [](Cursor& c) {
             // SetPosition stops at the line's end, unlike SetColumn, which the last case lets go
             // beyond it.
             c.SetPosition(0, 7);
             return c.IsLineEnd();
         },
         true, "abc|\nd", 3},
        {"position inside a tab", "|ab\n\tc",
         [](Cursor& c) {
             // Column 2 is kept although it lies inside the tab, whose index is 0. The caret is
             // not snapped to either edge.
             c.SetPosition(1, 2);
             return true;
         },
         true, "ab\n|\tc", 2},
        {"line keeps the column, clamped", "abc|def\nxy",
         [](Cursor& c) {
             // Column 3 does not exist in "xy", so the caret stops at its width, 2.
             c.SetLine(1);
             return true;
         },
         true, "abcdef\nxy|", 2},
        {"column beyond the end is kept", "|ab",
         [](Cursor& c) {
             c.SetColumn(5);
             // IsLineEnd holds at the end itself and not to the right of it, so column 5 of "ab"
             // does not count.
             return !c.IsLineEnd();
         },
         true, "ab|", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.before);
        EXPECT_EQ(c.move(f.cursor), c.result);
        EXPECT_EQ(f.State(), c.after);
        EXPECT_EQ(f.cursor.GetColumn(), c.column);
    }

    // A default-constructed buffer must count as being at its end, with nowhere to move.
    Buffer empty;
    Cursor cursor(empty);
    EXPECT_TRUE(cursor.IsBufferEnd());
    EXPECT_FALSE(cursor.MoveRight());
    cursor.MoveToBufferEnd();
    EXPECT_EQ(cursor.GetLine(), 0u);
}

TEST(CursorTest, Edits) {
    struct Case {
        const char* name;
        const char* before;
        std::function<void(Cursor&)> edit;
        const char* after;
        uint32_t column;
    };
    // Insertions leave the caret in front of the new text, and overwriting does not advance it.
    // DeleteText takes a starting column and a count: a caret right of the start moves back to it,
    // as from 3 to 1 in "abc|de", and one left of it stays. Deleting a line puts the caret on the
    // line that takes its place, or at the end of the line before when the last one goes. A
    // buffer's only line is not deleted.
    const Case cases[] = {
        {"delete a character", "a|bc", [](Cursor& c) { c.DeleteChar(); }, "a|c", 1},
        {"delete inside a tab goes back to its start", "x\t|y",
         [](Cursor& c) {
             // The tab covers columns 1 to 3, so column 2 is in its middle. The whole tab goes,
             // and the caret falls back to column 1, where the tab began.
             c.SetColumn(2);
             c.DeleteChar();
         },
         "x|y", 1},
        {"delete on column 2 of a tab at column 0", "|\tab",
         [](Cursor& c) {
             c.SetColumn(2);
             c.DeleteChar();
         },
         "|ab", 0},
        {"delete a tab from its start", "|\tab", [](Cursor& c) { c.DeleteChar(); }, "|ab", 0},
        {"delete at a line's end joins", "ab|\ncd", [](Cursor& c) { c.DeleteChar(); }, "ab|cd", 2},
        {"delete at the end of the text does nothing", "ab\ncd|", [](Cursor& c) { c.DeleteChar(); }, "ab\ncd|", 2},
        {"delete right of a line's end joins", "ab|\ncd",
         [](Cursor& c) {
             // The next line is joined directly to the text's end; no blanks are added to reach
             // column 5.
             c.SetColumn(5);
             c.DeleteChar();
         },
         "ab|cd", 5},
        {"delete right of the last line's end does nothing", "ab|",
         [](Cursor& c) {
             c.SetColumn(5);
             c.DeleteChar();
         },
         "ab|", 5},
        {"insert does not move", "a|b", [](Cursor& c) { c.InsertChar('X'); }, "a|Xb", 1},
        {"overwrite", "a|b", [](Cursor& c) { c.SetChar('X'); }, "a|X", 1},
        {"split at a line's end", "ab|\ncd", [](Cursor& c) { c.SplitLine(); }, "ab\n|\ncd", 0},
        {"split in the middle", "a|b", [](Cursor& c) { c.SplitLine(); }, "a\n|b", 0},
        {"delete a middle line", "abc\nx|y\nz", [](Cursor& c) { c.DeleteLine(); }, "abc\nz|", 1},
        {"delete the last line", "abc\nxy|", [](Cursor& c) { c.DeleteLine(); }, "abc|", 3},
        {"delete the only line refused", "ab|", [](Cursor& c) { c.DeleteLine(); }, "ab|", 2},
        {"delete text before the cursor", "abc|de", [](Cursor& c) { c.DeleteText(1, 1); }, "a|cde", 1},
        {"delete text cut at the line's end", "|abcde", [](Cursor& c) { c.DeleteText(3, 10); }, "|abc", 0},
        {"delete text from a column beyond the end", "ab|", [](Cursor& c) { c.DeleteText(5, 2); }, "ab|", 2},
        {"delete text by columns through a tab", "ab\tc|d", [](Cursor& c) { c.DeleteText(3, 1); }, "ab|cd", 3},
        {"insert a buffer", "a|b", [](Cursor& c) { c.InsertBuffer(MakeBuffer("1\n2")); }, "a|1\n2b", 1},
        {"insert an empty buffer", "a|b", [](Cursor& c) { c.InsertBuffer(Buffer()); }, "a|b", 1},
        {"replace", "|a-b", [](Cursor& c) { c.Replace("-", 1, "+=", 2, 0, 1); }, "|a+=b", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.before);
        f.cursor.GetBuffer().SetModified(0);
        c.edit(f.cursor);
        EXPECT_EQ(f.State(), c.after);
        EXPECT_EQ(f.cursor.GetColumn(), c.column);
    }

    // Right of the line's end there is no character.
    Fixture beyond("a|b");
    beyond.cursor.SetColumn(7);
    EXPECT_EQ(beyond.cursor.GetChar(), 0);
    EXPECT_EQ(beyond.cursor.GetCharAtColumn(2), 0);
    EXPECT_EQ(beyond.cursor.GetCharAtColumn(1), 'b');

    // The new last line after deleting the old one is unterminated.
    Fixture f("abc\nxy|");
    f.cursor.DeleteLine();
    EXPECT_EQ(Lines(f.buffer), "abc[0]");
    EXPECT_TRUE(f.cursor.IsBufferEnd());

    // Edits made through the cursor mark the buffer modified.
    for (auto edit : {+[](Cursor& c) { c.SetChar('x'); }, +[](Cursor& c) { c.DeleteText(0, 1); }}) {
        Fixture g("|ab");
        // Cleared after the fixture is built, so that a 1 below can only come from the edit.
        g.buffer.SetModified(0);
        edit(g.cursor);
        EXPECT_EQ(g.buffer.IsModified(), 1);
    }
}

TEST(CursorTest, DisplayText) {
    struct Case {
        const char* line;
        bool expand;
        uint32_t start, width;
        const char* expected;
    };
    // The result is filled with blanks up to the requested width. In "a\t\tb" the tabs cover
    // columns 1 to 3 and 4 to 7, so four columns from 5 are three blanks and then b at column 8.
    static const Case cases[] = {
        {"\tx", true, 2, 4, "  x "},  // the rest of the tab, x, a blank
        {"\tx", true, 0, 8, "    x   "},  {"ab\tcd\tef", true, 1, 20, "b  cd  ef           "},
        {"abcdef", true, 2, 3, "cde"},    {"\tx", false, 0, 4, "\tx  "},  // literal tabs are copied
        {"abcdef", false, 4, 5, "ef   "}, {"a\t\tb", true, 5, 4, "   b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " from " + std::to_string(c.start));
        Buffer buffer = MakeBuffer(c.line);
        Cursor cursor(buffer);
        cursor.SetTabs(4, c.expand);
        // Old content shows whether GetDisplayText replaces the string or merely appends to it.
        std::string out = "stale";
        cursor.GetDisplayText(out, 0, c.start, c.width);
        EXPECT_EQ(out, std::string(c.expected));
    }
}

TEST(CursorTest, FindAndCopyByColumns) {
    Fixture f("|\tabcab\nxab");
    // Neither value is an expected answer, so a result that was never stored cannot pass for a 0.
    uint32_t line = 9, column = 9;
    // Column 4 lies right after the tab: the search starts at index 1.
    EXPECT_TRUE(f.cursor.Find("ab", 2, 0, 4, true, true, line, column));
    EXPECT_EQ(line, 0u);
    EXPECT_EQ(column, 4u);
    // The match at column 4 now lies before the start, so the next one, at column 7, is found.
    EXPECT_TRUE(f.cursor.Find("ab", 2, 0, 5, true, true, line, column));
    EXPECT_EQ(column, 7u);
    // Nothing matches in the rest of the first line, so the search has to go on to the next, where
    // the column counts from 0 again.
    EXPECT_TRUE(f.cursor.Find("xa", 2, 0, 5, true, true, line, column));
    EXPECT_EQ(line, 1u);
    EXPECT_EQ(column, 0u);
    EXPECT_FALSE(f.cursor.Find("zz", 2, 0, 0, true, true, line, column));
    // A search reports its result through the arguments only; the caret and the text stay as they
    // were.
    EXPECT_EQ(f.State(), "|\tabcab\nxab");

    struct Case {
        uint32_t first, last;
        const char* expected;
    };
    // Both bounds are included, so 5..5 is one character. A tab touched in part is copied whole:
    // 2..5 starts inside it and gives the tab with the a and b of columns 4 and 5.
    static const Case cases[] = {{0, 3, "\t"}, {2, 5, "\tab"}, {4, 8, "abcab"}, {5, 5, "b"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        Paragraph copy;
        // Set beforehand to prove that CopyColumns resets it, since a piece of a line has no line
        // end.
        copy.SetLineEnd(LineEndCRLF);
        f.cursor.CopyColumns(copy, c.first, c.last);
        EXPECT_EQ(Text(copy), c.expected);
        EXPECT_EQ(copy.GetLineEnd(), 0);
    }
}
