/*
 * Drives the drawing layer on a headless terminal and reads the resulting characters, attributes
 * and cursor back from that terminal. Display calls take positions relative to their own area and
 * reach the screen through the one console that the free functions share. A terminal therefore has
 * to be installed before ConsoleOpen, and ConsoleClose comes before the terminal is taken away
 * again. The bottom row is kept apart from the text window: messages go there, and scrolling
 * leaves it alone.
 */
#include "console/Display.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "console/Console.h"
#include "console/HeadlessTerminal.h"
#include "console/ScreenCursor.h"
#include "platform/Exception.h"

namespace {

// The console holds a plain pointer to the terminal owned here, so TearDown closes and uninstalls
// it before the members are destroyed. Tests start from a cleared 80 by 25 screen in attribute
// 0x07.
class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override { Open(80, 25, 0x07); }
    void TearDown() override {
        ConsoleClose();
        SetTerminal(nullptr);
    }

    // Also called by tests that want another size or colour. They must close the console and
    // uninstall the old terminal first, because the assignment to terminal_ destroys it while the
    // console could still point to it.
    void Open(int width, int height, uint16_t attribute) {
        terminal_ = std::make_unique<HeadlessTerminal>(width, height, attribute);
        SetTerminal(terminal_.get());
        ConsoleOpen();
        ClearScreen();
        // One row short of the screen, so that row 24 of 25 stays free for the message and status
        // fields.
        main_.SetArea(0, 0, ConsoleWidth(), ConsoleHeight() - 1);
        // Taken after ClearScreen, so attribute runs written while setting up are not counted
        // against the test.
        attributeWritesBefore_ = terminal_->AttributeWrites();
    }

    // Writes a marker into every row so that moves and blanks show.
    void FillRows() {
        // Goes straight to the terminal and includes the bottom row, which shows whether an
        // operation strayed out of the text window. Only the first four or five columns are
        // overwritten; older text further right remains.
        for (int y = 0; y < ConsoleHeight(); ++y) {
            const std::string text = "row" + std::to_string(y);
            terminal_->WriteCharacters(0, y, text.data(), static_cast<int>(text.size()));
        }
    }

    // The attribute runs written since the screen was opened: tells "left
    // alone" from "rewritten with the same value".
    int AttributeWrites() const { return static_cast<int>(terminal_->AttributeWrites() - attributeWritesBefore_); }
    std::string Row(int y) const { return terminal_->Row(y); }
    // Looks at characters only; a blank cell in the wrong colour still passes, so attributes need
    // their own check.
    bool ScreenIsBlank() const {
        for (const Cell& cell : terminal_->Cells()) {
            if (cell.character != ' ') {
                return false;
            }
        }
        return true;
    }
    static std::string Blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

    std::unique_ptr<HeadlessTerminal> terminal_;
    uint64_t attributeWritesBefore_ = 0;
    Display main_;
};

// Block swaps the two hex digits of the normal attribute, and highlight is block with the top bit
// set: 0x07 gives 0x70, then 0xF0. Where the swap already has that bit, as 0x1F to 0xF1, both come
// out the same.
TEST(ConsoleAttributes, BlockAndHighlightAreDerivedFromTheNormalAttribute) {
    struct Case {
        unsigned short normal;
        unsigned short block;
        unsigned short highlight;
    };
    static const Case cases[] = {
        {0x07, 0x70, 0xF0}, {0x1F, 0xF1, 0xF1}, {0x70, 0x07, 0x87}, {0x4E, 0xE4, 0xE4}, {0x00, 0x00, 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.normal);
        EXPECT_EQ(DeriveBlockAttribute(c.normal), c.block);
        EXPECT_EQ(DeriveHighlightAttribute(c.normal), c.highlight);

        // The same values must also come out of an opened console, which takes its normal
        // attribute from the terminal it is opened on.
        HeadlessTerminal terminal(40, 10, c.normal);
        SetTerminal(&terminal);
        ConsoleOpen();
        EXPECT_EQ(NormalAttributeValue(), c.normal);
        EXPECT_EQ(BlockAttributeValue(), c.block);
        EXPECT_EQ(HighlightAttributeValue(), c.highlight);
        ConsoleClose();
        SetTerminal(nullptr);
    }
}

TEST(ConsoleOpenTest, MeasuresTheTerminalAndFailsWithoutOne) {
    HeadlessTerminal terminal(132, 43);
    SetTerminal(&terminal);
    ConsoleOpen();
    EXPECT_EQ(ConsoleWidth(), 132);
    EXPECT_EQ(ConsoleHeight(), 43);
    ConsoleClose();

    SetTerminal(nullptr);
    try {
        ConsoleOpen();
        FAIL() << "no error without a terminal";
    } catch (const ConsoleOpenError& error) {
        // The text is built from the exception's own function name and code, so the check holds
        // whichever call failed.
        EXPECT_EQ(std::string(error.what()),
                  error.GetFunction() + " failed, error code " + std::to_string(error.GetErrorCode()) + ".");
        EXPECT_NE(error.GetErrorCode(), 0);
    }
    // Drawing without a terminal does nothing rather than crash.
    Display display;
    // ConsoleOpen has just failed and no terminal is installed. There is nothing to read back, so
    // returning from these calls is the whole check.
    display.SetArea(0, 0, 80, 24);
    display.WriteLine("abc", 3, 0, 0);
    display.ShowMessage("x");
    display.ScrollRowsUp();
    ClearScreen();
}

TEST(ConsoleStartupTest, IgnoresInterruptAndQuitSignals) {
    HeadlessTerminal terminal(80, 25);
    SetTerminal(&terminal);
    ConsoleStartup();
    for (int signalNumber : {SIGINT, SIGQUIT}) {
        struct sigaction action {};
        // With a null new action, sigaction only reports the current handler and changes nothing.
        sigaction(signalNumber, nullptr, &action);
        EXPECT_EQ(action.sa_handler, SIG_IGN);
        // Signal handling belongs to the whole process, so the default is put back to keep later
        // tests from running with these signals ignored.
        std::signal(signalNumber, SIG_DFL);
    }
    ConsoleShutdown();
    EXPECT_EQ(GetTerminal(), &terminal);  // a terminal the caller installed stays
    SetTerminal(nullptr);
}

TEST(ConsoleStartupTest, ReportsAConsoleThatCannotBeOpened) {
    // On a real terminal ConsoleStartup could succeed, and the expected error would not come.
    if (isatty(STDOUT_FILENO)) {
        GTEST_SKIP() << "standard output is a terminal";
    }
    SetTerminal(nullptr);
    try {
        ConsoleStartup();
        FAIL() << "opened a console on a non-terminal";
    } catch (const ConsoleOpenError& error) {
        EXPECT_EQ(std::string(error.what()),
                  error.GetFunction() + " failed, error code " + std::to_string(error.GetErrorCode()) + ".");
        EXPECT_FALSE(error.GetFunction().empty());
        EXPECT_NE(error.GetErrorCode(), 0);
    }
    // A failed startup must not leave a terminal installed for later calls to draw on.
    EXPECT_EQ(GetTerminal(), nullptr);
}

TEST_F(DisplayTest, MessagesFillTheFieldOf49ColumnsOnly) {
    const std::string status = "Line: 1    Col: 1             ";
    const std::string long60(60, 'm');
    struct Case {
        std::string message;
        std::string field;  // columns 0 to 48 afterwards
    };
    // The field is padded to its full width, so a short message also wipes the rest of a longer
    // one: "Saved." is 6 characters plus 43 blanks, 49 in all. The empty message blanks the whole
    // field.
    const Case cases[] = {
        {long60, std::string(49, 'm')},
        {"Saved.", "Saved." + Blanks(43)},
        {"", Blanks(49)},
        {std::string(49, 'x'), std::string(49, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Something in every column of the bottom line beforehand.
        terminal_->FillCharacters(0, 24, '#', 50);
        terminal_->WriteCharacters(50, 24, status.data(), static_cast<int>(status.size()));
        main_.ShowMessage(c.message);
        // The "#" in column 49 is the gap between the fields. It must survive, as must the 30
        // status columns from 50 on: 49 + 1 + 30 = 80.
        EXPECT_EQ(Row(24), c.field + "#" + status);
    }

    main_.ShowMessage("Some message");
    main_.ClearMessage();
    EXPECT_EQ(Row(24), Blanks(49) + "#" + status);
    // The text window is not touched by messages.
    EXPECT_EQ(Row(23), Blanks(80));
}

TEST_F(DisplayTest, WriteTextCutsAndPadsWithoutTouchingAttributesOrTheCursor) {
    Display field;
    field.SetArea(50, 24, 30, 1);
    terminal_->FillCharacters(0, 24, '#', 80);
    terminal_->FillAttributes(50, 24, 0x1E, 30);

    struct Cursor {
        int x, y, size;
        bool visible;
    };
    // Different positions, sizes and a hidden cursor, so that a write which moved, resized or
    // showed the cursor would be noticed in at least one round.
    const Cursor cursors[] = {{5, 3, 100, true}, {7, 0, 25, true}, {0, 10, 100, false}};
    for (const Cursor& cursor : cursors) {
        SCOPED_TRACE(cursor.x);
        terminal_->SetCursorPosition(cursor.x, cursor.y);
        terminal_->SetCursorInfo(cursor.size, cursor.visible);

        // The count is the width to fill, not the text's length: 17 characters are followed by 13
        // blanks to make 30.
        field.WriteText("Line: 12   Col: 7", 30, 0, 0);
        EXPECT_EQ(Row(24).substr(50), "Line: 12   Col: 7" + Blanks(13));
        // Here the count cuts instead: four of the six characters land on local columns 2 to 5,
        // screen columns 52 to 55, and the text around them stays.
        field.WriteText("abcdef", 4, 0, 2);
        EXPECT_EQ(Row(24).substr(50), "Liabcd12   Col: 7" + Blanks(13));
        EXPECT_EQ(Row(24).substr(0, 50), std::string(50, '#'));

        EXPECT_EQ(terminal_->CursorX(), cursor.x);
        EXPECT_EQ(terminal_->CursorY(), cursor.y);
        EXPECT_EQ(terminal_->CursorSize(), cursor.size);
        EXPECT_EQ(terminal_->CursorVisible(), cursor.visible);
    }
    // The field was coloured 0x1E beforehand and the column to its left was not, so both values
    // must still be there after the writes.
    const std::vector<uint16_t> attributes = terminal_->RowAttributes(24);
    EXPECT_EQ(attributes[49], 0x07);
    EXPECT_EQ(attributes[50], 0x1E);
    EXPECT_EQ(attributes[79], 0x1E);
}

TEST_F(DisplayTest, WriteLineWritesTheWholeRowOfTheDisplay) {
    Display region;
    region.SetArea(10, 2, 20, 5);
    FillRows();

    // Local row 1 is screen row 3, and the text starts at screen column 10. The 5 characters are
    // padded to the display's 20 columns, and the marker to the left is kept.
    region.WriteLine("hello", 5, 1, 0);
    EXPECT_EQ(Row(3), "row3" + Blanks(6) + "hello" + Blanks(15) + Blanks(50));
    // 23 characters are cut to the width of 20, so text and block attribute end at screen column
    // 29 and column 30 keeps its own.
    region.WriteLine("0123456789abcdefghijXYZ", 23, 2, 1);
    EXPECT_EQ(Row(4).substr(10, 20), "0123456789abcdefghij");
    EXPECT_EQ(Row(4).substr(30), Blanks(50));
    const std::vector<uint16_t> attributes = terminal_->RowAttributes(4);
    EXPECT_EQ(attributes[9], 0x07);
    EXPECT_EQ(attributes[10], 0x70);
    EXPECT_EQ(attributes[29], 0x70);
    EXPECT_EQ(attributes[30], 0x07);

    // An empty line (no text at all) is a blank row.
    region.WriteLine(nullptr, 0, 2, 0);
    // Kind 0 also takes the block attribute of the previous write off the row, so a null text with
    // length 0 leaves neither characters nor colour behind.
    EXPECT_EQ(Row(4), "row4" + Blanks(76));
    EXPECT_EQ(terminal_->RowAttributes(4)[10], 0x07);

    // Rows at or past the display's height, or above it, change nothing.
    const std::string before = terminal_->Text();
    region.WriteLine("zzz", 3, 5, 1);
    region.WriteLine("zzz", 3, 9, 1);
    region.WriteLine("zzz", 3, -1, 1);
    EXPECT_EQ(terminal_->Text(), before);
    // Screen rows 7 and 1 are where local rows 5 and -1 would land (2 + 5 and 2 - 1). They lie
    // inside the screen, so only the display's own bounds can keep them unchanged.
    EXPECT_EQ(terminal_->RowAttributes(7)[10], 0x07);
    EXPECT_EQ(terminal_->RowAttributes(1)[10], 0x07);
}

// Kind 0 is the normal attribute, 1 is block, and other values give the highlight. Columns are
// local: column 3 with length 4 covers screen columns 13 to 16.
TEST_F(DisplayTest, SetAttributeMapsKindsAndStopsAtTheRightEdge) {
    Display region;
    region.SetArea(10, 2, 20, 5);
    struct Case {
        int column, length, kind;
        int first, last;  // screen columns expected to change
        uint16_t attribute;
    };
    static const Case cases[] = {
        {0, 5, 1, 10, 14, 0x70},  {15, 10, 1, 25, 29, 0x70},  // past the right edge: stops at column 29
        {3, 4, 2, 13, 16, 0xF0},  {3, 4, 7, 13, 16, 0xF0},    // any other kind is the highlight
        {0, 20, 0, 10, 29, 0x07},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        terminal_->FillAttributes(0, 3, 0x07, 80);
        // The row must start in a colour other than the expected one, or a missing write would
        // look like a correct one. Normal is therefore tested on a block row and the others on a
        // normal row.
        if (c.attribute == 0x07) {
            terminal_->FillAttributes(0, 3, 0x70, 80);
        }
        const uint16_t other = c.attribute == 0x07 ? 0x70 : 0x07;
        region.SetAttribute(1, c.column, c.length, c.kind);
        const std::vector<uint16_t> attributes = terminal_->RowAttributes(3);
        for (int x = 0; x < 80; ++x) {
            SCOPED_TRACE(x);
            EXPECT_EQ(attributes[static_cast<size_t>(x)], x >= c.first && x <= c.last ? c.attribute : other);
        }
    }
    // Row at the height: nothing.
    const std::vector<uint16_t> before = terminal_->RowAttributes(7);
    region.SetAttribute(5, 0, 20, 1);
    EXPECT_EQ(terminal_->RowAttributes(7), before);
}

TEST_F(DisplayTest, AttributesAreWrittenOnlyWhenACellDiffers) {
    main_.WriteLine("text", 4, 3, 0);  // the cleared screen is normal already
    // The cells already hold the wanted attribute, so the text is written without any attribute
    // run.
    EXPECT_EQ(AttributeWrites(), 0);
    main_.SetAttribute(3, 0, 10, 0);
    EXPECT_EQ(AttributeWrites(), 0);

    main_.WriteLine("text", 4, 3, 1);
    EXPECT_EQ(AttributeWrites(), 1);
    main_.WriteLine("text", 4, 3, 1);
    // Columns 20 to 49 lie within the row just made block, so neither this call nor the repeated
    // line adds a run.
    main_.SetAttribute(3, 20, 30, 1);
    EXPECT_EQ(AttributeWrites(), 1);

    // One differing cell rewrites the run, which then holds one value.
    terminal_->FillAttributes(40, 3, 0x07, 1);
    ++attributeWritesBefore_;  // the test's own write
    main_.WriteLine("text", 4, 3, 1);
    // One run from the first block line and one for the repair, since the test's own write was
    // taken out of the count.
    EXPECT_EQ(AttributeWrites(), 2);
    for (uint16_t attribute : terminal_->RowAttributes(3)) {
        EXPECT_EQ(attribute, 0x70);
    }
}

TEST_F(DisplayTest, ScrollingMovesTheTextWindowOnly) {
    // Whatever the display's own area: a line editor's display scrolls the
    // same rows as the main one.
    Display bottom;
    // An area of one row and 49 columns, outside the text window, shows that scrolling does not
    // use the display's area.
    bottom.SetArea(0, 24, 49, 1);
    for (Display* display : {&main_, &bottom}) {
        SCOPED_TRACE(display == &main_ ? "main" : "bottom");
        FillRows();
        terminal_->FillAttributes(0, 1, 0x70, 80);
        display->ScrollRowsUp();
        for (int y = 0; y <= 22; ++y) {
            // Comparing six characters with padding tells "row1" from "row10" and also finds
            // leftovers of a longer marker.
            EXPECT_EQ(Row(y).substr(0, 6), ("row" + std::to_string(y + 1) + "   ").substr(0, 6));
        }
        // Row 1 was made block before scrolling, so finding block in row 0 shows that attributes
        // move along with the characters.
        EXPECT_EQ(terminal_->RowAttributes(0)[0], 0x70);
        EXPECT_EQ(Row(23), Blanks(80));
        EXPECT_EQ(terminal_->RowAttributes(23)[79], 0x07);
        EXPECT_EQ(Row(24).substr(0, 5), "row24");

        // Removes the moved block attribute and the shifted markers, so the downward scroll starts
        // from a known screen.
        ClearScreen();
        FillRows();
        display->ScrollRowsDown();
        EXPECT_EQ(Row(0), Blanks(80));
        for (int y = 1; y <= 23; ++y) {
            EXPECT_EQ(Row(y).substr(0, 6), ("row" + std::to_string(y - 1) + "   ").substr(0, 6));
        }
        EXPECT_EQ(Row(24).substr(0, 5), "row24");
        ClearScreen();
    }
}

TEST_F(DisplayTest, CoordinatesAndOwner) {
    Display region;
    region.SetArea(10, 2, 20, 5);
    int column = 15;
    int row = 4;
    // Both arguments are changed in place: 15 - 10 = 5 and 4 - 2 = 2. The opposite call below must
    // bring back the starting values.
    region.ScreenToLocal(column, row);
    EXPECT_EQ(column, 5);
    EXPECT_EQ(row, 2);
    region.LocalToScreen(column, row);
    EXPECT_EQ(column, 15);
    EXPECT_EQ(row, 4);

    // The display keeps only the address of its owner, so any two distinct
    // addresses stand in for views here.
    alignas(64) static char storage[2][64];
    View& owner = *reinterpret_cast<View*>(storage[0]);
    View& other = *reinterpret_cast<View*>(storage[1]);
    region.Associate(owner);
    EXPECT_EQ(region.GetOwner(), &owner);
    try {
        region.Unassociate(other);
        FAIL() << "no error for a view that is not the owner";
    } catch (const InvalidParamException& error) {
        EXPECT_EQ(error.GetText(), "Display::Unassociate");
    }
    // The refused call must leave the association as it was; only the owner itself can end it.
    EXPECT_EQ(region.GetOwner(), &owner);
    region.Unassociate(owner);
    EXPECT_EQ(region.GetOwner(), nullptr);
}

TEST_F(DisplayTest, BeginAndEndScreenGiveTheUserScreenBack) {
    FillRows();
    terminal_->FillAttributes(0, 5, 0x1E, 80);
    terminal_->SetCursorPosition(12, 7);
    const std::string userText = terminal_->Text();
    const std::vector<uint16_t> userAttributes = terminal_->RowAttributes(5);

    // From here the user's text, colours and cursor position have to be kept by the console, since
    // the screen is cleared for editing.
    EXPECT_EQ(BeginScreen(), 1);
    EXPECT_TRUE(terminal_->InScreen());
    EXPECT_TRUE(ScreenIsBlank());
    EXPECT_EQ(terminal_->RowAttributes(5)[0], 0x07);
    EXPECT_TRUE(terminal_->CursorVisible());
    EXPECT_EQ(terminal_->CursorSize(), FullCursorSize);

    main_.WriteLine("edited", 6, 5, 1);
    // Moves the cursor away from the user's position, so that finding it at 12, 7 again proves it
    // was restored.
    terminal_->SetCursorPosition(3, 3);
    EndScreen();
    EXPECT_FALSE(terminal_->InScreen());
    EXPECT_EQ(terminal_->Text(), userText);
    EXPECT_EQ(terminal_->RowAttributes(5), userAttributes);
    EXPECT_EQ(terminal_->CursorX(), 12);
    EXPECT_EQ(terminal_->CursorY(), 7);
    EXPECT_TRUE(terminal_->CursorVisible());
    // Ending the screen gives the quarter-size cursor. The shape the terminal had at first only
    // returns on ConsoleClose, which the next test checks.
    EXPECT_EQ(terminal_->CursorSize(), QuarterCursorSize);
}

TEST_F(DisplayTest, CloseGivesTheCursorItsInitialShape) {
    ConsoleClose();
    SetTerminal(nullptr);
    terminal_ = std::make_unique<HeadlessTerminal>(80, 25, 0x07);
    // An unusual shape, half size and hidden, set before the console opens. BeginScreen and
    // EndScreen change it in between, so only a remembered shape can bring it back on close.
    terminal_->SetCursorInfo(50, false);
    SetTerminal(terminal_.get());
    ConsoleOpen();
    BeginScreen();
    EndScreen();
    ConsoleClose();
    EXPECT_EQ(terminal_->CursorSize(), 50);
    EXPECT_FALSE(terminal_->CursorVisible());
    ConsoleOpen();  // for TearDown
}

TEST_F(DisplayTest, ClearScreenAndTitle) {
    ConsoleClose();
    SetTerminal(nullptr);
    Open(40, 10, 0x1F);
    FillRows();
    // 400 cells are 40 columns by 10 rows, the whole grid in one run, so ClearScreen has to reset
    // the colour in each row.
    terminal_->FillAttributes(0, 0, 0x70, 400);
    ClearScreen();
    EXPECT_TRUE(ScreenIsBlank());
    for (int y = 0; y < 10; ++y) {
        for (uint16_t attribute : terminal_->RowAttributes(y)) {
            EXPECT_EQ(attribute, 0x1F);
        }
    }
    SetTitle("notes.txt");
    EXPECT_EQ(terminal_->GetTitle(), "notes.txt");
}

// A console whose own colours are not the usual grey on black: every blank
// the layer makes (clearing, scrolling) takes the console's normal
// attribute, and drawing uses the colours derived from it.
class DisplayOnColouredConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetTerminal(&terminal_);
        ConsoleOpen();
        ClearScreen();
        main_.SetArea(0, 0, ConsoleWidth(), ConsoleHeight() - 1);
    }
    void TearDown() override {
        ConsoleClose();
        SetTerminal(nullptr);
    }

    static constexpr uint16_t Normal = 0x1E;  // yellow on blue
    HeadlessTerminal terminal_{40, 6, Normal};
    Display main_;
};

TEST_F(DisplayOnColouredConsoleTest, BlanksTakeTheNormalAttributeAndDrawingTheDerivedOnes) {
    // Swapping 0x1E gives 0xE1, which already has the top bit set, so block and highlight coincide
    // on this console.
    EXPECT_EQ(BlockAttributeValue(), 0xE1);
    EXPECT_EQ(HighlightAttributeValue(), 0xE1);
    for (int y = 0; y < 6; ++y) {
        for (uint16_t attribute : terminal_.RowAttributes(y)) {
            ASSERT_EQ(attribute, Normal);
        }
    }

    // Rows drawn as block, then scrolled both ways: the row uncovered is
    // blank in the normal attribute, the bottom line stays as it was.
    struct Case {
        const char* name;
        bool up;
        int uncovered;
    };
    // The text window is rows 0 to 4 of 6. Scrolling up uncovers its last row, 4, and scrolling
    // down its first, 0.
    static const Case cases[] = {{"up", true, 4}, {"down", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Redrawn in each round, because the previous scroll has shifted the rows and left a blank
        // one.
        for (int row = 0; row < 5; ++row) {
            const std::string text = "r" + std::to_string(row);
            main_.WriteLine(text.data(), static_cast<int>(text.size()), row, 1);
        }
        main_.ShowMessage("message");
        c.up ? main_.ScrollRowsUp() : main_.ScrollRowsDown();
        EXPECT_EQ(terminal_.Row(c.uncovered), std::string(40, ' '));
        for (uint16_t attribute : terminal_.RowAttributes(c.uncovered)) {
            EXPECT_EQ(attribute, Normal);
        }
        // A row that still holds text after the scroll: going up, r1 arrives in row 0; going down,
        // r0 arrives in row 1. Its block colour must have come with it.
        const int moved = c.up ? 0 : 1;
        EXPECT_EQ(terminal_.Row(moved).substr(0, 2), c.up ? "r1" : "r0");
        EXPECT_EQ(terminal_.RowAttributes(moved)[0], 0xE1);
        EXPECT_EQ(terminal_.Row(5).substr(0, 9), "message  ");
        EXPECT_EQ(terminal_.RowAttributes(5)[0], Normal);
    }

    main_.SetAttribute(2, 3, 4, 2);
    EXPECT_EQ(terminal_.RowAttributes(2)[3], 0xE1);
    // Drawing with kind 0 resets the attribute over the full width of the row, not just under the
    // single character written.
    main_.WriteLine("x", 1, 2, 0);
    for (uint16_t attribute : terminal_.RowAttributes(2)) {
        EXPECT_EQ(attribute, Normal);
    }
}

}  // namespace
