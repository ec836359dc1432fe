#include "platform/MappedFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Parallel.h"

namespace mapped_file {
namespace {

enum State : int { Free, Taken, Leased, Private };

struct Slot {
    std::atomic<int> state{Free};
    char* bytes = nullptr;
    size_t length = 0;  // whole pages
    size_t copied = 0;  // bytes from the start that are this process's own
    int fd = -1;        // the leased descriptor, ours
};

constexpr int SlotCount = 64;
Slot slots[SlotCount];
int breakSignal = 0;
size_t pageSize = 4096;
// Bytes of a file worth a thread of their own while its pages are mapped.
constexpr size_t PopulateGrain = 8 << 20;
// Bytes copied at each call of CopySome (a few milliseconds), in steps of at
// least this many.
constexpr size_t CopyBudget = 4 << 20;
constexpr size_t MinimumStep = 512 << 10;

// The bytes one copy step moves: small, so that the copy never holds much
// more memory than the text, but at most about 4096 steps for the whole
// mapping, each of which leaves a mapping of its own behind.
size_t StepOf(const Slot& slot) noexcept {
    size_t step = (slot.length / 4096 + pageSize - 1) & ~(pageSize - 1);
    return step < MinimumStep ? MinimumStep : step;
}

// Puts a copy of the next step of the slot's pages in this process's own
// memory, in their place. A private mapping is not enough: a truncation takes
// even its copied pages away. Runs in the signal handler too: system calls
// and plain memory only.
bool CopyStep(Slot& slot) noexcept {
    char* at = slot.bytes + slot.copied;
    const size_t count = std::min(StepOf(slot), slot.length - slot.copied);
    void* copy = mmap(nullptr, count, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (copy == MAP_FAILED)
        return false;
    std::memcpy(copy, at, count);
    // In one step, so that the text is at its place at every moment.
    if (mremap(copy, count, count, MREMAP_MAYMOVE | MREMAP_FIXED, at) == MAP_FAILED) {
        munmap(copy, count);
        return false;
    }
    slot.copied += count;
    return true;
}

// Once the text is all this process's own, neither the lease nor the file
// is held any longer (a file in memory, standard input's, is freed then).
void EndLease(Slot& slot) noexcept {
    fcntl(slot.fd, F_SETLEASE, F_UNLCK);
    close(slot.fd);
    slot.fd = -1;
    slot.state.store(Private);
}

// Copies what is left of the slot and ends its lease. A copy that fails (no
// memory) keeps the lease: the writer waits while the idle copy tries again,
// until the kernel's lease-break time is up.
bool Privatize(Slot& slot) noexcept {
    bool copied = true;
    while (copied && slot.copied < slot.length)
        copied = CopyStep(slot);
    if (copied)
        EndLease(slot);
    return copied;
}

void OnLeaseBreak(int, siginfo_t* info, void*) {
    const int saved = errno;
    bool found = false;
    for (Slot& slot : slots) {
        if (slot.state.load() == Leased && info != nullptr && info->si_fd == slot.fd) {
            Privatize(slot);
            found = true;
        }
    }
    // Not from a lease of ours that can be told: every lease goes.
    if (!found) {
        for (Slot& slot : slots) {
            if (slot.state.load() == Leased)
                Privatize(slot);
        }
    }
    errno = saved;
}

bool Install() {
    if (breakSignal != 0)
        return true;
    struct sigaction action = {};
    action.sa_sigaction = OnLeaseBreak;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigfillset(&action.sa_mask);
    const int signal = SIGRTMIN;
    if (sigaction(signal, &action, nullptr) != 0)
        return false;
    const long page = sysconf(_SC_PAGESIZE);
    if (page > 0)
        pageSize = static_cast<size_t>(page);
    breakSignal = signal;
    return true;
}

// Holds the lease's signal back while the slots change.
class SignalHold {
public:
    SignalHold() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, breakSignal);
        sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalHold() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;

private:
    sigset_t old_;
};

// The slot of a mapping made by Map, or null.
Slot* SlotOf(const char* bytes) noexcept {
    for (Slot& slot : slots) {
        const int state = slot.state.load();
        if ((state == Leased || state == Private) && slot.bytes == bytes)
            return &slot;
    }
    return nullptr;
}

}  // namespace

char* Map(int fd, size_t& size) {
#if defined(F_SETLEASE) && defined(F_SETSIG)
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < static_cast<off_t>(MinimumSize) ||
        lseek(fd, 0, SEEK_CUR) != 0 || !Install())
        return nullptr;
    // A break that comes while the slot is made waits for it.
    SignalHold hold;
    Slot* slot = nullptr;
    for (Slot& candidate : slots) {
        int expected = Free;
        if (candidate.state.compare_exchange_strong(expected, Taken)) {
            slot = &candidate;
            break;
        }
    }
    if (slot == nullptr)
        return nullptr;
    // The lease belongs to the open file, which this descriptor keeps open
    // after the caller's is closed.
    const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    bool leased = false;
    void* at = MAP_FAILED;
    size_t length = 0;
    if (own >= 0 && fcntl(own, F_SETSIG, breakSignal) == 0 && fcntl(own, F_SETOWN, getpid()) == 0 &&
        fcntl(own, F_SETLEASE, F_RDLCK) == 0) {
        leased = true;
        // Under the lease nobody can change the size any more.
        if (fstat(own, &info) == 0 && info.st_size >= static_cast<off_t>(MinimumSize) &&
            static_cast<uint64_t>(info.st_size) < (static_cast<uint64_t>(SIZE_MAX) >> 1)) {
            length = static_cast<size_t>(info.st_size);
            at = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE, own, 0);
        }
    }
    const size_t whole = (length + pageSize - 1) & ~(pageSize - 1);
    if (at == MAP_FAILED) {
        if (leased)
            fcntl(own, F_SETLEASE, F_UNLCK);
        if (own >= 0)
            close(own);
        slot->state.store(Free);
        return nullptr;
    }
    slot->bytes = static_cast<char*>(at);
    slot->length = whole;
    slot->copied = 0;
    slot->fd = own;
    slot->state.store(Leased);
    size = length;
    return slot->bytes;
#else
    (void)fd;
    (void)size;
    return nullptr;
#endif
}

void Unmap(char* bytes) {
    if (bytes == nullptr || breakSignal == 0)
        return;
    SignalHold hold;
    Slot* slot = SlotOf(bytes);
    if (slot == nullptr)
        return;
    if (slot->state.load() == Leased) {
        fcntl(slot->fd, F_SETLEASE, F_UNLCK);
        close(slot->fd);
    }
    munmap(slot->bytes, slot->length);
    slot->bytes = nullptr;
    slot->length = 0;
    slot->fd = -1;
    slot->state.store(Free);
}

bool Populate(char* bytes) {
#if defined(MADV_POPULATE_READ)
    const Slot* slot = SlotOf(bytes);
    const size_t whole = slot != nullptr ? slot->length : 0;
    // Several cores set up the page tables faster.
    const size_t parts = parallel::PartsFor(whole, PopulateGrain);
    const size_t step = (whole / parts + pageSize - 1) & ~(pageSize - 1);
    std::atomic<bool> failed{false};
    parallel::Run(parts, [&](size_t part) {
        const size_t from = part * step;
        if (from >= whole)
            return;
        const size_t count = std::min(step, whole - from);
        if (madvise(bytes + from, count, MADV_POPULATE_READ) != 0 && errno != EINVAL)
            failed = true;
    });
    return !failed;
#else
    (void)bytes;
    return true;
#endif
}

bool MakeAllPrivate() {
    if (breakSignal == 0)
        return true;
    SignalHold hold;
    bool all = true;
    for (Slot& slot : slots) {
        if (slot.state.load() == Leased && !Privatize(slot))
            all = false;
    }
    return all;
}

bool CopySome() {
    if (breakSignal == 0)
        return false;
    SignalHold hold;
    for (Slot& slot : slots) {
        if (slot.state.load() != Leased)
            continue;
        for (size_t done = 0; done < CopyBudget && slot.copied < slot.length; done += StepOf(slot)) {
            if (!CopyStep(slot))
                return false;
        }
        if (slot.copied == slot.length)
            EndLease(slot);
        break;
    }
    return HasLeases();
}

bool HasLeases() {
    for (const Slot& slot : slots) {
        if (slot.state.load() == Leased)
            return true;
    }
    return false;
}

bool IsShared(const char* bytes) {
    const Slot* slot = SlotOf(bytes);
    return slot != nullptr && slot->state.load() == Leased;
}

}  // namespace mapped_file
