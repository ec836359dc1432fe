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

}  // namespace
}  // namespace journey
