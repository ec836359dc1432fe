#include "shell/Signals.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>

#include "console/Terminal.h"

namespace {

volatile sig_atomic_t stopSignal = 0;
void (*volatile crashDump)() = nullptr;
void (*volatile crashReport)(int) = nullptr;

// Signals whose default would end k with its work: handled as a stop.
const int stopSignals[] = {SIGHUP, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF};
// Faults: the state is not to be trusted beyond the line records.
const int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

void OnStopSignal(int signal) {
    if (stopSignal == 0) {
        stopSignal = signal;
    }
    Terminal::RequestStop();
    Terminal::Wake();
}

void OnCrashSignal(int signal) {
    // Once only: a fault inside the dump must not start it again.
    void (*dump)() = crashDump;
    void (*report)(int) = crashReport;
    crashDump = nullptr;
    crashReport = nullptr;
    if (dump != nullptr) {
        dump();
    }
    Terminal::EmergencyRestore();
    if (report != nullptr) {
        report(STDERR_FILENO);
    }
    // SA_RESETHAND has put the default action back; raised again, the signal
    // ends the process as it would have without us (a signal sent with kill
    // would not recur by itself).
    raise(signal);
}

void Install(int signal, void (*handler)(int), int flags) {
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
        return;  // an ignored signal (nohup) stays ignored
    }
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
    // A write beyond a file-size limit must fail as a write (the old file is
    // kept and "Write failed!" shown), not end the editor with unsaved work;
    // a write to a pipe whose reader is gone (a clipboard helper) likewise.
    signal(SIGXFSZ, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    for (int signal : stopSignals) {
        Install(signal, OnStopSignal, 0);
    }
    for (int signal : crashSignals) {
        Install(signal, OnCrashSignal, SA_RESETHAND | SA_NODEFER);
    }
}

int ReceivedStopSignal() {
    return stopSignal;
}

void SetCrashDump(void (*dump)(), void (*report)(int fd)) {
    crashDump = dump;
    crashReport = report;
}
