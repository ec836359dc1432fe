/*
 * Checks how style texts such as "bold magenta" become a colour number with a bold flag, and how a
 * capture name finds its style. ParseTextStyle is tested by itself, then through Set, which
 * refuses what does not parse. For looks a dotted name up, going to its parents when it has no
 * style of its own.
 */
#include <gtest/gtest.h>

#include "syntax/SyntaxColours.h"

namespace {

TEST(SyntaxColours, ParsesStyles) {
    struct Case {
        const char* text;
        bool ok;
        int colour;
        bool bold;
    };
    // "bright" adds 8 to a colour, so white is 7 and bright white 15; by itself it is refused.
    // Colour -1 is the default colour.
    static const Case cases[] = {
        {"red", true, 1, false},
        {"bright blue", true, 12, false},
        {"Bright  Blue", true, 12, false},
        {"blue bright", true, 12, false},
        {"bold", true, -1, true},
        {"bold magenta", true, 5, true},
        {"default", true, -1, false},
        {"bold default", true, -1, true},
        {"grey", true, 8, false},
        {"white", true, 7, false},
        {"bright white", true, 15, false},
        {"black", true, 0, false},
        {"", false, 0, false},
        {"   ", false, 0, false},
        {"bright", false, 0, false},
        {"red blue", false, 0, false},
        {"purple", false, 0, false},
        {"red;", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The parse must reset what the text leaves out: from this start "red" has to end as not
        // bold, and "bold" with colour -1.
        TextStyle style{3, true};
        EXPECT_EQ(ParseTextStyle(c.text, style), c.ok);
        if (c.ok) {
            EXPECT_EQ(style.colour, c.colour);
            EXPECT_EQ(style.bold, c.bold);
        } else {
            EXPECT_EQ(style, (TextStyle{3, true}));  // untouched
        }
    }
}

TEST(SyntaxColours, CaptureNamesFallBackToTheirParents) {
    SyntaxColours colours;
    ASSERT_TRUE(colours.Set("function.builtin", "bright red"));
    ASSERT_TRUE(colours.Set("@Operator", "yellow"));
    EXPECT_FALSE(colours.Set("string", "no such colour"));
    EXPECT_FALSE(colours.Set("", "red"));
    struct Case {
        const char* capture;
        TextStyle style;
    };
    // "function.builtin.static" stops at "function.builtin" (9) before it gets to the bold
    // "function". The "@" and the capital in "@Operator" make no difference.
    static const Case cases[] = {
        {"keyword", {5, false}},
        {"keyword.control.return", {5, false}},
        {"string", {2, false}},  // the refused Set changed nothing
        {"string.special.key", {2, false}},
        {"comment", {6, false}},
        {"comment.documentation", {6, false}},
        {"function.builtin", {9, false}},
        {"function.builtin.static", {9, false}},
        {"function", {-1, true}},
        {"function.method", {-1, true}},
        {"operator", {3, false}},
        {"KEYWORD", {5, false}},
        {"variable", {-1, false}},
        {"punctuation.bracket", {-1, false}},
        {"", {-1, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capture);
        EXPECT_EQ(colours.For(c.capture), c.style);
    }
    // Setting a parent to the default style reaches "keyword.return" too.
    ASSERT_TRUE(colours.Set("keyword", "default"));
    EXPECT_TRUE(colours.For("keyword.return").IsPlain());
}

}  // namespace
