// Parsing of SGR mouse reports.

#include "console/MouseReport.h"

namespace {

// Button code bits of a report.
constexpr long ShiftBit = 4;
constexpr long AltBit = 8;
constexpr long CtrlBit = 16;
constexpr long MotionBit = 32;
constexpr long WheelBit = 64;
constexpr long ExtraBit = 128;  // buttons 8 to 11
// Needed besides the digit limit, since five digits reach 99999.
constexpr long largest = 65535;

// Reads a number of 1 to 5 digits from the front of text; false when none,
// too long or too large.
bool ReadNumber(std::string_view& text, long& value) {
    size_t digits = 0;
    value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        // A sixth digit is refused before it is added, so value cannot overflow. Leading zeros
        // count as digits too: "000001" fails.
        if (digits == 5)
            return false;
        value = value * 10 + (text[digits] - '0');
        ++digits;
    }
    if (digits == 0 || value > largest)
        return false;
    text.remove_prefix(digits);
    return true;
}

}  // namespace

bool ParseMouseReport(std::string_view parameters, char final, MouseEvent& event) {
    if (final != 'M' && final != 'm')
        return false;
    long numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (parameters.empty() || parameters.front() != ';')
                return false;
            parameters.remove_prefix(1);
        }
        if (!ReadNumber(parameters, numbers[i]))
            return false;
    }
    // Text left over, such as a fourth number, fails the whole report. Coordinates count from 1
    // here and from 0 in the event, so column 1 becomes x 0.
    if (!parameters.empty() || numbers[1] < 1 || numbers[2] < 1)
        return false;
    const long code = numbers[0];
    if (code & ExtraBit)
        return false;
    MouseEvent result;
    result.x = static_cast<int>(numbers[1] - 1);
    result.y = static_cast<int>(numbers[2] - 1);
    if (code & ShiftBit)
        result.state |= SHIFT_PRESSED;
    if (code & AltBit)
        result.state |= LEFT_ALT_PRESSED;
    if (code & CtrlBit)
        result.state |= LEFT_CTRL_PRESSED;
    // The low two bits pick the button or wheel direction: code 20 is 16 + 4 + 0, button 0 with
    // Ctrl and Shift; code 65 is 64 + 1, WheelDown.
    const long button = code & 3;
    if (code & WheelBit) {
        if (final == 'm' || (code & MotionBit))
            return false;
        static const MouseAction wheel[] = {MouseAction::WheelUp, MouseAction::WheelDown, MouseAction::WheelLeft,
                                            MouseAction::WheelRight};
        result.action = wheel[button];
    } else {
        if (button == 3)
            return false;  // motion with no button held, or an X10-style release
        result.button = static_cast<MouseButton>(button);
        if (final == 'm')
            result.action = MouseAction::Release;
        else
            result.action = code & MotionBit ? MouseAction::Drag : MouseAction::Press;
    }
    // Written only here, so a refused report leaves the caller's event as it was.
    event = result;
    return true;
}

int ClickCounter::Press(const MouseEvent& event) {
    // Each press is compared with the one before, not with the first: presses at 1000, 1400 and
    // 1800 on one cell count 1, 2, 3. After 3 the count starts again, so a fourth at 2000 gives 1.
    // Checking the order of the times first keeps a clock that went back from passing the
    // subtraction.
    const bool again = count_ > 0 && count_ < 3 && event.milliseconds != 0 && last_.milliseconds != 0 &&
                       event.button == last_.button && event.x == last_.x && event.y == last_.y &&
                       event.milliseconds >= last_.milliseconds &&
                       event.milliseconds - last_.milliseconds <= DoubleClickMilliseconds;
    count_ = again ? count_ + 1 : 1;
    last_ = event;
    return count_;
}
