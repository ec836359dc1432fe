#pragma once
// Writing a whole file without ever losing its old contents on failure.

#include <functional>
#include <string>

// Writes the file `path` through `writeContents`, which gets a descriptor open
// for writing at offset 0 and returns false when it could not write
// everything. The contents go to a temporary file in the same directory,
// which is flushed to disk and renamed over the target; the target keeps its
// permission bits, a new file gets 0666 less the umask. A symbolic link is
// followed and its target replaced. A file with several hard links, or one in
// a directory where no temporary file can be made, is written in place
// instead (truncated and rewritten), so that every name keeps seeing it.
// Returns false on any failure, with errno telling why; the old contents are
// then intact, except after a failed write in place.
bool SaveFileSafely(const std::string& path, const std::function<bool(int fd)>& writeContents);
