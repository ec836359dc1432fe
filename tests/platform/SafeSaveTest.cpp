/*
 * Runs SaveFileSafely on real files and checks what is left on disk. The save takes a path and a
 * callback that writes the new text to a descriptor; the text goes to a temporary file that is
 * renamed over the target, or into the target itself where a rename is impossible or would lose
 * something. The tests tell the two apart by the inode number, which changes with a rename and
 * stays when writing in place. Listings of the directory show temporary files left behind. Tests
 * that change the user, the limits or the mounts do so in a forked child, whose exit code carries
 * the verdict.
 */
#include "platform/SafeSave.h"

#include "support/Files.h"
#include "support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/xattr.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// write may take only part of the bytes, so the loop goes on from where it stopped. A result of 0
// counts as failure too, or the loop might never end. An empty text succeeds without any write.
bool WriteText(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put <= 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

// The callback holds its own copy of the text, so it may be called after the argument, often a
// temporary string, is gone.
std::function<bool(int)> Writes(const std::string& text) {
    return [text](int fd) { return WriteText(fd, text); };
}

class SafeSaveTest : public ::testing::Test, public ScratchDirectory {
protected:
    SafeSaveTest() : ScratchDirectory("k-save") {
        // Other users' saves must reach the files.
        chmod(root_.c_str(), 0755);
    }

    static void Put(const std::string& path, const std::string& text) { support::WriteFile(path, text); }
    static std::string Get(const std::string& path) { return support::ReadFile(path); }

    // A failed stat is reported but does not end the test; the caller then gets a structure of
    // zeros.
    static struct stat Stat(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
        return st;
    }

    // The names in the directory, so that a stray temporary file shows.
    std::vector<std::string> Entries(const std::string& directory = {}) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory.empty() ? root_ : directory))
            names.push_back(entry.path().filename().string());
        // The order of a directory is not fixed; sorted names can be compared with a written list.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Set after the ScratchDirectory base is built, since it comes from dir_, and before the
    // constructor's body, which hands it to chmod.
    const std::string root_ = dir_.string();
};

TEST_F(SafeSaveTest, NewFileTakesTheUmask) {
    // A new file gets 0666 without the bits of the mask: 0644 for 022, 0600 for 077 and 0666 for
    // 0. The names use the mask in decimal (new18, new63, new0), so each round creates a file of
    // its own.
    for (mode_t mask : {mode_t(022), mode_t(077), mode_t(0)}) {
        SCOPED_TRACE(mask);
        mode_t old = umask(mask);
        std::string path = Path("new" + std::to_string(mask));
        bool saved = SaveFileSafely(path, Writes("hello\n"));
        // The mask belongs to the whole process, so it is put back before an assertion can leave
        // the test.
        umask(old);
        ASSERT_TRUE(saved);
        EXPECT_EQ(Get(path), "hello\n");
        EXPECT_EQ(Stat(path).st_mode & 07777, 0666 & ~mask);
    }
}

TEST_F(SafeSaveTest, ReplacesByRenameKeepingPermissions) {
    std::string path = Path("file");
    Put(path, "old contents that are longer than the new ones\n");
    // Under the common umask of 022 a new file would get 0644, so 0640 can only come from the old
    // file.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ino_t before = Stat(path).st_ino;

    ASSERT_TRUE(SaveFileSafely(path, Writes("new\n")));
    EXPECT_EQ(Get(path), "new\n");
    struct stat st = Stat(path);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Another inode number shows that a new file took over the name.
    EXPECT_NE(st.st_ino, before);
    EXPECT_EQ(Entries(), std::vector<std::string>{"file"});
}

TEST_F(SafeSaveTest, RelativeNameAndEmptyContents) {
    fs::path old = fs::current_path();
    fs::current_path(root_);
    Put("rel", "something");
    // The name has no directory part, so the temporary file must go to the current directory. The
    // callback writes nothing, yet the old text must be gone. The current directory is
    // process-wide and is restored before the first assertion.
    bool saved = SaveFileSafely("rel", Writes(""));
    fs::current_path(old);
    ASSERT_TRUE(saved);
    EXPECT_EQ(Get(Path("rel")), "");
    EXPECT_EQ(Entries(), std::vector<std::string>{"rel"});
}

TEST_F(SafeSaveTest, FollowsSymbolicLinks) {
    fs::create_directory(Path("real"));
    Put(Path("real/target"), "old");
    // A relative link in another directory, reached through a second link.
    fs::create_symlink("real/target", Path("link"));
    fs::create_symlink("link", Path("link2"));

    // The chain is link2, link, real/target, and the rename has to happen at its end. Renaming
    // over link2 would turn the link into a plain file and leave the old text in real/target.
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

TEST_F(SafeSaveTest, HardLinkedFileIsWrittenInPlace) {
    std::string path = Path("one");
    Put(path, "old contents, longer than the new\n");
    ASSERT_EQ(link(path.c_str(), Path("two").c_str()), 0);
    ino_t before = Stat(path).st_ino;

    // A rename would split the pair: "one" would get a new file while "two" kept the old text.
    // Writing in place must also cut the file, because the new text is shorter than the old.
    ASSERT_TRUE(SaveFileSafely(path, Writes("new\n")));
    EXPECT_EQ(Get(path), "new\n");
    EXPECT_EQ(Get(Path("two")), "new\n");
    EXPECT_EQ(Stat(path).st_ino, before);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"one", "two"}));
}

TEST_F(SafeSaveTest, LongestNameStillSavedByRename) {
    // The name is already as long as a name may be, so a temporary name cannot be made by adding
    // to it. The changed inode number below shows that a rename still took place.
    std::string path = Path(std::string(NAME_MAX, 'n'));
    Put(path, "old");
    ino_t before = Stat(path).st_ino;
    ASSERT_TRUE(SaveFileSafely(path, Writes("new")));
    EXPECT_EQ(Get(path), "new");
    EXPECT_NE(Stat(path).st_ino, before);
    EXPECT_EQ(Entries().size(), 1u);
}

TEST_F(SafeSaveTest, FailuresKeepTheOldFile) {
    std::string path = Path("file");
    Put(path, "old\n");

    // The write comes before "&& false", so some bytes have already reached the descriptor when
    // the callback reports failure.
    EXPECT_FALSE(SaveFileSafely(path, [](int fd) { return WriteText(fd, "partial") && false; }));
    EXPECT_EQ(Get(path), "old\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"file"});

    // An exception from the callback must come out of the save unchanged, but only after the
    // temporary file has been removed.
    EXPECT_THROW(SaveFileSafely(path, [](int) -> bool { throw std::runtime_error("out of memory"); }),
                 std::runtime_error);
    EXPECT_EQ(Get(path), "old\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"file"});
}

TEST_F(SafeSaveTest, UnusableTargetsFail) {
    fs::create_directory(Path("dir"));
    // Counts the calls of the callback. It stays at 0 because each of these targets has to be
    // refused before any text is asked for: a directory, a file in a directory that does not
    // exist, and an empty name.
    int calls = 0;
    auto counting = [&calls](int) {
        ++calls;
        return true;
    };
    EXPECT_FALSE(SaveFileSafely(Path("dir"), counting));
    EXPECT_FALSE(SaveFileSafely(Path("missing/file"), counting));
    EXPECT_FALSE(SaveFileSafely("", counting));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(fs::is_directory(Path("dir")));
}

// A write that fails part way (the file size limit stands in for a full
// disk) reports failure and leaves the old file byte for byte as it was.
TEST_F(SafeSaveTest, WriteFailingPartWayLeavesOldFileIntact) {
    std::string path = Path("file");
    std::string old;
    for (int i = 0; i < 200; ++i)
        old += "old line " + std::to_string(i) + "\r\n";
    Put(path, old);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal would kill the child at the limit. Ignored, it lets write fail
        // with an error that the save can report.
        signal(SIGXFSZ, SIG_IGN);
        // Of the 1 MiB text, the first 4096 bytes can be written and the next write fails. The
        // child sets the limit, so the test process keeps its own.
        struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        bool saved = SaveFileSafely(path, Writes(std::string(1 << 20, 'x')));
        // The code is turned round: 0 means that the save failed, as it should. _exit leaves out
        // the exit handlers and buffered output that the child inherited from the test program.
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

namespace {

// Runs `body` in a child process and returns its exit status (-1 when it
// did not exit). The child may change its user, its limits and its mounts
// without touching the test process.
int InChild(const std::function<int()>& body) {
    pid_t child = fork();
    if (child < 0)
        return -1;
    // A failed EXPECT in the child would be recorded only in the child's memory and be lost, so
    // the bodies return a code instead of using the test macros.
    if (child == 0)
        _exit(body());
    int status = 0;
    // A child killed by a signal has no exit code; it gives -1, which is not a ChildResult, so it
    // cannot pass for Kept.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

constexpr const char* NeedsRoot = "needs root: another user, a mount of its own";
constexpr uid_t Nobody = 65534;

// Becomes nobody for good; false when that failed.
bool BecomeNobody() {
    // The order matters: once the user is given up, the process may no longer change its groups.
    // Setting the real, effective and saved ids together leaves no way back to root.
    return setgroups(0, nullptr) == 0 && setresgid(Nobody, Nobody, Nobody) == 0 &&
           setresuid(Nobody, Nobody, Nobody) == 0;
}

// A private mount namespace with a 64 KB tmpfs at `directory`.
bool MountSmallDisk(const std::string& directory) {
    // A new namespace may still pass mounts on to the one it was copied from, so all mounts are
    // made private before the tmpfs is added. The disk goes away with the child, and mode 0777
    // lets nobody create files on it.
    return unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", directory.c_str(), "tmpfs", 0, "size=64k,mode=0777") == 0;
}

// Fills the file system holding `directory` to the last block.
void FillDisk(const std::string& directory) {
    int fd = open((directory + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Whole blocks first, for speed, then single bytes until not one more fits. The filler file
    // stays, which keeps the disk full for the save that follows.
    std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    // The last partial block too.
    while (write(fd, "f", 1) > 0) {
    }
    close(fd);
}

// Where the cases' files lie: the directory and the file, given the test's
// root. A long path leaves no room for a temporary name beside the file.
struct Layout {
    std::string directory;
    std::string file;
};

Layout MakeLayout(const std::string& root, bool longPath) {
    Layout layout{root + "/d", ""};
    mkdir(layout.directory.c_str(), 0755);
    if (longPath) {
        const std::string part(200, 'p');
        // With a PATH_MAX of 4096 the goal is 4088 bytes. Parts of 201 bytes, slash included, are
        // added while the path stays below that. Each level is made at once, because mkdir creates
        // only the last one.
        while (layout.directory.size() + part.size() + 1 < PATH_MAX - 8) {
            layout.directory += "/" + part;
            mkdir(layout.directory.c_str(), 0755);
        }
        // Steps of two bytes close the gap, so the directory ends at 4088 or 4089 bytes. With "/f"
        // the file's path has 4090 or 4091, which leaves 5 or 4 bytes below the longest path the
        // system takes.
        while (layout.directory.size() < PATH_MAX - 8) {
            layout.directory += "/q";
            mkdir(layout.directory.c_str(), 0755);
        }
    }
    layout.file = layout.directory + "/f";
    return layout;
}

// The save cases that cannot rename and so write in place behind a copy:
// a file with two names, a directory the saving user cannot write (here
// nobody's file in root's directory), a path too long for a temporary name.
enum class Shape { HardLink, ReadOnlyDirectory, LongPath };

struct ShapeCase {
    const char* name;
    Shape shape;
};

const ShapeCase shapeCases[] = {
    {"two hard links", Shape::HardLink},
    {"a directory the user cannot write", Shape::ReadOnlyDirectory},
    {"a path with no room for a temporary name", Shape::LongPath},
};

// Sets the case up under `root` with the old text in the file and returns
// the layout; the caller is still root.
Layout SetUpShape(const std::string& root, Shape shape, const std::string& old) {
    Layout layout = MakeLayout(root, shape == Shape::LongPath);
    // The stream is a temporary object and closes at the end of the statement, so the old text is
    // in the file before the steps below.
    std::ofstream(layout.file, std::ios::binary) << old;
    if (shape == Shape::HardLink)
        link(layout.file.c_str(), (layout.directory + "/other").c_str());
    if (shape == Shape::ReadOnlyDirectory) {
        // The directory stays root's with mode 0755, so nobody can write this file but cannot
        // create or rename anything beside it.
        chown(layout.file.c_str(), Nobody, Nobody);
        // nobody's state directory, beside the test's files.
        std::string state = root + "/state";
        mkdir(state.c_str(), 0700);
        chown(state.c_str(), Nobody, Nobody);
        // This changes the environment of the calling process, so SetUpShape belongs inside
        // InChild. The save, run as nobody, then has a directory it can write to.
        setenv("XDG_STATE_HOME", state.c_str(), 1);
    }
    return layout;
}

// A file that cannot be opened gives an empty string. The texts compared here are not empty, so
// that counts as a changed file.
std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Exit codes of the children, for the messages.
enum ChildResult { Kept = 0, SetUpFailed = 2, Saved = 3, OldFileChanged = 4, CopyLeft = 5, WrongOutcome = 6 };

std::string OldText() {
    std::string old;
    for (int i = 0; i < 300; ++i)
        old += "old line " + std::to_string(i) + "\r\n";
    return old;  // about 4 KB
}

}  // namespace

TEST_F(SafeSaveTest, WithoutARenameTheNewTextIsWrittenInPlaceAndEveryNameSeesIt) {
    if (geteuid() != 0)
        GTEST_SKIP() << NeedsRoot;
    for (const ShapeCase& c : shapeCases) {
        SCOPED_TRACE(c.name);
        // Each shape gets a directory of its own, named by its number (ok-0, ok-1, ok-2), so that
        // no case meets the files of another.
        const std::string root = Path(std::string("ok-") + std::to_string(static_cast<int>(c.shape)));
        mkdir(root.c_str(), 0755);
        const int status = InChild([&] {
            Layout layout = SetUpShape(root, c.shape, OldText());
            struct stat before;
            stat(layout.file.c_str(), &before);
            // Only root can give the file away and make the state directory, so the user is
            // changed after the setup and before the save.
            if (c.shape == Shape::ReadOnlyDirectory && !BecomeNobody())
                return SetUpFailed;
            // 20001 bytes against about 4 KB of old text: the file has to grow.
            const std::string text = std::string(20000, 'n') + "\n";
            SaveOutcome outcome;
            if (!SaveFileSafely(layout.file, Writes(text), &outcome))
                return WrongOutcome;
            struct stat after;
            stat(layout.file.c_str(), &after);
            // The same inode number and owner show that the file was written in place and not
            // replaced.
            if (Contents(layout.file) != text || after.st_ino != before.st_ino || after.st_uid != before.st_uid)
                return OldFileChanged;
            if (c.shape == Shape::HardLink && Contents(layout.directory + "/other") != text)
                return OldFileChanged;
            return Kept;
        });
        EXPECT_EQ(status, Kept);
    }
}

TEST_F(SafeSaveTest, AFullDiskOrAFileSizeLimitLeavesTheOldFileWhole) {
    if (geteuid() != 0)
        GTEST_SKIP() << NeedsRoot;
    struct Limit {
        const char* name;
        bool fullDisk;
    };
    const Limit limits[] = {{"a full disk", true}, {"a file-size limit", false}};
    int serial = 0;
    for (const Limit& limit : limits) {
        for (const ShapeCase& c : shapeCases) {
            SCOPED_TRACE(std::string(limit.name) + ", " + c.name);
            const std::string root = Path("full-" + std::to_string(serial++));
            mkdir(root.c_str(), 0755);
            // The checks on the files run in the child as well, since its small disk is mounted
            // only in its own namespace and the test process would see an empty directory.
            const int status = InChild([&] {
                // The mount comes before the setup, or it would cover the files. The disk is
                // filled only after the setup, so that the old text still fits.
                if (limit.fullDisk && !MountSmallDisk(root))
                    return SetUpFailed;
                const std::string old = OldText();
                Layout layout = SetUpShape(root, c.shape, old);
                if (limit.fullDisk)
                    FillDisk(root);
                if (c.shape == Shape::ReadOnlyDirectory && !BecomeNobody())
                    return SetUpFailed;
                if (!limit.fullDisk) {
                    signal(SIGXFSZ, SIG_IGN);
                    // 16384 bytes are enough for another copy of the old text, about 4 KB, but not
                    // for the 100000 bytes of the new one. The limit is set last, so it does not
                    // touch the setup.
                    struct rlimit size = {16384, 16384};
                    setrlimit(RLIMIT_FSIZE, &size);
                }
                // Larger than the old text, than the disk and than the limit.
                SaveOutcome outcome;
                if (SaveFileSafely(layout.file, Writes(std::string(100000, 'n')), &outcome))
                    return Saved;
                if (Contents(layout.file) != old)
                    return OldFileChanged;
                // The old text is in place, so no copy may be reported as kept. The reason for the
                // failure must be in the outcome, and errno must agree with it.
                if (!outcome.keptCopy.empty() || outcome.error == 0 || errno != outcome.error)
                    return WrongOutcome;
                if (c.shape == Shape::HardLink && Contents(layout.directory + "/other") != old)
                    return OldFileChanged;
                // No temporary file is left anywhere.
                for (const auto& entry : fs::recursive_directory_iterator(root))
                    if (entry.path().filename().string().rfind(".f.", 0) == 0 ||
                        entry.path().filename().string().rfind("f-", 0) == 0)
                        return CopyLeft;
                return Kept;
            });
            EXPECT_EQ(status, Kept);
        }
    }
}

TEST_F(SafeSaveTest, AnotherUsersSaveKeepsTheOwnerTheGroupAndTheBits) {
    if (geteuid() != 0)
        GTEST_SKIP() << NeedsRoot;
    struct Case {
        const char* name;
        mode_t directoryMode;
    };
    // In the first directory nobody could rename a new file over root's; in the sticky one the
    // kernel forbids that. Both have to end with the old file written in place.
    const Case cases[] = {{"a directory all may write", 0777}, {"a sticky directory", 01777}};
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string directory = Path("shared-" + std::to_string(serial++));
        mkdir(directory.c_str(), 0755);
        // mkdir takes the bits of the umask away, so the full mode is set separately.
        chmod(directory.c_str(), c.directoryMode);
        const std::string file = directory + "/doc";
        Put(file, "old\n");
        chown(file.c_str(), 0, 4);  // root's, of another group
        chmod(file.c_str(), 0666);
        const ino_t before = Stat(file).st_ino;
        const int status = InChild([&] {
            if (!BecomeNobody())
                return SetUpFailed;
            return SaveFileSafely(file, Writes("nobody's words\n")) ? Kept : WrongOutcome;
        });
        EXPECT_EQ(status, Kept);
        EXPECT_EQ(Get(file), "nobody's words\n");
        struct stat st = Stat(file);
        // A file newly created by nobody would belong to nobody, who has no right to give it to
        // root. The owner can only stay if the file itself does.
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_gid, 4u);
        EXPECT_EQ(st.st_mode & 07777, 0666u);
        EXPECT_EQ(st.st_ino, before) << "written in place";
        EXPECT_EQ(Entries(directory), std::vector<std::string>{"doc"});
    }
}

TEST_F(SafeSaveTest, TheRenameKeepsExtendedAttributes) {
    std::string path = Path("tagged");
    Put(path, "old");
    // The attribute sits on the old file, and a rename brings in a new one, so the save has to
    // copy it over. The 5 bytes are stored without a final zero; the zeroed buffer below supplies
    // it for the string comparison.
    if (setxattr(path.c_str(), "user.k-test", "value", 5, 0) != 0)
        GTEST_SKIP() << "no user attributes on this file system";
    ASSERT_TRUE(SaveFileSafely(path, Writes("new")));
    EXPECT_EQ(Get(path), "new");
    char value[16] = {};
    EXPECT_EQ(getxattr(path.c_str(), "user.k-test", value, sizeof value), 5);
    EXPECT_STREQ(value, "value");
    EXPECT_EQ(Entries(), std::vector<std::string>{"tagged"});
}

TEST_F(SafeSaveTest, ALinkPlantedByAnotherUserInASharedStickyDirectoryIsNotWrittenThrough) {
    if (geteuid() != 0)
        GTEST_SKIP() << NeedsRoot;
    // The kernel's protection is what must not be sidestepped; where it is
    // off, root switches it on for this test and puts it back afterwards.
    const std::string sysctl = "/proc/sys/fs/protected_symlinks";
    const std::string wasOn = Get(sysctl);
    // The destructor puts the setting back however the test ends, including the early returns of a
    // skip or a failed assertion. An empty value means that nothing was changed. The object has to
    // exist before the setting is written.
    struct Restore {
        std::string path, value;
        ~Restore() {
            if (!value.empty())
                std::ofstream(path) << value;
        }
    } restore{sysctl, wasOn.rfind("1", 0) == 0 ? std::string() : wasOn};
    if (wasOn.rfind("1", 0) != 0)
        std::ofstream(sysctl) << "1\n";
    // A refused write to the stream raises no error here, so the setting is read again to see
    // whether it took effect.
    if (Get(sysctl).rfind("1", 0) != 0)
        GTEST_SKIP() << "fs.protected_symlinks is off here and cannot be switched on";
    const std::string shared = Path("shared");
    mkdir(shared.c_str(), 01777);
    chmod(shared.c_str(), 01777);
    const std::string victim = Path("victim");
    Put(victim, "precious");
    // The link has to be nobody's. In a sticky directory that all may write, the kernel refuses to
    // follow a link whose owner is neither the one following it nor the directory's owner; root is
    // both here, so a link made by root would be followed.
    const int planted = InChild(
        [&] { return BecomeNobody() && symlink(victim.c_str(), (shared + "/doc").c_str()) == 0 ? 0 : 1; });
    ASSERT_EQ(planted, 0);
    EXPECT_FALSE(SaveFileSafely(shared + "/doc", Writes("overwritten")));
    // EACCES is the kernel's own refusal. A save that read the link and opened its target by name
    // would not meet it and would overwrite the victim.
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(Get(victim), "precious");
}
