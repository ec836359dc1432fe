#include "platform/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

#include "platform/UniqueFd.h"

namespace {

using Clock = std::chrono::steady_clock;

// Opens a pipe whose ends close on exec; false when none could be made.
bool OpenPipe(UniqueFd (&ends)[2]) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    ends[0].Reset(fds[0]);
    ends[1].Reset(fds[1]);
    return true;
}

int RemainingMilliseconds(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Starts argv[0] (found in PATH) in a session of its own, its standard input
// from a pipe, its standard output into one when `captureOutput` (else to
// /dev/null) and its standard error to /dev/null. Gives its pid with our
// ends of the pipes, or -1 when no child could be made; `started` tells
// whether the program was executed.
pid_t Spawn(const std::vector<std::string>& argv, bool captureOutput, UniqueFd& input, UniqueFd& output,
            bool& started) {
    UniqueFd inPipe[2];
    UniqueFd outPipe[2];
    UniqueFd execPipe[2];  // closed on exec; a byte arriving means exec failed
    if (!OpenPipe(inPipe))
        return -1;
    if (captureOutput && !OpenPipe(outPipe))
        return -1;
    if (!OpenPipe(execPipe))
        return -1;

    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        // Child: only async-signal-safe calls from here on.
        signal(SIGPIPE, SIG_DFL);
        int devNull = open("/dev/null", O_RDWR);
        dup2(inPipe[0].Get(), 0);
        dup2(captureOutput ? outPipe[1].Get() : devNull, 1);
        dup2(devNull, 2);
        setsid();  // away from our terminal: a helper must not read or draw on it
        execvp(args[0], args.data());
        char failed = 1;
        ssize_t ignored = write(execPipe[1].Get(), &failed, 1);
        (void)ignored;
        _exit(127);
    }
    inPipe[0].Reset();
    outPipe[1].Reset();
    execPipe[1].Reset();
    if (pid < 0)
        return -1;

    char execFailed = 0;
    ssize_t got;
    do {
        got = read(execPipe[0].Get(), &execFailed, 1);
    } while (got < 0 && errno == EINTR);
    started = got == 0;
    input = std::move(inPipe[1]);
    output = std::move(outPipe[0]);
    return pid;
}

// Feeds options.input to the child and drains its output together, so that
// neither side can block on a full pipe, until both pipes are done or the
// deadline passes; closes both. Output beyond the limit is dropped, and the
// deadline is then now.
void Pump(const ChildOptions& options, UniqueFd input, UniqueFd output, Clock::time_point& deadline,
          ChildResult& result) {
    size_t written = 0;
    fcntl(input.Get(), F_SETFL, O_NONBLOCK);
    if (options.input.empty())
        input.Reset();
    while ((input.Valid() || output.Valid()) && RemainingMilliseconds(deadline) > 0) {
        pollfd fds[2];
        int count = 0;
        if (input.Valid())
            fds[count++] = {input.Get(), POLLOUT, 0};
        if (output.Valid())
            fds[count++] = {output.Get(), POLLIN, 0};
        int ready = poll(fds, count, RemainingMilliseconds(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        for (int i = 0; i < count; ++i) {
            if (fds[i].fd == input.Get() && fds[i].revents) {
                ssize_t n = write(input.Get(), options.input.data() + written, options.input.size() - written);
                if (n > 0)
                    written += static_cast<size_t>(n);
                if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == options.input.size())
                    input.Reset();
            } else if (fds[i].fd == output.Get() && fds[i].revents) {
                char chunk[65536];
                ssize_t n = read(output.Get(), chunk, sizeof chunk);
                if (n > 0) {
                    bool kept = true;
                    try {
                        result.output.append(chunk, static_cast<size_t>(n));
                    } catch (const std::bad_alloc&) {
                        kept = false;
                    }
                    if (!kept || (options.outputLimit != 0 && result.output.size() > options.outputLimit)) {
                        // A helper that never stops writing would use up
                        // the memory long before its time limit.
                        result.overflowed = true;
                        result.output.clear();
                        result.output.shrink_to_fit();
                        input.Reset();
                        output.Reset();
                        deadline = Clock::now();
                    }
                } else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                    output.Reset();
            }
        }
    }
}

// Waits for the child until the deadline; kills it when the time is up.
void Reap(pid_t pid, Clock::time_point deadline, ChildResult& result) {
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return;
        }
        if (done < 0 && errno != EINTR)
            return;
        if (RemainingMilliseconds(deadline) == 0) {
            kill(-pid, SIGKILL);  // the whole group: a script's children too
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.timedOut = true;
            return;
        }
        usleep(2000);
    }
}

}  // namespace

bool ProgramInPath(const std::string& name) {
    if (name.find('/') != std::string::npos)
        return access(name.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        // An empty entry means the current directory.
        std::string dir = end > start ? dirs.substr(start, end - start) : std::string(1, '.');
        std::string candidate = dir + "/" + name;
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

ChildResult RunChild(const std::vector<std::string>& argv, const ChildOptions& options) {
    ChildResult result;
    if (argv.empty() || !ProgramInPath(argv[0]))
        return result;

    // A helper that exits early must not kill the editor through SIGPIPE.
    struct sigaction ignorePipe {
    }, oldPipe{};
    ignorePipe.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignorePipe, &oldPipe);
    struct PipeRestore {
        struct sigaction* old;
        ~PipeRestore() { sigaction(SIGPIPE, old, nullptr); }
    } restorePipe{&oldPipe};

    UniqueFd input;
    UniqueFd output;
    pid_t pid = Spawn(argv, options.captureOutput, input, output, result.started);
    if (pid < 0)
        return result;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(options.timeoutMilliseconds);
    Pump(options, std::move(input), std::move(output), deadline, result);
    Reap(pid, deadline, result);
    return result;
}
