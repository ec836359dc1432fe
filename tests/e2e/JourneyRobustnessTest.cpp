// Journey: the terminal as k leaves it after Alt+X, and a hangup while a
// document is modified.
#include <signal.h>

#include "JourneyFixture.h"

namespace journey {
namespace {

class JourneyRobustnessTest : public JourneyTest {
protected:
    // The pane's modes k switches on while it runs.
    std::string Modes() const {
        return tmux_->Display(
            "alternate=#{alternate_on} keypad=#{keypad_flag} cursor=#{cursor_flag} "
            "mouse=#{mouse_any_flag}");
    }
};

TEST_F(JourneyRobustnessTest, TheTerminalIsRestoredAfterAltX) {
    Write("a.txt", "text\n");
    Start("a.txt");
    EXPECT_EQ(Title(), Path("a.txt"));
    EXPECT_EQ(tmux_->Display("#{alternate_on}"), "1");
    EXPECT_EQ(Exit(), 0);
    EXPECT_TRUE(TerminalIsSane());
    EXPECT_EQ(Modes(), "alternate=0 keypad=0 cursor=1 mouse=0");
    EXPECT_EQ(Title(), "before-k");
    // The shell's screen is back, without k's text.
    EXPECT_EQ(Screen().find("Alt+H for help."), std::string::npos) << Screen();
}

TEST_F(JourneyRobustnessTest, AfterAltXKeysAndPastesReachTheNextProgramPlain) {
    Write("a.txt", "text\n");
    Launch launch;
    launch.arguments = "a.txt";
    launch.after = "exec cat -v";
    Start(launch);
    EXPECT_EQ(Exit(), 0);
    // Line mode again, cursor keys and keypad in their normal modes, and
    // no bracketed paste: cat shows exactly what arrives, once per line.
    Keys({"Up", "KP+", "Enter"});
    EXPECT_TRUE(Shows("\n^[[A+\n")) << "the line as cat shows it";
    tmux_->Paste("pasted");
    Keys({"Enter"});
    EXPECT_TRUE(Shows("\npasted\n"));
    EXPECT_EQ(Screen().find("200~"), std::string::npos) << Screen();
}

TEST_F(JourneyRobustnessTest, AHangupKeepsTheModifiedDocument) {
    Write("a.txt", "first\nsecond\n");
    Write("b.txt", "other\n");
    Start("a.txt b.txt");
    Keys({"Down", "End"});
    Type(" changed");
    EXPECT_TRUE(Shows("second changed"));
    ASSERT_EQ(kill(Pid(), SIGHUP), 0);
    EXPECT_EQ(ExitStatus(), 128 + SIGHUP);
    EXPECT_EQ(Read("a.txt!"), "first\nsecond changed\n");
    EXPECT_FALSE(Exists("b.txt!")) << "b.txt was not modified";
    EXPECT_EQ(Read("a.txt"), "first\nsecond\n");
    EXPECT_NE(Read("err").find(Path("a.txt!")), std::string::npos) << Read("err");
    EXPECT_TRUE(TerminalIsSane());
    EXPECT_EQ(Modes(), "alternate=0 keypad=0 cursor=1 mouse=0");
}

}  // namespace
}  // namespace journey
