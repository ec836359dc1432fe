// Recovery files through the real binary: work typed before a kill -9 is
// offered on the next start, each answer does what it says, a save, an undo
// back to the saved text and a normal exit remove the file, two editors keep
// their own, an unnamed text comes back once, a directory that cannot be
// read is told once, and a writer killed part way never leaves a half file.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "KRunFixture.h"

namespace {

namespace fs = std::filesystem;

// Types into a real k, ends it by signal or by a normal exit, and judges it by the .rec files
// under the state directory, the saved documents and the screen. The usual path is to start k,
// type, poll until the recovery text matches, kill the process, start again and answer the
// question. Each editor in a test writes the same "pid" and "status" files in the scratch
// directory, so these must be removed before the next start, or Pid and Finish report the earlier
// run.
class RecoveryE2ETest : public KRunFixture {
protected:
    RecoveryE2ETest() : KRunFixture("k-e2e-recovery") {}
    // Replaces the base's empty k.ini. With the short interval a typed change reaches the recovery
    // file well within the default 8 s polls.
    void SetUp() override { Write("k.ini", "[Editor Settings]\nRecovery Interval=1\n"); }

    // Matches the XDG_STATE_HOME that Start sets by default; a test that passes its own would have
    // to look elsewhere.
    fs::path RecoveryDir() const { return dir_ / "state" / "k" / "recovery"; }

    // The recovery files (not temporaries) there now.
    std::vector<fs::path> RecoveryFiles() const {
        std::vector<fs::path> files;
        // With an error code, a directory that does not exist yet gives an empty list instead of
        // an exception. So WaitForFiles(0) also holds before k has created it.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(RecoveryDir(), error)) {
            const std::string name = entry.path().filename().string();
            if (name[0] != '.' && entry.path().extension() == ".rec") {
                files.push_back(entry.path());
            }
        }
        return files;
    }

    // Polls until `count` recovery files exist; false after the timeout.
    bool WaitForFiles(size_t count, int timeoutMs = 8000) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // The count must match exactly: waiting for 1 goes on while there are 2, which is how the
        // closing of one of two documents is seen.
        while (RecoveryFiles().size() != count) {
            if (std::chrono::steady_clock::now() >= end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // A recovery file's header (up to the empty line) and its text.
    static std::pair<std::string, std::string> Split(const fs::path& file) {
        const std::string all = support::ReadFile(file.string());
        const size_t end = all.find("\n\n");
        if (end == std::string::npos) {
            return {all, ""};
        }
        // The header keeps its last newline, so a search for "text size: 15\n" also finds the
        // final field: "a: 1\n\nxy" splits into "a: 1\n" and "xy". The first empty line ends the
        // header, so later ones stay in the text.
        return {all.substr(0, end + 1), all.substr(end + 2)};
    }

    // Waits until a file's recovery text is `text`.
    bool WaitForText(const std::string& text, int timeoutMs = 8000) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        do {
            // Any file may match, so with two editors running this finds the right text without
            // knowing whose file it is in.
            for (const fs::path& file : RecoveryFiles()) {
                if (Split(file).second == text) {
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }

    void KillHard() {
        const pid_t pid = Pid();
        // Pid returns -1 when no process id was written, and kill with -1 would signal every
        // process the user may signal.
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        ASSERT_TRUE(WaitUntilGone(pid, 5000));
        // The pane's shell records the end; a later start must not read it.
        ASSERT_EQ(Finish(), 128 + SIGKILL);
    }

    // Forgets what the last k left in "pid" and "status".
    void Forget() const {
        // Removing a file that is not there is no error, so this may also run before the first
        // start.
        fs::remove(Path("pid"));
        fs::remove(Path("status"));
    }

    // Starts k anew, as after a crash: the old pane goes first.
    void Restart(const std::string& arguments) {
        tmux_.reset();
        Forget();
        // Does not wait for the screen, as a start after a crash may show the recovery question
        // first; each caller waits for the text it expects.
        Start(arguments);
    }
};

// The children of a process.
std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Names such as "self" are not processes, and stol would throw on them.
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::string stat = ProcessStat(static_cast<pid_t>(std::stol(name)));
        // The last ')' is taken because the command name in parentheses may itself hold one. In
        // "12 (k) S 7 ..." it is at 5, the state at 7 and the parent's id at 9, hence close + 4. A
        // process that ended meanwhile gives an empty text and is skipped.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 4 >= stat.size()) {
            continue;
        }
        // ") S <ppid> ..."
        if (std::stol(stat.substr(close + 4)) == parent) {
            children.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return children;
}

TEST_F(RecoveryE2ETest, AfterAKillTheQuestionAppearsAndEachAnswerDoesWhatItSays) {
    struct Case {
        const char* answer;
        const char* firstLine;  // what the buffer shows after the answer
        size_t files;           // recovery files after the answer
        size_t filesAfterExit;
        bool altE;  // opened with Alt+E, not from the command line
    };
    // After "n" the file stays, even past a normal exit, so it counts 1 and 1; "d" deletes it at
    // once, so 0 and 0.
    static const Case cases[] = {
        {"y", "typed file", 1, 0, false},  // it becomes this editor's own, removed by the save
        {"n", "file", 1, 1, false},       {"d", "file", 0, 0, false},
        {"y", "typed file", 1, 0, true},  {"n", "file", 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + (c.altE ? " after Alt+E" : ""));
        tmux_.reset();
        Forget();
        // The "n" cases leave a recovery file behind, which would otherwise be offered in the next
        // round.
        fs::remove_all(dir_ / "state");
        Write("a.txt", "file\n");
        Write("other.txt", "other\n");
        StartAndWait("a.txt");
        tmux_->SendLiteral("typed ");
        // The kill must wait for this: before the first write there is nothing to recover.
        ASSERT_TRUE(WaitForText("typed file\n")) << tmux_->Capture();
        KillHard();
        EXPECT_EQ(Read("a.txt"), "file\n");

        if (c.altE) {
            Restart("other.txt");
            ASSERT_TRUE(tmux_->WaitFor("Alt+H")) << tmux_->Capture();
            tmux_->SendKeys({"M-e"});
            ASSERT_TRUE(tmux_->WaitFor("File: ")) << tmux_->Capture();
            tmux_->SendLiteral("a.txt");
            tmux_->SendKeys({"Enter"});
        } else {
            Restart("a.txt");
        }
        ASSERT_TRUE(tmux_->WaitFor("Recovery data from")) << tmux_->Capture();
        EXPECT_NE(Message().find("found. Recover [ynd]?"), std::string::npos) << Message();
        tmux_->SendLiteral(c.answer);
        ASSERT_TRUE(tmux_->WaitFor("Line: 1")) << tmux_->Capture();
        EXPECT_EQ(tmux_->Row(0).substr(0, std::string(c.firstLine).size()), c.firstLine) << tmux_->Capture();
        EXPECT_EQ(Read("a.txt"), "file\n") << "the file is not touched before a save";
        EXPECT_EQ(RecoveryFiles().size(), c.files);
        // The std::string makes this compare the characters; two plain const char* would compare
        // addresses.
        if (c.answer == std::string("y")) {
            // The recovered text is the buffer's, modified: a save writes exactly it.
            tmux_->SendKeys({"M-f"});
            ASSERT_TRUE(tmux_->WaitFor("a.txt*")) << tmux_->Capture();
            tmux_->SendKeys({"M-w"});
            ASSERT_TRUE(tmux_->WaitFor("Write successful.")) << tmux_->Capture();
            EXPECT_EQ(Read("a.txt"), "typed file\n");
            EXPECT_TRUE(WaitForFiles(0)) << "a save removes the recovery file";
            Leave(false);
        } else {
            // After "n" or "d" the buffer equals the file, so k must exit unasked. If it did ask,
            // Finish would time out with -1 and fail the test.
            Leave(false);
        }
        EXPECT_EQ(RecoveryFiles().size(), c.filesAfterExit);
    }
}

TEST_F(RecoveryE2ETest, AFileTheSessionReopensIsOfferedItsRecoveryData) {
    Write("a.txt", "file\n");
    StartAndWait("a.txt");
    Leave(false);  // the session now holds a.txt
    Restart("");
    ASSERT_TRUE(tmux_->WaitFor("Alt+H")) << tmux_->Capture();
    // No file was named on the command line, so this row shows that the session brought a.txt
    // back.
    ASSERT_EQ(tmux_->Row(0), "file");
    tmux_->SendLiteral("S");
    ASSERT_TRUE(WaitForText("Sfile\n")) << tmux_->Capture();
    KillHard();
    Restart("");
    ASSERT_TRUE(tmux_->WaitFor("Recovery data from")) << tmux_->Capture();
    tmux_->SendLiteral("y");
    ASSERT_TRUE(tmux_->WaitFor("Sfile")) << tmux_->Capture();
    // The recovered text is still unsaved; "y" at the exit question drops it, which is why a.txt
    // keeps its old content.
    Leave(true);
    EXPECT_EQ(Read("a.txt"), "file\n");
    EXPECT_TRUE(RecoveryFiles().empty());
}

TEST_F(RecoveryE2ETest, ASaveAnUndoBackToTheSavedTextClosingAndANormalExitRemoveTheFile) {
    Write("a.txt", "file\n");
    Write("b.txt", "b\n");
    StartAndWait("a.txt b.txt");
    tmux_->SendLiteral("X");
    ASSERT_TRUE(WaitForText("Xfile\n")) << tmux_->Capture();
    tmux_->SendKeys({"M-w"});
    ASSERT_TRUE(tmux_->WaitFor("Write successful.")) << tmux_->Capture();
    EXPECT_TRUE(WaitForFiles(0)) << "save";

    // The steps build on one buffer: X is saved, Y makes "XYfile", the undo returns to the saved
    // "Xfile", and Z then makes "XZfile". Only X reaches the disk.
    tmux_->SendLiteral("Y");
    ASSERT_TRUE(WaitForText("XYfile\n")) << tmux_->Capture();
    tmux_->SendKeys({"M-u"});
    ASSERT_TRUE(tmux_->WaitFor("Undone.")) << tmux_->Capture();
    EXPECT_TRUE(WaitForFiles(0)) << "undo back to the saved text";

    tmux_->SendLiteral("Z");
    ASSERT_TRUE(WaitForText("XZfile\n")) << tmux_->Capture();
    tmux_->SendKeys({"M-n"});
    ASSERT_TRUE(tmux_->WaitFor("b.txt")) << tmux_->Capture();
    tmux_->SendLiteral("W");
    ASSERT_TRUE(WaitForText("Wb\n")) << tmux_->Capture();
    EXPECT_EQ(RecoveryFiles().size(), 2u);
    tmux_->SendKeys({"C-_"});
    ASSERT_TRUE(tmux_->WaitFor("Save [yn]?")) << tmux_->Capture();
    tmux_->SendLiteral("n");
    ASSERT_TRUE(tmux_->WaitFor("XZfile")) << tmux_->Capture();
    // Closing b.txt without saving drops its file; the one left belongs to a.txt, whose Z is still
    // unsaved.
    EXPECT_TRUE(WaitForFiles(1)) << "closing";
    EXPECT_EQ(Read("b.txt"), "b\n");
    Leave(true);
    EXPECT_TRUE(RecoveryFiles().empty()) << "normal exit";
    EXPECT_EQ(Read("a.txt"), "Xfile\n");
}

TEST_F(RecoveryE2ETest, TheFileIsPrivateAndItsHeaderNamesTheDocument) {
    // The modes are 0600 and 0644, shown in a failure trace as decimal 384 and 420. The recovery
    // file must be 0600 for both, so it cannot simply take over the document's mode.
    for (const fs::perms mode :
         {fs::perms::owner_read | fs::perms::owner_write,
          fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read}) {
        SCOPED_TRACE(static_cast<int>(mode));
        tmux_.reset();
        Forget();
        fs::remove_all(dir_ / "state");
        // 6 + 2 + 6 = 14 bytes, the "file size" below; the typed Q makes the "text size" 15. The
        // CRLF and the missing final newline must survive in the recovery text.
        Write("doc.txt", "line 1\r\nline 2");
        fs::permissions(Path("doc.txt"), mode);
        StartAndWait("doc.txt");
        tmux_->SendLiteral("Q");
        ASSERT_TRUE(WaitForText("Qline 1\r\nline 2")) << tmux_->Capture();
        const std::vector<fs::path> files = RecoveryFiles();
        ASSERT_EQ(files.size(), 1u);
        struct stat info;
        ASSERT_EQ(stat(files[0].c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(fs::status(RecoveryDir()).permissions() & fs::perms::all, fs::perms::owner_all);
        const std::string header = Split(files[0]).first;
        EXPECT_EQ(header.rfind("k recovery file 1\n", 0), 0u) << header;
        // The header holds the full path although k was started with the bare name.
        EXPECT_NE(header.find("path: " + Path("doc.txt") + "\n"), std::string::npos) << header;
        EXPECT_NE(header.find("file size: 14\n"), std::string::npos) << header;
        EXPECT_NE(header.find("process: " + std::to_string(Pid()) + "\n"), std::string::npos) << header;
        EXPECT_NE(header.find("text size: 15\n"), std::string::npos) << header;
        Leave(true);
    }
}

TEST_F(RecoveryE2ETest, TwoEditorsOnDifferentFilesKeepTheirOwn) {
    Write("one.txt", "one\n");
    Write("two.txt", "two\n");
    StartAndWait("one.txt");
    const pid_t first = Pid();
    // Start assigns tmux_, which would destroy the first pane and its editor; moving it out keeps
    // both running.
    std::unique_ptr<Tmux> firstPane = std::move(tmux_);
    Forget();
    StartAndWait("two.txt");
    const pid_t second = Pid();
    ASSERT_NE(first, second);
    firstPane->SendLiteral("1");
    tmux_->SendLiteral("2");
    ASSERT_TRUE(WaitForText("1one\n")) << firstPane->Capture();
    ASSERT_TRUE(WaitForText("2two\n")) << tmux_->Capture();
    ASSERT_EQ(RecoveryFiles().size(), 2u);

    // The first is killed; a new editor starting meanwhile leaves the
    // second's file alone and offers only the first's.
    ASSERT_EQ(kill(first, SIGKILL), 0);
    ASSERT_TRUE(WaitUntilGone(first, 5000));
    // The panes share one "status" file, but the second editor still runs, so this can only be the
    // first's.
    ASSERT_EQ(Finish(), 128 + SIGKILL);
    firstPane.reset();
    std::unique_ptr<Tmux> secondPane = std::move(tmux_);
    Forget();
    Start("two.txt");
    ASSERT_TRUE(tmux_->WaitFor("Alt+H")) << tmux_->Capture();
    EXPECT_EQ(RecoveryFiles().size(), 2u);
    Leave(false);
    Forget();
    Start("one.txt");
    ASSERT_TRUE(tmux_->WaitFor("Recovery data from")) << tmux_->Capture();
    tmux_->SendLiteral("y");
    ASSERT_TRUE(tmux_->WaitFor("1one")) << tmux_->Capture();
    Leave(true);
    // What is left is the second's, still running.
    const std::vector<fs::path> left = RecoveryFiles();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(Split(left[0]).first.find("process: " + std::to_string(second) + "\n"), std::string::npos);
    // Leave sends its keys to tmux_, so the second's pane goes back there. Forget then clears the
    // status of the editor that just left, or Finish would return that one.
    tmux_ = std::move(secondPane);
    Forget();
    Leave(true);
    EXPECT_TRUE(RecoveryFiles().empty());
}

TEST_F(RecoveryE2ETest, AnUnnamedTextComesBackOnceInABufferOfItsOwn) {
    Write("in.txt", "piped\n");
    Write("other.txt", "other\n");
    // Arguments go into the shell command unquoted, so this is a redirection and k gets the text
    // on standard input.
    Start("< in.txt");
    ASSERT_TRUE(tmux_->WaitFor("Alt+H")) << tmux_->Capture();
    tmux_->SendLiteral("unnamed ");
    ASSERT_TRUE(WaitForText("unnamed piped\n")) << tmux_->Capture();
    EXPECT_EQ(RecoveryFiles()[0].filename().string().rfind("unnamed-", 0), 0u);
    KillHard();

    Restart("other.txt");
    ASSERT_TRUE(tmux_->WaitFor("Recovered text of an unnamed buffer from")) << tmux_->Capture();
    tmux_->SendKeys({"M-n"});
    ASSERT_TRUE(tmux_->WaitFor("unnamed piped")) << tmux_->Capture();
    Leave(true);
    EXPECT_TRUE(RecoveryFiles().empty());

    // A third start shows that the text comes back once: another recovered buffer would be unsaved
    // and hold up the exit below.
    Restart("other.txt");
    ASSERT_TRUE(tmux_->WaitFor("Alt+H")) << tmux_->Capture();
    Leave(false);
}

TEST_F(RecoveryE2ETest, ARecoveryDirectoryThatCannotBeReadIsToldOnceAndEditingGoesOn) {
    fs::create_directories(RecoveryDir());
    if (geteuid() == 0) {
        // Root reads every directory: k runs as nobody.
        runAs_ = "setpriv --reuid=nobody --regid=nogroup --clear-groups";
        // Mode 0711 lets the other user pass through the scratch directory to the files inside
        // without listing it.
        fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        for (const fs::path& path : {dir_ / "state", dir_ / "state" / "k", RecoveryDir()}) {
            ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        }
        Write("a.txt", "file\n");
        ASSERT_EQ(chown(Path("a.txt").c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown(Path("k.ini").c_str(), 65534, 65534), 0);
    } else {
        Write("a.txt", "file\n");
    }
    // Comes after the ownership changes; without any permission even the owner cannot list the
    // directory.
    fs::permissions(RecoveryDir(), fs::perms::none);
    Start("a.txt");
    ASSERT_TRUE(tmux_->WaitFor("Cannot read recovery files: Permission denied.")) << tmux_->Capture();
    tmux_->SendLiteral("X");
    ASSERT_TRUE(tmux_->WaitFor("Xfile")) << tmux_->Capture();
    // Past several intervals the write fails for the same reason, untold.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(tmux_->Capture().find("Cannot write"), std::string::npos) << tmux_->Capture();
    EXPECT_TRUE(ProcessRuns(Pid()));
    tmux_->SendKeys({"M-w"});
    ASSERT_TRUE(tmux_->WaitFor("Write successful.")) << tmux_->Capture();
    Leave(false);
    EXPECT_EQ(Read("a.txt"), "Xfile\n");
    fs::permissions(RecoveryDir(), fs::perms::owner_all);
}

TEST_F(RecoveryE2ETest, AWriterKilledPartWayLeavesTheRecoveryFileWhole) {
    // Big enough that a write takes a while.
    std::string big;
    const std::string line(99, 'x');
    // Lines of 100 bytes up to at least 25165824 bytes: 251659 lines, 25165900 bytes.
    while (big.size() < (24u << 20)) {
        big += line + "\n";
    }
    Write("big.txt", big);
    Start("big.txt");
    ASSERT_TRUE(tmux_->WaitFor("Alt+H", 60000)) << tmux_->Capture();
    const pid_t editor = Pid();
    tmux_->SendLiteral("A");
    ASSERT_TRUE(WaitForFiles(1, 60000));
    const std::string first = "A" + big;
    // A whole text must be in place before the kills begin, as it is what a broken write could
    // damage.
    ASSERT_TRUE(WaitForText(first, 30000));

    // Each further key starts a write; every child is killed the moment it
    // shows. The file is always one whole text, never part of one.
    int killed = 0;
    for (int round = 0; round < 3; ++round) {
        tmux_->SendLiteral("B");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::vector<pid_t> children;
        // A writer lives briefly, so the search repeats every millisecond.
        while ((children = ChildrenOf(editor)).empty() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (pid_t child : children) {
            killed += kill(child, SIGKILL) == 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::vector<fs::path> files = RecoveryFiles();
        ASSERT_EQ(files.size(), 1u);
        const auto [header, text] = Split(files[0]);
        EXPECT_NE(header.find("text size: " + std::to_string(text.size()) + "\n"), std::string::npos) << header;
        // How many Bs got written depends on which writers were killed, so only the end is
        // compared with the whole of `big`. The size test comes first and keeps the subtraction
        // from wrapping on a short text.
        const bool whole = text.size() >= first.size() && text.compare(text.size() - big.size(), big.size(), big) == 0;
        EXPECT_TRUE(whole) << "text of " << text.size() << " bytes";
    }
    // Without a single kill the rounds above would prove nothing.
    EXPECT_GT(killed, 0);
    // Left alone, the next write goes through, and no temporary stays.
    ASSERT_TRUE(WaitForText("ABBB" + big, 60000));
    bool temporary = false;
    // Reads the directory directly because RecoveryFiles leaves out names that start with a dot.
    for (const auto& entry : fs::directory_iterator(RecoveryDir())) {
        temporary = temporary || entry.path().filename().string()[0] == '.';
    }
    EXPECT_FALSE(temporary);
    EXPECT_TRUE(ProcessRuns(editor));
    Leave(true);
}

}  // namespace
