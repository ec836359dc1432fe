// The program entry through tmux: the command line, redirected input, the
// session kept in the INI file, the error lines and a hangup.
#include <signal.h>

#include <filesystem>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/ScratchDirectory.h"
#include "support/Tmux.h"

namespace {

namespace fs = std::filesystem;

class EntryE2ETest : public ::testing::Test, protected ScratchDirectory {
protected:
    EntryE2ETest() : ScratchDirectory("k-e2e-entry") {}
    void SetUp() override { ini_ = Path("k.ini"); }

    // Starts k in the test's directory with `arguments` (already quoted for
    // sh) and its own INI file, standard input from `input` (a sh
    // redirection or pipe prefix) or the terminal. Standard error goes to the
    // file "err"; afterwards the terminal's settings go to "stty" and the
    // exit status to "status" (files, since tmux may drop a dying pane's last
    // output).
    void Start(const std::string& arguments, const std::string& input = "") {
        // TOVEK_INI counts only when it names an existing file.
        if (!fs::exists(ini_)) {
            Write("k.ini", "");
        }
        fs::remove(Path("status"));
        std::string k = "sh -c 'echo $$ > pid; exec \"$0\" \"$@\"' " + Tmux::Quote(K_BINARY) + " " + arguments;
        // The pause lets tmux settle the new pane before the program starts.
        std::string command = "sleep 0.2; cd " + Tmux::Quote(dir_.string()) +
                              " && export TOVEK_INI=" + Tmux::Quote(ini_) + " && " + input + k +
                              " 2>err; s=$?; stty -a > stty; " + "echo $s > status.new; mv status.new status";
        tmux_ = std::make_unique<Tmux>(command);
        ASSERT_TRUE(tmux_->Started());
    }

    // Waits for the program's end; its exit status.
    int Finish() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(Path("status")) && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(fs::exists(Path("status"))) << tmux_->Capture();
        return fs::exists(Path("status")) ? std::stoi(Read("status")) : -1;
    }

    // Whether the terminal was left in its line mode with echo and signals.
    ::testing::AssertionResult TerminalIsSane() const {
        std::string settings = " " + Read("stty");
        for (char& c : settings) {
            if (c == '\n' || c == ';') {
                c = ' ';
            }
        }
        settings += " ";
        for (const char* flag : {"icanon", "echo", "isig", "icrnl", "opost"}) {
            if (settings.find(std::string(" ") + flag + " ") == std::string::npos) {
                return ::testing::AssertionFailure() << flag << " is off: " << Read("stty");
            }
        }
        return ::testing::AssertionSuccess();
    }

    int Pid() const { return std::stoi(Read("pid")); }

    std::string ini_;
    std::unique_ptr<Tmux> tmux_;
};

TEST_F(EntryE2ETest, WithoutAFileTheUsageIsPrintedAfterTheScreenIsRestored) {
    struct Case {
        const char* arguments;
        const char* before;  // printed ahead of the usage text
    };
    static const Case cases[] = {
        {"", ""},
        {"-readonly", ""},
        {"-zz -nosavesettings", "Invalid option: -zz\n"},
        // Control bytes of an argument do not reach the terminal.
        {"\"$(printf '%s\\033[2J' -)\"", "Invalid option: -?[2J\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        Start(c.arguments);
        EXPECT_EQ(Finish(), 0);
        EXPECT_EQ(Read("err"), std::string(c.before) +
                                   "No file specified.\nusage: " K_BINARY
                                   " [-readonly] [-noreadonly] [-nosavesettings] [--help] [--version] FILE...\n");
        EXPECT_TRUE(TerminalIsSane());
        EXPECT_EQ(tmux_->Display("#{alternate_on}"), "0");
    }
}

TEST_F(EntryE2ETest, ReadOnlyOptionsApplyToTheFilesAfterThem) {
    Write("a.txt", "a");
    Write("b.txt", "b");
    Write("c.txt", "c");
    Start("a.txt -readonly b.txt -noreadonly c.txt");
    ASSERT_TRUE(tmux_->WaitFor("Alt+H"));
    for (int i = 0; i < 3; ++i) {
        tmux_->SendLiteral("X");
        tmux_->SendKeys({"M-n"});
    }
    tmux_->SendKeys({"M-x"});
    // b.txt refused the typing: two documents are modified.
    EXPECT_TRUE(tmux_->WaitFor("2 buffer has not been saved.  Exit [ynw]?")) << tmux_->Capture();
    tmux_->SendLiteral("y");
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(Read("a.txt"), "a");
    EXPECT_EQ(Read("b.txt"), "b");
}

TEST_F(EntryE2ETest, NoSaveSettingsLeavesTheIniFileByteForByte) {
    const std::string ini = "; mine\r\n[Editor Settings]\r\nTab Width=8\r\n\r\n[Editor Session]\r\nFile0001=" +
                            Path("old.txt") + "\r\nDefault Buffer=1\r\n";
    Write("k.ini", ini);
    Write("a.txt", "a");
    Start("a.txt -nosavesettings");
    ASSERT_TRUE(tmux_->WaitFor("Alt+H"));
    tmux_->SendKeys({"Down", "M-x"});
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(Read("k.ini"), ini);
}

TEST_F(EntryE2ETest, RedirectedInputIsReadAndTheCommandLineAndSessionIgnored) {
    Write("a.txt", "from a file");
    Write("input.txt", "redirected\r\nfrom a file\n");
    struct Case {
        const char* name;
        std::string input;
        const char* first;  // the first line shown
    };
    const Case cases[] = {
        {"a pipe", "printf 'piped\\r\\ntext\\n' | ", "piped"},
        {"a file", "< input.txt ", "redirected"},
        {"empty", "< /dev/null ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("k.ini", "[Editor Session]\nFile0001=" + Path("a.txt") + "\n");
        Start("a.txt -readonly -nosavesettings", c.input);
        ASSERT_TRUE(tmux_->WaitFor("Alt+H")) << tmux_->Capture();
        EXPECT_EQ(tmux_->Row(0), c.first);
        tmux_->SendKeys({"M-b"});
        EXPECT_TRUE(tmux_->WaitFor("   1 <input stream>")) << tmux_->Capture();
        EXPECT_EQ(tmux_->Capture().find("a.txt"), std::string::npos);
        tmux_->SendKeys({"Escape"});
        // A key right after Escape would make it Alt and that key.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        tmux_->SendLiteral("typed");  // writable: the options were ignored
        tmux_->SendKeys({"M-x"});
        EXPECT_TRUE(tmux_->WaitFor("1 buffer has not been saved")) << tmux_->Capture();
        tmux_->SendLiteral("y");
        EXPECT_EQ(Finish(), 0);
        // The rest of the command line was ignored, but "-nosavesettings"
        // still kept the saved session as it was.
        EXPECT_EQ(Read("k.ini"), "[Editor Session]\nFile0001=" + Path("a.txt") + "\n");
    }
}

TEST_F(EntryE2ETest, WildcardArgumentsLoadEveryMatchingFile) {
    Write("one.c", "1");
    Write("two.c", "2");
    Write("three.h", "3");
    fs::create_directories(Path("dir.c"));
    Start("'*.c' new.txt");
    ASSERT_TRUE(tmux_->WaitFor("Alt+H"));
    tmux_->SendKeys({"M-b"});
    EXPECT_TRUE(tmux_->WaitFor("   3 " + Path("new.txt"))) << tmux_->Capture();
    std::string screen = tmux_->Capture();
    EXPECT_NE(screen.find("   1 " + Path("one.c")), std::string::npos) << screen;
    EXPECT_NE(screen.find("   2 " + Path("two.c")), std::string::npos) << screen;
    EXPECT_EQ(screen.find("three.h"), std::string::npos);
    EXPECT_EQ(screen.find("dir.c"), std::string::npos);
    tmux_->SendKeys({"Escape", "M-x"});
    EXPECT_EQ(Finish(), 0);
    EXPECT_FALSE(fs::exists(Path("new.txt"))) << "nothing is written unasked";
}

TEST_F(EntryE2ETest, TheSessionIsWrittenAtTheEndAndRestoredWithPositions) {
    std::string lines;
    for (int i = 1; i <= 60; ++i) {
        lines += "line " + std::to_string(i) + "\n";
    }
    Write("a.txt", lines);
    Write("b.txt", lines);
    Start("a.txt b.txt");
    ASSERT_TRUE(tmux_->WaitFor("Alt+H"));
    tmux_->SendKeys({"Down", "Down", "Down", "Right", "Right"});
    ASSERT_TRUE(tmux_->WaitFor("Line: 4    Col: 3"));
    tmux_->SendKeys({"M-n"});
    ASSERT_TRUE(tmux_->WaitFor(Path("b.txt")));
    tmux_->SendKeys({"C-PgDn"});
    ASSERT_TRUE(tmux_->WaitFor("Line: 61"));
    tmux_->SendKeys({"M-x"});
    EXPECT_EQ(Finish(), 0);
    std::string ini = Read("k.ini");
    EXPECT_NE(ini.find("File0001=" + Path("a.txt")), std::string::npos) << ini;
    EXPECT_NE(ini.find("File0001 Pos=3 2 0 0"), std::string::npos) << ini;
    EXPECT_NE(ini.find("File0002=" + Path("b.txt")), std::string::npos) << ini;
    EXPECT_NE(ini.find("Default Buffer=2"), std::string::npos) << ini;

    Start("");
    ASSERT_TRUE(tmux_->WaitFor("Alt+H")) << tmux_->Capture();
    EXPECT_TRUE(tmux_->WaitFor("Line: 61")) << tmux_->Capture();
    EXPECT_NE(tmux_->Capture().find("line 60"), std::string::npos);
    tmux_->SendKeys({"M-n"});
    EXPECT_TRUE(tmux_->WaitFor("Line: 4    Col: 3")) << tmux_->Capture();
    EXPECT_EQ(tmux_->Row(0), "line 1");
    tmux_->SendKeys({"M-x"});
    EXPECT_EQ(Finish(), 0);
}

TEST_F(EntryE2ETest, AnInvalidTabWidthIsReportedOnStandardError) {
    Write("k.ini", "[Editor Settings]\nTab Width=81\n");
    Write("a.txt", "a");
    Start("a.txt");
    EXPECT_EQ(Finish(), 1);
    EXPECT_EQ(Read("err"), "Invalid parameter exception: Settings::Load: Editor Settings/Tab Width\n");
    EXPECT_TRUE(TerminalIsSane());
    EXPECT_EQ(Read("k.ini"), "[Editor Settings]\nTab Width=81\n");
}

TEST_F(EntryE2ETest, SignalsKeepModifiedDocumentsAndLeaveTheTerminalUsable) {
    struct Case {
        int signal;
        bool dumps;  // a hangup, a terminate and a crash all keep the work
    };
    static const Case cases[] = {{SIGHUP, true}, {SIGTERM, true}, {SIGSEGV, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        Write("a.txt", "a\n");
        Write("b.txt", "b\n");
        fs::remove(Path("a.txt!"));
        Start("-nosavesettings a.txt b.txt");
        ASSERT_TRUE(tmux_->WaitFor("Alt+H"));
        tmux_->SendLiteral("X");
        ASSERT_TRUE(tmux_->WaitFor("Xa"));
        ASSERT_EQ(kill(Pid(), c.signal), 0);
        EXPECT_EQ(Finish(), 128 + c.signal);
        EXPECT_EQ(fs::exists(Path("a.txt!")), c.dumps);
        if (c.dumps) {
            EXPECT_EQ(Read("a.txt!"), "Xa\n");
            EXPECT_NE(Read("err").find("dumped"), std::string::npos) << Read("err");
        }
        EXPECT_FALSE(fs::exists(Path("b.txt!")));
        EXPECT_EQ(Read("a.txt"), "a\n");
        EXPECT_TRUE(TerminalIsSane());
        EXPECT_EQ(tmux_->Display("#{alternate_on}"), "0");
    }
}

}  // namespace
