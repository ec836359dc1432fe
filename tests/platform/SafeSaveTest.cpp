#include "platform/SafeSave.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool WriteText(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put <= 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

std::function<bool(int)> Writes(const std::string& text)
{
    return [text](int fd) { return WriteText(fd, text); };
}

class SafeSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/k-save-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root_ = name;
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string Path(const std::string& name) const { return root_ + "/" + name; }

    static void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    static std::string Get(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static struct stat Stat(const std::string& path)
    {
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
        return st;
    }

    // The names in the directory, so that a stray temporary file shows.
    std::vector<std::string> Entries(const std::string& directory = {}) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory.empty() ? root_ : directory))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string root_;
};

TEST_F(SafeSaveTest, NewFileTakesTheUmask)
{
    for (mode_t mask : {mode_t(022), mode_t(077), mode_t(0)}) {
        SCOPED_TRACE(mask);
        mode_t old = umask(mask);
        std::string path = Path("new" + std::to_string(mask));
        bool saved = SaveFileSafely(path, Writes("hello\n"));
        umask(old);
        ASSERT_TRUE(saved);
        EXPECT_EQ(Get(path), "hello\n");
        EXPECT_EQ(Stat(path).st_mode & 07777, 0666 & ~mask);
    }
}

TEST_F(SafeSaveTest, ReplacesByRenameKeepingPermissions)
{
    std::string path = Path("file");
    Put(path, "old contents that are longer than the new ones\n");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ino_t before = Stat(path).st_ino;

    ASSERT_TRUE(SaveFileSafely(path, Writes("new\n")));
    EXPECT_EQ(Get(path), "new\n");
    struct stat st = Stat(path);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_NE(st.st_ino, before);
    EXPECT_EQ(Entries(), std::vector<std::string>{"file"});
}

TEST_F(SafeSaveTest, RelativeNameAndEmptyContents)
{
    fs::path old = fs::current_path();
    fs::current_path(root_);
    Put("rel", "something");
    bool saved = SaveFileSafely("rel", Writes(""));
    fs::current_path(old);
    ASSERT_TRUE(saved);
    EXPECT_EQ(Get(Path("rel")), "");
    EXPECT_EQ(Entries(), std::vector<std::string>{"rel"});
}

TEST_F(SafeSaveTest, FollowsSymbolicLinks)
{
    fs::create_directory(Path("real"));
    Put(Path("real/target"), "old");
    // A relative link in another directory, reached through a second link.
    fs::create_symlink("real/target", Path("link"));
    fs::create_symlink("link", Path("link2"));

    ASSERT_TRUE(SaveFileSafely(Path("link2"), Writes("new")));
    EXPECT_TRUE(fs::is_symlink(Path("link")));
    EXPECT_TRUE(fs::is_symlink(Path("link2")));
    EXPECT_EQ(Get(Path("real/target")), "new");
    EXPECT_EQ(Entries(Path("real")), std::vector<std::string>{"target"});

    // A link to a file not there yet creates that file.
    fs::create_symlink("real/later", Path("dangling"));
    ASSERT_TRUE(SaveFileSafely(Path("dangling"), Writes("made")));
    EXPECT_TRUE(fs::is_symlink(Path("dangling")));
    EXPECT_EQ(Get(Path("real/later")), "made");
}

TEST_F(SafeSaveTest, HardLinkedFileIsWrittenInPlace)
{
    std::string path = Path("one");
    Put(path, "old contents, longer than the new\n");
    ASSERT_EQ(link(path.c_str(), Path("two").c_str()), 0);
    ino_t before = Stat(path).st_ino;

    ASSERT_TRUE(SaveFileSafely(path, Writes("new\n")));
    EXPECT_EQ(Get(path), "new\n");
    EXPECT_EQ(Get(Path("two")), "new\n");
    EXPECT_EQ(Stat(path).st_ino, before);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"one", "two"}));
}

TEST_F(SafeSaveTest, LongestNameStillSavedByRename)
{
    std::string path = Path(std::string(NAME_MAX, 'n'));
    Put(path, "old");
    ino_t before = Stat(path).st_ino;
    ASSERT_TRUE(SaveFileSafely(path, Writes("new")));
    EXPECT_EQ(Get(path), "new");
    EXPECT_NE(Stat(path).st_ino, before);
    EXPECT_EQ(Entries().size(), 1u);
}

TEST_F(SafeSaveTest, FailuresKeepTheOldFile)
{
    std::string path = Path("file");
    Put(path, "old\n");

    EXPECT_FALSE(SaveFileSafely(path, [](int fd) { return WriteText(fd, "partial") && false; }));
    EXPECT_EQ(Get(path), "old\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"file"});

    EXPECT_THROW(SaveFileSafely(path, [](int) -> bool { throw std::runtime_error("out of memory"); }),
                 std::runtime_error);
    EXPECT_EQ(Get(path), "old\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"file"});
}

TEST_F(SafeSaveTest, UnusableTargetsFail)
{
    fs::create_directory(Path("dir"));
    int calls = 0;
    auto counting = [&calls](int) { ++calls; return true; };
    EXPECT_FALSE(SaveFileSafely(Path("dir"), counting));
    EXPECT_FALSE(SaveFileSafely(Path("missing/file"), counting));
    EXPECT_FALSE(SaveFileSafely("", counting));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(fs::is_directory(Path("dir")));
}

// A write that fails part way (the file size limit stands in for a full
// disk) reports failure and leaves the old file byte for byte as it was.
TEST_F(SafeSaveTest, WriteFailingPartWayLeavesOldFileIntact)
{
    std::string path = Path("file");
    std::string old;
    for (int i = 0; i < 200; ++i)
        old += "old line " + std::to_string(i) + "\r\n";
    Put(path, old);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        bool saved = SaveFileSafely(path, Writes(std::string(1 << 20, 'x')));
        _exit(saved ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed save was reported as success";
    EXPECT_EQ(Get(path), old);
    EXPECT_EQ(Stat(path).st_mode & 07777, 0600u);
    EXPECT_EQ(Entries(), std::vector<std::string>{"file"});
}

}  // namespace
