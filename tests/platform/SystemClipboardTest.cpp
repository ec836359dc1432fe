/*
 * Runs the clipboard against small shell scripts posing as helper programs and checks which
 * provider took the text, then tests the child process runner by itself. Two inputs steer the
 * clipboard: variables, which it asks for through a lookup into the fixture's map, and programs,
 * which are found through the real PATH. The state directory is set in that map, so the fallback
 * file stays inside the scratch directory. Each test fills the map before it builds a clipboard.
 */
#include "platform/ChildProcess.h"
#include "platform/SystemClipboard.h"
#include "support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

// A scratch directory with fake helper programs put first in PATH.
class ClipboardTest : public ::testing::Test, public ScratchDirectory {
protected:
    ClipboardTest() : ScratchDirectory("k-clip") {}
    void SetUp() override {
        fs::create_directories(root_ / "bin");
        oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        // Being first, the scripts hide installed programs of the same name, while the old entries
        // keep cat and sleep within the scripts' reach.
        setenv("PATH", ((root_ / "bin").string() + ":" + oldPath_).c_str(), 1);
        env_["XDG_STATE_HOME"] = (root_ / "state").string();
    }
    void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }

    void FakeProgram(const std::string& name, const std::string& body) {
        fs::path path = root_ / "bin" / name;
        // The unnamed stream closes at the end of this statement, so the script is completely
        // written before it can run; a file still open for writing cannot be executed.
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(path, fs::perms::owner_all);
    }

    SystemClipboard Clipboard() {
        // The lookup holds the fixture's pointer, so a clipboard must not outlive the test. An
        // unset name gives nullopt, which differs from a variable set to an empty string.
        return SystemClipboard([this](const std::string& name) -> std::optional<std::string> {
            auto found = env_.find(name);
            if (found == env_.end())
                return std::nullopt;
            return found->second;
        });
    }

    const fs::path root_ = dir_;
    std::string oldPath_;
    std::map<std::string, std::string> env_;
};

TEST_F(ClipboardTest, FileProviderRoundTripsWhenNothingElseIsThere) {
    SystemClipboard clipboard = Clipboard();
    EXPECT_FALSE(clipboard.Paste().has_value());
    ASSERT_TRUE(clipboard.Copy("two\nlines é\n"));
    EXPECT_EQ(clipboard.LastProvider(), "file");
    EXPECT_EQ(clipboard.ClipboardFilePath(), (root_ / "state" / "k" / "clipboard").string());

    // This object never saw the copy, so the text can only have come through the file.
    SystemClipboard another = Clipboard();  // a second k session
    EXPECT_EQ(another.Paste().value_or("<none>"), "two\nlines é\n");
}

TEST_F(ClipboardTest, X11HelperIsUsedWhenDisplayIsSet) {
    std::string store = (root_ / "x11-store").string();
    // "$*" joins the arguments into one word, and the script stores its input for -in or prints
    // the store for -out.
    FakeProgram("xclip", "case \"$*\" in *-in*) cat > '" + store + "' ;; *-out*) cat '" + store + "' ;; esac");
    env_["DISPLAY"] = ":9";
    SystemClipboard clipboard = Clipboard();
    ASSERT_TRUE(clipboard.Copy("from k"));
    EXPECT_EQ(clipboard.LastProvider(), "xclip");
    EXPECT_EQ(clipboard.Paste().value_or("<none>"), "from k");
    EXPECT_EQ(clipboard.LastProvider(), "xclip");
    EXPECT_FALSE(fs::exists(clipboard.ClipboardFilePath())) << "a working provider leaves the file alone";
}

TEST_F(ClipboardTest, FailingOrHangingHelpersFallThroughToTheNextProvider) {
    FakeProgram("wl-copy", "exit 1");
    FakeProgram("wl-paste", "exit 1");
    FakeProgram("xclip", "sleep 30");  // must be killed at the time limit
    FakeProgram("xsel", "exit 2");
    // With both display variables set, the copy has to get past failing Wayland and X11 helpers
    // before it reaches the file.
    env_["WAYLAND_DISPLAY"] = "wayland-0";
    env_["DISPLAY"] = ":9";
    SystemClipboard clipboard = Clipboard();
    ASSERT_TRUE(clipboard.Copy("kept"));
    EXPECT_EQ(clipboard.LastProvider(), "file");
}

TEST_F(ClipboardTest, TerminalCopyIsBackedByTheFile) {
    std::string sent;
    SystemClipboard clipboard = Clipboard();
    clipboard.SetTerminalCopy([&sent](const std::string& text) {
        sent = text;
        return true;
    });
    ASSERT_TRUE(clipboard.Copy("osc"));
    EXPECT_EQ(clipboard.LastProvider(), "osc52");
    EXPECT_EQ(sent, "osc");
    // The callback can only send, so the text pasted here must come from the copy kept in the
    // file.
    EXPECT_EQ(clipboard.Paste().value_or("<none>"), "osc");
}

TEST(ChildProcessTest, LargeInputAndOutputDoNotDeadlock) {
    ChildOptions options;
    // These 3 MiB are far more than a pipe holds. cat writes while it reads, so a parent that sent
    // everything before reading would block, with cat blocked too.
    options.input.assign(3 << 20, 'x');
    options.captureOutput = true;
    ChildResult result = RunChild({"cat"}, options);
    ASSERT_TRUE(result.Succeeded());
    EXPECT_EQ(result.output.size(), options.input.size());
}

TEST(ChildProcessTest, MissingProgramAndExitStatusAreReported) {
    EXPECT_FALSE(RunChild({"k-no-such-program"}, {}).started);
    ChildResult result = RunChild({"false"}, {});
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(result.exitStatus, 1);
}

TEST(ChildProcessTest, EndlessOutputAndAHangingHelperAreStopped) {
    ChildOptions options;
    options.captureOutput = true;
    options.outputLimit = 1 << 20;
    // The limit of 1048576 bytes is reached long before this minute is over, so the stop is due to
    // the output and not to the time.
    options.timeoutMilliseconds = 60000;
    ChildResult flood = RunChild({"yes"}, options);
    EXPECT_TRUE(flood.started);
    EXPECT_TRUE(flood.overflowed);
    // Output over the limit is dropped whole, not handed back cut short.
    EXPECT_TRUE(flood.output.empty());
    EXPECT_FALSE(flood.Succeeded());

    options.outputLimit = 0;
    options.input = "never read";
    options.timeoutMilliseconds = 100;
    ChildResult stuck = RunChild({"sleep", "30"}, options);
    EXPECT_TRUE(stuck.started);
    EXPECT_TRUE(stuck.timedOut);
    // A child killed at the time limit has no exit status of its own, so -1 is reported.
    EXPECT_EQ(stuck.exitStatus, -1);
    EXPECT_FALSE(stuck.Succeeded());
}

}  // namespace
