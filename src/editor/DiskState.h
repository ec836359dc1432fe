#pragma once
// What a file on disk looked like when a buffer last read or wrote it: its
// device and inode, size and modification time. A different state later
// means another program (or another buffer) changed or replaced the file.

#include <sys/types.h>

#include <ctime>

struct DiskState {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    // The state of `path` now; a name that cannot be examined does not exist.
    static DiskState Of(const char* path);

    bool operator==(const DiskState& other) const;
    bool operator!=(const DiskState& other) const { return !(*this == other); }
};
