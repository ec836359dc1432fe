// Journey: the mouse through tmux. The pane gets the SGR reports a terminal
// would send for clicks, drags and the wheel; the mouse modes are on while
// k runs and off after every way out.
#include <signal.h>

#include "JourneyFixture.h"

namespace journey {
namespace {

class JourneyMouseTest : public JourneyTest {
protected:
    // An SGR report for the cell (x, y), both 0-based.
    static std::string Report(int code, int x, int y, bool release = false) {
        return "\x1b[<" + std::to_string(code) + ";" + std::to_string(x + 1) + ";" + std::to_string(y + 1) +
               (release ? "m" : "M");
    }
    void Send(const std::string& bytes) const { tmux_->SendLiteral(bytes); }
    std::string MouseModes() const {
        return tmux_->Display(
            "button=#{mouse_button_flag} sgr=#{mouse_sgr_flag} any=#{mouse_any_flag} "
            "standard=#{mouse_standard_flag} all=#{mouse_all_flag}");
    }
    static constexpr const char* modesOff = "button=0 sgr=0 any=0 standard=0 all=0";

    static std::string Lines(int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "line " + std::to_string(i) + "\n";
        return text;
    }
};

TEST_F(JourneyMouseTest, ClickDragWordAndWheelInTheText) {
    Write("a.txt", "the quick brown fox\nsecond line\n" + Lines(60));
    Launch launch;
    launch.arguments = "a.txt";
    launch.after = "exec cat -v";
    Start(launch);
    EXPECT_EQ(MouseModes(), "button=1 sgr=1 any=1 standard=0 all=0");

    // A click right of the line's end: the caret goes there.
    Send(Report(0, 30, 1) + Report(0, 30, 1, true));
    EXPECT_TRUE(At(2, 31));
    // A drag from "quick" to "brown" marks the block; Del deletes it.
    Send(Report(0, 4, 0) + Report(32, 7, 0) + Report(32, 10, 0) + Report(0, 10, 0, true));
    EXPECT_TRUE(At(1, 11));
    Keys({"DC"});
    EXPECT_TRUE(Shows("the rown fox\n"));
    // A double click on "fox" marks the word (both presses arrive together).
    Send(Report(0, 10, 0) + Report(0, 10, 0, true) + Report(0, 10, 0) + Report(0, 10, 0, true));
    Keys({"DC"});
    Settle();
    EXPECT_EQ(Row(0), "the rown");
    // The wheel: three lines a step, the caret stays in the window.
    Send(Report(65, 5, 5) + Report(65, 5, 5));
    EXPECT_TRUE(Shows("line 4\nline 5\n"));
    EXPECT_EQ(Row(0), "line 4");
    EXPECT_TRUE(Shows("Line: 7    Col: ")) << "the caret left the top and stays on the first row";
    // A click on the bottom line does nothing.
    Send(Report(0, 10, 24) + Report(0, 10, 24, true));
    Settle();
    EXPECT_TRUE(Shows("Line: 7    Col: "));

    EXPECT_EQ(Exit('y'), 0);
    EXPECT_EQ(Read("a.txt"), "the quick brown fox\nsecond line\n" + Lines(60));
    EXPECT_TRUE(TerminalIsSane());
    // The modes are off: a click in the pane would reach cat as nothing, and
    // reports sent anyway are plain text to it.
    EXPECT_EQ(MouseModes(), modesOff);
    Send(Report(0, 1, 1));
    Keys({"Enter"});
    EXPECT_TRUE(Shows("^[[<0;2;2M\n")) << "cat sees the bytes as they came, nothing asked for more";
}

TEST_F(JourneyMouseTest, AClickInTheBufferListChoosesTheBuffer) {
    Write("a.txt", "alpha\n");
    Write("b.txt", "beta\n");
    Start("a.txt b.txt");
    Keys({"M-b"});
    EXPECT_TRUE(Shows("   1 " + Path("a.txt")));
    Send(Report(0, 8, 1) + Report(0, 8, 1, true));
    EXPECT_TRUE(Shows("beta"));
    EXPECT_EQ(Row(0), "beta");
    EXPECT_EQ(Exit(), 0);
}

TEST_F(JourneyMouseTest, ADoubleClickInTheFileChooserOpensTheEntry) {
    Write("a.txt", "alpha\n");
    Write("notes.txt", "hello notes\n");
    Start("a.txt");
    Keys({"M-e"});
    EXPECT_TRUE(Shows("File: "));
    Keys({"Tab"});
    ASSERT_TRUE(Shows("  notes.txt"));
    int row = -1;
    for (int y = 1; y < 24 && row < 0; ++y)
        if (Row(y) == "  notes.txt")
            row = y;
    ASSERT_GT(row, 0) << Screen();
    // One click selects; the bottom line and the header do nothing.
    Send(Report(0, 4, 24) + Report(0, 4, 24, true) + Report(0, 4, 0) + Report(0, 4, 0, true));
    Send(Report(0, 4, row) + Report(0, 4, row, true) + Report(0, 4, row) + Report(0, 4, row, true));
    EXPECT_TRUE(Shows("File: " + Path("notes.txt")));
    Keys({"Enter"});
    EXPECT_TRUE(Shows("hello notes"));
    EXPECT_EQ(Exit(), 0);
}

TEST_F(JourneyMouseTest, WithTheSettingOffNothingIsAskedAndAStopSwitchesTheModesOff) {
    Write("k.ini", "[Editor Settings]\nMouse=0\n");
    Write("a.txt", "alpha\n");
    Start("a.txt");
    EXPECT_EQ(MouseModes(), modesOff);
    EXPECT_EQ(Exit(), 0);

    Write("k.ini", "");
    Start("a.txt");
    EXPECT_EQ(MouseModes(), "button=1 sgr=1 any=1 standard=0 all=0");
    ASSERT_EQ(kill(Pid(), SIGTERM), 0);
    EXPECT_EQ(ExitStatus(), 128 + SIGTERM);
    EXPECT_EQ(MouseModes(), modesOff);
}

}  // namespace
}  // namespace journey
