// The View's window: links, the position model, ShowPosition's scrolling,
// the one-line and ten-column scrolls, drawing and the block and highlight
// attributes.

#include "views/View.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/Exception.h"
#include "views/ViewFixture.h"

namespace {

// The tests set the window origin, the caret or a block and then read the terminal grid, which
// separates changes of state from drawing. MoveTo can shift the window without painting it, so
// DrawAll or DrawAllAttributes comes before the rows are read again, while the scroll calls,
// ReplaceChar and the highlight paint at once. A block runs from the Mark's anchor to the view
// position, so moving the caret reshapes it. Marks and displays local to a test are unlinked
// before it ends, since view_ is shared with the fixture.
class ViewTest : public ViewFixture {};

TEST_F(ViewTest, ShowPositionCentresWhatLiesOutsideTheWindow) {
    Load(NumberedLines(400));
    struct Case {
        Pos origin;        // top line, left column before
        Pos target;        // ShowPosition(line, column)
        Pos expectOrigin;  // after
        Pos expectWindow;  // the caret's window row and column
        bool expectChanged;
    };
    static const Case cases[] = {
        // Vertically: centred, or the top line when the target is near the start.
        {{90, 0}, {5, 0}, {5, 0}, {0, 0}, true},
        {{90, 0}, {300, 0}, {288, 0}, {12, 0}, true},
        {{90, 0}, {11, 0}, {11, 0}, {0, 0}, true},
        {{90, 0}, {12, 0}, {0, 0}, {12, 0}, true},
        {{90, 0}, {113, 0}, {90, 0}, {23, 0}, false},
        {{90, 0}, {114, 0}, {102, 0}, {12, 0}, true},
        {{0, 0}, {5, 0}, {0, 0}, {5, 0}, false},
        // Horizontally: the same with half the width.
        {{0, 0}, {10, 100}, {0, 60}, {10, 40}, true},
        {{0, 60}, {10, 30}, {0, 30}, {10, 0}, true},
        {{0, 60}, {10, 39}, {0, 39}, {10, 0}, true},
        {{0, 60}, {10, 40}, {0, 0}, {10, 40}, true},
        {{0, 60}, {10, 139}, {0, 60}, {10, 79}, false},
        {{0, 60}, {10, 140}, {0, 100}, {10, 40}, true},
        // Off by both at once.
        {{0, 0}, {200, 200}, {188, 160}, {12, 40}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "origin " << c.origin << " target " << c.target);
        // The cases share one view, so both parts of the origin are set again before each one.
        view_.SetTopLine(c.origin.line);
        view_.SetLeftColumn(c.origin.column);
        // The result tells whether the origin moved, not whether the caret did.
        EXPECT_EQ(view_.ShowPosition(c.target.line, c.target.column), c.expectChanged);
        EXPECT_EQ(Origin(), c.expectOrigin);
        EXPECT_EQ(WindowPos(), c.expectWindow);
        // Columns such as 200 lie far past the end of these lines; the view position keeps them
        // unclamped.
        EXPECT_EQ(ViewPos(), c.target);
    }
}

TEST_F(ViewTest, ShowPositionDrawsNothingButMoveToClampsTheCursor) {
    Load("ab\ncdef\ng");
    // This fixes what the row shows beforehand, so that finding it unchanged later proves that
    // nothing was drawn.
    ASSERT_TRUE(RowIs(1, "cdef"));
    EXPECT_FALSE(view_.MoveTo(1, 30));
    EXPECT_EQ(ViewPos(), (Pos{1, 30}));
    EXPECT_EQ(CursorPos(), (Pos{1, 4}));
    EXPECT_EQ(view_.MoveTo(200, 3), true);
    EXPECT_EQ(ViewPos(), (Pos{200, 3}));
    // The window moved, but nothing was redrawn yet.
    EXPECT_TRUE(RowIs(1, "cdef"));
    view_.DrawAll();
    EXPECT_TRUE(RowIs(1, ""));
}

TEST_F(ViewTest, BelowTheTextTheCursorRestsAtTheEndOfTheText) {
    // Anything done below the text must not reach into the last line.
    Load("ab\ncdef");
    view_.MoveTo(5, 2);
    EXPECT_EQ(CursorPos(), (Pos{1, 4}));
    EXPECT_EQ(view_.GetCurrentChar(), '\n');
    // Both deletions have to report that nothing was removed. The Cursor is at a real line end,
    // (1, 4), while the caret is at (5, 2), and the edits must neither change the text nor pull
    // the caret up to the Cursor.
    EXPECT_EQ(view_.Delete(), 0u);
    EXPECT_FALSE(view_.DeleteToEndOfLine(nullptr));
    EXPECT_EQ(Text(), "ab\ncdef");
    EXPECT_EQ(ViewPos(), (Pos{5, 2}));
}

TEST_F(ViewTest, PositionPredicates) {
    Load("abc\n\tx\n");  // three lines, the last empty
    struct Case {
        Pos at;
        bool beyondLastLine;
        bool beyondText;
        char current;
    };
    static const Case cases[] = {
        {{0, 0}, false, false, 'a'},  {{0, 3}, false, false, '\n'},
        {{0, 4}, false, true, '\n'},  {{1, 2}, false, false, '\t'},  // inside the tab's span
        {{1, 4}, false, false, 'x'},  {{1, 6}, false, true, '\n'},
        {{2, 0}, false, false, '\n'}, {{3, 0}, true, true, '\n'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "at " << c.at);
        view_.MoveTo(c.at.line, c.at.column);
        EXPECT_EQ(view_.IsBeyondLastLine(), c.beyondLastLine);
        EXPECT_EQ(view_.IsBeyondText(), c.beyondText);
        EXPECT_EQ(view_.GetCurrentChar(), c.current);
    }
}

TEST_F(ViewTest, WindowPredicatesAndPositions) {
    Load(NumberedLines(30));
    EXPECT_TRUE(view_.IsAtTop());
    EXPECT_FALSE(view_.IsEndVisible());
    view_.SetTopLine(6);
    EXPECT_FALSE(view_.IsAtTop());
    EXPECT_FALSE(view_.IsEndVisible());  // rows show lines 6 to 29
    view_.SetTopLine(7);
    EXPECT_TRUE(view_.IsEndVisible());

    view_.SetWindowPosition(3, 5);
    EXPECT_EQ(WindowPos(), (Pos{3, 5}));
    EXPECT_EQ(ViewPos(), (Pos{10, 5}));
    EXPECT_EQ(terminal_->CursorY(), 3);
    EXPECT_EQ(terminal_->CursorX(), 5);
}

TEST_F(ViewTest, WindowPositionIsRelativeToTheDisplay) {
    // A one-row field at column 10 of the bottom line, as a prompt uses.
    Load("hello");
    // The fixture's display is unlinked first so that the view can be linked to another one.
    view_.Unassociate(display_);
    Display field;
    field.SetArea(10, 24, 20, 1);
    // The arguments are width, height, left column and top line; the size is made to match the
    // field's area.
    view_.Set(20, 1, 0, 0);
    view_.Associate(field);
    view_.SetWindowPosition(0, 3);
    // The window column is added to the display's own left edge: 10 + 3 = 13.
    EXPECT_EQ(terminal_->CursorX(), 13);
    EXPECT_EQ(terminal_->CursorY(), 24);
    EXPECT_EQ(ViewPos(), (Pos{0, 3}));
    view_.DrawAll();
    // Drawing fills the field to its full width of 20, so the 15 columns after the text come out
    // as blanks.
    EXPECT_EQ(terminal_->Row(24).substr(10, 20), "hello               ");
    view_.Unassociate(field);
    view_.Associate(display_);
}

TEST_F(ViewTest, ScrollDownAndUpMoveTheRowsAndDrawOne) {
    Load(NumberedLines(30));
    // Row 5 is away from both edges, so the caret can stay on its row while the lines move beneath
    // it.
    view_.SetWindowPosition(5, 2);
    view_.ScrollDown();
    EXPECT_EQ(view_.GetTopLine(), 1u);
    EXPECT_TRUE(RowIs(0, "line 1"));
    EXPECT_TRUE(RowIs(23, "line 24"));
    EXPECT_EQ(WindowPos(), (Pos{5, 2}));  // the caret stays on its row
    EXPECT_EQ(ViewPos(), (Pos{6, 2}));
    view_.ScrollUp();
    EXPECT_EQ(view_.GetTopLine(), 0u);
    EXPECT_TRUE(RowIs(0, "line 0"));
    EXPECT_TRUE(RowIs(23, "line 23"));
    EXPECT_EQ(Status(), "Line: 1    Col: 1");  // neither touches the bottom line
    view_.ScrollUp();
    EXPECT_EQ(view_.GetTopLine(), 0u);
}

TEST_F(ViewTest, ScrollDownStopsWithTheLastLineAtTheTop) {
    Load(NumberedLines(3));
    view_.ScrollDown();
    view_.ScrollDown();
    EXPECT_EQ(view_.GetTopLine(), 2u);
    EXPECT_TRUE(RowIs(0, "line 2"));
    EXPECT_TRUE(RowIs(1, ""));
    view_.ScrollDown();
    EXPECT_EQ(view_.GetTopLine(), 2u);
    EXPECT_TRUE(RowIs(0, "line 2"));

    Load("only");
    view_.ScrollDown();
    EXPECT_EQ(view_.GetTopLine(), 0u);
    EXPECT_TRUE(RowIs(0, "only"));
}

TEST_F(ViewTest, ScrollLeftAndRightByTenColumns) {
    Load(std::string("0123456789abcdefghijklmnopqrstuvwxyz"));
    view_.ScrollRight();
    EXPECT_EQ(view_.GetLeftColumn(), 10u);
    EXPECT_TRUE(RowIs(0, "abcdefghijklmnopqrstuvwxyz"));
    // Fewer than ten columns remain to the left, so the scroll has to stop at 0 instead of going
    // past it.
    view_.SetLeftColumn(7);
    view_.ScrollLeft();
    EXPECT_EQ(view_.GetLeftColumn(), 0u);
    EXPECT_TRUE(RowIs(0, "0123456789abcdefghijklmnopqrstuvwxyz"));

    // At column 0 nothing is drawn at all.
    terminal_->WriteCharacters(0, 0, "XX", 2);
    view_.ScrollLeft();
    EXPECT_EQ(view_.GetLeftColumn(), 0u);
    EXPECT_TRUE(RowIs(0, "XX23456789abcdefghijklmnopqrstuvwxyz"));
}

TEST_F(ViewTest, TabsAreDrawnExpandedOrAsTheirCharacter) {
    struct Case {
        bool expandTabs;
        const char* text;
        uint32_t leftColumn;
        const char* row;
        uint32_t length;  // display length of line 0
    };
    // Tab stops are 4 apart. In "ab\tcd" the expanded tab covers columns 2 and 3, so left column 2
    // shows two blanks before "cd" and left column 3 shows one. Unexpanded, the tab takes a single
    // column, which makes the length 5 instead of 6. The length never depends on the left column.
    static const Case cases[] = {
        {true, "a\tb", 0, "a   b", 5},
        {false, "a\tb", 0, "a\tb", 3},
        {true, "\t\tx", 0, "        x", 9},
        // A tab that starts left of the window leaves its remaining blanks.
        {true, "ab\tcd", 2, "  cd", 6},
        {true, "ab\tcd", 3, " cd", 6},
        {false, "ab\tcd", 2, "\tcd", 5},
        // Nothing of a line shorter than the left column is shown.
        {true, "ab\tcd", 6, "", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "text \"" << c.text << "\" expand " << c.expandTabs << " left " << c.leftColumn);
        Options(4, false, c.expandTabs);
        Load(c.text);
        view_.SetLeftColumn(c.leftColumn);
        view_.DrawAll();
        EXPECT_TRUE(RowIs(0, c.row, ""));
        EXPECT_EQ(view_.GetLineLength(0), c.length);
    }
}

TEST_F(ViewTest, ControlCharactersReachTheDisplayAsStored) {
    // ANSI terminals take this escape sequence as an order to erase the screen; here its
    // characters have to land in the grid, one column each. The hexadecimal escape ends at the
    // bracket, which is not a hex digit.
    Load(std::string("a\x01\x1b[2Jb"));
    EXPECT_EQ(terminal_->At(1, 0).character, '\x01');
    EXPECT_EQ(terminal_->At(2, 0).character, '\x1b');
    EXPECT_TRUE(RowIs(0, "a\x01\x1b[2Jb"));
}

TEST_F(ViewTest, BlockIsPaintedOnItsRowsAlsoBelowTheText) {
    Mark mark;
    Load("abcdef\nghijkl\nmn");
    // A column block from (1, 2) to (4, 4): two of its rows lie below the text.
    mark.SetType(BlockKind::Columns);
    mark.SetAnchor(1, 2);
    // The block's second corner is this view position. The Cursor cannot get below the last line,
    // so a block measured from it would end on row 2.
    view_.MoveTo(4, 4);
    view_.Associate(mark);
    view_.DrawAll();
    EXPECT_TRUE(RowIs(0, "abcdef", ""));
    EXPECT_TRUE(RowIs(1, "ghijkl", "..BBB"));
    EXPECT_TRUE(RowIs(2, "mn", "..BBB"));
    EXPECT_TRUE(RowIs(3, "", "..BBB"));
    EXPECT_TRUE(RowIs(4, "", "..BBB"));
    EXPECT_TRUE(RowIs(5, "", ""));
    view_.Unassociate(mark);
}

TEST_F(ViewTest, CharacterBlockRowsReachTheRightEdge) {
    Mark mark;
    Load("abcdef\nghijkl\nmnopqr");
    mark.SetType(BlockKind::Characters);
    mark.SetAnchor(0, 3);
    view_.MoveTo(2, 1);
    view_.Associate(mark);
    view_.DrawAll();
    const std::string full(80, 'B');
    // A character block covers row 0 from column 3 to the window's edge (77 columns), the row
    // between in full, and the last row up to and including the caret's column: columns 0 and 1.
    EXPECT_TRUE(RowIs(0, "abcdef", "..." + std::string(77, 'B')));
    EXPECT_TRUE(RowIs(1, "ghijkl", full));
    EXPECT_TRUE(RowIs(2, "mnopqr", "BB"));
    // Scrolled right by 10 (the caret's window column kept, so the view
    // position is now (2, 11)) the first row's part starts left of the window.
    view_.SetLeftColumn(10);
    view_.DrawAll();
    EXPECT_TRUE(RowIs(0, "", full));
    // Columns 10 and 11 of the last row are both in the block and in view, hence two cells again.
    EXPECT_TRUE(RowIs(2, "", "BB"));
    // This sets view column 10; returning the left column to 0 then makes it 0, because the window
    // column is kept. The last row's part is now a single cell.
    view_.SetWindowPosition(2, 0);
    view_.SetLeftColumn(0);
    view_.DrawAll();
    EXPECT_TRUE(RowIs(2, "mnopqr", "B"));
    view_.Unassociate(mark);
}

TEST_F(ViewTest, DrawAttributesRepaintsOnlyTheBlock) {
    Mark mark;
    Load("abcdef\nghijkl\nmnopqr");
    mark.SetType(BlockKind::Lines);
    mark.SetAnchor(0, 0);
    view_.Associate(mark);
    view_.DrawAll();
    const std::string full(80, 'B');
    EXPECT_TRUE(RowIs(0, "abcdef", full));
    EXPECT_TRUE(RowIs(1, "ghijkl", ""));

    // Characters are not rewritten: a marker written into the grid stays.
    terminal_->WriteCharacters(0, 1, "XY", 2);
    // The caret's row is the block's other end, so row 1 joins the block here and leaves it again
    // when the caret returns to row 0.
    view_.SetWindowPosition(1, 0);
    view_.DrawAllAttributes();
    EXPECT_TRUE(RowIs(1, "XYijkl", full));
    view_.SetWindowPosition(0, 0);
    view_.DrawAllAttributes();
    EXPECT_TRUE(RowIs(1, "XYijkl", ""));
    view_.Unassociate(mark);
    // With the mark gone, the pass still has to clear the row that was painted as part of the
    // block.
    view_.DrawAllAttributes();
    EXPECT_TRUE(RowIs(0, "abcdef", ""));
}

TEST_F(ViewTest, DrawAttributesClearsARowWhoseBlockPartLeftTheWindow) {
    // The anchor's row keeps only columns right of the window once the caret
    // moves below it; its old block colouring must not stay.
    Mark mark;
    Load(std::string(100, 'a') + "\n" + std::string(100, 'b') + "\n" + std::string(100, 'c'));
    mark.SetType(BlockKind::Characters);
    mark.SetAnchor(1, 90);
    // With the caret above the anchor, the block ends at column 90 of row 1 and so covers all 80
    // visible columns of that row.
    view_.MoveTo(0, 10);
    view_.Associate(mark);
    view_.DrawAll();
    EXPECT_TRUE(RowIs(1, std::string(80, 'b'), std::string(80, 'B')));
    // The anchor is now the block's start, so row 1 belongs to it only from column 90 on, outside
    // the window. Row 2 is covered from column 0 to 10, which is 11 cells.
    view_.MoveTo(2, 10);
    view_.DrawAllAttributes();
    EXPECT_TRUE(RowIs(1, std::string(80, 'b'), ""));
    EXPECT_TRUE(RowIs(2, std::string(80, 'c'), std::string(11, 'B')));
    view_.Unassociate(mark);
}

TEST_F(ViewTest, HighlightPaintsFromTheViewPosition) {
    Load(std::string(40, 'x') + "\n" + std::string(40, 'y') + "\n" + std::string(40, 'z') + "\n" +
         std::string(40, 'w') + "\n" + std::string(40, 'v'));
    view_.SetLeftColumn(8);
    view_.SetWindowPosition(4, 2);  // view position (4, 10)
    view_.DrawAll();
    // View column 10 less left column 8 is window column 2, so the three highlighted cells are 2
    // to 4. Clearing must give them back their plain attribute.
    view_.SetHighlight(3);
    EXPECT_TRUE(RowIs(4, std::string(32, 'v'), "..HHH"));
    view_.ClearHighlight();
    EXPECT_TRUE(RowIs(4, std::string(32, 'v'), ""));
}

TEST_F(ViewTest, ReplaceCharOverwritesAndRedraws) {
    Load("ab|c");
    view_.ReplaceChar('X');
    // The caret stays in front of the replaced character instead of stepping over it.
    EXPECT_EQ(State(), "ab|X");
    EXPECT_TRUE(text_.IsModified());
    EXPECT_TRUE(RowIs(0, "abX"));
    // At a line end there is nothing to overwrite.
    view_.MoveTo(0, 3);
    // The character must not be appended either, so the text keeps its length.
    view_.ReplaceChar('Y');
    EXPECT_EQ(Text(), "abX");
}

TEST_F(ViewTest, UnassociateWithAnotherObjectFailsAndKeepsTheLink) {
    Display otherDisplay;
    StatusView otherStatus;
    ScreenCursor otherScreenCursor;
    Buffer otherBuffer;
    // It is built on otherBuffer and so has to be declared after it.
    Cursor otherCursor(otherBuffer);
    Mark otherMark;
    struct Case {
        const char* name;
        std::function<void()> detach;
        std::string text;
    };
    const Case cases[] = {
        {"Display", [&] { view_.Unassociate(otherDisplay); }, "View::Unassociate"},
        {"StatusView", [&] { view_.Unassociate(otherStatus); }, "View::Unassociate"},
        {"ScreenCursor", [&] { view_.Unassociate(otherScreenCursor); }, "View::Unassociate"},
        {"Cursor", [&] { view_.Unassociate(otherCursor); }, "View::Unassociate"},
        {"Mark", [&] { view_.Unassociate(otherMark); }, "View::Unassociate"},
        {"Buffer", [&] { view_.Unassociate(otherBuffer); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.detach();
            // Reached only when the call returned normally. ADD_FAILURE records the failure
            // without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no exception";
        } catch (const InvalidParamException& e) {
            EXPECT_EQ(e.GetText(), c.text);
        }
    }
    // These checks come after all the failed calls, so one that dropped a link before throwing
    // would show up here.
    EXPECT_EQ(view_.GetDisplay(), &display_);
    EXPECT_EQ(display_.GetOwner(), &view_);
    EXPECT_EQ(view_.GetStatusView(), &status_);
    EXPECT_EQ(view_.GetScreenCursor(), &screenCursor_);
    EXPECT_EQ(view_.GetCursor(), &cursor_);
    EXPECT_EQ(view_.GetBuffer(), &text_);
    // No mark was ever linked, so the Mark case covers unlinking while the view has none.
    EXPECT_EQ(view_.GetMark(), nullptr);
}

TEST_F(ViewTest, AssociateLinksBothWays) {
    Mark mark;
    view_.Associate(mark);
    EXPECT_TRUE(view_.HasMark());
    EXPECT_EQ(mark.GetView(), &view_);
    view_.Unassociate(mark);
    EXPECT_FALSE(view_.HasMark());
    EXPECT_EQ(mark.GetView(), nullptr);
    // Linking and unlinking a mark must leave the view's other links alone.
    EXPECT_EQ(display_.GetOwner(), &view_);
}

TEST_F(ViewTest, ResetAndSet) {
    // A separate view with no links shows the bare defaults, without what the fixture sets up.
    View view;
    EXPECT_EQ(view.GetWidth(), 0u);
    EXPECT_EQ(view.GetTabWidth(), 4u);
    EXPECT_FALSE(view.GetUseTabs());
    EXPECT_TRUE(view.GetExpandTabs());
    EXPECT_TRUE(view.GetAutoIndent());
    EXPECT_TRUE(view.IsInsertMode());
    view.Set(40, 10, 3, 7);
    EXPECT_EQ(view.GetWidth(), 40u);
    EXPECT_EQ(view.GetHeight(), 10u);
    EXPECT_EQ(view.GetLeftColumn(), 3u);
    EXPECT_EQ(view.GetTopLine(), 7u);
    view.Reset();
    EXPECT_EQ(view.GetWidth(), 0u);
    EXPECT_EQ(view.GetTopLine(), 0u);
}

TEST_F(ViewTest, SetOptionsKeepsTheCursorConsistent) {
    Load("\tab|c");
    EXPECT_EQ(CursorPos(), (Pos{0, 6}));
    Options(8, false, true);
    EXPECT_EQ(cursor_.GetTabWidth(), 8u);
    // At width 8 the tab reaches past column 6, where the Cursor was, so its old index and column
    // no longer belong together. The test leaves open which of them changes and asks only that the
    // index is the one its column maps to.
    EXPECT_EQ(cursor_.GetIndex(), cursor_.ColumnToIndex(0, cursor_.GetColumn()));
    Options(4, false, false);
    EXPECT_FALSE(cursor_.GetExpandTabs());
    EXPECT_EQ(cursor_.GetIndex(), cursor_.ColumnToIndex(0, cursor_.GetColumn()));
}

TEST_F(ViewTest, StatusFieldFollowsTheViewPosition) {
    Load("abc");
    EXPECT_EQ(Status(), "Line: 1    Col: 1");
    // This is far outside "abc", so the field can only show 12 and 50 if it reads the view
    // position and not the Cursor, which stays in the text.
    view_.MoveTo(11, 49);
    view_.UpdateStatus();
    EXPECT_EQ(Status(), "Line: 12   Col: 50");
}

}  // namespace
