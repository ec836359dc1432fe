// The status field: the view position counted from 1 and, when asked for,
// the character under the cursor, in the last 30 columns of the bottom row.

#include <gtest/gtest.h>

#include <string>

#include "platform/Exception.h"
#include "views/ViewFixture.h"

namespace {

class StatusViewTest : public ViewFixture {
protected:
    // The whole field, blanks included.
    std::string Field() const { return terminal_->Row(ScreenHeight - 1).substr(ScreenWidth - 30); }

    static std::string Padded(std::string text) {
        text.resize(30, ' ');
        return text;
    }
};

TEST_F(StatusViewTest, ANewTextShowsLineOneColumnOne) {
    Load("");
    EXPECT_EQ(Field(), Padded("Line: 1    Col: 1"));
    EXPECT_EQ(status_.GetStatusText(), "Line: 1    Col: 1   ");
}

TEST_F(StatusViewTest, PositionsAndThePointerCharacter) {
    struct Case {
        const char* name;
        bool showChar;
        Pos caret;  // the view position
        const char* field;
    };
    // Line 12 holds an x at column 7; line 13 is 10 characters long.
    static const Case cases[] = {
        {"on a character", true, {12, 7}, "Line: 13   Col: 8    Char: x"},
        {"without the character", false, {12, 7}, "Line: 13   Col: 8"},
        {"right of a line end: a line feed", true, {13, 49}, "Line: 14   Col: 50   Char: \n"},
        {"below the last line: a line feed", true, {20, 0}, "Line: 21   Col: 1    Char: \n"},
        {"wide numbers are not cut short", false, {123455, 98765}, "Line: 123456 Col: 98766"},
        // Seven digits and two: the character falls past the field's end.
        {"cut at the field's end", true, {1234566, 9}, "Line: 1234567 Col: 10   Char: "},
    };
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += "\n";
    text += "abcdefgxyz\n0123456789";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(text);
        status_.SetShowChar(c.showChar);
        view_.MoveTo(c.caret.line, c.caret.column);
        view_.UpdateStatus();
        EXPECT_EQ(Field(), Padded(c.field));
    }
}

TEST_F(StatusViewTest, TheMessageFieldBesideItIsLeftAlone) {
    Load("abc");
    display_.ShowMessage("a message");
    view_.MoveTo(0, 2);
    view_.UpdateStatus();
    EXPECT_EQ(terminal_->Row(ScreenHeight - 1).substr(0, 9), "a message");
    EXPECT_EQ(Field(), Padded("Line: 1    Col: 3"));
}

TEST_F(StatusViewTest, WithoutADisplayNothingIsWritten) {
    Load("abc");
    status_.Unassociate(display_);
    view_.MoveTo(0, 2);
    view_.UpdateStatus();
    EXPECT_EQ(Field(), Padded("Line: 1    Col: 1"));
    status_.Associate(display_);
}

TEST_F(StatusViewTest, UnassociateWithAnotherObjectFails) {
    Display otherDisplay;
    View otherView;
    for (int form = 0; form < 2; ++form) {
        SCOPED_TRACE(form == 0 ? "display" : "view");
        try {
            if (form == 0)
                status_.Unassociate(otherDisplay);
            else
                status_.Unassociate(otherView);
            ADD_FAILURE() << "no exception";
        } catch (const InvalidParamException& error) {
            EXPECT_EQ(error.GetText(), "StatusView::Unassociate");
        }
    }
    // Both links are still in place.
    Load("ab|c");
    EXPECT_EQ(Field(), Padded("Line: 1    Col: 3"));
}

}  // namespace
