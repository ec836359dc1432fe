// Caret movement: the cursor keys, paging, line, window and buffer ends,
// word moves, search and the insert/overwrite switch.

#include "views/View.h"

#include <gtest/gtest.h>

#include "views/ViewFixture.h"

namespace {

// Movement calls drive view_ over a loaded text, and the tests compare the view position, the
// Cursor position, the window origin and the painted rows afterwards. The view position may lie
// past a line's end or below the text, while the Cursor stays inside the text, so the two are
// checked apart wherever they can differ. A bar in a loaded string marks the caret, and
// NumberedLines gives line n the text "line n", so a row's text tells which line it shows. Steps
// within a test build on the state left by the ones before.
class ViewMovesTest : public ViewFixture {};

// The view column stays 8 on every row while the Cursor takes the smaller of 8 and the line
// length: 2 on "ab", 0 on the empty line, 8 on the last. Because the column is not lost to the
// short lines, going back up restores the starting state exactly.
TEST_F(ViewMovesTest, UpAndDownKeepTheCaretColumnThroughShortLines) {
    Load("abcdefgh|ij\nab\n\nabcdefghijkl");
    view_.CursorDown();
    EXPECT_EQ(ViewPos(), (Pos{1, 8}));
    EXPECT_EQ(CursorPos(), (Pos{1, 2}));
    view_.CursorDown();
    EXPECT_EQ(ViewPos(), (Pos{2, 8}));
    EXPECT_EQ(CursorPos(), (Pos{2, 0}));
    view_.CursorDown();
    EXPECT_EQ(ViewPos(), (Pos{3, 8}));
    EXPECT_EQ(CursorPos(), (Pos{3, 8}));
    view_.CursorUp();
    view_.CursorUp();
    EXPECT_EQ(CursorPos(), (Pos{1, 2}));
    view_.CursorUp();
    EXPECT_EQ(State(), "abcdefgh|ij\nab\n\nabcdefghijkl");
    EXPECT_EQ(Status(), "Line: 1    Col: 9");
    // On the first row of the text nothing moves.
    view_.CursorUp();
    EXPECT_EQ(ViewPos(), (Pos{0, 8}));
}

TEST_F(ViewMovesTest, DownOffTheLastLineLeavesTheCursorAtItsEnd) {
    Load("abc\nde|fgh");
    view_.CursorDown();
    EXPECT_EQ(ViewPos(), (Pos{2, 2}));
    // "defgh" has five characters, so below the text the Cursor rests at (1, 5) although the caret
    // keeps column 2.
    EXPECT_EQ(CursorPos(), (Pos{1, 5}));
    view_.CursorDown();
    EXPECT_EQ(ViewPos(), (Pos{3, 2}));
    EXPECT_EQ(CursorPos(), (Pos{1, 5}));
    // Coming back up from two rows below only the caret moves; from the row
    // below the text the Cursor takes the caret's column again.
    view_.CursorUp();
    EXPECT_EQ(CursorPos(), (Pos{1, 5}));
    view_.CursorUp();
    EXPECT_EQ(ViewPos(), (Pos{1, 2}));
    EXPECT_EQ(CursorPos(), (Pos{1, 2}));
}

TEST_F(ViewMovesTest, DownAtTheBottomRowScrollsUntilTheLastLineIsAtTheTop) {
    Load(NumberedLines(30));
    // The window has 24 rows, so row 23 is the bottom one and the next step down has to scroll
    // instead of only moving the caret.
    view_.SetWindowPosition(23, 0);
    view_.MoveTo(23, 0);
    view_.CursorDown();
    EXPECT_EQ(view_.GetTopLine(), 1u);
    EXPECT_EQ(ViewPos(), (Pos{24, 0}));
    EXPECT_TRUE(RowIs(23, "line 24"));
    for (int i = 0; i < 40; ++i)
        view_.CursorDown();
    EXPECT_EQ(view_.GetTopLine(), 29u);
    EXPECT_TRUE(RowIs(0, "line 29"));
    EXPECT_EQ(CursorPos(), (Pos{29, 7}));
    // And up at the top row scrolls back.
    view_.MoveTo(29, 0);
    view_.CursorUp();
    EXPECT_EQ(view_.GetTopLine(), 28u);
    EXPECT_EQ(ViewPos(), (Pos{28, 0}));
    EXPECT_TRUE(RowIs(0, "line 28"));
    EXPECT_EQ(Status(), "Line: 29   Col: 1");
}

TEST_F(ViewMovesTest, LeftAndRightStepThroughTabsAndPastTheLineEnd) {
    Load("|\tab");
    const uint32_t columns[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Cursor index for each view column at tab width 4: the tab covers columns 0 to 3, so columns
    // 1 to 3 still give index 0. 'a' is at column 4 (index 1), 'b' at 5 (index 2), and from column
    // 6 on the index stays at the line end, 3.
    const uint32_t indexes[] = {0, 0, 0, 1, 2, 3, 3, 3};
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        view_.CursorRight();
        EXPECT_EQ(ViewPos(), (Pos{0, columns[i]}));
        EXPECT_EQ(cursor_.GetIndex(), indexes[i]);
    }
    // The caret is at column 8 by now, but the line is only 6 columns wide on display.
    EXPECT_EQ(CursorPos(), (Pos{0, 6}));
    for (int i = 0; i < 8; ++i)
        view_.CursorLeft();
    EXPECT_EQ(State(), "|\tab");
    // At view column 0 nothing moves and there is no wrap to the line above.
    Load("ab\n|cd");
    view_.CursorLeft();
    EXPECT_EQ(ViewPos(), (Pos{1, 0}));
    EXPECT_EQ(CursorPos(), (Pos{1, 0}));
}

TEST_F(ViewMovesTest, RightAtTheRightEdgeScrollsTenColumns) {
    Load("abc");
    // Column 79 is the last one visible at left column 0. The step to 80 shifts the window by ten,
    // which puts the caret in window column 80 - 10 = 70 and leaves "abc" wholly to the left of
    // the window.
    view_.MoveTo(0, 79);
    view_.CursorRight();
    EXPECT_EQ(view_.GetLeftColumn(), 10u);
    EXPECT_EQ(ViewPos(), (Pos{0, 80}));
    EXPECT_EQ(WindowPos(), (Pos{0, 70}));
    EXPECT_EQ(CursorPos(), (Pos{0, 3}));
    EXPECT_TRUE(RowIs(0, ""));
    EXPECT_EQ(Status(), "Line: 1    Col: 81");
    // And left at window column 0 scrolls back.
    view_.SetWindowPosition(0, 0);  // view column 10
    // View column 10 is at the window's left edge, so the step to 9 needs left column 0 again.
    view_.CursorLeft();
    EXPECT_EQ(view_.GetLeftColumn(), 0u);
    EXPECT_EQ(ViewPos(), (Pos{0, 9}));
    EXPECT_TRUE(RowIs(0, "abc"));
}

TEST_F(ViewMovesTest, PageDownAndUpMoveByTheWindowHeight) {
    Load(NumberedLines(100));
    view_.MoveTo(5, 3);
    struct Step {
        bool down;
        Pos view;
        uint32_t topLine;
    };
    // A page is 24 lines for both the caret and the top line: 5, 29, 53, 77. The fourth page would
    // reach 101 and is held at 99 while the top line still goes to 96. The fifth moves only the
    // window, so the caret ends on row 0 and stays on that row on the way up.
    static const Step steps[] = {
        {true, {29, 3}, 24},
        {true, {53, 3}, 48},
        {true, {77, 3}, 72},
        // The top line stops at the last line; the caret goes with the Cursor.
        {true, {99, 3}, 96},
        {true, {99, 3}, 99},
        {false, {75, 3}, 75},
        {false, {51, 3}, 51},
        {false, {27, 3}, 27},
        {false, {3, 3}, 3},
        {false, {0, 3}, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << (step.down ? "down to " : "up to ") << step.view);
        if (step.down)
            view_.PageDown();
        else
            view_.PageUp();
        EXPECT_EQ(ViewPos(), step.view);
        // Column 3 exists on every line of this text, so the Cursor can follow the caret exactly.
        EXPECT_EQ(CursorPos(), step.view);
        EXPECT_EQ(view_.GetTopLine(), step.topLine);
        EXPECT_TRUE(RowIs(0, "line " + std::to_string(step.topLine)));
    }
}

TEST_F(ViewMovesTest, PagingKeepsTheWindowColumn) {
    Load(NumberedLines(100));
    view_.SetLeftColumn(40);
    view_.MoveTo(2, 60);
    ASSERT_EQ(WindowPos(), (Pos{2, 20}));
    view_.PageDown();
    EXPECT_EQ(WindowPos(), (Pos{2, 20}));
    EXPECT_EQ(ViewPos(), (Pos{26, 60}));
    EXPECT_EQ(CursorPos(), (Pos{26, 7}));
    view_.PageUp();
    EXPECT_EQ(WindowPos(), (Pos{2, 20}));
}

TEST_F(ViewMovesTest, PageUpFromAWindowBelowTheTextKeepsTheCaretInIt) {
    Load(NumberedLines(10));
    view_.MoveTo(299, 0);  // the window now starts at line 287
    view_.PageUp();
    EXPECT_EQ(ViewPos(), CursorPos());
    Pos window = WindowPos();
    EXPECT_LT(window.line, WindowHeight);
}

TEST_F(ViewMovesTest, LineStartAndEndScrollSideways) {
    Load("ab|cdef\n" + std::string(200, 'x'));
    view_.LineEnd();
    EXPECT_EQ(State(), "abcdef|\n" + std::string(200, 'x'));
    view_.LineStart();
    EXPECT_EQ(ViewPos(), (Pos{0, 0}));
    view_.CursorDown();
    view_.LineEnd();
    EXPECT_EQ(ViewPos(), (Pos{1, 200}));
    // Column 200 is outside the window, so it is centred: 200 - 40 = 160. That leaves the last 40
    // characters of the line in view, and LineStart must bring the left column back to 0.
    EXPECT_EQ(view_.GetLeftColumn(), 160u);
    EXPECT_TRUE(RowIs(1, std::string(40, 'x')));
    view_.LineStart();
    EXPECT_EQ(view_.GetLeftColumn(), 0u);
    EXPECT_TRUE(RowIs(1, std::string(80, 'x')));
    // Below the text LineEnd goes to column 0.
    view_.MoveTo(4, 10);
    view_.LineEnd();
    EXPECT_EQ(ViewPos(), (Pos{4, 0}));
}

TEST_F(ViewMovesTest, WindowTopAndBottom) {
    Load(NumberedLines(100));
    view_.MoveTo(50, 3);  // centred: top line 38
    ASSERT_EQ(view_.GetTopLine(), 38u);
    view_.WindowTop(false);
    EXPECT_EQ(ViewPos(), (Pos{38, 3}));
    view_.MoveTo(50, 3);
    // The argument also moves the caret within the line: to column 0 at the top, and to the line's
    // end at the bottom.
    view_.WindowTop(true);
    EXPECT_EQ(ViewPos(), (Pos{38, 0}));
    view_.MoveTo(50, 3);
    view_.WindowBottom(false);
    EXPECT_EQ(ViewPos(), (Pos{61, 3}));
    view_.MoveTo(50, 3);
    view_.WindowBottom(true);
    EXPECT_EQ(ViewPos(), (Pos{61, 7}));
    EXPECT_EQ(CursorPos(), (Pos{61, 7}));
    EXPECT_EQ(view_.GetTopLine(), 38u);

    // The window bottom below a short text.
    Load("ab|c\nde");
    view_.WindowBottom(true);
    // Row 23 has no line of text, so there is no line end to go to and the column becomes 0, not
    // the 2 of the last line.
    EXPECT_EQ(ViewPos(), (Pos{23, 0}));
    EXPECT_EQ(CursorPos(), (Pos{1, 2}));
}

TEST_F(ViewMovesTest, BufferStartAndEnd) {
    Load(NumberedLines(100));
    view_.BufferEnd();
    EXPECT_EQ(ViewPos(), (Pos{99, 7}));
    // 99 - 12 = 87, which puts the last line on row 12.
    EXPECT_EQ(view_.GetTopLine(), 87u);
    EXPECT_TRUE(RowIs(12, "line 99"));
    view_.BufferStart();
    EXPECT_EQ(ViewPos(), (Pos{0, 0}));
    EXPECT_EQ(view_.GetTopLine(), 0u);
    EXPECT_TRUE(RowIs(0, "line 0"));
    // At the start already not even the status field is written.
    terminal_->WriteCharacters(50, 24, "XX", 2);
    view_.BufferStart();
    EXPECT_EQ(Status(), "XXne: 1    Col: 1");
}

TEST_F(ViewMovesTest, WordMoves) {
    struct Case {
        const char* before;
        bool right;
        const char* after;
    };
    // Blanks, tabs and line breaks all separate words. Moving left goes to the start of the
    // current word, or of the previous one when already there, and crosses empty lines. Moving
    // right goes to the next word, or to the end of the text when none follows.
    static const Case cases[] = {
        {"alpha be|ta", false, "alpha |beta"},
        {"alpha |beta", false, "|alpha beta"},
        {"alp|ha beta", false, "|alpha beta"},
        {"alpha  | beta", false, "|alpha   beta"},
        {"|alpha", false, "|alpha"},
        {"one\ntwo\n|three", false, "one\n|two\nthree"},
        {"one\n\n  |two", false, "|one\n\n  two"},
        // Leading blanks: the caret goes to the very start.
        {"  |x", false, "|  x"},
        {"a\t|b", false, "|a\tb"},
        {"al|pha beta", true, "alpha |beta"},
        {"alpha| beta", true, "alpha |beta"},
        {"alpha |beta", true, "alpha beta|"},
        {"one|\n  two", true, "one\n  |two"},
        {"one\n\n|", true, "one\n\n|"},
        {"a|\t\tb", true, "a\t\t|b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "\"" << c.before << "\" " << (c.right ? "right" : "left"));
        Load(c.before);
        if (c.right)
            view_.WordRight();
        else
            view_.WordLeft();
        EXPECT_EQ(State(), c.after);
        // A word move ends inside the text, so the caret and the Cursor must coincide.
        EXPECT_EQ(ViewPos(), CursorPos());
    }
}

TEST_F(ViewMovesTest, WordRightScrollsToAFarWord) {
    Load("|a" + std::string(100, ' ') + "b");
    view_.WordRight();
    EXPECT_EQ(ViewPos(), (Pos{0, 101}));
    // The word at column 101 is centred: 101 - 40 = 61, so "b" appears in window column 40 behind
    // 40 of the blanks.
    EXPECT_EQ(view_.GetLeftColumn(), 61u);
    EXPECT_TRUE(RowIs(0, std::string(40, ' ') + "b"));
}

TEST_F(ViewMovesTest, SearchFindsAndAgainSkipsTheMatchUnderTheCaret) {
    Load("|foo bar\nbar foo\n" + NumberedLines(50) + "\nfoo");
    // The third argument selects forward, the fourth skips a match at the caret, and the fifth
    // makes case count. Without the skip, the match under the caret is found again and the caret
    // stays at (0, 0).
    EXPECT_TRUE(view_.Search("foo", 3, true, false, true));
    EXPECT_EQ(ViewPos(), (Pos{0, 0}));
    EXPECT_TRUE(view_.Search("foo", 3, true, true, true));
    EXPECT_EQ(ViewPos(), (Pos{1, 4}));
    EXPECT_TRUE(view_.Search("FOO", 3, true, true, false));
    EXPECT_EQ(ViewPos(), (Pos{52, 0}));
    EXPECT_EQ(view_.GetTopLine(), 40u);
    EXPECT_TRUE(RowIs(12, "foo"));
    EXPECT_EQ(Status(), "Line: 53   Col: 1");
    // No further match: the caret and the Cursor stay.
    EXPECT_FALSE(view_.Search("foo", 3, true, true, true));
    EXPECT_EQ(ViewPos(), (Pos{52, 0}));
    EXPECT_EQ(CursorPos(), (Pos{52, 0}));
    // Backward.
    EXPECT_TRUE(view_.Search("bar", 3, false, false, true));
    EXPECT_EQ(ViewPos(), (Pos{1, 0}));
}

TEST_F(ViewMovesTest, SearchReportsDisplayColumnsBehindTabs) {
    Load("|\tx\t\tneedle");
    EXPECT_TRUE(view_.Search("needle", 6, true, false, true));
    // With tab stops every 4 columns, "x" is at 4 and the two tabs after it end at 8 and 12. The
    // result has to be column 12, although the match starts at index 4 of the stored line.
    EXPECT_EQ(ViewPos(), (Pos{0, 12}));
    EXPECT_FALSE(view_.Search("needle", 6, true, true, true));
    EXPECT_EQ(ViewPos(), (Pos{0, 12}));
    EXPECT_EQ(CursorPos(), (Pos{0, 12}));
}

TEST_F(ViewMovesTest, ToggleInsertModeShowsTheCaretShape) {
    Load("abc");
    view_.ToggleInsertMode();
    EXPECT_FALSE(view_.IsInsertMode());
    // The View's flag, the ScreenCursor and the terminal's caret size have to change together, in
    // both directions.
    EXPECT_EQ(screenCursor_.GetOverwrite(), 1);
    EXPECT_EQ(terminal_->CursorSize(), QuarterCursorSize);
    EXPECT_TRUE(terminal_->CursorVisible());
    view_.ToggleInsertMode();
    EXPECT_TRUE(view_.IsInsertMode());
    EXPECT_EQ(screenCursor_.GetOverwrite(), 0);
    EXPECT_EQ(terminal_->CursorSize(), FullCursorSize);
}

TEST_F(ViewMovesTest, MovesWithABlockRepaintItsExtent) {
    Mark mark;
    Load("abcdef\nghijkl\nmnopqr");
    mark.SetType(BlockKind::Columns);
    mark.SetAnchor(0, 1);
    view_.Associate(mark);
    view_.DrawAll();
    view_.CursorRight();
    view_.CursorRight();
    view_.CursorDown();
    // The third argument of RowIs gives the attributes, with B for block and a dot for plain. The
    // block spans columns 1 to 2, both included, from the anchor to the caret. No DrawAll follows
    // the moves, so they have to paint it themselves.
    EXPECT_TRUE(RowIs(0, "abcdef", ".BB"));
    EXPECT_TRUE(RowIs(1, "ghijkl", ".BB"));
    EXPECT_TRUE(RowIs(2, "mnopqr", ""));
    view_.CursorUp();
    view_.CursorLeft();
    EXPECT_TRUE(RowIs(0, "abcdef", ".B"));
    // The block shrank back to row 0, so the move up must also have cleared the row it left.
    EXPECT_TRUE(RowIs(1, "ghijkl", ""));
    view_.LineEnd();
    EXPECT_TRUE(RowIs(0, "abcdef", ".BBBBBB"));
    // The mark is local while view_ belongs to the fixture, so the link is undone while both still
    // exist.
    view_.Unassociate(mark);
}

}  // namespace
