#include "platform/DumpFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileNames.h"

namespace {

// Enough for any number of earlier dumps a user would keep.
constexpr int NumberedNames = 1000;

// Tries "<stem>!", "<stem>!1", ...; EEXIST (a file or a planted link at the
// name) moves on to the next name, any other failure ends the search.
int CreateNumbered(const std::string& stem, mode_t mode, std::string& dumpName, int& error) {
    for (int number = 0; number < NumberedNames; ++number) {
        std::string candidate = stem + "!";
        if (number > 0)
            candidate += std::to_string(number);
        int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0) {
            // The umask may have taken bits the original has; never more.
            fchmod(fd, mode);
            dumpName = candidate;
            return fd;
        }
        error = errno;
        if (error != EEXIST)
            return -1;
    }
    return -1;
}

}  // namespace

int CreateDumpFile(const std::string& name, unsigned mode, std::string& dumpName, int& error, bool besideToo) {
    const mode_t bits = static_cast<mode_t>(mode) & 0777;
    int fd = besideToo ? CreateNumbered(name, bits, dumpName, error) : -1;
    if (fd >= 0)
        return fd;
    const int besideError = error;
    const std::string directory = StateDirectory();
    if (!directory.empty() && MakeDirectories(directory, 0700)) {
        size_t slash = name.rfind('/');
        std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
        // Room for the time stamp and the number within one name.
        if (base.size() > 200)
            base.resize(200);
        int ignored = 0;
        fd = CreateNumbered(directory + "/" + base + "-" + FileTimeStamp(), bits, dumpName, ignored);
        if (fd >= 0)
            return fd;
    }
    error = besideError;
    return -1;
}
