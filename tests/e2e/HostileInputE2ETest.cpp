// The program itself on a pseudo-terminal, started with a file name that
// holds ESC, BEL and a C1 byte and showing a text full of control bytes:
// every byte it writes to the terminal, from start-up to the last line after
// exit, holds no control but its own sequences.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "editor/SoakFixture.h"
#include "support/ScratchDirectory.h"

namespace {

namespace fs = std::filesystem;

class HostileInputE2ETest : public ::testing::Test, public ScratchDirectory {
protected:
    HostileInputE2ETest() : ScratchDirectory("k-e2e-hostile") {}

    // Starts k on a new 80 by 25 pseudo-terminal in the test's directory.
    void Start(const std::vector<std::string>& arguments) {
        struct winsize size = {};
        size.ws_row = 25;
        size.ws_col = 80;
        const std::string ini = (dir_ / "k.ini").string();
        std::ofstream(ini) << "[Editor Settings]\n";
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            if (chdir(dir_.c_str()) != 0)
                _exit(120);
            setenv("TOVEK_INI", ini.c_str(), 1);
            setenv("TERM", "xterm-256color", 1);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("TMUX");
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(K_BINARY));
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(K_BINARY, argv.data());
            _exit(121);
        }
    }

    // Reads what k writes until `text` has appeared (true) or the time is up.
    bool ReadUntil(const std::string& text, int milliseconds = 10000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (output_.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                    std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            struct pollfd poller = {master_, POLLIN, 0};
            if (poll(&poller, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char block[4096];
            ssize_t got = read(master_, block, sizeof block);
            if (got <= 0)
                return output_.find(text) != std::string::npos;
            output_.append(block, static_cast<size_t>(got));
        }
        return true;
    }

    void Send(const std::string& bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Reads to the end and returns the exit status.
    int Finish() {
        ReadUntil("\x01\x02\x03 never", 10000);
        int status = -1;
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        close(master_);
        return status;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    std::string output_;
};

TEST_F(HostileInputE2ETest, NamesAndTextsReachTheTerminalOnlyAsGlyphs) {
    const std::string name =
        "evil\x1b]0;owned\x07\x1b[2J\x9b"
        "1m.txt";
    std::ofstream(dir_ / name, std::ios::binary) << "red\x1b[31m bell\x07 csi\x9b"
                                                    "2J dcs\x1bP+q\x1b\\ del\x7f end\n";
    Start({"-nosavesettings", name, "missing\x1b[6n\x07.txt"});
    // The text's ESC is drawn as its glyph, after the editor has started.
    ASSERT_TRUE(ReadUntil("\xe2\x86\x90[31m")) << soak::CheckTerminalBytes(output_);
    Send(
        "\x1b"
        "f");   // Alt+F shows the file name in the message line
    Send("x");  // a change, so that Alt+X asks
    Send("\x1bx");
    ASSERT_TRUE(ReadUntil("Exit [ynw]?"));
    Send("y");
    const int status = Finish();
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(soak::CheckTerminalBytes(output_), "");
    EXPECT_NE(output_.find("evil]0;owned"), std::string::npos) << "the title, without its controls";
    EXPECT_EQ(output_.find("\x1b]0;owned"), std::string::npos);
    EXPECT_EQ(output_.find("\x07"), std::string::npos);
}

// The lines printed on standard error (here the terminal) for a bad option
// and a bad file name hold the name's bytes: C1 controls among them, raw or
// as UTF-8, must not reach the terminal either.
TEST_F(HostileInputE2ETest, ErrorLinesShowNamesWithoutC1Controls) {
    Start(
        {"-\xc2\x9b"
         "2J\x9b"
         "31m"});
    const int status = Finish();
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_NE(output_.find("Invalid option"), std::string::npos);
    EXPECT_EQ(soak::CheckTerminalBytes(output_), "");
}

}  // namespace
