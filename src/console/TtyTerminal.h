#pragma once
// The real terminal: standard output and the controlling terminal's input.
// The screen is the grid in memory; Flush (and every ReadInput, before it
// blocks) sends the cells that changed in one write. While it is open the
// terminal is in raw mode with the application keypad, bracketed paste,
// xterm's metaSendsEscape and modifyOtherKeys level 1 asked for, on the
// alternate screen the kitty keyboard protocol too, and the mouse reports
// once SetMouseReports asks for them; the title is pushed on the terminal's
// title stack (and left alone where there is none). Open reads the state of
// the modes first (TerminalModes); Close (also the destructor, a stop or
// fatal signal, exit()) puts all of it back as it was.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "console/Glyphs.h"
#include "console/KeyDecoder.h"
#include "console/Renderer.h"
#include "console/Terminal.h"
#include "platform/UniqueFd.h"

// Why the terminal could not be opened: the failing function and errno.
struct TerminalOpenError {
    std::string function;
    int error = 0;
};

class TtyTerminal : public Terminal {
public:
    // Opens the terminal on standard output (which must be a terminal) and
    // its input (standard input when that is the terminal, else /dev/tty).
    // On failure returns null with the reason and has changed nothing.
    static std::unique_ptr<TtyTerminal> Open(TerminalOpenError& error, int codePage = 437);
    ~TtyTerminal() override;

    // Puts the terminal back as it was; further output is dropped.
    void Close();

    void SetTitle(const std::string& title) override;
    bool SendClipboard(const std::string& utf8) override;
    void EnterScreen() override;
    void LeaveScreen() override;
    void Flush() override;
    InputRecord ReadInput() override;
    void SetResizeEvents(bool on) override;
    const Glyphs* CharacterSet() const override { return &glyphs_; }
    bool TakeEscape() override;
    bool TakeInterrupt() override;
    void SetMouseReports(bool on) override;
    // Asks the device for the window's size; the whole screen is sent again
    // at the next flush even when the size is the same, since a terminal
    // may have rewrapped or cleared what it showed.
    bool UpdateSize() override;

    // Bytes written to the device so far (for measurements).
    size_t BytesWritten() const { return written_; }

private:
    TtyTerminal(int inFd, int outFd, UniqueFd ownedInFd, int width, int height, int codePage);

    void WriteAll(const std::string& bytes);
    // Decodes bytes read (or, without bytes, lets the escape delay pass) into
    // input_; an answer of the terminal among them remakes what puts the
    // modes back.
    void Take(const char* bytes, size_t size);
    // Reads the terminal's answers to the questions of Open until the last
    // is in or answersDue_ has passed; keys typed meanwhile wait in input_.
    void AwaitAnswers();
    // Takes what the terminal has sent already, without waiting.
    void TakeWaiting();
    // Waits up to `milliseconds` for input and takes one read of it: 1 when
    // bytes were taken, 0 when none came (or a signal broke the wait), -1
    // when the input gives no more (a hangup or an error).
    int TakeReady(int milliseconds);
    // Gives the mouse records decoded from input_[first] on the time they were read.
    void StampMouseRecords(size_t first);

    int inFd_;
    int outFd_;
    UniqueFd ownedInFd_;  // inFd_ when this terminal opened it (/dev/tty)
    bool open_ = true;
    bool inScreen_ = false;
    bool resizeEvents_ = false;
    bool ended_ = false;                                // the input ended or failed for good
    std::chrono::steady_clock::time_point answersDue_;  // see AwaitAnswers
    bool dead_ = false;                                 // the output failed for good
    int escapeDelay_;                                   // milliseconds
    Glyphs glyphs_;
    KeyDecoder decoder_;
    Renderer renderer_;
    std::string pending_;             // bytes waiting for the next write
    std::vector<InputRecord> input_;  // decoded, not yet returned
    size_t inputNext_ = 0;
    std::chrono::steady_clock::time_point lastByte_;  // when TakeEscape last read input
    size_t written_ = 0;
    unsigned answerCount_ = 0;  // the decoder's answers taken into the modes

    // TakeEscape's work; with `ctrlC` a Ctrl+C press is taken too.
    bool TakeKey(bool ctrlC);
};
