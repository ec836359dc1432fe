#pragma once
// The terminal's private modes that k switches while it runs (the mouse
// reports, bracketed paste, the application keypad, the cursor's
// visibility), read before k changes them and given back as they were. A
// terminal that answers DECRQM ("CSI ? mode $ p") says of each whether it is
// set; rxvt, which does not, keeps them itself ("CSI ? mode s", then "r").
// A mode that is not reported goes back to its state after a reset: off,
// and the cursor shown. The Linux console, which can do neither, is not
// asked.

#include <cstddef>
#include <string>

// How a terminal's modes are read and given back.
enum class ModeKeeping {
    Report,       // asked with DECRQM, put back as answered
    SaveRestore,  // saved and restored by the terminal itself (rxvt)
    Reset,        // neither: put back as after a reset (the Linux console)
};

// The modes given back, in the order they are sent at the end.
class TerminalModes {
public:
    static constexpr int count = 5;
    // The longest text Questions or PutBack writes.
    static constexpr size_t maxText = 160;

    // The mode numbers: 1006 and 1002 (the mouse), 2004, 66 (the keypad,
    // which "ESC =" and "ESC >" switch), 25.
    static int Number(int index);

    // The keeping of the terminal a TERM value names: rxvt's own saving for
    // rxvt, none for the Linux console, DECRQM for all others.
    static ModeKeeping KeepingOf(const char* term);

    // Takes a DECRQM answer's state for a mode (-1: no answer); modes that
    // are not in the list are ignored.
    void SetAnswer(int mode, int state);
    // True when the mode was reported set (for the moment or for good).
    bool WasOn(int index) const;

    // Writes the questions (or the saving) into out, which holds maxText
    // bytes; returns the length. Sent before any of the modes changes.
    static size_t Questions(ModeKeeping keeping, char* out);
    // Writes what gives every mode back into out (maxText bytes); returns
    // the length. Uses no allocation: its text is made ready for signal
    // handlers.
    size_t PutBack(ModeKeeping keeping, char* out) const;

private:
    int answers_[count] = {-1, -1, -1, -1, -1};
};
