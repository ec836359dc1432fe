// Reading and writing whole files through Buffer, against plain read() of
// the same file as the floor, with the memory a loaded text takes.
//
// K_BENCH_OWN_MAIN: this program has its own main().
//
// It makes its own data in a temporary directory: a text of about 100 MB in
// about 2,000,000 lines of varied length (LF line ends, and the same text with
// CR LF), and one 20 MB line without a newline. Each measurement runs in a
// child process of its own, so that one file's peak memory does not hide the
// next one's. Usage: bench_buffer_io [runs]  (best of `runs` timings, default 3)

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "text/Buffer.h"
#include "text/ByteStream.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// A status line value of /proc/self/status in bytes ("VmRSS", "VmHWM").
long long StatusBytes(const char* key) {
    // The result is -1 when the file can't be opened or the key isn't in it.
    FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr)
        return -1;
    char line[256];
    long long value = -1;
    size_t keyLength = std::strlen(key);
    while (std::fgets(line, sizeof line, f) != nullptr) {
        // Testing for the colon makes the key match a whole name, not just the start of a longer
        // one. The index stays inside the line, because strncmp has already matched that many
        // characters.
        if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':') {
            // The kernel gives these values in kB. For "VmRSS:    1234 kB", atoll skips the blanks
            // and stops at the unit, so the result is 1234 * 1024 = 1263616.
            value = std::atoll(line + keyLength + 1) * 1024;
            break;
        }
    }
    std::fclose(f);
    return value;
}

// Bytes handed out by malloc. Large blocks get a mapping of their own and are counted in hblkhd
// instead of uordblks, so both are needed.
long long HeapInUse() {
    struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

// write() may take fewer bytes than asked, so this goes on from where it stopped until nothing is
// left. A size of zero succeeds without a call.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Writes the test files; returns false when the disk refuses.
bool MakeFiles(const std::string& lines, const std::string& crlf, const std::string& longLine) {
    std::string text;
    std::string textCrLf;
    // 2,000,000 lines of 50 characters plus a newline, and 200 long ones, come to about 103 MB.
    // The reserve of 109 MB avoids regrowing; the CR LF text needs one byte more per line.
    text.reserve(104 << 20);
    textCrLf.reserve(106 << 20);
    // The fixed seed gives the same text in every run, so timings of different runs can be
    // compared.
    uint64_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // The low bits of this kind of generator repeat after short periods, so only the top 31
        // are used.
        return static_cast<uint32_t>(seed >> 33);
    };
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJ 0123456789 {}();=+-*/\t";
    // Leaves out the terminating zero, so no zero byte gets into the text.
    const size_t alphabetSize = sizeof alphabet - 1;
    for (int i = 0; i < 2000000; ++i) {
        // Lengths 0..100 with an average of 50, a few much longer ones.
        uint32_t length = next() % 101;
        if (i % 10000 == 0)
            length = 2000 + next() % 3000;
        // The line's characters are copied from here into the second text, so the two files differ
        // in their line ends only.
        size_t start = text.size();
        for (uint32_t k = 0; k < length; ++k)
            text += alphabet[next() % alphabetSize];
        textCrLf.append(text, start, length);
        text += '\n';
        textCrLf += "\r\n";
    }
    std::string big(20u << 20, 0);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = alphabet[(i * 7 + i / 97) % alphabetSize];

    struct File {
        const std::string& path;
        const std::string& data;
    };
    for (const File& f : {File{lines, text}, File{crlf, textCrLf}, File{longLine, big}}) {
        int fd = ::open(f.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // close() is checked too, since a write error may be reported only there.
        if (fd < 0 || !WriteAll(fd, f.data.data(), f.data.size()) || ::close(fd) != 0)
            return false;
    }
    return true;
}

// Sent through a pipe as raw bytes, so it must stay trivially copyable: no strings or vectors. A
// default Result has ok false and stands for a failed measurement. The floor kinds leave the
// memory figures and lines at 0.
struct Result {
    double seconds = 0;
    long long peakGrowth = 0;  // VmHWM after minus VmRSS before
    long long heapGrowth = 0;  // heap in use after minus before
    uint32_t lines = 0;
    bool ok = false;
};

// Write and FloorWrite first load the file, then restart the clock, so their seconds cover the
// writing alone.
enum class What { Floor, Read, Write, FloorWrite };

// One measurement in a fresh child process.
Result Measure(What what, const std::string& path, const std::string& outPath) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    pid_t child = fork();
    if (child < 0)
        return {};
    if (child == 0) {
        ::close(fds[0]);
        Result r;
        struct stat st;
        if (::stat(path.c_str(), &st) == 0) {
            size_t size = static_cast<size_t>(st.st_size);
            long long rssBefore = StatusBytes("VmRSS");
            long long heapBefore = HeapInUse();
            if (what == What::Floor || what == What::FloorWrite) {
                auto start = Clock::now();
                // The spare byte keeps the request above zero once the whole file is in, so a read
                // of 0 bytes means the end of the file. A file that has grown gives done == size +
                // 1 and fails the check below.
                char* memory = static_cast<char*>(std::malloc(size + 1));
                int fd = ::open(path.c_str(), O_RDONLY);
                size_t done = 0;
                ssize_t n = 1;
                while (fd >= 0 && memory != nullptr && n > 0) {
                    n = ::read(fd, memory + done, size + 1 - done);
                    if (n > 0)
                        done += static_cast<size_t>(n);
                }
                if (fd >= 0)
                    ::close(fd);
                r.seconds = Seconds(start);
                r.ok = done == size;
                if (what == What::FloorWrite && r.ok) {
                    start = Clock::now();
                    // Nothing is synced, so the time is that of handing the bytes to the system,
                    // not of reaching the disk.
                    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                    r.ok = out >= 0 && WriteAll(out, memory, size) && ::close(out) == 0;
                    r.seconds = Seconds(start);
                }
                std::free(memory);
            } else {
                Buffer buffer;
                auto start = Clock::now();
                {
                    // The inner block destroys the stream before the clock is read, so its cleanup
                    // counts as part of the reading.
                    InputStream stream(path);
                    buffer.Read(stream);
                }
                r.seconds = Seconds(start);
                // Taken before any writing, so the peak belongs to the load, and while the buffer
                // still holds the text, so the heap growth includes it.
                r.peakGrowth = StatusBytes("VmHWM") - rssBefore;
                r.heapGrowth = HeapInUse() - heapBefore;
                r.lines = buffer.GetCount();
                r.ok = true;
                if (what == What::Write) {
                    start = Clock::now();
                    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                    OutputStream stream(out);
                    buffer.Write(stream);
                    r.ok = stream.IsGood() && ::close(out) == 0;
                    r.seconds = Seconds(start);
                }
            }
        }
        WriteAll(fds[1], reinterpret_cast<const char*>(&r), sizeof r);
        // _exit leaves the stdio buffers alone. The child has a copy of the parent's unflushed
        // output, such as the table heading, and exit() would print it again.
        _exit(0);
    }
    ::close(fds[1]);
    Result r;
    // Waits for the child's result. The parent's write end must be closed by now: only then does a
    // child that dies early show up as a read of 0 bytes instead of a hang.
    ssize_t n = ::read(fds[0], &r, sizeof r);
    ::close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (n != static_cast<ssize_t>(sizeof r) || !WIFEXITED(status))
        return {};
    return r;
}

// Gives the fastest of the runs, or the first failed one at once.
Result Best(What what, const std::string& path, const std::string& outPath, int runs) {
    Result best;
    for (int i = 0; i < runs; ++i) {
        Result r = Measure(what, path, outPath);
        if (!r.ok)
            return r;
        if (!best.ok || r.seconds < best.seconds) {
            // best.ok is still false in the first run only. With runs of 0.30 s and 0.25 s, the
            // second supplies the seconds and the first the memory figures, saved here because the
            // assignment overwrites them.
            long long peak = best.ok ? best.peakGrowth : r.peakGrowth;
            long long heap = best.ok ? best.heapGrowth : r.heapGrowth;
            best = r;
            // Memory is the same in every run; keep the first run's figure.
            best.peakGrowth = peak;
            best.heapGrowth = heap;
        }
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    // atoi gives 0 for text that is not a number, so that also means one run.
    if (runs < 1)
        runs = 1;
    const char* tmp = std::getenv("TMPDIR");
    std::string dirTemplate = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/k-bench-buffer-io-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable array that ends in a
    // zero.
    std::vector<char> dirName(dirTemplate.begin(), dirTemplate.end());
    dirName.push_back(0);
    if (mkdtemp(dirName.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    std::string dir = dirName.data();
    std::string lines = dir + "/lines-lf.txt";
    std::string crlf = dir + "/lines-crlf.txt";
    std::string longLine = dir + "/long-line.txt";
    std::string out = dir + "/out.txt";

    std::printf("making test files in %s ...\n", dir.c_str());
    std::fflush(stdout);
    bool made = MakeFiles(lines, crlf, longLine);
    int status = 0;
    if (!made) {
        std::fprintf(stderr, "could not write the test files\n");
        status = 1;
    } else {
        std::printf("best of %d runs; memory is the growth while Buffer::Read runs\n\n", runs);
        std::printf("%-16s %9s %9s %8s | %9s %6s | %9s %6s | %9s | %10s %10s\n", "file", "MB", "lines", "floor s",
                    "Read s", "ratio", "Write s", "ratio", "write() s", "peak B/B", "heap B/B");
        struct Row {
            const char* name;
            const std::string& path;
        };
        for (const Row& row :
             {Row{"2M lines, LF", lines}, Row{"2M lines, CR LF", crlf}, Row{"20 MB one line", longLine}}) {
            struct stat st;
            ::stat(row.path.c_str(), &st);
            double bytes = static_cast<double>(st.st_size);
            Measure(What::Floor, row.path, out);  // into the page cache
            Result floor = Best(What::Floor, row.path, out, runs);
            Result read = Best(What::Read, row.path, out, runs);
            Result write = Best(What::Write, row.path, out, runs);
            Result floorWrite = Best(What::FloorWrite, row.path, out, runs);
            // A failed row sets the exit status, but the remaining files are still measured.
            if (!floor.ok || !read.ok || !write.ok || !floorWrite.ok) {
                std::printf("%-16s measurement failed\n", row.name);
                status = 1;
                continue;
            }
            // Both ratios divide by the read floor, the one for writing too. The last two columns
            // are bytes of memory per byte of file: 110 MB of growth for a 100 MB file prints
            // 1.10.
            std::printf("%-16s %9.1f %9u %8.3f | %9.3f %6.2f | %9.3f %6.2f | %9.3f | %10.2f %10.2f\n", row.name,
                        bytes / 1e6, read.lines, floor.seconds, read.seconds, read.seconds / floor.seconds,
                        write.seconds, write.seconds / floor.seconds, floorWrite.seconds,
                        static_cast<double>(read.peakGrowth) / bytes, static_cast<double>(read.heapGrowth) / bytes);
            std::fflush(stdout);
        }
        std::printf(
            "\nratio: time over the plain read() floor; write(): one plain write() of "
            "the file's bytes\n");
    }
    // rmdir removes only an empty directory, so the files go first. Some may not exist after a
    // failure, and the results are ignored.
    for (const std::string& path : {lines, crlf, longLine, out})
        ::unlink(path.c_str());
    ::rmdir(dir.c_str());
    return status;
}
