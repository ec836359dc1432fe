#pragma once
// Free functions on file names: the program's directory, full path names,
// two tests of whether a name can be used, completion of a partly typed name
// and wildcard expansion. The separator is "/"; a path holds at most PATH_MAX
// bytes with its terminator.

#include <optional>
#include <string>
#include <vector>

// The directory of the running executable, with its trailing "/"; empty when
// it cannot be found.
std::string ProgramDirectory();

// The absolute form of `name` against the current directory. Its directory
// part is resolved by the file system (symbolic links followed, so that
// "link/../f" is the file the kernel opens), its last component is kept as it
// stands; a directory part that does not exist is resolved from the text
// alone ("." and ".." removed, repeated "/" folded). The file need not exist.
// A trailing "/" is kept. Returns the length of the result (0 on failure:
// empty name, no current directory, too long).
size_t FullPathName(const std::string& name, std::string& result);

// True when `name` can be opened for reading, or when it does not exist but
// its directory does. False for a directory, a missing directory on the path,
// no access, and every other failure.
bool IsValidFileName(const std::string& name);

// True when `name` exists, is not a directory and can be opened for reading.
bool FileExists(const std::string& name);

// True when something other than a directory stands at `name`: a file, a
// device, or a symbolic link, even one that leads nowhere or in a loop.
bool NameIsTaken(const std::string& name);

// The one entry that completes the partly typed `name`, found by matching
// its last component followed by "*" (fnmatch rules) in its directory: the
// full directory part of the name, then the entry's name, then "/" when it
// is a directory.
// An empty name completes within the current directory and gives a bare
// entry name. None when no entry or more than one matches.
std::optional<std::string> CompleteFileName(const std::string& name);

// Every file (not directory) whose name matches the last component of
// `pattern` (fnmatch rules), each prefixed with the pattern's directory part
// up to its last "/", in sorted order. None when nothing matches; an empty
// list when only directories match.
std::optional<std::vector<std::string>> ExpandWildcards(const std::string& pattern);

// Makes `directory` and every missing directory above it with `mode`; true
// when it exists afterwards (also when it was there already).
bool MakeDirectories(const std::string& directory, unsigned mode);

// The user's state directory for k: $XDG_STATE_HOME/k, else
// $HOME/.local/state/k; empty when neither variable gives an absolute path.
std::string StateDirectory();

// The local time as it goes into a file name: "20261226-031500".
std::string FileTimeStamp();
