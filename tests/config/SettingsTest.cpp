/*
 * Checks how Settings reads options and session keys from an INI file, restores buffers into an
 * editor and writes the session back. A test puts text into a scratch file, calls Load, which also
 * sets the path that Save uses later, and then inspects public fields, the calls recorded by
 * FakeEditor or the bytes of the file. A session goes out through SaveSession and Save and comes
 * back through Load and RestoreSession. Write failures are recorded outside the Settings object
 * and fetched with TakeIniWriteFailure, which also clears them.
 */
#include "config/Settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "config/SessionEditor.h"
#include "platform/Exception.h"
#include "platform/FileNames.h"
#include "text/Buffer.h"
#include "support/Files.h"
#include "support/ScratchDirectory.h"

namespace fs = std::filesystem;

namespace {

struct Position {
    uint32_t line = 0, column = 0, topLine = 0, leftColumn = 0;
    bool operator==(const Position&) const = default;
};

// An editor that records what the settings ask of it. Buffer 0 stands for
// the buffer list.
class FakeEditor : public SessionEditor {
public:
    // Takes index 0, so that the first file loaded gets index 1, the number that File0001 stands
    // for.
    FakeEditor() { Add(nullptr, {}); }

    void ShowMessage(const char* format, ...) override {
        char text[PATH_MAX + 100];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof text, format, args);
        va_end(args);
        messages_.push_back(text);
    }
    // The returned index is what the settings need for SetBufferPosition. Until that call the
    // buffer stands at 7, 7, 7, 7, a position that no session here asks for, so a test can tell
    // that none was set.
    int LoadFile(const char* path, bool readOnly) override {
        EXPECT_FALSE(readOnly);
        return Add(path, loadedPosition_);
    }
    void SetBufferPosition(int index, uint32_t line, uint32_t column, uint32_t topLine, uint32_t leftColumn) override {
        positions_.at(index) = {line, column, topLine, leftColumn};
    }
    int BufferCount() const override { return static_cast<int>(buffers_.size()); }
    const Buffer& GetBuffer(int index) const override { return *buffers_.at(index); }
    void GetBufferPosition(int index, uint32_t& line, uint32_t& column, uint32_t& topLine,
                           uint32_t& leftColumn) const override {
        const Position& p = positions_.at(index);
        line = p.line;
        column = p.column;
        topLine = p.topLine;
        leftColumn = p.leftColumn;
    }

    // buffers_ and positions_ grow together, so one index serves both.
    int Add(const char* name, Position position) {
        buffers_.push_back(std::make_unique<Buffer>());
        buffers_.back()->SetName(name);
        positions_.push_back(position);
        return static_cast<int>(buffers_.size()) - 1;
    }
    std::string Name(int index) const {
        const char* name = buffers_.at(index)->GetName();
        return name != nullptr ? name : "<none>";
    }

    std::vector<std::unique_ptr<Buffer>> buffers_;
    std::vector<Position> positions_;
    std::vector<std::string> messages_;
    Position loadedPosition_{7, 7, 7, 7};  // where a freshly loaded buffer stands
};

class SettingsTest : public ::testing::Test, public ScratchDirectory {
protected:
    SettingsTest() : ScratchDirectory("k-settings") {}

    void Put(const std::string& text) const { support::WriteFile(path_, text); }
    std::string Get() const { return support::ReadFile(path_); }

    const std::string root_ = dir_.string();
    const std::string path_ = Path("k.ini");
};

TEST_F(SettingsTest, DefaultsWithoutIniFile) {
    Settings settings;
    EXPECT_EQ(settings.GetIniPath(), "");
    // A missing file is no error: Load keeps the defaults and still takes the path.
    settings.Load(path_);
    EXPECT_EQ(settings.GetIniPath(), path_);
    EXPECT_EQ(settings.useTabs_, 0);
    EXPECT_EQ(settings.tabWidth_, 4);
    EXPECT_EQ(settings.expandTabs_, 1);
    EXPECT_EQ(settings.autoIndent_, 1);
    EXPECT_EQ(settings.displayCharConversion_, 0);
    EXPECT_TRUE(settings.undoAvailable_);
    EXPECT_FALSE(settings.showPointerChar_);
    EXPECT_FALSE(settings.windowsStyleScrapCommands_);
    EXPECT_TRUE(settings.mouse_);
    EXPECT_TRUE(settings.caseSensitiveSearch_);
    EXPECT_EQ(settings.searchString_, "");
    EXPECT_EQ(settings.translateString_, "");
    EXPECT_EQ(settings.helpFile_, ProgramDirectory() + "k.hlp");
    EXPECT_EQ(settings.consoleCodePage_, 437);
    EXPECT_EQ(settings.fileCodePage_, 1252);
    EXPECT_EQ(settings.lineEnds_, LineEndLF);

    FakeEditor editor;
    settings.RestoreSession(editor);
    EXPECT_EQ(editor.BufferCount(), 1);
    // With no session to restore the default is still 1, though buffer 0 is the only one here, so
    // the number need not name an existing buffer.
    EXPECT_EQ(settings.defaultBuffer_, 1);
    EXPECT_FALSE(fs::exists(path_));
}

TEST_F(SettingsTest, LoadReadsEveryKey) {
    // The section name in lower case and the blanks around one equals sign must make no
    // difference. Undo Available=5 and Show Pointer Char=2 both read as true, while Display Char
    // Conversion keeps its number 3.
    Put("[editor settings]\r\n"
        "Use Tabs=1\r\n"
        "Tab Width = 8\r\n"
        "Expand Tabs=0\r\n"
        "Auto Indent=0\r\n"
        "Display Char Conversion=3\r\n"
        "Undo Available=5\r\n"
        "Show Pointer Char=2\r\n"
        "Windows Style Scrap Commands=1\r\n"
        "Mouse=0\r\n"
        "Help File=/opt/help/k.hlp\r\n"
        "Console Code Page=850\r\n"
        "File Code Page=1250\r\n"
        "[Editor Session]\r\n"
        "Search String=\"find me \"\r\n"
        "Translate String=" +
        std::string(100, 'r') +
        "\r\n"
        "Case Sensitive Search=0\r\n");
    Settings settings;
    settings.Load(path_);
    EXPECT_EQ(settings.useTabs_, 1);
    EXPECT_EQ(settings.tabWidth_, 8);
    EXPECT_EQ(settings.expandTabs_, 0);
    EXPECT_EQ(settings.autoIndent_, 0);
    EXPECT_EQ(settings.displayCharConversion_, 3);
    EXPECT_TRUE(settings.undoAvailable_);
    EXPECT_TRUE(settings.showPointerChar_);
    EXPECT_TRUE(settings.windowsStyleScrapCommands_);
    EXPECT_FALSE(settings.mouse_);
    EXPECT_EQ(settings.helpFile_, "/opt/help/k.hlp");
    EXPECT_EQ(settings.consoleCodePage_, 850);
    EXPECT_EQ(settings.fileCodePage_, 1250);
    EXPECT_EQ(settings.searchString_, "find me ");
    EXPECT_EQ(settings.translateString_, std::string(80, 'r'));
    EXPECT_FALSE(settings.caseSensitiveSearch_);
}

// A key that is missing keeps the value the field has, so a second Load
// overrides only what the file names; Reset leaves the help file.
TEST_F(SettingsTest, MissingKeysKeepPresentValues) {
    Put("[Editor Settings]\nTab Width=8\nHelp File=/h\n[Editor Session]\nSearch String=s\n");
    Settings settings;
    settings.Load(path_);
    std::string other = root_ + "/other.ini";
    std::ofstream(other) << "[Editor Settings]\nUse Tabs=1\n";
    settings.Load(other);
    EXPECT_EQ(settings.tabWidth_, 8);
    EXPECT_EQ(settings.useTabs_, 1);
    // The help file and the session strings do not follow the rule for missing keys: the first
    // Load read /h and s, and the second puts the defaults back.
    EXPECT_EQ(settings.helpFile_, ProgramDirectory() + "k.hlp");
    EXPECT_EQ(settings.searchString_, "") << "the session strings default to empty";
    EXPECT_EQ(settings.GetIniPath(), other);

    settings.helpFile_ = "/kept";
    settings.Reset();
    EXPECT_EQ(settings.tabWidth_, 4);
    EXPECT_EQ(settings.useTabs_, 0);
    EXPECT_EQ(settings.helpFile_, "/kept");
    EXPECT_EQ(settings.GetIniPath(), other);
}

TEST_F(SettingsTest, TabWidthIsChecked) {
    struct Case {
        const char* value;
        bool accepted;
    };
    static const Case cases[] = {
        {"1", true}, {"80", true}, {"0", false}, {"81", false}, {"-4", false}, {"abc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Use Tabs and Expand Tabs stand on either side of Tab Width, both with values other than
        // their defaults, so that the fields show how far Load came. After a refused width Use
        // Tabs is already 1 from the file, while Expand Tabs still has its default 1 and not 0.
        // The test thus depends on the order in which Load reads the keys.
        Put(std::string("[Editor Settings]\nUse Tabs=1\nTab Width=") + c.value + "\nExpand Tabs=0\n");
        Settings settings;
        std::string earlier = root_ + "/earlier.ini";
        // Gives the object a path of its own first; a refused Load must leave this one in place.
        settings.Load(earlier);
        if (c.accepted) {
            settings.Load(path_);
            EXPECT_EQ(settings.tabWidth_, std::atoi(c.value));
            EXPECT_EQ(settings.GetIniPath(), path_);
            continue;
        }
        try {
            settings.Load(path_);
            ADD_FAILURE() << "no error";
        } catch (const InvalidParamException& e) {
            EXPECT_EQ(e.GetText(), "Settings::Load: Editor Settings/Tab Width");
        }
        // Fields read before the check keep their values; the path stays.
        EXPECT_EQ(settings.useTabs_, 1);
        EXPECT_EQ(settings.expandTabs_, 1);
        EXPECT_EQ(settings.GetIniPath(), earlier);
    }
}

TEST_F(SettingsTest, RecoveryIntervalIsInSecondsAndZeroTurnsItOff) {
    struct Case {
        const char* line;
        int seconds;
    };
    // The upper bound is one day, 24 * 60 * 60 = 86400 seconds, so 999999 is cut to that and not
    // refused.
    static const Case cases[] = {
        {"", 8},                       // the default
        {"Recovery Interval=0\n", 0},  // off
        {"Recovery Interval=30\n", 30},
        {"Recovery Interval=-5\n", 8},  // no number of seconds: kept on
        {"Recovery Interval=999999\n", 86400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Put(std::string("[Editor Settings]\n") + c.line);
        Settings settings;
        settings.Load(path_);
        EXPECT_EQ(settings.recoveryInterval_, c.seconds);
    }
}

TEST_F(SettingsTest, ParseNumber) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
        const char* rest;
    };
    // A number is one to eight digits, leading zeros counted, after optional white space, and must
    // be followed by white space or the end of the text. Eight digits give at most 99999999, which
    // fits into 32 bits. The result points just past the last digit, so "  12 x" leaves " x"; a
    // null pointer reports failure.
    static const Case cases[] = {
        {"0", true, 0, ""},
        {"  12 x", true, 12, " x"},
        {"\t\n\v\f\r7\r", true, 7, "\r"},
        {"12345678", true, 12345678, ""},
        {"00000001 2", true, 1, " 2"},
        {"123456789", false, 0, nullptr},
        {"1234567890", false, 0, nullptr},
        {"-1", false, 0, nullptr},
        {"+1", false, 0, nullptr},
        {"12a", false, 0, nullptr},
        {"1,2", false, 0, nullptr},
        {"", false, 0, nullptr},
        {"   ", false, 0, nullptr},
    };
    Settings settings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t value = 99;
        const char* rest = settings.ParseNumber(c.text, value);
        if (!c.ok) {
            EXPECT_EQ(rest, nullptr);
            EXPECT_EQ(value, 99u);
            continue;
        }
        ASSERT_NE(rest, nullptr);
        EXPECT_EQ(value, c.value);
        EXPECT_STREQ(rest, c.rest);
    }
}

TEST_F(SettingsTest, ParsePosition) {
    struct Case {
        const char* text;
        bool ok;
        Position position;
    };
    // Text after the fourth number is ignored if white space comes first: "1 2 3 4 anything"
    // passes and "1 2 3 4x" does not.
    static const Case cases[] = {
        {"12 3 0 0", true, {12, 3, 0, 0}},
        {"  1\t2 3 4  ", true, {1, 2, 3, 4}},
        {"1 2 3 4 anything", true, {1, 2, 3, 4}},
        {"1 2 3", false, {}},
        {"1 2 3 123456789", false, {}},
        {"1 2 3 4x", false, {}},
        {"1,2,3,4", false, {}},
        {"", false, {}},
    };
    Settings settings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A failure must change none of the four: in "1 2 3 123456789" three numbers are good
        // before the fourth has too many digits, and yet the nines have to stay.
        Position p{9, 9, 9, 9};
        EXPECT_EQ(settings.ParsePosition(c.text, p.line, p.column, p.topLine, p.leftColumn), c.ok);
        // The parentheses keep the preprocessor from taking the commas inside the braces for macro
        // argument separators.
        EXPECT_EQ(p, c.ok ? c.position : (Position{9, 9, 9, 9}));
    }
}

TEST_F(SettingsTest, RestoreSession) {
    fs::path old = fs::current_path();
    // The relative name in the session is resolved against the current directory. The old
    // directory is put back before the first ASSERT, which returns from the test on failure and
    // would otherwise leave later tests in the scratch directory.
    fs::current_path(root_);
    Put("[Editor Session]\n"
        "File0001=sub/../one.txt\n"
        "File0001 Pos=12 3 0 0\n"
        "File0003=/three\n"
        "[Editor Settings]\n"
        "File0002=not in the session\n");
    Settings settings;
    settings.Load(path_);
    FakeEditor editor;
    settings.RestoreSession(editor);
    fs::current_path(old);

    ASSERT_EQ(editor.BufferCount(), 2) << "stops at the first missing number";
    // The directory sub does not exist, so the ".." is resolved on the text of the name alone.
    EXPECT_EQ(editor.Name(1), root_ + "/one.txt");
    EXPECT_EQ(editor.positions_[1], (Position{12, 3, 0, 0}));
    EXPECT_EQ(editor.messages_, std::vector<std::string>{"Reading file '" + root_ + "/one.txt'..."});
    EXPECT_EQ(settings.defaultBuffer_, 1);
}

TEST_F(SettingsTest, RestoredPositionsAndDefaultBuffer) {
    struct Case {
        const char* pos;            // null: no Pos key
        const char* defaultBuffer;  // null: no key
        Position expected;
        int defaultIndex;
    };
    // A position is used if it is complete; otherwise the buffer stays where loading left it. A
    // default buffer of 0 or x gives 1, but 3 is kept with no buffer 3 present: the number is not
    // compared with the buffer count.
    static const Case cases[] = {
        {"12 3 0 0", "2", {12, 3, 0, 0}, 2}, {" 5 6 7 8 ", "0", {5, 6, 7, 8}, 1},
        {"1 2 3", nullptr, {7, 7, 7, 7}, 1}, {"1 2 3 123456789", "x", {7, 7, 7, 7}, 1},
        {"", "3", {7, 7, 7, 7}, 3},          {nullptr, nullptr, {7, 7, 7, 7}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos ? c.pos : "<none>");
        std::string text = "[Editor Session]\nFile0001=/a\n";
        if (c.pos)
            text += std::string("File0001 Pos=") + c.pos + "\n";
        if (c.defaultBuffer)
            text += std::string("Default Buffer=") + c.defaultBuffer + "\n";
        Put(text);
        Settings settings;
        settings.Load(path_);
        FakeEditor editor;
        settings.RestoreSession(editor);
        ASSERT_EQ(editor.BufferCount(), 2);
        EXPECT_EQ(editor.positions_[1], c.expected);
        EXPECT_EQ(settings.defaultBuffer_, c.defaultIndex);
    }
}

TEST_F(SettingsTest, SaveSessionRewritesOnlyTheSession) {
    // These lines must come back byte for byte: the comment, the blanks around the equals sign,
    // and the 5, which the settings hold just as true. The old session below is replaced as a
    // whole, File0009 included.
    const std::string options = "; my options\n[Editor Settings]\nUndo Available=5\nTab Width = 2\nLine Ends=CRLF\n\n";
    Put(options + "[Editor Session]\nFile0001=/old/one\nFile0009=/old/nine\nSearch String=old\n");
    Settings settings;
    settings.Load(path_);
    ASSERT_TRUE(settings.undoAvailable_);

    FakeEditor editor;
    editor.Add("/a/one", {12, 3, 0, 0});
    // An unnamed buffer still takes a number, with an empty name, so the file numbers stay equal
    // to the buffer indexes and Default Buffer=3 names the right one.
    editor.Add(nullptr, {1, 0, 0, 0});  // filled from standard input
    editor.Add("/c/three file", {100, 20, 90, 8});
    settings.defaultBuffer_ = 3;
    settings.SaveSession(editor);
    settings.searchString_ = "  find ";
    settings.translateString_ = "repl";
    settings.caseSensitiveSearch_ = false;
    settings.regularExpressionSearch_ = true;
    settings.Save();

    EXPECT_EQ(Get(), options +
                         "[Editor Session]\n"
                         "File0001=/a/one\n"
                         "File0001 Pos=12 3 0 0\n"
                         "File0002=\n"
                         "File0002 Pos=1 0 0 0\n"
                         "File0003=/c/three file\n"
                         "File0003 Pos=100 20 90 8\n"
                         "Default Buffer=3\n"
                         "Search String=\"  find \"\n"
                         "Translate String=repl\n"
                         "Case Sensitive Search=0\n"
                         "Regular Expression Search=1\n");

    // What was saved comes back.
    Settings again;
    again.Load(path_);
    EXPECT_EQ(again.searchString_, "  find ");
    EXPECT_EQ(again.translateString_, "repl");
    EXPECT_FALSE(again.caseSensitiveSearch_);
    EXPECT_EQ(again.lineEnds_, LineEndCRLF);
    EXPECT_TRUE(again.regularExpressionSearch_);
    FakeEditor restored;
    again.RestoreSession(restored);
    ASSERT_EQ(restored.BufferCount(), 2) << "the unnamed buffer ends the session";
    EXPECT_EQ(restored.Name(1), "/a/one");
    EXPECT_EQ(restored.positions_[1], (Position{12, 3, 0, 0}));
    EXPECT_EQ(again.defaultBuffer_, 3);
}

TEST_F(SettingsTest, NoWriteWithoutSave) {
    const std::string text = "[Editor Settings]\r\nUndo Available=5\r\n[Editor Session]\r\nSearch String=x\r\n";
    Put(text);
    {
        // The inner block ends the object's life before the file is compared, so a write from the
        // destructor would show as well.
        Settings settings;
        settings.Load(path_);
        FakeEditor editor;
        settings.RestoreSession(editor);
        settings.searchString_ = "changed";
    }
    EXPECT_EQ(Get(), text);

    // Save adds the session strings and leaves every other byte.
    Settings settings;
    settings.Load(path_);
    settings.Save();
    // Search String already has the value x and stays; the three missing keys are appended with
    // the CR LF of the file.
    EXPECT_EQ(Get(), text + "Translate String=\r\nCase Sensitive Search=1\r\nRegular Expression Search=0\r\n");
}

TEST_F(SettingsTest, AnIniFileThatCannotBeWrittenIsRecordedOnceWithItsReason) {
    struct Case {
        const char* name;
        bool directory;  // the INI file became a directory
        const char* reason;
    };
    const Case cases[] = {
        {"became a directory", true, "Is a directory"},
        {"its directory went away", false, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(root_ + "/sub");
        const std::string path = root_ + "/sub/k.ini";
        std::ofstream(path) << "[Editor Settings]\n";
        Settings settings;
        // Load runs while the file is still good; the path is spoilt afterwards, so that writing
        // is the step that fails.
        settings.Load(path);
        if (c.directory) {
            fs::remove(path);
            fs::create_directories(path);
        } else {
            fs::remove_all(root_ + "/sub");
        }
        FakeEditor editor;
        editor.Add("/a/one", {});
        // The record does not belong to one Settings object, so it must be empty before the writes
        // of this case.
        EXPECT_EQ(TakeIniWriteFailure(), "");
        settings.SaveSession(editor);
        settings.Save();
        EXPECT_EQ(TakeIniWriteFailure(), "Cannot write " + path + ": " + c.reason + ".") << "the first failure, once";
        EXPECT_EQ(TakeIniWriteFailure(), "");
        // Without this the second case would find k.ini still a directory and could not write its
        // starting file.
        fs::remove_all(root_ + "/sub");
    }

    // A write that succeeds records nothing.
    Put("");
    Settings settings;
    settings.Load(path_);
    settings.Save();
    EXPECT_EQ(TakeIniWriteFailure(), "");
}

}  // namespace

// Syntax Limit is a number with an optional unit in upper or lower case, with or without a B after
// the letter, and counts in steps of 1024: "16 MB" and "16m" are both 16 << 20 = 16777216 bytes. A
// unit without a number, a minus sign or an unknown unit such as TB makes Load throw.
TEST_F(SettingsTest, SyntaxKeysAndColours) {
    struct Case {
        const char* limit;
        bool accepted;
        uint64_t bytes;
    };
    // The size is bounded too: 1024 GB would be 2^40 bytes and is refused, while 2G, which is
    // 2^31, passes. The number of twenty nines does not fit into 64 bits and must be refused, not
    // wrapped.
    static const Case cases[] = {
        {"1000", true, 1000},
        {"16 MB", true, 16u << 20},
        {"16m", true, 16u << 20},
        {"512 KB", true, 512u << 10},
        {"2G", true, uint64_t{2} << 30},
        {" 7 b ", true, 7},
        {"0", true, 0},
        {"", false, 0},
        {"MB", false, 0},
        {"-1", false, 0},
        {"16 TB", false, 0},
        {"1024 GB", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        Put(std::string("[Editor Settings]\nSyntax=0\nSyntax Limit=") + c.limit +
            "\n[Syntax Colours]\nkeyword=bright red\nstring.special = bold\n");
        Settings settings;
        EXPECT_TRUE(settings.syntax_);
        EXPECT_EQ(settings.syntaxLimit_, 16u << 20);
        if (!c.accepted) {
            try {
                settings.Load(path_);
                ADD_FAILURE() << "no error";
            } catch (const InvalidParamException& e) {
                EXPECT_EQ(e.GetText(), "Settings::Load: Editor Settings/Syntax Limit");
            }
            continue;
        }
        settings.Load(path_);
        EXPECT_FALSE(settings.syntax_);
        EXPECT_EQ(settings.syntaxLimit_, c.bytes);
        // The colours come as pairs in file order, key and value as plain text, with the blanks
        // around the equals sign trimmed.
        ASSERT_EQ(settings.syntaxColours_.size(), 2u);
        EXPECT_EQ(settings.syntaxColours_[0], std::make_pair(std::string("keyword"), std::string("bright red")));
        EXPECT_EQ(settings.syntaxColours_[1].first, "string.special");
        settings.Reset();
        EXPECT_TRUE(settings.syntax_);
        EXPECT_EQ(settings.syntaxLimit_, 16u << 20);
        EXPECT_TRUE(settings.syntaxColours_.empty());
    }
}
