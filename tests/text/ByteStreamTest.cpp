/*
 * Compares what InputStream and OutputStream carry with a generated byte pattern, through
 * temporary files and a pipe. The input side reads the same bytes singly, by Read and block by
 * block, and looks at the end and error flags afterwards. The output side mixes its ways of
 * writing in one file, then pins down when buffered bytes and errors become visible.
 */
#include "text/ByteStream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "TextTestSupport.h"

using texttest::TempFile;

namespace {

// Byte i is i * 131 mod 251, so i = 2 gives 262 - 251 = 11. The pattern repeats after 251 bytes,
// an odd period, so data shifted by a power of two does not match.
std::string Pattern(size_t size) {
    std::string s(size, 0);
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 131) % 251);
    return s;
}

}  // namespace

TEST(InputStreamTest, EveryWayOfReadingSeesTheSameBytes) {
    // Larger than a block, so that each way crosses a block boundary.
    std::string bytes = Pattern(InputStream::BlockSize * 2 + 12345);
    TempFile file(bytes);

    {
        InputStream stream(file.Path());
        std::string got;
        // An int, because -1 marks the end while bytes from 0x80 up must stay positive.
        int c;
        while ((c = stream.Get()) >= 0)
            got += static_cast<char>(c);
        EXPECT_TRUE(got == bytes);
        EXPECT_TRUE(stream.IsEof());
        EXPECT_FALSE(stream.IsBad());
    }
    {
        // Small reads through the block, then a large one past it.
        InputStream stream(file.Path());
        // Ten spare bytes make the last Read ask for more than is left, so it comes back short and
        // meets the end.
        std::string got(bytes.size() + 10, 0);
        size_t n = stream.Read(got.data(), 100);
        EXPECT_EQ(stream.Get(), static_cast<unsigned char>(bytes[100]));
        n += 1;
        // Get took byte 100, so this read lands at 101 and the gap is filled in below. Afterwards
        // n is 100 + 1 + 5000 = 5101.
        n += stream.Read(got.data() + 101, 5000);
        n += stream.Read(got.data() + n, got.size() - n);
        got[100] = bytes[100];
        got.resize(n);
        EXPECT_TRUE(got == bytes);
        EXPECT_TRUE(stream.IsEof());
    }
    {
        InputStream stream(file.Path());
        std::string got;
        const char* data;
        size_t size;
        while (stream.NextBlock(data, size))
            got.append(data, size);
        EXPECT_TRUE(got == bytes);
    }
}

TEST(InputStreamTest, PipesAndFailures) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string bytes = Pattern(300000);
    // Writing needs its own thread: 300000 bytes exceed a pipe's usual capacity, so write would
    // block with nobody reading. Closing the write end is what lets the reader see the end.
    std::thread writer([&] {
        size_t done = 0;
        while (done < bytes.size()) {
            // Small writes: the reader sees the data in pieces.
            ssize_t n = ::write(fds[1], bytes.data() + done, std::min<size_t>(777, bytes.size() - done));
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        ::close(fds[1]);
    });
    {
        InputStream stream(fds[0]);
        std::string got(bytes.size() + 1, 0);
        got.resize(stream.Read(got.data(), got.size()));
        EXPECT_TRUE(got == bytes);
        EXPECT_TRUE(stream.IsEof());
    }
    writer.join();
    // The stream does not close a descriptor it was given.
    EXPECT_EQ(::close(fds[0]), 0);

    InputStream missing(std::string("/nonexistent/file"));
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_TRUE(missing.IsBad());
    EXPECT_EQ(missing.Get(), -1);

    // Linux opens a directory for reading but fails the read itself, so the error appears only at
    // the first Read.
    InputStream directory(std::string("/tmp"));
    EXPECT_TRUE(directory.IsOpen());
    char c;
    EXPECT_EQ(directory.Read(&c, 1), 0u);
    EXPECT_TRUE(directory.IsBad());
}

TEST(OutputStreamTest, WritesInBlocks) {
    std::string bytes = Pattern(OutputStream::BlockSize * 3 + 17);
    TempFile file;
    {
        OutputStream stream(file.Path());
        ASSERT_TRUE(stream.IsOpen());
        size_t i = 0;
        for (; i < 1000; ++i)
            stream.Put(bytes[i]);
        // With 1000 bytes already put, a write of a full block cannot line up with the block
        // boundaries.
        stream.Write(bytes.data() + i, OutputStream::BlockSize);
        i += OutputStream::BlockSize;
        char* room = stream.Reserve(5000);
        std::copy(bytes.begin() + i, bytes.begin() + i + 5000, room);
        stream.Commit(5000);
        i += 5000;
        stream.Write(bytes.data() + i, bytes.size() - i);
        EXPECT_TRUE(stream.Close());
        EXPECT_FALSE(stream.IsOpen());
    }
    EXPECT_TRUE(file.Contents() == bytes);

    // Nothing reaches the file before a flush or the end of the stream.
    TempFile later;
    {
        OutputStream stream(later.Path());
        stream.Write("abc", 3);
        EXPECT_EQ(later.Contents(), "");
        EXPECT_TRUE(stream.Flush());
        EXPECT_EQ(later.Contents(), "abc");
        // Left unflushed on purpose: the destructor has to write it.
        stream.Put('d');
    }
    EXPECT_EQ(later.Contents(), "abcd");
}

TEST(OutputStreamTest, FailuresMakeTheStreamBad) {
    // /dev/full opens normally and fails writes with a full-disk error, so the failure waits for
    // Flush.
    OutputStream full(std::string("/dev/full"));
    ASSERT_TRUE(full.IsOpen());
    full.Write("x", 1);
    EXPECT_TRUE(full.IsGood());  // still buffered
    EXPECT_FALSE(full.Flush());
    EXPECT_TRUE(full.IsBad());
    full.Write("more", 4);
    EXPECT_FALSE(full.Flush());
    EXPECT_FALSE(full.Close());

    OutputStream nowhere(std::string("/nonexistent/dir/file"));
    EXPECT_FALSE(nowhere.IsOpen());
    EXPECT_TRUE(nowhere.IsBad());
    nowhere.Put('x');
    EXPECT_FALSE(nowhere.Flush());
}
