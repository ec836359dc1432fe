#pragma once
// Reading and writing INI files in the private-profile format: "[section]"
// lines open sections, "key=value" lines are entries. Section and key names
// are compared without regard to case and the first match wins. Values are
// trimmed of surrounding blanks and of one pair of surrounding quotes.
// Writing changes only the lines it must and keeps every other line, comment
// and section as it was; new lines take the line end the file already uses
// (LF for a new file). A rewrite goes through a temporary file renamed over
// the old one, so a failure never leaves a half-written file.

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// An INI file held in memory as its lines, for several reads or changes
// followed by one rewrite.
class IniFile {
public:
    // Reads `path`; a missing file reads as an empty one. False (and an empty
    // file) when the file exists but cannot be read.
    bool Load(const std::string& path);
    // Replaces the contents with `text`, as if read from a file.
    void SetText(const std::string& text);
    // The file's text as it would be written.
    std::string GetText() const;

    // The value of the first matching key in the first matching section, or
    // none when either is missing.
    std::optional<std::string> GetString(const std::string& section, const std::string& key) const;
    // Every entry of the first matching section as key and value, in file
    // order, duplicates included; comment lines (";", "#") are left out.
    std::vector<std::pair<std::string, std::string>> GetSection(const std::string& section) const;
    // Sets the first matching key, adding it (and the section) when missing.
    // False, with nothing changed, when a name or the value holds a line break
    // or a name cannot be written as one.
    bool SetString(const std::string& section, const std::string& key, const std::string& value);
    // Removes the first matching key's line; false when it is missing.
    bool DeleteKey(const std::string& section, const std::string& key);
    // Removes the first matching section with every line in it; false when missing.
    bool DeleteSection(const std::string& section);

    // Writes the text to `path` through a temporary file and a rename. Nothing
    // is written when the text is what was loaded from the same path.
    bool Save(const std::string& path) const;

private:
    struct Range {
        size_t header;  // index of the "[section]" line
        size_t end;     // index of the next section's header, or the line count
    };
    std::optional<Range> FindSection(const std::string& section) const;
    std::optional<size_t> FindKey(const Range& range, const std::string& key) const;
    void IndexSection(const std::string& section, const Range& range) const;

    // The last section looked up, with the line of each key's first entry
    // (names in lower case), so that reading or writing a section key by key
    // does not scan the whole file for every key.
    struct SectionIndex {
        bool valid = false;
        std::string name;
        Range range{0, 0};
        std::unordered_map<std::string, size_t> keys;
    };
    mutable SectionIndex index_;

    std::vector<std::string> lines_;  // without their line ends
    bool lastLineEnded_ = true;       // whether the last line had a line end
    std::string lineEnd_ = "\n";      // "\r\n" when the file uses it
    std::string loadedPath_;
    std::string loadedText_;
};

// The same operations on a file by name, one read (and one rewrite) each.

// The integer value of a key: a leading decimal number with an optional sign
// is taken, anything unreadable gives 0, a missing key gives `defaultValue`.
int ReadIniInt(const std::string& path, const std::string& section, const std::string& key, int defaultValue);
// The value of a key, `defaultValue` when missing; cut to `size` - 1 bytes.
std::string ReadIniString(const std::string& path, const std::string& section, const std::string& key,
                          const std::string& defaultValue, size_t size);
// Sets a key; a null `key` deletes the whole section, a null `value` the key.
// False when the file could not be read or written.
bool WriteIniString(const std::string& path, const std::string& section, const char* key, const char* value);

// The integer read from a value by the rule of ReadIniInt.
int ParseIniInt(const std::string& value);
