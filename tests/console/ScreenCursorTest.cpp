/*
 * Checks a cursor object against a terminal held in memory: calls on ScreenCursor pass through the
 * console layer, and the tests read the resulting position, size and visibility back from the
 * terminal. The terminal must be installed before the console is opened and stay until it is
 * closed. Each object keeps its own position, while all of them share the one console cursor.
 */
#include "console/ScreenCursor.h"

#include <gtest/gtest.h>

#include "console/Console.h"
#include "console/Display.h"
#include "console/HeadlessTerminal.h"

namespace {

class ScreenCursorTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetTerminal(&terminal_);
        ConsoleOpen();
    }
    void TearDown() override {
        // The console is closed while its terminal is still installed, and the pointer is cleared
        // before the fixture destroys the terminal.
        ConsoleClose();
        SetTerminal(nullptr);
    }

    HeadlessTerminal terminal_{80, 25};
};

TEST_F(ScreenCursorTest, ConstructionAndSetPositionMoveTheConsoleCursor) {
    // Moves the cursor away from the corner first, or the constructor's move to 0,0 couldn't be
    // told from no move.
    terminal_.SetCursorPosition(30, 12);
    ScreenCursor cursor;
    EXPECT_EQ(terminal_.CursorX(), 0);
    EXPECT_EQ(terminal_.CursorY(), 0);

    cursor.SetPosition(4, 17);  // row, column
    EXPECT_EQ(terminal_.CursorX(), 17);
    EXPECT_EQ(terminal_.CursorY(), 4);
    int row = -1;
    int column = -1;
    cursor.GetPosition(row, column);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(column, 17);

    // A second cursor takes the console cursor when it moves.
    ScreenCursor prompt;
    prompt.SetPosition(24, 8);
    EXPECT_EQ(terminal_.CursorX(), 8);
    EXPECT_EQ(terminal_.CursorY(), 24);
    // The prompt took the console cursor but not this object's remembered position.
    cursor.GetPosition(row, column);
    EXPECT_EQ(row, 4);
}

TEST_F(ScreenCursorTest, ShapeFollowsOverwriteModeAtTheNextShow) {
    ScreenCursor cursor;
    cursor.Show();
    EXPECT_TRUE(terminal_.CursorVisible());
    EXPECT_EQ(terminal_.CursorSize(), FullCursorSize);

    // Only stores the mode; the size on the terminal changes with the next Show.
    cursor.SetOverwrite(1);
    EXPECT_EQ(terminal_.CursorSize(), FullCursorSize);
    cursor.Show();
    EXPECT_EQ(terminal_.CursorSize(), QuarterCursorSize);
    EXPECT_TRUE(terminal_.CursorVisible());

    cursor.SetOverwrite(0);
    cursor.Show();
    EXPECT_EQ(terminal_.CursorSize(), FullCursorSize);
}

TEST_F(ScreenCursorTest, HideAndShowAlternate) {
    ScreenCursor cursor;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        cursor.Hide();
        EXPECT_FALSE(terminal_.CursorVisible());
        // Hides aren't counted: after two of them a single Show is enough.
        cursor.Hide();
        EXPECT_FALSE(terminal_.CursorVisible());
        cursor.Show();
        EXPECT_TRUE(terminal_.CursorVisible());
    }
}

TEST_F(ScreenCursorTest, WritingAFieldLeavesTheCaretAlone) {
    ScreenCursor cursor;
    cursor.SetPosition(3, 9);
    cursor.SetOverwrite(1);
    cursor.Show();

    Display display;
    display.SetArea(0, 0, 80, 24);
    display.ShowMessage("Searching...");
    EXPECT_EQ(terminal_.CursorX(), 9);
    EXPECT_EQ(terminal_.CursorY(), 3);
    EXPECT_TRUE(terminal_.CursorVisible());
    EXPECT_EQ(terminal_.CursorSize(), QuarterCursorSize);

    cursor.Hide();
    // Writing while the caret is hidden must not bring it back; only Show does.
    display.ShowMessage("Done.");
    EXPECT_FALSE(terminal_.CursorVisible());
    cursor.Show();
    EXPECT_TRUE(terminal_.CursorVisible());
}

}  // namespace
