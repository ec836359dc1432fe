// Files that must never be lost, through the real binary: names that exist
// but cannot be read, the emergency dump's files and its report, saving as
// another user, on a full disk and under a file-size limit, and the signals
// that would end k.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "KRunFixture.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* NobodyNeedsRoot = "acting as another user needs root";

class SafetyE2ETest : public KRunFixture {
protected:
    SafetyE2ETest() : KRunFixture("k-e2e-safety") {}

    // k runs as nobody from now on; the directory is nobody's to traverse.
    void AsNobody() {
        runAs_ = "setpriv --reuid=nobody --regid=nogroup --clear-groups";
        fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }
    void GiveToNobody(const std::string& name) const {
        ASSERT_EQ(chown(Path(name).c_str(), 65534, 65534), 0);
    }
    mode_t ModeOf(const std::string& path) const {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }
    // Ends k with a signal and waits for its end.
    void Signal(int number) {
        const pid_t pid = Pid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, number), 0);
        EXPECT_TRUE(WaitUntilGone(pid, 5000)) << "k is still running";
    }
};

// --- Opening ---------------------------------------------------------------

TEST_F(SafetyE2ETest, AFileThatCannotBeReadIsRefusedWithItsReasonAndTheOthersOpen) {
    if (geteuid() != 0) {
        GTEST_SKIP() << NobodyNeedsRoot;
    }
    Write("good.txt", "good\n");
    Write("wo.txt", "secret text\n");
    fs::permissions(Path("wo.txt"), fs::perms::owner_read | fs::perms::owner_write);  // root's alone
    AsNobody();
    Start("good.txt wo.txt");
    // In place of the version: the refusal.
    ASSERT_TRUE(tmux_->WaitFor("Cannot open " + Path("wo.txt").substr(0, 20))) << tmux_->Capture();
    EXPECT_EQ(tmux_->Row(0), "good");
    tmux_->SendKeys({"M-n", "M-f"});
    ASSERT_TRUE(tmux_->WaitFor("good.txt")) << "only one document: " << tmux_->Capture();
    Leave(false);
    EXPECT_NE(Read("err").find("Cannot open " + Path("wo.txt") + ": Permission denied.\n"), std::string::npos)
        << Read("err");
    EXPECT_EQ(Read("wo.txt"), "secret text\n");
}

// --- The emergency dump ------------------------------------------------------

TEST_F(SafetyE2ETest, TheDumpReportCountsOnlyTheDumpsThatSucceeded) {
    Write("a.txt", "a\n");
    fs::permissions(Path("a.txt"), fs::perms::owner_read | fs::perms::owner_write);
    Write("a.txt!", "an earlier dump\n");
    fs::create_directories(dir_ / "sub");
    Write("blocker", "");  // where the state directory would be made
    StartAndWait("a.txt sub/new.txt", "", Tmux::Quote("XDG_STATE_HOME=" + Path("blocker")));
    tmux_->SendLiteral("X");
    ASSERT_TRUE(tmux_->WaitFor("Xa")) << tmux_->Capture();
    tmux_->SendKeys({"M-n"});
    ASSERT_TRUE(tmux_->WaitFor("new.txt")) << tmux_->Capture();
    tmux_->SendLiteral("N");
    ASSERT_TRUE(tmux_->WaitFor("Col: 2")) << tmux_->Capture();
    // The new document's directory goes away: its dump has nowhere to go.
    fs::remove_all(dir_ / "sub");
    Signal(SIGTERM);
    EXPECT_EQ(Finish(), 128 + SIGTERM);
    EXPECT_TRUE(TerminalIsSane());

    EXPECT_EQ(Read("a.txt!"), "an earlier dump\n") << "an earlier dump is kept";
    EXPECT_EQ(Read("a.txt!1"), "Xa\n");
    EXPECT_EQ(ModeOf(Path("a.txt!1")), 0600u) << "the dump is as private as the file";
    const std::string err = Read("err");
    EXPECT_NE(err.find("Dumped '" + Path("a.txt") + "' to '" + Path("a.txt!1") + "'.\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Stopped: 1 of 2 modified documents dumped; could not dump " + Path("sub/new.txt") +
                       ": No such file or directory.\n"),
              std::string::npos)
        << err;
}

TEST_F(SafetyE2ETest, ADumpThatCannotBeWrittenBesideItsFileGoesToTheStateDirectory) {
    if (geteuid() != 0) {
        GTEST_SKIP() << NobodyNeedsRoot;
    }
    // nobody may write the file, not the directory.
    Write("doc.txt", "doc\n");
    GiveToNobody("doc.txt");
    fs::create_directories(dir_ / "state");
    GiveToNobody("state");
    AsNobody();
    StartAndWait("doc.txt", "", Tmux::Quote("XDG_STATE_HOME=" + Path("state")));
    tmux_->SendLiteral("X");
    ASSERT_TRUE(tmux_->WaitFor("Xdoc")) << tmux_->Capture();
    Signal(SIGHUP);
    EXPECT_EQ(Finish(), 128 + SIGHUP);
    EXPECT_FALSE(fs::exists(Path("doc.txt!")));
    std::string dump;
    for (const auto& entry : fs::directory_iterator(dir_ / "state" / "k")) {
        dump = entry.path().string();
    }
    ASSERT_FALSE(dump.empty());
    EXPECT_EQ(fs::path(dump).filename().string().rfind("doc.txt-", 0), 0u) << dump;
    std::ifstream in(dump, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "Xdoc\n");
    EXPECT_NE(Read("err").find("to '" + dump + "'"), std::string::npos) << Read("err");
}

}  // namespace
