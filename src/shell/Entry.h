#pragma once
// The program entry: prepares the terminal, chooses the INI file, builds the
// one Editor, fills it from the command line, a redirected standard input or
// the saved session, runs it, and gives the terminal back. The pieces that do
// not need a terminal are separate so that tests can call them.

#include <functional>
#include <string>
#include <vector>

class Editor;

// Exit statuses besides 0.
constexpr int ExitError = 1;          // an error line was printed, or stdin could not be set
constexpr int ExitEmergency = 2;      // an unexpected failure; documents were dumped
constexpr int ExitConsoleFailed = 3;  // no usable terminal

// Looks up an environment variable; null when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The INI file to use: "TOVEK.INI" (or, when that is not set, "TOVEK_INI")
// when it names a readable file and is not too long; otherwise "k.ini" in
// `programDirectory` when that file exists or the directory is writable;
// otherwise "k.ini" in the user's configuration directory
// ($XDG_CONFIG_HOME/k, by default $HOME/.config/k), which need not exist yet.
std::string ChooseIniPath(const EnvironmentLookup& environment, const std::string& programDirectory);

// Creates the directories above `path` that are missing (for an INI file in
// a configuration directory not made yet). False when one cannot be made.
bool MakeParentDirectories(const std::string& path);

// Whether a command-line argument is an option (it starts with "-").
bool IsOptionArgument(const char* argument);
// The arguments after the program's name that are not options.
int CountFileArguments(int argc, char** argv);

// Loads the documents: everything from `inputFd` when it is not negative
// (the command line is then ignored), otherwise every file the arguments name,
// with "-readonly" and "-noreadonly" applying to the files after them and
// "-nosavesettings" switching off the session's saving. Returns the unknown
// options, in order, for the caller to report.
std::vector<std::string> LoadDocuments(Editor& editor, int argc, char** argv, int inputFd);
// The same, adding each unknown option to `invalidOptions` as it is met, so
// that the options before a file that fails to load are still reported.
void LoadDocuments(Editor& editor, int argc, char** argv, int inputFd, std::vector<std::string>& invalidOptions);

// The whole program; returns the exit status.
int RunEntry(int argc, char** argv);
