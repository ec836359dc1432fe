#pragma once
// A large regular file's bytes mapped straight from the page cache, so that
// opening it copies nothing; the copy into the process's own memory is made
// a part at a time while the editor is idle (CopySome). Until it is whole the
// file is held under a read lease: before any program (this one included)
// may open the file for writing or truncate it, the kernel signals this
// process, the signal's handler copies the rest in place and gives the lease
// up, and only then does the writer go on. The mapped text therefore never
// changes and never vanishes under the buffer. A file that cannot be leased
// (another user's, open for writing elsewhere, on a file system without
// leases) is not mapped: the caller reads it.
//
// The mapping is private: a byte written to it by mistake stays in this
// process and never reaches the file.

#include <cstddef>

namespace mapped_file {

// Files smaller than this are read: mapping them saves too little.
constexpr size_t MinimumSize = 4 << 20;

// Maps all of `fd` (a regular file opened read-only, read from its start)
// and sets `size` to its length; null when it is not leased and mapped, in
// which case nothing has changed. The caller may close `fd` afterwards.
char* Map(int fd, size_t& size);

// Reads the pages of the mapping made by Map in, so that a read error shows
// now, as a failed read, and not as a fault later. False on such an error:
// the caller gives the mapping back and reads the file.
bool Populate(char* bytes);

// Gives the mapping made by Map back, with its lease.
void Unmap(char* bytes);

// Copies the mapped pages of every mapping into this process's memory and
// gives up the leases, as a lease break does. True when every copy was made;
// a mapping that could not be copied (no memory) keeps its lease.
bool MakeAllPrivate();

// Copies the next few megabytes of a mapping into this process's memory; a
// mapping copied whole gives up its lease. Called while the editor is idle,
// so that a lease lasts only a moment after the file is opened. True while
// some mapping is still leased and more is to come.
bool CopySome();
// Whether some mapping is still leased (not yet copied whole).
bool HasLeases();

// Whether `bytes` (from Map) still shares its pages with the file's cache.
bool IsShared(const char* bytes);

}  // namespace mapped_file
