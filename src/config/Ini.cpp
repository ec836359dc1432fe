/*
 * Reads, edits and writes INI text while keeping the content of lines it does not touch, comments
 * and blank lines included. SetText splits the text into lines without their line ends, lookups
 * search those lines, edits change them in place, and GetText joins them again. FindSection leaves
 * behind an index of the section it found, which FindKey then uses; an edit that moves lines must
 * therefore correct that index or drop it. The free functions at the end load a file, do one
 * operation and, for a write, save the result.
 */
#include "config/Ini.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/SafeSave.h"
#include "platform/UniqueFd.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Strips blanks and tabs only; a text of nothing else gives an empty string.
std::string Trim(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// Folds ASCII letters only, whatever the locale; the bytes of other UTF-8 characters pass
// unchanged, so names that differ in the case of an accented letter stay different.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

// The bounds of a line's name without blanks around it: the section name of
// a "[name]" line, or the key of a "key=value" line, found without copying:
// these run over every line of the file.
bool SectionBounds(const std::string& line, size_t& first, size_t& last) {
    size_t open = 0;
    while (open < line.size() && IsBlank(line[open]))
        ++open;
    if (open == line.size() || line[open] != '[')
        return false;
    // The last bracket closes the name, so a name may hold "]" when read, and text after that
    // bracket is ignored: " [ Files ] x" gives "Files".
    size_t close = line.rfind(']');
    if (close == std::string::npos || close <= open)
        return false;
    first = open + 1;
    last = close;
    while (first < last && IsBlank(line[first]))
        ++first;
    while (last > first && IsBlank(line[last - 1]))
        --last;
    return true;
}

bool IsSectionLine(const std::string& line) {
    size_t first = 0;
    size_t last = 0;
    return SectionBounds(line, first, last);
}

// The first "=" ends the key. Comment lines are not told apart here; one with "=" in it has bounds
// too.
bool KeyBounds(const std::string& line, size_t& first, size_t& last) {
    size_t equals = line.find('=');
    if (equals == std::string::npos)
        return false;
    first = 0;
    last = equals;
    while (first < last && IsBlank(line[first]))
        ++first;
    while (last > first && IsBlank(line[last - 1]))
        --last;
    return true;
}

// Compares a stretch of the line in place; the length test first keeps the loop inside both
// strings.
bool SameName(const std::string& line, size_t first, size_t last, const std::string& name) {
    if (last - first != name.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (Lower(line[first + i]) != Lower(name[i]))
            return false;
    }
    return true;
}

std::string Lowered(const std::string& text, size_t first, size_t last) {
    std::string result = text.substr(first, last - first);
    for (char& c : result)
        c = Lower(c);
    return result;
}

// Splits a "key=value" line; false for a line without "=".
bool SplitEntry(const std::string& line, std::string& key, std::string& value) {
    size_t equals = line.find('=');
    if (equals == std::string::npos)
        return false;
    key = Trim(line.substr(0, equals));
    value = Trim(line.substr(equals + 1));
    // Takes off one pair of equal quotes, and only after trimming, so blanks inside the quotes
    // survive. The size test keeps a lone quote character from counting as both ends of a pair.
    if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return true;
}

bool HasLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

// The value as it must stand in the file to read back unchanged: quoted when
// trimming or unquoting would change it.
std::string StoredValue(const std::string& value) {
    // A value that is itself quoted needs a second pair, since reading removes one: 'a' is stored
    // as "'a'" and comes back with its single quotes.
    bool needsQuotes = !value.empty() &&
                       (IsBlank(value.front()) || IsBlank(value.back()) ||
                        (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front()));
    return needsQuotes ? "\"" + value + "\"" : value;
}

bool ReadWholeFile(const std::string& path, std::string& text, bool& exists) {
    text.clear();
    exists = false;
    // Opening does not wait for a named pipe's writer, and only a regular
    // file is read: a pipe or a device (/dev/zero) reads as an empty file
    // rather than hanging the editor or filling the memory.
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    // A file that does not exist is a success with empty text; any other failure to open is an
    // error, with errno left for the caller.
    if (!fd.Valid())
        return errno == ENOENT;
    exists = true;
    struct stat st;
    bool examined = fstat(fd.Get(), &st) == 0;
    // A directory can be opened for reading, so it is turned away here, with the errno that names
    // the reason.
    if (!examined || S_ISDIR(st.st_mode)) {
        errno = examined ? EISDIR : errno;
        return false;
    }
    if (!S_ISREG(st.st_mode))
        return true;
    char block[65536];
    for (;;) {
        ssize_t got = read(fd.Get(), block, sizeof block);
        if (got < 0) {
            // A signal interrupted the read before any data came; nothing is lost by trying again.
            if (errno == EINTR)
                continue;
            // A partly read file is not handed on, as it could pass for the whole text.
            text.clear();
            return false;
        }
        if (got == 0)
            break;
        text.append(block, static_cast<size_t>(got));
    }
    return true;
}

}  // namespace

// After a failure the object is empty and no longer tied to a path. A missing file loads as empty
// text, so saving it again without a change creates no file.
bool IniFile::Load(const std::string& path) {
    std::string text;
    bool exists = false;
    if (!ReadWholeFile(path, text, exists)) {
        SetText({});
        loadedPath_.clear();
        return false;
    }
    SetText(text);
    // These two are set after SetText, which clears them.
    loadedPath_ = path;
    loadedText_ = text;
    return true;
}

void IniFile::SetText(const std::string& text) {
    index_.valid = false;
    lines_.clear();
    loadedPath_.clear();
    loadedText_.clear();
    size_t newline = text.find('\n');
    // The first line end decides for the whole text: GetText writes this one after each line, also
    // where the lines had mixed ends.
    lineEnd_ = newline != std::string::npos && newline > 0 && text[newline - 1] == '\r' ? "\r\n" : "\n";
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            // The text stops without a line end, which is remembered so that GetText adds none:
            // "a\nb" gives the lines "a" and "b" and joins back to "a\nb".
            lines_.push_back(text.substr(start));
            lastLineEnded_ = false;
            return;
        }
        size_t stop = end > start && text[end - 1] == '\r' ? end - 1 : end;
        lines_.push_back(text.substr(start, stop - start));
        start = end + 1;
    }
    lastLineEnded_ = true;
}

std::string IniFile::GetText() const {
    std::string text;
    for (size_t i = 0; i < lines_.size(); ++i) {
        text += lines_[i];
        if (i + 1 < lines_.size() || lastLineEnded_)
            text += lineEnd_;
    }
    return text;
}

// Returns the header's line and the line after the section's last one. Of several sections with
// the same name the first is found. Although const, a search replaces the index, so the FindKey
// call that follows need not scan.
std::optional<IniFile::Range> IniFile::FindSection(const std::string& section) const {
    if (index_.valid && SameName(index_.name, section))
        return index_.range;
    size_t first = 0;
    size_t last = 0;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (!SectionBounds(lines_[i], first, last) || !SameName(lines_[i], first, last, section))
            continue;
        size_t end = i + 1;
        while (end < lines_.size() && !IsSectionLine(lines_[end]))
            ++end;
        Range range{i, end};
        IndexSection(section, range);
        return range;
    }
    return std::nullopt;
}

void IniFile::IndexSection(const std::string& section, const Range& range) const {
    // The index stays invalid until it is complete; should an allocation throw halfway, no lookup
    // uses a partial one.
    index_.valid = false;
    index_.name = section;
    index_.range = range;
    index_.keys.clear();
    size_t first = 0;
    size_t last = 0;
    for (size_t i = range.header + 1; i < range.end; ++i) {
        if (KeyBounds(lines_[i], first, last))
            index_.keys.emplace(Lowered(lines_[i], first, last), i);  // the first entry wins
    }
    index_.valid = true;
}

// The range must come from FindSection on the present lines, or describe a header just added. When
// the index belongs to that header its answer is final, and a key missing there is not searched
// for again.
std::optional<size_t> IniFile::FindKey(const Range& range, const std::string& key) const {
    if (index_.valid && index_.range.header == range.header) {
        auto found = index_.keys.find(Lowered(key, 0, key.size()));
        if (found == index_.keys.end())
            return std::nullopt;
        return found->second;
    }
    size_t first = 0;
    size_t last = 0;
    for (size_t i = range.header + 1; i < range.end; ++i) {
        if (KeyBounds(lines_[i], first, last) && SameName(lines_[i], first, last, key))
            return i;
    }
    return std::nullopt;
}

std::optional<std::string> IniFile::GetString(const std::string& section, const std::string& key) const {
    std::optional<Range> range = FindSection(section);
    if (!range)
        return std::nullopt;
    std::optional<size_t> line = FindKey(*range, key);
    if (!line)
        return std::nullopt;
    std::string name;
    std::string value;
    SplitEntry(lines_[*line], name, value);
    return value;
}

// Gives the entries in file order and, unlike GetString, repeats a key as often as it occurs.
// Lines without "=" are left out.
std::vector<std::pair<std::string, std::string>> IniFile::GetSection(const std::string& section) const {
    std::vector<std::pair<std::string, std::string>> entries;
    std::optional<Range> range = FindSection(section);
    if (!range)
        return entries;
    for (size_t i = range->header + 1; i < range->end; ++i) {
        const std::string line = Trim(lines_[i]);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        std::string key;
        std::string value;
        if (SplitEntry(lines_[i], key, value))
            entries.emplace_back(std::move(key), std::move(value));
    }
    return entries;
}

// Refuses, before changing anything, a name or value that would not read back as given: a line
// break would split the entry, and outer blanks would be trimmed away.
bool IniFile::SetString(const std::string& section, const std::string& key, const std::string& value) {
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value))
        return false;
    if (Trim(section) != section || section.find(']') != std::string::npos)
        return false;
    // A key holding "=" would be cut at it, and one starting with "[" could turn the entry into a
    // header: "[x" with the value "y]" would give the line "[x=y]".
    if (key.empty() || Trim(key) != key || key.find('=') != std::string::npos || key[0] == '[')
        return false;

    std::optional<Range> range = FindSection(section);
    if (!range) {
        // A new section goes at the end, set off from what is there by a blank line.
        index_.valid = false;
        if (!lines_.empty() && !Trim(lines_.back()).empty())
            lines_.push_back({});
        lines_.push_back("[" + section + "]");
        // The old last line may have lacked a line end; the text now finishes with one.
        lastLineEnded_ = true;
        range = Range{lines_.size() - 1, lines_.size()};
    }

    std::optional<size_t> line = FindKey(*range, key);
    if (line) {
        // Only the value changes; the key keeps its spelling.
        std::string& text = lines_[*line];
        // Indentation and the blanks around "=" go: " Key = 1" set to 2 becomes "Key=2". No line
        // moves, so the index stays valid.
        text = Trim(text.substr(0, text.find('='))) + "=" + StoredValue(value);
        return true;
    }

    // A new key follows the section's last non-blank line.
    size_t at = range->end;
    while (at > range->header + 1 && Trim(lines_[at - 1]).empty())
        --at;
    if (at == lines_.size())
        lastLineEnded_ = true;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), key + "=" + StoredValue(value));
    // Only blank lines of this section followed the new entry, so the
    // section's other keys keep their lines; later sections moved.
    if (index_.valid && index_.range.header == range->header) {
        ++index_.range.end;
        index_.keys.emplace(Lowered(key, 0, key.size()), at);
    } else {
        // Reached for a section just created, which no index covers; the next lookup builds one.
        index_.valid = false;
    }
    return true;
}

bool IniFile::DeleteKey(const std::string& section, const std::string& key) {
    std::optional<Range> range = FindSection(section);
    if (!range)
        return false;
    std::optional<size_t> line = FindKey(*range, key);
    if (!line)
        return false;
    // The lines below move up by one, so the line numbers in the index no longer hold.
    index_.valid = false;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*line));
    return true;
}

bool IniFile::DeleteSection(const std::string& section) {
    std::optional<Range> range = FindSection(section);
    if (!range)
        return false;
    index_.valid = false;
    // Removes the header and what follows it up to the next header, comments and blank lines
    // included.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(range->header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(range->end));
    return true;
}

bool IniFile::Save(const std::string& path) const {
    std::string text = GetText();
    if (path == loadedPath_ && text == loadedText_)
        return true;
    // A session holds file names and search strings: a new INI file is the
    // user's alone.
    return SaveFileSafely(
        path, [&text](int fd) { return WriteAll(fd, text.data(), text.size()); }, nullptr, 0600);
}

// Skips leading blanks and line breaks, takes one sign and reads digits up to the first other
// character: "-12px" gives -12, and a value without leading digits gives 0.
int ParseIniInt(const std::string& value) {
    size_t i = 0;
    while (i < value.size() && (IsBlank(value[i]) || value[i] == '\n' || value[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
        negative = value[i] == '-';
        ++i;
    }
    // Wraps around on overflow, as the platform's reader does.
    uint32_t number = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        number = number * 10 + static_cast<uint32_t>(value[i] - '0');
    if (negative)
        number = 0u - number;
    return static_cast<int>(number);
}

// A failed load leaves the object empty, so it gives the default like a missing key does. A key
// that is present but holds no number gives 0, not the default.
int ReadIniInt(const std::string& path, const std::string& section, const std::string& key, int defaultValue) {
    IniFile ini;
    ini.Load(path);
    std::optional<std::string> value = ini.GetString(section, key);
    return value ? ParseIniInt(*value) : defaultValue;
}

// The size counts a terminating character as a C buffer would: with size 5 at most 4 bytes come
// back. The default is cut in the same way.
std::string ReadIniString(const std::string& path, const std::string& section, const std::string& key,
                          const std::string& defaultValue, size_t size) {
    IniFile ini;
    ini.Load(path);
    std::string value = ini.GetString(section, key).value_or(defaultValue);
    if (size == 0)
        return {};
    if (value.size() > size - 1)
        value.resize(size - 1);
    return value;
}

// A null key deletes the whole section and a null value deletes the key. Deleting what is not
// there is no error: the text is unchanged and Save reports success.
bool WriteIniString(const std::string& path, const std::string& section, const char* key, const char* value) {
    IniFile ini;
    // Going on after a failed read would save a file holding only the new entry over the old
    // contents.
    if (!ini.Load(path))
        return false;
    if (key == nullptr)
        ini.DeleteSection(section);
    else if (value == nullptr)
        ini.DeleteKey(section, key);
    else if (!ini.SetString(section, key, value))
        return false;
    return ini.Save(path);
}
