#include "platform/MappedFile.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "support/ScratchDirectory.h"

namespace {

class MappedFileTest : public ::testing::Test, protected ScratchDirectory {
protected:
    MappedFileTest() : ScratchDirectory("k-mapped-file") {}

    // A system without file leases (or a file system without them under the
    // temporary directory) maps nothing: there is nothing to test.
    void SetUp() override {
        MakeText("probe");
        size_t size = 0;
        char* bytes = MapName("probe", size);
        if (bytes == nullptr)
            GTEST_SKIP() << "no file leases here";
        mapped_file::Unmap(bytes);
    }

    // A file just over the size that is mapped, of distinct lines.
    std::string MakeText(const std::string& name) {
        std::string text;
        for (int i = 0; text.size() <= mapped_file::MinimumSize; ++i)
            text += "line " + std::to_string(i) + " of the mapped text\n";
        Write(name, text);
        return text;
    }

    // Maps `name`; the descriptor is closed at once, as the editor does.
    char* MapName(const std::string& name, size_t& size) {
        const int fd = open(Path(name).c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        char* bytes = mapped_file::Map(fd, size);
        close(fd);
        return bytes;
    }
};

// How many descriptors this process has open.
size_t OpenDescriptors() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// A child process that changes the file the way `how` says and ends; the
// parent waits for it, taking the lease's signal meanwhile.
void ChangeInChild(const std::string& path, int how) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int fd = -1;
        bool ok = true;
        switch (how) {
        case 0:  // replaced by a shorter text through O_TRUNC
            fd = open(path.c_str(), O_WRONLY | O_TRUNC);
            ok = fd >= 0 && write(fd, "short\n", 6) == 6;
            break;
        case 1:  // cut to nothing by name
            ok = truncate(path.c_str(), 0) == 0;
            break;
        case 2:  // overwritten in place, the size kept
            fd = open(path.c_str(), O_WRONLY);
            ok = fd >= 0 && pwrite(fd, "XXXXXXXX", 8, 0) == 8;
            break;
        }
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

TEST_F(MappedFileTest, AWriterGoesOnOnlyAfterTheMappedTextIsCopied) {
    // Each way another program may change the file: the writer waits for
    // the copy, is not kept waiting for the lease's whole break time, and
    // the mapped bytes are still the text as it was opened.
    struct Case {
        const char* name;
        int how;
        long sizeAfter;  // of the file when the writer is done; -1: as before
    };
    static const Case cases[] = {
        {"open with O_TRUNC and write", 0, 6},
        {"truncate to nothing", 1, 0},
        {"write in place", 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = MakeText("text");
        size_t size = 0;
        char* bytes = MapName("text", size);
        ASSERT_NE(bytes, nullptr);
        ASSERT_EQ(size, text.size());
        EXPECT_TRUE(mapped_file::IsShared(bytes));
        const auto start = std::chrono::steady_clock::now();
        ChangeInChild(Path("text"), c.how);
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_LT(waited, std::chrono::seconds(20));
        EXPECT_FALSE(mapped_file::IsShared(bytes));
        EXPECT_TRUE(std::string(bytes, size) == text);
        struct stat info;
        ASSERT_EQ(stat(Path("text").c_str(), &info), 0);
        EXPECT_EQ(static_cast<long>(info.st_size), c.sizeAfter < 0 ? static_cast<long>(text.size()) : c.sizeAfter);
        mapped_file::Unmap(bytes);
    }
}

TEST_F(MappedFileTest, OnlyALargeRegularFileThatCanBeLeasedIsMapped) {
    MakeText("large");
    Write("small", "a small text\n");
    size_t size = 0;
    EXPECT_EQ(MapName("small", size), nullptr);

    // Open for writing elsewhere: the lease is refused, the file is read.
    const int writer = open(Path("large").c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(MapName("large", size), nullptr);
    close(writer);

    // Read part way already: only a read goes on from there.
    const int fd = open(Path("large").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    char first[10];
    ASSERT_EQ(read(fd, first, sizeof first), static_cast<ssize_t>(sizeof first));
    EXPECT_EQ(mapped_file::Map(fd, size), nullptr);
    close(fd);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_EQ(mapped_file::Map(fds[0], size), nullptr);
    close(fds[0]);
    close(fds[1]);

    char* bytes = MapName("large", size);
    EXPECT_NE(bytes, nullptr);
    mapped_file::Unmap(bytes);
}

TEST_F(MappedFileTest, MappingsAreGivenBackWithTheirLeases) {
    const std::string text = MakeText("text");
    // More mappings in turn than there are places for at once: none leaks.
    for (int i = 0; i < 200; ++i) {
        size_t size = 0;
        char* bytes = MapName("text", size);
        ASSERT_NE(bytes, nullptr) << "mapping " << i;
        mapped_file::Unmap(bytes);
    }
    // With the mapping given back, a writer in this process goes on at once.
    size_t size = 0;
    char* bytes = MapName("text", size);
    ASSERT_NE(bytes, nullptr);
    mapped_file::Unmap(bytes);
    const int fd = open(Path("text").c_str(), O_WRONLY | O_NONBLOCK);
    EXPECT_GE(fd, 0) << std::strerror(errno);
    close(fd);
}

TEST_F(MappedFileTest, MakeAllPrivateCopiesEveryMappingAndEndsTheLeases) {
    const std::string text = MakeText("one");
    MakeText("two");
    size_t one = 0;
    size_t two = 0;
    char* first = MapName("one", one);
    char* second = MapName("two", two);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(mapped_file::MakeAllPrivate());
    EXPECT_FALSE(mapped_file::IsShared(first));
    EXPECT_FALSE(mapped_file::IsShared(second));
    // No lease is left to break: a writer that will not wait opens at once.
    const int fd = open(Path("one").c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK);
    EXPECT_GE(fd, 0) << std::strerror(errno);
    close(fd);
    EXPECT_TRUE(std::string(first, one) == text);
    mapped_file::Unmap(first);
    mapped_file::Unmap(second);
}

TEST_F(MappedFileTest, CopiedAPartAtATimeTheMappingEndsItsLeaseWhenWhole) {
    // Three copy steps' worth: a break after the first copies the rest.
    std::string text;
    for (int i = 0; text.size() < (10u << 20); ++i)
        text += "line " + std::to_string(i) + " of the text copied in parts\n";
    Write("parts", text);
    size_t size = 0;
    char* bytes = MapName("parts", size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_TRUE(mapped_file::CopySome());
    EXPECT_TRUE(mapped_file::HasLeases());
    EXPECT_TRUE(mapped_file::IsShared(bytes));
    ChangeInChild(Path("parts"), 0);
    EXPECT_FALSE(mapped_file::HasLeases());
    EXPECT_TRUE(std::string(bytes, size) == text);
    mapped_file::Unmap(bytes);

    // Copied whole at quiet moments: the lease is gone without a break, and
    // so is the file (a memory file's pages would stay allocated otherwise).
    Write("parts", text);
    const size_t before = OpenDescriptors();
    bytes = MapName("parts", size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(OpenDescriptors(), before + 1);
    int steps = 1;
    while (mapped_file::CopySome())
        ++steps;
    EXPECT_EQ(steps, 3);
    EXPECT_FALSE(mapped_file::IsShared(bytes));
    EXPECT_EQ(OpenDescriptors(), before);
    const int fd = open(Path("parts").c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK);
    EXPECT_GE(fd, 0) << std::strerror(errno);
    close(fd);
    EXPECT_TRUE(std::string(bytes, size) == text);
    mapped_file::Unmap(bytes);
}

TEST_F(MappedFileTest, ACopyThatFindsNoMemoryKeepsTheLease) {
    // In a child, whose address space is then capped: the copy fails, the
    // text stays leased and whole; with room again it is made.
    const std::string text = MakeText("text");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        size_t size = 0;
        const int fd = open(Path("text").c_str(), O_RDONLY | O_CLOEXEC);
        char* bytes = fd >= 0 ? mapped_file::Map(fd, size) : nullptr;
        if (bytes == nullptr)
            _exit(10);
        struct rlimit limit;
        getrlimit(RLIMIT_AS, &limit);
        const struct rlimit none = {0, limit.rlim_max};
        setrlimit(RLIMIT_AS, &none);
        const bool copied = mapped_file::MakeAllPrivate();
        const bool leased = mapped_file::HasLeases() && mapped_file::IsShared(bytes);
        setrlimit(RLIMIT_AS, &limit);
        if (copied || !leased)
            _exit(11);
        if (!mapped_file::MakeAllPrivate() || mapped_file::HasLeases())
            _exit(12);
        _exit(std::memcmp(bytes, text.data(), text.size()) == 0 ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: not mapped, 11: copied or not leased without memory, 12: not "
                                         "copied with memory, 13: text changed";
}
