// The real terminal: raw mode, the modes k asks for, output of the grid and
// input decoding, and putting everything back on every way out.

#include "console/TtyTerminal.h"

#include "console/MouseReport.h"
#include "console/TerminalModes.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "console/VirtualKeys.h"
#include "platform/MappedFile.h"
#include "platform/UniqueFd.h"

namespace {

// Sent at open, after the questions on the modes (TerminalModes): whether
// the kitty keyboard protocol is there, and the device attributes, which
// every terminal answers and so mark the end of the answers. Then the title
// is pushed where the terminal keeps a stack of titles, and metaSendsEscape
// (saved), the application keypad, bracketed paste and modifyOtherKeys
// level 1 are switched on.
const char askTerminal[] = "\x1b[?u\x1b[c";
const char pushTitle[] = "\x1b[22;0t";
const char modesOn[] =
    "\x1b[?1036s\x1b[?1036h"
    "\x1b="
    "\x1b[?2004h"
    "\x1b[>4;1m";
// How long after Open the answers are still awaited. Open itself never
// waits: a terminal answers in the order it reads, so the answers tell the
// modes as they were before the changes sent behind the questions, whenever
// they come. Only a Close within this time waits for them (else the modes
// would go back to off); a terminal that answers nothing costs no time.
constexpr int answerMilliseconds = 250;

// The kitty keyboard flags are kept per screen: they are pushed just after
// the alternate screen is entered and popped just before it is left. Where
// the terminal answered the query: every key as an escape code with the
// text it types (flags 1, 8 and 16), so that the keypad's keys are told
// from the main keyboard's; elsewhere flag 1, which a terminal that did not
// answer yet may still take. An answer that comes after flag 1 was pushed
// sets all three on the entry pushed (one pop still takes it off).
const char pushAllKeys[] = "\x1b[>25u";
const char pushKeys[] = "\x1b[>1u";
const char setAllKeys[] = "\x1b[=25;1u";
const char popKeys[] = "\x1b[<u";

// What puts the modes back, after the modes of TerminalModes: modifyOtherKeys
// reset, metaSendsEscape restored, the default colours; then the cursor's
// own shape.
const char modesOff[] =
    "\x1b[>4m"
    "\x1b[?1036r"
    "\x1b[0m";
const char restoreShape[] = "\x1b[0 q";
const char leaveScreen[] = "\x1b[?1049l";
const char enterScreen[] = "\x1b[?1049h";
const char popTitle[] = "\x1b[23;0t";

constexpr size_t maxModesText = TerminalModes::maxText + sizeof modesOff;
constexpr size_t maxPutBack = sizeof popKeys + maxModesText + sizeof restoreShape + sizeof leaveScreen +
                              sizeof popTitle;
constexpr size_t maxTakeOver = TerminalModes::maxText + sizeof modesOn + sizeof mouseModesOn + sizeof enterScreen +
                               sizeof pushAllKeys;

// State for the async-signal-safe functions. Written by the main thread
// only while no terminal is armed, or with plain stores of sig_atomic_t.
volatile sig_atomic_t stopFlag = 0;
volatile sig_atomic_t resizeFlag = 0;
volatile sig_atomic_t armed = 0;  // an open terminal waits to be put back
volatile sig_atomic_t restoreInScreen = 0;
volatile sig_atomic_t restoreCursorShape = 0;
volatile sig_atomic_t mouseReports = 0;  // the mouse modes are asked for
volatile sig_atomic_t redrawFlag = 0;    // the screen was given away and is to be drawn whole
volatile sig_atomic_t suspended = 0;     // a stop signal has put the terminal back
volatile sig_atomic_t keysPushed = 0;    // the keyboard flags are pushed on the alternate screen
volatile sig_atomic_t allKeys = 0;       // the terminal answered the kitty query
volatile sig_atomic_t titleStack = 1;    // the terminal keeps a stack of titles
// The text that gives the modes back (TerminalModes, then modesOff), made
// whenever an answer comes: two copies, so that a signal handler always
// reads a whole one.
char modesText[2][maxModesText];
size_t modesLength[2];
volatile sig_atomic_t modesCurrent = 0;
// The questions (or, for rxvt, the saving) of the modes, asked again when
// the terminal is taken back after a stop.
char questionsText[TerminalModes::maxText];
size_t questionsLength = 0;
ModeKeeping keeping = ModeKeeping::Report;
int wakeRead = -1;
int wakeWrite = -1;
int restoreInFd = -1;
int restoreOutFd = -1;
struct termios savedTermios;
struct termios rawTermios;

const int fatalSignals[] = {SIGHUP,  SIGTERM, SIGSEGV, SIGBUS,  SIGFPE, SIGILL,
                            SIGABRT, SIGTRAP, SIGSYS,  SIGXCPU, SIGXFSZ};
constexpr int fatalCount = sizeof fatalSignals / sizeof fatalSignals[0];
struct sigaction previousActions[fatalCount];
bool installed[fatalCount];
bool atexitRegistered = false;

void WriteRaw(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                struct pollfd p = {fd, POLLOUT, 0};
                poll(&p, 1, 1000);
                continue;
            }
            return;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// Appends `text` to `out` at `used`; the new length.
size_t Append(char* out, size_t used, const char* text, size_t size) {
    std::memcpy(out + used, text, size);
    return used + size;
}

// What puts the terminal back (the keyboard flags popped, the modes as
// they were, the cursor's shape, the main screen, with `title` the saved
// title too) into `out`, which holds maxPutBack bytes; its length.
size_t PutBackSequence(char* out, bool title) {
    size_t used = 0;
    if (keysPushed) {
        used = Append(out, used, popKeys, sizeof popKeys - 1);
        keysPushed = 0;
    }
    const int current = modesCurrent;
    used = Append(out, used, modesText[current], modesLength[current]);
    if (restoreCursorShape)
        used = Append(out, used, restoreShape, sizeof restoreShape - 1);
    if (restoreInScreen)
        used = Append(out, used, leaveScreen, sizeof leaveScreen - 1);
    if (title && titleStack)
        used = Append(out, used, popTitle, sizeof popTitle - 1);
    return used;
}

// What takes the terminal (back) over: the modes read or saved, the modes
// on, the mouse reports when asked for, and the alternate screen with the
// keyboard flags when k was on it; its length (at most maxTakeOver).
size_t TakeOverSequence(char* out) {
    size_t used = Append(out, 0, questionsText, questionsLength);
    used = Append(out, used, modesOn, sizeof modesOn - 1);
    if (mouseReports)
        used = Append(out, used, mouseModesOn, sizeof mouseModesOn - 1);
    if (restoreInScreen) {
        used = Append(out, used, enterScreen, sizeof enterScreen - 1);
        if (allKeys)
            used = Append(out, used, pushAllKeys, sizeof pushAllKeys - 1);
        else
            used = Append(out, used, pushKeys, sizeof pushKeys - 1);
        keysPushed = 1;
    }
    return used;
}

// Makes the text that gives the modes back from the states `modes` holds.
void SetModesText(const TerminalModes& modes) {
    const int next = 1 - modesCurrent;
    size_t used = modes.PutBack(keeping, modesText[next]);
    used = Append(modesText[next], used, modesOff, sizeof modesOff - 1);
    modesLength[next] = used;
    modesCurrent = next;
}

void ContinueSignal(int);

void InstallStopHandler(void (*handler)(int)) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    // Whatever the stop interrupts goes on; the key read is woken.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    // Putting the terminal back is not to be undone half-way.
    sigaddset(&action.sa_mask, SIGCONT);
    sigaction(SIGTSTP, &action, nullptr);
}

// SIGTSTP sent by kill (the terminal's own Ctrl+Z is a key in raw mode):
// the terminal is given back as it was found before the process stops.
void StopSignal(int) {
    const int saved = errno;
    if (armed && !suspended) {
        suspended = 1;
        char out[maxPutBack];
        WriteRaw(restoreOutFd, out, PutBackSequence(out, false));
        tcsetattr(restoreInFd, TCSADRAIN, &savedTermios);
    }
    // Stops here with the default action. SIGCONT was held back while the
    // terminal was put back; one that came meanwhile has taken it again, and
    // then there is no stop to make.
    signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGCONT);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    // A stopped process cannot answer a lease break: what is mapped of a
    // file becomes this process's own first, so that a program run while the
    // editor is stopped may write the file at once.
    if (suspended)
        mapped_file::MakeAllPrivate();
    if (suspended)
        raise(SIGTSTP);
    // In an orphaned process group the stop is discarded and no SIGCONT
    // follows: the terminal is taken back at once.
    if (suspended)
        ContinueSignal(SIGCONT);
    InstallStopHandler(StopSignal);
    errno = saved;
}

// SIGCONT after any stop: raw mode and every mode come back, and the screen,
// which others may have drawn on meanwhile, is drawn whole.
void ContinueSignal(int) {
    const int saved = errno;
    if (armed) {
        tcsetattr(restoreInFd, TCSADRAIN, &rawTermios);
        char out[maxTakeOver];
        WriteRaw(restoreOutFd, out, TakeOverSequence(out));
        suspended = 0;
        redrawFlag = 1;
        Terminal::Wake();
    }
    errno = saved;
}

void InstallJobControlHandlers(bool on) {
    InstallStopHandler(on ? StopSignal : SIG_DFL);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = on ? ContinueSignal : SIG_DFL;
    sigaction(SIGCONT, &action, nullptr);
}

void FatalSignal(int signal) {
    Terminal::EmergencyRestore();
    // Give the signal to whoever had it before (the default action, or a
    // handler such as a sanitizer's): raised again, it is delivered as soon
    // as this handler returns.
    for (int i = 0; i < fatalCount; ++i) {
        if (fatalSignals[i] == signal && installed[i]) {
            sigaction(signal, &previousActions[i], nullptr);
            break;
        }
    }
    raise(signal);
}

void ResizeSignal(int) {
    resizeFlag = 1;
    Terminal::Wake();
}

void RestoreAtExit() {
    Terminal::EmergencyRestore();
}

void InstallFatalHandlers() {
    for (int i = 0; i < fatalCount; ++i) {
        installed[i] = false;
        struct sigaction old;
        if (sigaction(fatalSignals[i], nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
            continue;  // an ignored signal (nohup) stays ignored
        // Hangup and terminate handlers of the program's own are left alone;
        // the faults are passed on to a handler found in place.
        const bool fault = fatalSignals[i] != SIGHUP && fatalSignals[i] != SIGTERM;
        if (!fault && ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL))
            continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = FatalSignal;
        action.sa_flags = 0;
        sigemptyset(&action.sa_mask);
        if (sigaction(fatalSignals[i], &action, &previousActions[i]) == 0)
            installed[i] = true;
    }
}

void RemoveFatalHandlers() {
    for (int i = 0; i < fatalCount; ++i) {
        if (!installed[i])
            continue;
        installed[i] = false;
        // Only where nobody has put a handler of his own in our place.
        struct sigaction current;
        if (sigaction(fatalSignals[i], nullptr, &current) == 0 && current.sa_handler == FatalSignal)
            sigaction(fatalSignals[i], &previousActions[i], nullptr);
    }
}

void CloseWakePipe() {
    if (wakeRead >= 0)
        close(wakeRead);
    if (wakeWrite >= 0)
        close(wakeWrite);
    wakeRead = wakeWrite = -1;
}

}  // namespace

void Terminal::RequestStop() noexcept {
    stopFlag = 1;
    Wake();
}

bool Terminal::StopRequested() noexcept {
    return stopFlag != 0;
}

void Terminal::Wake() noexcept {
    const int fd = wakeWrite;
    if (fd < 0)
        return;
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(fd, &byte, 1);
    errno = saved;
}

void Terminal::EmergencyRestore() noexcept {
    if (!armed)
        return;
    armed = 0;
    const int saved = errno;
    char out[maxPutBack];
    size_t used = PutBackSequence(out, true);
    // One write: a process that is going down may not get a second.
    WriteRaw(restoreOutFd, out, used);
    tcsetattr(restoreInFd, TCSADRAIN, &savedTermios);
    errno = saved;
}

std::unique_ptr<TtyTerminal> TtyTerminal::Open(TerminalOpenError& error, int codePage) {
    if (armed) {
        error = {"TtyTerminal::Open", EBUSY};
        return nullptr;
    }
    const int outFd = STDOUT_FILENO;
    struct termios termios;
    if (tcgetattr(outFd, &termios) != 0) {
        error = {"tcgetattr", errno};
        return nullptr;
    }
    int inFd = STDIN_FILENO;
    UniqueFd ownedInFd;
    if (!isatty(inFd)) {
        ownedInFd.Reset(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
        if (!ownedInFd.Valid()) {
            error = {"open", errno};
            return nullptr;
        }
        inFd = ownedInFd.Get();
    }
    auto fail = [&](const char* function) {
        error = {function, errno};
        CloseWakePipe();
        return nullptr;
    };
    struct termios original;
    if (tcgetattr(inFd, &original) != 0)
        return fail("tcgetattr");
    int width = 80;
    int height = 25;
    struct winsize size;
    if (ioctl(outFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        width = size.ws_col;
        height = size.ws_row;
    }
    int pipeFds[2];
    if (pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0)
        return fail("pipe2");
    wakeRead = pipeFds[0];
    wakeWrite = pipeFds[1];

    struct termios raw = original;
    // No echo, no line editing, no signals, flow control, literal-next or
    // CR/LF mapping from keys: every key arrives as its bytes.
    raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    savedTermios = original;
    rawTermios = raw;
    restoreInFd = inFd;
    restoreOutFd = outFd;
    restoreInScreen = 0;
    if (tcsetattr(inFd, TCSADRAIN, &raw) != 0)
        return fail("tcsetattr");
    stopFlag = 0;
    resizeFlag = 0;
    mouseReports = 0;
    // The Linux console knows no cursor styles and would show the 'q' of one.
    const char* term = std::getenv("TERM");
    const bool linuxConsole = term && std::strncmp(term, "linux", 5) == 0;
    const bool cursorShapes = !linuxConsole;
    restoreCursorShape = cursorShapes;
    // rxvt has no title stack (and ignores the push), the Linux console no
    // title at all: there k leaves the title alone.
    titleStack = !linuxConsole && !(term && std::strncmp(term, "rxvt", 4) == 0);
    keeping = TerminalModes::KeepingOf(term);
    questionsLength = TerminalModes::Questions(keeping, questionsText);
    SetModesText(TerminalModes());
    keysPushed = 0;
    allKeys = 0;
    armed = 1;
    InstallFatalHandlers();
    InstallJobControlHandlers(true);
    if (!atexitRegistered) {
        atexitRegistered = true;
        std::atexit(RestoreAtExit);
    }
    std::unique_ptr<TtyTerminal> terminal(new TtyTerminal(inFd, outFd, std::move(ownedInFd), width, height, codePage));
    terminal->renderer_.SetCursorShapes(cursorShapes);
    std::string opening(questionsText, questionsLength);
    opening += askTerminal;
    if (titleStack)
        opening += pushTitle;
    opening += modesOn;
    terminal->WriteAll(opening);
    terminal->answersDue_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(answerMilliseconds);
    return terminal;
}

TtyTerminal::TtyTerminal(int inFd, int outFd, UniqueFd ownedInFd, int width, int height, int codePage)
    : Terminal(width, height, 0x07),
      inFd_(inFd),
      outFd_(outFd),
      ownedInFd_(std::move(ownedInFd)),
      escapeDelay_(EscapeDelay()),
      glyphs_(codePage),
      decoder_(glyphs_, KeyVariantOf(std::getenv("TERM"))),
      renderer_(glyphs_, width, height, 0x07) {}

TtyTerminal::~TtyTerminal() {
    Close();
}

void TtyTerminal::Close() {
    if (!open_)
        return;
    open_ = false;
    if (resizeEvents_)
        SetResizeEvents(false);
    if (armed) {
        // Closed right after opening: the answers may still be on their way.
        AwaitAnswers();
        char putBack[maxPutBack];
        std::string out = pending_;
        out.append(putBack, PutBackSequence(putBack, true));
        WriteAll(out);
        armed = 0;
        mouseReports = 0;
        tcsetattr(inFd_, TCSADRAIN, &savedTermios);
    }
    pending_.clear();
    inScreen_ = false;
    RemoveFatalHandlers();
    InstallJobControlHandlers(false);
    CloseWakePipe();
    ownedInFd_.Reset();
}

void TtyTerminal::WriteAll(const std::string& bytes) {
    if (bytes.empty() || dead_)
        return;
    if (!::WriteAll(outFd_, bytes.data(), bytes.size())) {
        dead_ = true;  // the terminal is gone (EIO after a hangup)
        return;
    }
    written_ += bytes.size();
}

void TtyTerminal::SetTitle(const std::string& title) {
    Terminal::SetTitle(title);
    if (!open_ || !titleStack)
        return;
    pending_ += "\x1b]2;";
    pending_ += glyphs_.ToUtf8Text(title);
    pending_ += "\x1b\\";
}

bool TtyTerminal::SendClipboard(const std::string& utf8) {
    // Terminals cap what they take through OSC 52; beyond that, say no.
    constexpr size_t maxText = 512 * 1024;
    if (!open_ || utf8.size() > maxText)
        return false;
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    pending_ += "\x1b]52;c;";
    size_t i = 0;
    for (; i + 3 <= utf8.size(); i += 3) {
        const uint32_t n = (uint32_t{static_cast<unsigned char>(utf8[i])} << 16) |
                           (uint32_t{static_cast<unsigned char>(utf8[i + 1])} << 8) |
                           static_cast<unsigned char>(utf8[i + 2]);
        pending_ += digits[n >> 18];
        pending_ += digits[(n >> 12) & 63];
        pending_ += digits[(n >> 6) & 63];
        pending_ += digits[n & 63];
    }
    if (i < utf8.size()) {
        uint32_t n = uint32_t{static_cast<unsigned char>(utf8[i])} << 16;
        if (i + 1 < utf8.size())
            n |= uint32_t{static_cast<unsigned char>(utf8[i + 1])} << 8;
        pending_ += digits[n >> 18];
        pending_ += digits[(n >> 12) & 63];
        pending_ += i + 1 < utf8.size() ? digits[(n >> 6) & 63] : '=';
        pending_ += '=';
    }
    pending_ += "\x1b\\";
    return true;
}

void TtyTerminal::EnterScreen() {
    if (!open_ || inScreen_)
        return;
    TakeWaiting();  // the answers that are in choose the keyboard flags
    pending_.append(enterScreen, sizeof enterScreen - 1);
    if (allKeys)
        pending_.append(pushAllKeys, sizeof pushAllKeys - 1);
    else
        pending_.append(pushKeys, sizeof pushKeys - 1);
    keysPushed = 1;
    inScreen_ = true;
    restoreInScreen = 1;
    renderer_.Invalidate();
    Flush();
}

void TtyTerminal::LeaveScreen() {
    if (!open_ || !inScreen_)
        return;
    // What is drawn on the alternate screen from now on is never shown.
    pending_ += "\x1b[0m";
    if (keysPushed) {
        pending_.append(popKeys, sizeof popKeys - 1);
        keysPushed = 0;
    }
    pending_.append(leaveScreen, sizeof leaveScreen - 1);
    inScreen_ = false;
    restoreInScreen = 0;
    Flush();
}

void TtyTerminal::Flush() {
    if (!open_)
        return;
    if (inScreen_) {
        int size = 25;
        bool visible = true;
        GetCursorInfo(size, visible);
        renderer_.Render(Cells(), CursorState{CursorX(), CursorY(), size, visible}, pending_);
    }
    WriteAll(pending_);
    pending_.clear();
}

void TtyTerminal::SetMouseReports(bool on) {
    if (!open_ || on == (mouseReports != 0))
        return;
    mouseReports = on;
    if (on)
        pending_.append(mouseModesOn, sizeof mouseModesOn - 1);
    else
        pending_.append(mouseModesOff, sizeof mouseModesOff - 1);
    Flush();
}

void TtyTerminal::SetResizeEvents(bool on) {
    if (on == resizeEvents_)
        return;
    resizeEvents_ = on;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on ? ResizeSignal : SIG_DFL;
    // A resize while a file is read or written must not fail the call: the
    // blocked key read is woken through the pipe, everything else restarts.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGWINCH, &action, nullptr);
    resizeFlag = 0;
}

bool TtyTerminal::UpdateSize() {
    if (!open_)
        return false;
    renderer_.Invalidate();
    struct winsize size;
    if (ioctl(outFd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
        return false;
    if (!ResizeGrid(size.ws_col, size.ws_row))
        return false;
    renderer_.Resize(Width(), Height());
    return true;
}

InputRecord TtyTerminal::ReadInput() {
    Flush();
    for (;;) {
        if (inputNext_ < input_.size()) {
            InputRecord record = std::move(input_[inputNext_++]);
            if (inputNext_ == input_.size()) {
                input_.clear();
                inputNext_ = 0;
            }
            return record;
        }
        if (stopFlag || ended_ || !open_)
            return InputRecord::Of(InputKind::Stop);
        if (redrawFlag) {
            // Back from a stop: everything on the screen is drawn anew.
            redrawFlag = 0;
            renderer_.Invalidate();
            Flush();
        }
        if (resizeFlag) {
            resizeFlag = 0;
            if (resizeEvents_)
                return InputRecord::Of(InputKind::Resize);
        }
        struct pollfd fds[2] = {{inFd_, POLLIN, 0}, {wakeRead, POLLIN, 0}};
        const int wait = decoder_.WaitMilliseconds(escapeDelay_);
        const int ready = poll(fds, 2, IdleWait(wait));
        if (ready < 0) {
            if (errno != EINTR && errno != EAGAIN)
                ended_ = true;
            continue;
        }
        if (ready == 0) {
            if (wait < 0) {
                RunIdleHook();  // nothing kept: only the idle period has passed
                continue;
            }
            Take(nullptr, 0);
            continue;
        }
        if (fds[1].revents & POLLIN) {
            char drain[64];
            while (read(wakeRead, drain, sizeof drain) > 0) {
            }
        }
        if (fds[0].revents & POLLNVAL) {
            ended_ = true;
        } else if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char bytes[4096];
            const ssize_t n = read(inFd_, bytes, sizeof bytes);
            if (n > 0)
                Take(bytes, static_cast<size_t>(n));
            else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                ended_ = true;  // end of input or a hangup: no more keys will come
        }
    }
}

bool TtyTerminal::TakeEscape() {
    return TakeKey(false);
}

bool TtyTerminal::TakeInterrupt() {
    return TakeKey(true);
}

bool TtyTerminal::TakeKey(bool ctrlC) {
    if (!open_)
        return false;
    const auto now = std::chrono::steady_clock::now();
    while (!ended_) {
        struct pollfd p = {inFd_, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN))
            break;
        char bytes[4096];
        const ssize_t n = read(inFd_, bytes, sizeof bytes);
        if (n <= 0)
            break;  // ReadInput finds out what ended
        Take(bytes, static_cast<size_t>(n));
        lastByte_ = now;
    }
    // A lone ESC is the Esc key once no byte has followed it for the escape
    // delay, as in ReadInput.
    const int wait = decoder_.WaitMilliseconds(escapeDelay_);
    if (decoder_.Pending() && wait >= 0 && now - lastByte_ >= std::chrono::milliseconds(wait))
        Take(nullptr, 0);
    for (size_t i = inputNext_; i < input_.size(); ++i) {
        const InputRecord& record = input_[i];
        const bool ctrlCKey = ctrlC && (record.character == 0x03 ||
                                        (record.virtualKey == 'C' &&
                                         (record.controlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED))));
        if (record.kind == InputKind::Key && record.keyDown && (record.virtualKey == VK_ESCAPE || ctrlCKey)) {
            input_.erase(input_.begin() + static_cast<std::ptrdiff_t>(i));
            if (inputNext_ == input_.size()) {
                input_.clear();
                inputNext_ = 0;
            }
            return true;
        }
    }
    return false;
}

void TtyTerminal::Take(const char* bytes, size_t size) {
    const size_t first = input_.size();
    if (bytes)
        decoder_.Feed(bytes, size, input_);
    else
        decoder_.Timeout(input_);
    StampMouseRecords(first);
    if (decoder_.AnswerCount() != answerCount_) {
        answerCount_ = decoder_.AnswerCount();
        TerminalModes modes;
        for (int i = 0; i < TerminalModes::count; ++i)
            modes.SetAnswer(TerminalModes::Number(i), decoder_.ModeReport(TerminalModes::Number(i)));
        SetModesText(modes);
        const bool kitty = decoder_.KittyActive();
        if (kitty && !allKeys && keysPushed)
            WriteAll(setAllKeys);
        allKeys = kitty;
    }
}

int TtyTerminal::TakeReady(int milliseconds) {
    struct pollfd p = {inFd_, POLLIN, 0};
    const int ready = poll(&p, 1, milliseconds);
    if (ready < 0)
        return errno == EINTR || errno == EAGAIN ? 0 : -1;
    if (ready == 0)
        return 0;
    if (!(p.revents & POLLIN))
        return -1;  // a hangup: ReadInput finds out
    char bytes[4096];
    const ssize_t n = read(inFd_, bytes, sizeof bytes);
    if (n <= 0)
        return -1;
    Take(bytes, static_cast<size_t>(n));
    lastByte_ = std::chrono::steady_clock::now();
    return 1;
}

void TtyTerminal::TakeWaiting() {
    while (!ended_ && TakeReady(0) > 0) {
    }
}

void TtyTerminal::AwaitAnswers() {
    while (!decoder_.DeviceAttributesSeen() && !ended_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(answersDue_ -
                                                                                std::chrono::steady_clock::now());
        if (left.count() <= 0 || TakeReady(static_cast<int>(left.count()) + 1) < 0)
            break;
    }
}

void TtyTerminal::StampMouseRecords(size_t first) {
    uint64_t now = 0;
    for (size_t i = first; i < input_.size(); ++i) {
        if (input_[i].kind != InputKind::Mouse)
            continue;
        if (now == 0) {
            now = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now().time_since_epoch())
                                            .count());
            now += now == 0;
        }
        input_[i].mouse.milliseconds = now;
    }
}
