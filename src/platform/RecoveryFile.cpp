/*
 * Saves a text to a recovery file from a forked child, and names, lists and reads back such files.
 * RecoveryWriter::Start prepares the paths and the block and forks; in the child, WriteInChild
 * sends the header, the size line and the text through a RecoveryOutput into a temporary, then
 * renames it. The parent calls Poll until the write is Done or Failed, or Cancel to kill it; these
 * share child_, temporary_ and the list of children still to reap. RecoveryNameProcess takes back
 * the process id that RecoveryFileName put in, and ReadRecoveryHeader parses what
 * FormatRecoveryHeader and the child wrote.
 */
#include "platform/RecoveryFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>

#include "platform/FileNames.h"
#include "platform/UniqueFd.h"

namespace {

constexpr const char* Magic = "k recovery file 1\n";
constexpr const char* Suffix = ".rec";
constexpr const char* TemporarySuffix = ".tmp";
constexpr size_t BaseLength = 48;
constexpr size_t HeaderLimit = 16384;  // a path of PATH_MAX bytes, escaped, fits

bool EndsWith(const std::string& text, const char* end) {
    const size_t length = std::strlen(end);
    return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}

// 64-bit FNV-1a over the bytes of the path. The result is part of the file names, so with another
// hash the prefix of a path would no longer match recovery files already on disk.
uint64_t Fnv1a(const std::string& text) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// The document's last component as a file name may show it: only letters,
// digits, "." "_" "+" and "-" (no leading dot), cut short.
std::string SafeBase(const std::string& path) {
    const size_t slash = path.rfind('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string safe;
    for (unsigned char c : base) {
        if (safe.size() == BaseLength)
            break;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '+' || c == '-';
        // A dot is replaced only while nothing has been kept yet: ".bashrc" becomes "_bashrc",
        // which cannot pass for a temporary, whose name starts with a dot. Each byte of a
        // multi-byte character gives its own "_".
        safe += plain && !(safe.empty() && c == '.') ? static_cast<char>(c) : '_';
    }
    return safe.empty() ? std::string("_") : safe;
}

// A path in one header line: control bytes, DEL and "%" as "%XX".
std::string Escape(const std::string& text) {
    // A raw newline in a path would end its header line early, and "%" is escaped so that Unescape
    // can tell it from an escape: "a%b" becomes "a%25b".
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f || c == '%') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The reverse of Escape, taking upper case hex digits only. On false `out` holds what was decoded
// so far.
bool Unescape(const std::string& text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must be there: in "ab%2" the "%" is at 2 and the size is 4, so the text is
        // refused.
        if (i + 2 >= text.size())
            return false;
        int value = 0;
        for (size_t k = i + 1; k <= i + 2; ++k) {
            const char c = text[k];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0)
                return false;
            value = value * 16 + digit;
        }
        out += static_cast<char>(value);
        i += 2;
    }
    return true;
}

// Takes digits only, with no sign or blanks. 19 digits are as many as the largest long long has;
// strtoll clamps a 19-digit number above that.
bool ParseNumber(const std::string& text, long long& value) {
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

// The digits of `value` into `out` (at least 21 bytes); returns their count.
size_t Digits(unsigned long long value, char* out) noexcept {
    // The digits come out lowest first, 305 as 5, 0, 3, and are turned round below. The loop body
    // runs once even for 0, which gives "0".
    char reversed[24];
    size_t count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (size_t i = 0; i < count; ++i)
        out[i] = reversed[count - 1 - i];
    return count;
}

// The child's whole work; returns the errno of a failure, 0 on success.
int WriteInChild(const char* temporary, const char* final, const char* directory, const std::string& header,
                 const RecoveryText& text, char* block, size_t blockSize) noexcept {
    unlink(temporary);  // left by a writer of this process that was killed
    // O_EXCL and O_NOFOLLOW make this fail, and not write into something else, if the name is
    // taken again after the unlink.
    int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0)
        return errno;
    // The umask may have cleared bits of the mode given to open; this sets it exactly.
    fchmod(fd, 0600);
    RecoveryOutput out(fd, block, blockSize);
    // Has room for the 11 characters here, at most 20 digits and two newlines.
    char line[64] = "text size: ";
    size_t used = std::strlen(line);
    used += Digits(text.Size(), line + used);
    line[used++] = '\n';
    // This second newline makes the empty line by which ReadRecoveryHeader finds the end of the
    // header.
    line[used++] = '\n';
    bool ok = out.Put(header.data(), header.size()) && out.Put(line, used) && text.WriteTo(out) && out.Flush();
    // Saved now because close and unlink may change errno. A failure that left errno at 0 becomes
    // EIO, as 0 would be taken for success.
    int error = ok ? 0 : (errno != 0 ? errno : EIO);
    // The data must be on disk before the rename; otherwise a power cut could leave the final name
    // on a file with missing text.
    if (ok && fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && error == 0)
        error = errno;
    // Reached only when the writing, the sync and the close all succeeded, so a failure leaves an
    // earlier file of this name untouched.
    if (error == 0 && rename(temporary, final) != 0)
        error = errno;
    if (error != 0) {
        unlink(temporary);
        return error;
    }
    // Syncing the directory makes the rename itself last through a power cut. A failure here is
    // not reported, since the complete file already has its final name.
    int directoryFd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd >= 0) {
        fsync(directoryFd);
        close(directoryFd);
    }
    return 0;
}

}  // namespace

std::string RecoveryDirectory() {
    const std::string state = StateDirectory();
    return state.empty() ? state : state + "/recovery";
}

// The hash covers the full path, so files with the same base in different directories get
// different prefixes.
std::string RecoveryNamePrefix(const std::string& path) {
    if (path.empty())
        return "unnamed-";
    char hash[17];
    const uint64_t value = Fnv1a(path);
    static const char hex[] = "0123456789abcdef";
    // Takes four bits at a time from the top, with shifts of 60, 56 and so on down to 0; leading
    // zeros stay, so the hash is 16 digits long.
    for (int i = 0; i < 16; ++i)
        hash[i] = hex[(value >> (60 - 4 * i)) & 15];
    hash[16] = '\0';
    return SafeBase(path) + "-" + hash + "-";
}

std::string RecoveryFileName(const std::string& path, long long process, unsigned serial) {
    return RecoveryNamePrefix(path) + std::to_string(process) + "-" + std::to_string(serial) + Suffix;
}

bool IsRecoveryTemporary(const std::string& name) {
    return name.size() > 1 && name[0] == '.' && EndsWith(name, TemporarySuffix);
}

// Reads from the right, because the base may contain dashes itself: ".a-b-812-2.rec.tmp" is cut to
// "a-b-812-2", where the last dash precedes the serial 2 and the one before it the process 812.
long long RecoveryNameProcess(const std::string& name) {
    std::string stem = name;
    if (IsRecoveryTemporary(stem))
        stem = stem.substr(1, stem.size() - 1 - std::strlen(TemporarySuffix));
    if (!EndsWith(stem, Suffix))
        return -1;
    stem.resize(stem.size() - std::strlen(Suffix));
    const size_t serialDash = stem.rfind('-');
    // A dash at 0 leaves no room for a process id, and the search below needs serialDash - 1 not
    // to wrap round.
    if (serialDash == std::string::npos || serialDash == 0)
        return -1;
    const size_t processDash = stem.rfind('-', serialDash - 1);
    if (processDash == std::string::npos)
        return -1;
    long long process = 0;
    long long serial = 0;
    if (!ParseNumber(stem.substr(processDash + 1, serialDash - processDash - 1), process) ||
        !ParseNumber(stem.substr(serialDash + 1), serial) || process <= 0)
        return -1;
    return process;
}

std::string FormatRecoveryHeader(const RecoveryHeader& header) {
    std::string text = Magic;
    text += "path: " + Escape(header.path) + "\n";
    if (header.fileExisted) {
        text += "file size: " + std::to_string(header.fileSize) + "\n";
        std::string nanoseconds = std::to_string(header.fileNanoseconds);
        // Padded to nine digits so that the part after the dot reads as a fraction: 12 seconds and
        // 5000000 nanoseconds give "12.005000000".
        nanoseconds.insert(0, 9 - std::min<size_t>(9, nanoseconds.size()), '0');
        text += "file modified: " + std::to_string(header.fileSeconds) + "." + nanoseconds + "\n";
    } else {
        // "none" keeps a missing file apart from an empty one, whose size is 0; no modification
        // time is written for it.
        text += "file size: none\n";
    }
    text += "written: " + std::to_string(header.written) + "\n";
    text += "process: " + std::to_string(header.process) + "\n";
    text += "code page: " + std::to_string(header.codePage) + "\n";
    return text;
}

bool ReadRecoveryHeader(int fd, RecoveryHeader& header) {
    header = RecoveryHeader();
    std::string head;
    char block[4096];
    size_t end = std::string::npos;
    while (head.size() < HeaderLimit) {
        // Reads on from the bytes already held, so short reads do no harm, and searches again from
        // the start, so a "\n\n" split between two reads is found.
        const ssize_t got = pread(fd, block, sizeof block, static_cast<off_t>(head.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        head.append(block, static_cast<size_t>(got));
        end = head.find("\n\n");
        if (end != std::string::npos)
            break;
    }
    if (end == std::string::npos || head.compare(0, std::strlen(Magic), Magic) != 0)
        return false;
    bool havePath = false;
    bool haveSize = false;
    bool haveText = false;
    // `end` is the newline that closes the last header line. The bound lets that line in and stops
    // before the empty one, so the search for a line end finds one each time.
    for (size_t at = std::strlen(Magic); at < end + 1;) {
        const size_t lineEnd = head.find('\n', at);
        const std::string line = head.substr(at, lineEnd - at);
        at = lineEnd + 1;
        // Splits at the first ": " only, so a path that contains ": " itself stays whole.
        const size_t colon = line.find(": ");
        if (colon == std::string::npos)
            return false;
        const std::string key = line.substr(0, colon);
        const std::string value = line.substr(colon + 2);
        long long number = 0;
        if (key == "path") {
            havePath = Unescape(value, header.path);
        } else if (key == "file size") {
            header.fileExisted = value != "none";
            if (header.fileExisted && !ParseNumber(value, header.fileSize))
                return false;
        } else if (key == "file modified") {
            const size_t dot = value.find('.');
            long long nanoseconds = 0;
            if (dot == std::string::npos || !ParseNumber(value.substr(0, dot), header.fileSeconds) ||
                !ParseNumber(value.substr(dot + 1), nanoseconds))
                return false;
            header.fileNanoseconds = static_cast<long>(nanoseconds);
        } else if (key == "written") {
            if (!ParseNumber(value, header.written))
                return false;
        } else if (key == "process") {
            if (!ParseNumber(value, header.process))
                return false;
        } else if (key == "code page") {
            if (!ParseNumber(value, number) || number > 65535)
                return false;
            header.codePage = static_cast<int>(number);
        } else if (key == "text size") {
            if (!ParseNumber(value, number))
                return false;
            header.textSize = static_cast<unsigned long long>(number);
            haveText = true;
        }
        // A line with an unknown key is passed over; only the path, file size and text size lines
        // are required.
        haveSize = haveSize || key == "file size";
    }
    struct stat info;
    // The text begins after both newlines. With `end` at 200 it starts at 202, and a text size of
    // 1000 needs a file of exactly 1202 bytes; one cut short or added to is refused.
    const off_t textStart = static_cast<off_t>(end + 2);
    if (!havePath || !haveSize || !haveText || fstat(fd, &info) != 0 ||
        static_cast<unsigned long long>(info.st_size - textStart) != header.textSize || info.st_size < textStart)
        return false;
    // pread does not move the file position, so it is set here for the caller.
    return lseek(fd, textStart, SEEK_SET) == textStart;
}

bool ProcessIsLiveEditor(long long process) {
    if (process <= 0)
        return false;
    // Signal 0 only asks whether the process exists. Failing with EPERM means that it does, under
    // another user, so only ESRCH counts as gone.
    if (kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH)
        return false;
    // A process that has ended but was not reaped yet (its parent died and
    // nothing reaps orphans, as in some containers) writes no more.
    {
        std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The command name stands in parentheses and may contain ")" itself, so the last one is
        // taken; the state letter is two characters on, as the "S" in "812 (k) S".
        const size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && (line[close + 2] == 'Z' || line[close + 2] == 'X'))
            return false;
    }
    auto commandOf = [](const std::string& which) {
        std::ifstream comm("/proc/" + which + "/comm");
        std::string name;
        std::getline(comm, name);
        return name;
    };
    // Process ids are used again: a live process with another command name is not the writer.
    const std::string own = commandOf("self");
    const std::string other = commandOf(std::to_string(process));
    // Without /proc nothing can be told: the file may be in use.
    return own.empty() || other.empty() || own == other;
}

bool ListRecoveryFiles(const std::string& directory, std::vector<std::string>& names, int& error) {
    names.clear();
    error = 0;
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) {
        error = errno;
        // A missing directory gives true with no names, but `error` is still ENOENT then.
        return error == ENOENT;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // Also drops ".", ".." and files whose names do not follow the pattern.
        if (RecoveryNameProcess(name) > 0)
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return true;
}

bool RecoveryOutput::Put(const char* data, size_t size) noexcept {
    while (size > 0 && !bad_) {
        if (used_ == size_ && !Flush())
            return false;
        // Fills the block to the brim before it goes out: with 65000 of 65536 bytes used, 1000 new
        // ones are split into 536 and 464. What remains at the end needs a Flush by the caller.
        const size_t take = std::min(size, size_ - used_);
        std::memcpy(block_ + used_, data, take);
        used_ += take;
        data += take;
        size -= take;
    }
    return !bad_;
}

bool RecoveryOutput::Flush() noexcept {
    // A failure sticks: after it nothing more is written, so no later piece can follow a gap.
    if (!bad_ && used_ > 0 && !WriteAll(fd_, block_, used_))
        bad_ = true;
    used_ = 0;
    return !bad_;
}

RecoveryWriter::RecoveryWriter() = default;

RecoveryWriter::~RecoveryWriter() = default;

bool RecoveryWriter::Start(const std::string& directory, const std::string& name, const std::string& header,
                           const RecoveryText& text) {
    // child_ and temporary_ describe a single write, so a second one would lose track of the
    // first.
    if (Running()) {
        errno = EBUSY;
        return false;
    }
    // Everything the child needs is made here: it allocates nothing.
    directory_ = directory;
    name_ = name;
    temporary_ = directory + "/." + name + TemporarySuffix;
    const std::string final = directory + "/" + name;
    // Allocated by the first write and kept for later ones; after the fork the child fills its own
    // copy.
    if (block_.empty())
        block_.resize(1 << 16);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // The editor's handlers would act on its terminal: the child ends as
        // the signals say. Ignored signals (SIGINT from the keyboard, SIGPIPE)
        // stay ignored.
        for (int signal = 1; signal < NSIG; ++signal) {
            struct sigaction old {};
            if (signal != SIGKILL && signal != SIGSTOP && sigaction(signal, nullptr, &old) == 0 &&
                old.sa_handler != SIG_IGN && old.sa_handler != SIG_DFL) {
                struct sigaction plain {};
                plain.sa_handler = SIG_DFL;
                sigemptyset(&plain.sa_mask);
                sigaction(signal, &plain, nullptr);
            }
        }
        // The signal mask is inherited through fork. It is cleared only after the handlers are
        // reset, so a signal held back until now meets the default action.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // The editor keeps the processor first.
        setpriority(PRIO_PROCESS, 0, 10);
        const int error = WriteInChild(temporary_.c_str(), final.c_str(), directory_.c_str(), header, text,
                                       block_.data(), block_.size());
        // _exit runs none of the exit handlers and flushes none of the stdio buffers copied from
        // the editor. An exit status holds 8 bits, so an error outside 1 to 255 is passed as EIO.
        _exit(error > 0 && error < 256 ? error : (error == 0 ? 0 : EIO));
    }
    child_ = child;
    error_ = 0;
    return true;
}

RecoveryWriter::State RecoveryWriter::Poll() {
    for (size_t i = 0; i < unreaped_.size();) {
        int status = 0;
        // Only 0 means still running. The child's id, or an error such as ECHILD, means there is
        // nothing left to wait for.
        if (waitpid(unreaped_[i], &status, WNOHANG) != 0)
            unreaped_.erase(unreaped_.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    if (child_ <= 0)
        return State::Idle;
    int status = 0;
    const pid_t done = waitpid(child_, &status, WNOHANG);
    if (done == 0)
        return State::Running;
    // Cleared before the result is returned, so Done or Failed is told once and Start may be
    // called again.
    child_ = -1;
    if (done < 0) {
        error_ = errno;
        return State::Failed;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return State::Done;
    // The status is the errno from WriteInChild, which has already removed its temporary.
    if (WIFEXITED(status)) {
        error_ = WEXITSTATUS(status);
    } else {
        // Killed part way: its temporary is all it left; the file is as it was.
        unlink(temporary_.c_str());
        error_ = EINTR;
    }
    return State::Failed;
}

void RecoveryWriter::Cancel() {
    if (child_ <= 0)
        return;
    kill(child_, SIGKILL);
    // A child in the middle of a sync on a slow or hung disk dies only when
    // the sync returns, and then before it can rename anything: it is not
    // waited for without end, only reaped later.
    int status = 0;
    bool reaped = false;
    // 2000 tries with a pause of 1 ms each make the limit of about two seconds.
    for (int tries = 0; tries < 2000 && !reaped; ++tries) {
        const pid_t done = waitpid(child_, &status, WNOHANG);
        // An interrupted call is tried again; another error means that no such child is left.
        reaped = done == child_ || (done < 0 && errno != EINTR);
        if (!reaped)
            usleep(1000);
    }
    // Poll goes through this list first, even when no write is running.
    if (!reaped)
        unreaped_.push_back(child_);
    child_ = -1;
    // Comes after the kill and the wait, since a child still at work could create the temporary
    // again.
    unlink(temporary_.c_str());
}
