// Movement, typing and line-edit commands: what Do changes and that Undo
// gives back the text (line ends included), the caret and the modified flag.

#include "commands/EditCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CommandFixture.h"
#include "commands/MoveCommands.h"

namespace {

using commandtest::ConsoleSession;
using commandtest::EditSession;
using commandtest::Options;

using support::Position;

// Runs movement, typing and line-edit commands on small texts and compares text, caret and
// modified flag after the command, after Undo and after Redo. Most tests fill a table of Case
// entries, whose run member comes from Make, and pass it to CheckCases, which opens a new session
// for each entry so that none sees another's history. At returns the caret as one value, so that a
// single expectation covers line and column. The other tests drive a session by hand, where a
// sequence of commands, a refusal or the window origin matters.
Position At(EditSession& s) {
    Position p{};
    s.Position(p.line, p.column);
    return p;
}

class EditCommandsTest : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so the console exists before the
    // sessions in a test body and outlives them.
    ConsoleSession console_;
};

TEST_F(EditCommandsTest, MovesUndoInReverseOrder) {
    EditSession s("abc\ndef\nghi");
    // MoveTo places the caret without adding to the history. That is why the third Undo below is
    // refused: only Up, to (1, 2), and Left, to (1, 1), can be undone.
    s.MoveTo(2, 2);
    ASSERT_TRUE(s.Run<CommandCursorUp>());
    ASSERT_TRUE(s.Run<CommandCursorLeft>());
    EXPECT_EQ(At(s), (Position{1, 1}));
    ASSERT_TRUE(s.Undo());
    EXPECT_EQ(At(s), (Position{1, 2}));
    ASSERT_TRUE(s.Undo());
    EXPECT_EQ(At(s), (Position{2, 2}));
    EXPECT_FALSE(s.Undo());
    EXPECT_FALSE(s.Modified());
}

// The window origin comes back with the caret, so that a redone movement that
// depends on it (the window's top line) goes where it went the first time.
TEST_F(EditCommandsTest, UndoOfAMoveRestoresTheWindowAndRedoRepeatsIt) {
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "line " + std::to_string(i) + "\n";
    EditSession s(text);
    s.MoveTo(4, 0);
    View& view = s.GetView();
    ASSERT_TRUE(s.Run<CommandPageDown>());
    // This movement depends on the window's top line, so its Redo lands on the same line only if
    // the window origin was brought back too.
    ASSERT_TRUE(s.Run<CommandWindowTop>(true));
    ASSERT_TRUE(s.Run<CommandInsertChar>('x'));
    // The results are recorded rather than written as literals; the Redo at the end has to
    // reproduce them.
    const std::string after = s.Text();
    const Position where = At(s);
    const uint32_t top = view.GetTopLine();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(s.Undo());
    EXPECT_EQ(view.GetTopLine(), 0u);
    EXPECT_EQ(At(s), (Position{4, 0}));
    // Reading the terminal row shows that Undo also drew the text again, which the top line number
    // alone would not prove.
    EXPECT_EQ(console_.GetTerminal().Row(0).substr(0, 6), "line 0");  // redrawn
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(s.Redo());
    EXPECT_EQ(s.Text(), after);
    EXPECT_EQ(At(s), where);
    EXPECT_EQ(view.GetTopLine(), top);
}

TEST_F(EditCommandsTest, ToggleInsertModeUndoesItself) {
    EditSession s("abc");
    ASSERT_TRUE(s.Run<CommandToggleInsertMode>());
    // A new session starts in insert mode, so the first toggle turns it off.
    EXPECT_FALSE(s.GetView().IsInsertMode());
    ASSERT_TRUE(s.Undo());
    EXPECT_TRUE(s.GetView().IsInsertMode());
    ASSERT_TRUE(s.Redo());
    EXPECT_FALSE(s.GetView().IsInsertMode());
}

// One command on a text, with its result; Undo must give back the text, the
// caret and the modified flag, and Redo the result again.
struct Case {
    const char* name;
    const char* text;  // '|' marks the caret unless `line` is set
    // With line at -1 the column is ignored. Positions are needed for places that '|' cannot mark,
    // such as inside a tab's span or below the text.
    int line, column;  // a caret placed by position (-1: use '|')
    bool overwrite;
    Options options;
    // Gives the result of running the command; CheckCases requires true even from commands that
    // only move the caret.
    std::function<bool(EditSession&)> run;
    const char* expected;  // the text after the command
    Position caretAfter;
};

// A failed ASSERT returns from this function, so the entries after the failing one are not run.
// The trace adds the entry's name to a failure message.
void CheckCases(const Case* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EditSession s(c.text, c.options);
        if (c.line >= 0)
            s.MoveTo(static_cast<uint32_t>(c.line), static_cast<uint32_t>(c.column));
        // Switching the mode on the view directly keeps it out of the history, so the one Undo
        // below belongs to the command under test.
        if (c.overwrite)
            s.GetView().ToggleInsertMode();
        // The state is taken after the caret and mode are set up, since this is what Undo has to
        // return to. The text is kept in two forms, and both must match again.
        const std::string before = s.Text();
        const std::string bytes = commandtest::WrittenBytes(s.GetText());
        const Position where = At(s);
        ASSERT_TRUE(c.run(s));
        EXPECT_EQ(s.Text(), c.expected);
        EXPECT_EQ(At(s), c.caretAfter);
        ASSERT_TRUE(s.Undo());
        EXPECT_EQ(s.Text(), before);
        EXPECT_EQ(commandtest::WrittenBytes(s.GetText()), bytes);
        EXPECT_EQ(At(s), where);
        // The session started unmodified, so Undo has to take back the flag along with the text.
        EXPECT_FALSE(s.Modified());
        ASSERT_TRUE(s.Redo());
        EXPECT_EQ(s.Text(), c.expected);
        EXPECT_EQ(At(s), c.caretAfter);
    }
}

// C is named by the caller and Args are deduced. The arguments are captured by value because the
// returned function runs later, once CheckCases has a session to pass it.
template <typename C, typename... Args>
std::function<bool(EditSession&)> Make(Args... args) {
    return [=](EditSession& s) { return s.Run<C>(args...); };
}

// The three sets share a tab width of 4. Tabs differs from Blanks in filling gaps with tab
// characters, NoIndent in having auto-indent off.
const Options Blanks{4, false, true, true};
const Options Tabs{4, true, true, true};
const Options NoIndent{4, false, true, false};

TEST_F(EditCommandsTest, TypingUndoesExactly) {
    // Padding follows the options: from column 3 to 10 with Tabs, one tab reaches 4, the next 8,
    // and two blanks reach 10, so the caret ends at 11. Typing at (3, 2) under a two-line text
    // first adds two line ends and two blanks, and one Undo must remove all of it. Inside a tab
    // the caret counts on from where it stood, 2 to 3, though the character went in at column 0.
    const Case cases[] = {
        {"insert", "a|bc", -1, 0, false, Blanks, Make<CommandInsertChar>('x'), "axbc", {0, 2}},
        {"overwrite", "a|bc", -1, 0, true, Blanks, Make<CommandInsertChar>('x'), "axc", {0, 2}},
        {"overwrite at the line end appends",
         "abc|\nd",
         -1,
         0,
         true,
         Blanks,
         Make<CommandInsertChar>('x'),
         "abcx\nd",
         {0, 4}},
        {"beyond the line end with blanks",
         "abc",
         0,
         6,
         false,
         Blanks,
         Make<CommandInsertChar>('a'),
         "abc   a",
         {0, 7}},
        {"beyond the line end with tabs",
         "abc",
         0,
         10,
         false,
         Tabs,
         Make<CommandInsertChar>('x'),
         "abc\t\t  x",
         {0, 11}},
        {"below the text", "ab\ncd", 3, 2, false, Blanks, Make<CommandInsertChar>('x'), "ab\ncd\n\n  x", {3, 3}},
        // The cursor below the text stands on the last line's character at
        // that column; nothing of it is overwritten.
        {"overwrite below the text", "ab\ncd", 3, 0, true, Blanks, Make<CommandInsertChar>('x'), "ab\ncd\n\nx", {3, 1}},
        // Inside a tab's span the character goes in before the tab.
        {"insert inside a tab", "\tb", 0, 2, false, Blanks, Make<CommandInsertChar>('x'), "x\tb", {0, 3}},
        {"overwrite inside a tab", "\tb", 0, 2, true, Blanks, Make<CommandInsertChar>('x'), "xb", {0, 3}},
    };
    CheckCases(cases, std::size(cases));
}

TEST_F(EditCommandsTest, EnterUndoesExactly) {
    const Case cases[] = {
        {"auto-indent in an indented line",
         "    foo |bar\nnext",
         -1,
         0,
         false,
         Blanks,
         Make<CommandNewLine>(),
         "    foo \n    bar\nnext",
         {1, 4}},
        {"without auto-indent",
         "    foo |bar",
         -1,
         0,
         false,
         NoIndent,
         Make<CommandNewLine>(),
         "    foo \nbar",
         {1, 0}},
        {"at the end of the text", "ab|", -1, 0, false, Blanks, Make<CommandNewLine>(), "ab\n", {1, 0}},
        {"beyond the line end", "ab\ncd", 0, 5, false, Blanks, Make<CommandNewLine>(), "ab\n\ncd", {1, 0}},
        // The lines filled in below the text go again, though the caret's
        // column lies right of the empty line it stands on.
        {"below the text right of column 0", "ab", 2, 3, false, Blanks, Make<CommandNewLine>(), "ab\n\n\n", {3, 0}},
        {"overwrite mode moves on", "  ab|c\nd", -1, 0, true, Blanks, Make<CommandNewLine>(), "  abc\nd", {1, 2}},
        {"overwrite mode below the text", "ab", 2, 3, true, Blanks, Make<CommandNewLine>(), "ab\n\n", {3, 0}},
    };
    CheckCases(cases, std::size(cases));
}

TEST_F(EditCommandsTest, BackspaceAndDeleteUndoExactly) {
    // Backspace counts as done even when it only moves or changes nothing, so it is recorded and
    // can be undone. Delete beyond the line end pads first: with Tabs, one tab leads from column 2
    // to 4, and "cd" joins there. Delete at column 2 inside a tab moves the caret to the tab's
    // start at column 1, so Undo has to restore 2, not 1.
    const Case cases[] = {
        {"backspace", "ab|c", -1, 0, false, Blanks, Make<CommandBackspace>(), "ac", {0, 1}},
        {"backspace in overwrite mode", "ab|c", -1, 0, true, Blanks, Make<CommandBackspace>(), "ac", {0, 1}},
        {"backspace at column 0 deletes nothing",
         "ab\n|cd",
         -1,
         0,
         false,
         Blanks,
         Make<CommandBackspace>(),
         "ab\ncd",
         {1, 0}},
        {"backspace right of the line end only moves",
         "ab",
         0,
         5,
         false,
         Blanks,
         Make<CommandBackspace>(),
         "ab",
         {0, 4}},
        // After a tab the caret comes back to the column after the tab.
        {"backspace over a tab", "\t|b", -1, 0, false, Blanks, Make<CommandBackspace>(), "b", {0, 0}},
        {"delete", "a|bc", -1, 0, false, Blanks, Make<CommandDeleteChar>(), "ac", {0, 1}},
        {"delete in overwrite mode", "a|bc", -1, 0, true, Blanks, Make<CommandDeleteChar>(), "ac", {0, 1}},
        {"delete at the line end joins",
         "ab|\ncd\n",
         -1,
         0,
         false,
         Blanks,
         Make<CommandDeleteChar>(),
         "abcd\n",
         {0, 2}},
        {"delete beyond the line end pads and joins",
         "ab\ncd",
         0,
         4,
         false,
         Tabs,
         Make<CommandDeleteChar>(),
         "ab\tcd",
         {0, 4}},
        {"delete inside a tab", "a\tb", 0, 2, false, Blanks, Make<CommandDeleteChar>(), "ab", {0, 1}},
    };
    CheckCases(cases, std::size(cases));
}

TEST_F(EditCommandsTest, TabUndoesExactly) {
    // Each Tab goes to the next multiple of 4. In overwrite mode the blanks replace one character
    // each: from column 1, three blanks replace "bcd". From column 0, four blanks replace the tab
    // and "abc", the tab counting as one character. At column 2 of "abc" the first blank replaces
    // "c" and the second is appended. Below the text, a tab and a blank pad to column 5 before the
    // typed tab reaches 8.
    const Case cases[] = {
        {"blanks", "a|b", -1, 0, false, Blanks, Make<CommandTab>(), "a   b", {0, 4}},
        {"a tab character", "a|b", -1, 0, false, Tabs, Make<CommandTab>(), "a\tb", {0, 4}},
        {"on a tab character it only moves", "a|\tb", -1, 0, false, Tabs, Make<CommandTab>(), "a\tb", {0, 4}},
        {"beyond the text", "ab", 2, 5, false, Tabs, Make<CommandTab>(), "ab\n\n\t \t", {2, 8}},
        // Every character the blanks typed over comes back, not only the first.
        {"overwrite without tab characters", "a|bcdef", -1, 0, true, Blanks, Make<CommandTab>(), "a   ef", {0, 4}},
        {"overwrite over a tab", "|\tabc", -1, 0, true, Blanks, Make<CommandTab>(), "    ", {0, 4}},
        {"overwrite reaching the line end", "ab|c", -1, 0, true, Blanks, Make<CommandTab>(), "ab  ", {0, 4}},
        {"inside a tab's span", "\tthree", 0, 2, false, Blanks, Make<CommandTab>(), "  \tthree", {0, 4}},
    };
    CheckCases(cases, std::size(cases));
}

TEST_F(EditCommandsTest, LineDeletionsUndoExactly) {
    // The caret keeps its line and column, so after the last line is deleted it stands below the
    // text, at (2, 1) of two lines. Deleting from column 3 inside a tab that spans 2 to 4 removes
    // the whole tab, and the caret stays right of the new line end.
    const Case cases[] = {
        {"a middle line", "ab\nc|d\nef", -1, 0, false, Blanks, Make<CommandDeleteLine>(), "ab\nef", {1, 1}},
        {"the first line", "a|b\ncd", -1, 0, false, Blanks, Make<CommandDeleteLine>(), "cd", {0, 1}},
        // The last line comes back after the line now last, with its own line
        // end, and that line gets its line end back.
        {"the last line", "ab\ncd\ne|f", -1, 0, false, Blanks, Make<CommandDeleteLine>(), "ab\ncd", {2, 1}},
        {"the empty last line", "ab\ncd\n|", -1, 0, false, Blanks, Make<CommandDeleteLine>(), "ab\ncd", {2, 0}},
        {"the rest of a line", "ab|cd\nef", -1, 0, false, Blanks, Make<CommandDeleteToEndOfLine>(), "ab\nef", {0, 2}},
        {"the rest from inside a tab", "ab\tcd", 0, 3, false, Blanks, Make<CommandDeleteToEndOfLine>(), "ab", {0, 3}},
    };
    CheckCases(cases, std::size(cases));
}

// What cannot be done is not recorded: the Undo that follows undoes the
// command before it.
TEST_F(EditCommandsTest, RefusedCommandsAreNotRecorded) {
    struct Refused {
        const char* name;
        const char* text;
        std::function<bool(EditSession&)> run;
    };
    const Refused cases[] = {
        {"delete at the end of the text", "ab\ncd|", Make<CommandDeleteChar>()},
        {"delete line on the only line", "a|b", Make<CommandDeleteLine>()},
        {"delete to the end at a line end", "ab|\ncd", Make<CommandDeleteToEndOfLine>()},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        EditSession s(c.text);
        const Position where = At(s);
        // Left and Right put exactly two entries in the history and bring the caret back to where
        // the refusal is expected.
        ASSERT_TRUE(s.Run<CommandCursorLeft>());
        ASSERT_TRUE(s.Run<CommandCursorRight>());
        const std::string before = s.Text();
        EXPECT_FALSE(c.run(s));
        EXPECT_EQ(s.Text(), before);
        ASSERT_TRUE(s.Undo());
        ASSERT_TRUE(s.Undo());
        EXPECT_EQ(At(s), where);
        // Had the refused command been recorded, a third Undo would still find an entry here.
        EXPECT_FALSE(s.Undo());
    }
    // This text has two lines, so the refusal comes from the caret standing below them, not from
    // the rule about the only line.
    EditSession s("ab\ncd");
    s.MoveTo(5, 0);
    EXPECT_FALSE(s.Run<CommandDeleteLine>());
}

TEST_F(EditCommandsTest, UndoRestoresTheModifiedFlagAsItWas) {
    for (bool modified : {false, true}) {
        SCOPED_TRACE(modified ? "modified" : "not modified");
        EditSession s("ab|c");
        // Set before the first command, so that the commands find the flag in this state. The
        // modified pass catches an Undo that simply clears it.
        s.GetText().SetModified(modified ? 1 : 0);
        ASSERT_TRUE(s.Run<CommandInsertChar>('x'));
        ASSERT_TRUE(s.Run<CommandTab>());
        EXPECT_TRUE(s.Modified());
        // Runs until Undo refuses. An early refusal would show in the text comparison after the
        // loop.
        while (s.Undo()) {
        }
        EXPECT_EQ(s.Modified(), modified);
        EXPECT_EQ(s.Text(), "abc");
        EXPECT_FALSE(s.Undo());
    }
}

TEST_F(EditCommandsTest, LineEditsAwayFromTheTextAreRefused) {
    struct Case {
        const char* name;
        uint32_t line, column;
        std::function<bool(EditSession&)> run;
    };
    const Case cases[] = {
        {"delete to the end right of the line end", 0, 6,
         [](EditSession& s) { return s.Run<CommandDeleteToEndOfLine>(); }},
        {"delete to the end below the text", 4, 0, [](EditSession& s) { return s.Run<CommandDeleteToEndOfLine>(); }},
        {"delete right of the last line's end", 1, 5, [](EditSession& s) { return s.Run<CommandDeleteChar>(); }},
        {"delete below the text", 4, 1, [](EditSession& s) { return s.Run<CommandDeleteChar>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditSession s("ab\ncd");
        ASSERT_TRUE(s.Run<CommandCursorRight>());
        // The jump is not recorded, so the Undo below must lead from here straight to (0, 0),
        // where the caret was before the move right.
        s.MoveTo(c.line, c.column);
        EXPECT_FALSE(c.run(s));
        EXPECT_EQ(s.Text(), "ab\ncd");
        EXPECT_FALSE(s.Modified());
        // The move before is still the one undone.
        ASSERT_TRUE(s.Undo());
        // Starting at 9 makes the check fail if Position leaves the variables untouched.
        uint32_t line = 9, column = 9;
        s.Position(line, column);
        EXPECT_EQ(line, 0u);
        EXPECT_EQ(column, 0u);
    }
}

}  // namespace
