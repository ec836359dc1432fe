// Reading the terminal's private modes and giving them back.

#include "console/TerminalModes.h"

#include <cstring>

namespace {

// Builds the escape sequences that ask a terminal for its private modes and later put them back,
// all driven by one table. Questions writes the requests, SetAnswer files each reported state
// under its table index, and PutBack turns those states, through WasOn, into set or reset
// sequences. Text goes into the caller's buffer through Put, which keeps the running length.
struct Mode {
    int number;
    bool onByDefault;
    const char* set;    // the sequence that switches it on
    const char* reset;  // and off
};

const Mode modes[TerminalModes::count] = {
    {1006, false, "\x1b[?1006h", "\x1b[?1006l"}, {1002, false, "\x1b[?1002h", "\x1b[?1002l"},
    {2004, false, "\x1b[?2004h", "\x1b[?2004l"}, {66, false, "\x1b=", "\x1b>"},
    {25, true, "\x1b[?25h", "\x1b[?25l"},
};

size_t Put(char* out, size_t used, const char* text) {
    const size_t size = std::strlen(text);
    // A text that does not fit is left out whole and the length stays as it was; no terminating
    // zero is written.
    if (used + size > TerminalModes::maxText)
        return used;
    std::memcpy(out + used, text, size);
    return used + size;
}

// "ESC [ ? number" and the final letters.
size_t PutPrivate(char* out, size_t used, int number, const char* final) {
    char text[24] = "\x1b[?";
    size_t length = 3;
    char digits[12];
    int n = 0;
    // Digits come out last first, so 1006 is stored as 6, 0, 0, 1 and copied backwards below; 0
    // still gives one digit.
    do {
        digits[n++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0 && n < 11);
    while (n > 0)
        text[length++] = digits[--n];
    text[length] = '\0';
    used = Put(out, used, text);
    return Put(out, used, final);
}

}  // namespace

int TerminalModes::Number(int index) {
    return modes[index].number;
}

ModeKeeping TerminalModes::KeepingOf(const char* term) {
    // Only the prefix counts, so rxvt-unicode matches too; a null term falls through to Report.
    if (term && std::strncmp(term, "rxvt", 4) == 0)
        return ModeKeeping::SaveRestore;
    if (term && std::strncmp(term, "linux", 5) == 0)
        return ModeKeeping::Reset;
    return ModeKeeping::Report;
}

void TerminalModes::SetAnswer(int mode, int state) {
    for (int i = 0; i < count; ++i)
        if (modes[i].number == mode)
            answers_[i] = state;
}

bool TerminalModes::WasOn(int index) const {
    const int state = answers_[index];
    if (state == 1 || state == 3)
        return true;
    // DECRQM answers 1 and 2 for set and reset, 3 and 4 for permanently so.
    if (state == 2 || state == 4)
        return false;
    return modes[index].onByDefault;  // no answer, or a mode the terminal does not know
}

size_t TerminalModes::Questions(ModeKeeping keeping, char* out) {
    size_t used = 0;
    if (keeping == ModeKeeping::Reset)
        return used;
    for (const Mode& mode : modes)
        used = PutPrivate(out, used, mode.number, keeping == ModeKeeping::Report ? "$p" : "s");
    return used;
}

size_t TerminalModes::PutBack(ModeKeeping keeping, char* out) const {
    size_t used = 0;
    for (int i = 0; i < count; ++i) {
        if (keeping != ModeKeeping::SaveRestore) {
            used = Put(out, used, WasOn(i) ? modes[i].set : modes[i].reset);
        } else {
            // Where the saving did not take, the mode is at least reset.
            used = Put(out, used, modes[i].onByDefault ? modes[i].set : modes[i].reset);
            // Must follow the default just written, so that a saved value overrides it.
            used = PutPrivate(out, used, modes[i].number, "r");
        }
    }
    return used;
}
