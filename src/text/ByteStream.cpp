/*
 * Moves bytes between descriptors and one block of memory per stream. On the input side Get, Read
 * and NextBlock use up the range from begin_ to end_ and turn to Fill once it is empty, while
 * large reads and MapRest go around the block. On the output side bytes gather in the block until
 * Flush, which empties it whether or not the write succeeded. A stream that has gone bad stays so:
 * nothing here clears bad_, and every later read or flush checks it first.
 */
#include "text/ByteStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/MappedFile.h"

InputStream::InputStream(int fd) : fd_(fd) {
    if (fd_ < 0)
        bad_ = true;
}

InputStream::InputStream(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    owned_ = fd_ >= 0;
    if (fd_ < 0)
        bad_ = true;
}

InputStream::~InputStream() {
    std::free(block_);
    if (owned_)
        ::close(fd_);
}

// Call this only when begin_ equals end_, since both are reset and unread bytes would be lost. On
// true the block holds at least one byte, so callers may use it without a further check. The block
// is allocated on the first call, so a stream that is mapped or read directly throughout never
// needs one.
bool InputStream::Fill() {
    if (bad_ || eof_)
        return false;
    if (block_ == nullptr) {
        block_ = static_cast<char*>(std::malloc(BlockSize));
        if (block_ == nullptr) {
            bad_ = true;
            return false;
        }
    }
    begin_ = end_ = 0;
    for (;;) {
        ssize_t n = ::read(fd_, block_, BlockSize);
        if (n > 0) {
            end_ = static_cast<size_t>(n);
            return true;
        }
        if (n == 0) {
            eof_ = true;
            return false;
        }
        // A signal can interrupt a read before any byte arrives; that is no failure, and the loop
        // tries again.
        if (errno != EINTR) {
            bad_ = true;
            return false;
        }
    }
}

int InputStream::Get() {
    if (begin_ == end_ && !Fill())
        return -1;
    return static_cast<unsigned char>(block_[begin_++]);
}

size_t InputStream::Read(char* destination, size_t size) {
    size_t done = 0;
    while (done < size) {
        // Bytes already in the block come first, or the data would be out of order. With 10 bytes
        // buffered, a request for 100000 copies those 10, then reads the other 99990 directly; if
        // that read brings 40000, the remaining 59990 are below DirectReadSize and go through
        // Fill.
        if (begin_ == end_ && size - done >= DirectReadSize) {
            // Large requests go straight into the caller's memory.
            if (bad_ || eof_)
                break;
            ssize_t n = ::read(fd_, destination + done, size - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
            } else if (n == 0) {
                eof_ = true;
            } else if (errno != EINTR) {
                bad_ = true;
            }
            continue;
        }
        if (begin_ == end_ && !Fill())
            break;
        size_t n = end_ - begin_;
        if (n > size - done)
            n = size - done;
        std::memcpy(destination + done, block_ + begin_, n);
        begin_ += n;
        done += n;
    }
    return done;
}

bool InputStream::NextBlock(const char*& data, size_t& size) {
    if (begin_ == end_ && !Fill())
        return false;
    data = block_ + begin_;
    size = end_ - begin_;
    begin_ = end_;
    return true;
}

size_t InputStream::RemainingHint() const {
    struct stat st;
    if (fd_ < 0 || bad_ || eof_ || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    // The descriptor's position is already past the whole block, so the unread part of the block
    // is added back. In a file of 3000000 bytes with one full block read and 100 bytes used, that
    // is 1951424 + 1048476 = 2999900.
    off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0 || st.st_size <= at)
        return end_ - begin_;
    return static_cast<size_t>(st.st_size - at) + (end_ - begin_);
}

OutputStream::OutputStream(int fd) : fd_(fd) {
    TakeBlock();
    if (fd_ < 0)
        bad_ = true;
}

OutputStream::OutputStream(const std::string& path) {
    TakeBlock();
    // Never through a symbolic link planted at the name: the emergency dump
    // writes here, beside files whose directory others may write to.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    owned_ = fd_ >= 0;
    if (fd_ < 0)
        bad_ = true;
}

OutputStream::~OutputStream() {
    Close();
    if (block_ != small_)
        std::free(block_);
}

void OutputStream::TakeBlock() {
    block_ = static_cast<char*>(std::malloc(BlockSize));
    size_ = BlockSize;
    // The destructor compares block_ with small_ to know whether there is anything to free.
    if (block_ == nullptr) {
        block_ = small_;
        size_ = sizeof small_;
    }
}

void OutputStream::Write(const char* data, size_t size) {
    while (size > 0) {
        // Flush leaves the block empty even on a bad stream, so there is room after it and the
        // loop ends; the bytes are then simply discarded.
        if (used_ == size_)
            Flush();
        size_t n = size_ - used_;
        if (n > size)
            n = size;
        std::memcpy(block_ + used_, data, n);
        used_ += n;
        data += n;
        size -= n;
    }
}

char* OutputStream::Reserve(size_t size) {
    // After a flush the whole block is free, and even small_ holds MinReserve bytes, so a
    // permitted size fits. The pointer is good only until the next call that writes or flushes.
    if (size_ - used_ < size)
        Flush();
    return block_ + used_;
}

bool OutputStream::Flush() {
    if (bad_) {
        // Output after a failure is dropped; the stream stays bad.
        used_ = 0;
        return false;
    }
    size_t done = 0;
    while (done < used_) {
        // write may take only part of the data, so the loop goes on from where it stopped.
        ssize_t n = ::write(fd_, block_ + done, used_ - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            bad_ = true;
            break;
        }
        done += static_cast<size_t>(n);
    }
    used_ = 0;
    return !bad_;
}

bool OutputStream::Close() {
    bool ok = Flush();
    if (owned_) {
        if (::close(fd_) != 0)
            ok = false;
        // Clearing owned_ lets Close run again from the destructor without closing a descriptor
        // number that may by then belong to another file. A failure is kept in bad_, so a second
        // call returns false as well.
        owned_ = false;
        fd_ = -1;
        if (!ok)
            bad_ = true;
    }
    return ok;
}

char* InputStream::MapRest(size_t& size) {
    // Bytes still in the block rule out a mapping, as the caller would otherwise get them twice or
    // not at all.
    if (fd_ < 0 || bad_ || eof_ || begin_ != end_)
        return nullptr;
    char* bytes = mapped_file::Map(fd_, size);
    // With the end marked, Fill and Read return nothing more, so the mapped bytes are not
    // delivered a second time.
    if (bytes != nullptr)
        eof_ = true;
    return bytes;
}

void InputStream::GiveBackMapping(char* bytes) {
    mapped_file::Unmap(bytes);
    eof_ = false;
}
