#pragma once
// Recovery files: the whole text of a modified document, written now and
// then in the background to "<state>/recovery" (see StateDirectory), so that
// work survives a kill -9, a crashed terminal or a power cut. A recovery
// file is a short header of "key: value" lines, an empty line, then the text.
// Its name is derived from the document's full path and carries the process
// id of the k that writes it, so that two editors never write the same file
// and a file whose writer is gone can be told from one in use.
//
// The writing runs in a forked child, which sees a copy-on-write snapshot of
// the text: the editor goes on at once and only reaps the child. The child
// uses plain system calls only, never touches the terminal and makes the
// file atomically (a temporary file, fsync, rename), so a recovery file is
// always whole.

#include <sys/types.h>

#include <string>
#include <vector>

// What the header of a recovery file tells.
struct RecoveryHeader {
    std::string path;           // the document's full path; empty for an unnamed text
    bool fileExisted = false;   // the document's file was there when the text was written
    long long fileSize = 0;     // its size then
    long long fileSeconds = 0;  // and its modification time
    long fileNanoseconds = 0;
    long long written = 0;            // when the recovery file was written, seconds since the epoch
    long long process = 0;            // the id of the writing process
    int codePage = 0;                 // the page the document's file is in (0: UTF-8); the text is UTF-8
    unsigned long long textSize = 0;  // bytes of text after the header
};

// "<state>/recovery"; empty when there is no state directory.
std::string RecoveryDirectory();

// The file name (no directory) of a recovery file: "<base>-<hash>-<pid>-<n>.rec"
// for a document, "unnamed-<pid>-<n>.rec" for an unnamed text (empty path).
// `serial` tells apart several texts of one process.
std::string RecoveryFileName(const std::string& path, long long process, unsigned serial);
// The part every recovery file name of `path` begins with, whatever process
// wrote it.
std::string RecoveryNamePrefix(const std::string& path);
// The process id in a recovery file name (a temporary's too: ".<name>.tmp");
// -1 when the name is not one.
long long RecoveryNameProcess(const std::string& name);
// True for the temporary a writer makes before the rename.
bool IsRecoveryTemporary(const std::string& name);

// The header as written, up to and without the "text size" line (the child
// writes that, with the empty line, once it has measured the text).
std::string FormatRecoveryHeader(const RecoveryHeader& header);
// Reads the header at the start of `fd` and checks that exactly `textSize`
// bytes of text follow; on success `fd` is at the text's first byte.
bool ReadRecoveryHeader(int fd, RecoveryHeader& header);

// True when `process` runs (is not a zombie) and is this program (its
// command name is ours);
// also true when that cannot be told, so that a file in use is never taken.
bool ProcessIsLiveEditor(long long process);

// The recovery files and temporaries in `directory`: file names only,
// sorted. False with `error` set when the directory cannot be read (a
// directory that does not exist yet is empty).
bool ListRecoveryFiles(const std::string& directory, std::vector<std::string>& names, int& error);

// Where the child writes the text: a fixed block, written out with write(2)
// when full. Nothing here allocates.
class RecoveryOutput {
public:
    RecoveryOutput(int fd, char* block, size_t size) : fd_(fd), block_(block), size_(size) {}
    // False once a write has failed; errno tells why.
    bool Put(const char* data, size_t size) noexcept;
    bool Flush() noexcept;

private:
    int fd_;
    char* block_;
    size_t size_;
    size_t used_ = 0;
    bool bad_ = false;
};

// The text a child writes. Both calls run in the child, on its snapshot:
// they must use no more than plain memory reads and RecoveryOutput.
class RecoveryText {
public:
    virtual ~RecoveryText() = default;
    virtual unsigned long long Size() const noexcept = 0;
    virtual bool WriteTo(RecoveryOutput& out) const noexcept = 0;
};

// One background write at a time. The parent starts it and polls it; a
// write is never started while one runs.
class RecoveryWriter {
public:
    enum class State { Idle, Running, Done, Failed };

    RecoveryWriter();
    ~RecoveryWriter();  // a write still running is left to finish
    RecoveryWriter(const RecoveryWriter&) = delete;
    RecoveryWriter& operator=(const RecoveryWriter&) = delete;

    // Forks a child that writes `header` (FormatRecoveryHeader), the text's
    // size line and the text to "<directory>/.<name>.tmp", syncs it and
    // renames it to "<directory>/<name>". False with errno set when no
    // child could be started (or one runs).
    bool Start(const std::string& directory, const std::string& name, const std::string& header,
               const RecoveryText& text);
    bool Running() const { return child_ > 0; }
    // The name of the running (or last) write.
    const std::string& Name() const { return name_; }
    // Reaps a finished child without waiting: Running while it runs, then
    // Done or Failed once (Error() tells why), then Idle.
    State Poll();
    int Error() const { return error_; }
    // Ends a running write (its temporary removed) and reaps the child, for
    // two seconds at most (a child stuck in a sync is reaped by a later Poll):
    // the recovery file is then as it was before the write.
    void Cancel();

private:
    pid_t child_ = -1;
    int error_ = 0;
    std::string directory_;
    std::string name_;
    std::string temporary_;
    std::vector<char> block_;      // the child's output block, allocated before the fork
    std::vector<pid_t> unreaped_;  // killed children that did not end in time
};
