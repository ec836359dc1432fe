#pragma once
// Writing a whole file without ever losing its old contents on failure.

#include <functional>
#include <string>

// What a failed save left behind.
struct SaveOutcome {
    int error = 0;         // the errno of the failure; 0 after success
    std::string keptCopy;  // a complete copy of the new text, when the old
                           // file could not be overwritten with it
};

// Writes the file `path` through `writeContents`, which gets a descriptor open
// for writing at offset 0 and returns false when it could not write
// everything.
//
// A name is resolved by the kernel, as for this user (a symbolic link is
// followed where the kernel lets this user follow it, and its target is
// replaced). The contents go to a temporary file beside the target, which is
// flushed to disk and renamed over it; the new file keeps the owner, the
// group, the permission bits and the extended attributes (ACLs too).
//
// Where the rename cannot keep the file as it is (several hard links, an
// owner or attributes this user cannot give the new file, a directory where
// no temporary file can be made or renamed: not writable, sticky, a name too
// long), the new text is written to a temporary file first (beside the
// target, else in the state directory, see StateDirectory), synced, and only
// then copied over the old file in place, growing it before anything is
// overwritten, so that a full disk or a file-size limit leaves the old file
// whole. Devices and pipes are written directly.
//
// Returns false on any failure, with errno (and `outcome->error`) telling
// why; the old file is then intact. Should the overwrite in place fail part
// way, `outcome->keptCopy` names the copy of the new text that is kept.
// A new file gets `newMode` less the umask.
bool SaveFileSafely(const std::string& path, const std::function<bool(int fd)>& writeContents,
                    SaveOutcome* outcome = nullptr, unsigned newMode = 0666);

// "Write failed!" with the reason (WriteFailedMessage), naming the kept copy
// of the new text when there is one.
std::string SaveFailureMessage(const SaveOutcome& outcome);
