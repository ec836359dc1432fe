#pragma once
// Settings holds the editor's options and its remembered session, both kept
// in one INI file. "Editor Settings" holds options the user edits by hand and
// is only read; "Editor Session" holds what the editor remembers between runs
// (open files with their positions, the current buffer, the search and
// replacement strings, case sensitivity of searching, regular expressions
// on or off) and is rewritten by
// SaveSession and Save. The Editor owns one Settings and reads its fields.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "text/Paragraph.h"

class SessionEditor;

class Settings {
public:
    // The sizes of the string areas, terminator included: a string read from
    // the INI file keeps at most one byte less.
    static constexpr size_t SearchStringSize = 81;
    static constexpr size_t PositionSize = 40;

    // The INI path is none; every field takes its default.
    Settings();
    ~Settings() = default;

    // Every field but the help file and the INI path takes its default.
    void Reset();
    // Reads "Editor Settings", the help file and the session strings from
    // `path` (a missing file leaves the defaults) and keeps the path.
    // InvalidParamException "Settings::Load: Editor Settings/Tab Width" for a
    // tab width outside 1 to 80 (the stored path is then unchanged);
    // MemoryException "Settings::Load" when the path cannot be copied.
    void Load(const std::string& path);
    // Writes the session strings to the stored INI path.
    void Save();
    // Reopens the session's files in `editor` with their positions, showing
    // "Reading file '%s'..." for each, and reads "Default Buffer" (0 becomes 1).
    void RestoreSession(SessionEditor& editor);
    // Rewrites "Editor Session" with the names and positions of the editor's
    // buffers 1 and up, then "Default Buffer".
    void SaveSession(SessionEditor& editor);
    // Reads "Search String", "Translate String", "Case Sensitive Search" and
    // "Regular Expression Search".
    void LoadSessionStrings(const std::string& path);
    // Writes "Search String", "Translate String", "Case Sensitive Search" and
    // "Regular Expression Search" ("1" or "0") to the stored INI path.
    void SaveSessionStrings();
    // Reads one number of 1 to 8 digits after optional white space; it must
    // be followed by white space or the end of the text. Returns the position
    // after the digits, or null when no such number is there.
    const char* ParseNumber(const char* text, uint32_t& result);
    // Reads four numbers with ParseNumber; the outputs are written only when
    // all four were read. Anything after the fourth is ignored.
    bool ParsePosition(const char* text, uint32_t& line, uint32_t& column, uint32_t& topLine, uint32_t& leftColumn);

    const std::string& GetIniPath() const { return iniPath_; }  // empty: none

    // The options and the session, read by the rest of the editor.
    int useTabs_ = 0;
    int tabWidth_ = 4;  // 1 to 80 after Load
    int expandTabs_ = 1;
    int autoIndent_ = 1;
    int defaultBuffer_ = 0;  // editor-buffer index made current after a restore
    int displayCharConversion_ = 0;
    bool undoAvailable_ = true;
    bool showPointerChar_ = false;
    bool windowsStyleScrapCommands_ = false;
    bool mouse_ = true;  // ask the terminal for mouse reports
    bool caseSensitiveSearch_ = true;
    bool regularExpressionSearch_ = false;  // search and translate take patterns
    std::string searchString_;              // at most SearchStringSize - 1 bytes
    std::string translateString_;           // at most SearchStringSize - 1 bytes
    std::string helpFile_;                  // default: the program's directory and "k.hlp"
    int consoleCodePage_ = 437;             // the 8-bit page text is held in
    int fileCodePage_ = 1252;               // the 8-bit page of files under "Display Char Conversion"
    int lineEnds_ = LineEndLF;              // "Line Ends", for texts that have no line end yet
    bool familiarKeys_ = false;             // "Familiar Keys": the keys most terminal editors share
    // The entries of the section "Key Bindings", in file order: key name and
    // command name.
    std::vector<std::pair<std::string, std::string>> keyBindings_;
    int fileEncoding_ = 0;              // 0: files are UTF-8; else the 8-bit code page they are in
    bool syntax_ = true;                // "Syntax": highlight source code
    uint64_t syntaxLimit_ = 16u << 20;  // "Syntax Limit", in bytes: larger texts are shown plain
    // The entries of the section "Syntax Colours", in file order: capture
    // name and colour text (checked by the editor).
    std::vector<std::pair<std::string, std::string>> syntaxColours_;
    int recoveryInterval_ = 8;  // "Recovery Interval": seconds between recovery writes, 0 for none

    // The code page files are read and written in, 0 for UTF-8: "File
    // Encoding", or "File Code Page" instead when "Display Char Conversion"
    // is on for a file encoding other than UTF-8.
    int FilePage() const;

private:
    std::string iniPath_;  // given to Load; empty until then
};

// The line telling why the INI file could not be written in this run
// ("Cannot write PATH: reason."), or empty when every write succeeded; the
// record is emptied by the call.
std::string TakeIniWriteFailure();
