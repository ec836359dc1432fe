#include "platform/SafeSave.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <algorithm>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/FailureReason.h"
#include "platform/FileNames.h"
#include "platform/UniqueFd.h"

namespace {

// A temporary file that is removed unless kept.
struct Temporary {
    std::string name;
    bool keep = false;
    ~Temporary() {
        // The caller reports the save's own reason, not the clean-up's.
        const int error = errno;
        if (!name.empty() && !keep)
            unlink(name.c_str());
        errno = error;
    }
};

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t CurrentUmask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

bool Fail(int error) {
    errno = error;
    return false;
}

// The name under which the kernel found the file open on `fd`; empty when
// /proc cannot tell.
std::string NameOfDescriptor(int fd) {
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::vector<char> target(PATH_MAX);
    ssize_t length = readlink(link.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<size_t>(length) >= target.size() || target[0] != '/')
        return {};
    return std::string(target.data(), static_cast<size_t>(length));
}

// Makes "<directory>/.<base>.XXXXXX" (the base cut to fit a name) with mode
// 0600; the descriptor, or -1 with errno set.
int MakeTemporary(const std::string& directory, const std::string& base, std::string& name) {
    std::string stem = base;
    // ".<name>.XXXXXX" must itself be a valid name.
    const size_t room = NAME_MAX - 8;
    if (stem.size() > room)
        stem.resize(room);
    std::string pattern = directory + "/." + stem + ".XXXXXX";
    if (pattern.size() >= PATH_MAX)
        return Fail(ENAMETOOLONG), -1;
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    int fd = mkostemp(buffer.data(), O_CLOEXEC);
    if (fd >= 0)
        name = buffer.data();
    return fd;
}

// Writes the contents into `fd` and syncs it; false when anything failed.
bool WriteAndSync(int fd, const std::function<bool(int fd)>& writeContents) {
    errno = 0;
    if (!writeContents(fd))
        return Fail(errno != 0 ? errno : EIO);
    return fsync(fd) == 0;
}

// Gives the new file the extended attributes of the old one (ACLs are
// among them); false when one cannot be copied.
bool CopyAttributes(const std::string& from, int to) {
    ssize_t size = listxattr(from.c_str(), nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP;  // a file system without attributes has none to lose
    if (size == 0)
        return true;
    std::vector<char> names(static_cast<size_t>(size));
    size = listxattr(from.c_str(), names.data(), names.size());
    if (size < 0)
        return false;
    for (size_t at = 0; at < static_cast<size_t>(size);) {
        const char* name = names.data() + at;
        at += std::char_traits<char>::length(name) + 1;
        ssize_t length = getxattr(from.c_str(), name, nullptr, 0);
        if (length < 0)
            return false;
        std::vector<char> value(static_cast<size_t>(length));
        length = getxattr(from.c_str(), name, value.data(), value.size());
        if (length < 0 || fsetxattr(to, name, value.data(), static_cast<size_t>(length), 0) != 0)
            return false;
    }
    return true;
}

// Writes the bytes of `from` (a synced copy) over the file `to` in place.
// The part beyond the old end is written, and synced, first: when the disk
// or the file-size limit has no room for it, the file is cut back to its old
// size and is as it was. Only then are the old bytes overwritten, which
// needs no new room, and the rest cut off. `touched` tells whether the old
// bytes may have been changed.
bool OverwriteInPlace(int from, int to, off_t oldSize, bool& touched) {
    touched = false;
    struct stat st;
    if (fstat(from, &st) != 0)
        return false;
    const off_t newSize = st.st_size;
    std::vector<char> block(1 << 16);
    auto copy = [&](off_t start, off_t end) {
        for (off_t at = start; at < end;) {
            size_t want = static_cast<size_t>(std::min<off_t>(end - at, static_cast<off_t>(block.size())));
            ssize_t got = pread(from, block.data(), want, at);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return got == 0 ? Fail(EIO) : false;
            for (ssize_t done = 0; done < got;) {
                ssize_t put = pwrite(to, block.data() + done, static_cast<size_t>(got - done), at + done);
                if (put < 0 && errno == EINTR)
                    continue;
                if (put <= 0)
                    return put == 0 ? Fail(EIO) : false;
                done += put;
            }
            at += got;
        }
        return true;
    };
    if (newSize > oldSize) {
        if (!copy(oldSize, newSize) || fsync(to) != 0) {
            const int error = errno;
            [[maybe_unused]] int ignored = ftruncate(to, oldSize);
            return Fail(error);
        }
    }
    touched = true;
    if (!copy(0, std::min(oldSize, newSize)))
        return false;
    if (newSize < oldSize && ftruncate(to, newSize) != 0)
        return false;
    return fsync(to) == 0;
}

// Writes a device or a pipe: there is nothing to replace.
bool WriteDirectly(const std::string& path, const std::function<bool(int fd)>& writeContents) {
    // A named pipe that nobody reads fails at once instead of waiting.
    UniqueFd fd(open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.Get() < 0)
        return false;
    fcntl(fd.Get(), F_SETFL, fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
    errno = 0;
    if (!writeContents(fd.Get()))
        return Fail(errno != 0 ? errno : EIO);
    return fd.Reset();
}

void SyncDirectory(const std::string& directory) {
    UniqueFd fd(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0)
        fsync(fd.Get());
}

class Saver {
public:
    Saver(const std::string& path, const std::function<bool(int fd)>& writeContents, SaveOutcome& outcome,
          mode_t newMode)
        : path_(path), writeContents_(writeContents), outcome_(outcome), newMode_(newMode) {}

    bool Save() {
        if (path_.empty())
            return Fail(ENOENT);
        // The kernel finds the file, with its own rules for links; O_PATH
        // needs no permission on the file itself.
        UniqueFd found(open(path_.c_str(), O_PATH | O_CLOEXEC));
        if (found.Get() < 0) {
            if (errno != ENOENT)
                return false;
            struct stat link;
            if (lstat(path_.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
                return SaveThroughDanglingLink();
            return SaveNew();
        }
        struct stat st;
        if (fstat(found.Get(), &st) != 0)
            return false;
        if (S_ISDIR(st.st_mode))
            return Fail(EISDIR);
        // Renaming would quietly replace a file we may not write.
        if (access(path_.c_str(), W_OK) != 0)
            return false;
        if (!S_ISREG(st.st_mode))
            return WriteDirectly(path_, writeContents_);
        std::string target = NameOfDescriptor(found.Get());
        if (target.empty()) {
            // Without /proc the file's real name is not known: only the
            // kernel's own opening of the name can reach it.
            return SaveInPlace(st, Temporary(), UniqueFd());
        }
        return SaveExisting(target, st);
    }

private:
    // A new file: written beside and renamed to its name.
    bool SaveNew() {
        const std::string directory = DirectoryOf(path_);
        Temporary temporary;
        UniqueFd fd(MakeTemporary(directory, BaseOf(path_), temporary.name));
        if (fd.Get() < 0)
            return false;
        if (fchmod(fd.Get(), newMode_ & ~CurrentUmask()) != 0 || !WriteAndSync(fd.Get(), writeContents_))
            return false;
        if (!fd.Reset() || rename(temporary.name.c_str(), path_.c_str()) != 0)
            return false;
        temporary.name.clear();
        SyncDirectory(directory);
        return true;
    }

    // A link to a file that is not there: the kernel creates the file where
    // the link leads (if this user may follow it), and it is saved as an
    // empty file that exists. A failure removes it again.
    bool SaveThroughDanglingLink() {
        UniqueFd made(open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, newMode_));
        if (made.Get() < 0) {
            // O_EXCL does not follow the link; create without it.
            made.Reset(open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, newMode_));
            if (made.Get() < 0)
                return false;
        }
        std::string target = NameOfDescriptor(made.Get());
        struct stat st;
        if (target.empty() || fstat(made.Get(), &st) != 0 || st.st_size != 0)
            return Fail(EIO);
        made.Reset();
        bool saved = SaveExisting(target, st);
        if (!saved) {
            const int error = errno;
            unlink(target.c_str());
            errno = error;
        }
        return saved;
    }

    // An existing regular file, `target` being its real name.
    bool SaveExisting(const std::string& target, const struct stat& st) {
        const std::string directory = DirectoryOf(target);
        Temporary temporary;
        UniqueFd fd(MakeTemporary(directory, BaseOf(target), temporary.name));
        if (fd.Get() < 0) {
            // Not writable, or the name too long: the copy goes elsewhere.
            return SaveInPlace(st, Temporary(), UniqueFd());
        }
        if (!WriteAndSync(fd.Get(), writeContents_))
            return false;
        // Whatever the rename would change sends the save the other way,
        // with the copy just written.
        struct stat made;
        bool renamable = st.st_nlink == 1 && fstat(fd.Get(), &made) == 0;
        if (renamable && (made.st_uid != st.st_uid || made.st_gid != st.st_gid))
            renamable = fchown(fd.Get(), st.st_uid, st.st_gid) == 0;
        // The bits must come out as they were: a set-group-ID bit, for one,
        // is dropped silently for a group this user is not in.
        renamable = renamable && fchmod(fd.Get(), st.st_mode & 07777) == 0 && fstat(fd.Get(), &made) == 0 &&
                    (made.st_mode & 07777) == (st.st_mode & 07777);
        renamable = renamable && CopyAttributes(target, fd.Get());
        if (renamable) {
            if (!fd.Reset())
                return false;
            if (rename(temporary.name.c_str(), target.c_str()) == 0) {
                temporary.name.clear();
                SyncDirectory(directory);
                return true;
            }
            if (errno != EPERM && errno != EACCES)
                return false;
            // A sticky directory keeps others' files from being replaced.
            fd.Reset(open(temporary.name.c_str(), O_RDONLY | O_CLOEXEC));
            if (fd.Get() < 0)
                return false;
        }
        // The in-place write reads the copy back through its descriptor.
        fchmod(fd.Get(), 0600);
        return SaveInPlace(st, std::move(temporary), std::move(fd));
    }

    // The new text goes to a synced copy (the one given, or a new one in
    // the state directory) and then over the old file in place.
    bool SaveInPlace(const struct stat& st, Temporary&& given, UniqueFd&& givenFd) {
        Temporary copy;
        copy.name = std::move(given.name);
        UniqueFd fd(givenFd.Release());
        if (fd.Get() < 0) {
            const std::string state = StateDirectory();
            if (state.empty() || !MakeDirectories(state, 0700))
                return Fail(EACCES);
            fd.Reset(MakeTemporary(state, BaseOf(path_) + "-" + FileTimeStamp(), copy.name));
            if (fd.Get() < 0 || !WriteAndSync(fd.Get(), writeContents_))
                return false;
        }
        UniqueFd file(open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
        if (file.Get() < 0)
            return false;
        struct stat now;
        if (fstat(file.Get(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev)
            return Fail(EAGAIN);  // the name leads elsewhere now: nothing written
        bool touched = false;
        if (!OverwriteInPlace(fd.Get(), file.Get(), now.st_size, touched)) {
            const int error = errno;
            // The old text may be gone in part: the new one is kept whole.
            if (touched) {
                copy.keep = true;
                outcome_.keptCopy = copy.name;
            }
            return Fail(error);
        }
        return file.Reset();
    }

    const std::string& path_;
    const std::function<bool(int fd)>& writeContents_;
    SaveOutcome& outcome_;
    const mode_t newMode_;
};

}  // namespace

bool SaveFileSafely(const std::string& path, const std::function<bool(int fd)>& writeContents, SaveOutcome* outcome,
                    unsigned newMode) {
    SaveOutcome local;
    SaveOutcome& result = outcome != nullptr ? *outcome : local;
    result = SaveOutcome();
    bool saved;
    try {
        saved = Saver(path, writeContents, result, static_cast<mode_t>(newMode & 0777)).Save();
    } catch (const std::bad_alloc&) {
        // Too little memory for the names: the write fails and the old file
        // stays; the temporary file, if any, is gone already.
        saved = Fail(ENOMEM);
    }
    if (!saved) {
        result.error = errno != 0 ? errno : EIO;
        errno = result.error;
    }
    return saved;
}

std::string SaveFailureMessage(const SaveOutcome& outcome) {
    std::string message = WriteFailedMessage(outcome.error);
    if (!outcome.keptCopy.empty())
        message += " New text kept in " + outcome.keptCopy;
    return message;
}
