#pragma once
// Block-buffered byte streams over POSIX file descriptors. They do no newline
// translation and no character conversion: Buffer::Read and Buffer::Write do
// that. A failed read or write puts the stream into its bad state, which the
// text model turns into FileException.

#include <cstddef>
#include <string>

// Reads a file descriptor in large blocks.
class InputStream {
public:
    static constexpr size_t BlockSize = 1 << 20;
    // Read requests at least this large bypass the stream's own block.
    static constexpr size_t DirectReadSize = 1 << 16;

    // Reads `fd`, which stays open afterwards (standard input, a pipe).
    explicit InputStream(int fd);
    // Opens `path` read-only; IsOpen tells whether that worked. The
    // descriptor is closed with the stream.
    explicit InputStream(const std::string& path);
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;
    ~InputStream();

    bool IsOpen() const { return fd_ >= 0; }
    // A read failed (or the file could not be opened).
    bool IsBad() const { return bad_; }
    // The end of the data was reached without an error.
    bool IsEof() const { return eof_; }
    // Neither bad nor at the end.
    bool IsGood() const { return !bad_ && !eof_; }

    // One byte as 0..255, or -1 at the end or on an error.
    int Get();
    // Up to `size` bytes into `destination`; fewer only at the end or on an
    // error. Returns the count.
    size_t Read(char* destination, size_t size);
    // The next run of buffered bytes (reading a new block when none are
    // left), consumed by this call. Returns false at the end or on an error.
    bool NextBlock(const char*& data, size_t& size);
    // How many bytes are still to come, when the descriptor is a regular
    // file; 0 when that is not known. Only a hint: the file may change.
    size_t RemainingHint() const;
    // The whole of a large regular file, mapped under a lease (see
    // platform/MappedFile.h), when nothing of it has been read yet: the
    // stream is then at its end and the caller owns the mapping, to be given
    // back with mapped_file::Unmap. Null when the file is read instead.
    char* MapRest(size_t& size);
    // Unmaps what MapRest gave; the stream reads the file from its start.
    void GiveBackMapping(char* bytes);

private:
    bool Fill();

    int fd_ = -1;
    bool owned_ = false;
    bool bad_ = false;
    bool eof_ = false;
    char* block_ = nullptr;
    size_t begin_ = 0;  // first unread byte in block_
    size_t end_ = 0;    // bytes filled in block_
};

// Writes a file descriptor in large blocks. A failed write puts the stream
// into its bad state; later output is dropped. When memory for the block is
// short the stream makes do with a small block of its own, so that the
// emergency dump can still write.
class OutputStream {
public:
    static constexpr size_t BlockSize = 1 << 18;
    // Reserve accepts at least this much in every stream.
    static constexpr size_t MinReserve = 4096;

    // Writes `fd`, which stays open afterwards.
    explicit OutputStream(int fd);
    // Creates or truncates `path` for writing (mode 0666 less the umask);
    // IsOpen tells whether that worked. Closed with the stream.
    explicit OutputStream(const std::string& path);
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;
    // Flushes (errors are lost here; call Flush or Close to see them).
    ~OutputStream();

    bool IsOpen() const { return fd_ >= 0; }
    // A write failed, or the file could not be opened.
    bool IsBad() const { return bad_; }
    bool IsGood() const { return !bad_; }

    void Put(char c) {
        if (used_ == size_)
            Flush();
        block_[used_++] = c;
    }
    void Write(const char* data, size_t size);
    // Room for up to `size` bytes in the block, to be filled by the caller
    // and committed with Commit; `size` must not exceed MinReserve.
    char* Reserve(size_t size);
    void Commit(size_t size) { used_ += size; }
    // Writes out what is buffered; false when the stream is bad.
    bool Flush();
    // Flushes and, for a stream that opened its own file, closes it; false
    // when anything failed.
    bool Close();

private:
    void TakeBlock();

    int fd_ = -1;
    bool owned_ = false;
    bool bad_ = false;
    char* block_ = nullptr;
    size_t size_ = 0;  // bytes in block_
    size_t used_ = 0;
    char small_[MinReserve];  // the block when no memory could be had
};
