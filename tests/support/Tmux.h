#pragma once
// A small driver for end-to-end tests through tmux: every Tmux object runs
// its own tmux server (a socket name of its own, no user configuration) with
// one detached 80 by 25 session running a command, sends keys to it, reads
// the screen back and waits for texts. The server is killed at the end.
//
//   Tmux tmux("exec " + program);
//   ASSERT_TRUE(tmux.WaitFor("Ready"));
//   tmux.SendKeys({"F5", "C-Right", "M-x"});
//   tmux.SendLiteral("some text");
//   EXPECT_TRUE(tmux.WaitFor("some text"));
//   std::string screen = tmux.Capture();

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

class Tmux {
public:
    // Starts the server and the session running command (through sh -c)
    // in a window of width by height cells. The pane stays after the
    // command ends, so that its last screen can still be read.
    explicit Tmux(const std::string& command, int width = 80, int height = 25) {
        static const bool swept = (SweepStaleSockets(), true);
        (void)swept;
        static std::atomic<int> counter{0};
        socket_ = "k-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
                  std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
        started_ = RunStatus("-f /dev/null new-session -d -x " + std::to_string(width) + " -y " +
                             std::to_string(height) + " " + Quote(command) +
                             " \\; set -s escape-time 5 \\; set -g remain-on-exit on") == 0;
    }

    // The server is ended and its socket removed: a server that is killed
    // (or has ended with its command) may leave the socket file behind.
    ~Tmux() {
        RunStatus("kill-server");
        unlink(SocketPath().c_str());
    }

    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    bool Started() const { return started_; }
    const std::string& Socket() const { return socket_; }

    // Any tmux command on this server, for example "display -p '#{pane_pid}'";
    // returns its standard output.
    std::string Run(const std::string& arguments) const {
        std::string out;
        FILE* pipe = popen(("tmux -L " + Quote(socket_) + " " + arguments + " 2>/dev/null").c_str(), "r");
        if (!pipe)
            return out;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
        return out;
    }

    // The value of a format of the pane ("#{alternate_on}"), without the line end.
    std::string Display(const std::string& format) const {
        std::string out = Run("display -p " + Quote(format));
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }

    // Keys in tmux's notation: "Enter", "Escape", "F5", "C-x", "M-a", "KP-".
    void SendKeys(std::initializer_list<std::string> keys) const {
        std::string arguments = "send-keys";
        for (const std::string& key : keys) {
            arguments += ' ';
            arguments += Quote(key);
        }
        RunStatus(arguments);
    }
    void SendKeys(const std::vector<std::string>& keys) const {
        std::string arguments = "send-keys";
        for (const std::string& key : keys) {
            arguments += ' ';
            arguments += Quote(key);
        }
        RunStatus(arguments);
    }
    // Text typed as it stands, with no key names.
    void SendLiteral(const std::string& text) const { RunStatus("send-keys -l " + Quote(text)); }
    // A paste of the text, bracketed when the program asked for it.
    void Paste(const std::string& text) const {
        RunStatus("set-buffer -b k-test " + Quote(text));
        RunStatus("paste-buffer -p -b k-test");
    }

    // The visible screen, rows joined with '\n'; with attributes, the SGR
    // sequences tmux reports are kept in it.
    std::string Capture(bool attributes = false) const {
        return Run(std::string("capture-pane -p") + (attributes ? " -e" : ""));
    }
    // The scrollback and the screen. When a pane's command ends, tmux 3.3a
    // writes its "Pane is dead" line at the bottom and may scroll the last
    // output into the scrollback: read an ended command's output with this.
    std::string CaptureWithHistory() const { return Run("capture-pane -p -S -"); }
    // Row y of the screen.
    std::string Row(int y, bool attributes = false) const {
        const std::string screen = Capture(attributes);
        size_t start = 0;
        for (int i = 0; i < y && start != std::string::npos; ++i) {
            start = screen.find('\n', start);
            if (start != std::string::npos)
                ++start;
        }
        if (start == std::string::npos)
            return {};
        const size_t end = screen.find('\n', start);
        return screen.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }

    // Polls until the screen shows the text; false after the timeout.
    bool WaitFor(const std::string& text, int timeoutMs = 5000) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        do {
            if (Capture().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
    // Polls until the screen shows one of the texts; false after the timeout.
    bool WaitForEither(const std::string& one, const std::string& other, int timeoutMs = 5000) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        do {
            const std::string screen = Capture();
            if (screen.find(one) != std::string::npos || screen.find(other) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
    // Polls until the screen has not changed for quietMs; false after the timeout.
    bool WaitForStable(int quietMs = 150, int timeoutMs = 5000) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        std::string last = Capture(true);
        auto since = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const std::string now = Capture(true);
            if (now != last) {
                last = now;
                since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - since >= std::chrono::milliseconds(quietMs)) {
                return true;
            }
        }
        return false;
    }
    // Polls until the pane's command has ended; false after the timeout.
    bool WaitForExit(int timeoutMs = 5000) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        do {
            if (Display("#{pane_dead}") == "1")
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }

    // Single-quotes a word for sh.
    static std::string Quote(const std::string& word) {
        std::string out = "'";
        for (char c : word) {
            if (c == '\'')
                out += "'\\''";
            else
                out += c;
        }
        return out + "'";
    }

private:
    // Where tmux keeps the sockets of -L names.
    static std::string SocketDirectory() {
        const char* directory = std::getenv("TMUX_TMPDIR");
        std::string base = directory != nullptr && *directory != '\0' ? directory : "/tmp";
        return base + "/tmux-" + std::to_string(getuid());
    }

    std::string SocketPath() const { return SocketDirectory() + "/" + socket_; }

    static int RunStatus(const std::string& socket, const std::string& arguments) {
        const int status = std::system(("tmux -L " + Quote(socket) + " " + arguments + " >/dev/null 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    int RunStatus(const std::string& arguments) const { return RunStatus(socket_, arguments); }

    // A test process that was killed (a timeout, Ctrl+C) never ran its
    // destructors: its servers and sockets are ended here, once per process,
    // by the next run. Sockets of processes still alive are left alone.
    static void SweepStaleSockets() {
        const std::string directory = SocketDirectory();
        DIR* dir = opendir(directory.c_str());
        if (dir == nullptr)
            return;
        std::vector<std::string> stale;
        const std::string prefix = "k-test-";
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.compare(0, prefix.size(), prefix) != 0)
                continue;
            const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
            if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                stale.push_back(name);
        }
        closedir(dir);
        for (const std::string& name : stale) {
            RunStatus(name, "kill-server");
            unlink((directory + "/" + name).c_str());
        }
    }

    std::string socket_;
    bool started_ = false;
};
