/*
 * Checks the functions that resolve, test, complete and expand file names, mostly with tables of a
 * name and its expected result. The fixture makes a scratch directory the current one, so relative
 * names resolve inside it and can be compared with absolute ones built from root_. Files and
 * directories a table relies on are made at the start of its test. The last test needs no files:
 * it checks how control characters are replaced in text to be shown.
 */
#include "platform/FileNames.h"

#include "support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A fresh directory, made the current one for the test's duration.
class FileNamesTest : public ::testing::Test, public ScratchDirectory {
protected:
    FileNamesTest() : ScratchDirectory("k-names") {}
    void SetUp() override {
        // The current directory belongs to the whole process, so the old one is kept for TearDown
        // to put back; otherwise later tests would run in this one.
        old_ = fs::current_path();
        fs::current_path(root_);
    }
    void TearDown() override { fs::current_path(old_); }

    void File(const std::string& name) { std::ofstream(root_ + "/" + name) << "x"; }
    void Directory(const std::string& name) { fs::create_directories(root_ + "/" + name); }

    const std::string root_ = dir_.string();  // absolute, no trailing "/"
    fs::path old_;
};

// Folds the length and the result into one string for the table. A returned length must equal the
// result's size; 0 means failure and gives "<fail>", which no absolute path can equal.
std::string Full(const std::string& name) {
    std::string result = "unchanged";
    size_t length = FullPathName(name, result);
    EXPECT_EQ(length, length == 0 ? 0 : result.size());
    return length == 0 ? "<fail>" : result;
}

TEST_F(FileNamesTest, FullPathNameResolvesTheDirectoryAsTheFileSystemDoes) {
    Directory("real/inner");
    fs::create_directory_symlink(root_ + "/real/inner", root_ + "/link");
    std::string parent = fs::path(root_).parent_path().string();
    struct Case {
        std::string name;
        std::string expected;
    };
    // Missing directories are no error: "a" is never made, yet "./a/../b" resolves to "b". A
    // trailing "/" is kept, and it also makes a link in the last place be followed. PATH_MAX
    // counts the closing NUL, so a name of that many bytes is too long even before the directory
    // is put in front.
    const Case cases[] = {
        {"a", root_ + "/a"},
        {"./a/../b", root_ + "/b"},
        {"a//b/", root_ + "/a/b/"},
        {"a/.", root_ + "/a"},
        {".", root_},
        {"..", parent},
        {"/", "/"},
        {"/..", "/"},
        {"//x///y/../z", "/x/z"},
        {"/a/./b/../c", "/a/c"},
        // ".." after a link is the parent of the link's target, as for
        // open(2); a link in the last component stays as it is.
        {"link/..", root_ + "/real"},
        {"link/../f.txt", root_ + "/real/f.txt"},
        {"link/f.txt", root_ + "/real/inner/f.txt"},
        {"link", root_ + "/link"},
        {"link/", root_ + "/real/inner/"},
        {"missing/dir/file", root_ + "/missing/dir/file"},
        {"", "<fail>"},
        {std::string(PATH_MAX, 'n'), "<fail>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 40));
        EXPECT_EQ(Full(c.name), c.expected);
    }
}

// Full hides the result when the call fails, so the promise that it stays untouched is tested
// here.
TEST_F(FileNamesTest, FullPathNameFailureLeavesResultAlone) {
    std::string result = "unchanged";
    EXPECT_EQ(FullPathName("", result), 0u);
    EXPECT_EQ(result, "unchanged");
}

TEST_F(FileNamesTest, ProgramDirectoryHoldsTheRunningProgram) {
    std::string directory = ProgramDirectory();
    ASSERT_FALSE(directory.empty());
    EXPECT_EQ(directory.front(), '/');
    EXPECT_EQ(directory.back(), '/');
    std::string self = fs::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(self.substr(0, directory.size()), directory);
    // The prefix check alone would also accept an ancestor such as "/". Finding no further "/"
    // after the directory shows that it is the one directly holding the program.
    EXPECT_EQ(self.find('/', directory.size()), std::string::npos);
}

TEST_F(FileNamesTest, NameTests) {
    File("file");
    Directory("dir");
    struct Case {
        std::string name;
        bool valid;
        bool exists;
    };
    // A valid name need not exist, but its directory must, and the name itself must not be a
    // directory. So "new" is valid and missing, "dir" fails both tests although it is there, and
    // "file/x" fails because "file" is no directory.
    const Case cases[] = {
        {"file", true, true},     {root_ + "/file", true, true}, {"new", true, false},
        {"dir/new", true, false}, {"missing/new", false, false}, {"dir", false, false},
        {"dir/", false, false},   {"file/x", false, false},      {"new/", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsValidFileName(c.name), c.valid);
        EXPECT_EQ(FileExists(c.name), c.exists);
    }
}

TEST_F(FileNamesTest, CompleteFileName) {
    File("alpha.txt");
    File("beta1");
    File("beta2");
    Directory("sub/deep");
    Directory("empty");
    struct Case {
        std::string name;
        std::optional<std::string> expected;
    };
    // A name completes only when exactly one entry matches: "al" finds "alpha.txt", but "be" fits
    // both "beta1" and "beta2" and gives nothing. Wildcards follow the same rule, and results are
    // full paths even for relative input.
    const Case cases[] = {
        {"al", root_ + "/alpha.txt"},
        {root_ + "/al", root_ + "/alpha.txt"},
        {"alpha.txt", root_ + "/alpha.txt"},
        {"sub/../al", root_ + "/alpha.txt"},
        // A single directory completes with its "/", so that a second Tab goes inside.
        {"su", root_ + "/sub/"},
        {"sub/", root_ + "/sub/deep/"},
        {"al?ha", root_ + "/alpha.txt"},
        {"*.txt", root_ + "/alpha.txt"},
        {"*2", root_ + "/beta2"},
        {"be", std::nullopt},
        {"zz", std::nullopt},
        {"empty/", std::nullopt},
        {"missing/a", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CompleteFileName(c.name), c.expected);
    }
}

// With an empty name the sole entry comes back without the directory in front, unlike the full
// paths above. The directory goes from no entry to one to two, and only the middle state
// completes.
TEST_F(FileNamesTest, CompleteEmptyNameGivesBareEntry) {
    EXPECT_EQ(CompleteFileName(""), std::nullopt);
    File("only");
    EXPECT_EQ(CompleteFileName(""), std::optional<std::string>("only"));
    File("other");
    EXPECT_EQ(CompleteFileName(""), std::nullopt);
}

TEST_F(FileNamesTest, ExpandWildcards) {
    // The files are made out of order so that the sorting of the results shows.
    for (const char* name : {"c.txt", "a.txt", "b.log", "b.txt"})
        File(name);
    // This directory's name matches "*.txt", so its absence from the first result shows that
    // directories are left out.
    Directory("d.txt");
    Directory("dirs/one");
    Directory("dirs/two");
    using Names = std::vector<std::string>;
    struct Case {
        std::string pattern;
        std::optional<Names> expected;
    };
    // Results keep the directory part as it was typed, "./" included. No value means that nothing
    // matched at all.
    const Case cases[] = {
        {"*.txt", Names{"a.txt", "b.txt", "c.txt"}},
        {root_ + "/*.txt", Names{root_ + "/a.txt", root_ + "/b.txt", root_ + "/c.txt"}},
        {"./b.*", Names{"./b.log", "./b.txt"}},
        {"?.log", Names{"b.log"}},
        {"[ab].txt", Names{"a.txt", "b.txt"}},
        {"a.txt", Names{"a.txt"}},
        {"*", Names{"a.txt", "b.log", "b.txt", "c.txt"}},
        // Only directories match: an empty list, not none.
        {"d*", Names{}},
        {"dirs/*", Names{}},
        {"nothere", std::nullopt},
        {"*.md", std::nullopt},
        {"missing/*", std::nullopt},
        {"dirs/", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(ExpandWildcards(c.pattern), c.expected);
    }
}

}  // namespace

#include "platform/PrintableText.h"

namespace {

TEST(PrintableTextTest, ControlsOfEveryKindBecomeQuestionMarks) {
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    // Each control gives one question mark, so the two bytes C2 9B, one character in UTF-8, become
    // a single "?". Some literals are split because a hex escape takes all hex digits after it:
    // unsplit, "\x9b" would swallow the "31" of "31m".
    const Case cases[] = {
        {"plain and UTF-8 letters", "caf\xc3\xa9.txt", "caf\xc3\xa9.txt"},
        {"C0 and DEL", "a\x1b[2J\x07\x7f", "a?[2J??"},
        {"raw C1",
         "a\x9b"
         "31m",
         "a?31m"},
        {"C1 in UTF-8",
         "a\xc2\x9b"
         "2J",
         "a?2J"},
        {"a Latin-1 letter stays", "\xe9", "\xe9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PrintableText(c.text), c.shown);
    }
}

}  // namespace
