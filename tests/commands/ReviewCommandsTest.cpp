// Block and line commands against the modified flag, refused line edits
// away from the text, and a refused paste undo that keeps refusing.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CommandFixture.h"
#include "commands/BlockCommands.h"
#include "commands/EditCommands.h"
#include "commands/MoveCommands.h"

namespace {

using commandtest::ConsoleSession;
using commandtest::EditSession;

// Checks block, line and scrap commands for what Undo restores: text, modified flag, caret, mark
// and scrap. The helpers Copy, Cut, Paste and MarkLines run a command with the session's own scrap
// and mark, so the expectations look at the same objects the command worked on. Each table entry
// is run on a new session, often once per flag value, block kind or choice of cut, so no history
// carries over. Carets, scraps and flags are set up directly, and only commands started through
// Run are expected to be undone.
class ReviewCommandsTest : public ::testing::Test {
protected:
    std::string MessageLine() { return console_.GetTerminal().Row(EditSession::Height).substr(0, 49); }

    ConsoleSession console_;
};

bool Copy(EditSession& s) { return s.Run<CommandCopy>(s, s.GetScrap(), s.GetMark()); }
bool Cut(EditSession& s) { return s.Run<CommandCut>(s, s.GetScrap(), s.GetMark()); }
bool Paste(EditSession& s)
{
    // Tab width and expansion are read from the session's options at the time of the call.
    return s.Run<CommandPaste>(s, s.GetScrap(), s.GetMark(), s.GetOptions().tabWidth,
                               s.GetOptions().expandTabs);
}
bool MarkLines(EditSession& s) { return s.Run<CommandToggleMark>(s.GetMark(), BlockKind::Lines); }

// Every text-changing block command gives the flag back as it was when the
// command was built, and marking alone never sets it.
TEST_F(ReviewCommandsTest, BlockCommandsRestoreTheModifiedFlag)
{
    struct Case {
        const char* name;
        // Returns nothing because ASSERT_TRUE needs a void function. A failure inside leaves only
        // the lambda; the loop below still undoes and checks.
        std::function<void(EditSession&)> run;
    };
    const Case cases[] = {
        {"mark", [](EditSession& s) { ASSERT_TRUE(MarkLines(s)); }},
        {"copy line", [](EditSession& s) { ASSERT_TRUE(Copy(s)); }},
        {"cut line", [](EditSession& s) { ASSERT_TRUE(Cut(s)); }},
        {"delete block",
         [](EditSession& s) {
             ASSERT_TRUE(MarkLines(s));
             ASSERT_TRUE(s.Run<CommandCursorDown>());
             ASSERT_TRUE(s.Run<CommandDeleteBlock>(s.GetMark()));
         }},
        {"cut block",
         [](EditSession& s) {
             ASSERT_TRUE(MarkLines(s));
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
        // Both starting values are needed: an Undo that always cleared the flag would pass with
        // false and fail with true.
        for (bool modified : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (modified ? ", modified" : ", not modified"));
            EditSession s("a|b\ncd\nef\n");
            s.GetText().SetModified(modified ? 1 : 0);
            c.run(s);
            // The entries record between one and three commands, so the loop undoes until nothing
            // is left instead of counting.
            while (s.Undo()) {
            }
            EXPECT_EQ(s.Text(), "ab\ncd\nef\n");
            EXPECT_EQ(s.Modified(), modified);
        }
    }
}

TEST_F(ReviewCommandsTest, LineEditsAwayFromTheTextAreRefused)
{
    struct Case {
        const char* name;
        uint32_t line, column;
        std::function<bool(EditSession&)> run;
    };
    const Case cases[] = {
        {"delete to the end right of the line end", 0, 6,
         [](EditSession& s) { return s.Run<CommandDeleteToEndOfLine>(); }},
        {"delete to the end below the text", 4, 0,
         [](EditSession& s) { return s.Run<CommandDeleteToEndOfLine>(); }},
        {"delete right of the last line's end", 1, 5,
         [](EditSession& s) { return s.Run<CommandDeleteChar>(); }},
        {"delete below the text", 4, 1, [](EditSession& s) { return s.Run<CommandDeleteChar>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditSession s("ab\ncd");
        // Gives the history one known entry, from (0, 0) to (0, 1), against which a wrongly
        // recorded refusal would show.
        ASSERT_TRUE(s.Run<CommandCursorRight>());
        s.MoveTo(c.line, c.column);
        EXPECT_FALSE(c.run(s));
        EXPECT_EQ(s.Text(), "ab\ncd");
        EXPECT_FALSE(s.Modified());
        // The move before is still the one undone.
        ASSERT_TRUE(s.Undo());
        // Values other than the expected 0 ensure that Position really filled them in.
        uint32_t line = 9, column = 9;
        s.Position(line, column);
        EXPECT_EQ(line, 0u);
        EXPECT_EQ(column, 0u);
    }
}

TEST_F(ReviewCommandsTest, RefusedPasteUndoKeepsRefusingAndRedoTailStays)
{
    EditSession s("ab\ncd|\n");
    ASSERT_TRUE(s.Run<CommandInsertChar>('x'));
    s.SetScrap("1\n2\n", BlockKind::Columns);
    // With this move there are three recorded commands: typing, Left and the paste. The paste
    // comes last, so it blocks the way to the other two.
    ASSERT_TRUE(s.Run<CommandCursorLeft>());
    ASSERT_TRUE(Paste(s));
    const std::string pasted = s.Text();
    for (int i = 0; i < 3; ++i) {
        // The refused entry has to stay in place. If it were dropped, the second round would undo
        // the Left and return true.
        EXPECT_FALSE(s.Undo());
        EXPECT_EQ(s.Text(), pasted);
    }
    // A refused Undo must not hand the paste to Redo either, which would insert the columns a
    // second time.
    EXPECT_FALSE(s.Redo());
    EXPECT_EQ(s.GetScrapType(), BlockKind::Columns);
}

}  // namespace

namespace {

// A line cut or copied below the text leaves a scrap of its own kind and an
// undo that gives the text, flag and old scrap back.
TEST_F(ReviewCommandsTest, LineScrapCommandsBelowTheText)
{
    for (bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "copy");
        EditSession s("ab\ncd");
        // The old scrap differs from a cut or copied line in both content and kind, so the checks
        // after Undo can tell whether each came back.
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
TEST_F(ReviewCommandsTest, BlocksReachingBelowTheTextUndoExactly)
{
    struct Case {
        const char* name;
        // The block is marked at the first position and the caret then moved to the second.
        uint32_t fromLine, fromColumn, toLine, toColumn;
    };
    static const Case cases[] = {
        {"wholly below", 4, 1, 5, 3},
        {"from the last line", 1, 1, 4, 2},
        {"from right of the last line's end", 1, 5, 3, 0},
    };
    // Three positions, three kinds and both cut and delete give 18 runs, each with its own
    // session.
    const BlockKind kinds[] = {BlockKind::Characters, BlockKind::Lines, BlockKind::Columns};
    for (const Case& c : cases) {
        for (BlockKind kind : kinds) {
            for (bool cut : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(static_cast<int>(kind)) +
                             (cut ? " cut" : " delete"));
                EditSession s("ab\ncd");
                s.MoveTo(c.fromLine, c.fromColumn);
                ASSERT_TRUE(s.Run<CommandToggleMark>(s.GetMark(), kind));
                s.MoveTo(c.toLine, c.toColumn);
                ASSERT_TRUE(cut ? Cut(s) : s.Run<CommandDeleteBlock>(s.GetMark()));
                // Takes back only the cut or delete. Marking is the entry before it, so the block
                // must still be marked afterwards.
                ASSERT_TRUE(s.Undo());
                // Also fails if line ends or padding added to reach below the text are left
                // behind.
                EXPECT_EQ(commandtest::WrittenBytes(s.GetText()), "ab\ncd");
                EXPECT_FALSE(s.Modified());
                EXPECT_TRUE(s.GetView().HasMark());
            }
        }
    }
}

}  // namespace
