#include "platform/SafeSave.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <new>
#include <vector>

namespace {

// Follows a chain of symbolic links to the name that holds the data. A link
// that points nowhere yields the name it points to, so that saving creates it.
std::string ResolveLinks(const std::string& path)
{
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::vector<char> target(PATH_MAX);
        ssize_t length = readlink(current.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<size_t>(length) >= target.size())
            return current;
        std::string link(target.data(), static_cast<size_t>(length));
        if (link[0] == '/') {
            current = link;
        } else {
            size_t slash = current.rfind('/');
            current = slash == std::string::npos ? link : current.substr(0, slash + 1) + link;
        }
    }
    return current;
}

std::string DirectoryOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string BaseOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t CurrentUmask()
{
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Writes through `writeContents` into the file itself. Without O_TRUNC the
// old blocks stay allocated until the new contents are written, so a full
// disk is met only by a file that grows; the tail is cut off afterwards.
bool WriteInPlace(const std::string& path, const std::function<bool(int fd)>& writeContents)
{
    // A named pipe that nobody reads fails at once instead of waiting.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0)
        return false;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    struct stat st;
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    bool ok = writeContents(fd);
    if (ok && regular) {
        off_t end = lseek(fd, 0, SEEK_CUR);
        ok = end >= 0 && ftruncate(fd, end) == 0 && fsync(fd) == 0;
    }
    if (close(fd) != 0)
        ok = false;
    return ok;
}

void SyncDirectory(const std::string& directory)
{
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

bool SaveThroughTemporary(const std::string& path, const std::function<bool(int fd)>& writeContents)
{
    if (path.empty())
        return false;
    std::string target = ResolveLinks(path);

    struct stat st;
    bool exists = stat(target.c_str(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return false;
        }
        // Renaming would quietly replace a file we may not write.
        if (access(target.c_str(), W_OK) != 0)
            return false;
        // Devices and pipes are written, never replaced; renaming over a file
        // with several names would split it from the others.
        if (!S_ISREG(st.st_mode) || st.st_nlink > 1)
            return WriteInPlace(target, writeContents);
    }

    std::string directory = DirectoryOf(target);
    std::string base = BaseOf(target);
    // ".<name>.XXXXXX" must itself be a valid name.
    const size_t room = NAME_MAX - 8;
    if (base.size() > room)
        base.resize(room);
    std::string temporary = directory + "/." + base + ".XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0)
        return WriteInPlace(target, writeContents);
    temporary = name.data();

    // Keeps the owner where we may (as root); otherwise the file becomes ours.
    if (exists && fchown(fd, st.st_uid, st.st_gid) != 0)
        errno = 0;
    mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
    bool ok = fchmod(fd, mode) == 0;
    try {
        ok = ok && writeContents(fd);
    } catch (...) {
        close(fd);
        unlink(temporary.c_str());
        throw;
    }
    ok = ok && fsync(fd) == 0;
    if (close(fd) != 0)
        ok = false;
    if (ok && rename(temporary.c_str(), target.c_str()) != 0)
        ok = false;
    if (!ok) {
        // The caller reports the write's own reason, not the clean-up's.
        int error = errno;
        unlink(temporary.c_str());
        errno = error;
        return false;
    }
    SyncDirectory(directory);
    return true;
}

}  // namespace

bool SaveFileSafely(const std::string& path, const std::function<bool(int fd)>& writeContents)
{
    try {
        return SaveThroughTemporary(path, writeContents);
    } catch (const std::bad_alloc&) {
        // Too little memory for the names: the write fails and the old file
        // stays; the temporary file, if any, is gone already.
        return false;
    }
}
