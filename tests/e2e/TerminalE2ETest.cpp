// The real terminal layer in tmux: the alternate screen, glyphs, attributes
// and title arrive, keys arrive as decoded records, and the terminal is put
// back as it was, also when the program is ended by a signal.

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/Files.h"
#include "support/ScratchDirectory.h"
#include "support/Tmux.h"

namespace {

const std::string probe = K_PROGRAM_term_probe;

using support::ReadFile;

class TerminalE2E : public ::testing::Test, public ScratchDirectory {
protected:
    TerminalE2E() : ScratchDirectory("k-term") {}

    // The probe inside a shell that notes the terminal settings before and
    // after it and then echoes what is typed, so that modes left switched on
    // would show.
    std::string Command(const std::string& arguments = "") const {
        // A sanitizer keeps the fault signals to itself unless told otherwise.
        return "echo BEFORE-MARK; stty -g > " + directory_ + "/before; ASAN_OPTIONS=allow_user_segv_handler=1 " +
               probe + " " + arguments + "; echo EXIT=$?; stty -g > " + directory_ + "/after; exec cat -v";
    }

    const std::string directory_ = dir_.string();
};

TEST_F(TerminalE2E, ScreenKeysAndRestore) {
    Tmux tmux(Command());
    ASSERT_TRUE(tmux.Started());
    ASSERT_TRUE(tmux.WaitFor("K-PROBE 80x25")) << tmux.Capture();

    // The alternate screen, with the user's screen kept away.
    EXPECT_EQ("1", tmux.Display("#{alternate_on}"));
    EXPECT_EQ(std::string::npos, tmux.Capture().find("BEFORE-MARK"));
    EXPECT_EQ("1", tmux.Display("#{keypad_flag}"));
    // Controls as code page 437 glyphs, characters as UTF-8, marked cells
    // as the replacement glyph.
    EXPECT_EQ("glyphs:☺☻│─█é←•♪日\xEF\xBF\xBD\xEF\xBF\xBDx", tmux.Row(1));
    // Block in reverse video, highlight in colours of its own, others in the 16 colours.
    const std::string attributes = tmux.Row(2, true);
    EXPECT_NE(std::string::npos, attributes.find("\x1b[7mblock")) << attributes;
    EXPECT_NE(std::string::npos, attributes.find("\x1b[30m\x1b[103mhighlight")) << attributes;
    EXPECT_NE(std::string::npos, attributes.find("\x1b[93m\x1b[44mcolour")) << attributes;
    // The title, with its control characters taken out.
    EXPECT_EQ("probe ]2;eviltitle", tmux.Display("#{pane_title}"));

    struct Case {
        const char* key;  // in tmux's notation
        const char* record;
    };
    static const Case cases[] = {
        {"F5", "key vk=74 ch=00 st=000"},      {"S-F5", "key vk=74 ch=00 st=010"},
        {"C-F5", "key vk=74 ch=00 st=008"},    {"F6", "key vk=75 ch=00 st=000"},
        {"S-F6", "key vk=75 ch=00 st=010"},    {"Home", "key vk=24 ch=00 st=100"},
        {"End", "key vk=23 ch=00 st=100"},     {"C-Home", "key vk=24 ch=00 st=108"},
        {"C-End", "key vk=23 ch=00 st=108"},   {"PPage", "key vk=21 ch=00 st=100"},
        {"NPage", "key vk=22 ch=00 st=100"},   {"C-PPage", "key vk=21 ch=00 st=108"},
        {"C-NPage", "key vk=22 ch=00 st=108"}, {"Up", "key vk=26 ch=00 st=100"},
        {"Down", "key vk=28 ch=00 st=100"},    {"Left", "key vk=25 ch=00 st=100"},
        {"Right", "key vk=27 ch=00 st=100"},   {"C-Right", "key vk=27 ch=00 st=108"},
        {"C-Left", "key vk=25 ch=00 st=108"},  {"DC", "key vk=2E ch=00 st=100"},
        {"IC", "key vk=2D ch=00 st=100"},      {"C-IC", "key vk=2D ch=00 st=108"},
        {"S-IC", "key vk=2D ch=00 st=110"},    {"M-a", "key vk=41 ch=61 st=002"},
        {"M-x", "key vk=58 ch=78 st=002"},     {"M--", "key vk=BD ch=2D st=002"},
        {"C--", "key vk=BD ch=2D st=008"},     {"C-y", "key vk=59 ch=19 st=008"},
        {"C-z", "key vk=5A ch=1A st=008"},     {"C-x", "key vk=58 ch=18 st=008"},
        {"C-c", "key vk=43 ch=03 st=008"},     {"C-v", "key vk=56 ch=16 st=008"},
        {"C-s", "key vk=53 ch=13 st=008"},     {"C-\\", "key vk=DC ch=1C st=008"},
        {"Escape", "key vk=1B ch=1B st=000"},  {"Tab", "key vk=09 ch=09 st=000"},
        {"BTab", "key vk=09 ch=09 st=010"},    {"BSpace", "key vk=08 ch=08 st=000"},
        {"Enter", "key vk=0D ch=0D st=000"},   {"KP-", "key vk=6D ch=2D st=000"},
        {"KP+", "key vk=6B ch=2B st=000"},     {"KP*", "key vk=6A ch=2A st=000"},
        {"KPEnter", "key vk=0D ch=0D st=100"}, {"-", "key vk=BD ch=2D st=000"},
        {"A", "key vk=41 ch=41 st=010"},       {"é", "key vk=00 ch=E9 st=000"},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        tmux.SendKeys({c.key});
        const std::string line = std::to_string(++serial) + ": " + c.record;
        EXPECT_TRUE(tmux.WaitFor(line, 2000)) << tmux.Capture();
    }
    // A paste is one record, in UTF-8 as it came, never keys.
    tmux.Paste("one\ntwo \xc3\xa9\xe2\x82\xac");
    EXPECT_TRUE(tmux.WaitFor(std::to_string(++serial) + ": paste 13: 6F 6E 65 0D 74 77 6F 20 C3 A9 E2 82 AC", 2000))
        << tmux.Capture();
    // Mouse reports, once asked for, are records of their own.
    tmux.SendLiteral("\x1b[<0;3;4M\x1b[<0;3;4m");
    EXPECT_TRUE(tmux.WaitFor(std::to_string(++serial) + ": mouse 0 button 0 at 2,3 st=000", 2000)) << tmux.Capture();
    EXPECT_TRUE(tmux.WaitFor(std::to_string(++serial) + ": mouse 1 button 0 at 2,3 st=000", 2000)) << tmux.Capture();

    tmux.SendKeys({"q"});
    ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Capture();
    // The user's screen is back, and every mode is off again.
    EXPECT_EQ("0", tmux.Display("#{alternate_on}"));
    EXPECT_EQ("0", tmux.Display("#{keypad_flag}"));
    EXPECT_EQ("1", tmux.Display("#{cursor_flag}"));
    EXPECT_EQ("0 0 0", tmux.Display("#{mouse_button_flag} #{mouse_sgr_flag} #{mouse_any_flag}"));
    const std::string screen = tmux.Capture();
    EXPECT_EQ(0u, screen.find("BEFORE-MARK\nprobe done\nEXIT=0")) << screen;
    EXPECT_EQ(std::string::npos, tmux.Display("#{pane_title}").find("probe"));
    ASSERT_TRUE(tmux.WaitFor("EXIT=0"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string before = ReadFile(directory_ + "/before");
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(before, ReadFile(directory_ + "/after"));
    // With the keypad, bracketed paste and extended keys still on, these
    // would reach cat as escape sequences.
    tmux.SendKeys({"KP-", "C--"});
    tmux.Paste("zz");
    tmux.SendKeys({"Enter"});
    EXPECT_TRUE(tmux.WaitFor("-^_zz", 2000)) << tmux.Capture();
    EXPECT_EQ(std::string::npos, tmux.Capture().find("^["));
}

TEST_F(TerminalE2E, TerminateSignalRestoresTheTerminal) {
    Tmux tmux(Command());
    ASSERT_TRUE(tmux.Started());
    ASSERT_TRUE(tmux.WaitFor("K-PROBE")) << tmux.Capture();
    const std::string row = tmux.Row(3);
    ASSERT_EQ(0u, row.find("pid "));
    const pid_t pid = std::stoi(row.substr(4));
    ASSERT_EQ(0, kill(pid, SIGTERM));
    ASSERT_TRUE(tmux.WaitFor("EXIT=143")) << tmux.Capture();
    EXPECT_EQ("0", tmux.Display("#{alternate_on}"));
    EXPECT_EQ("0", tmux.Display("#{keypad_flag}"));
    EXPECT_EQ("0 0 0", tmux.Display("#{mouse_button_flag} #{mouse_sgr_flag} #{mouse_any_flag}"));
    EXPECT_NE(std::string::npos, tmux.Capture().find("BEFORE-MARK"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ReadFile(directory_ + "/before"), ReadFile(directory_ + "/after"));
}

TEST_F(TerminalE2E, AbnormalEndsRestoreTheTerminal) {
    struct Case {
        const char* name;
        const char* key;
    };
    static const Case cases[] = {{"abort", "!"}, {"uncaught exception", "$"}, {"fault signal", "#"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tmux tmux(Command());
        ASSERT_TRUE(tmux.Started());
        ASSERT_TRUE(tmux.WaitFor("K-PROBE")) << tmux.Capture();
        EXPECT_EQ("1 1", tmux.Display("#{mouse_button_flag} #{mouse_sgr_flag}"));
        tmux.SendKeys({c.key});
        ASSERT_TRUE(tmux.WaitFor("EXIT=")) << tmux.Capture();
        EXPECT_EQ(std::string::npos, tmux.Capture().find("EXIT=0"));
        EXPECT_EQ("0", tmux.Display("#{alternate_on}"));
        EXPECT_EQ("0", tmux.Display("#{keypad_flag}"));
        EXPECT_EQ("0 0 0", tmux.Display("#{mouse_button_flag} #{mouse_sgr_flag} #{mouse_any_flag}"));
        EXPECT_NE(std::string::npos, tmux.Capture().find("BEFORE-MARK"));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(ReadFile(directory_ + "/before"), ReadFile(directory_ + "/after"));
    }
}

TEST_F(TerminalE2E, RedrawsStayInStep) {
    Tmux tmux(Command("flood"));
    ASSERT_TRUE(tmux.Started());
    ASSERT_TRUE(tmux.WaitFor("K-PROBE")) << tmux.Capture();
    for (int i = 1; i <= 30; ++i)
        tmux.SendLiteral(i % 2 ? "x" : "y");
    ASSERT_TRUE(tmux.WaitFor("30: key")) << tmux.Capture();
    ASSERT_TRUE(tmux.WaitForStable());
    // After 30 records the right half is all 'A' + 30 % 26.
    const std::string screen = tmux.Capture();
    std::istringstream rows(screen);
    std::string line;
    for (int y = 0; y < 24 && std::getline(rows, line); ++y) {
        SCOPED_TRACE(y);
        ASSERT_GE(line.size(), 80u) << line;
        EXPECT_EQ(std::string(40, 'E'), line.substr(line.size() - 40));
    }
    tmux.SendKeys({"q"});
    EXPECT_TRUE(tmux.WaitFor("EXIT=0"));
}

TEST_F(TerminalE2E, ResizeArrivesAsARecord) {
    Tmux tmux(Command());
    ASSERT_TRUE(tmux.Started());
    ASSERT_TRUE(tmux.WaitFor("K-PROBE")) << tmux.Capture();
    tmux.Run("resize-window -x 90 -y 25");
    EXPECT_TRUE(tmux.WaitFor("1: resize")) << tmux.Capture();
    tmux.SendKeys({"q"});
    EXPECT_TRUE(tmux.WaitFor("EXIT=0"));
}

TEST(TerminalOpen, FailsWhenOutputIsNoTerminal) {
    char pattern[] = "/tmp/k-term-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string directory = pattern;
    const int status = std::system((probe + " > " + directory + "/out 2> " + directory + "/err < /dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(3, WEXITSTATUS(status));
    EXPECT_EQ("tcgetattr failed, error code 25.\n", ReadFile(directory + "/err"));
    EXPECT_EQ("", ReadFile(directory + "/out"));
    std::system(("rm -rf " + directory).c_str());
}

}  // namespace
