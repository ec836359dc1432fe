#pragma once
// The entries of one directory as the file chooser shows them: ".." first
// (except at the root), then the directories with a trailing "/", then the
// files that pass the filter, each group sorted by name.

#include <optional>
#include <string>
#include <vector>

struct DirectoryEntry {
    std::string name;  // as shown: directories end with "/"
    bool isDirectory = false;
};

// "All" shows every file, "Text" those matching *.TXT without regard to case.
enum class ListingFilter { All, Text };

const char* ListingFilterName(ListingFilter filter);     // "All" or "Text"
const char* ListingFilterPattern(ListingFilter filter);  // "*" or "*.TXT"

// The listing of `directory` (an absolute path ending in "/"), or none when
// it cannot be read; `error` then gets the system's reason.
std::optional<std::vector<DirectoryEntry>> ListDirectory(const std::string& directory, ListingFilter filter,
                                                         std::string* error = nullptr);

// The parent of an absolute directory path ending in "/" ("/a/b/" -> "/a/").
std::string ParentDirectory(const std::string& directory);
