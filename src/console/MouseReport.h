#pragma once
// The terminal's mouse reports in the SGR form, CSI < b ; x ; y M (a press,
// a drag or a wheel step) and CSI < b ; x ; y m (a release), and the modes
// that ask for them. The older forms that put raw bytes into the input are
// never asked for.

#include <cstdint>
#include <string_view>

#include "console/Terminal.h"

// Button presses and releases, motion while a button is held, SGR reports.
inline constexpr char mouseModesOn[] = "\x1b[?1002h\x1b[?1006h";
inline constexpr char mouseModesOff[] = "\x1b[?1006l\x1b[?1002l";

// Reads the parameters of a report (the bytes after "<", before the final)
// with its final byte 'M' or 'm'. False for anything malformed: not exactly
// three numbers, a coordinate of 0 or beyond 65535, a button no action
// belongs to (motion with no button held, extra buttons 8 and up, a wheel
// "release").
bool ParseMouseReport(std::string_view parameters, char final, MouseEvent& event);

// Tells single, double and triple clicks apart: a press of the same button
// on the same cell within DoubleClickMilliseconds of the one before counts
// one more, up to three; anything else starts again at one. Reports without
// a time (milliseconds 0) are always single clicks.
class ClickCounter {
public:
    static constexpr uint64_t DoubleClickMilliseconds = 500;

    // The count of this press: 1, 2 or 3.
    int Press(const MouseEvent& event);
    // The next press is a single click whatever it follows.
    void Reset() { count_ = 0; }

private:
    int count_ = 0;
    MouseEvent last_;
};
