/*
 * Ownership of a descriptor passes through Release and Reset: a move empties its source before the
 * target closes what it held, and the destructor is a Reset to none. WriteAll takes a bare
 * descriptor and leaves its ownership alone.
 */
#include "platform/UniqueFd.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

UniqueFd::~UniqueFd() {
    // A caller reports the failure that made it give up, not the clean-up's.
    const int error = errno;
    Reset();
    errno = error;
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        const int error = errno;
        Reset(other.Release());
        errno = error;
    }
    return *this;
}

int UniqueFd::Release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool UniqueFd::Reset(int fd) noexcept {
    // The new descriptor is taken even when the close fails, so the old number is never closed
    // twice; holding none counts as success.
    const bool ok = fd_ < 0 || close(fd_) == 0;
    fd_ = fd;
    return ok;
}

bool WriteAll(int fd, const void* data, size_t size) noexcept {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, next, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                struct pollfd p = {fd, POLLOUT, 0};
                // After a second at most the write is tried again, whatever poll said.
                poll(&p, 1, 1000);
                continue;
            }
            return false;
        }
        if (n == 0) {
            // Nothing taken and no reason given: do not spin on it.
            errno = EIO;
            return false;
        }
        next += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
