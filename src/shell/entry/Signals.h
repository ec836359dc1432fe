#pragma once
// The program's signal handling. A hangup or terminate signal must not lose
// work: its handler only records the signal and asks the terminal to stop,
// so that the blocked key read returns and the main loop dumps the modified
// documents and ends in the ordinary way. A crash signal puts the terminal
// back as it was found before the default action ends the process.

// Installs the handlers for SIGHUP, SIGTERM, SIGSEGV, SIGBUS, SIGFPE and
// SIGABRT, in place of any the terminal installed; a signal that is ignored
// stays ignored.
void InstallSignalHandlers();

// The hangup or terminate signal received, 0 when none.
int ReceivedStopSignal();
