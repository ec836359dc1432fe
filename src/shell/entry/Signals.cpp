#include "shell/entry/Signals.h"

#include <signal.h>

#include <csignal>

#include "console/Terminal.h"

namespace {

volatile sig_atomic_t stopSignal = 0;

void OnStopSignal(int signal) {
    if (stopSignal == 0) {
        stopSignal = signal;
    }
    Terminal::RequestStop();
    Terminal::Wake();
}

void OnCrashSignal(int signal) {
    Terminal::EmergencyRestore();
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
    // kept and "Write failed!" shown), not end the editor with unsaved work.
    signal(SIGXFSZ, SIG_IGN);
    Install(SIGHUP, OnStopSignal, 0);
    Install(SIGTERM, OnStopSignal, 0);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT}) {
        Install(signal, OnCrashSignal, SA_RESETHAND | SA_NODEFER);
    }
}

int ReceivedStopSignal() {
    return stopSignal;
}
