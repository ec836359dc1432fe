// Caret movement and editing cases found in review: each shows a fault that
// was mended, with the view position, the Cursor and the screen checked.

#include "views/View.h"

#include <gtest/gtest.h>

#include "views/ViewFixture.h"

namespace {

class ReviewViewTest : public ViewFixture {
protected:
    ~ReviewViewTest() override
    {
        if (view_.GetMark())
            view_.Unassociate(*view_.GetMark());
    }

    // Loads `text` and puts the caret at `at`, which may lie beyond the text.
    void LoadAt(std::string_view text, Pos at)
    {
        Load(text);
        if (view_.MoveTo(at.line, at.column))
            view_.DrawAll();
    }

    void ExpectInStep()
    {
        if (view_.IsBeyondText())
            return;
        EXPECT_EQ(ViewPos(), CursorPos());
    }

    Mark mark_;
};

// With tabs not expanded a tab character is one column wide: the Tab key
// that inserts one (or finds one under the caret) moves the caret just past
// it, not on over the text that follows; and Backspace, count times, takes
// back what it inserted.
TEST_F(ReviewViewTest, TabCharacterUnexpandedIsOneColumn)
{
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

// Random key sequences under every tab setting: after each step the Cursor
// is in step with the caret (or rests where the position model says), its
// index agrees with its column, and the window shows the text.
TEST_F(ReviewViewTest, RandomStepsKeepThePositionModel)
{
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
            case 17: if (view_.MoveTo(random(8), random(16))) view_.DrawAll(); break;
            case 18:
                // Without padding it is used on text only.
                if (!view_.IsBeyondText())
                    view_.DeleteChar(ch, false);
                break;
            case 19: view_.BufferEnd(); break;
            case 20: view_.ToggleMark(mark, static_cast<BlockKind>(1 + random(3))); break;
            case 21: view_.ShiftBlock(random(2) != 0); break;
            }
            SCOPED_TRACE("tab " + std::to_string(tab) + " useTabs " + std::to_string(useTabs) +
                         " expand " + std::to_string(expand) + " ops " + ops);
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
