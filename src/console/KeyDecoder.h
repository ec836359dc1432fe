#pragma once
// Turns the bytes a terminal sends into input records: characters (ASCII and
// UTF-8, as Unicode code points), control bytes, ESC-prefixed keys
// (left Alt), the CSI and SS3 key sequences of xterm, rxvt, the Linux console
// and tmux with their modifiers, modifyOtherKeys and CSI u forms, the
// application keypad, the kitty keyboard protocol (every key as "CSI code u",
// with the text it types), bracketed paste as one Paste record of UTF-8
// text, and SGR mouse reports as Mouse records (MouseReport.h). The
// terminal's answers to the questions asked at start (the kitty protocol,
// the device attributes, private modes) are taken in and kept. It is a pure
// state machine: it never reads a device nor looks at a clock; the caller
// calls Timeout when no byte followed a pending prefix within EscapeDelay.
//
// Unknown or malformed sequences are swallowed whole.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "console/Terminal.h"

class Glyphs;

// Terminals that number their shifted function keys in a way of their own,
// as F13 and up: rxvt gives Shift+F3 to Shift+F10 the codes 25 to 34, the
// Linux console gives them to Shift+F1 to Shift+F8.
enum class KeyVariant { Xterm, Rxvt, Linux };

// The variant a TERM value names; Xterm for all others and for none.
KeyVariant KeyVariantOf(const char* term);

class KeyDecoder {
public:
    explicit KeyDecoder(const Glyphs& glyphs, KeyVariant variant = KeyVariant::Xterm);

    // Decodes the bytes; complete records are appended to out. Bytes that
    // may begin a longer sequence are kept for the next call.
    void Feed(const char* data, size_t size, std::vector<InputRecord>& out);
    void Feed(const std::string& data, std::vector<InputRecord>& out) { Feed(data.data(), data.size(), out); }

    // True when kept bytes wait for more (a lone ESC, half a sequence, half
    // a UTF-8 character). Not during a paste, which waits for its end.
    bool Pending() const;
    // How long to wait for more bytes before calling Timeout: -1 for ever
    // (nothing kept), the escape delay while the kept bytes could still be a
    // key of their own (ESC, ESC [, ESC O), longer once they can only be the
    // start of a sequence, and longest inside a paste.
    int WaitMilliseconds(int escapeDelay) const;
    // No byte followed in time: the kept bytes are taken as they stand (a
    // lone ESC is the Esc key, ESC [ is Alt+[, ESC O is Alt+O, a broken
    // sequence is dropped, a paste that never ended is delivered as far as
    // it came).
    void Timeout(std::vector<InputRecord>& out);

    // True once the terminal has confirmed the kitty keyboard protocol;
    // then Esc arrives as a sequence of its own and needs no delay.
    bool KittyActive() const { return kitty_; }
    bool InPaste() const { return inPaste_; }
    // True once the terminal has answered the primary device attributes
    // question ("CSI c"). Every terminal answers it, and answers in order,
    // so after it no answer to an earlier question is still on its way.
    bool DeviceAttributesSeen() const { return attributes_; }
    // The state the terminal reported for a private mode ("CSI ? mode ;
    // state $ y", the answer to DECRQM): 0 unknown to it, 1 set, 2 reset,
    // 3 set for good, 4 reset for good; -1 when it has not answered.
    int ModeReport(int mode) const;
    // Grows with every answer taken in, so that a late one is noticed.
    unsigned AnswerCount() const { return answers_; }

private:
    // Decodes from the front of buffer_ until it is empty or incomplete;
    // with final set, nothing counts as incomplete.
    void Run(bool final, std::vector<InputRecord>& out);
    // Each decodes one unit starting at the given index of buffer_ and
    // returns the bytes it used, or -1 when the unit is incomplete.
    long DecodeOne(size_t start, bool final, std::vector<InputRecord>& out);
    long DecodeEscape(size_t start, bool final, std::vector<InputRecord>& out);
    long DecodeCsi(size_t start, uint32_t alt, bool final, std::vector<InputRecord>& out);
    // A CSI sequence's bytes after ESC [ up to its final byte.
    struct CsiSequence {
        std::string parameters;     // 0x30 to 0x3F
        std::string intermediates;  // 0x20 to 0x2F
        char finalByte = 0;         // 0 until the sequence is complete
    };
    // Reads the sequence at `start`; returns the bytes it took with the final
    // byte, or with finalByte left 0 the bytes to drop (-1: incomplete).
    long ScanCsi(size_t start, CsiSequence& sequence);
    long DecodeSs3(size_t start, uint32_t alt, bool final, std::vector<InputRecord>& out);
    long DecodeCharacter(size_t start, uint32_t alt, bool final, std::vector<InputRecord>& out);
    long DecodePaste(size_t start, std::vector<InputRecord>& out);
    // Control-key state of an xterm modifier parameter (1 + bits).
    uint32_t Modifiers(long parameter) const;
    // The key of a character code (CSI u, modifyOtherKeys); false for none.
    bool KeyForCode(long code, uint32_t state, InputRecord& record) const;
    // A key of the kitty protocol's "CSI code ; modifiers ; text u" form.
    void DecodeKittyKey(const std::string& parameters, uint32_t state, std::vector<InputRecord>& out) const;
    void TakeModeReport(const std::string& parameters);

    [[maybe_unused]] const Glyphs& glyphs_;  // the console's characters; keys arrive as Unicode
    KeyVariant variant_;
    std::string buffer_;
    bool inPaste_ = false;
    std::string paste_;  // UTF-8 bytes of the paste so far
    bool kitty_ = false;
    bool attributes_ = false;
    std::vector<std::pair<int, int>> modeReports_;  // mode, state
    unsigned answers_ = 0;
    bool skipping_ = false;  // dropping the rest of an over-long sequence
};

// Milliseconds to wait after ESC before it counts as the Esc key: 25, or the
// value of the environment variable ESCDELAY (0 to 5000).
int EscapeDelay();

// The record of a key typed as the ASCII character c (virtual key of the US
// layout, Shift for shifted symbols, Ctrl for control bytes).
InputRecord KeyForAscii(unsigned char c);
