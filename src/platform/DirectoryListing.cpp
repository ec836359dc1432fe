#include "platform/DirectoryListing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

const char* ListingFilterName(ListingFilter filter) { return filter == ListingFilter::Text ? "Text" : "All"; }

const char* ListingFilterPattern(ListingFilter filter) { return filter == ListingFilter::Text ? "*.TXT" : "*"; }

std::string ParentDirectory(const std::string& directory) {
    if (directory.size() <= 1) return "/";
    size_t slash = directory.rfind('/', directory.size() - 2);
    return slash == std::string::npos ? std::string("/") : directory.substr(0, slash + 1);
}

std::optional<std::vector<DirectoryEntry>> ListDirectory(const std::string& directory, ListingFilter filter,
                                                         std::string* error) {
    DIR* stream = opendir(directory.c_str());
    if (!stream) {
        if (error) *error = std::strerror(errno);
        return std::nullopt;
    }
    std::vector<DirectoryEntry> directories;
    std::vector<DirectoryEntry> files;
    while (dirent* entry = readdir(stream)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // stat follows symbolic links, so a link to a directory can be entered.
        struct stat info;
        bool isDirectory = stat((directory + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        if (isDirectory) {
            directories.push_back({name + "/", true});
        } else if (fnmatch(ListingFilterPattern(filter), name.c_str(), FNM_CASEFOLD) == 0) {
            files.push_back({name, false});
        }
    }
    closedir(stream);
    auto byName = [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; };
    std::sort(directories.begin(), directories.end(), byName);
    std::sort(files.begin(), files.end(), byName);

    std::vector<DirectoryEntry> listing;
    if (directory != "/") listing.push_back({"../", true});
    listing.insert(listing.end(), directories.begin(), directories.end());
    listing.insert(listing.end(), files.begin(), files.end());
    return listing;
}
