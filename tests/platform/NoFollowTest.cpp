// Files that others may plant links at: the safe save's temporary file is a
// fresh regular file that no symbolic link leads to, and helper programs get
// their arguments as they are, never through a shell.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/ChildProcess.h"
#include "platform/SafeSave.h"
#include "platform/SystemClipboard.h"
#include "support/Files.h"
#include "support/ScratchDirectory.h"

namespace {

namespace fs = std::filesystem;

using support::ReadFile;
using support::WriteFile;

class NoFollowTest : public ::testing::Test, public ScratchDirectory {
protected:
    NoFollowTest() : ScratchDirectory("k-nofollow") {}

    std::string PathOf(const std::string& name) const { return Path(name); }
};

// Where the descriptor leads, through /proc.
std::string NameOf(int fd) {
    // With an error_code the call does not throw: a descriptor that is not open gives an empty
    // name.
    std::error_code error;
    return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
}

TEST_F(NoFollowTest, TheTemporaryFileIsAFreshRegularFileBesideTheTargetThatNoLinkReaches) {
    const std::string victim = PathOf("victim");
    WriteFile(victim, "precious");
    // Links planted at every name a careless save might pick.
    for (const char* name : {".a.txt.tmp", ".a.txt.XXXXXX", "a.txt.tmp", "a.txt~", ".a.txt", "a.txt.new"})
        fs::create_symlink(victim, dir_ / name);
    WriteFile(PathOf("a.txt"), "old");

    // Only the first round finds "old" in a.txt; each later one replaces the result of the round
    // before.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::string seen;
        bool checked = false;
        ASSERT_TRUE(SaveFileSafely(PathOf("a.txt"), [&](int fd) {
            struct stat byDescriptor;
            struct stat byName;
            // The checks run inside the callback because the temporary name lasts only until the
            // rename.
            seen = NameOf(fd);
            // lstat does not follow links, so equal inode numbers mean that the name itself is the
            // open file. Had the save gone through a planted link, the descriptor would lead to
            // the victim, whose size is 8 unless it had been cut.
            checked = fstat(fd, &byDescriptor) == 0 && S_ISREG(byDescriptor.st_mode) && byDescriptor.st_nlink == 1 &&
                      byDescriptor.st_size == 0 && lstat(seen.c_str(), &byName) == 0 && S_ISREG(byName.st_mode) &&
                      byName.st_ino == byDescriptor.st_ino;
            return write(fd, "new", 3) == 3;
        }));
        EXPECT_TRUE(checked) << seen;
        // The kernel reports a resolved path and the comparison is by text, so this relies on dir_
        // having no symbolic link in it.
        EXPECT_EQ(fs::path(seen).parent_path(), dir_);
        EXPECT_NE(fs::path(seen).filename(), "a.txt") << "the target is replaced, not written";
        EXPECT_FALSE(fs::exists(seen)) << "the temporary name is gone after the rename";
    }
    EXPECT_EQ(ReadFile(PathOf("a.txt")), "new");
    EXPECT_EQ(ReadFile(victim), "precious");
    EXPECT_TRUE(fs::is_symlink(dir_ / ".a.txt.tmp")) << "planted links are left alone";
}

TEST_F(NoFollowTest, TheClipboardFileIsNotWrittenThroughALinkPlantedAtItsTemporaryName) {
    const std::string victim = PathOf("victim");
    WriteFile(victim, "precious");
    fs::create_directories(dir_ / "k");
    const fs::path temporary = dir_ / "k" / ("clipboard.tmp" + std::to_string(getpid()));
    fs::create_symlink(victim, temporary);
    // Only XDG_STATE_HOME has a value here, which puts the clipboard file under dir_/k and not
    // among the user's own files.
    SystemClipboard clipboard([this](const std::string& name) -> std::optional<std::string> {
        if (name == "XDG_STATE_HOME")
            return dir_.string();
        return std::nullopt;
    });
    ASSERT_TRUE(clipboard.Copy("copied"));
    EXPECT_EQ(ReadFile(victim), "precious");
    EXPECT_EQ(ReadFile((dir_ / "k" / "clipboard").string()), "copied");
    // symlink_status looks at the name itself. The planted link must be gone, which also shows
    // that the name built above is the one the clipboard works with.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
}

TEST_F(NoFollowTest, HelperArgumentsReachTheProgramUnchangedWithoutAShell) {
    const std::string marker = PathOf("ran");
    ChildOptions options;
    options.captureOutput = true;
    // Three ways to make a shell run touch, and a star for it to expand. A shell on the way would
    // create the marker or change the text.
    const std::string hostile = "$(touch " + marker + "); `touch " + marker + "` | touch " + marker + " && *";
    // The "%s" format adds no newline, so the output can be compared with the argument byte for
    // byte.
    ChildResult result = RunChild({"printf", "%s", hostile}, options);
    ASSERT_TRUE(result.Succeeded());
    EXPECT_EQ(result.output, hostile);
    EXPECT_FALSE(fs::exists(marker));

    // A program name with shell syntax is looked for as a name, not run.
    ChildResult odd = RunChild({"true; touch " + marker}, options);
    EXPECT_FALSE(odd.started);
    EXPECT_FALSE(fs::exists(marker));
}

}  // namespace
