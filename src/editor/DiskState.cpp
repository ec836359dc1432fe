/*
 * Snapshots a file's metadata through stat, never its contents, and compares two such snapshots.
 */
#include "editor/DiskState.h"

#include <sys/stat.h>

DiskState DiskState::Of(const char* path) {
    DiskState state;
    struct stat info;
    // stat follows symbolic links, so a link gives its target's state.
    if (path == nullptr || *path == '\0' || stat(path, &info) != 0) {
        return state;
    }
    state.exists = true;
    state.device = info.st_dev;
    state.inode = info.st_ino;
    state.size = info.st_size;
    state.modified = info.st_mtim;
    return state;
}

bool DiskState::operator==(const DiskState& other) const {
    if (exists != other.exists) {
        return false;
    }
    // Two absent files are equal; nanoseconds can tell apart same-size writes within one second.
    return !exists || (device == other.device && inode == other.inode && size == other.size &&
                       modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec);
}
