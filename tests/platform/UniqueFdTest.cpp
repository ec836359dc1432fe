// The descriptor owner closes exactly once, and WriteAll puts a whole block
// through short writes to a pipe that does not block.
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "platform/UniqueFd.h"

namespace {

// F_GETFD only reads the descriptor's flags and fails on a closed number, so asking changes
// nothing.
bool IsOpen(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

TEST(UniqueFdTest, OneOwnerClosesOnceThroughMovesResetAndRelease) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    int released = -1;
    {
        UniqueFd a(ends[0]);
        UniqueFd b(std::move(a));
        EXPECT_FALSE(a.Valid());
        EXPECT_EQ(b.Get(), ends[0]);
        UniqueFd c;
        c = std::move(b);
        EXPECT_EQ(c.Get(), ends[0]);
        EXPECT_TRUE(IsOpen(ends[0]));

        UniqueFd d(ends[1]);
        released = d.Release();
        EXPECT_FALSE(d.Valid());
    }
    // No descriptor is opened between the block's end and this check, so the number cannot have
    // been given to another file.
    EXPECT_FALSE(IsOpen(ends[0]));
    EXPECT_TRUE(IsOpen(released));  // given up, so still open

    UniqueFd e(released);
    EXPECT_TRUE(e.Reset());
    EXPECT_FALSE(IsOpen(released));
    EXPECT_TRUE(e.Reset());  // nothing held: nothing to close
}

TEST(UniqueFdTest, TheCloseOnDestructionKeepsTheCallersErrno) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[1]);
    {
        UniqueFd fd(ends[0]);
        errno = ENOSPC;
    }
    EXPECT_EQ(errno, ENOSPC);
}

TEST(UniqueFdTest, WriteAllPutsABlockLargerThanThePipeThroughAReader) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    // Only the read end goes back to blocking. The reader's loop ends on -1, so without this an
    // empty pipe would end it early; the write end still refuses bytes when full.
    fcntl(readEnd.Get(), F_SETFL, 0);
    std::string block(4 << 20, '\0');
    // i * 7 repeats every 256 bytes, so i / 4096 shifts the pattern by one in each 4096-byte
    // stretch: byte 0 is 0 and byte 4096 is 1. Lost or swapped chunks therefore show.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 7 + i / 4096);
    std::string got;
    std::thread reader([&] {
        char chunk[4096];
        ssize_t n;
        while ((n = read(readEnd.Get(), chunk, sizeof chunk)) > 0)
            got.append(chunk, static_cast<size_t>(n));
    });
    bool ok = WriteAll(writeEnd.Get(), block.data(), block.size());
    // The reader gets end of file only once the write end is closed, so joining first would wait
    // forever.
    writeEnd.Reset();
    reader.join();
    EXPECT_TRUE(ok);
    EXPECT_TRUE(got == block) << got.size() << " bytes arrived of " << block.size();
}

TEST(UniqueFdTest, WriteAllFailsWithTheReasonWhenNobodyReads) {
    struct sigaction ignore {
    }, old{};
    // By default SIGPIPE would end the test process; ignored, it lets the write fail with EPIPE.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    UniqueFd writeEnd(ends[1]);
    errno = 0;
    EXPECT_FALSE(WriteAll(writeEnd.Get(), "abc", 3));
    EXPECT_EQ(errno, EPIPE);
    sigaction(SIGPIPE, &old, nullptr);

    EXPECT_FALSE(WriteAll(-1, "abc", 3));
    EXPECT_EQ(errno, EBADF);
    EXPECT_TRUE(WriteAll(-1, "", 0));  // nothing to write is no failure
}

}  // namespace
