// Journey: a run leaves its files, positions, current buffer and search
// string in the INI file; the next run without a file brings them back;
// "-nosavesettings" leaves the INI file as it was.
#include "JourneyFixture.h"

namespace journey {
namespace {

class JourneySessionTest : public JourneyTest {};

std::string Lines(const std::string& word, int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += word + " " + std::to_string(i) + "\n";
    return text;
}

TEST_F(JourneySessionTest, ASessionComesBack) {
    Write("a.txt", Lines("alpha", 60));
    Write("b.txt", Lines("bravo", 60));
    Write("c.txt", "charlie\n");
    Write("k.ini", "; my settings\n[Editor Settings]\nTab Width=4\n");
    Start("a.txt b.txt c.txt");

    Keys({"Down", "Down", "Down", "Right", "Right"});
    EXPECT_TRUE(At(4, 3));
    Keys({"M-n"});
    EXPECT_TRUE(Says(Path("b.txt")));
    Keys({"NPage", "Down", "End"});
    EXPECT_TRUE(At(26, 9));
    EXPECT_EQ(Row(0), "bravo 25");
    Keys({"M-n"});
    EXPECT_TRUE(Says(Path("c.txt")));
    Keys({"End"});
    EXPECT_TRUE(At(1, 8));
    Keys({"M-s"});
    EXPECT_TRUE(Shows("Search: "));
    Type("avo 3");
    Keys({"Enter"});
    EXPECT_TRUE(Says("Search string not found."));
    Keys({"M--"});
    EXPECT_TRUE(Says(Path("b.txt")));
    EXPECT_EQ(Exit(), 0);

    const std::string ini = Read("k.ini");
    for (const std::string& line : std::initializer_list<std::string>{
             "; my settings\n[Editor Settings]\nTab Width=4\n",
             "File0001=" + Path("a.txt") + "\n",
             "File0001 Pos=3 2 0 0\n",
             "File0002=" + Path("b.txt") + "\n",
             "File0002 Pos=25 8 24 0\n",
             "File0003=" + Path("c.txt") + "\n",
             "File0003 Pos=0 7 0 0\n",
             "Default Buffer=2\n",
             "Search String=avo 3\n",
         }) {
        EXPECT_NE(ini.find(line), std::string::npos) << "no \"" << line << "\" in:\n" << ini;
    }

    // No file named: the session comes back, with b current and its window.
    Start("");
    EXPECT_TRUE(At(26, 9));
    EXPECT_EQ(Row(0), "bravo 25");
    EXPECT_EQ(Row(1), "bravo 26");
    EXPECT_EQ(Title(), Path("b.txt"));
    Keys({"S-F5"});
    EXPECT_TRUE(At(30, 3));
    Keys({"M--"});
    EXPECT_TRUE(Says(Path("a.txt")));
    EXPECT_TRUE(At(4, 3));
    EXPECT_EQ(Row(0), "alpha 1");
    Keys({"M--"});
    EXPECT_TRUE(Says(Path("c.txt")));
    EXPECT_TRUE(At(1, 8));
    Keys({"M-b"});
    EXPECT_TRUE(Shows("   3 " + Path("c.txt")));
    EXPECT_EQ(Row(0), "   1 " + Path("a.txt"));
    EXPECT_EQ(Row(1), "   2 " + Path("b.txt"));
    Keys({"Escape"});
    EXPECT_TRUE(Shows("charlie"));
    EXPECT_EQ(Exit(), 0);

    // "-nosavesettings": not a byte of the INI file changes.
    const std::string kept = Read("k.ini");
    Start("-nosavesettings c.txt");
    Keys({"M-s"});
    EXPECT_TRUE(Shows("Search: avo 3"));
    Keys({"BSpace"});
    Type("9");
    Keys({"Enter"});
    EXPECT_TRUE(Says("Search string not found."));
    Keys({"C-F5"});
    EXPECT_TRUE(Says("Case sensitivity off."));
    EXPECT_EQ(Exit(), 0);
    EXPECT_EQ(Read("k.ini"), kept);
}

}  // namespace
}  // namespace journey
