// Files that must never be lost, through the real binary: names that exist
// but cannot be read, the emergency dump's files and its report, saving as
// another user, on a full disk and under a file-size limit, and the signals
// that would end k.
#include <signal.h>
#include <fcntl.h>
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

// Drives the real binary in a tmux pane and checks what remains on disk, on the error output and
// in the terminal's modes when a file is refused, a signal arrives or standard input has no end.
// The tests put their files into the scratch directory, start k, type until the edit shows on the
// screen and only then send the signal or leave; a signal sent before the edit has arrived would
// find no modified document to dump. Exit statuses are compared with 128 plus the signal's number,
// and the contents of dumps with the text as it was typed. Tests that switch the user are skipped
// without root, and the one with a memory limit without a suitable binary.
constexpr const char* NobodyNeedsRoot = "acting as another user needs root";

class SafetyE2ETest : public KRunFixture {
protected:
    SafetyE2ETest() : KRunFixture("k-e2e-safety") {}

    // k runs as nobody from now on; the directory is nobody's to traverse.
    void AsNobody() {
        // This has to be set before k is started. Clearing the groups matters because root's
        // supplementary groups could otherwise still grant access that nobody lacks.
        runAs_ = "setpriv --reuid=nobody --regid=nogroup --clear-groups";
        // The mode becomes 0711: nobody can reach a file in here by its name but can neither list
        // the directory nor create anything in it. The dump test relies on that second half.
        fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }
    // The ids have to match what setpriv looks up for nobody and nogroup. Giving a file away needs
    // root, so the callers check for it first.
    void GiveToNobody(const std::string& name) const { ASSERT_EQ(chown(Path(name).c_str(), 65534, 65534), 0); }
    mode_t ModeOf(const std::string& path) const {
        struct stat st;
        // The mask drops the file type and keeps the permission bits with setuid, setgid and
        // sticky. A failed stat gives 0, so a missing file cannot pass a comparison with 0600.
        return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }
    // Ends k with a signal and waits for its end.
    void Signal(int number) {
        const pid_t pid = Pid();
        // kill() takes 0 as the caller's whole process group and -1 as every process it may
        // signal, so a pid that was not found must not get that far.
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, number), 0);
        EXPECT_TRUE(WaitUntilGone(pid, 5000)) << "k is still running";
    }
};

// --- Opening ---------------------------------------------------------------

TEST_F(SafetyE2ETest, AFileThatCannotBeReadIsRefusedWithItsReasonAndTheOthersOpen) {
    // Root is needed to become nobody, yet k itself must not run as root, since root reads files
    // whatever their permission bits say.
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
    // M-n goes to the next document. If wo.txt had been opened as well, its name would be shown
    // instead of good.txt.
    tmux_->SendKeys({"M-n", "M-f"});
    ASSERT_TRUE(tmux_->WaitFor("good.txt")) << "only one document: " << tmux_->Capture();
    Leave(false);
    // The screen check above compares only the first 20 characters of the path; the error output
    // has to carry the whole path and the system's reason.
    EXPECT_NE(Read("err").find("Cannot open " + Path("wo.txt") + ": Permission denied.\n"), std::string::npos)
        << Read("err");
    EXPECT_EQ(Read("wo.txt"), "secret text\n");
}

// --- The emergency dump ------------------------------------------------------

TEST_F(SafetyE2ETest, TheDumpReportCountsOnlyTheDumpsThatSucceeded) {
    Write("a.txt", "a\n");
    // Mode 0600 lets the later check tell a copied mode from a default one: with a umask of 022 a
    // newly created dump would usually get 0644.
    fs::permissions(Path("a.txt"), fs::perms::owner_read | fs::perms::owner_write);
    // The first choice of dump name is taken, so k has to go on to a.txt!1.
    Write("a.txt!", "an earlier dump\n");
    fs::create_directories(dir_ / "sub");
    // No directory can be made below a regular file. This closes the fallback that the next test
    // uses; otherwise new.txt could still be dumped there and the report would not be 1 of 2.
    Write("blocker", "");  // where the state directory would be made
    StartAndWait("a.txt sub/new.txt", "", Tmux::Quote("XDG_STATE_HOME=" + Path("blocker")));
    tmux_->SendLiteral("X");
    ASSERT_TRUE(tmux_->WaitFor("Xa")) << tmux_->Capture();
    tmux_->SendKeys({"M-n"});
    ASSERT_TRUE(tmux_->WaitFor("new.txt")) << tmux_->Capture();
    tmux_->SendLiteral("N");
    // A single N may be on the screen already, so the caret's column serves as the sign: one typed
    // character takes it from 1 to 2.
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
    // Both documents count as modified, only one as dumped. The reason given is that of the
    // vanished directory; a failure below the blocker file would read "Not a directory".
    EXPECT_NE(err.find("Stopped: 1 of 2 modified documents dumped; could not dump " + Path("sub/new.txt") +
                       ": No such file or directory.\n"),
              std::string::npos)
        << err;
}

// The dump has two places to go: beside the file first, then below XDG_STATE_HOME. Here the first
// is closed by the directory's mode and the second is open because nobody owns it.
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
    // The rest of the name after "doc.txt-" is not predicted, so the directory is searched for it.
    // If k never made the directory, the iterator throws and the test fails.
    for (const auto& entry : fs::directory_iterator(dir_ / "state" / "k")) {
        dump = entry.path().string();
    }
    ASSERT_FALSE(dump.empty());
    // rfind with position 0 can match only at the very start, which makes it a test for a prefix.
    EXPECT_EQ(fs::path(dump).filename().string().rfind("doc.txt-", 0), 0u) << dump;
    std::ifstream in(dump, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "Xdoc\n");
    EXPECT_NE(Read("err").find("to '" + dump + "'"), std::string::npos) << Read("err");
}

// --- Signals and the terminal ----------------------------------------------

// The state letter of a process ('T' when stopped).
char StateOf(pid_t pid) {
    const std::string text = ProcessStat(pid);
    // The name stands in brackets and may itself hold blanks or brackets, so the last one is the
    // safe mark. In "42 (k) T 1" it is at index 5 and the state at 7. An empty or cut-off text
    // gives '?'.
    size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

// kill() returns before the target has really stopped, hence the polling: 250 tries 20 ms apart,
// about five seconds.
bool WaitForState(pid_t pid, char state) {
    for (int i = 0; i < 250; ++i) {
        if (StateOf(pid) == state) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST_F(SafetyE2ETest, EverySignalThatWouldEndKDumpsTheModifiedDocumentsAndRestoresTheTerminal) {
    struct Case {
        const char* name;
        int signal;
        bool crash;  // the handler dumps; otherwise the main loop does
    };
    static const Case cases[] = {
        {"SIGHUP", SIGHUP, false},       {"SIGTERM", SIGTERM, false}, {"SIGUSR1", SIGUSR1, false},
        {"SIGUSR2", SIGUSR2, false},     {"SIGALRM", SIGALRM, false}, {"SIGXCPU", SIGXCPU, false},
        {"SIGVTALRM", SIGVTALRM, false}, {"SIGPROF", SIGPROF, false}, {"SIGSEGV", SIGSEGV, true},
        {"SIGBUS", SIGBUS, true},        {"SIGFPE", SIGFPE, true},    {"SIGILL", SIGILL, true},
        {"SIGABRT", SIGABRT, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round needs a clean start. A dump left from the round before would push the next
        // one to another name, and the old status and error output would be mistaken for new ones.
        // Removing a file that is not there is no error.
        for (const char* name : {"a.txt!", "status", "err"}) {
            fs::remove(Path(name));
        }
        Write("a.txt", "a\n");
        StartAndWait("a.txt");
        tmux_->SendLiteral("X");
        ASSERT_TRUE(tmux_->WaitFor("Xa")) << tmux_->Capture();
        Signal(c.signal);
        EXPECT_EQ(Finish(), 128 + c.signal);
        EXPECT_TRUE(TerminalIsSane());
        EXPECT_EQ(tmux_->Display("#{alternate_on}"), "0");
        EXPECT_EQ(Read("a.txt!"), "Xa\n");
        // The dump is a separate file; the document on disk keeps its old text.
        EXPECT_EQ(Read("a.txt"), "a\n");
        // The main loop's report opens with "Stopped: "; for a crash only the part common to both
        // is looked for.
        const std::string summary = c.crash ? "1 of 1 modified documents dumped.\n"
                                            : "Stopped: 1 of 1 modified documents dumped.\n";
        EXPECT_NE(Read("err").find(summary), std::string::npos) << Read("err");
    }
}

TEST_F(SafetyE2ETest, SignalsThatAreIgnoredLeaveKRunning) {
    Write("a.txt", "a\n");
    StartAndWait("a.txt");
    const pid_t pid = Pid();
    ASSERT_GT(pid, 0);
    // By default each of these three would end a process.
    for (int signal : {SIGPIPE, SIGINT, SIGQUIT}) {
        ASSERT_EQ(kill(pid, signal), 0);
    }
    // A typed character that reaches the text shows that k still handles its input, which a mere
    // look at the process would not.
    tmux_->SendLiteral("Y");
    ASSERT_TRUE(tmux_->WaitFor("Ya")) << tmux_->Capture();
    EXPECT_TRUE(ProcessRuns(pid));
    Leave(true);
    EXPECT_FALSE(fs::exists(Path("a.txt!")));
}

// The modes of the terminal `tty`, with a blank before and after each.
std::string TtyModes(const std::string& tty) {
    FILE* pipe = popen(("stty -a < " + tty + " 2>/dev/null").c_str(), "r");
    std::string out;
    char buffer[512];
    size_t n;
    // A pipe that could not be opened skips the loop, and the result is then only the two added
    // blanks, in which no mode is found.
    while (pipe != nullptr && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    if (pipe != nullptr) {
        pclose(pipe);
    }
    // With blanks as the only separators, a search for " icanon " matches the whole word and not
    // the "-icanon" that stands for the mode being off.
    for (char& c : out) {
        if (c == '\n' || c == ';') {
            c = ' ';
        }
    }
    return " " + out + " ";
}

TEST_F(SafetyE2ETest, AfterAnyStopAContinueTakesTheTerminalAgainAndRedrawsTheScreenWhole) {
    Write("a.txt", "first line\n");
    StartAndWait("a.txt");
    const pid_t pid = Pid();
    ASSERT_GT(pid, 0);
    const std::string tty = tmux_->Display("#{pane_tty}");
    // Without a shell's job control the stop that SIGTSTP asks for is
    // discarded, and k keeps the terminal; SIGSTOP always stops.
    for (int stop : {SIGTSTP, SIGSTOP}) {
        SCOPED_TRACE(stop == SIGTSTP ? "SIGTSTP" : "SIGSTOP");
        ASSERT_EQ(kill(pid, stop), 0);
        // Only SIGSTOP is certain to stop k here; waiting for 'T' after the discarded SIGTSTP
        // would run into the time limit.
        if (stop == SIGSTOP) {
            ASSERT_TRUE(WaitForState(pid, 'T'));
        }
        // Someone draws on the screen meanwhile.
        std::ofstream(tty) << "\x1b[2J\x1b[HSCRIBBLE";
        // SIGCONT is delivered to a process that never stopped, too, so the redraw is expected in
        // both rounds.
        ASSERT_EQ(kill(pid, SIGCONT), 0);
        ASSERT_TRUE(tmux_->WaitFor("first line")) << tmux_->Capture();
        ASSERT_TRUE(tmux_->WaitForStable());
        EXPECT_EQ(tmux_->Capture().find("SCRIBBLE"), std::string::npos) << tmux_->Capture();
        EXPECT_EQ(tmux_->Display("#{alternate_on}"), "1");
        EXPECT_NE(TtyModes(tty).find(" -icanon "), std::string::npos) << "raw mode";
        tmux_->SendLiteral("Z");
        ASSERT_TRUE(tmux_->WaitFor("Zfirst line")) << tmux_->Capture();
        // Takes the Z out again so that the next round starts from the same text; a second Z would
        // leave "Zfirst line" on the screen before anything was typed.
        tmux_->SendKeys({"BSpace"});
    }
    Leave(true);
    EXPECT_TRUE(TerminalIsSane());
}

TEST_F(SafetyE2ETest, AStopSentByKillGivesTheTerminalBackToTheShellUntilFg) {
    Write("a.txt", "first line\n");
    // An interactive shell with job control, as a user has; without line
    // editing, so that it leaves the terminal's modes as k leaves them.
    tmux_ = std::make_unique<Tmux>("cd " + Tmux::Quote(dir_.string()) +
                                   " && exec bash --norc --noprofile --noediting -i");
    ASSERT_TRUE(tmux_->Started());
    tmux_->SendLiteral("PS1='$ '; echo $$ > shell");
    tmux_->SendKeys({"Enter"});
    tmux_->SendLiteral("TOVEK_INI=" + Path("k.ini") + " " + std::string(K_BINARY) + " a.txt; echo K-ENDED");
    tmux_->SendKeys({"Enter"});
    ASSERT_TRUE(tmux_->WaitFor("Alt+H")) << tmux_->Capture();
    const std::string tty = tmux_->Display("#{pane_tty}");
    // pgrep wants the terminal without "/dev/", so "/dev/pts/3" becomes "pts/3". k is a child of
    // the interactive shell here, and its pid has to be looked up by terminal and exact name.
    FILE* pipe = popen(("pgrep -t " + tty.substr(5) + " -x k").c_str(), "r");
    char line[32] = {};
    ASSERT_NE(pipe, nullptr);
    // fgets gives null when pgrep found no process.
    ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
    pclose(pipe);
    const pid_t pid = static_cast<pid_t>(std::atol(line));
    ASSERT_GT(pid, 0);

    // This time the shell does job control, so SIGTSTP is not discarded and k really stops.
    ASSERT_EQ(kill(pid, SIGTSTP), 0);
    ASSERT_TRUE(WaitForState(pid, 'T'));
    ASSERT_TRUE(tmux_->WaitFor("Stopped")) << tmux_->Capture();
    EXPECT_EQ(tmux_->Display("#{alternate_on}"), "0") << "the main screen";
    EXPECT_EQ(tmux_->Display("#{mouse_button_flag} #{mouse_sgr_flag}"), "0 0") << "the mouse left to the shell";
    const std::string modes = TtyModes(tty);
    EXPECT_NE(modes.find(" icanon "), std::string::npos) << modes;
    EXPECT_NE(modes.find(" echo "), std::string::npos) << modes;

    tmux_->SendLiteral("fg");
    tmux_->SendKeys({"Enter"});
    ASSERT_TRUE(tmux_->WaitFor("first line")) << tmux_->Capture();
    EXPECT_EQ(tmux_->Display("#{alternate_on}"), "1");
    EXPECT_NE(TtyModes(tty).find(" -icanon "), std::string::npos) << "raw mode again";
    EXPECT_EQ(tmux_->Display("#{mouse_button_flag} #{mouse_sgr_flag}"), "1 1") << "the mouse asked for again";
    tmux_->SendLiteral("Z");
    ASSERT_TRUE(tmux_->WaitFor("Zfirst line")) << tmux_->Capture();
    tmux_->SendKeys({"M-x"});
    ASSERT_TRUE(tmux_->WaitFor("Exit [ynw]?")) << tmux_->Capture();
    tmux_->SendLiteral("y");
    ASSERT_TRUE(tmux_->WaitFor("K-ENDED")) << tmux_->Capture();
    EXPECT_EQ(tmux_->Display("#{alternate_on}"), "0");
}

// --- Reading standard input ------------------------------------------------

TEST_F(SafetyE2ETest, ReadingStandardInputCountsAndEndsOnAKeyOrASignal) {
    struct Case {
        const char* name;
        const char* key;  // null: SIGTERM instead
        int signal;
    };
    static const Case cases[] = {{"Esc", "Escape", 0},
                                 {"Ctrl+C", "C-c", 0},
                                 {"SIGTERM", nullptr, SIGTERM},
                                 {"SIGHUP", nullptr, SIGHUP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // mkfifo fails on a name that exists, so the pipe of the round before has to go as well.
        for (const char* name : {"feed", "status", "err"}) {
            fs::remove(Path(name));
        }
        ASSERT_EQ(mkfifo(Path("feed").c_str(), 0600), 0);
        // The stream stays open and never ends: only the key or the signal
        // ends the reading.
        Start("", "exec < feed; ");
        // Opened for both reading and writing, the pipe does not block here on Linux, and it
        // releases the shell, whose "exec < feed" waits for a writer. While this descriptor is
        // open, k sees no end of the stream.
        const int writer = open(Path("feed").c_str(), O_RDWR);
        ASSERT_GE(writer, 0);
        // 7 bytes for "first" with CR and LF and 7 for "second" with LF: the 14 that k has to
        // count.
        ASSERT_EQ(write(writer, "first\r\nsecond\n", 14), 14);
        ASSERT_TRUE(tmux_->WaitFor("Reading standard input... 14 bytes")) << tmux_->Capture();
        if (c.key != nullptr) {
            tmux_->SendKeys({c.key});
            ASSERT_TRUE(tmux_->WaitFor("Reading stopped: 14 bytes")) << tmux_->Capture();
            EXPECT_EQ(tmux_->Row(0), "first");
            EXPECT_EQ(tmux_->Row(1), "second");
            tmux_->SendLiteral("more ");
            ASSERT_TRUE(tmux_->WaitFor("more first")) << tmux_->Capture();
            Leave(true);
        } else {
            Signal(c.signal);
            EXPECT_EQ(Finish(), 128 + c.signal);
            EXPECT_TRUE(TerminalIsSane());
            EXPECT_EQ(tmux_->Display("#{alternate_on}"), "0");
            EXPECT_EQ(Read("err"), "") << "nothing was edited, nothing dumped";
            EXPECT_FALSE(fs::exists(Path("!")));
        }
        // Closed only now, since closing it earlier would end the stream and with it the reading
        // that the key or signal is to stop.
        close(writer);
    }
}

TEST_F(SafetyE2ETest, AStreamWithoutEndStopsWithOutOfMemoryAndKeepsWhatWasRead) {
    // A sanitizer reserves far more address space than the limit below allows, so an instrumented
    // k could not run under it.
    const std::string binary = UnsanitizedBinary();
    if (binary.empty()) {
        GTEST_SKIP() << NoReleaseBinary;
    }
    ASSERT_EQ(mkfifo(Path("feed").c_str(), 0600), 0);
    // The limit is in units of 1024 bytes, about 117 MB of address space. It is set in the shell,
    // and k inherits it; yes feeds the pipe in the background until nobody reads it any more.
    Start("", "ulimit -v 120000; yes endless > feed & exec < feed; ", "", binary);
    ASSERT_TRUE(tmux_->WaitFor("Out of memory.", 120000)) << tmux_->Capture();
    EXPECT_EQ(tmux_->Row(0), "endless");
    // Moving through the text that was kept shows that it can still be used after memory ran out.
    tmux_->SendKeys({"C-PageDown"});
    ASSERT_TRUE(tmux_->WaitForStable(300, 20000));
    EXPECT_TRUE(ProcessRuns(Pid())) << "k goes on";
    // No answer is typed after this, so k has to leave without asking about unsaved changes.
    tmux_->SendKeys({"M-x"});
    EXPECT_EQ(Finish(), 0) << tmux_->CaptureWithHistory();
    EXPECT_TRUE(TerminalIsSane());
}

}  // namespace
