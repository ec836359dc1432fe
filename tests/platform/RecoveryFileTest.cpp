/*
 * Checks how a text is kept in a recovery file and found again: the file's name, its header, the
 * writer and the directory listing. FormatRecoveryHeader gives the fields, the writer adds a "text
 * size" line, an empty line and the bytes of a RecoveryText, and ReadRecoveryHeader takes the
 * header apart again and leaves the descriptor at the text. A RecoveryWriter is started, then
 * polled until it is no longer Running. The names carry a process number, and ProcessIsLiveEditor
 * tells whether such a process still runs this program.
 */
#include "platform/RecoveryFile.h"

#include "support/Files.h"
#include "support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class RecoveryFileTest : public ::testing::Test, protected ScratchDirectory {
protected:
    RecoveryFileTest() : ScratchDirectory("k-recovery-file") {}
};

// A text of fixed bytes; WriteTo can be told to fail, or to dawdle.
class FixedText : public RecoveryText {
public:
    // failWith is the errno value that WriteTo fails with; 0 lets it succeed.
    explicit FixedText(std::string bytes, int failWith = 0, bool slow = false)
        : bytes_(std::move(bytes)), failWith_(failWith), slow_(slow) {}
    unsigned long long Size() const noexcept override { return bytes_.size(); }
    bool WriteTo(RecoveryOutput& out) const noexcept override {
        // 1000 naps of 10 ms take about ten seconds, so a Cancel right after Start comes while the
        // write is under way.
        if (slow_) {
            for (int i = 0; i < 1000; ++i)
                usleep(10000);
        }
        if (failWith_ != 0) {
            // The writer's Error() has to give this value back, so it is set right before the
            // return, with no call in between that could change it.
            errno = failWith_;
            return false;
        }
        return out.Put(bytes_.data(), bytes_.size());
    }

private:
    std::string bytes_;
    int failWith_;
    bool slow_;
};

// Poll reports Done or Failed once and Idle after that, so the state that ends the loop is kept
// and returned. There is no time limit: a writer that stays Running hangs the test.
RecoveryWriter::State Finish(RecoveryWriter& writer) {
    RecoveryWriter::State state;
    while ((state = writer.Poll()) == RecoveryWriter::State::Running)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return state;
}

TEST_F(RecoveryFileTest, NamesComeFromThePathAndCarryTheProcess) {
    struct Case {
        std::string path;
        std::string prefixStart;  // the readable part
    };
    // In the third path the space, the newline, the escape character and the bracket each become
    // an underscore, which gives "we_ird___2J.txt-". A leading dot is replaced as well, so a
    // finished file does not start like a temporary one, which is the name with a dot before it
    // and ".tmp" after it.
    const Case cases[] = {
        {"/home/u/notes.txt", "notes.txt-"},
        {"/tmp/.hidden", "_hidden-"},
        {"/tmp/we ird\n\x1b[2J.txt", "we_ird___2J.txt-"},
        {"", "unnamed-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string prefix = RecoveryNamePrefix(c.path);
        // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
        EXPECT_EQ(prefix.rfind(c.prefixStart, 0), 0u) << prefix;
        const std::string name = RecoveryFileName(c.path, 4242, 7);
        EXPECT_EQ(name.rfind(prefix, 0), 0u);
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_EQ(RecoveryNameProcess(name), 4242);
        EXPECT_FALSE(IsRecoveryTemporary(name));
        EXPECT_TRUE(IsRecoveryTemporary("." + name + ".tmp"));
        EXPECT_EQ(RecoveryNameProcess("." + name + ".tmp"), 4242);
    }
    // Two paths with the same last component differ.
    EXPECT_NE(RecoveryNamePrefix("/a/notes.txt"), RecoveryNamePrefix("/b/notes.txt"));
    // Names that lack a part or have something else in its place; -1 says that no process can be
    // read from them.
    for (const char* other : {"notes.txt", "x-1.rec", "x-a-1.rec", ".x.tmp", "a-0-1.rec"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(RecoveryNameProcess(other), -1);
    }
}

TEST_F(RecoveryFileTest, AHeaderReadsBackAsWrittenAndADamagedOneIsRefused) {
    RecoveryHeader named;
    // Written as it is, the newline would end the field's line. The "%41" would come back as "A"
    // if percent escapes were undone on reading but the percent sign itself had not been escaped.
    named.path = "/tmp/odd\nname %41.txt";
    named.fileExisted = true;
    named.fileSize = 1234;
    named.fileSeconds = 1766723100;
    named.fileNanoseconds = 5;
    named.written = 1766723400;
    named.process = 99;
    named.codePage = 1252;
    // A text without a file: the path stays empty, and that has to survive the round trip too.
    RecoveryHeader unnamed;
    unnamed.written = 7;
    unnamed.process = 1;
    for (const RecoveryHeader& header : {named, unnamed}) {
        SCOPED_TRACE(header.path);
        const std::string text = "line\r\nlast";
        // The formatted header does not include the size, so the test adds that line and the empty
        // one. "line", CR, LF and "last" make 10 bytes.
        Write("f.rec", FormatRecoveryHeader(header) + "text size: 10\n\n" + text);
        const int fd = open(Path("f.rec").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        RecoveryHeader read;
        ASSERT_TRUE(ReadRecoveryHeader(fd, read));
        EXPECT_EQ(read.path, header.path);
        EXPECT_EQ(read.fileExisted, header.fileExisted);
        EXPECT_EQ(read.fileSize, header.fileSize);
        EXPECT_EQ(read.fileSeconds, header.fileSeconds);
        EXPECT_EQ(read.fileNanoseconds, header.fileNanoseconds);
        EXPECT_EQ(read.written, header.written);
        EXPECT_EQ(read.process, header.process);
        EXPECT_EQ(read.codePage, header.codePage);
        EXPECT_EQ(read.textSize, 10u);
        char rest[32] = {};
        // The global read is named in full because the local header hides it. Getting exactly the
        // 10 bytes of the text shows that the header was not read past its end.
        EXPECT_EQ(::read(fd, rest, sizeof rest), 10);
        EXPECT_EQ(std::string(rest), text);
        close(fd);
    }
    EXPECT_EQ(FormatRecoveryHeader(named).find("odd\n"), std::string::npos) << "one line per field";

    const std::string good = FormatRecoveryHeader(named);
    // The text has 10 bytes, so 11 and 9 are both refused. The last three are a first line with
    // another number, a header with the fields from the path up to the file size cut out, and an
    // empty file.
    const std::string damaged[] = {
        good + "text size: 11\n\nline\r\nlast",  // shorter than it says
        good + "text size: 9\n\nline\r\nlast",   // longer
        good + "text size: 10\nline\r\nlast",    // no empty line
        "k recovery file 2\n" + good.substr(good.find('\n') + 1) + "text size: 10\n\nline\r\nlast",
        good.substr(0, good.find("path")) + good.substr(good.find("file size")) + "text size: 0\n\n",
        "",
    };
    for (const std::string& contents : damaged) {
        SCOPED_TRACE(contents);
        Write("bad.rec", contents);
        const int fd = open(Path("bad.rec").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        RecoveryHeader read;
        EXPECT_FALSE(ReadRecoveryHeader(fd, read));
        close(fd);
    }
}

TEST_F(RecoveryFileTest, TheWriterMakesAPrivateWholeFileAndAFailureKeepsTheOldOne) {
    RecoveryHeader header;
    header.path = "/x/doc.txt";
    header.process = getpid();
    const std::string directory = dir_.string();
    RecoveryWriter writer;
    ASSERT_TRUE(writer.Start(directory, "doc.rec", FormatRecoveryHeader(header), FixedText("first\n")));
    EXPECT_TRUE(writer.Running());
    errno = 0;
    EXPECT_FALSE(writer.Start(directory, "doc.rec", FormatRecoveryHeader(header), FixedText("again\n")))
        << "a running write is not doubled";
    EXPECT_EQ(Finish(writer), RecoveryWriter::State::Done);
    EXPECT_EQ(writer.Poll(), RecoveryWriter::State::Idle);
    const std::string written = Read("doc.rec");
    EXPECT_EQ(written, FormatRecoveryHeader(header) + "text size: 6\n\nfirst\n");
    struct stat info;
    ASSERT_EQ(stat(Path("doc.rec").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A text that cannot be written: the reason comes back, the old file stays.
    ASSERT_TRUE(writer.Start(directory, "doc.rec", FormatRecoveryHeader(header), FixedText("second\n", ENOSPC)));
    // Start only tells that the write began. The errno value set by WriteTo arrives later, through
    // Poll and Error().
    EXPECT_EQ(Finish(writer), RecoveryWriter::State::Failed);
    EXPECT_EQ(writer.Error(), ENOSPC);
    EXPECT_EQ(Read("doc.rec"), written);

    // A write ended part way: the old file stays, no temporary is left.
    ASSERT_TRUE(writer.Start(directory, "doc.rec", FormatRecoveryHeader(header), FixedText("third\n", 0, true)));
    // Cancel has to leave the writer stopped when it returns: no Poll comes between it and the
    // check below.
    writer.Cancel();
    EXPECT_FALSE(writer.Running());
    EXPECT_EQ(Read("doc.rec"), written);
    std::vector<std::string> names;
    int error = 0;
    ASSERT_TRUE(ListRecoveryFiles(directory, names, error));
    EXPECT_TRUE(names.empty()) << "doc.rec is no recovery file name, and no temporary remains";
    EXPECT_EQ(fs::directory_iterator(dir_)->path().filename(), "doc.rec");

    // A directory that is not there cannot take the file.
    ASSERT_TRUE(writer.Start(directory + "/missing", "doc.rec", FormatRecoveryHeader(header), FixedText("x")));
    EXPECT_EQ(Finish(writer), RecoveryWriter::State::Failed);
    EXPECT_EQ(writer.Error(), ENOENT);
}

TEST_F(RecoveryFileTest, OnlyALiveEditorCountsAsTheWriter) {
    // The test program stands in for the editor here: this process is alive and runs the same
    // program as the one asking.
    EXPECT_TRUE(ProcessIsLiveEditor(getpid()));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(0);
    // Ended but not reaped: a zombie of this very program writes nothing.
    siginfo_t info{};
    // waitid blocks until the child has ended, and WNOWAIT leaves it unreaped. Without that flag
    // the next check would no longer meet a zombie.
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(ProcessIsLiveEditor(child));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_FALSE(ProcessIsLiveEditor(child));
    EXPECT_FALSE(ProcessIsLiveEditor(0));
    // Another program (pid 1 is init) is not this one.
    EXPECT_FALSE(ProcessIsLiveEditor(1));
}

TEST_F(RecoveryFileTest, TheListingNamesRecoveryFilesAndTellsWhyItFails) {
    for (const char* name : {"a-0123456789abcdef-12-0.rec", ".a-0123456789abcdef-12-1.rec.tmp", "notes.txt"})
        Write(name, "");
    std::vector<std::string> names;
    int error = 0;
    ASSERT_TRUE(ListRecoveryFiles(dir_.string(), names, error));
    // Temporary files are listed too. A directory has no fixed order, so the listing must sort;
    // "." comes before "a".
    EXPECT_EQ(names, (std::vector<std::string>{".a-0123456789abcdef-12-1.rec.tmp", "a-0123456789abcdef-12-0.rec"}));
    // names still holds the two entries from above, so the call has to clear it even when there is
    // no directory.
    EXPECT_TRUE(ListRecoveryFiles(Path("none"), names, error)) << "not made yet: empty";
    EXPECT_TRUE(names.empty());
    Write("file", "");
    EXPECT_FALSE(ListRecoveryFiles(Path("file"), names, error));
    EXPECT_EQ(error, ENOTDIR);
}

}  // namespace
