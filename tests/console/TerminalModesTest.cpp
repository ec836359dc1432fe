// The private modes read before k changes them and what gives them back:
// from every DECRQM state, for a mode that is off after a reset and for
// the cursor, which is shown.

#include <gtest/gtest.h>

#include <string>

#include "console/TerminalModes.h"

namespace {

std::string PutBack(const TerminalModes& modes, ModeKeeping keeping) {
    char out[TerminalModes::maxText];
    return std::string(out, modes.PutBack(keeping, out));
}

TEST(TerminalModes, GivenBackAsReported) {
    struct Case {
        int state;  // the DECRQM answer's state; -1: none
        const char* paste;
        const char* cursor;
    };
    static const Case cases[] = {
        {1, "\x1b[?2004h", "\x1b[?25h"},   // set
        {2, "\x1b[?2004l", "\x1b[?25l"},   // reset
        {3, "\x1b[?2004h", "\x1b[?25h"},   // set for good
        {4, "\x1b[?2004l", "\x1b[?25l"},   // reset for good
        {0, "\x1b[?2004l", "\x1b[?25h"},   // unknown to the terminal: as after a reset
        {-1, "\x1b[?2004l", "\x1b[?25h"},  // no answer: the same
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        TerminalModes modes;
        modes.SetAnswer(2004, c.state);
        modes.SetAnswer(25, c.state);
        modes.SetAnswer(66, c.state == 1 ? 1 : -1);
        modes.SetAnswer(1049, 1);  // not one of the modes: ignored
        EXPECT_EQ(std::string("\x1b[?1006l\x1b[?1002l") + c.paste + (c.state == 1 ? "\x1b=" : "\x1b>") + c.cursor,
                  PutBack(modes, ModeKeeping::Report));
    }
}

TEST(TerminalModes, AskedOrSavedBeforeTheyChange) {
    char out[TerminalModes::maxText];
    EXPECT_EQ("\x1b[?1006$p\x1b[?1002$p\x1b[?2004$p\x1b[?66$p\x1b[?25$p",
              std::string(out, TerminalModes::Questions(ModeKeeping::Report, out)));
    EXPECT_EQ("\x1b[?1006s\x1b[?1002s\x1b[?2004s\x1b[?66s\x1b[?25s",
              std::string(out, TerminalModes::Questions(ModeKeeping::SaveRestore, out)));
    // Restored by the terminal, after a reset in case the saving did not take.
    TerminalModes modes;
    modes.SetAnswer(2004, 1);
    EXPECT_EQ("\x1b[?1006l\x1b[?1006r\x1b[?1002l\x1b[?1002r\x1b[?2004l\x1b[?2004r\x1b>\x1b[?66r\x1b[?25h\x1b[?25r",
              PutBack(modes, ModeKeeping::SaveRestore));
    EXPECT_EQ(ModeKeeping::SaveRestore, TerminalModes::KeepingOf("rxvt-unicode-256color"));
    EXPECT_EQ("", std::string(out, TerminalModes::Questions(ModeKeeping::Reset, out)));
    EXPECT_EQ("\x1b[?1006l\x1b[?1002l\x1b[?2004l\x1b>\x1b[?25h", PutBack(TerminalModes(), ModeKeeping::Reset));
    EXPECT_EQ(ModeKeeping::Reset, TerminalModes::KeepingOf("linux"));
    EXPECT_EQ(ModeKeeping::Report, TerminalModes::KeepingOf("xterm-kitty"));
    EXPECT_EQ(ModeKeeping::Report, TerminalModes::KeepingOf(nullptr));
}

}  // namespace
