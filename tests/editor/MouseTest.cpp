// The mouse in the editor: clicks, drags, double and triple clicks, the
// wheel, the middle button, the buffer list, questions and resizes.

#include "editor/EditorFixture.h"

#include "commands/CommandHistory.h"
#include "console/Terminal.h"
#include "platform/Utf8.h"

namespace editortest {
namespace {

// Each report takes one route: Mouse queues a record in the terminal, ReadKey turns it into
// KeyMouse, and Dispatch acts on it. Click and DragFromTo are sequences of such reports. The
// helpers use editor_, so a test has to call Start first. The time of a report is part of the
// event, so tests space their clicks by number and never sleep.
class MouseTest : public EditorTest {
protected:
    // One report as the main loop reads and dispatches it; x and y are
    // screen cells, 0-based.
    int Mouse(MouseAction action, int x, int y, uint32_t state = 0, uint64_t milliseconds = 0,
              MouseButton button = MouseButton::Left) {
        MouseEvent event;
        event.action = action;
        event.button = button;
        event.x = x;
        event.y = y;
        event.state = state;
        event.milliseconds = milliseconds;
        terminal_.PushInput(InputRecord::Mouse(event));
        unsigned key = editor_->ReadKey();
        // The key code only says that a mouse report came; cell, button and state travel
        // separately. EXPECT is needed here, since the fatal ASSERT macros do not compile in a
        // function that returns a value.
        EXPECT_EQ(key, KeyMouse);
        return editor_->Dispatch(key);
    }
    void Click(int x, int y, uint32_t state = 0, uint64_t milliseconds = 0) {
        // Press and release carry the same cell and time, so a click never turns into a drag and
        // the time between clicks is just the difference of the values passed in.
        Mouse(MouseAction::Press, x, y, state, milliseconds);
        Mouse(MouseAction::Release, x, y, state, milliseconds);
    }
    void DragFromTo(int x0, int y0, int x1, int y1, uint32_t state = 0) {
        Mouse(MouseAction::Press, x0, y0, state);
        // The halfway report uses integer division: from (2,0) to (3,1) it is (2,0), the pressed
        // cell itself. A drag report that does not leave the cell must therefore do no harm.
        Mouse(MouseAction::Drag, (x0 + x1) / 2, (y0 + y1) / 2, state);
        Mouse(MouseAction::Drag, x1, y1, state);
        Mouse(MouseAction::Release, x1, y1, state);
    }

    std::string ScrapText() { return TextOf(editor_->GetScrap()); }
    View& CurrentView() { return editor_->GetCurrentBuffer().GetView(); }
    bool Marked() { return CurrentView().HasMark(); }

    // Lines "line 0" to "line N-1".
    static std::string Lines(int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += "line " + std::to_string(i) + "\n";
        }
        return text;
    }
};

TEST_F(MouseTest, TheSettingAsksForMouseReportsOrNot) {
    Start();
    EXPECT_TRUE(terminal_.MouseReports()) << "on by default";
    editor_.reset();
    // The terminal outlives the editor, so its flag is cleared by hand. What is read after the
    // second Start is then what that Start asked for, with the ini file already written.
    terminal_.SetMouseReports(false);
    WriteIni("[Editor Settings]\r\nMouse=0\r\n");
    Start();
    EXPECT_FALSE(terminal_.MouseReports());
}

TEST_F(MouseTest, AClickPutsTheCaretOnTheCellAnywhereInTheWindow) {
    struct Case {
        const char* name;
        int x, y;
        const char* position;
    };
    // Positions are "line:column", both 0-based, so x = 3, y = 1 gives "1:3". The caret may stand
    // right of a line's end or below the last line, as 0:40 and 20:7 show. Row 24 is the bottom
    // line and not part of the text window.
    static const Case cases[] = {
        {"in the text", 3, 1, "1:3"},
        {"right of a line's end", 40, 0, "0:40"},
        {"below the text", 7, 20, "20:7"},
        {"the bottom line does nothing", 5, 24, "0:0"},
        {"outside the screen does nothing", 90, 30, "0:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts afresh with the caret at 0:0, which is what the two cases that do
        // nothing expect to find again.
        Start({{"a.txt", "first\nsecond\nthird\n"}});
        Click(c.x, c.y);
        EXPECT_EQ(Position(), c.position);
        EXPECT_FALSE(Marked()) << "a click marks nothing";
        EXPECT_EQ(CurrentText(), "first\nsecond\nthird\n") << "nothing is filled in by a click";
    }
}

TEST_F(MouseTest, AClickInAScrolledWindowCountsFromItsOriginAndTypingGoesThere) {
    Start({{"a.txt", Lines(100)}});
    Key(CommandCode::PageDown);
    const uint32_t top = CurrentView().GetTopLine();
    // Without a scrolled window the sums below would hold even if the click ignored the origin, so
    // the test stops here in that case.
    ASSERT_GT(top, 0u);
    Click(2, 4);
    EXPECT_EQ(Position(), std::to_string(top + 4) + ":2");
    EXPECT_EQ(CurrentView().GetTopLine(), top) << "the window does not move";
    Type("X");
    const Paragraph& line = editor_->GetCurrentBuffer().GetText().GetParagraph(top + 4);
    // Column 2 of "line N" lies between "li" and "ne", so the X typed there becomes the third
    // byte.
    EXPECT_EQ(std::string(line.Data(), 3), "liX");
}

TEST_F(MouseTest, AClickIsOneUndoableMovementWhenUndoIsOn) {
    Start({{"a.txt", "first\nsecond\nthird\n"}});
    // This moves the caret to 1:0 first. Had the click not been recorded, the undo below would
    // take back this movement instead and end at 0:0.
    Key(CommandCode::CursorDown);
    Click(4, 2);
    EXPECT_EQ(Position(), "2:4");
    Key(CommandCode::Undo);
    EXPECT_EQ(Position(), "1:0") << "back where the caret was";
    Key(CommandCode::Redo);
    EXPECT_EQ(Position(), "2:4");

    editor_.reset();
    WriteIni("[Editor Settings]\r\nUndo Available=0\r\n");
    Start({{"a.txt", "first\nsecond\n"}});
    Click(3, 1);
    EXPECT_EQ(Position(), "1:3");
    // With undo off the click still moves the caret, but no command enters the history.
    EXPECT_EQ(editor_->GetCurrentBuffer().GetHistory().GetHead(), nullptr);
}

TEST_F(MouseTest, ADragMarksTheSameBlockAsAltMThereAndAMove) {
    struct Case {
        const char* name;
        uint32_t state;
        int x0, y0, x1, y1;
        const char* scrap;
    };
    // The cell under the pointer belongs to the block at both ends: from 0:2 to 1:3 it is "rst",
    // the line end and "seco", four characters for columns 0 to 3. Dragging the other way gives
    // the same text. A column block over columns 1 to 3 takes "irs", "eco" and "hir", put into the
    // scrap without line ends.
    static const Case cases[] = {
        {"characters forward", 0, 2, 0, 3, 1, "rst\nseco"},
        {"characters backward", 0, 3, 1, 2, 0, "rst\nseco"},
        {"a column block with Alt", LEFT_ALT_PRESSED, 1, 0, 3, 2, "irsecohir"},
        {"a column block with Ctrl", LEFT_CTRL_PRESSED, 3, 2, 1, 0, "irsecohir"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start({{"a.txt", "first\nsecond\nthird\n"}});
        DragFromTo(c.x0, c.y0, c.x1, c.y1, c.state);
        EXPECT_TRUE(Marked()) << "the block stays marked after the release";
        // The caret ends at the released cell, also when that is the start of the block.
        EXPECT_EQ(Position(), std::to_string(c.y1) + ":" + std::to_string(c.x1));
        Key(CommandCode::CopyToScrap);
        EXPECT_EQ(ScrapText(), c.scrap);

        // The same with the keys.
        const std::string scrap = ScrapText();
        Start({{"b.txt", "first\nsecond\nthird\n"}});
        // MoveTo takes the line before the column. The mark is set between the two moves because
        // it anchors at the caret, as the press does in the drag.
        CurrentView().MoveTo(static_cast<uint32_t>(c.y0), static_cast<uint32_t>(c.x0));
        Key(c.state != 0 ? CommandCode::MarkColumns : CommandCode::MarkCharacters);
        CurrentView().MoveTo(static_cast<uint32_t>(c.y1), static_cast<uint32_t>(c.x1));
        Key(CommandCode::CopyToScrap);
        EXPECT_EQ(ScrapText(), scrap);
    }
}

// A wide character takes two cells; the pointer on its second cell means the
// character, so the caret goes to its first cell and a block taken by a
// drag is the one the keys mark from there.
TEST_F(MouseTest, TheSecondCellOfAWideCharacterMeansTheCharacter) {
    const std::string text =
        "a\xe6\x97\xa5\xe6\x9c\xac"
        "b\n\xe8\xaa\x9e"
        "cd\xe2\x82\xac\n";  // a日本b / 語cd€
    struct ClickCase {
        int x, y;
        const char* position;
        const char* typed;  // the line after typing X there
    };
    static const ClickCase clicks[] = {
        {2, 0, "0:1",
         "aX\xe6\x97\xa5\xe6\x9c\xac"
         "b"},
        {4, 0, "0:3",
         "a\xe6\x97\xa5X\xe6\x9c\xac"
         "b"},
        {1, 1, "1:0",
         "X\xe8\xaa\x9e"
         "cd\xe2\x82\xac"},
        {5, 1, "1:5",
         "\xe8\xaa\x9e"
         "cd\xe2\x82\xacX"},
    };
    for (const ClickCase& c : clicks) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        Start({{"a.txt", text}});
        Click(c.x, c.y);
        EXPECT_EQ(Position(), c.position);
        Type("X");
        const Paragraph& line = editor_->GetCurrentBuffer().GetText().GetParagraph(static_cast<uint32_t>(c.y));
        EXPECT_EQ(std::string(line.Data(), line.GetLength()), c.typed);
    }

    struct DragCase {
        const char* name;
        uint32_t state;
        int x0, y0, x1, y1;
        int keyX0, keyX1;  // where the keys mark the same block
        const char* scrap;
    };
    // In the last case the press on cell 2 counts as column 1 and the release on cell 1 as column
    // 0. The block is columns 0 to 1, and the wide character that begins in column 1 is taken
    // whole although it reaches into column 2.
    static const DragCase drags[] = {
        {"characters", 0, 2, 0, 4, 0, 1, 3, "\xe6\x97\xa5\xe6\x9c\xac"},
        {"characters over a line end", 0, 4, 0, 1, 1, 3, 0,
         "\xe6\x9c\xac"
         "b\n\xe8\xaa\x9e"},
        {"columns", LEFT_ALT_PRESSED, 2, 0, 1, 1, 1, 0, "a\xe6\x97\xa5\xe8\xaa\x9e"},
    };
    for (const DragCase& c : drags) {
        SCOPED_TRACE(c.name);
        Start({{"a.txt", text}});
        DragFromTo(c.x0, c.y0, c.x1, c.y1, c.state);
        ASSERT_TRUE(Marked());
        EXPECT_EQ(Position(), std::to_string(c.y1) + ":" + std::to_string(c.keyX1));
        Key(CommandCode::CopyToScrap);
        const std::string scrap = ScrapText();
        EXPECT_EQ(scrap, c.scrap);
        EXPECT_TRUE(utf8::IsValid(scrap)) << "no character is cut in half";

        Start({{"b.txt", text}});
        CurrentView().MoveTo(static_cast<uint32_t>(c.y0), static_cast<uint32_t>(c.keyX0));
        Key(c.state != 0 ? CommandCode::MarkColumns : CommandCode::MarkCharacters);
        CurrentView().MoveTo(static_cast<uint32_t>(c.y1), static_cast<uint32_t>(c.keyX1));
        Key(CommandCode::CopyToScrap);
        EXPECT_EQ(ScrapText(), scrap);
    }
}

TEST_F(MouseTest, TheBlockIsDrawnAsTheDragGoes) {
    Start({{"a.txt", "first line\nsecond\n"}});
    // Draws a row's first 12 cells as a string, with # for each cell that has the block's colours.
    auto blockCells = [this](int y) {
        std::string cells;
        for (uint16_t attribute : terminal_.RowAttributes(y)) {
            cells += attribute == BlockAttributeValue() ? '#' : '.';
        }
        return cells.substr(0, 12);
    };
    // No release is sent, so each check sees the screen in the middle of the drag. Columns 2 to 7
    // give six marked cells, the pointer's included. Once the block goes on to the next line, row
    // 0 is marked beyond the ten characters of its text.
    Mouse(MouseAction::Press, 2, 0);
    Mouse(MouseAction::Drag, 7, 0);
    EXPECT_EQ(blockCells(0), "..######....");
    Mouse(MouseAction::Drag, 3, 0);
    EXPECT_EQ(blockCells(0), "..##........") << "the block shrinks back with the pointer";
    Mouse(MouseAction::Drag, 1, 1);
    EXPECT_EQ(blockCells(0), "..##########");
    EXPECT_EQ(blockCells(1), "##..........");
}

TEST_F(MouseTest, UndoTakesADragBackAsAMoveAndAMark) {
    Start({{"a.txt", "first\nsecond\nthird\n"}});
    Key(CommandCode::CursorDown);
    Mouse(MouseAction::Press, 1, 0);
    // Four drag reports, x = 2 to 5, which must join into a single step of the history.
    for (int x = 2; x < 6; ++x) {
        Mouse(MouseAction::Drag, x, 2);
    }
    Mouse(MouseAction::Release, 5, 2);
    Key(CommandCode::Undo);
    EXPECT_EQ(Position(), "0:1") << "the whole drag is one movement";
    EXPECT_TRUE(Marked());
    Key(CommandCode::Undo);
    EXPECT_FALSE(Marked());
    Key(CommandCode::Undo);
    EXPECT_EQ(Position(), "1:0");
    // Three steps come back in turn: the press's movement to 0:1, the mark, and the drag to 2:5.
    Key(CommandCode::Redo);
    Key(CommandCode::Redo);
    Key(CommandCode::Redo);
    EXPECT_EQ(Position(), "2:5");
    Key(CommandCode::CopyToScrap);
    // "third" has five characters, so column 5 is its line end, and the block includes what is
    // under the caret.
    EXPECT_EQ(ScrapText(), "irst\nsecond\nthird\n") << "the caret stands on the line end";
}

TEST_F(MouseTest, ANewClickEndsTheBlockAndAKeyEndsAnUnfinishedDrag) {
    Start({{"a.txt", "first\nsecond\nthird\n"}});
    DragFromTo(0, 0, 2, 1);
    ASSERT_TRUE(Marked());
    Click(4, 2);
    EXPECT_FALSE(Marked());
    EXPECT_EQ(Position(), "2:4");

    // The button's release never came: a key ends the drag, later motion
    // moves nothing.
    Mouse(MouseAction::Press, 0, 0);
    Mouse(MouseAction::Drag, 3, 0);
    // The drag had reached 0:3, so the key moves the caret to 1:3. The mark stays, and the block
    // grows with the caret to "first" and "seco".
    Key(CommandCode::CursorDown);
    EXPECT_EQ(Position(), "1:3");
    Mouse(MouseAction::Drag, 5, 2);
    EXPECT_EQ(Position(), "1:3");
    Key(CommandCode::CopyToScrap);
    EXPECT_EQ(ScrapText(), "first\nseco");
}

TEST_F(MouseTest, DoubleClickMarksTheWordTripleClickTheLine) {
    struct Case {
        const char* name;
        int x, y;
        int clicks;
        const char* scrap;  // what keypad + copies afterwards
        BlockKind kind;
    };
    // A tab fills one column here: in the first line it is column 10, so x = 13 is the last letter
    // of "fox". A fourth click counts as a single one, which removes the line block and marks
    // nothing.
    static const Case cases[] = {
        {"a word in the middle", 8, 0, 2, "brown", BlockKind::Characters},
        {"the first character of a word", 6, 0, 2, "brown", BlockKind::Characters},
        {"the last word of a line", 13, 0, 2, "fox", BlockKind::Characters},
        {"at the start of a line", 0, 1, 2, "jumps", BlockKind::Characters},
        {"a tab between words", 5, 1, 2, "", BlockKind::None},
        {"right of the line's end", 30, 1, 2, "", BlockKind::None},
        {"the line", 8, 0, 3, "the  brown\tfox\n", BlockKind::Lines},
        {"a fourth click starts again", 8, 0, 4, "", BlockKind::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start({{"a.txt", "the  brown\tfox\njumps\tover\n"}});
        for (int i = 0; i < c.clicks; ++i) {
            // The clicks are 100 milliseconds apart, at 1000, 1100, 1200 and 1300, close enough to
            // be counted together.
            Click(c.x, c.y, 0, 1000 + 100 * static_cast<uint64_t>(i));
        }
        ASSERT_EQ(Marked(), c.kind != BlockKind::None);
        // Cases that mark nothing have no block to ask about or copy; their empty scrap text is
        // not compared.
        if (Marked()) {
            EXPECT_EQ(editor_->GetCurrentBuffer().GetMark().GetType(), c.kind);
            Key(CommandCode::CopyToScrap);
            EXPECT_EQ(ScrapText(), c.scrap);
        }
    }
}

TEST_F(MouseTest, TheWheelScrollsThreeLinesAndTheCaretOnlyWhenItWouldLeave) {
    Start({{"a.txt", Lines(100)}});
    Mouse(MouseAction::WheelDown, 10, 10);
    EXPECT_EQ(CurrentView().GetTopLine(), 3u);
    EXPECT_EQ(Position(), "3:0") << "the caret would have left at the top";
    EXPECT_EQ(Row(0), "line 3");
    Click(2, 10);
    Mouse(MouseAction::WheelDown, 10, 10);
    EXPECT_EQ(CurrentView().GetTopLine(), 6u);
    EXPECT_EQ(Position(), "13:2") << "the caret keeps its place in the text";
    Mouse(MouseAction::WheelUp, 10, 10);
    Mouse(MouseAction::WheelUp, 10, 10);
    // The top line goes from 6 to 3 to 0, and the third report finds nothing left to scroll.
    Mouse(MouseAction::WheelUp, 10, 10);
    EXPECT_EQ(CurrentView().GetTopLine(), 0u);
    EXPECT_EQ(Position(), "13:2");
    EXPECT_EQ(Row(0), "line 0");

    // Shift+wheel, and the sideways wheel, scroll by columns.
    Mouse(MouseAction::WheelDown, 10, 10, SHIFT_PRESSED);
    EXPECT_EQ(CurrentView().GetLeftColumn(), 10u);
    EXPECT_EQ(Position(), "13:10");
    Mouse(MouseAction::WheelLeft, 10, 10);
    EXPECT_EQ(CurrentView().GetLeftColumn(), 0u);
    Mouse(MouseAction::WheelRight, 10, 10);
    EXPECT_EQ(CurrentView().GetLeftColumn(), 10u);
    EXPECT_EQ(CurrentText(), Lines(100)) << "scrolling changes nothing";
}

TEST_F(MouseTest, DraggingOntoTheTopRowOrPastTheBottomRowScrolls) {
    Start({{"a.txt", Lines(100)}});
    Mouse(MouseAction::Press, 1, 20);
    Mouse(MouseAction::Drag, 1, 24);  // the bottom line
    Mouse(MouseAction::Drag, 1, 24);
    EXPECT_EQ(CurrentView().GetTopLine(), 2u);
    EXPECT_EQ(Position(), "25:1");
    // Row 0 scrolls back by one line, and the caret goes to the new top line, 1.
    Mouse(MouseAction::Drag, 3, 0);
    EXPECT_EQ(CurrentView().GetTopLine(), 1u);
    EXPECT_EQ(Position(), "1:3");
    Mouse(MouseAction::Release, 3, 0);
    Key(CommandCode::CopyToScrap);
    // From the top row's line, column 3, to the press.
    std::string expected = "e 1\n";
    for (int i = 2; i < 20; ++i) {
        expected += "line " + std::to_string(i) + "\n";
    }
    EXPECT_EQ(ScrapText(), expected + "li");
}

TEST_F(MouseTest, TheMiddleButtonPastesTheClipboardWhereItIsPressed) {
    fs::create_directories(dir_ / "state" / "k");
    // The temporary stream closes at the end of this statement, so the contents are on disk before
    // the editor starts.
    std::ofstream(dir_ / "state" / "k" / "clipboard", std::ios::binary) << "XY";
    Start({{"a.txt", "first\nsecond\n"}});
    Mouse(MouseAction::Press, 3, 1, 0, 0, MouseButton::Middle);
    Mouse(MouseAction::Release, 3, 1, 0, 0, MouseButton::Middle);
    // The paste goes to the pressed cell, 1:3, not to the caret's old place at 0:0, and the
    // release does not paste a second time.
    EXPECT_EQ(CurrentText(), "first\nsecXYond\n");
    // The right button does nothing.
    Mouse(MouseAction::Press, 1, 0, 0, 0, MouseButton::Right);
    EXPECT_EQ(CurrentText(), "first\nsecXYond\n");
}

TEST_F(MouseTest, AClickInTheBufferListChoosesTheBufferOfItsLine) {
    struct Case {
        const char* name;
        std::string input;
        int current;
    };
    // The input is raw SGR mouse reports: button, column and row, the last two 1-based, with M for
    // a press and m for a release. Button 2 is the right one and 64 the wheel turned up. In the
    // fourth case the press and the wheel leave the choice on buffer 2, so cursor down and Enter
    // choose 3. In the last one Esc leaves the list with 2 still current.
    static const Case cases[] = {
        {"the first line", "\x1b[<0;10;1M\x1b[<0;10;1m", 1},
        {"the third line", "\x1b[<0;3;3M\x1b[<0;3;3m", 3},
        {"below the list: back", "\x1b[<0;3;9M", 2},
        {"the bottom line does nothing", "\x1b[<0;3;25M\x1b[<64;3;3M\x1b[B\r", 3},
        {"the right button does nothing", "\x1b[<2;3;1M\x1b", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start({{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}});
        editor_->SelectBuffer(2);
        // The list reads its input while the command runs, so the input has to be queued before
        // the key.
        Answer(c.input);
        Key(CommandCode::BufferList);
        EXPECT_EQ(editor_->GetCurrent(), c.current);
        // Each file holds only its own letter, so row 0 shows which buffer is really on the
        // screen: buffer 3 gives "c".
        EXPECT_EQ(Row(0), std::string(1, "abc"[c.current - 1]));
    }
}

TEST_F(MouseTest, AQuestionIsNeverAnsweredByTheMouse) {
    Start({{"a.txt", Lines(10)}});
    Answer(
        "\x1b[<0;5;5M\x1b[<0;5;5m\x1b[<1;5;25M"
        "3\r");
    Key(CommandCode::GoToLine);
    EXPECT_EQ(Position(), "2:0");
    EXPECT_EQ(CurrentText(), Lines(10));
}

TEST_F(MouseTest, AResizeEndsTheDrag) {
    Start({{"a.txt", "first\nsecond\nthird\n"}});
    Mouse(MouseAction::Press, 0, 0);
    Mouse(MouseAction::Drag, 2, 1);
    terminal_.PushResize(60, 20);
    // Dispatched directly, because Mouse expects every key it reads to be KeyMouse.
    editor_->Dispatch(editor_->ReadKey());
    Mouse(MouseAction::Drag, 4, 2);
    EXPECT_EQ(Position(), "1:2");
    Key(CommandCode::CopyToScrap);
    // The resize ends the drag but not the block, which still runs from 0:0 to the caret at 1:2.
    EXPECT_EQ(ScrapText(), "first\nsec");
}

}  // namespace
}  // namespace editortest
