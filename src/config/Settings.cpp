#include "config/Settings.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <new>
#include <string>

#include "config/Ini.h"
#include "config/SessionEditor.h"
#include "platform/Exception.h"
#include "platform/FailureReason.h"
#include "platform/FileNames.h"
#include "text/Buffer.h"
#include "text/CodePage.h"

namespace {

// The first failure to write the INI file in this run, as its line.
std::string iniWriteFailure;

void NoteIniWriteFailure(const std::string& path, int error) {
    if (!iniWriteFailure.empty())
        return;
    std::string reason = FailureReason(error);
    iniWriteFailure = "Cannot write " + path + (reason.empty() ? "" : ": " + reason) + ".";
}

// Reads the INI file at `path`, lets `change` edit it and writes it back; a
// file that cannot be read or written is noted, and not written.
template <typename Change>
void UpdateIniFile(const std::string& path, Change change) {
    if (path.empty())
        return;
    IniFile ini;
    errno = 0;
    if (!ini.Load(path)) {
        NoteIniWriteFailure(path, errno);
        return;
    }
    change(ini);
    errno = 0;
    if (!ini.Save(path))
        NoteIniWriteFailure(path, errno);
}

}  // namespace

std::string TakeIniWriteFailure() {
    std::string line;
    line.swap(iniWriteFailure);
    return line;
}

namespace {

const char* const EditorSettings = "Editor Settings";
const char* const EditorSession = "Editor Session";

// The largest number of files a session holds: File0001 to File9998.
const int SessionFileLimit = 9999;

// Reads an integer key with `value` as its default.
void ReadInt(const IniFile& ini, const char* key, int& value) {
    std::optional<std::string> text = ini.GetString(EditorSettings, key);
    if (text)
        value = ParseIniInt(*text);
}

void ReadBool(const IniFile& ini, const char* section, const char* key, bool& value) {
    std::optional<std::string> text = ini.GetString(section, key);
    if (text)
        value = ParseIniInt(*text) != 0;
}

// The help file of an installed copy: beside the program (a build tree or a
// portable copy), else in the share/k folder of its prefix. When neither
// exists the name beside the program is kept, so that the message about the
// missing file names the place looked at first.
std::string DefaultHelpFile() {
    const std::string directory = ProgramDirectory();
    const std::string beside = directory + "k.hlp";
    if (FileExists(beside))
        return beside;
    const std::string shared = directory + "../share/k/k.hlp";
    return FileExists(shared) ? shared : beside;
}

// A string key cut to an area of `size` bytes with its terminator.
std::string ReadString(const IniFile& ini, const char* section, const std::string& key, size_t size) {
    std::string value = ini.GetString(section, key).value_or(std::string());
    if (value.size() > size - 1)
        value.resize(size - 1);
    return value;
}

std::string FileKey(int number) {
    char key[32];
    std::snprintf(key, sizeof key, "File%04d", number);
    return key;
}

// Whether an integer key's text stands for a number inside [low, high]. The
// reader wraps numbers around at 32 bits, so "4294967297" would read as 1;
// a range check must look at the number as written.
// A size in bytes: digits, then blanks and a unit (B, K or KB, M or MB, G or
// GB, in any case; K is 1024) when wanted. false for anything else or a
// size of 2^40 bytes or more.
bool ParseByteSize(const std::string& text, uint64_t& bytes) {
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos || text[i] < '0' || text[i] > '9')
        return false;
    uint64_t number = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        number = number * 10 + static_cast<uint64_t>(text[i] - '0');
        if (number >= (uint64_t{1} << 40))
            return false;
    }
    std::string unit;
    for (; i < text.size(); ++i)
        if (text[i] != ' ' && text[i] != '\t')
            unit += static_cast<char>(text[i] >= 'a' && text[i] <= 'z' ? text[i] - 32 : text[i]);
    int shift = 0;
    if (unit == "K" || unit == "KB")
        shift = 10;
    else if (unit == "M" || unit == "MB")
        shift = 20;
    else if (unit == "G" || unit == "GB")
        shift = 30;
    else if (!unit.empty() && unit != "B")
        return false;
    if (number >= (uint64_t{1} << (40 - shift)))
        return false;
    bytes = number << shift;
    return true;
}

bool NumberInRange(const std::string& text, long long low, long long high) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long number = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        number = number * 10 + (text[i] - '0');
        if (number > high && !negative)
            return false;
        if (number > -low && negative)
            return false;
    }
    if (negative)
        number = -number;
    return number >= low && number <= high;
}

// "LF" or "CRLF" in any case; anything else reads as LF.
int ParseLineEnds(const std::string& text) {
    std::string upper;
    for (char c : text)
        upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
    return upper == "CRLF" ? LineEndCRLF : LineEndLF;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

int Settings::FilePage() const {
    if (fileEncoding_ == 0)
        return 0;
    if (displayCharConversion_ != 0 && CodePage::Open(fileCodePage_) != nullptr)
        return fileCodePage_;
    return fileEncoding_;
}

Settings::Settings() {
    Reset();
}

void Settings::Reset() {
    useTabs_ = 0;
    tabWidth_ = 4;
    expandTabs_ = 1;
    autoIndent_ = 1;
    defaultBuffer_ = 0;
    displayCharConversion_ = 0;
    undoAvailable_ = true;
    showPointerChar_ = false;
    windowsStyleScrapCommands_ = false;
    mouse_ = true;
    caseSensitiveSearch_ = true;
    regularExpressionSearch_ = false;
    searchString_.clear();
    translateString_.clear();
    consoleCodePage_ = 437;
    fileCodePage_ = 1252;
    fileEncoding_ = 0;
    lineEnds_ = LineEndLF;
    familiarKeys_ = false;
    keyBindings_.clear();
    syntax_ = true;
    syntaxLimit_ = 16u << 20;
    syntaxColours_.clear();
    recoveryInterval_ = 8;
}

void Settings::Load(const std::string& path) {
    std::string copy;
    try {
        copy = path;
    } catch (const std::bad_alloc&) {
        throw MemoryException("Settings::Load");
    }

    IniFile ini;
    try {
        ini.Load(path);
    } catch (const std::bad_alloc&) {
        throw MemoryException("Settings::Load");
    }
    ReadInt(ini, "Use Tabs", useTabs_);
    ReadInt(ini, "Tab Width", tabWidth_);
    // The cursor and the view divide by the tab width.
    std::optional<std::string> tabWidth = ini.GetString(EditorSettings, "Tab Width");
    if (tabWidth_ < 1 || tabWidth_ > 80 || (tabWidth && !NumberInRange(*tabWidth, 1, 80)))
        throw InvalidParamException("Settings::Load: Editor Settings/Tab Width");
    ReadInt(ini, "Expand Tabs", expandTabs_);
    ReadInt(ini, "Auto Indent", autoIndent_);
    ReadInt(ini, "Display Char Conversion", displayCharConversion_);
    ReadBool(ini, EditorSettings, "Undo Available", undoAvailable_);
    ReadBool(ini, EditorSettings, "Show Pointer Char", showPointerChar_);
    ReadBool(ini, EditorSettings, "Windows Style Scrap Commands", windowsStyleScrapCommands_);
    ReadBool(ini, EditorSettings, "Mouse", mouse_);
    ReadInt(ini, "Console Code Page", consoleCodePage_);
    ReadInt(ini, "File Code Page", fileCodePage_);
    // "UTF-8" (the default) or the number of an 8-bit code page the system
    // can convert; anything else is refused, as a file read in the wrong
    // page would be garbled.
    std::string encoding = ReadString(ini, EditorSettings, "File Encoding", 64);
    while (!encoding.empty() && IsSpace(encoding.back()))
        encoding.pop_back();
    while (!encoding.empty() && IsSpace(encoding.front()))
        encoding.erase(0, 1);
    std::string lower;
    for (char c : encoding)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (lower.empty() || lower == "utf-8" || lower == "utf8") {
        fileEncoding_ = 0;
    } else if (lower.find_first_not_of("0123456789") == std::string::npos && NumberInRange(lower, 1, 65535) &&
               CodePage::Open(std::stoi(lower)) != nullptr) {
        fileEncoding_ = std::stoi(lower);
    } else {
        throw InvalidParamException("Settings::Load: Editor Settings/File Encoding");
    }
    if (std::optional<std::string> lineEnds = ini.GetString(EditorSettings, "Line Ends"))
        lineEnds_ = ParseLineEnds(*lineEnds);
    ReadBool(ini, EditorSettings, "Familiar Keys", familiarKeys_);
    ReadInt(ini, "Recovery Interval", recoveryInterval_);
    // A value that is no number of seconds keeps the work protected.
    if (recoveryInterval_ < 0)
        recoveryInterval_ = 8;
    if (recoveryInterval_ > 86400)
        recoveryInterval_ = 86400;
    keyBindings_ = ini.GetSection("Key Bindings");
    ReadBool(ini, EditorSettings, "Syntax", syntax_);
    if (std::optional<std::string> limit = ini.GetString(EditorSettings, "Syntax Limit")) {
        if (!ParseByteSize(*limit, syntaxLimit_))
            throw InvalidParamException("Settings::Load: Editor Settings/Syntax Limit");
    }
    syntaxColours_ = ini.GetSection("Syntax Colours");

    helpFile_ = ReadString(ini, EditorSettings, "Help File", PATH_MAX);
    if (helpFile_.empty())
        helpFile_ = DefaultHelpFile();

    try {
        LoadSessionStrings(path);
    } catch (const std::bad_alloc&) {
        throw MemoryException("Settings::Load");
    }
    iniPath_ = std::move(copy);
}

void Settings::Save() {
    SaveSessionStrings();
}

void Settings::RestoreSession(SessionEditor& editor) {
    IniFile ini;
    ini.Load(iniPath_);
    for (int i = 1; i < SessionFileLimit; ++i) {
        std::string name = ReadString(ini, EditorSession, FileKey(i), PATH_MAX);
        if (name.empty())
            break;
        std::string full;
        if (FullPathName(name, full) == 0)
            full = name;
        editor.ShowMessage("Reading file '%s'...", full.c_str());
        int index = editor.LoadFile(full.c_str(), false);

        std::string position = ReadString(ini, EditorSession, FileKey(i) + " Pos", PositionSize);
        uint32_t line = 0;
        uint32_t column = 0;
        uint32_t topLine = 0;
        uint32_t leftColumn = 0;
        if (index >= 0 && !position.empty() && ParsePosition(position.c_str(), line, column, topLine, leftColumn))
            editor.SetBufferPosition(index, line, column, topLine, leftColumn);
    }

    std::optional<std::string> defaultBuffer = ini.GetString(EditorSession, "Default Buffer");
    if (defaultBuffer)
        defaultBuffer_ = ParseIniInt(*defaultBuffer);
    if (defaultBuffer_ == 0)
        defaultBuffer_ = 1;
}

void Settings::SaveSession(SessionEditor& editor) {
    UpdateIniFile(iniPath_, [&](IniFile& ini) {
        ini.DeleteSection(EditorSession);
        for (int i = 1; i < editor.BufferCount() && i < SessionFileLimit; ++i) {
            uint32_t line = 0;
            uint32_t column = 0;
            uint32_t topLine = 0;
            uint32_t leftColumn = 0;
            editor.GetBufferPosition(i, line, column, topLine, leftColumn);
            char position[PositionSize + 16];
            std::snprintf(position, sizeof position, "%" PRIu32 " %" PRIu32 " %" PRIu32 " %" PRIu32, line, column,
                          topLine, leftColumn);
            const char* name = editor.GetBuffer(i).GetName();
            ini.SetString(EditorSession, FileKey(i), name != nullptr ? name : "");
            ini.SetString(EditorSession, FileKey(i) + " Pos", position);
        }
        ini.SetString(EditorSession, "Default Buffer", std::to_string(defaultBuffer_));
    });
}

void Settings::LoadSessionStrings(const std::string& path) {
    IniFile ini;
    ini.Load(path);
    searchString_ = ReadString(ini, EditorSession, "Search String", SearchStringSize);
    translateString_ = ReadString(ini, EditorSession, "Translate String", SearchStringSize);
    caseSensitiveSearch_ = true;
    ReadBool(ini, EditorSession, "Case Sensitive Search", caseSensitiveSearch_);
    regularExpressionSearch_ = false;
    ReadBool(ini, EditorSession, "Regular Expression Search", regularExpressionSearch_);
}

void Settings::SaveSessionStrings() {
    UpdateIniFile(iniPath_, [&](IniFile& ini) {
        ini.SetString(EditorSession, "Search String", searchString_);
        ini.SetString(EditorSession, "Translate String", translateString_);
        ini.SetString(EditorSession, "Case Sensitive Search", caseSensitiveSearch_ ? "1" : "0");
        ini.SetString(EditorSession, "Regular Expression Search", regularExpressionSearch_ ? "1" : "0");
    });
}

const char* Settings::ParseNumber(const char* text, uint32_t& result) {
    while (IsSpace(*text))
        ++text;
    if (*text == '\0')
        return nullptr;
    const char* digits = text;
    while (text - digits < 9 && *text >= '0' && *text <= '9')
        ++text;
    size_t count = static_cast<size_t>(text - digits);
    if (count == 0 || count == 9 || (*text != '\0' && !IsSpace(*text)))
        return nullptr;
    uint32_t number = 0;
    for (const char* p = digits; p < text; ++p)
        number = number * 10 + static_cast<uint32_t>(*p - '0');
    result = number;
    return text;
}

bool Settings::ParsePosition(const char* text, uint32_t& line, uint32_t& column, uint32_t& topLine,
                             uint32_t& leftColumn) {
    uint32_t numbers[4];
    for (uint32_t& number : numbers) {
        text = ParseNumber(text, number);
        if (text == nullptr)
            return false;
    }
    line = numbers[0];
    column = numbers[1];
    topLine = numbers[2];
    leftColumn = numbers[3];
    return true;
}
