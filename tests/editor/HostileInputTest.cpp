// Names and texts that hold ESC, BEL and other control bytes: they are shown
// as glyphs in the window, the message line, the buffer list and the title,
// and what reaches the terminal holds no control but k's own sequences.
// The editor runs on the real terminal layer inside a pseudo-terminal, and
// every byte it writes there is checked.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "SoakFixture.h"

namespace editortest {
namespace {

// A name with an OSC that would set the title, a bell, a clear-screen
// sequence, a raw C1 CSI byte and DEL; a text with the same and more.
const std::string hostileName =
    "evil\x1b]0;owned\x07\x1b[2J\x9b"
    "1m\x7f.txt";
const std::string bellName = "bell\x07\x08\x0d.txt";
const std::string hostileText =
    "line\x1b[31mred\x07 \x1b]2;title\x1b\\ \x9b"
    "31m \x85 \x7f \x01\x02\x1f end\n"
    "\x1bP+q544e\x1b\\ \x90 dcs \x9d osc\n";

// UTF-8 glyphs of the console code page for ESC, BEL and the C1 CSI byte.
const char escGlyph[] = "\xe2\x86\x90";   // U+2190 for 0x1B
const char bellGlyph[] = "\xe2\x80\xa2";  // U+2022 for 0x07

struct PtyRun {
    std::string output;  // every byte the child wrote to the terminal
    int status = -1;     // the child's wait status
};

// Runs `child` in a process of its own on a new 80 by 25 pseudo-terminal
// (standard input, output and error) and collects what it writes. Enter is
// typed every 100 ms for whatever question waits for a key.
PtyRun RunInPty(const std::function<int()>& child) {
    PtyRun run;
    int master = -1;
    struct winsize size = {};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0)
        return run;
    if (pid == 0) {
        int code = 100;
        try {
            code = child();
        } catch (...) {
            code = 101;
        }
        std::fflush(stderr);
        _exit(code);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        struct pollfd poller = {master, POLLIN, 0};
        int ready = poll(&poller, 1, 100);
        if (ready > 0) {
            char block[4096];
            ssize_t got = read(master, block, sizeof block);
            if (got <= 0)
                break;  // EIO once the child has closed the terminal
            run.output.append(block, static_cast<size_t>(got));
        } else if (ready == 0) {
            if (write(master, "\r", 1) < 0)
                break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            break;
        }
    }
    close(master);
    waitpid(pid, &run.status, 0);
    return run;
}

class HostileInputTest : public EditorTest {};

// The check the tests below rely on: it must reject every way a byte could
// act on a terminal and accept k's own sequences.
TEST(TerminalBytesCheck, RejectsControlsAndAcceptsOwnSequences) {
    struct Case {
        const char* bytes;
        bool clean;
    };
    static const Case cases[] = {
        {"plain text \xe2\x86\x90 glyph", true},
        {"\x1b[22;0t\x1b[?1049h\x1b[2 q\x1b=\x1b>\x1b[>4;1m\x1b[<u", true},
        {"\x1b]2;title\x1b\\", true},
        {"\r\n", true},
        {"bell\x07", false},
        {"\x1b", false},           // cut off
        {"\x1bP+q\x1b\\", false},  // a device control string
        {"\x9b"
         "2J",
         false},  // a raw C1 byte
        {"\xc2\x9b"
         "2J",
         false},  // C1 as UTF-8
        {"\xc2\x85", false},
        {"del\x7f", false},
        {"\xc0\x9b", false},               // overlong
        {"\xe2\x86", false},               // cut-off character
        {"\x1b]2;evil\x07more", true},     // BEL ends the title
        {"\x1b]2;a\x1b[31mb\x07", false},  // ESC inside the title
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(soak::CheckTerminalBytes(c.bytes).empty(), c.clean);
    }
}

TEST_F(HostileInputTest, ControlBytesInNamesAndTextAreGlyphsOnTheHeadlessScreen) {
    Start({{hostileName, hostileText}, {bellName, "\x1b\x07"}});
    editor_->ShowFileName();
    // The grid holds the bytes themselves; the terminal shows each as its
    // glyph, and no glyph is a control.
    EXPECT_NE(terminal_.Row(0).find("\x1b[31m"), std::string::npos);
    for (int y = 0; y < 25; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(soak::CheckTerminalBytes(terminal_.RowGlyphs(y)), "");
    }
    EXPECT_NE(terminal_.RowGlyphs(0).find(escGlyph), std::string::npos);
    EXPECT_NE(terminal_.RowGlyphs(24).find(escGlyph), std::string::npos) << "the name in the message line";
    EXPECT_NE(terminal_.RowGlyphs(24).find(bellGlyph), std::string::npos);
}

TEST_F(HostileInputTest, NothingButOwnSequencesReachesARealTerminal) {
    // Files with hostile names in the test's directory.
    const std::string first = MakeFile(hostileName, hostileText);
    const std::string second = MakeFile(bellName, "\x1b[?1049l\x07\x9c");
    const std::string ini = ini_;
    PtyRun run = RunInPty([&]() {
        SetTerminal(nullptr);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("TMUX");
        BuildCharTables();
        ConsoleStartup(437);
        BeginScreen();
        int result = 0;
        {
            Editor editor(ini, false);
            editor.LoadFile(first.c_str(), false);
            editor.LoadFile(second.c_str(), false);
            editor.SelectBuffer(1);
            editor.ShowFileName();  // the name in the message line and the title
            GetTerminal()->Flush();
            editor.Dispatch(MakeCharacterKey(0x9B));  // typed C1 byte
            editor.Dispatch(MakeCharacterKey(0x85));
            editor.Dispatch(MakeKey(CommandCode::NextBuffer));  // the other name, the other text
            editor.ShowFileName();
            GetTerminal()->Flush();
            editor.Dispatch(MakeKey(CommandCode::BufferList));  // Enter (typed by the parent) picks
            GetTerminal()->Flush();
            editor.LoadFile((first + "-missing\x1b[5n").c_str(), false);  // a name that cannot be read
            editor.ShowFileName();
            GetTerminal()->Flush();
            editor.SetSaveSettings(false);
        }
        EndScreen();
        ConsoleShutdown();
        return result;
    });
    ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(soak::CheckTerminalBytes(run.output), "");
    EXPECT_NE(run.output.find(escGlyph), std::string::npos) << "the names and texts were drawn";
    EXPECT_NE(run.output.find(bellGlyph), std::string::npos);
    // The byte 0x9B (CSI on some terminals) is not UTF-8: marked on the
    // screen, a question mark in the title.
    EXPECT_NE(run.output.find("\xEF\xBF\xBD"), std::string::npos);
    const size_t title = run.output.find("\x1b]2;" + dir_.string() + "/evil");
    ASSERT_NE(title, std::string::npos) << "the title carries the name";
    EXPECT_EQ(run.output.substr(title + 4 + dir_.string().size() + 1, 19), std::string("evil]0;owned[2J?1m."))
        << "controls are left out of the title";
    EXPECT_NE(run.output.find("   1 "), std::string::npos) << "the buffer list was shown";
}

// The emergency dump reports each document by name on standard error, which
// is the terminal: the name must not reach it as control sequences.
TEST_F(HostileInputTest, TheDumpReportShowsNamesWithoutControls) {
    const std::string first = MakeFile(hostileName, "text");
    const std::string ini = ini_;
    PtyRun run = RunInPty([&]() {
        SetTerminal(nullptr);
        BuildCharTables();
        ConsoleStartup(437);
        {
            Editor editor(ini, false);
            editor.LoadFile(first.c_str(), false);
            editor.SelectBuffer(1);
            editor.Dispatch(MakeCharacterKey('x'));
            editor.SetSaveSettings(false);
            ConsoleShutdown();
            editor.DumpDocuments(true);
            for (const std::string& line : editor.GetDumpReport()) {
                std::fprintf(stderr, "%s\n", line.c_str());
            }
        }
        return 0;
    });
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_NE(run.output.find("Dumped"), std::string::npos);
    EXPECT_EQ(soak::CheckTerminalBytes(run.output), "");
}

// The emergency file is created beside the document: a symbolic link
// planted at its name must not lead the dump into another file.
TEST_F(HostileInputTest, TheDumpDoesNotWriteThroughALinkPlantedAtItsName) {
    const std::string victim = MakeFile("victim", "precious");
    const std::string document = MakeFile("a.txt", "a");
    fs::create_symlink(victim, document + "!");
    Start();
    editor_->LoadFile(document.c_str(), false);
    editor_->SelectBuffer(1);
    Type("x");
    editor_->DumpDocuments(true);
    EXPECT_EQ(ReadFile(victim), "precious");
    editor_->SetSaveSettings(false);
}

}  // namespace
}  // namespace editortest
