/*
 * Runs the INI code at two levels: an IniFile object that works on text in memory, and the
 * path-based ReadIniInt, ReadIniString and WriteIniString on a real file. The in-memory tests feed
 * a text through SetText and look up entries, or change them and compare the whole of GetText, so
 * that lines which should stay are checked byte for byte. The file tests share a scratch directory
 * and also look at inode, mode bits and directory listing. Their steps build on the file that
 * earlier steps left, so their order matters.
 */
#include "config/Ini.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "support/Files.h"
#include "support/ScratchDirectory.h"

namespace fs = std::filesystem;

namespace {

// ScratchDirectory is a base class, so it is complete before root_ and path_ are initialised from
// it. path_ is just a name until a test or the tested code makes the file.
class IniFileTest : public ::testing::Test, public ScratchDirectory {
protected:
    IniFileTest() : ScratchDirectory("k-ini") {}

    void Put(const std::string& text) const { support::WriteFile(path_, text); }
    std::string Get() const { return support::ReadFile(path_); }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root_))
            names.push_back(entry.path().filename().string());
        return names;
    }

    const std::string root_ = dir_.string();
    const std::string path_ = Path("k.ini");
};

TEST(IniTest, Reading) {
    // Quotes come off a value when the same mark stands at both ends, and one pair at most:
    // Doubled loses its outer pair and keeps the inner one, Mixed keeps both marks, and the single
    // mark of Lone cannot serve as both ends. A line splits at its first equals sign, so Equals
    // gives a=b.
    const std::string text =
        "Stray=before any section\n"
        "; a comment\n"
        "[First]\n"
        "Key = plain value \n"
        "key=second of the same name\n"
        "Quoted=\"  kept blanks  \"\n"
        "Single='one'\n"
        "Mixed=\"one'\n"
        "Doubled=\"\"inner\"\"\n"
        "Lone=\"\n"
        "Empty=\n"
        "Equals=a=b\n"
        "no equals sign here\n"
        "  [ Second ]  \n"
        "Other=2\n"
        "[first]\n"
        "Later=in the repeated section\n";
    struct Case {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"First", "Key", "plain value"},
        {"FIRST", "KEY", "plain value"},
        {"First", "Quoted", "  kept blanks  "},
        {"First", "Single", "one"},
        {"First", "Mixed", "\"one'"},
        {"First", "Doubled", "\"inner\""},
        {"First", "Lone", "\""},
        {"First", "Empty", ""},
        {"First", "Equals", "a=b"},
        {"Second", "Other", "2"},
        // The first section of a name hides a later one.
        {"First", "Later", std::nullopt},
        {"First", "Other", std::nullopt},
        {"First", "Stray", std::nullopt},
        {"First", "no equals sign here", std::nullopt},
        {"Missing", "Key", std::nullopt},
    };
    for (const char* lineEnd : {"\n", "\r\n"}) {
        IniFile ini;
        std::string converted;
        for (char c : text)
            converted += c == '\n' ? std::string(lineEnd) : std::string(1, c);
        ini.SetText(converted);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.section) + "/" + c.key + (lineEnd[0] == '\r' ? " CRLF" : " LF"));
            EXPECT_EQ(ini.GetString(c.section, c.key), c.value);
        }
    }
}

TEST(IniTest, Integers) {
    struct Case {
        const char* text;
        int value;
    };
    // After an optional sign, reading stops at the first character that is not a digit: 0x10 gives
    // 0 because it stops at the x. The value wraps at 32 bits instead of sticking at the limit:
    // 4294967297 is 2^32 + 1 and gives 1.
    static const Case cases[] = {
        {"12", 12}, {"0", 0},    {"12abc", 12}, {"abc", 0}, {"", 0},           {"-3", -3},
        {"+5", 5},  {"0x10", 0}, {"1 2", 1},    {"007", 7}, {"4294967297", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseIniInt(c.text), c.value);
    }
}

TEST(IniTest, Writing) {
    // "set S K V", "delete-key S K", "delete-section S" applied to `before`.
    struct Case {
        const char* name;
        std::string before;
        // Must return true for the case to pass, so cases that expect a refusal negate the result
        // of the call.
        std::function<bool(IniFile&)> change;
        std::string after;
    };
    // A changed line is built anew from the key as the file spells it and the new value; the text
    // after the semicolon goes too, since it is part of the old value. A new key goes below the
    // last line of its section that is not blank, and a comment counts as such a line, so New=v
    // follows the note.
    const Case cases[] = {
        {"existing key: only its line changes, spelling kept",
         "; keep me\n[A]\nfirst=1\n  Key = old ; not a comment\nlast=3\n\n[B]\nKey=b\n",
         [](IniFile& ini) { return ini.SetString("a", "KEY", "new"); },
         "; keep me\n[A]\nfirst=1\nKey=new\nlast=3\n\n[B]\nKey=b\n"},
        {"new key after the section's last entry, before blank lines", "[A]\nx=1\n; note\n\n\n[B]\ny=2\n",
         [](IniFile& ini) { return ini.SetString("A", "New", "v"); }, "[A]\nx=1\n; note\nNew=v\n\n\n[B]\ny=2\n"},
        {"new key in an empty last section", "[A]\n", [](IniFile& ini) { return ini.SetString("A", "k", "v"); },
         "[A]\nk=v\n"},
        {"new section at the end, set off by a blank line", "[A]\nx=1\n",
         [](IniFile& ini) { return ini.SetString("B", "k", "v"); }, "[A]\nx=1\n\n[B]\nk=v\n"},
        {"new section in an empty file", "", [](IniFile& ini) { return ini.SetString("B", "k", "v"); }, "[B]\nk=v\n"},
        {"CR LF file: new lines take CR LF", "[A]\r\nx=1\r\n",
         [](IniFile& ini) { return ini.SetString("A", "y", "2") && ini.SetString("C", "z", "3"); },
         "[A]\r\nx=1\r\ny=2\r\n\r\n[C]\r\nz=3\r\n"},
        {"last line without a line end", "[A]\nx=1", [](IniFile& ini) { return ini.SetString("A", "y", "2"); },
         "[A]\nx=1\ny=2\n"},
        {"unchanged last line keeps its missing line end", "[A]\nx=1\n[B]\ny=2",
         [](IniFile& ini) { return ini.SetString("A", "x", "9"); }, "[A]\nx=9\n[B]\ny=2"},
        {"only the first of two same sections is written", "[A]\nx=1\n[a]\nx=2\n",
         [](IniFile& ini) { return ini.SetString("A", "x", "3"); }, "[A]\nx=3\n[a]\nx=2\n"},
        {"delete a section: header and everything to the next", "top\n[A]\nx=1\n; c\n\n[B]\ny=2\n[A]\nz=3\n",
         [](IniFile& ini) { return ini.DeleteSection("a"); }, "top\n[B]\ny=2\n[A]\nz=3\n"},
        {"delete a key", "[A]\nx=1\ny=2\n", [](IniFile& ini) { return ini.DeleteKey("A", "X"); }, "[A]\ny=2\n"},
        {"deleting what is missing fails and changes nothing", "[A]\nx=1\n",
         [](IniFile& ini) { return !ini.DeleteKey("A", "q") && !ini.DeleteSection("Q"); }, "[A]\nx=1\n"},
        {"values that trimming or unquoting would change are quoted", "[A]\n",
         [](IniFile& ini) {
             // Blanks at either end would be trimmed on reading and the pair around q taken off,
             // so these three get double quotes. A blank inside and an empty value survive as they
             // are.
             return ini.SetString("A", "a", " lead") && ini.SetString("A", "b", "trail ") &&
                    ini.SetString("A", "c", "'q'") && ini.SetString("A", "d", "in side") && ini.SetString("A", "e", "");
         },
         "[A]\na=\" lead\"\nb=\"trail \"\nc=\"'q'\"\nd=in side\ne=\n"},
        {"line breaks are refused, nothing changes", "[A]\nx=1\n",
         [](IniFile& ini) {
             // Written as it stands, the first value would open a section of its own in the file,
             // and the key a=b would read back as key a with value b=1.
             return !ini.SetString("A", "x", "1\n[Editor Settings]\nTab Width=0") && !ini.SetString("A", "y\r", "1") &&
                    !ini.SetString("A\n", "y", "1") && !ini.SetString("A", "", "1") && !ini.SetString("A", "a=b", "1");
         },
         "[A]\nx=1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IniFile ini;
        ini.SetText(c.before);
        EXPECT_TRUE(c.change(ini));
        EXPECT_EQ(ini.GetText(), c.after);
    }
}

TEST(IniTest, WrittenValuesReadBack) {
    IniFile ini;
    for (const char* value : {"", " ", "  two  ", "\"", "\"\"", "'x'", "\"x\"", "a=b", "; x", "[x]", "\t"}) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(ini.SetString("S", "K", value));
        // Reading goes through a fresh object, so the value has to survive as text: a bare ""
        // would come back empty if it were not quoted again.
        IniFile reread;
        reread.SetText(ini.GetText());
        EXPECT_EQ(reread.GetString("S", "K"), std::optional<std::string>(value));
    }
}

TEST_F(IniFileTest, FileFunctions) {
    // A missing file reads as defaults and is made by the first write.
    EXPECT_EQ(ReadIniInt(path_, "S", "n", 42), 42);
    EXPECT_EQ(ReadIniString(path_, "S", "s", "dflt", 81), "dflt");
    // A null key stands for the whole section, a null value with a key for that one entry. Having
    // nothing to delete in a missing file counts as success.
    EXPECT_TRUE(WriteIniString(path_, "S", nullptr, nullptr));
    EXPECT_FALSE(fs::exists(path_)) << "deleting from a missing file made one";
    ASSERT_TRUE(WriteIniString(path_, "S", "n", "abc"));
    EXPECT_EQ(Get(), "[S]\nn=abc\n");
    struct stat made {};
    ASSERT_EQ(stat(path_.c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 0777, 0600u) << "a session is private, whatever the umask";
    // The default is for a missing key. This key is there, but abc holds no digits, so the result
    // is 0 and not 42.
    EXPECT_EQ(ReadIniInt(path_, "s", "N", 42), 0);
    EXPECT_EQ(ReadIniInt(path_, "S", "other", 42), 42);

    ASSERT_TRUE(WriteIniString(path_, "S", "s", "0123456789"));
    // The last argument counts a closing null, as a C buffer size does: 5 leaves room for four
    // characters and 1 for none.
    EXPECT_EQ(ReadIniString(path_, "S", "s", "", 5), "0123");
    EXPECT_EQ(ReadIniString(path_, "S", "s", "", 1), "");
    ASSERT_TRUE(WriteIniString(path_, "S", "s", nullptr));
    EXPECT_EQ(Get(), "[S]\nn=abc\n");
    ASSERT_TRUE(WriteIniString(path_, "S", nullptr, nullptr));
    EXPECT_EQ(Get(), "");
    EXPECT_EQ(Entries(), std::vector<std::string>{"k.ini"});
}

TEST_F(IniFileTest, RewriteReplacesTheFileAndKeepsItsPermissions) {
    Put("[S]\r\nn=1\r\n");
    // 0604 is not the 0600 that a new file gets, so finding it after the rewrite shows that the
    // mode was carried over from the old file.
    ASSERT_EQ(chmod(path_.c_str(), 0604), 0);
    struct stat before {};
    ASSERT_EQ(stat(path_.c_str(), &before), 0);

    // Writing the value the file already holds does not touch it.
    ASSERT_TRUE(WriteIniString(path_, "s", "N", "1"));
    struct stat same {};
    ASSERT_EQ(stat(path_.c_str(), &same), 0);
    EXPECT_EQ(same.st_ino, before.st_ino);

    ASSERT_TRUE(WriteIniString(path_, "S", "n", "2"));
    struct stat after {};
    ASSERT_EQ(stat(path_.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "the file was written in place";
    EXPECT_EQ(after.st_mode & 07777, 0604u);
    EXPECT_EQ(Get(), "[S]\r\nn=2\r\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"k.ini"});
}

TEST_F(IniFileTest, UnreadableFileIsNotReplaced) {
    // A directory in the file's place makes reading fail even for root, whom permission bits would
    // not stop. Writing must then fail too, or content that could not be read would be lost.
    fs::create_directory(path_);
    IniFile ini;
    EXPECT_FALSE(ini.Load(path_));
    EXPECT_FALSE(WriteIniString(path_, "S", "n", "1"));
    EXPECT_TRUE(fs::is_directory(path_));
    EXPECT_EQ(ReadIniInt(path_, "S", "n", 7), 7);
}

}  // namespace
