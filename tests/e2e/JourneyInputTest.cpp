// Journey: the ways k is started: text piped in, "-readonly", a file that
// does not exist yet, an invalid option, and no file at all.
#include "JourneyFixture.h"

namespace journey {
namespace {

class JourneyInputTest : public JourneyTest {};

TEST_F(JourneyInputTest, TextPipedIn) {
    Launch launch;
    launch.arguments = "ignored.txt";
    launch.input = "printf 'piped line\\r\\nsecond\\n' | ";
    Start(launch);
    EXPECT_EQ(Row(0), "piped line");
    EXPECT_EQ(Row(1), "second");
    EXPECT_EQ(Title(), "<input stream>");
    // The keyboard still works; the text has no name until it is written.
    Keys({"End"});
    Type("!");
    EXPECT_TRUE(Shows("piped line!"));
    Keys({"M-f"});
    EXPECT_TRUE(Says("<input stream>*"));
    Keys({"M-w"});
    EXPECT_TRUE(Shows("Write to file: "));
    Type("out.txt");
    Keys({"Enter"});
    EXPECT_TRUE(Says("Write successful."));
    EXPECT_EQ(Read("out.txt"), "piped line!\r\nsecond\n");
    EXPECT_EQ(Title(), Path("out.txt"));
    EXPECT_EQ(Exit(), 0);
    EXPECT_FALSE(Exists("ignored.txt"));
}

TEST_F(JourneyInputTest, ReadOnlyFilesRefuseEveryEdit) {
    Write("r.txt", "keep me\nas I am\n");
    Launch launch;
    launch.arguments = "-readonly r.txt";
    Start(launch);
    Type("typed");
    Keys({"Enter", "M-d", "DC", "Tab", "M-k", "KP-", "IC", "Down"});
    EXPECT_TRUE(At(2, 1));
    EXPECT_EQ(Row(0), "keep me");
    EXPECT_EQ(Row(1), "as I am");
    // Moving, marking and copying still work.
    Keys({"M-l", "KP+"});
    EXPECT_TRUE(Says("Block copied to scrap."));
    Keys({"M-f"});
    EXPECT_TRUE(Says(Path("r.txt")));
    // Nothing is modified, so Alt+X asks nothing.
    EXPECT_EQ(Exit(), 0);
    EXPECT_EQ(Read("r.txt"), "keep me\nas I am\n");
}

TEST_F(JourneyInputTest, AFileThatDoesNotExistYet) {
    Start("new.txt");
    EXPECT_EQ(Message(), "New file.");
    EXPECT_EQ(Row(0), "");
    EXPECT_TRUE(At(1, 1));
    EXPECT_EQ(Title(), Path("new.txt"));
    EXPECT_FALSE(Exists("new.txt"));
    Type("first");
    Keys({"Enter"});
    Type("second");
    Keys({"M-x"});
    EXPECT_TRUE(Shows("1 buffer has not been saved.  Exit [ynw]? "));
    Type("n");
    EXPECT_TRUE(Says(""));
    EXPECT_TRUE(Running());
    Keys({"M-w"});
    EXPECT_TRUE(Says("Write successful."));
    EXPECT_EQ(Read("new.txt"), "first\nsecond");
    EXPECT_EQ(Exit(), 0);
}

TEST_F(JourneyInputTest, AnInvalidOptionIsReportedAndPassedOver) {
    Write("a.txt", "a file\n");
    Start("-zz a.txt");
    EXPECT_EQ(Row(0), "a file");
    EXPECT_EQ(Exit(), 0);
    EXPECT_EQ(Read("err"), "Invalid option: -zz\n");
}

TEST_F(JourneyInputTest, NoFileAtAllPrintsTheUsageBelowTheRestoredScreen) {
    Launch launch;
    launch.stderrToScreen = true;
    launch.waitForVersion = false;
    Start(launch);
    EXPECT_EQ(ExitStatus(), 0);
    EXPECT_TRUE(Shows("No file specified.\nusage: " K_BINARY " [-readonly]")) << Screen();
    EXPECT_EQ(tmux_->Display("#{alternate_on}"), "0");
    EXPECT_TRUE(TerminalIsSane());
}

}  // namespace
}  // namespace journey
