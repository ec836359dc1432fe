#include "platform/FileNames.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/UniqueFd.h"

namespace fs = std::filesystem;

namespace {

// Opens `name` for reading as the name tests do: 0 when it opens as a file
// that is not a directory, otherwise the errno of the failure (EISDIR for a
// directory).
int TryOpen(const std::string& name) {
    if (name.empty())
        return ENOENT;
    UniqueFd fd(open(name.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid())
        return errno;
    struct stat st;
    if (fstat(fd.Get(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? EISDIR : 0;
}

// Everything up to and including the last "/", or empty.
std::string DirectoryPart(const std::string& name) {
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

std::string FilePart(const std::string& name) {
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The names in `directory` ("" for the current one) other than "." and
// "..", sorted; none when the directory cannot be read.
std::optional<std::vector<std::string>> ReadNames(const std::string& directory) {
    std::error_code error;
    fs::directory_iterator entry(directory.empty() ? "." : directory, error);
    if (error)
        return std::nullopt;
    std::vector<std::string> names;
    for (; entry != fs::directory_iterator(); entry.increment(error))
        names.push_back(entry->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::string ProgramDirectory() {
    std::error_code error;
    std::string path = fs::read_symlink("/proc/self/exe", error).string();
    if (error || path.empty() || path.size() >= PATH_MAX)
        return {};
    return DirectoryPart(path);
}

namespace {

// The absolute form of `name` made from the text alone: "." and ".."
// removed, repeated "/" folded, no "/" at the end.
bool LexicalFullPath(const std::string& name, std::string& result) {
    fs::path input = name;
    if (input.is_relative()) {
        std::error_code error;
        input = fs::current_path(error) / input;
        if (error)
            return false;
    }
    std::string full = input.lexically_normal().string();
    while (full.size() > 1 && full.back() == '/')
        full.pop_back();
    result = std::move(full);
    return true;
}

// The directory `directory` as the file system resolves it (links followed,
// ".." taken from where a link leads); false when it cannot be resolved.
bool ResolvedDirectory(const std::string& directory, std::string& result) {
    char resolved[PATH_MAX];
    if (realpath(directory.c_str(), resolved) == nullptr)
        return false;
    result = resolved;
    return true;
}

}  // namespace

size_t FullPathName(const std::string& name, std::string& result) {
    if (name.empty())
        return 0;
    // The directory part is resolved by the file system, so that "link/.."
    // is where the link's target lies, as the kernel sees it; the last
    // component is kept as typed (a link there stays a link). A directory
    // that does not exist is made absolute from the text alone.
    std::string directory = DirectoryPart(name);
    std::string last = FilePart(name);
    const bool trailingSlash = name.back() == '/';
    if (last == "." || last == "..") {
        directory = name;
        last.clear();
    }
    std::string full;
    std::string base;
    if (ResolvedDirectory(directory.empty() ? "." : directory, base)) {
        full = base;
        if (!last.empty())
            full += (full == "/" ? "" : "/") + last;
    } else if (!LexicalFullPath(name, full)) {
        return 0;
    }
    // A name that ends in "/" names a directory and keeps the "/".
    if (trailingSlash && full.back() != '/')
        full += "/";
    if (full.size() >= PATH_MAX)
        return 0;
    result = std::move(full);
    return result.size();
}

bool IsValidFileName(const std::string& name) {
    int error = TryOpen(name);
    if (error == 0)
        return true;
    // open() says ENOENT for a missing directory too; only a missing file in
    // a directory that exists is a name that can be created.
    if (error != ENOENT || name.empty() || name.back() == '/')
        return false;
    std::string directory = DirectoryPart(name);
    return IsDirectory(directory.empty() ? "." : directory);
}

bool FileExists(const std::string& name) {
    return TryOpen(name) == 0;
}

bool NameIsTaken(const std::string& name) {
    struct stat st;
    if (name.empty() || lstat(name.c_str(), &st) != 0)
        return false;
    return !S_ISLNK(st.st_mode) ? !S_ISDIR(st.st_mode) : !IsDirectory(name);
}

std::optional<std::string> CompleteFileName(const std::string& name) {
    std::string searched = DirectoryPart(name);
    std::string prefix = FilePart(name);

    std::string directory;
    if (!name.empty()) {
        std::string full;
        if (FullPathName(searched.empty() ? "./" : searched, full) == 0)
            return std::nullopt;
        directory = full;
    }

    std::optional<std::vector<std::string>> names = ReadNames(searched);
    if (!names)
        return std::nullopt;
    // The typed last component may itself hold wildcards.
    std::string pattern = prefix + "*";
    const std::string* found = nullptr;
    for (const std::string& entry : *names) {
        if (fnmatch(pattern.c_str(), entry.c_str(), 0) != 0)
            continue;
        if (found != nullptr)
            return std::nullopt;
        found = &entry;
    }
    if (found == nullptr)
        return std::nullopt;
    std::string result = directory + *found;
    if (IsDirectory(searched + *found))
        result += "/";
    if (result.size() >= PATH_MAX)
        return std::nullopt;
    return result;
}

std::optional<std::vector<std::string>> ExpandWildcards(const std::string& pattern) {
    std::string prefix = DirectoryPart(pattern);
    std::string last = FilePart(pattern);
    if (last.empty())
        return std::nullopt;

    std::optional<std::vector<std::string>> names = ReadNames(prefix);
    if (!names)
        return std::nullopt;
    bool matched = false;
    std::vector<std::string> files;
    for (const std::string& entry : *names) {
        if (fnmatch(last.c_str(), entry.c_str(), 0) != 0)
            continue;
        matched = true;
        if (!IsDirectory(prefix + entry))
            files.push_back(prefix + entry);
    }
    if (!matched)
        return std::nullopt;
    return files;
}

bool MakeDirectories(const std::string& directory, unsigned mode) {
    for (size_t at = 1; at <= directory.size(); ++at) {
        if (at < directory.size() && directory[at] != '/')
            continue;
        const std::string part = directory.substr(0, at);
        if (mkdir(part.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

std::string StateDirectory() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/')
        return std::string(state) + "/k";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.local/state/k";
    return {};
}

std::string FileTimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32] = "0";
    if (localtime_r(&now, &local) != nullptr)
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}
