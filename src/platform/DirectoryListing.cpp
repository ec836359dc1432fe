/*
 * Reads a directory into two lists, directories and files, sorts each and joins them behind "../".
 * The filter's pattern is matched against non-directories alone, so subdirectories can be entered
 * under either filter.
 */
#include "platform/DirectoryListing.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fnmatch.h>
#include <system_error>

namespace fs = std::filesystem;

const char* ListingFilterName(ListingFilter filter) {
    return filter == ListingFilter::Text ? "Text" : "All";
}

const char* ListingFilterPattern(ListingFilter filter) {
    return filter == ListingFilter::Text ? "*.TXT" : "*";
}

std::string ParentDirectory(const std::string& directory) {
    if (directory.size() <= 1)
        return "/";
    // Starting at size - 2 steps over the closing "/": for "/a/b/" the search begins at index 3,
    // finds the "/" at 2 and keeps "/a/".
    size_t slash = directory.rfind('/', directory.size() - 2);
    return slash == std::string::npos ? std::string("/") : directory.substr(0, slash + 1);
}

std::optional<std::vector<DirectoryEntry>> ListDirectory(const std::string& directory, ListingFilter filter,
                                                         std::string* error) {
    std::error_code failure;
    fs::directory_iterator entry(directory, failure);
    if (failure) {
        if (error)
            *error = std::strerror(failure.value());
        return std::nullopt;
    }
    std::vector<DirectoryEntry> directories;
    std::vector<DirectoryEntry> files;
    for (; entry != fs::directory_iterator(); entry.increment(failure)) {
        std::string name = entry->path().filename().string();
        // The type follows symbolic links, so a link to a directory can be entered.
        std::error_code unknown;
        // A link that leads nowhere gives false here, not an exception, and is then matched as a
        // file.
        bool isDirectory = entry->is_directory(unknown);
        if (isDirectory) {
            directories.push_back({name + "/", true});
        } else if (fnmatch(ListingFilterPattern(filter), name.c_str(), FNM_CASEFOLD) == 0) {
            files.push_back({name, false});
        }
    }
    // Compares bytes, so "B" comes before "a".
    auto byName = [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; };
    std::sort(directories.begin(), directories.end(), byName);
    std::sort(files.begin(), files.end(), byName);

    std::vector<DirectoryEntry> listing;
    // Added after the sort, since a name such as "-x/" would otherwise come before it.
    if (directory != "/")
        listing.push_back({"../", true});
    listing.insert(listing.end(), directories.begin(), directories.end());
    listing.insert(listing.end(), files.begin(), files.end());
    return listing;
}
