// The screen on a console whose own colours are not the usual grey on black:
// every blank the layer makes (clearing, scrolling) takes the console's
// normal attribute, and drawing uses the colours derived from it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/Console.h"
#include "console/Display.h"
#include "console/HeadlessTerminal.h"

namespace {

class ReviewConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetTerminal(&terminal_);
        ConsoleOpen();
        ClearScreen();
        main_.SetArea(0, 0, ConsoleWidth(), ConsoleHeight() - 1);
    }
    void TearDown() override {
        ConsoleClose();
        SetTerminal(nullptr);
    }

    static constexpr uint16_t Normal = 0x1E;  // yellow on blue
    HeadlessTerminal terminal_{40, 6, Normal};
    Display main_;
};

TEST_F(ReviewConsoleTest, BlanksTakeTheNormalAttributeAndDrawingTheDerivedOnes) {
    EXPECT_EQ(BlockAttributeValue(), 0xE1);
    EXPECT_EQ(HighlightAttributeValue(), 0xE1);
    for (int y = 0; y < 6; ++y) {
        for (uint16_t attribute : terminal_.RowAttributes(y)) {
            ASSERT_EQ(attribute, Normal);
        }
    }

    // Rows drawn as block, then scrolled both ways: the row uncovered is
    // blank in the normal attribute, the bottom line stays as it was.
    struct Case {
        const char* name;
        bool up;
        int uncovered;
    };
    static const Case cases[] = {{"up", true, 4}, {"down", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int row = 0; row < 5; ++row) {
            const std::string text = "r" + std::to_string(row);
            main_.WriteLine(text.data(), static_cast<int>(text.size()), row, 1);
        }
        main_.ShowMessage("message");
        c.up ? main_.ScrollRowsUp() : main_.ScrollRowsDown();
        EXPECT_EQ(terminal_.Row(c.uncovered), std::string(40, ' '));
        for (uint16_t attribute : terminal_.RowAttributes(c.uncovered)) {
            EXPECT_EQ(attribute, Normal);
        }
        const int moved = c.up ? 0 : 1;
        EXPECT_EQ(terminal_.Row(moved).substr(0, 2), c.up ? "r1" : "r0");
        EXPECT_EQ(terminal_.RowAttributes(moved)[0], 0xE1);
        EXPECT_EQ(terminal_.Row(5).substr(0, 9), "message  ");
        EXPECT_EQ(terminal_.RowAttributes(5)[0], Normal);
    }

    main_.SetAttribute(2, 3, 4, 2);
    EXPECT_EQ(terminal_.RowAttributes(2)[3], 0xE1);
    main_.WriteLine("x", 1, 2, 0);
    for (uint16_t attribute : terminal_.RowAttributes(2)) {
        EXPECT_EQ(attribute, Normal);
    }
}

}  // namespace
