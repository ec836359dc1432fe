// The view over UTF-8 text: the caret, the edits and the blocks work on
// whole characters and display columns, and the window shows wide
// characters whole or not at all.

#include "views/View.h"

#include <gtest/gtest.h>

#include "views/Mark.h"
#include "views/ViewFixture.h"

namespace {

class ViewUtf8Test : public ViewFixture {
protected:
    ~ViewUtf8Test() override {
        if (view_.GetMark())
            view_.Unassociate(*view_.GetMark());
    }

    std::string BlockText(BlockKind kind, Pos anchor, Pos caret) {
        view_.MoveTo(anchor.line, anchor.column);
        view_.ToggleMark(mark_, kind);
        view_.MoveTo(caret.line, caret.column);
        Buffer scrap;
        view_.CopyBlock(scrap);
        if (view_.HasMark())
            view_.ToggleMark(mark_, kind);
        std::string text;
        for (uint32_t i = 0; i < scrap.GetCount(); ++i) {
            const Paragraph& p = scrap.GetParagraph(i);
            text.append(p.Data() ? p.Data() : "", p.GetLength());
            if (p.GetLineEnd() != 0)
                text += '\n';
        }
        return text;
    }

    Mark mark_;
};

}  // namespace

TEST_F(ViewUtf8Test, EditsTakeWholeCharacters) {
    struct Case {
        const char* name;
        const char* before;
        int key;  // 0 Backspace, 1 Del, 2 type "x" in overwrite mode
        const char* after;
        uint32_t column;
    };
    static const Case cases[] = {
        {"Backspace after a two-byte letter", "na\xC3\xAF|ve", 0, "na|ve", 2},
        {"Backspace after a wide character", "a\xE6\x97\xA5|b", 0, "a|b", 1},
        {"Backspace after a letter with its mark", "e\xCC\x81|x", 0, "|x", 0},
        {"Backspace after an invalid byte", "\xC3\xA9\xE9|z", 0, "\xC3\xA9|z", 1},
        {"Del on a wide character",
         "a|\xE6\x97\xA5"
         "b",
         1, "a|b", 1},
        {"Del on an emoji sequence", "|\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9!", 1, "|!", 0},
        {"typing over a wide character",
         "a|\xE6\x97\xA5"
         "b",
         2, "ax|b", 2},
        {"typing over a Cyrillic letter", "|\xD0\x96\xD0\xB6", 2, "x|\xD0\xB6", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.before);
        if (c.key == 2)
            view_.ToggleInsertMode();
        if (c.key == 0)
            view_.Backspace(false);
        else if (c.key == 1)
            view_.Delete();
        else
            view_.InsertChar('x', true);
        if (c.key == 2)
            view_.ToggleInsertMode();
        EXPECT_EQ(State(), c.after);
        EXPECT_EQ(ViewPos(), (Pos{0, c.column}));
        EXPECT_EQ(CursorPos(), ViewPos());
    }
}

TEST_F(ViewUtf8Test, TypedCharactersAreStoredAsUtf8AndMoveTheCaretByTheirWidth) {
    Load("|");
    view_.InsertChar("\xC3\xA9", true);  // é
    EXPECT_EQ(ViewPos(), (Pos{0, 1}));
    view_.InsertChar("\xE6\x97\xA5", true);  // 日
    EXPECT_EQ(ViewPos(), (Pos{0, 3}));
    view_.InsertChar("\xE2\x82\xAC", true);  // €
    EXPECT_EQ(ViewPos(), (Pos{0, 4}));
    // A combining mark joins the character before it and takes no column.
    view_.InsertChar("\xCC\x81", true);
    EXPECT_EQ(ViewPos(), (Pos{0, 4}));
    EXPECT_EQ(State(), "\xC3\xA9\xE6\x97\xA5\xE2\x82\xAC\xCC\x81|");
    EXPECT_TRUE(RowIs(0, "\xC3\xA9\xE6\x97\xA5\xE2\x82\xAC\xCC\x81"));
    EXPECT_EQ(CursorPos(), ViewPos());
}

TEST_F(ViewUtf8Test, TheCaretNeverStandsOnTheSecondColumnOfAWideCharacter) {
    Load("abc|d\n\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\nabcdef");
    view_.CursorDown();  // column 3 is the second half of 本
    EXPECT_EQ(ViewPos(), (Pos{1, 2}));
    EXPECT_EQ(CursorPos(), ViewPos());
    view_.CursorRight();
    EXPECT_EQ(ViewPos(), (Pos{1, 4}));
    view_.CursorLeft();
    view_.CursorLeft();
    EXPECT_EQ(ViewPos(), (Pos{1, 0}));
    view_.MoveTo(1, 5);
    EXPECT_EQ(ViewPos(), (Pos{1, 4}));
    EXPECT_EQ(CursorPos(), ViewPos());
}

TEST_F(ViewUtf8Test, WordMovesTreatEveryScriptAsWords) {
    Load("|\xD0\xBF\xD1\x80\xD0\xB8 \xE6\x97\xA5\xE6\x9C\xAC \xCE\xB1\xCE\xB2");
    view_.WordRight();
    EXPECT_EQ(ViewPos(), (Pos{0, 4}));
    view_.WordRight();
    EXPECT_EQ(ViewPos(), (Pos{0, 9}));
    view_.WordLeft();
    EXPECT_EQ(ViewPos(), (Pos{0, 4}));
    EXPECT_EQ(CursorPos(), ViewPos());
}

TEST_F(ViewUtf8Test, BlocksOfTheThreeKindsCopyWholeCharacters) {
    // Row 0: a 0, 日 1-2, b 3, 本 4-5, c 6.
    Load(
        "a\xE6\x97\xA5"
        "b\xE6\x9C\xAC"
        "c\n\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4");
    EXPECT_EQ(BlockText(BlockKind::Characters, {0, 1}, {0, 3}),
              "\xE6\x97\xA5"
              "b");
    EXPECT_EQ(BlockText(BlockKind::Lines, {0, 2}, {0, 2}),
              "a\xE6\x97\xA5"
              "b\xE6\x9C\xAC"
              "c\n");
    // A column block whose edges fall inside wide characters of a row
    // between its corners takes them whole: columns 2 to 4 of 日b本 and of
    // the Greek rows around it.
    const std::string greek = "\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4\xCE\xB5";
    Load(greek +
         "\na\xE6\x97\xA5"
         "b\xE6\x9C\xAC"
         "c\n" +
         greek);
    EXPECT_EQ(BlockText(BlockKind::Columns, {0, 2}, {2, 4}),
              "\xCE\xB3\xCE\xB4\xCE\xB5"
              "\xE6\x97\xA5"
              "b\xE6\x9C\xAC"
              "\xCE\xB3\xCE\xB4\xCE\xB5");
}

TEST_F(ViewUtf8Test, WideCharactersAtTheWindowsEdgesShowWholeOrAsBlanks) {
    // The wide character starts on the window's last column: it does not
    // fit, so that column is blank; stepping onto it scrolls it into view.
    std::string line(ScreenWidth - 1, 'x');
    line +=
        "\xE6\x97\xA5"
        "z";
    Load("|" + line);
    EXPECT_TRUE(RowIs(0, std::string(ScreenWidth - 1, 'x')));
    view_.MoveTo(0, ScreenWidth - 2);
    view_.CursorRight();
    EXPECT_EQ(ViewPos(), (Pos{0, static_cast<uint32_t>(ScreenWidth - 1)}));
    EXPECT_GT(view_.GetLeftColumn(), 0u);
    const uint32_t left = view_.GetLeftColumn();
    EXPECT_TRUE(RowIs(0, std::string(ScreenWidth - 1 - left, 'x') + "\xE6\x97\xA5"
                                                                    "z"));
    // A left column on its second half shows that half as a blank.
    view_.SetLeftColumn(static_cast<uint32_t>(ScreenWidth));
    view_.DrawAll();
    EXPECT_TRUE(RowIs(0, " z"));
}
