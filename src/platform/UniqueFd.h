#pragma once
// The owner of a file descriptor, and a write that puts all of a block.

#include <cstddef>

// A UniqueFd holds one open descriptor (or none, -1) and closes it when it
// goes. It moves but never copies, so that exactly one owner closes it.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) noexcept : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;

    int Get() const noexcept { return fd_; }
    bool Valid() const noexcept { return fd_ >= 0; }
    // Gives the descriptor up without closing it.
    int Release() noexcept;
    // Closes the held descriptor and takes `fd`; false, with errno set, when
    // the close failed (a write may only be known to have failed there).
    bool Reset(int fd = -1) noexcept;

private:
    int fd_;
};

// Writes all `size` bytes, through interrupted and short writes (and, on a
// descriptor that does not block, waits until it takes more); false with
// errno set when the descriptor refuses.
bool WriteAll(int fd, const void* data, size_t size) noexcept;
