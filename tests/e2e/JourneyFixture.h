#pragma once
// The fixture of the user journeys: every test gets a temporary directory of
// its own with an INI file in it (named by TOVEK.INI, which k only takes
// when the file exists), and starts the real k in a tmux server of its own
// (80 by 25, or wider when a test asks). Keys go in with send-keys, the
// screen comes back with capture-pane; the test then checks the screen, the
// files, the INI file and the exit status.
//
// The shell that starts k stays behind it: it records the exit status and
// the terminal's settings in files (a dying pane's last output is not kept
// reliably) and then waits, so that what k left on the screen can be read.

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/ScratchDirectory.h"
#include "support/Tmux.h"

namespace journey {

namespace fs = std::filesystem;

// How k is started.
struct Launch {
    std::string arguments;                 // quoted for sh
    std::string term;                      // TERM inside tmux; empty: tmux's own
    std::string input;                     // a sh prefix such as "printf 'x' | " or "< file "
    bool stderrToScreen = false;           // standard error to the terminal, not to the file "err"
    bool waitForVersion = true;            // wait until k shows its version line
    std::string after = "exec sleep 120";  // run by the shell once k has ended
    int width = 80;                        // the terminal's columns
};

class JourneyTest : public ::testing::Test, protected ScratchDirectory {
protected:
    JourneyTest() : ScratchDirectory("k-journey") {}
    void SetUp() override { Write("k.ini", ""); }
    void TearDown() override {
        tmux_.reset();
        // A failed test leaves its files for a look.
        if (HasFailure())
            Keep();
    }

    // Files of the test's directory.
    bool Exists(const std::string& name) const { return fs::exists(Path(name)); }

    // Starts k in the test's directory. The title of the pane before k
    // starts is kept, to compare with the title k leaves behind.
    void Start(const Launch& launch) {
        fs::remove(Path("status"));
        fs::remove(Path("stty"));
        // The variables go on in env, after sh: sh drops a name with a dot
        // from the environment it passes on.
        std::string environment = "env -u DISPLAY -u WAYLAND_DISPLAY " +
                                  Tmux::Quote("XDG_STATE_HOME=" + Path("state")) + " " +
                                  Tmux::Quote("TOVEK.INI=" + Path("k.ini"));
        if (!launch.term.empty())
            environment += " " + Tmux::Quote("TERM=" + launch.term);
        const std::string script = "echo $$ > pid; exec " + environment + " \"$0\" \"$@\"";
        std::string k = "sh -c " + Tmux::Quote(script) + " " + Tmux::Quote(K_BINARY) + " " + launch.arguments;
        // The pause lets tmux settle the new pane, and the test read its title.
        std::string command = "printf '\\033]2;before-k\\033\\\\'; sleep 0.2; cd " + Tmux::Quote(dir_.string()) +
                              " && " + launch.input + k + (launch.stderrToScreen ? "" : " 2>err") +
                              "; s=$?; stty -a > stty; echo $s > status.new; mv status.new status; " + launch.after;
        tmux_ = std::make_unique<Tmux>(command, launch.width);
        ASSERT_TRUE(tmux_->Started());
        // A loaded machine may take seconds to start a sanitized binary.
        if (launch.waitForVersion) {
            // A file that does not exist yet is announced instead.
            ASSERT_TRUE(tmux_->WaitForEither("Alt+H for help.", "New file.", 20000)) << tmux_->Capture();
            version_ = Message();
        }
    }
    void Start(const std::string& arguments) {
        Launch launch;
        launch.arguments = arguments;
        Start(launch);
    }

    // Keys in tmux's names. An Escape is followed by a pause longer than k's
    // escape delay, so that the next key is not taken as Alt and that key.
    void Keys(std::initializer_list<std::string> keys) const {
        std::vector<std::string> group;
        for (const std::string& key : keys) {
            group.push_back(key);
            if (key == "Escape") {
                tmux_->SendKeys(group);
                group.clear();
                std::this_thread::sleep_for(std::chrono::milliseconds(80));
            }
        }
        if (!group.empty())
            tmux_->SendKeys(group);
    }
    // Text typed as it stands.
    void Type(const std::string& text) const { tmux_->SendLiteral(text); }

    // Waits until the screen shows the text; the screen goes into the failure.
    ::testing::AssertionResult Shows(const std::string& text, int timeoutMs = 10000) const {
        if (tmux_->WaitFor(text, timeoutMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the screen does not show \"" << text << "\":\n" << Screen();
    }
    // Waits until the message field shows exactly the text.
    ::testing::AssertionResult Says(const std::string& message, int timeoutMs = 10000) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        do {
            if (Message() == message)
                return ::testing::AssertionSuccess();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < end);
        return ::testing::AssertionFailure() << "the message is \"" << Message() << "\", not \"" << message << "\":\n"
                                             << Screen();
    }
    // Waits until the status field shows the caret at line and column (from 1).
    ::testing::AssertionResult At(int line, int column, int timeoutMs = 10000) const {
        char text[64];
        std::snprintf(text, sizeof text, "Line: %-4d Col: %-4d", line, column);
        std::string wanted = text;
        wanted.erase(wanted.find_last_not_of(' ') + 1);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        do {
            if (Status() == wanted)
                return ::testing::AssertionSuccess();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < end);
        return ::testing::AssertionFailure() << "the status is \"" << Status() << "\", not \"" << wanted << "\":\n"
                                             << Screen();
    }
    // Waits until the screen has settled.
    void Settle() const { tmux_->WaitForStable(120); }

    std::string Screen() const { return tmux_->Capture(); }
    // Row y of the screen without its trailing blanks.
    std::string Row(int y) const {
        std::string row = tmux_->Row(y);
        row.erase(row.find_last_not_of(' ') + 1);
        return row;
    }
    // The message field (the first 49 columns of the bottom row) and the
    // status field (the last 30), trailing blanks dropped.
    std::string Message() const {
        std::string row = tmux_->Row(24);
        row = row.substr(0, 49);
        row.erase(row.find_last_not_of(' ') + 1);
        return row;
    }
    std::string Status() const {
        std::string row = tmux_->Row(24);
        row = row.size() > 50 ? row.substr(50) : std::string();
        row.erase(row.find_last_not_of(' ') + 1);
        return row;
    }
    // The terminal cursor's cell.
    std::pair<int, int> Cursor() const {
        const std::string at = tmux_->Display("#{cursor_x} #{cursor_y}");
        int x = -1, y = -1;
        std::sscanf(at.c_str(), "%d %d", &x, &y);
        return {x, y};
    }
    std::string Title() const { return tmux_->Display("#{pane_title}"); }

    // Waits for k's end; its exit status, or -1 when it did not end.
    int ExitStatus(int timeoutMs = 20000) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!Exists("status") && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!Exists("status"))
            return -1;
        return std::stoi(Read("status"));
    }
    bool Running() const { return !Exists("status"); }
    pid_t Pid() const { return static_cast<pid_t>(std::stoi(Read("pid"))); }

    // Leaves k with Alt+X, answering the exit question with `answer` when
    // documents are unsaved (0: none expected); k's exit status.
    int Exit(char answer = 0) {
        Keys({"M-x"});
        if (answer) {
            EXPECT_TRUE(Shows("Exit [ynw]?"));
            Type(std::string(1, answer));
        }
        return ExitStatus();
    }

    // Whether the terminal was left in its line mode, with echo and signals.
    ::testing::AssertionResult TerminalIsSane() const {
        std::string settings = " " + Read("stty");
        for (char& c : settings) {
            if (c == '\n' || c == ';')
                c = ' ';
        }
        settings += " ";
        for (const char* flag : {"icanon", "echo", "isig", "icrnl", "opost"}) {
            if (settings.find(std::string(" ") + flag + " ") == std::string::npos)
                return ::testing::AssertionFailure() << flag << " is off: " << Read("stty");
        }
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<Tmux> tmux_;
    std::string version_;  // the version line k showed at its start
};

// The TERM values journeys run under: tmux's own and two common others.
inline const char* const terms[] = {"", "xterm-256color", "screen-256color"};

inline std::string TermName(const ::testing::TestParamInfo<const char*>& info) {
    std::string name = *info.param ? info.param : "tmux_default";
    for (char& c : name) {
        if (c == '-')
            c = '_';
    }
    return name;
}

// A journey run once for every TERM value; each file derives its own suite
// from it and instantiates it with `terms`.
class TermJourneyTest : public JourneyTest, public ::testing::WithParamInterface<const char*> {
protected:
    void Start(const std::string& arguments) {
        Launch launch;
        launch.arguments = arguments;
        launch.term = GetParam();
        JourneyTest::Start(launch);
    }
};

}  // namespace journey
