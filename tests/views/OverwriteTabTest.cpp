#include "ViewFixture.h"

namespace {

class OverwriteTabTest : public ViewFixture {};

// Overwriting a tab from inside its span leaves a shorter line: the Cursor
// must stay inside the text, or the next word move never ends.
TEST_F(OverwriteTabTest, TypingOverATabFromInsideItsSpanKeepsTheCursorInTheText) {
    Load("\tx\n  \n\t\tdeep\nlast");
    if (view_.MoveTo(0, 3))
        view_.DrawAll();
    view_.ToggleInsertMode();
    view_.InsertChar(' ', true);
    view_.ToggleInsertMode();
    EXPECT_EQ(Text(), " x\n  \n\t\tdeep\nlast");
    EXPECT_LE(cursor_.GetColumn(), cursor_.GetCurrentLineWidth());
    EXPECT_EQ(CursorPos(), (Pos{0, 2}));
    view_.WordRight();  // used to loop for ever
    EXPECT_EQ(cursor_.GetLine(), 2u);
    EXPECT_TRUE(ScreenMatchesText());
}

}  // namespace
