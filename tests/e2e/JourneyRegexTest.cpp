// Journey: regular expressions switched on with Ctrl+F6, a search by
// pattern, a pattern that does not compile, a translate with a group in the
// replacement, and the switch kept in the session.
#include "JourneyFixture.h"

namespace journey {
namespace {

class JourneyRegexTest : public JourneyTest {};

TEST_F(JourneyRegexTest, SearchAndTranslateByPattern) {
    Write("r.txt", "name: ann, id 17\nname: bob, id 250\nno id here\n");
    Start("r.txt");

    Keys({"C-F6"});
    EXPECT_TRUE(Says("Regular expressions on."));
    Keys({"M-s"});
    EXPECT_TRUE(Shows("Search (regex): "));
    Type("\\d{3}");
    Keys({"Enter"});
    EXPECT_TRUE(Says("Search completed."));
    EXPECT_TRUE(At(2, 15));
    Keys({"S-F5"});
    EXPECT_TRUE(Says("Search string not found."));
    EXPECT_TRUE(At(2, 15));

    // A pattern that does not compile changes nothing and says why.
    Keys({"C-PgUp", "M-s"});
    EXPECT_TRUE(Shows("Search (regex): \\d{3}"));
    Keys({"BSpace", "BSpace", "BSpace", "BSpace", "BSpace"});
    Type("(id");
    Keys({"Enter"});
    EXPECT_TRUE(Says("Invalid pattern at 3: missing closing parenthesis"));
    EXPECT_TRUE(At(1, 1));

    // Translate: the groups of each match go into the replacement.
    Keys({"M-t"});
    EXPECT_TRUE(Shows("Search (regex): (id"));
    Keys({"BSpace", "BSpace", "BSpace"});
    Type("^name: (\\w+), id (\\d+)$");
    Keys({"Enter"});
    EXPECT_TRUE(Shows("Replacement (regex): "));
    Type("$2=$1");
    Keys({"Enter"});
    EXPECT_TRUE(Says("Change [Yes|No|Global|One]?"));
    Type("y");
    EXPECT_TRUE(Shows("17=ann\n"));
    EXPECT_TRUE(Says("Change [Yes|No|Global|One]?"));
    Type("g");
    EXPECT_TRUE(Says("Translation completed; 2 occurences changed."));
    EXPECT_EQ(Row(0), "17=ann");
    EXPECT_EQ(Row(1), "250=bob");
    EXPECT_EQ(Row(2), "no id here");

    Keys({"M-w"});
    EXPECT_TRUE(Says("Write successful."));
    EXPECT_EQ(Read("r.txt"), "17=ann\n250=bob\nno id here\n");
    EXPECT_EQ(Exit(), 0);
    const std::string ini = Read("k.ini");
    EXPECT_NE(ini.find("Regular Expression Search=1"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Translate String=$2=$1"), std::string::npos) << ini;
}

// A pattern typed in UTF-8: "." takes a whole character, the caret lands on
// the match's cell after wide characters, and the translate writes back
// every other byte unchanged; the session keeps the pattern as typed.
TEST_F(JourneyRegexTest, Utf8PatternsTypedAtThePrompt) {
    Write(
        "u.txt",
        "\xE6\x97\xA5\xE6\x9C\xAC na\xC3\xAFve caf\xC3\xA9\n\xC3\x89t\xC3\xA9: \xC3\x89T\xC3\x89 \xC3\xA9t\xC3\xA9\n");
    Start("u.txt");

    Keys({"C-F6"});
    EXPECT_TRUE(Says("Regular expressions on."));
    Keys({"M-s"});
    EXPECT_TRUE(Shows("Search (regex): "));
    Type("caf.$");
    Keys({"Enter"});
    EXPECT_TRUE(Says("Search completed."));
    Settle();
    // 日本 take two columns each: café begins on column 11.
    EXPECT_EQ(Cursor(), (std::pair<int, int>{11, 0}));

    Keys({"M-t"});
    EXPECT_TRUE(Shows("Search (regex): caf.$"));
    for (int i = 0; i < 5; ++i)
        Keys({"BSpace"});
    Type("(\xC3\xA9)t(\xC3\xA9)");  // (é)t(é)
    Keys({"Enter"});
    EXPECT_TRUE(Shows("Replacement (regex): "));
    Type("\xE2\x80\xB9$2\xE2\x80\xBA");  // ‹$2›
    Keys({"Enter"});
    EXPECT_TRUE(Says("Change [Yes|No|Global|One]?"));
    Type("g");
    EXPECT_TRUE(Says("Translation completed; 1 occurences changed."));
    Keys({"M-w"});
    EXPECT_TRUE(Says("Write successful."));
    EXPECT_EQ(Read("u.txt"),
              "\xE6\x97\xA5\xE6\x9C\xAC na\xC3\xAFve caf\xC3\xA9\n"
              "\xC3\x89t\xC3\xA9: \xC3\x89T\xC3\x89 \xE2\x80\xB9\xC3\xA9\xE2\x80\xBA\n");
    EXPECT_EQ(Exit(), 0);
    const std::string ini = Read("k.ini");
    EXPECT_NE(ini.find("Search String=(\xC3\xA9)t(\xC3\xA9)"), std::string::npos) << ini;
}

}  // namespace
}  // namespace journey
