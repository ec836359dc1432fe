#pragma once
// The program's signal handling. A signal that asks k to end (a hangup,
// terminate, the user signals, a timer or CPU limit) must not lose work: its
// handler only records the signal and asks the terminal to stop, so that the
// blocked key read returns and the main loop dumps the modified documents
// and ends in the ordinary way. A crash signal dumps what it safely can from
// the handler, puts the terminal back with one write, reports the dumps and
// lets the signal end the process. SIGPIPE is ignored (a write to a closed
// pipe fails as a write), as is SIGXFSZ (a write beyond the file-size limit
// fails); SIGINT and SIGQUIT are ignored by the console layer.

// Installs the handlers, in place of any the terminal installed; a signal
// that is ignored at start (nohup) stays ignored.
void InstallSignalHandlers();

// The signal that asked k to end, 0 when none.
int ReceivedStopSignal();

// What a crash signal's handler calls: `dump` before the terminal is put
// back, `report` after it, with the descriptor of standard error. Both must
// be async-signal-safe. Null for none.
void SetCrashDump(void (*dump)(), void (*report)(int fd));
