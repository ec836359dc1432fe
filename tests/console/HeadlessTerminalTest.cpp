// The headless terminal: cell runs over the grid, scrolling, the cursor and
// the input queue.

#include <gtest/gtest.h>

#include <string>

#include "console/HeadlessTerminal.h"
#include "console/VirtualKeys.h"

namespace {

// A grid whose row y is filled with the letter 'a' + y.
void FillRows(HeadlessTerminal& terminal) {
    // Each run is exactly one row wide, so it ends at the row's last cell and doesn't spill into
    // the next.
    for (int y = 0; y < terminal.Height(); ++y)
        terminal.FillCharacters(0, y, static_cast<char>('a' + y), terminal.Width());
}

TEST(HeadlessTerminal, RunsContinueOnTheNextRowAndStopAtTheEnd) {
    struct Case {
        const char* name;
        int x, y, count;
        int expected;  // cells handled
        const char* text;
    };
    // The grid is 4 by 3. From (2, 2) only two cells are left, so a run of nine handles two. A
    // start at x = 4 is refused, not carried over to the next row.
    static const Case cases[] = {
        {"inside a row", 1, 0, 2, 2, "axxa\nbbbb\ncccc"},
        {"onto the next row", 2, 0, 4, 4, "aaxx\nxxbb\ncccc"},
        {"stops at the screen's end", 2, 2, 9, 2, "aaaa\nbbbb\nccxx"},
        {"outside", 4, 0, 3, 0, "aaaa\nbbbb\ncccc"},
        {"below", 0, 3, 3, 0, "aaaa\nbbbb\ncccc"},
        {"negative", -1, 0, 3, 0, "aaaa\nbbbb\ncccc"},
        {"nothing", 0, 0, 0, 0, "aaaa\nbbbb\ncccc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new grid for each case keeps one run's cells out of the next expectation.
        HeadlessTerminal terminal(4, 3);
        FillRows(terminal);
        EXPECT_EQ(c.expected, terminal.FillCharacters(c.x, c.y, 'x', c.count));
        EXPECT_EQ(c.text, terminal.Text());
        // Attributes follow the same clipping as characters, so the same count must come back.
        EXPECT_EQ(c.expected, terminal.FillAttributes(c.x, c.y, 0x70, c.count));
    }
}

TEST(HeadlessTerminal, CharactersAndAttributesAreWrittenApart) {
    HeadlessTerminal terminal(6, 2);
    // Six columns wide: x and y fill columns 4 and 5 of row 0, and z continues at column 0 of row
    // 1.
    EXPECT_EQ(3, terminal.WriteCharacters(4, 0, "xyz", 3));
    const uint16_t attributes[] = {0x70, 0x1E};
    EXPECT_EQ(2, terminal.WriteAttributes(5, 0, attributes, 2));
    EXPECT_EQ("    xy", terminal.Row(0));
    EXPECT_EQ("z     ", terminal.Row(1));
    // Columns 4 and below keep the attribute 7 though column 4 got a character, so writing text
    // doesn't touch the colours.
    EXPECT_EQ((std::vector<uint16_t>{7, 7, 7, 7, 7, 0x70}), terminal.RowAttributes(0));
    EXPECT_EQ(0x1E, terminal.At(0, 1).attribute);
    EXPECT_EQ('z', terminal.At(0, 1).character);

    char characters[8] = {};
    uint16_t read[8] = {};
    EXPECT_EQ(3, terminal.ReadCharacters(4, 0, characters, 3));
    EXPECT_EQ("xyz", std::string(characters, 3));
    EXPECT_EQ(2, terminal.ReadAttributes(4, 1, read, 8)) << "a read stops at the screen's end";
}

TEST(HeadlessTerminal, ScrollRectangle) {
    struct Case {
        const char* name;
        int left, top, right, bottom, destX, destY;
        const char* text;
    };
    // Corners are inclusive and the cells left behind take the fill. Rows 1 to 3 moved to row 0
    // leave row 3 as dots and row 4 untouched. The destination belongs to the clipped rectangle's
    // corner: (-2, -1) to (9, 0) shrinks to row 0, which lands on row 1, not on row 2.
    static const Case cases[] = {
        // The text window's scroll up and down on a 5-row screen: the bottom row stays.
        {"rows up", 0, 1, 3, 3, 0, 0, "bbbb\ncccc\ndddd\n....\neeee"},
        {"rows down", 0, 0, 3, 2, 0, 1, "....\naaaa\nbbbb\ncccc\neeee"},
        {"sideways, clipped at the edge", 0, 0, 3, 0, 2, 0, "..aa\nbbbb\ncccc\ndddd\neeee"},
        {"past the bottom", 0, 3, 3, 4, 0, 4, "aaaa\nbbbb\ncccc\n....\ndddd"},
        {"rectangle clipped to the screen", -2, -1, 9, 0, 0, 1, "....\naaaa\ncccc\ndddd\neeee"},
        {"empty rectangle", 2, 2, 1, 3, 0, 0, "aaaa\nbbbb\ncccc\ndddd\neeee"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessTerminal terminal(4, 5);
        FillRows(terminal);
        // Source and target may overlap, as in "rows down", so the move has to behave as if the
        // source were copied first.
        terminal.ScrollRectangle(c.left, c.top, c.right, c.bottom, c.destX, c.destY, '.', 0x07);
        EXPECT_EQ(c.text, terminal.Text());
    }
}

TEST(HeadlessTerminal, CursorAndTitle) {
    HeadlessTerminal terminal(10, 4);
    terminal.SetCursorPosition(9, 3);
    terminal.SetCursorPosition(10, 0);  // outside: refused
    terminal.SetCursorPosition(-1, 0);
    int x = 0, y = 0;
    terminal.GetCursorPosition(x, y);
    EXPECT_EQ(9, x);
    EXPECT_EQ(3, y);

    terminal.SetCursorInfo(100, false);
    terminal.SetCursorInfo(0, true);  // no such size: refused
    int size = 0;
    // The start values are the opposite of what is expected, so a call that leaves them unset
    // fails the test. The refused call must change neither the size nor the visibility.
    bool visible = true;
    terminal.GetCursorInfo(size, visible);
    EXPECT_EQ(100, size);
    EXPECT_FALSE(visible);

    terminal.SetTitle("file.txt");
    EXPECT_EQ("file.txt", terminal.GetTitle());
    EXPECT_FALSE(terminal.InScreen());
    terminal.EnterScreen();
    EXPECT_TRUE(terminal.InScreen());
}

TEST(HeadlessTerminal, GlyphsOfARow) {
    HeadlessTerminal terminal(4, 1);
    // The control character keeps its raw value in the cell: Row gives it back as it is, RowGlyphs
    // shows its picture. The fourth cell is never written and stays blank.
    const char32_t cells[] = {U'\x01', U'\u2502', U'\u00e9'};
    terminal.WriteCells(0, 0, cells, 3);
    EXPECT_EQ("☺│é ", terminal.RowGlyphs(0));
    EXPECT_EQ("\x01│é ", terminal.Row(0));
}

TEST(HeadlessTerminal, InputQueue) {
    HeadlessTerminal terminal;
    terminal.PushKey(VK_F5);
    // The bytes give three records: Ctrl+Right, x and Esc. Each call finishes what it holds, so
    // the trailing ESC doesn't join the paste marker pushed later.
    terminal.PushBytes("\x1b[1;5Cx\x1b");  // a trailing ESC is the Esc key
    terminal.PushInput(InputRecord::Of(InputKind::Resize));
    terminal.PushBytes("\x1b[200~a\rb\x1b[201~");
    // F5, three keys from the bytes, the resize and the paste make six. The resize counts here
    // although reading will skip it.
    EXPECT_EQ(6u, terminal.PendingInput());

    EXPECT_EQ(InputRecord::Key(VK_F5, 0), terminal.ReadInput());
    EXPECT_EQ(InputRecord::Key(VK_RIGHT, 0, LEFT_CTRL_PRESSED | ENHANCED_KEY), terminal.ReadInput());
    EXPECT_EQ(InputRecord::Key('X', 'x'), terminal.ReadInput());
    EXPECT_EQ(InputRecord::Key(VK_ESCAPE, 0x1B), terminal.ReadInput());
    // Resize records are dropped unless asked for.
    EXPECT_EQ(InputRecord::Paste("a\rb"), terminal.ReadInput());
    // An empty queue is the end of the input: Stop, every time.
    EXPECT_EQ(InputKind::Stop, terminal.ReadInput().kind);
    EXPECT_EQ(InputKind::Stop, terminal.ReadInput().kind);

    // The setting is checked when a record is read or queued from now on; with it on, the same
    // kind of record comes through.
    terminal.SetResizeEvents(true);
    terminal.PushInput(InputRecord::Of(InputKind::Resize));
    EXPECT_EQ(InputKind::Resize, terminal.ReadInput().kind);
}

TEST(HeadlessTerminal, CurrentTerminal) {
    // The current terminal is a global pointer and the one set here lives on the stack, so the old
    // one must be put back before the test ends or later users would hold a dangling pointer.
    Terminal* before = GetTerminal();
    HeadlessTerminal terminal;
    SetTerminal(&terminal);
    EXPECT_EQ(&terminal, GetTerminal());
    SetTerminal(before);
}

}  // namespace
