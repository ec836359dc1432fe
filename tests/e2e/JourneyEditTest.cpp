// Journey: open a file, move and type in both modes, past the line end and
// below the last line, indent, tab, delete, and write it; the bytes on disk
// and the status field are checked on the way. Run under several TERMs.
#include "JourneyFixture.h"

namespace journey {
namespace {

class JourneyEditTest : public TermJourneyTest {};

TEST_P(JourneyEditTest, EditAndSave) {
    Write("a.txt", "hello world\n    indented\nlast");
    Start("a.txt");
    EXPECT_EQ(Row(0), "hello world");
    EXPECT_TRUE(At(1, 1));

    // Insert mode: the text moves right.
    Keys({"Right", "Right", "Right", "Right", "Right"});
    EXPECT_TRUE(At(1, 6));
    Type(",");
    EXPECT_TRUE(Shows("hello, world"));
    EXPECT_TRUE(At(1, 7));

    // Overwrite mode (Alt+I) types over; Alt+I again inserts.
    Keys({"Home", "M-i"});
    Type("J");
    EXPECT_TRUE(Shows("Jello, world"));
    Keys({"M-i"});
    Type("[");
    EXPECT_TRUE(Shows("J[ello, world"));
    EXPECT_TRUE(At(1, 3));

    // Right of the line's end only the caret moves; typing fills with blanks.
    Keys({"End"});
    EXPECT_TRUE(At(1, 14));
    Keys({"Right", "Right", "Right"});
    EXPECT_TRUE(At(1, 17));
    Type("!");
    EXPECT_TRUE(Shows("J[ello, world   !"));

    // Enter at the end of an indented line: the caret lands at its indent.
    Keys({"Down", "End"});
    EXPECT_TRUE(At(2, 13));
    Keys({"Enter"});
    EXPECT_TRUE(At(3, 5));
    Type("next");
    EXPECT_TRUE(At(3, 9));
    // Tab with blanks to the next stop (width 4).
    Keys({"Tab"});
    EXPECT_TRUE(At(3, 13));
    Type("t");
    EXPECT_TRUE(Shows("    next    t"));
    // Backspace deletes left; at column 1 of a line it does nothing.
    Keys({"BSpace", "BSpace"});
    EXPECT_TRUE(At(3, 12));
    Type("x");
    EXPECT_TRUE(Shows("    next   x"));
    Keys({"Down", "Home"});
    EXPECT_TRUE(At(4, 1));
    Keys({"BSpace"});
    Settle();
    EXPECT_TRUE(At(4, 1));
    EXPECT_EQ(Row(3), "last");
    // Del deletes under the caret; at a line's end it joins the next line.
    Keys({"DC"});
    EXPECT_TRUE(Shows("\nast"));
    Keys({"Up", "End", "DC"});
    EXPECT_TRUE(Shows("    next   xast"));
    EXPECT_TRUE(At(3, 13));

    // Below the last line: typing adds the empty lines up to the caret.
    Keys({"C-PgDn"});
    EXPECT_TRUE(At(3, 16));
    Keys({"Down", "Down", "Home"});
    EXPECT_TRUE(At(5, 1));
    Type("end");
    EXPECT_TRUE(Shows("\n\nend"));
    EXPECT_EQ(Row(3), "");
    EXPECT_EQ(Row(4), "end");

    // Alt+K deletes to the line end, Alt+D the whole line.
    Keys({"C-PgUp"});
    EXPECT_TRUE(At(1, 1));
    Keys({"Right", "Right", "Right", "Right", "Right", "Right", "Right", "M-k"});
    EXPECT_TRUE(Shows("J[ello,\n"));
    EXPECT_EQ(Row(0), "J[ello,");
    Keys({"Down", "M-d"});
    EXPECT_TRUE(Shows("J[ello,\n    next   xast\n"));
    EXPECT_TRUE(At(2, 8));

    Keys({"M-w"});
    EXPECT_TRUE(Says("Write successful."));
    EXPECT_EQ(Read("a.txt"), "J[ello,\n    next   xast\n\nend");
    EXPECT_EQ(Exit(), 0);
}

TEST_P(JourneyEditTest, EnterSplitsWithTheIndentOrMovesInOverwriteMode) {
    Write("i.txt", "    foo bar\nnext\n");
    Start("i.txt");
    // Inside an indented line: the rest goes to a new line at the indent.
    Keys({"Right", "Right", "Right", "Right", "Right", "Right", "Right", "Right", "Enter"});
    EXPECT_TRUE(Shows("    foo\n    bar\nnext"));
    EXPECT_TRUE(At(2, 5));
    // In overwrite mode Enter only moves to the next line, at the indent.
    Keys({"M-i", "Enter"});
    EXPECT_TRUE(At(3, 5));
    Type("Z");
    EXPECT_TRUE(Shows("\nnextZ"));
    Keys({"M-w"});
    EXPECT_TRUE(Says("Write successful."));
    EXPECT_EQ(Read("i.txt"), "    foo \n    bar\nnextZ\n");
    EXPECT_EQ(Exit(), 0);
}

TEST_P(JourneyEditTest, UnboundKeysDoNothing) {
    Write("n.txt", "nothing\n");
    Start("n.txt");
    Keys({"Right"});
    EXPECT_TRUE(At(1, 2));
    const std::string before = Screen();
    Keys({"M-a", "M-z", "C-z", "M-j", "M-o", "M-p", "M-q", "M-y", "S-Down", "S-Right", "C-a", "C-q", "M-F5", "F1",
          "F12"});
    Settle();
    EXPECT_EQ(Screen(), before);
    // The next key still works as itself.
    Type("x");
    EXPECT_TRUE(Shows("nxothing"));
    EXPECT_TRUE(At(1, 3));
    EXPECT_TRUE(Says(version_));
    EXPECT_EQ(Exit('y'), 0);
    EXPECT_EQ(Read("n.txt"), "nothing\n");
}

INSTANTIATE_TEST_SUITE_P(Journey, JourneyEditTest, ::testing::ValuesIn(terms), TermName);

}  // namespace
}  // namespace journey
