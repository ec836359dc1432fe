// Block and scrap commands: marking, block deletion, copy, cut and paste, and
// that their Undo gives back the text (line ends included), the block, the
// scrap and its kind.

#include "commands/BlockCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CommandFixture.h"
#include "commands/EditCommands.h"
#include "commands/MoveCommands.h"

namespace {

using commandtest::ConsoleSession;
using commandtest::EditSession;
using commandtest::Options;

using support::Position;

// Reads the caret from the view as line and display column. On a line with tabs the column is
// therefore not a character index, and it can lie right of the line's end or below the text.
Position At(EditSession& s) {
    Position p{};
    s.Position(p.line, p.column);
    return p;
}

// Every test body runs with a headless console open. The sessions are locals of the test bodies,
// so they are destroyed before the console closes.
class BlockCommandsTest : public ::testing::Test {
protected:
    // The message field lies on the row below the text window.
    std::string MessageLine() { return console_.GetTerminal().Row(EditSession::Height).substr(0, 49); }

    // Its constructor installs the terminal and opens the console, its destructor undoes both in
    // reverse. An EditSession draws through it, so it must exist before the first session is
    // built.
    ConsoleSession console_;
};

// Run puts the session in front of these arguments as the command's target. The first s given here
// is the same object again, this time in its role as owner of the scrap.
bool Copy(EditSession& s) {
    return s.Run<CommandCopy>(s, s.GetScrap(), s.GetMark());
}
bool Cut(EditSession& s) {
    return s.Run<CommandCut>(s, s.GetScrap(), s.GetMark());
}
// The tab settings are read from the session when the command is built, so a test has to choose
// its options before it pastes.
bool Paste(EditSession& s) {
    return s.Run<CommandPaste>(s, s.GetScrap(), s.GetMark(), s.GetOptions().tabWidth, s.GetOptions().expandTabs);
}
// The command toggles: with no mark set it anchors a block at the caret, and with one set it takes
// the block away. Calling this twice therefore marks and unmarks.
bool Mark(EditSession& s, BlockKind kind) {
    return s.Run<CommandToggleMark>(s.GetMark(), kind);
}

TEST_F(BlockCommandsTest, UnmarkingIsUndoneWithTheOldAnchor) {
    EditSession s("a\nb\nc\nd");
    ASSERT_TRUE(Mark(s, BlockKind::Lines));
    ASSERT_TRUE(s.Run<CommandCursorDown>());
    ASSERT_TRUE(s.Run<CommandCursorDown>());
    ASSERT_TRUE(Mark(s, BlockKind::Lines));
    EXPECT_FALSE(s.GetView().HasMark());

    ASSERT_TRUE(s.Undo());
    ASSERT_TRUE(s.GetView().HasMark());
    EXPECT_EQ(s.GetMark().GetType(), BlockKind::Lines);
    EXPECT_EQ(s.GetMark().GetAnchorLine(), 0u);
    uint32_t first = 0, last = 0;
    s.GetMark().GetLineRange(first, last);
    EXPECT_EQ(last, 2u);  // the other end is the caret
    ASSERT_TRUE(s.Undo());
    ASSERT_TRUE(s.Undo());
    EXPECT_EQ(At(s), (Position{0, 0}));
    EXPECT_TRUE(s.GetView().HasMark());
    ASSERT_TRUE(s.Undo());
    EXPECT_FALSE(s.GetView().HasMark());
    EXPECT_FALSE(s.Undo());
    EXPECT_FALSE(s.Modified());
}

// A block deleted or cut, then undone, then redone.
struct BlockCase {
    const char* name;
    // Passes through the session's caret notation, where a '|' would place the caret. The rows
    // leave it out, since the test moves the caret itself.
    const char* text;
    // Anchor and caret are lines and display columns, both counted from 0. The character and
    // column rows include the caret's own column: from {0, 1} to {2, 3}, "abcdef" loses "bcd".
    Position anchor;
    Position caret;
    BlockKind kind;
    bool cut;              // Cut instead of Del
    // A null pointer skips the comparison with a fixed text; such a row checks only that undo and
    // redo are exact.
    const char* expected;  // the text after the command
    // In the notation of ScrapText, where '|' follows an unterminated line that is not the last.
    // "b\nc|\n\n" is four lines: "b" with a line end, "c" without one, and two empty terminated
    // lines for the rows below the text.
    const char* scrap;     // after a cut
};

// Each row marks from anchor to caret, runs the deletion or cut, and then goes through undo and
// redo twice. Text, written bytes, caret, block, scrap and modified flag are all compared with
// their state just before the command.
TEST_F(BlockCommandsTest, DeletedAndCutBlocksComeBackExactly) {
    const BlockCase cases[] = {
        {"three lines", "a\nb\nc\nd\ne", {1, 0}, {3, 0}, BlockKind::Lines, false, "a\ne", ""},
        {"lines to the end", "a\nb\nc", {1, 0}, {2, 1}, BlockKind::Lines, false, "a", ""},
        {"lines reaching below the text", "a\nb\nc", {1, 0}, {4, 0}, BlockKind::Lines, true, "a", "b\nc|\n\n"},
        // The only line left is emptied; undo must not leave an extra line.
        {"every line", "a\nb\nc", {0, 0}, {2, 0}, BlockKind::Lines, true, "", "a\nb\nc"},
        {"characters over lines",
         "abcd\nefgh\nijkl",
         {0, 2},
         {2, 1},
         BlockKind::Characters,
         true,
         "abkl",
         "cd\nefgh\nij"},
        {"characters to the line end", "abcd\nef", {0, 2}, {0, 4}, BlockKind::Characters, false, "abef", ""},
        {"characters ending below the text",
         "abcd\nef\n",
         {0, 2},
         {4, 0},
         BlockKind::Characters,
         true,
         "ab",
         "cd\nef\n|\n\n"},
        // A block that starts right of its line's end: the deletion may pad
        // the line up to the block's start; undo takes that away again.
        {"characters right of the line end", "ab\ncd", {0, 5}, {0, 5}, BlockKind::Characters, false, nullptr, ""},
        {"columns", "abcdef\nab\nabcdef", {0, 1}, {2, 3}, BlockKind::Columns, true, "aef\na\naef", "bcd|b\nbcd"},
        // Pasting the columns back would pad the short line; undo must not.
        {"columns over a short line",
         "abcdef\nab\nabcdef",
         {0, 3},
         {2, 4},
         BlockKind::Columns,
         false,
         "abcf\nab\nabcf",
         ""},
        {"columns with tabs", "a\tb\n\tcd", {0, 1}, {1, 4}, BlockKind::Columns, false, nullptr, ""},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        EditSession s(c.text);
        // A scrap with known content shows both that a cut's undo brings the old one back and that
        // a plain deletion with its undo leaves it as it was.
        s.SetScrap("old", BlockKind::Characters);
        // MoveTo goes straight to the view and is not recorded. The history thus holds just the
        // mark and the block command, and a single undo leads back to the marked block.
        s.MoveTo(c.anchor.line, c.anchor.column);
        ASSERT_TRUE(Mark(s, c.kind));
        s.MoveTo(c.caret.line, c.caret.column);
        const std::string before = s.Text();
        // Text() shows every kind of line end as '\n'. The bytes are what Buffer::Write really
        // puts out, so they can also reveal a line end that came back different.
        const std::string bytes = commandtest::WrittenBytes(s.GetText());
        ASSERT_TRUE(c.cut ? Cut(s) : s.Run<CommandDeleteBlock>(s.GetMark()));
        EXPECT_FALSE(s.GetView().HasMark());
        const std::string after = s.Text();
        if (c.expected) {
            EXPECT_EQ(after, c.expected);
        }
        if (c.cut) {
            EXPECT_EQ(s.ScrapText(), c.scrap);
            EXPECT_EQ(s.GetScrapType(), c.kind);
        }
        // The second round undoes a command that has been redone, so what the command keeps for
        // its undo must be right after a repeated Do as well.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(s.Undo());
            EXPECT_EQ(s.Text(), before);
            EXPECT_EQ(commandtest::WrittenBytes(s.GetText()), bytes);
            EXPECT_EQ(At(s), c.caret);
            ASSERT_TRUE(s.GetView().HasMark());
            EXPECT_EQ(s.GetMark().GetType(), c.kind);
            EXPECT_EQ(s.GetMark().GetAnchorLine(), c.anchor.line);
            EXPECT_EQ(s.GetMark().GetAnchorColumn(), c.anchor.column);
            EXPECT_EQ(s.ScrapText(), "old");
            EXPECT_EQ(s.GetScrapType(), BlockKind::Characters);
            // The session starts unmodified and marking does not set the flag, so undoing the one
            // edit has to clear it.
            EXPECT_FALSE(s.Modified());
            ASSERT_TRUE(s.Redo());
            EXPECT_EQ(s.Text(), after);
        }
    }
}

// No block is marked here, so cut and copy work on the caret's line and the scrap becomes a scrap
// of lines, even when a cut below the text leaves it empty.
TEST_F(BlockCommandsTest, LineCutsAndCopiesComeBackExactly) {
    struct Case {
        const char* name;
        const char* text;
        Position caret;
        bool cut;
        const char* expected;
        // Compared for copies and cuts alike. "cd\n" is a line taken with its line end, "ef" the
        // last line, which has none.
        const char* scrap;
    };
    const Case cases[] = {
        {"copy a line", "ab\ncd\nef", {1, 1}, false, "ab\ncd\nef", "cd\n"},
        {"copy below the text takes the last line", "ab\ncd", {4, 0}, false, "ab\ncd", "cd"},
        {"cut a middle line", "ab\ncd\nef", {1, 1}, true, "ab\nef", "cd\n"},
        {"cut the last line", "ab\ncd\nef", {2, 1}, true, "ab\ncd", "ef"},
        // The only line stays: undo must not paste a copy of it back.
        {"cut the only line", "ab", {0, 1}, true, "ab", "ab"},
        {"cut below the text", "ab\ncd", {4, 0}, true, "ab\ncd", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditSession s(c.text);
        // The old scrap differs from the new one in content and in kind, so an undo that restored
        // only one of the two would be noticed.
        s.SetScrap("x\ny", BlockKind::Columns);
        s.MoveTo(c.caret.line, c.caret.column);
        const std::string bytes = commandtest::WrittenBytes(s.GetText());
        ASSERT_TRUE(c.cut ? Cut(s) : Copy(s));
        EXPECT_EQ(s.Text(), c.expected);
        EXPECT_EQ(s.ScrapText(), c.scrap);
        EXPECT_EQ(s.GetScrapType(), BlockKind::Lines);
        ASSERT_TRUE(s.Undo());
        EXPECT_EQ(commandtest::WrittenBytes(s.GetText()), bytes);
        EXPECT_EQ(At(s), c.caret);
        EXPECT_EQ(s.ScrapText(), "x\ny");
        EXPECT_EQ(s.GetScrapType(), BlockKind::Columns);
        EXPECT_FALSE(s.Modified());
    }
}

// The block runs from column 1 of the first line through column 1 of the second, both included,
// which gives "bcd" and "ef". Since copying also takes the mark away, its undo has to restore the
// mark as well as the scrap.
TEST_F(BlockCommandsTest, CopyOfABlockEndsItAndUndoMarksItAgain) {
    EditSession s("abcd\nefgh");
    s.MoveTo(0, 1);
    ASSERT_TRUE(Mark(s, BlockKind::Characters));
    s.MoveTo(1, 1);
    ASSERT_TRUE(Copy(s));
    EXPECT_EQ(s.ScrapText(), "bcd\nef");
    EXPECT_EQ(s.GetScrapType(), BlockKind::Characters);
    EXPECT_FALSE(s.GetView().HasMark());
    ASSERT_TRUE(s.Undo());
    EXPECT_TRUE(s.GetView().HasMark());
    // No scrap was set before the copy, so undo must return to an empty one of kind None, not
    // merely to an empty text.
    EXPECT_EQ(s.ScrapText(), "");
    EXPECT_EQ(s.GetScrapType(), BlockKind::None);
    EXPECT_EQ(s.Text(), "abcd\nefgh");
}

struct PasteCase {
    const char* name;
    const char* text;
    Position caret;
    const char* scrap;
    BlockKind kind;
    // Handed to the session when it is built, so the settings are in force before the caret is
    // moved and the paste command made.
    Options options;
    // Null where only the exact way back and forth is checked and not the pasted text itself.
    const char* expected;
};

TEST_F(BlockCommandsTest, PastesUndoExactly) {
    // The values are tab width, useTabs, expandTabs and autoIndent. The two sets differ only in
    // useTabs.
    const Options blanks{4, false, true, true};
    const Options tabs{4, true, true, true};
    const PasteCase cases[] = {
        {"two character lines mid-line", "abcd", {0, 2}, "xy\nz", BlockKind::Characters, blanks, "abxy\nzcd"},
        {"one character line", "abcd\nef", {0, 2}, "xy", BlockKind::Characters, blanks, "abxycd\nef"},
        {"one terminated character line", "abcd", {0, 2}, "xy\n", BlockKind::Characters, blanks, "abxy\ncd"},
        {"a terminated line and an empty one", "abcd", {0, 2}, "xy\n\n", BlockKind::Characters, blanks, "abxy\n\ncd"},
        // The last scrap line carries a line end: it stands alone after the
        // paste and goes whole on undo.
        {"character lines ending with a line end",
         "abcd\nef",
         {0, 2},
         "x\ny\n",
         BlockKind::Characters,
         blanks,
         "abx\ny\ncd\nef"},
        {"characters beyond the text", "ab", {2, 3}, "x\ny", BlockKind::Characters, tabs, "ab\n\n   x\ny"},
        // Inside a tab's span the paste goes in before the tab.
        {"characters inside a tab", "a\tb", {0, 2}, "xy", BlockKind::Characters, blanks, "axy\tb"},
        {"lines", "ab\ncd\nef", {1, 1}, "x\ny\n", BlockKind::Lines, blanks, "ab\nx\ny\ncd\nef"},
        // A line copied from the text's last line has no line end.
        {"an unterminated line", "ab\ncd", {0, 1}, "ef", BlockKind::Lines, blanks, nullptr},
        {"lines below the text right of column 0", "ab", {3, 2}, "x\ny", BlockKind::Lines, blanks, nullptr},
        {"terminated lines below the text", "ab", {3, 2}, "x\ny\n", BlockKind::Lines, blanks, nullptr},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.name);
        EditSession s(c.text, c.options);
        s.SetScrap(c.scrap, c.kind);
        s.MoveTo(c.caret.line, c.caret.column);
        // Taken after the caret has moved, so it is the state the paste itself starts from.
        const std::string before = s.Text();
        const std::string bytes = commandtest::WrittenBytes(s.GetText());
        ASSERT_TRUE(Paste(s));
        const std::string after = s.Text();
        if (c.expected) {
            EXPECT_EQ(after, c.expected);
        }
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(s.Undo());
            EXPECT_EQ(s.Text(), before);
            EXPECT_EQ(commandtest::WrittenBytes(s.GetText()), bytes);
            EXPECT_EQ(At(s), c.caret);
            EXPECT_FALSE(s.Modified());
            // A paste only reads the scrap. It must stay whole through the undo, and the redo that
            // follows must give the same text again.
            EXPECT_EQ(s.ScrapText(), c.scrap);
            ASSERT_TRUE(s.Redo());
            EXPECT_EQ(s.Text(), after);
        }
    }
}

// Pasting nothing still counts as a successful command: it is recorded, reports itself in the
// message field, and its undo succeeds without touching text or flag.
TEST_F(BlockCommandsTest, PasteOfAnEmptyScrapChangesNothing) {
    EditSession s("abc");
    s.MoveTo(0, 1);
    ASSERT_TRUE(Paste(s));
    EXPECT_NE(MessageLine().find("No scrap to insert."), std::string::npos);
    EXPECT_EQ(s.Text(), "abc");
    ASSERT_TRUE(s.Undo());
    EXPECT_EQ(s.Text(), "abc");
    EXPECT_FALSE(s.Modified());
}

// A pasted column block cannot be undone: the undo is refused, the text keeps
// the columns, and every further undo stops at the paste.
TEST_F(BlockCommandsTest, PasteOfAColumnBlockCannotBeUndone) {
    EditSession s("abc\ndef");
    s.SetScrap("x\ny", BlockKind::Columns);
    // Run through the history on purpose: the movement becomes command 0 and the paste command 1,
    // which the last check relies on.
    ASSERT_TRUE(s.Run<CommandCursorRight>());
    ASSERT_TRUE(Paste(s));
    const std::string pasted = s.Text();
    EXPECT_EQ(pasted, "axbc\ndyef");
    EXPECT_FALSE(s.Undo());
    EXPECT_FALSE(s.Undo());
    EXPECT_EQ(s.Text(), pasted);
    // A refused undo does not step back, so the paste is still the current command after two
    // attempts and the movement before it is out of reach.
    EXPECT_EQ(s.History().GetCurrent(), s.History().GetCommand(1));
}

// The marked block survives a paste and an undo of it alike.
TEST_F(BlockCommandsTest, PasteWithABlockMarkedKeepsTheBlock) {
    EditSession s("abc\ndef");
    s.SetScrap("x", BlockKind::Characters);
    ASSERT_TRUE(Mark(s, BlockKind::Lines));
    s.MoveTo(1, 1);
    // Unlike copy and cut, a paste leaves the mark in place. The text goes in at the caret, column
    // 1 of "def", and not at the block.
    ASSERT_TRUE(Paste(s));
    EXPECT_EQ(s.Text(), "abc\ndxef");
    EXPECT_TRUE(s.GetView().HasMark());
    ASSERT_TRUE(s.Undo());
    EXPECT_EQ(s.Text(), "abc\ndef");
    EXPECT_TRUE(s.GetView().HasMark());
    EXPECT_EQ(s.GetMark().GetAnchorLine(), 0u);
}

// Every text-changing block command gives the flag back as it was when the
// command was built, and marking alone never sets it.
TEST_F(BlockCommandsTest, BlockCommandsRestoreTheModifiedFlag) {
    struct Case {
        const char* name;
        // Returns void because the ASSERT macros need that. A failing one leaves only the lambda,
        // so the undo loop and the checks after it still run.
        std::function<void(EditSession&)> run;
    };
    const Case cases[] = {
        {"mark", [](EditSession& s) { ASSERT_TRUE(Mark(s, BlockKind::Lines)); }},
        {"copy line", [](EditSession& s) { ASSERT_TRUE(Copy(s)); }},
        {"cut line", [](EditSession& s) { ASSERT_TRUE(Cut(s)); }},
        {"delete block",
         [](EditSession& s) {
             ASSERT_TRUE(Mark(s, BlockKind::Lines));
             ASSERT_TRUE(s.Run<CommandCursorDown>());
             ASSERT_TRUE(s.Run<CommandDeleteBlock>(s.GetMark()));
         }},
        {"cut block",
         [](EditSession& s) {
             ASSERT_TRUE(Mark(s, BlockKind::Lines));
             ASSERT_TRUE(s.Run<CommandCursorDown>());
             ASSERT_TRUE(Cut(s));
         }},
        {"paste lines",
         [](EditSession& s) {
             s.SetScrap("x\ny\n", BlockKind::Lines);
             ASSERT_TRUE(Paste(s));
         }},
        {"paste characters",
         [](EditSession& s) {
             s.SetScrap("x\ny", BlockKind::Characters);
             ASSERT_TRUE(Paste(s));
         }},
        {"paste nothing", [](EditSession& s) { ASSERT_TRUE(Paste(s)); }},
    };
    for (const Case& c : cases) {
        for (bool modified : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (modified ? ", modified" : ", not modified"));
            EditSession s("a|b\ncd\nef\n");
            // Has to come before the commands are built, because each edit remembers the flag as
            // it finds it at construction.
            s.GetText().SetModified(modified ? 1 : 0);
            c.run(s);
            // The cases record from one to three commands, so undo is repeated until it returns
            // false. A refused undo would end the loop too, but the text comparison below would
            // then fail for a case that had changed the text.
            while (s.Undo()) {
            }
            EXPECT_EQ(s.Text(), "ab\ncd\nef\n");
            EXPECT_EQ(s.Modified(), modified);
        }
    }
}

// An insertion and a movement precede the paste. Were a refused undo to step past it, a later
// attempt would reach the insertion and take the 'x' out, which the repeated text comparison would
// show.
TEST_F(BlockCommandsTest, RefusedPasteUndoKeepsRefusingAndRedoTailStays) {
    EditSession s("ab\ncd|\n");
    ASSERT_TRUE(s.Run<CommandInsertChar>('x'));
    s.SetScrap("1\n2\n", BlockKind::Columns);
    ASSERT_TRUE(s.Run<CommandCursorLeft>());
    ASSERT_TRUE(Paste(s));
    const std::string pasted = s.Text();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(s.Undo());
        EXPECT_EQ(s.Text(), pasted);
    }
    // The paste is still in effect and is the newest command, so there is nothing after it to
    // redo.
    EXPECT_FALSE(s.Redo());
    EXPECT_EQ(s.GetScrapType(), BlockKind::Columns);
}

}  // namespace

namespace {

// A line cut or copied below the text leaves a scrap of its own kind and an
// undo that gives the text, flag and old scrap back.
TEST_F(BlockCommandsTest, LineScrapCommandsBelowTheText) {
    for (bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "copy");
        EditSession s("ab\ncd");
        s.SetScrap("old", BlockKind::Characters);
        s.MoveTo(4, 2);
        ASSERT_TRUE(cut ? Cut(s) : Copy(s));
        EXPECT_EQ(s.GetScrapType(), BlockKind::Lines);
        ASSERT_TRUE(s.Undo());
        EXPECT_EQ(s.Text(), "ab\ncd");
        EXPECT_FALSE(s.Modified());
        EXPECT_EQ(s.ScrapText(), "old");
        EXPECT_EQ(s.GetScrapType(), BlockKind::Characters);
        uint32_t line = 0, column = 0;
        s.Position(line, column);
        EXPECT_EQ(line, 4u);
        EXPECT_EQ(column, 2u);
    }
}

}  // namespace

namespace {

// Blocks lying wholly below the text, or starting on the last line and
// reaching below it, come back as they were.
TEST_F(BlockCommandsTest, BlocksReachingBelowTheTextUndoExactly) {
    struct Case {
        const char* name;
        // The block is anchored at the "from" position and the caret ends at the "to" position. In
        // the last row the caret's column is left of the anchor's, so a column block is also tried
        // from right to left.
        uint32_t fromLine, fromColumn, toLine, toColumn;
    };
    static const Case cases[] = {
        {"wholly below", 4, 1, 5, 3},
        {"from the last line", 1, 1, 4, 2},
        {"from right of the last line's end", 1, 5, 3, 0},
    };
    const BlockKind kinds[] = {BlockKind::Characters, BlockKind::Lines, BlockKind::Columns};
    for (const Case& c : cases) {
        // Three positions, three kinds and two commands make 18 runs, each with a fresh session so
        // that nothing carries over.
        for (BlockKind kind : kinds) {
            for (bool cut : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(static_cast<int>(kind)) +
                             (cut ? " cut" : " delete"));
                EditSession s("ab\ncd");
                s.MoveTo(c.fromLine, c.fromColumn);
                ASSERT_TRUE(s.Run<CommandToggleMark>(s.GetMark(), kind));
                s.MoveTo(c.toLine, c.toColumn);
                ASSERT_TRUE(cut ? Cut(s) : s.Run<CommandDeleteBlock>(s.GetMark()));
                // Takes back only the cut or deletion. The mark was set by an earlier command that
                // stays in effect, so the block must be there again.
                ASSERT_TRUE(s.Undo());
                // Compared with the literal text, so a line or blank added to reach the block and
                // left behind by undo would show up in the bytes.
                EXPECT_EQ(commandtest::WrittenBytes(s.GetText()), "ab\ncd");
                EXPECT_FALSE(s.Modified());
                EXPECT_TRUE(s.GetView().HasMark());
            }
        }
    }
}

}  // namespace
