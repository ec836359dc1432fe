// Caret movement and editing cases found in review: each shows a fault that
// was mended, with the view position, the Cursor and the screen checked.

#include "views/View.h"

#include <gtest/gtest.h>

#include "views/ViewFixture.h"

namespace {

class ReviewViewTest : public ViewFixture {
protected:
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

}  // namespace
