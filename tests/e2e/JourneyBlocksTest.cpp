// Journey: blocks of characters, lines and columns marked, copied (keypad
// +), cut (keypad -), pasted (Ins) here and in another buffer, deleted,
// shifted and written; then the same with the Windows-style scrap keys.
// Run under several TERMs.
#include "JourneyFixture.h"

namespace journey {
namespace {

class JourneyBlocksTest : public TermJourneyTest {};

TEST_P(JourneyBlocksTest, MarkCopyCutPasteDeleteShiftAndWrite) {
    Write("doc.txt", "one two three\nfour five six\nseven eight\nnine\n");
    Write("other.txt", "other\n");
    Start("doc.txt other.txt");

    // A block of characters: "two" copied, pasted at the line's end.
    Keys({"Right", "Right", "Right", "Right", "M-m", "Right", "Right", "KP+"});
    EXPECT_TRUE(Says("Block copied to scrap."));
    Keys({"End", "IC"});
    EXPECT_TRUE(Says("Scrap inserted."));
    EXPECT_EQ(Row(0), "one two threetwo");
    EXPECT_TRUE(At(1, 17));

    // Cut "four " and paste it into the other buffer.
    Keys({"Down", "Home", "M-m", "Right", "Right", "Right", "Right", "KP-"});
    EXPECT_TRUE(Says("Block deleted to scrap."));
    EXPECT_EQ(Row(1), "five six");
    EXPECT_TRUE(At(2, 1));
    Keys({"M-n"});
    EXPECT_TRUE(Shows("other"));
    Keys({"IC"});
    EXPECT_TRUE(Shows("four other"));
    Keys({"M--"});
    EXPECT_TRUE(Shows("five six"));

    // A block of lines: two lines copied and pasted above the first line;
    // the caret stays on its text.
    Keys({"Down", "M-l", "Down", "KP+"});
    EXPECT_TRUE(Says("Block copied to scrap."));
    Keys({"C-PgUp", "IC"});
    EXPECT_TRUE(Says("Scrap inserted."));
    EXPECT_EQ(Row(0), "seven eight");
    EXPECT_EQ(Row(1), "nine");
    EXPECT_EQ(Row(2), "one two threetwo");
    EXPECT_TRUE(At(3, 1));
    // Del with a block deletes it: the two pasted lines go again.
    Keys({"C-PgUp", "M-l", "Down", "DC"});
    EXPECT_TRUE(Says("Block deleted."));
    EXPECT_EQ(Row(0), "one two threetwo");
    EXPECT_TRUE(At(1, 1));

    // A column block: columns 1 to 3 of two lines cut, pasted at column 6.
    Keys({"M-c", "Down", "Right", "Right", "KP-"});
    EXPECT_TRUE(Says("Block deleted to scrap."));
    EXPECT_EQ(Row(0), " two threetwo");
    EXPECT_EQ(Row(1), "e six");
    EXPECT_TRUE(At(1, 1));
    Keys({"Right", "Right", "Right", "Right", "Right", "IC"});
    EXPECT_TRUE(Says("Scrap inserted."));
    EXPECT_EQ(Row(0), " two onethreetwo");
    EXPECT_EQ(Row(1), "e sixfiv");
    // In the other buffer too, below its text.
    Keys({"M-n"});
    EXPECT_TRUE(Shows("four other"));
    Keys({"Down", "Down", "Home", "IC"});
    EXPECT_TRUE(Says("Scrap inserted."));
    EXPECT_EQ(Row(2), "one");
    EXPECT_EQ(Row(3), "fiv");
    Keys({"M--"});
    EXPECT_TRUE(Shows(" two onethreetwo"));

    // Tab and Shift+Tab shift the marked lines by a tab stop.
    Keys({"C-PgUp", "M-l", "Down", "Tab"});
    EXPECT_TRUE(Shows("    two onethreetwo\n    e sixfiv"));
    Keys({"Tab"});
    EXPECT_TRUE(Shows("        two onethreetwo\n        e sixfiv"));
    Keys({"BTab"});
    EXPECT_TRUE(Shows("\n    e sixfiv"));
    EXPECT_EQ(Row(0), "    two onethreetwo");
    Keys({"BTab"});
    EXPECT_TRUE(Shows("two onethreetwo\ne sixfiv"));

    // Alt+W with the block still marked writes only the block.
    Keys({"M-w"});
    EXPECT_TRUE(Shows("Write block as: "));
    Type("part.txt");
    Keys({"Enter"});
    EXPECT_TRUE(Says("Write successful."));
    EXPECT_EQ(Read("part.txt"), "two onethreetwo\ne sixfiv\n");
    EXPECT_EQ(Read("doc.txt"), "one two three\nfour five six\nseven eight\nnine\n");
    // The document itself is still modified.
    Keys({"M-f"});
    EXPECT_TRUE(Says(Path("doc.txt") + "*"));
    Keys({"M-w"});
    EXPECT_TRUE(Says("Write successful."));
    EXPECT_EQ(Read("doc.txt"), "two onethreetwo\ne sixfiv\nseven eight\nnine\n");
    EXPECT_EQ(Exit('y'), 0);
    EXPECT_EQ(Read("other.txt"), "other\n");
}

TEST_P(JourneyBlocksTest, WindowsStyleScrapKeys) {
    Write("doc.txt", "alpha beta\ngamma\n");
    Write("k.ini", "[Editor Settings]\r\nWindows Style Scrap Commands=1\r\n");
    Start("doc.txt");
    // Ctrl+C copies the block, Ctrl+V pastes it.
    Keys({"M-m", "Right", "Right", "Right", "Right", "C-c"});
    EXPECT_TRUE(Says("Block copied to scrap."));
    Keys({"Down", "End", "C-v"});
    EXPECT_TRUE(Says("Scrap inserted."));
    EXPECT_EQ(Row(1), "gammaalpha");
    // Ctrl+X cuts; with nothing marked it takes the caret's line.
    Keys({"C-PgUp", "C-x"});
    EXPECT_TRUE(Says("Line cut to scrap."));
    EXPECT_EQ(Row(0), "gammaalpha");
    Keys({"Down", "C-v"});
    EXPECT_TRUE(Says("Scrap inserted."));
    EXPECT_EQ(Row(1), "alpha beta");
    EXPECT_TRUE(At(3, 1));
    Keys({"M-w"});
    EXPECT_TRUE(Says("Write successful."));
    EXPECT_EQ(Read("doc.txt"), "gammaalpha\nalpha beta\n");
    EXPECT_EQ(Exit(), 0);

    // Without the setting the three keys change nothing.
    Write("k.ini", "");
    Start("doc.txt");
    Keys({"M-m", "Right", "C-c", "C-x", "Down", "C-v"});
    Settle();
    EXPECT_EQ(Row(0), "gammaalpha");
    EXPECT_EQ(Row(1), "alpha beta");
    EXPECT_EQ(Exit(), 0);
    EXPECT_EQ(Read("doc.txt"), "gammaalpha\nalpha beta\n");
}

INSTANTIATE_TEST_SUITE_P(Journey, JourneyBlocksTest, ::testing::ValuesIn(terms), TermName);

}  // namespace
}  // namespace journey
