// Journey: search, search again, the case switch, and translate with each
// answer to its question; the messages and the text at every stage.
#include "JourneyFixture.h"

namespace journey {
namespace {

class JourneySearchTest : public JourneyTest {};

TEST_F(JourneySearchTest, SearchAndTranslate) {
    Write("s.txt", "Apple apple APPLE\npear apple\napple end\n");
    Start("s.txt");

    // Alt+S asks; case-sensitive by default, so "Apple" is passed over.
    Keys({"M-s"});
    EXPECT_TRUE(Shows("Search: "));
    Type("apple");
    Keys({"Enter"});
    EXPECT_TRUE(Says("Search completed."));
    EXPECT_TRUE(At(1, 7));
    // Shift+F5 goes on without asking, and stays put after the last match.
    struct Again {
        int line, column;
    };
    static const Again again[] = {{2, 6}, {3, 1}};
    for (const Again& a : again) {
        Keys({"S-F5"});
        EXPECT_TRUE(At(a.line, a.column));
    }
    Keys({"S-F5"});
    EXPECT_TRUE(Says("Search string not found."));
    EXPECT_TRUE(At(3, 1));

    // Ctrl+F5: without case the capitals match too.
    Keys({"C-F5"});
    EXPECT_TRUE(Says("Case sensitivity off."));
    Keys({"C-PgUp", "S-F5"});
    EXPECT_TRUE(At(1, 7));
    Keys({"S-F5"});
    EXPECT_TRUE(At(1, 13));
    Keys({"C-F5"});
    EXPECT_TRUE(Says("Case sensitivity on."));

    // Esc at the prompt, and an emptied prompt.
    Keys({"M-s"});
    EXPECT_TRUE(Shows("Search: apple"));
    Keys({"Escape"});
    EXPECT_TRUE(Says("Command cancelled."));
    EXPECT_TRUE(At(1, 13));
    Keys({"F5"});
    EXPECT_TRUE(Shows("Search: apple"));
    Keys({"BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "Enter"});
    EXPECT_TRUE(Says("No search string specified."));
    Keys({"M-s"});
    EXPECT_TRUE(Shows("Search: "));
    Type("apple");
    Keys({"Enter"});
    EXPECT_TRUE(Says("Search completed."));
    EXPECT_TRUE(At(2, 6));

    // Alt+T: "n" skips, "y" replaces, Esc stops.
    Keys({"C-PgUp", "M-t"});
    EXPECT_TRUE(Shows("Search: apple"));
    Keys({"Enter"});
    EXPECT_TRUE(Shows("Replacement: "));
    Keys({"Escape"});
    EXPECT_TRUE(Says("Command cancelled."));
    Keys({"F6"});
    EXPECT_TRUE(Shows("Search: apple"));
    Keys({"Enter"});
    EXPECT_TRUE(Shows("Replacement: "));
    Type("X");
    Keys({"Enter"});
    EXPECT_TRUE(Says("Change [Yes|No|Global|One]?"));
    Type("n");
    EXPECT_TRUE(Says("Change [Yes|No|Global|One]?"));
    Type("y");
    EXPECT_TRUE(Shows("pear X\n"));
    EXPECT_TRUE(Says("Change [Yes|No|Global|One]?"));
    Keys({"Escape"});
    EXPECT_TRUE(Says("Translation completed; 1 occurences changed."));
    EXPECT_EQ(Row(0), "Apple apple APPLE");
    EXPECT_EQ(Row(1), "pear X");
    EXPECT_EQ(Row(2), "apple end");

    // Shift+F6 asks nothing but the question; "o" replaces one and stops
    // with the caret on the replacement.
    Keys({"C-PgUp", "S-F6"});
    EXPECT_TRUE(Says("Change [Yes|No|Global|One]?"));
    Type("o");
    EXPECT_TRUE(Says("Translation completed; 1 occurences changed."));
    EXPECT_EQ(Row(0), "Apple X APPLE");
    EXPECT_TRUE(At(1, 7));

    // "g" replaces all the rest; without case, every form of the word but
    // the one under the caret, which Shift+F6 steps over.
    Keys({"C-F5"});
    EXPECT_TRUE(Says("Case sensitivity off."));
    Keys({"C-PgUp", "S-F6"});
    EXPECT_TRUE(Says("Change [Yes|No|Global|One]?"));
    Type("g");
    EXPECT_TRUE(Says("Translation completed; 2 occurences changed."));
    EXPECT_EQ(Row(0), "Apple X X");
    EXPECT_EQ(Row(2), "X end");
    Keys({"C-PgUp", "S-F6"});
    EXPECT_TRUE(Says("Pattern not found."));

    Keys({"M-w"});
    EXPECT_TRUE(Says("Write successful."));
    EXPECT_EQ(Read("s.txt"), "Apple X X\npear X\nX end\n");
    EXPECT_EQ(Exit(), 0);
    // The session keeps both strings and the case switch.
    const std::string ini = Read("k.ini");
    EXPECT_NE(ini.find("Search String=apple"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Translate String=X"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Case Sensitive Search=0"), std::string::npos) << ini;
}

}  // namespace
}  // namespace journey
