// The real terminal on a pseudo-terminal: raw mode and its exact restore,
// the modes sent and taken back, input through the decoder with the escape
// delay, and the ways a blocked read ends (stop, hangup, resize).
//
// While a test runs, standard input and output are the pseudo-terminal's
// slave side; the checks are made after they are given back, so that a
// failure message is not lost in the pseudo-terminal.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "console/TtyTerminal.h"
#include "console/VirtualKeys.h"

namespace {

bool SameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class TtyTerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(0, grantpt(master_));
        ASSERT_EQ(0, unlockpt(master_));
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave_, 0);
        struct winsize size = {10, 30, 0, 0};
        ioctl(slave_, TIOCSWINSZ, &size);
        // The sequences depend on the terminal's kind; a test that wants
        // another sets TERM itself.
        const char* term = std::getenv("TERM");
        savedTerm_ = term ? term : "";
        hadTerm_ = term != nullptr;
        setenv("TERM", "xterm-256color", 1);
        ASSERT_EQ(0, tcgetattr(slave_, &before_));
        std::fflush(stdout);
        savedIn_ = dup(0);
        savedOut_ = dup(1);
        dup2(slave_, 0);
        dup2(slave_, 1);
    }

    void TearDown() override {
        GiveBack();
        if (hadTerm_)
            setenv("TERM", savedTerm_.c_str(), 1);
        else
            unsetenv("TERM");
        if (slave_ >= 0)
            close(slave_);
        if (master_ >= 0)
            close(master_);
    }

    // Standard input and output are the test's own again.
    void GiveBack() {
        if (savedOut_ < 0)
            return;
        std::fflush(stdout);
        dup2(savedIn_, 0);
        dup2(savedOut_, 1);
        close(savedIn_);
        close(savedOut_);
        savedIn_ = savedOut_ = -1;
    }

    // What the terminal has written so far.
    std::string Output() {
        std::string out;
        char buffer[4096];
        struct pollfd p = {master_, POLLIN, 0};
        while (poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            out.append(buffer, static_cast<size_t>(n));
        }
        return out;
    }

    void Type(const std::string& bytes) {
        ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(master_, bytes.data(), bytes.size()));
    }

    // Plays the terminal while Open runs: reads what is written up to the
    // last question (the device attributes, "CSI c"), then sends `answers`.
    // Opens the terminal meanwhile; `opening` gets all it wrote at open.
    std::unique_ptr<TtyTerminal> OpenAnswering(const std::string& answers, std::string& opening) {
        std::thread terminalSide([this, answers, &opening] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            char buffer[4096];
            while (opening.find("\x1b[c") == std::string::npos && std::chrono::steady_clock::now() < end) {
                struct pollfd p = {master_, POLLIN, 0};
                if (poll(&p, 1, 50) <= 0)
                    continue;
                const ssize_t n = read(master_, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                opening.append(buffer, static_cast<size_t>(n));
            }
            [[maybe_unused]] const ssize_t n = write(master_, answers.data(), answers.size());
        });
        TerminalOpenError error;
        std::unique_ptr<TtyTerminal> terminal = TtyTerminal::Open(error);
        terminalSide.join();
        opening += Output();
        return terminal;
    }

    int master_ = -1;
    int slave_ = -1;
    int savedIn_ = -1;
    int savedOut_ = -1;
    termios before_{};
    std::string savedTerm_;
    bool hadTerm_ = false;
};

TEST_F(TtyTerminalTest, RawModeAndModesComeBackExactly) {
    TerminalOpenError error;
    std::unique_ptr<TtyTerminal> terminal = TtyTerminal::Open(error);
    const bool opened = terminal != nullptr;
    termios raw{};
    tcgetattr(slave_, &raw);
    const std::string opening = Output();
    int width = 0, height = 0;
    std::string drawing;
    if (opened) {
        width = terminal->Width();
        height = terminal->Height();
        terminal->EnterScreen();
        terminal->WriteCharacters(0, 0, "hi\x1b", 3);
        terminal->SetTitle("t\x07itle");
        terminal->Flush();
        drawing = Output();
        terminal->Close();
    }
    const std::string closing = Output();
    termios after{};
    tcgetattr(slave_, &after);
    GiveBack();

    ASSERT_TRUE(opened) << error.function << " " << error.error;
    EXPECT_EQ(30, width);
    EXPECT_EQ(10, height);
    // Keys arrive as bytes: no echo, no line editing, no signals, no flow
    // control, no literal-next, no CR to LF.
    EXPECT_EQ(0u, raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN));
    EXPECT_EQ(0u, raw.c_iflag & (IXON | ICRNL | INLCR | IGNCR | ISTRIP));
    EXPECT_EQ(1, raw.c_cc[VMIN]);
    for (const char* mode : {"\x1b[22;0t", "\x1b[?1036s", "\x1b[?1036h", "\x1b=", "\x1b[?2004h", "\x1b[>4;1m"})
        EXPECT_TRUE(Contains(opening, mode)) << mode + 1;
    EXPECT_FALSE(Contains(opening, "\x1b[?1049h"));
    EXPECT_FALSE(Contains(opening, "\x1b[>4;2m")) << "modifyOtherKeys level 2 rewrites plain keys";
    EXPECT_FALSE(Contains(opening, "\x1b[>1u")) << "the keyboard flags belong to the alternate screen";
    EXPECT_TRUE(Contains(drawing, "\x1b[?1049h\x1b[>1u")) << "no answer to the kitty query: flag 1 only";
    EXPECT_TRUE(Contains(drawing, "hi←"));
    EXPECT_TRUE(Contains(drawing, "\x1b]2;title\x1b\\"));
    // Nothing answered the questions on the modes: they go back to off,
    // the cursor shown.
    for (const char* mode : {"\x1b[<u", "\x1b[>4m", "\x1b[?2004l", "\x1b>", "\x1b[?1036r", "\x1b[?25h", "\x1b[0 q",
                             "\x1b[?1049l", "\x1b[23;0t"})
        EXPECT_TRUE(Contains(closing, mode)) << mode + 1;
    EXPECT_LT(closing.find("\x1b[<u"), closing.find("\x1b[?1049l")) << "the flags are popped on the alternate screen";
    EXPECT_TRUE(SameSettings(before_, after));
}

TEST_F(TtyTerminalTest, InputThroughTheDecoder) {
    TerminalOpenError error;
    std::unique_ptr<TtyTerminal> terminal = TtyTerminal::Open(error);
    ASSERT_TRUE(terminal != nullptr);
    Output();
    Type("\x1b[15;2~a");
    const InputRecord shiftF5 = terminal->ReadInput();
    const InputRecord a = terminal->ReadInput();
    Type("\x1b");
    const auto start = std::chrono::steady_clock::now();
    const InputRecord escape = terminal->ReadInput();
    const auto waited = std::chrono::steady_clock::now() - start;
    Type("\x1b[200~x\ry\x1b[201~");
    const InputRecord paste = terminal->ReadInput();
    terminal->Close();
    GiveBack();

    EXPECT_EQ(InputRecord::Key(VK_F5, 0, SHIFT_PRESSED), shiftF5);
    EXPECT_EQ(InputRecord::Key('A', 'a'), a);
    EXPECT_EQ(InputRecord::Key(VK_ESCAPE, 0x1B), escape);
    EXPECT_GE(waited, std::chrono::milliseconds(20)) << "a lone ESC waits for the escape delay";
    EXPECT_EQ(InputRecord::Paste("x\ry"), paste);
}

TEST_F(TtyTerminalTest, TakeEscapeFindsAnEscAmongTheKeysTypedAndLeavesTheRest) {
    TerminalOpenError error;
    std::unique_ptr<TtyTerminal> terminal = TtyTerminal::Open(error);
    ASSERT_TRUE(terminal != nullptr);
    Output();
    Type("a\x1b[15;2~b");
    // Give the bytes time to arrive; none of them is an Esc.
    bool took = false;
    for (int i = 0; i < 20 && !took; ++i) {
        took = terminal->TakeEscape();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Type("\x1b");
    bool tookLone = false;
    // A lone ESC counts once the escape delay has passed with nothing after it.
    for (int i = 0; i < 400 && !tookLone; ++i) {
        tookLone = terminal->TakeEscape();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const InputRecord a = terminal->ReadInput();
    const InputRecord shiftF5 = terminal->ReadInput();
    const InputRecord b = terminal->ReadInput();
    Type("c");
    const InputRecord c = terminal->ReadInput();
    terminal->Close();
    GiveBack();

    EXPECT_FALSE(took);
    EXPECT_TRUE(tookLone);
    EXPECT_EQ(InputRecord::Key('A', 'a'), a);
    EXPECT_EQ(InputRecord::Key(VK_F5, 0, SHIFT_PRESSED), shiftF5);
    EXPECT_EQ(InputRecord::Key('B', 'b'), b);
    EXPECT_EQ(InputRecord::Key('C', 'c'), c) << "the Esc taken is not read again";
}

TEST_F(TtyTerminalTest, StopWakesABlockedRead) {
    TerminalOpenError error;
    std::unique_ptr<TtyTerminal> terminal = TtyTerminal::Open(error);
    ASSERT_TRUE(terminal != nullptr);
    std::thread stopper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Terminal::RequestStop();  // as a signal handler would
    });
    const InputRecord first = terminal->ReadInput();
    stopper.join();
    const InputRecord second = terminal->ReadInput();
    terminal->Close();
    GiveBack();
    EXPECT_EQ(InputKind::Stop, first.kind);
    EXPECT_EQ(InputKind::Stop, second.kind);
}

TEST_F(TtyTerminalTest, HangupEndsTheInput) {
    TerminalOpenError error;
    std::unique_ptr<TtyTerminal> terminal = TtyTerminal::Open(error);
    ASSERT_TRUE(terminal != nullptr);
    Type("z");
    const InputRecord z = terminal->ReadInput();
    close(master_);
    master_ = -1;
    // Both reads return at once: a hang would stop the test here.
    const InputRecord first = terminal->ReadInput();
    const InputRecord second = terminal->ReadInput();
    terminal->Close();
    GiveBack();
    EXPECT_EQ(InputRecord::Key('Z', 'z'), z);
    EXPECT_EQ(InputKind::Stop, first.kind);
    EXPECT_EQ(InputKind::Stop, second.kind);
}

TEST_F(TtyTerminalTest, ResizeIsReportedWhenAskedFor) {
    TerminalOpenError error;
    std::unique_ptr<TtyTerminal> terminal = TtyTerminal::Open(error);
    ASSERT_TRUE(terminal != nullptr);
    terminal->SetResizeEvents(true);
    raise(SIGWINCH);
    const InputRecord resize = terminal->ReadInput();
    terminal->SetResizeEvents(false);
    raise(SIGWINCH);  // ignored again by default
    Type("k");
    const InputRecord key = terminal->ReadInput();
    terminal->Close();
    GiveBack();
    EXPECT_EQ(InputKind::Resize, resize.kind);
    EXPECT_EQ(InputRecord::Key('K', 'k'), key);
}

TEST_F(TtyTerminalTest, AfterAResizeTheGridTakesTheNewSizeAndAllIsSentAgain) {
    TerminalOpenError error;
    std::unique_ptr<TtyTerminal> terminal = TtyTerminal::Open(error);
    ASSERT_TRUE(terminal != nullptr);
    terminal->SetResizeEvents(true);
    terminal->EnterScreen();
    terminal->WriteCharacters(0, 0, "kept", 4);
    terminal->Flush();
    Output();
    struct winsize size = {6, 50, 0, 0};
    ioctl(slave_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH
    raise(SIGWINCH);
    const InputRecord resize = terminal->ReadInput();
    const bool changed = terminal->UpdateSize();
    const int width = terminal->Width();
    const int height = terminal->Height();
    terminal->WriteCharacters(45, 5, "edge", 4);
    terminal->Flush();
    const std::string drawing = Output();
    // The same size again still sends the whole screen.
    const bool again = terminal->UpdateSize();
    terminal->Flush();
    const std::string redrawn = Output();
    terminal->Close();
    GiveBack();

    EXPECT_EQ(InputKind::Resize, resize.kind);
    EXPECT_TRUE(changed);
    EXPECT_EQ(50, width);
    EXPECT_EQ(6, height);
    EXPECT_TRUE(Contains(drawing, "\x1b[2J")) << drawing;
    EXPECT_TRUE(Contains(drawing, "kept")) << drawing;
    EXPECT_TRUE(Contains(drawing, "\x1b[6;46Hedge")) << drawing;
    EXPECT_FALSE(again);
    EXPECT_TRUE(Contains(redrawn, "\x1b[2J")) << redrawn;
    EXPECT_TRUE(Contains(redrawn, "edge")) << redrawn;
}

TEST_F(TtyTerminalTest, EmergencyRestoreLeavesNothingBehind) {
    TerminalOpenError error;
    std::unique_ptr<TtyTerminal> terminal = TtyTerminal::Open(error);
    ASSERT_TRUE(terminal != nullptr);
    terminal->EnterScreen();
    Output();
    Terminal::EmergencyRestore();
    const std::string restoring = Output();
    termios after{};
    tcgetattr(slave_, &after);
    terminal->Close();  // already put back: writes nothing more
    const std::string closing = Output();
    GiveBack();
    EXPECT_TRUE(Contains(restoring, "\x1b[?2004l"));
    EXPECT_TRUE(Contains(restoring, "\x1b[?1049l"));
    EXPECT_LT(restoring.find("\x1b[<u"), restoring.find("\x1b[?1049l"));
    EXPECT_TRUE(Contains(restoring, "\x1b[23;0t"));
    EXPECT_TRUE(SameSettings(before_, after));
    EXPECT_EQ("", closing);
}

}  // namespace

namespace {

TEST_F(TtyTerminalTest, ClipboardTextLeavesAsOsc52WithTheNextFlush) {
    TerminalOpenError error;
    std::unique_ptr<TtyTerminal> terminal = TtyTerminal::Open(error);
    ASSERT_TRUE(terminal);
    Output();
    const bool sent = terminal->SendClipboard("hi \xc3\xa9");
    const bool sentShort = terminal->SendClipboard("ab");
    const bool sentHuge = terminal->SendClipboard(std::string(600 * 1024, 'x'));
    terminal->Flush();
    const std::string out = Output();
    terminal.reset();
    GiveBack();
    EXPECT_TRUE(sent);
    EXPECT_TRUE(sentShort);
    EXPECT_FALSE(sentHuge) << "more than a terminal takes is refused";
    EXPECT_TRUE(Contains(out, "\x1b]52;c;aGkgw6k=\x1b\\")) << out;
    EXPECT_TRUE(Contains(out, "\x1b]52;c;YWI=\x1b\\")) << out;
}

}  // namespace

namespace {

// A terminal that answers every question: the modes are put back as it
// reported them (set, reset, unknown to it, not reported), the kitty
// keyboard flags are pushed on the alternate screen only and popped before
// it is left, and a key typed while the answers came is kept.
TEST_F(TtyTerminalTest, ModesComeBackAsTheTerminalReportedThem) {
    std::string opening;
    std::unique_ptr<TtyTerminal> terminal = OpenAnswering(
        "\x1b[?2004;1$y"  // bracketed paste on
        "\x1b[?66;3$y"    // the application keypad on for good
        "\x1b[?1006;2$y"  // SGR mouse reports off
        "\x1b[?25;2$y"    // the cursor hidden
        "\x1b[?1002;0$y"  // a mode the terminal does not know
        "\x1b[?0u"
        "x"
        "\x1b[?62;22c",
        opening);
    ASSERT_TRUE(terminal);
    terminal->EnterScreen();
    const InputRecord x = terminal->ReadInput();
    const std::string entering = Output();
    terminal->SetMouseReports(true);
    Output();
    terminal->Close();
    const std::string closing = Output();
    GiveBack();

    // The questions come before any mode changes.
    const size_t modesOn = opening.find("\x1b[?2004h");
    ASSERT_NE(std::string::npos, modesOn) << opening;
    for (const char* question :
         {"\x1b[?1006$p", "\x1b[?1002$p", "\x1b[?2004$p", "\x1b[?66$p", "\x1b[?25$p", "\x1b[?u", "\x1b[c"})
        EXPECT_LT(opening.find(question), modesOn) << question + 1;
    EXPECT_EQ(std::string::npos, opening.find("\x1b[>25u"));
    // The flags 1|8|16 after the alternate screen: pushed at once when the
    // answers were in, else flag 1 pushed and the rest set when they came.
    EXPECT_TRUE(entering.find("\x1b[?1049h\x1b[>25u") == 0 ||
                (entering.find("\x1b[?1049h\x1b[>1u") == 0 && Contains(entering, "\x1b[=25;1u")))
        << entering;
    EXPECT_EQ(InputRecord::Key('X', 'x'), x);
    EXPECT_EQ(
        "\x1b[<u"
        "\x1b[?1006l\x1b[?1002l\x1b[?2004h\x1b=\x1b[?25l"
        "\x1b[>4m\x1b[?1036r\x1b[0m"
        "\x1b[0 q\x1b[?1049l\x1b[23;0t",
        closing);
}

// Answers that come after the short wait still count: here only the
// device attributes came in time.
TEST_F(TtyTerminalTest, ALateAnswerStillCounts) {
    std::string opening;
    std::unique_ptr<TtyTerminal> terminal = OpenAnswering("\x1b[?1;2c", opening);
    ASSERT_TRUE(terminal);
    Type("\x1b[?2004;1$yk");
    const InputRecord k = terminal->ReadInput();
    Output();
    terminal->Close();
    const std::string closing = Output();
    GiveBack();
    EXPECT_EQ(InputRecord::Key('K', 'k'), k);
    EXPECT_TRUE(Contains(closing, "\x1b[?2004h")) << closing;
    EXPECT_TRUE(Contains(closing, "\x1b>")) << "not reported: off";
    EXPECT_FALSE(Contains(closing, "\x1b[<u")) << "never on the alternate screen, nothing pushed";
}

// Open does not wait for the answers: flag 1 goes with the alternate
// screen, and a kitty answer that comes later sets flags 1|8|16 on the
// same entry, which the one pop at the end takes off.
TEST_F(TtyTerminalTest, AKittyAnswerAfterTheScreenIsEnteredSetsAllTheFlags) {
    TerminalOpenError error;
    std::unique_ptr<TtyTerminal> terminal = TtyTerminal::Open(error);
    ASSERT_TRUE(terminal);
    Output();
    terminal->EnterScreen();
    const std::string entering = Output();
    Type("\x1b[?0u\x1b[?62;22cy");
    const InputRecord y = terminal->ReadInput();
    const std::string upgraded = Output();
    terminal->Close();
    const std::string closing = Output();
    GiveBack();
    EXPECT_EQ(0u, entering.find("\x1b[?1049h\x1b[>1u")) << entering;
    EXPECT_EQ(InputRecord::Key('Y', 'y'), y);
    EXPECT_TRUE(Contains(upgraded, "\x1b[=25;1u")) << upgraded;
    EXPECT_EQ(0u, closing.find("\x1b[<u")) << closing;
    EXPECT_EQ(std::string::npos, closing.find("\x1b[<u", 1)) << "one push, one pop";
}

// rxvt keeps the modes itself and has no title stack: the modes are saved
// and restored, and the title is never touched.
TEST_F(TtyTerminalTest, RxvtSavesTheModesAndKeepsItsTitle) {
    setenv("TERM", "rxvt-unicode-256color", 1);
    std::string opening;
    std::unique_ptr<TtyTerminal> terminal = OpenAnswering("\x1b[?1;2c", opening);
    ASSERT_TRUE(terminal);
    terminal->EnterScreen();
    terminal->SetTitle("k title");
    terminal->Flush();
    const std::string drawing = Output();
    terminal->Close();
    const std::string closing = Output();
    GiveBack();
    EXPECT_LT(opening.find("\x1b[?2004s"), opening.find("\x1b[?2004h")) << opening;
    EXPECT_TRUE(Contains(opening, "\x1b[?66s")) << opening;
    EXPECT_FALSE(Contains(opening, "$p")) << opening;
    EXPECT_FALSE(Contains(opening, "\x1b[22;0t"));
    EXPECT_FALSE(Contains(drawing, "\x1b]2;")) << drawing;
    EXPECT_TRUE(Contains(drawing, "\x1b[?1049h\x1b[>1u"));
    for (const char* mode :
         {"\x1b[?2004l\x1b[?2004r", "\x1b>\x1b[?66r", "\x1b[?25h\x1b[?25r", "\x1b[?1006l\x1b[?1006r"})
        EXPECT_TRUE(Contains(closing, mode)) << mode + 1;
    EXPECT_FALSE(Contains(closing, "\x1b[23;0t"));
}

}  // namespace
