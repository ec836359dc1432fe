// Editing at the caret: filling out to the view position and its counts,
// typing in insert and overwrite mode, deletion, Backspace, new lines with
// automatic indentation, the Tab key, block shifting and line deletion.
// After each operation the screen must show the text.

#include "views/View.h"

#include <gtest/gtest.h>

#include "views/ViewFixture.h"

namespace {

class ViewEditingTest : public ViewFixture {
protected:
    // Loads `text` and puts the caret at `at`, which may lie beyond the text.
    void LoadAt(std::string_view text, Pos at) {
        Load(text);
        if (view_.MoveTo(at.line, at.column))
            view_.DrawAll();
    }

    // The view position and the Cursor agree wherever the caret is on text.
    void ExpectInStep() {
        if (view_.IsBeyondText())
            return;
        EXPECT_EQ(ViewPos(), CursorPos());
    }
};

struct FillCase {
    const char* text;
    Pos at;
    bool useTabs;
    bool expandTabs;
    const char* expectText;
    uint32_t expectCount;
};

// Typing at a view position beyond the text: blank lines, then tabs and
// blanks up to the caret, then the character.
static const FillCase fillCases[] = {
    {"abc", {0, 10}, false, true, "abc       x", 7},
    {"abc", {0, 10}, true, true, "abc\t\t  x", 4},
    {"abcd", {0, 10}, true, true, "abcd\t  x", 3},
    {"abc", {0, 4}, true, true, "abc\tx", 1},
    {"a", {0, 2}, true, true, "a x", 1},
    {"", {0, 8}, true, true, "\t\tx", 2},
    {"ab\ncd", {3, 2}, false, true, "ab\ncd\n\n  x", 4},
    {"ab\ncd", {2, 0}, false, true, "ab\ncd\nx", 1},
    {"ab\ncd", {3, 9}, true, true, "ab\ncd\n\n\t\t x", 5},
    // Unexpanded tabs take one column each and cannot reach a tab stop, so
    // the gap is filled with blanks.
    {"abc", {0, 10}, true, false, "abc       x", 7},
    {"abc", {0, 1}, true, true, "axbc", 0},
};

TEST_F(ViewEditingTest, InsertCharFillsOutToTheCaret) {
    for (const FillCase& c : fillCases) {
        SCOPED_TRACE(::testing::Message()
                     << "\"" << c.text << "\" at " << c.at << " tabs " << c.useTabs << " expand " << c.expandTabs);
        Options(4, c.useTabs, c.expandTabs);
        LoadAt(c.text, c.at);
        EXPECT_EQ(view_.InsertChar('x', true), c.expectCount);
        EXPECT_EQ(Text(), c.expectText);
        EXPECT_EQ(ViewPos(), (Pos{c.at.line, c.at.column + 1}));
        EXPECT_EQ(CursorPos(), ViewPos());
        EXPECT_TRUE(text_.IsModified());
        EXPECT_TRUE(ScreenMatchesText());
        EXPECT_EQ(text_.GetParagraph(text_.GetCount() - 1).GetLineEnd(), 0);
    }
}

TEST_F(ViewEditingTest, TheFillCountUndoesTheFilling) {
    // What the typing command's undo does: Backspace without join removes
    // the character, then Backspace with join once per counted unit.
    for (const FillCase& c : fillCases) {
        SCOPED_TRACE(::testing::Message()
                     << "\"" << c.text << "\" at " << c.at << " tabs " << c.useTabs << " expand " << c.expandTabs);
        Options(4, c.useTabs, c.expandTabs);
        LoadAt(c.text, c.at);
        uint32_t count = view_.InsertChar('x', true);
        EXPECT_EQ(view_.Backspace(false), "x");
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_NE(view_.Backspace(true), "");
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(text_.GetParagraph(text_.GetCount() - 1).GetLineEnd(), 0);
        EXPECT_TRUE(ScreenMatchesText());
    }
}

TEST_F(ViewEditingTest, InsertCharWithoutAdvanceLeavesTheCaret) {
    LoadAt("ab", {0, 4});
    EXPECT_EQ(view_.InsertChar('x', false), 2u);
    EXPECT_EQ(State(), "ab  |x");
    EXPECT_EQ(ViewPos(), (Pos{0, 4}));
    EXPECT_EQ(Status(), "Line: 1    Col: 5");
}

TEST_F(ViewEditingTest, OverwriteModeReplacesButAppendsAtTheLineEnd) {
    struct Case {
        const char* before;
        Pos at;
        const char* after;
    };
    static const Case cases[] = {
        {"abc", {0, 1}, "ax|c"},
        {"abc", {0, 3}, "abcx|"},
        {"abc", {0, 5}, "abc  x|"},
        {"ab\ncd", {0, 2}, "abx|\ncd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "\"" << c.before << "\" at " << c.at);
        LoadAt(c.before, c.at);
        view_.ToggleInsertMode();
        view_.InsertChar('x', true);
        view_.ToggleInsertMode();
        EXPECT_EQ(State(), c.after);
        EXPECT_TRUE(ScreenMatchesText());
    }
}

TEST_F(ViewEditingTest, InsertCharWithABlockRepaintsItsAttributes) {
    Mark mark;
    Load("abc|def\nghi");
    mark.SetType(BlockKind::Characters);
    mark.SetAnchor(0, 1);
    view_.Associate(mark);
    view_.DrawAll();
    EXPECT_TRUE(RowIs(0, "abcdef", ".BBB"));
    view_.InsertChar('x', true);
    EXPECT_TRUE(RowIs(0, "abcxdef", ".BBBB"));
    view_.Unassociate(mark);
}

TEST_F(ViewEditingTest, DeleteCharAndDelete) {
    struct Case {
        const char* text;
        Pos at;
        bool pad;
        const char* expectState;
        char expectChar;
        uint32_t expectCount;
    };
    static const Case cases[] = {
        {"abc", {0, 1}, true, "a|c", 'b', 0},
        {"ab\ncd", {0, 2}, true, "ab|cd", '\n', 0},
        {"ab\ncd", {1, 2}, true, "ab\ncd|", 0, 0},
        // Beyond the line end Del first pads the line, then joins the next.
        {"ab\ncd", {0, 4}, true, "ab  |cd", '\n', 2},
        {"ab\ncd", {0, 4}, false, "ab|cd", '\n', 0},
        {"a\tb", {0, 1}, true, "a|b", '\t', 0},
        // Inside a tab's span the tab goes and the caret moves to its start.
        {"a\tb", {0, 2}, true, "a|b", '\t', 0},
        // Below the text there is nothing to delete.
        {"ab\ncd", {4, 1}, true, "ab\ncd|", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "\"" << c.text << "\" at " << c.at << " pad " << c.pad);
        LoadAt(c.text, c.at);
        std::string deleted = "z";
        EXPECT_EQ(view_.DeleteChar(deleted, c.pad), c.expectCount);
        EXPECT_EQ(deleted, c.expectChar == 0 ? std::string() : std::string(1, c.expectChar));
        EXPECT_EQ(State(), c.expectState);
        EXPECT_TRUE(ScreenMatchesText());
    }
    LoadAt("ab\ncd", {0, 3});
    EXPECT_EQ(view_.Delete(), 1u);
    EXPECT_EQ(Text(), "ab cd");
}

TEST_F(ViewEditingTest, DeleteCharOfATabScrollsBackToWhereItBegan) {
    // The tab spans columns 4 to 199 of a line with tab width 200; deleting it
    // with the caret at column 150 takes the caret back to column 4, which
    // becomes the window's left column.
    Options(200, false, true);
    LoadAt("abcd\tx", {0, 150});
    ASSERT_EQ(view_.GetLeftColumn(), 110u);
    std::string deleted;
    view_.DeleteChar(deleted, true);
    EXPECT_EQ(deleted, "\t");
    EXPECT_EQ(ViewPos(), (Pos{0, 4}));
    EXPECT_EQ(view_.GetLeftColumn(), 4u);
    EXPECT_TRUE(ScreenMatchesText());
}

TEST_F(ViewEditingTest, Backspace) {
    struct Case {
        const char* text;
        Pos at;
        bool join;
        const char* expectText;
        Pos expectView;
        char expectChar;
    };
    static const Case cases[] = {
        {"abc", {0, 2}, false, "ac", {0, 1}, 'b'},
        {"ab\ncd", {1, 0}, false, "ab\ncd", {1, 0}, 0},
        {"ab\ncd", {1, 0}, true, "abcd", {0, 2}, '\n'},
        {"ab", {0, 0}, true, "ab", {0, 0}, 0},
        {"a\tb", {0, 4}, false, "ab", {0, 1}, '\t'},
        {"a\tb", {0, 2}, false, "ab", {0, 1}, '\t'},
        // Right of the line's end and below the text only the caret moves.
        {"ab", {0, 5}, false, "ab", {0, 4}, 0},
        {"ab", {3, 2}, true, "ab", {3, 1}, 0},
        // At column 0 below the text there is nothing to join.
        {"ab\ncd", {4, 0}, true, "ab\ncd", {4, 0}, 0},
        {"ab\ncd", {2, 0}, true, "ab\ncd", {2, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "\"" << c.text << "\" at " << c.at << " join " << c.join);
        LoadAt(c.text, c.at);
        EXPECT_EQ(view_.Backspace(c.join), c.expectChar == 0 ? std::string() : std::string(1, c.expectChar));
        EXPECT_EQ(Text(), c.expectText);
        EXPECT_EQ(ViewPos(), c.expectView);
        ExpectInStep();
        EXPECT_TRUE(ScreenMatchesText());
    }
}

TEST_F(ViewEditingTest, BackspaceAtTheWindowsLeftEdgeScrollsBack) {
    LoadAt(std::string(30, 'x'), {0, 10});
    view_.SetLeftColumn(10);
    view_.SetWindowPosition(0, 0);
    view_.DrawAll();
    EXPECT_EQ(view_.Backspace(false), "x");
    EXPECT_EQ(view_.GetLeftColumn(), 0u);
    EXPECT_EQ(ViewPos(), (Pos{0, 9}));
    EXPECT_EQ(CursorPos(), (Pos{0, 9}));
    EXPECT_TRUE(ScreenMatchesText());
}

TEST_F(ViewEditingTest, NewLine) {
    struct Case {
        const char* text;
        Pos at;
        bool insertMode;
        bool autoIndent;
        bool noIndent;
        const char* expectState;  // with the Cursor
        Pos expectView;
        uint32_t expectCount;
    };
    static const Case cases[] = {
        {"    foo bar", {0, 8}, true, true, false, "    foo \n    |bar", {1, 4}, 4},
        // At the end of an indented line: an empty line, the caret at the
        // indentation and the Cursor at column 0 until something is typed.
        {"    foo", {0, 7}, true, true, false, "    foo\n|", {1, 4}, 0},
        {"  x", {0, 9}, true, true, false, "  x\n|", {1, 2}, 0},
        // Inside the indentation only the blanks left of the caret come along.
        {"    foo", {0, 2}, true, true, false, "  \n    |foo", {1, 4}, 2},
        {"\tfoo", {0, 5}, true, true, false, "\tf\n    |oo", {1, 4}, 4},
        {"    foo bar", {0, 8}, true, true, true, "    foo \n|bar", {1, 0}, 0},
        {"    foo bar", {0, 8}, true, false, false, "    foo \n|bar", {1, 0}, 0},
        // Overwrite mode does not split.
        {"    foo bar\nx", {0, 8}, false, true, false, "    foo bar\nx|", {1, 4}, 0},
        {"    foo bar\nxxxxxx", {0, 8}, false, true, false, "    foo bar\nxxxx|xx", {1, 4}, 0},
        // On the last line in overwrite mode the caret goes below the text
        // and the Cursor stays at its end.
        {"    abc", {0, 2}, false, true, false, "    abc|", {1, 4}, 0},
        // Below the text lines are added first.
        {"ab", {2, 5}, true, true, false, "ab\n\n\n|", {3, 0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "\"" << c.text << "\" at " << c.at << " insert " << c.insertMode
                                          << " indent " << c.autoIndent << " noIndent " << c.noIndent);
        Options(4, false, true, c.autoIndent);
        LoadAt(c.text, c.at);
        if (!c.insertMode)
            view_.ToggleInsertMode();
        EXPECT_EQ(view_.NewLine(c.noIndent), c.expectCount);
        if (!c.insertMode)
            view_.ToggleInsertMode();
        EXPECT_EQ(State(), c.expectState);
        EXPECT_EQ(ViewPos(), c.expectView);
        EXPECT_TRUE(ScreenMatchesText());
    }
}

TEST_F(ViewEditingTest, NewLineResetsTheWindowToTheLeftEdge) {
    LoadAt(std::string(100, 'x'), {0, 100});
    ASSERT_EQ(view_.GetLeftColumn(), 60u);
    view_.NewLine(false);
    EXPECT_EQ(view_.GetLeftColumn(), 0u);
    EXPECT_EQ(ViewPos(), (Pos{1, 0}));
    EXPECT_TRUE(ScreenMatchesText());
    EXPECT_EQ(Status(), "Line: 2    Col: 1");
}

TEST_F(ViewEditingTest, TypingAfterAnIndentedNewLineFillsTheIndentation) {
    Load("    foo|");
    view_.NewLine(false);
    EXPECT_EQ(view_.InsertChar('x', true), 4u);
    EXPECT_EQ(State(), "    foo\n    x|");
}

TEST_F(ViewEditingTest, Tab) {
    struct Case {
        const char* text;
        Pos at;
        bool useTabs;
        bool insertMode;
        const char* expectText;
        Pos expectView;
        uint32_t expectCount;
    };
    static const Case cases[] = {
        {"ab", {0, 2}, false, true, "ab  ", {0, 4}, 2},
        {"ab", {0, 5}, false, true, "ab      ", {0, 8}, 6},
        {"abcd", {0, 0}, false, true, "    abcd", {0, 4}, 4},
        {"ab", {0, 2}, true, true, "ab\t", {0, 4}, 1},
        {"ab", {0, 6}, true, true, "ab\t  \t", {0, 8}, 4},
        // On a tab character the caret moves over it.
        {"ab\tc", {0, 2}, true, true, "ab\tc", {0, 4}, 0},
        {"ab\tc", {0, 3}, true, true, "ab\tc", {0, 4}, 0},
        // In overwrite mode blanks replace characters; a tab is inserted.
        {"abcdef", {0, 1}, false, false, "a   ef", {0, 4}, 3},
        {"abcdef", {0, 1}, true, false, "a\tbcdef", {0, 4}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "\"" << c.text << "\" at " << c.at << " tabs " << c.useTabs << " insert " << c.insertMode);
        Options(4, c.useTabs, true);
        LoadAt(c.text, c.at);
        if (!c.insertMode)
            view_.ToggleInsertMode();
        EXPECT_EQ(view_.Tab(), c.expectCount);
        EXPECT_EQ(Text(), c.expectText);
        EXPECT_EQ(ViewPos(), c.expectView);
        ExpectInStep();
        EXPECT_TRUE(ScreenMatchesText());
        // In insert mode Backspace with join, count times, takes it all back.
        if (c.insertMode) {
            for (uint32_t i = 0; i < c.expectCount; ++i)
                view_.Backspace(true);
            EXPECT_EQ(Text(), c.text);
        } else {
            view_.ToggleInsertMode();
        }
    }
}

TEST_F(ViewEditingTest, ShiftBlock) {
    struct Case {
        const char* text;
        bool useTabs;
        bool right;
        const char* expectText;
    };
    static const Case cases[] = {
        // Empty lines and lines of blanks only are left alone.
        {"foo\n  bar\n\n   \n\tbaz", false, true, "    foo\n    bar\n\n   \n\t    baz"},
        {"foo\n  bar\n\n   \n\tbaz", true, true, "\tfoo\n  \tbar\n\n   \n\t\tbaz"},
        {"      six\n    four\n\tx\n  two\nx\n\t  y", false, false, "    six\nfour\nx\ntwo\nx\n\ty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "\"" << c.text << "\" tabs " << c.useTabs << " right " << c.right);
        Options(4, c.useTabs, true);
        Load(c.text);
        Mark mark;
        mark.SetType(BlockKind::Lines);
        mark.SetAnchor(0, 0);
        view_.Associate(mark);
        view_.MoveTo(text_.GetCount() - 1, 1);
        view_.ShiftBlock(c.right);
        EXPECT_EQ(Text(), c.expectText);
        EXPECT_EQ(ViewPos(), (Pos{text_.GetCount() - 1, 1}));
        EXPECT_TRUE(ScreenMatchesText());
        view_.Unassociate(mark);
    }
}

TEST_F(ViewEditingTest, ShiftBlockTakesOnlyTheBlocksLinesOfTheText) {
    Load("a\nb\nc\nd");
    Mark mark;
    mark.SetType(BlockKind::Characters);
    mark.SetAnchor(2, 0);
    view_.Associate(mark);
    view_.MoveTo(9, 0);
    view_.ShiftBlock(true);
    EXPECT_EQ(Text(), "a\nb\n    c\n    d");
    EXPECT_EQ(text_.GetCount(), 4u);
    EXPECT_EQ(ViewPos(), (Pos{9, 0}));
    view_.Unassociate(mark);

    // Without a block nothing happens.
    view_.ShiftBlock(true);
    EXPECT_EQ(Text(), "a\nb\n    c\n    d");
}

TEST_F(ViewEditingTest, GetIndent) {
    struct Case {
        const char* line;
        bool expandTabs;
        uint32_t indent;
    };
    static const Case cases[] = {
        {"", true, 0},     {"   ", true, 0},  {"x", true, 0},    {"  x", true, 2},  {"\tx", true, 4},
        {"\t x", true, 5}, {" \tx", true, 4}, {"\tx", false, 1}, {"\t\t", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "\"" << c.line << "\" expand " << c.expandTabs);
        Options(4, false, c.expandTabs);
        Load(c.line);
        EXPECT_EQ(view_.GetIndent(), c.indent);
    }
}

TEST_F(ViewEditingTest, DeleteLine) {
    Load("only");
    EXPECT_FALSE(view_.DeleteLine(nullptr));
    EXPECT_EQ(Text(), "only");

    Load("a\nb|c\nd");
    Paragraph saved;
    EXPECT_TRUE(view_.DeleteLine(&saved));
    EXPECT_EQ(State(), "a\nd|");
    EXPECT_EQ(std::string(saved.Data(), saved.GetLength()), "bc");
    EXPECT_NE(saved.GetLineEnd(), 0);
    EXPECT_EQ(ViewPos(), (Pos{1, 1}));
    EXPECT_TRUE(ScreenMatchesText());

    // The last line: the new last line is unterminated and the caret stays,
    // now below the text.
    Load("a\nb|c");
    EXPECT_TRUE(view_.DeleteLine(nullptr));
    EXPECT_EQ(State(), "a|");
    EXPECT_EQ(text_.GetParagraph(0).GetLineEnd(), 0);
    EXPECT_EQ(ViewPos(), (Pos{1, 1}));

    // A caret right of a short line's end lands on the next line's text.
    LoadAt("abcdef\nxy\nlonger line", {1, 5});
    EXPECT_TRUE(view_.DeleteLine(nullptr));
    EXPECT_EQ(State(), "abcdef\nlonge|r line");

    LoadAt("a\nb", {4, 0});
    EXPECT_FALSE(view_.DeleteLine(nullptr));
    EXPECT_EQ(Text(), "a\nb");
}

TEST_F(ViewEditingTest, DeleteToEndOfLine) {
    Load("ab|cd\nx");
    Paragraph saved;
    EXPECT_TRUE(view_.DeleteToEndOfLine(&saved));
    EXPECT_EQ(State(), "ab|\nx");
    EXPECT_EQ(std::string(saved.Data(), saved.GetLength()), "cd");
    EXPECT_EQ(saved.GetLineEnd(), 0);
    EXPECT_TRUE(ScreenMatchesText());

    EXPECT_FALSE(view_.DeleteToEndOfLine(nullptr));  // at the line end
    Load("ab\nx|");
    EXPECT_FALSE(view_.DeleteToEndOfLine(nullptr));  // at the end of the text

    // From inside a tab's span the tab goes too; the Cursor ends at the
    // shortened line's end while the caret stays.
    LoadAt("a\tb", {0, 2});
    EXPECT_TRUE(view_.DeleteToEndOfLine(&saved));
    EXPECT_EQ(std::string(saved.Data(), saved.GetLength()), "\tb");
    EXPECT_EQ(State(), "a|");
    EXPECT_EQ(ViewPos(), (Pos{0, 2}));
    EXPECT_EQ(view_.GetCurrentChar(), '\n');
}

TEST_F(ViewEditingTest, ReplaceAtTheCursor) {
    Load("say |foo now");
    view_.Replace("foo", 3, "barbaz", 6);
    EXPECT_EQ(State(), "say |barbaz now");
    EXPECT_TRUE(text_.IsModified());
    EXPECT_TRUE(ScreenMatchesText());
    view_.Replace("barbaz", 6, "", 0);
    EXPECT_EQ(State(), "say | now");
    EXPECT_TRUE(ScreenMatchesText());
}

TEST_F(ViewEditingTest, JoiningLinesRedrawsTheRowsBelow) {
    Load(NumberedLines(5));
    view_.MoveTo(1, 6);
    std::string deleted;
    view_.DeleteChar(deleted, true);
    EXPECT_EQ(deleted, "\n");
    EXPECT_TRUE(RowIs(1, "line 1line 2"));
    EXPECT_TRUE(RowIs(2, "line 3"));
    EXPECT_TRUE(RowIs(4, ""));
    view_.NewLine(true);
    EXPECT_TRUE(ScreenMatchesText());
    EXPECT_EQ(Text(), NumberedLines(5));
}

// With tabs not expanded a tab character is one column wide: the Tab key
// that inserts one (or finds one under the caret) moves the caret just past
// it, not on over the text that follows; and Backspace, count times, takes
// back what it inserted.
TEST_F(ViewEditingTest, TabCharacterUnexpandedIsOneColumn) {
    struct Case {
        const char* text;
        Pos at;
        const char* expectText;
        Pos expectView;
        uint32_t expectCount;
    };
    static const Case cases[] = {
        {"abcdef", {0, 0}, "\tabcdef", {0, 1}, 1},
        {"abcdef", {0, 2}, "ab\tcdef", {0, 3}, 1},
        {"ab", {0, 2}, "ab\t", {0, 3}, 1},
        {"ab", {0, 5}, "ab   \t", {0, 6}, 4},
        {"ab\ncd", {3, 1}, "ab\ncd\n\n \t", {3, 2}, 4},
        // On a tab character the caret steps over it.
        {"a\tb", {0, 1}, "a\tb", {0, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "\"" << c.text << "\" at " << c.at);
        Options(4, true, false);
        LoadAt(c.text, c.at);
        EXPECT_EQ(view_.Tab(), c.expectCount);
        EXPECT_EQ(Text(), c.expectText);
        EXPECT_EQ(ViewPos(), c.expectView);
        ExpectInStep();
        EXPECT_TRUE(ScreenMatchesText());
        for (uint32_t i = 0; i < c.expectCount; ++i)
            view_.Backspace(true);
        EXPECT_EQ(Text(), c.text);
    }
}

// Editing with a block that the test may leave marked.
class ViewEditingBlockTest : public ViewEditingTest {
protected:
    ~ViewEditingBlockTest() override {
        if (view_.GetMark())
            view_.Unassociate(*view_.GetMark());
    }

    Mark mark_;
};

// Random key sequences under every tab setting: after each step the Cursor
// is in step with the caret (or rests where the position model says), its
// index agrees with its column, and the window shows the text.
TEST_F(ViewEditingBlockTest, RandomStepsKeepThePositionModel) {
    uint32_t seed = 2024;
    auto random = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    static const char* texts[] = {"ab\tcd\n\tx\n\n  foo bar\nlast", "\t\t\n a\tb c\n", "x"};
    Mark& mark = mark_;
    for (int round = 0; round < 400; ++round) {
        uint32_t tab = 1 + random(5);
        bool useTabs = random(2) != 0;
        bool expand = random(2) != 0;
        Options(tab, useTabs, expand, random(2) != 0);
        LoadAt(texts[random(3)], {random(7), random(14)});
        if (random(3) == 0)
            view_.ToggleInsertMode();
        std::string ops;
        for (int step = 0; step < 25; ++step) {
            uint32_t op = random(22);
            ops += std::to_string(op) + " ";
            std::string ch;
            switch (op) {
            case 0: view_.CursorUp(); break;
            case 1: view_.CursorDown(); break;
            case 2: view_.CursorLeft(); break;
            case 3: view_.CursorRight(); break;
            case 4: view_.InsertChar(random(4) == 0 ? '\t' : 'q', true); break;
            case 5: view_.Delete(); break;
            case 6: view_.Backspace(random(2) != 0); break;
            case 7: view_.NewLine(false); break;
            case 8:
                // With a block marked the Tab key shifts the block instead.
                if (view_.HasMark())
                    view_.ShiftBlock(true);
                else
                    view_.Tab();
                break;
            case 9: view_.DeleteLine(nullptr); break;
            case 10: view_.DeleteToEndOfLine(nullptr); break;
            case 11: view_.WordLeft(); break;
            case 12: view_.WordRight(); break;
            case 13: view_.LineEnd(); break;
            case 14: view_.LineStart(); break;
            case 15: view_.PageDown(); break;
            case 16: view_.PageUp(); break;
            case 17:
                if (view_.MoveTo(random(8), random(16)))
                    view_.DrawAll();
                break;
            case 18:
                // Without padding it is used on text only.
                if (!view_.IsBeyondText())
                    view_.DeleteChar(ch, false);
                break;
            case 19: view_.BufferEnd(); break;
            case 20: view_.ToggleMark(mark, static_cast<BlockKind>(1 + random(3))); break;
            case 21: view_.ShiftBlock(random(2) != 0); break;
            }
            SCOPED_TRACE("tab " + std::to_string(tab) + " useTabs " + std::to_string(useTabs) + " expand " +
                         std::to_string(expand) + " ops " + ops);
            Pos view = ViewPos();
            ASSERT_LT(cursor_.GetLine(), text_.GetCount());
            ASSERT_LE(cursor_.GetColumn(), cursor_.GetCurrentLineWidth()) << State();
            ASSERT_EQ(cursor_.GetIndex(), cursor_.ColumnToIndex(cursor_.GetLine(), cursor_.GetColumn()));
            if (!view_.IsBeyondText()) {
                ASSERT_EQ(view, CursorPos()) << State();
            } else if (view_.IsBeyondLastLine()) {
                ASSERT_EQ(cursor_.GetLine(), text_.GetCount() - 1) << State();
            } else {
                ASSERT_EQ(cursor_.GetLine(), view.line) << State();
                ASSERT_TRUE(cursor_.IsLineEnd()) << State();
            }
            ASSERT_TRUE(ScreenMatchesText());
        }
        if (!view_.IsInsertMode())
            view_.ToggleInsertMode();
        if (view_.GetMark())
            view_.ToggleMark(mark, BlockKind::Characters);
    }
}

}  // namespace
