#pragma once
// Runs a helper program directly (fork and exec, never through a shell), feeds
// it a text on standard input, collects its standard output and gives up
// after a time limit, so that a stuck helper can never hang the editor.

#include <string>
#include <vector>

struct ChildResult {
    bool started = false;     // the program could be executed at all
    bool timedOut = false;    // killed at the time limit
    bool overflowed = false;  // killed for writing more than the output limit
    int exitStatus = -1;      // exit code when it exited normally, otherwise -1
    std::string output;       // what it wrote to standard output (when captured)

    bool Succeeded() const { return started && !timedOut && !overflowed && exitStatus == 0; }
};

struct ChildOptions {
    std::string input;           // written to the child's standard input, then closed
    bool captureOutput = false;  // otherwise standard output goes to /dev/null
    int timeoutMilliseconds = 3000;
    size_t outputLimit = 0;  // bytes of output kept at most; 0: no limit
};

// argv[0] is looked up in PATH. Standard error always goes to /dev/null.
ChildResult RunChild(const std::vector<std::string>& argv, const ChildOptions& options);

// Whether an executable of that name is found in PATH.
bool ProgramInPath(const std::string& name);
