#pragma once
// A fixture that runs the real k in a tmux pane of its own, in the test's
// scratch directory on its own INI file, and reads back what k left: its
// process id, standard error, exit status and the terminal's settings.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/ScratchDirectory.h"
#include "support/Tmux.h"

// Whether a process is still there and not merely waiting to be reaped.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool SanitizedTree = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SanitizedTree = true;
#else
constexpr bool SanitizedTree = false;
#endif
#else
constexpr bool SanitizedTree = false;
#endif

// A k that can run under ulimit -v: the sanitizers reserve terabytes of
// address space at start, so a sanitizer build of k cannot. K_RELEASE_BINARY
// names one explicitly; otherwise the tree's own k is used when the tree is
// not sanitized. Empty when there is none.
inline std::string UnsanitizedBinary() {
    const char* named = std::getenv("K_RELEASE_BINARY");
    if (named != nullptr && *named != '\0') {
        return access(named, X_OK) == 0 ? named : "";
    }
    return SanitizedTree ? "" : K_BINARY;
}

constexpr const char* NoReleaseBinary =
    "needs a k built without sanitizers (they cannot run under ulimit -v): "
    "set K_RELEASE_BINARY to the path of a Release build of k";

// The text of /proc/<pid>/stat; empty when the process is gone (a read
// fails with ESRCH when it ends meanwhile).
inline std::string ProcessStat(pid_t pid) {
    try {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        if (!stat) {
            return {};
        }
        return std::string((std::istreambuf_iterator<char>(stat)), {});
    } catch (const std::exception&) {
        return {};
    }
}

inline bool ProcessRuns(pid_t pid) {
    const std::string text = ProcessStat(pid);
    if (text.empty()) {
        return false;
    }
    size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || (text[close + 2] != 'Z' && text[close + 2] != 'X');
}

inline bool WaitUntilGone(pid_t pid, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (ProcessRuns(pid)) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class KRunFixture : public ::testing::Test, protected ScratchDirectory {
protected:
    explicit KRunFixture(const std::string& prefix) : ScratchDirectory(prefix) {}
    void SetUp() override { Write("k.ini", ""); }

    // Starts `binary` with `arguments` (quoted for sh) in the test's
    // directory, on its own INI file. `environment` are env(1) assignments
    // and -u options; `limits` are sh commands run just before k replaces
    // the shell. The process id goes to "pid", standard error to "err", the
    // exit status to "status" and the terminal's settings afterwards to
    // "stty"; then the pane lingers.
    void Start(const std::string& arguments, const std::string& limits = "", const std::string& environment = "",
               const std::string& binary = K_BINARY) {
        // env runs last, right before k: a shell drops "TOVEK.INI" from the
        // environment it passes on, as the name is not one of its own.
        // The state directory (emergency and recovery files) is the test's
        // own unless the environment names another; env takes its options
        // before any assignment.
        const std::string state = environment.find("XDG_STATE_HOME=") == std::string::npos
                                      ? Tmux::Quote("XDG_STATE_HOME=" + Path("state")) + " "
                                      : std::string();
        std::string k = "sh -c '" + limits + "echo $$ > pid; exec \"$@\"' sh " + runAs_ + " env " + environment + " " +
                        state + Tmux::Quote("TOVEK.INI=" + Path("k.ini")) + " " + Tmux::Quote(binary) + " " + arguments;
        // The pause lets tmux settle the new pane before k takes it over.
        std::string command = std::string(jobControl_ ? "set -m; " : "") + "sleep 0.2; cd " +
                              Tmux::Quote(dir_.string()) + " && " + k +
                              " 2>err; s=$?; stty -a > stty; echo $s > status.new; mv status.new status; "
                              "echo K-ENDED; exec sleep 120";
        tmux_ = std::make_unique<Tmux>(command);
        ASSERT_TRUE(tmux_->Started());
    }
    void StartAndWait(const std::string& arguments, const std::string& limits = "", const std::string& environment = "",
                      const std::string& binary = K_BINARY) {
        Start(arguments, limits, environment, binary);
        ASSERT_TRUE(tmux_->WaitFor("Alt+H")) << tmux_->Capture();
    }

    pid_t Pid() const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (Read("pid").empty() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::string text = Read("pid");
        return text.empty() ? -1 : static_cast<pid_t>(std::stol(text));
    }

    // Waits for k's end; its exit status, or -1.
    int Finish() const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::filesystem::exists(Path("status")) && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::filesystem::exists(Path("status")) ? std::stoi(Read("status")) : -1;
    }

    // Whether the terminal was left in its line mode with echo and signals.
    ::testing::AssertionResult TerminalIsSane() const {
        std::string settings = Read("stty");
        settings.insert(0, 1, ' ');
        for (char& c : settings) {
            if (c == '\n' || c == ';') {
                c = ' ';
            }
        }
        for (const char* flag : {" icanon ", " echo ", " isig "}) {
            if (settings.find(flag) == std::string::npos) {
                return ::testing::AssertionFailure() << "no" << flag << "in: " << settings;
            }
        }
        return ::testing::AssertionSuccess();
    }

    // The message field of the bottom row, without trailing blanks.
    std::string Message() const {
        std::string row = tmux_->Row(24).substr(0, 49);
        row.erase(row.find_last_not_of(' ') + 1);
        return row;
    }

    // Leaves k, answering "y" when it asks about unsaved documents.
    void Leave(bool unsaved) {
        tmux_->SendKeys({"M-x"});
        if (unsaved) {
            ASSERT_TRUE(tmux_->WaitFor("Exit [ynw]?")) << tmux_->Capture();
            tmux_->SendLiteral("y");
        }
        EXPECT_EQ(Finish(), 0) << tmux_->Capture();
    }

    std::unique_ptr<Tmux> tmux_;
    // A command that k runs under, such as setpriv for another user.
    std::string runAs_;
    // k runs as a job of a shell with job control, in a process group of its
    // own that a stop signal really stops.
    bool jobControl_ = false;
};
