// Faults from outside, through tmux: too little memory while opening and
// editing a large file and at start-up, a file-size limit with its signal
// left at the default, the terminal going away (the tmux server killed, with
// and without the hangup signal), and a clipboard helper that never answers.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "KRunFixture.h"

namespace {

namespace fs = std::filesystem;

class FaultsE2ETest : public KRunFixture {
protected:
    FaultsE2ETest() : KRunFixture("k-e2e-faults") {}
    // A text file of `lines` lines of 64 bytes each.
    void WriteLines(const std::string& name, int lines) const {
        std::ofstream out(Path(name), std::ios::binary);
        std::string line(63, 'x');
        line += '\n';
        for (int i = 0; i < lines; ++i) {
            std::string number = std::to_string(i);
            line.replace(0, number.size(), number);
            out << line;
        }
    }

    // Whether every clipboard helper that wrote its process id to "helpers"
    // has ended.
    ::testing::AssertionResult HelpersGone() const {
        std::ifstream in(Path("helpers"));
        int count = 0;
        for (pid_t pid; in >> pid; ++count) {
            if (ProcessRuns(pid)) {
                return ::testing::AssertionFailure() << "helper " << pid << " still runs";
            }
        }
        if (count == 0) {
            return ::testing::AssertionFailure() << "the helper was never started";
        }
        return ::testing::AssertionSuccess();
    }

    // Waits for the end of a paste whose clipboard could not be read: the
    // scrap keeps its contents (here none), and pasting those says so.
    bool WaitForFailedPaste() const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            const std::string message = Message();
            if (message == "Cannot get clipboard data." || message == "No scrap to insert.") {
                return true;
            }
            if (std::chrono::steady_clock::now() >= end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
};

// --- Memory ----------------------------------------------------------------

TEST_F(FaultsE2ETest, TooLittleMemoryAtStartUpEndsWithTheEntrysErrorLine) {
    const std::string binary = UnsanitizedBinary();
    if (binary.empty()) {
        GTEST_SKIP() << NoReleaseBinary;
    }
    struct Case {
        const char* name;
        bool hugeIni;
    };
    static const Case cases[] = {{"a document too large", false}, {"an INI file too large", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(Path("status"));
        if (c.hugeIni) {
            Write("k.ini", "[Editor Settings]\nTab Width=8\n");
            fs::resize_file(Path("k.ini"), uintmax_t{600} << 20);  // a sparse 600 MB
            Write("big.txt", "small\n");
        } else {
            Write("k.ini", "");
            WriteLines("big.txt", 1'500'000);  // 96 MB, beyond the limit on its own
        }
        Start("big.txt", "ulimit -v 60000; ", "", binary);
        EXPECT_EQ(Finish(), 1) << tmux_->CaptureWithHistory();
        const std::string err = Read("err");
        EXPECT_EQ(err.rfind("Memory exception: ", 0), 0u) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
        EXPECT_TRUE(TerminalIsSane());
        EXPECT_EQ(tmux_->Display("#{alternate_on}"), "0");
        EXPECT_FALSE(fs::exists(Path("big.txt!")));
        if (c.hugeIni) {
            EXPECT_EQ(fs::file_size(Path("k.ini")), uintmax_t{600} << 20) << "the INI file is left alone";
        }
    }
}

TEST_F(FaultsE2ETest, TooLittleMemoryToOpenAFileIsAMessageAndEditingGoesOn) {
    const std::string binary = UnsanitizedBinary();
    if (binary.empty()) {
        GTEST_SKIP() << NoReleaseBinary;
    }
    WriteLines("big.txt", 1'500'000);
    Write("small.txt", "small\n");
    StartAndWait("small.txt", "ulimit -v 60000; ", "", binary);
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        tmux_->SendKeys({"M-e"});
        ASSERT_TRUE(tmux_->WaitFor("File: ")) << tmux_->Capture();
        tmux_->SendLiteral("big.txt");
        tmux_->SendKeys({"Enter"});
        ASSERT_TRUE(tmux_->WaitFor("Out of memory.", 20000)) << tmux_->Capture();
        EXPECT_EQ(Message(), "Out of memory.");
        ASSERT_TRUE(tmux_->WaitForStable());
        EXPECT_EQ(tmux_->Row(0), "small") << "the small document is still shown";
    }
    // The half-read document is gone again: the next buffer is this one.
    tmux_->SendKeys({"M-n", "M-f"});
    ASSERT_TRUE(tmux_->WaitFor("small.txt")) << tmux_->Capture();
    tmux_->SendLiteral("more ");
    ASSERT_TRUE(tmux_->WaitFor("more small")) << tmux_->Capture();
    tmux_->SendKeys({"M-w"});
    ASSERT_TRUE(tmux_->WaitFor("Write successful.")) << tmux_->Capture();
    EXPECT_EQ(Read("small.txt"), "more small\n");
    Leave(false);
}

TEST_F(FaultsE2ETest, TooLittleMemoryWhileEditingALargeFileIsAMessageAndEditingGoesOn) {
    const std::string binary = UnsanitizedBinary();
    if (binary.empty()) {
        GTEST_SKIP() << NoReleaseBinary;
    }
    WriteLines("big.txt", 500'000);  // 32 MB: it fits, a few copies of it do not
    StartAndWait("big.txt", "ulimit -v 150000; ", "", binary);
    // The whole text as a block of lines into the scrap, then pasted until
    // the memory runs out.
    tmux_->SendKeys({"M-l", "C-PageDown", "KP+"});
    ASSERT_TRUE(tmux_->WaitForStable(300, 20000));
    bool failed = Message() == "Out of memory.";
    for (int paste = 0; paste < 10 && !failed; ++paste) {
        tmux_->SendKeys({"IC"});
        ASSERT_TRUE(tmux_->WaitForStable(300, 20000));
        failed = Message() == "Out of memory.";
    }
    ASSERT_TRUE(failed) << "the memory never ran out: " << tmux_->Capture();
    // Editing goes on: undo what can be undone, type, and write a copy.
    for (int undo = 0; undo < 12; ++undo) {
        tmux_->SendKeys({"M-u"});
    }
    ASSERT_TRUE(tmux_->WaitForStable(300, 20000));
    tmux_->SendKeys({"C-PageUp"});
    tmux_->SendLiteral("TYPED");
    ASSERT_TRUE(tmux_->WaitFor("TYPED0x")) << tmux_->Capture();
    tmux_->SendKeys({"Enter", "M-x"});
    ASSERT_TRUE(tmux_->WaitFor("Exit [ynw]?")) << tmux_->Capture();
    tmux_->SendLiteral("y");
    EXPECT_EQ(Finish(), 0) << tmux_->CaptureWithHistory();
    EXPECT_EQ(Read("err"), "");
    EXPECT_TRUE(TerminalIsSane());
}

TEST_F(FaultsE2ETest, WithMemoryUsedUpTheDocumentCanStillBeWrittenAndKLeft) {
    const std::string binary = UnsanitizedBinary();
    if (binary.empty()) {
        GTEST_SKIP() << NoReleaseBinary;
    }
    WriteLines("big.txt", 500'000);
    StartAndWait("big.txt", "ulimit -v 150000; ", "", binary);
    // Every "x" becomes 80 characters: the text grows until no memory is
    // left, and stays that large.
    tmux_->SendKeys({"F6"});
    ASSERT_TRUE(tmux_->WaitFor("Search: ")) << tmux_->Capture();
    tmux_->SendLiteral("x");
    tmux_->SendKeys({"Enter"});
    ASSERT_TRUE(tmux_->WaitFor("Replacement: ")) << tmux_->Capture();
    tmux_->SendLiteral(std::string(80, 'y'));
    tmux_->SendKeys({"Enter"});
    ASSERT_TRUE(tmux_->WaitFor("Change [")) << tmux_->Capture();
    tmux_->SendLiteral("g");
    ASSERT_TRUE(tmux_->WaitFor("Out of memory.", 60000)) << tmux_->Capture();

    tmux_->SendKeys({"M-w"});
    ASSERT_TRUE(tmux_->WaitFor("Write", 20000)) << tmux_->Capture();
    EXPECT_EQ(Message(), "Write successful.");
    tmux_->SendKeys({"M-x"});
    ASSERT_TRUE(tmux_->WaitFor("Exit [ynw]?", 5000) || tmux_->WaitFor("K-ENDED", 5000)) << tmux_->Capture();
    if (tmux_->Capture().find("Exit [ynw]?") != std::string::npos) {
        tmux_->SendLiteral("y");
    }
    EXPECT_EQ(Finish(), 0) << tmux_->CaptureWithHistory();
    EXPECT_EQ(Read("err"), "");
    EXPECT_FALSE(fs::exists(Path("big.txt!")));
    const std::string written = Read("big.txt");
    EXPECT_EQ(written.compare(0, 9, "0yyyyyyyy"), 0);
    EXPECT_GT(written.size(), size_t{32'000'000}) << "the translated text";
}

// --- File size -------------------------------------------------------------

TEST_F(FaultsE2ETest, AFileSizeLimitWithItsSignalAtTheDefaultOnlyFailsTheWrite) {
    std::string old;
    for (int i = 0; i < 4000; ++i) {
        old += "line " + std::to_string(i) + "\n";
    }
    Write("big.txt", old);
    // No trap: the limit's signal would end a program that left it alone.
    StartAndWait("big.txt", "ulimit -f 8; ");
    tmux_->SendLiteral("X");
    tmux_->SendKeys({"M-w"});
    ASSERT_TRUE(tmux_->WaitFor("Write failed!")) << tmux_->Capture();
    EXPECT_TRUE(Read("big.txt") == old) << "the old contents, byte for byte";
    tmux_->SendLiteral("Y");
    ASSERT_TRUE(tmux_->WaitFor("XYline 0")) << tmux_->Capture();
    Leave(true);
}

// --- The terminal going away -------------------------------------------------

TEST_F(FaultsE2ETest, TheTerminalGoingAwayDumpsEveryModifiedDocumentAndEndsK) {
    struct Case {
        const char* name;
        const char* limits;
        const char* key;     // pressed last, before the terminal goes
        const char* prompt;  // what the key shows
    };
    static const Case cases[] = {
        {"hangup", "", nullptr, nullptr},
        // With the hangup ignored, k learns from its input ending.
        {"input at end of file", "trap \"\" HUP; ", nullptr, nullptr},
        {"hangup during a question", "", "M-x", "Exit [ynw]?"},
        {"input at end of file during a prompt", "trap \"\" HUP; ", "M-e", "File: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"a.txt!", "b.txt!", "new.txt!", "pid"}) {
            fs::remove(Path(name));
        }
        Write("a.txt", "a\n");
        Write("b.txt", "b\n");
        StartAndWait("a.txt b.txt new.txt", c.limits);
        const pid_t pid = Pid();
        ASSERT_GT(pid, 0);
        tmux_->SendLiteral("X");
        ASSERT_TRUE(tmux_->WaitFor("Xa")) << tmux_->Capture();
        tmux_->SendKeys({"M-n", "M-n"});
        ASSERT_TRUE(tmux_->WaitFor("new.txt")) << tmux_->Capture();
        tmux_->SendLiteral("N");
        ASSERT_TRUE(tmux_->WaitFor("Col: 2")) << tmux_->Capture();
        if (c.key != nullptr) {
            tmux_->SendKeys({c.key});
            ASSERT_TRUE(tmux_->WaitFor(c.prompt)) << tmux_->Capture();
        }

        tmux_->Run("kill-server");
        EXPECT_TRUE(WaitUntilGone(pid, 2000)) << "k is still running";
        tmux_.reset();

        EXPECT_EQ(Read("a.txt!"), "Xa\n");
        EXPECT_EQ(Read("new.txt!"), "N");
        EXPECT_FALSE(fs::exists(Path("b.txt!"))) << "b.txt was not modified";
        EXPECT_EQ(Read("a.txt"), "a\n");
        EXPECT_FALSE(fs::exists(Path("new.txt")));
    }
}

// --- A clipboard helper that never answers ----------------------------------

// The environment for a fake X11 clipboard helper: it is asked first when
// DISPLAY is set, and no other provider but the clipboard file is offered.
std::string ClipboardEnvironment(const std::string& bin, const std::string& state) {
    const char* path = std::getenv("PATH");
    return "-u TMUX -u WAYLAND_DISPLAY DISPLAY=:97 " + Tmux::Quote("XDG_STATE_HOME=" + state) + " " +
           Tmux::Quote("PATH=" + bin + ":" + (path != nullptr ? path : "/usr/bin"));
}

TEST_F(FaultsE2ETest, AClipboardHelperThatHangsIsKilledAndEditingGoesOn) {
    fs::create_directories(dir_ / "bin");
    Write("bin/xclip", "#!/bin/sh\necho $$ >> " + Path("helpers") + "\nexec sleep 60\n");
    fs::permissions(Path("bin/xclip"), fs::perms::owner_all);
    Write("doc.txt", "first\nsecond\n");
    const std::string environment = ClipboardEnvironment(Path("bin"), Path("state"));
    StartAndWait("doc.txt", "", environment);

    // A paste with no other source: the clipboard cannot be read.
    const auto started = std::chrono::steady_clock::now();
    tmux_->SendKeys({"S-IC"});
    ASSERT_TRUE(WaitForFailedPaste()) << tmux_->Capture();
    const auto waited = std::chrono::steady_clock::now() - started;
    // Only the lower bound is a behaviour (a busy machine makes the wait
    // longer, never shorter); WaitForFailedPaste gives up on a hang.
    EXPECT_GT(waited, std::chrono::milliseconds(2500)) << "the helper was given its time";
    EXPECT_TRUE(HelpersGone());
    tmux_->SendLiteral("Z");
    ASSERT_TRUE(tmux_->WaitFor("Zfirst")) << tmux_->Capture();

    // A copy falls back to the clipboard file after the time limit, and a
    // paste reads it back from there.
    tmux_->SendKeys({"Down", "C-IC"});
    // k shows nothing new while it waits for the helper: watch the file.
    const auto copyEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(Path("state/k/clipboard")) && std::chrono::steady_clock::now() < copyEnd) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(fs::exists(Path("state/k/clipboard"))) << tmux_->Capture();
    EXPECT_EQ(Read("state/k/clipboard"), "second\n");
    tmux_->SendKeys({"Up", "Home", "S-IC"});
    ASSERT_TRUE(tmux_->WaitFor("Scrap inserted.", 10000)) << tmux_->Capture();
    EXPECT_EQ(tmux_->Row(0), "second");
    EXPECT_EQ(tmux_->Row(1), "Zfirst");
    EXPECT_TRUE(HelpersGone());
    Leave(true);
    EXPECT_EQ(Read("doc.txt"), "first\nsecond\n");
}

TEST_F(FaultsE2ETest, AClipboardHelperThatNeverStopsWritingIsCutOff) {
    fs::create_directories(dir_ / "bin");
    Write("bin/xclip", "#!/bin/sh\necho $$ >> " + Path("helpers") + "\nexec yes 'an endless clipboard'\n");
    fs::permissions(Path("bin/xclip"), fs::perms::owner_all);
    Write("doc.txt", "first\n");
    StartAndWait("doc.txt", "", ClipboardEnvironment(Path("bin"), Path("state")));
    const pid_t pid = Pid();
    tmux_->SendKeys({"S-IC"});
    ASSERT_TRUE(WaitForFailedPaste()) << tmux_->Capture();
    EXPECT_TRUE(HelpersGone());
    // Its output for the whole time limit would be gigabytes.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    long peakKb = -1;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            peakKb = std::stol(line.substr(6));
        }
    }
    EXPECT_GT(peakKb, 0);
    EXPECT_LT(peakKb, 1024 * 1024) << "peak memory in KB";
    tmux_->SendLiteral("Z");
    ASSERT_TRUE(tmux_->WaitFor("Zfirst")) << tmux_->Capture();
    Leave(true);
}

}  // namespace
