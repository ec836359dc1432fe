#pragma once
// Small helpers for the text model's tests: buffers made from strings, the
// lines of a buffer as one string, and byte streams over temporary files.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstdint>
#include <string>

#include "text/Buffer.h"
#include "text/ByteStream.h"
#include "text/Paragraph.h"

namespace texttest {

inline std::string Text(const Paragraph& p) {
    return std::string(p.Data() == nullptr ? "" : p.Data(), p.GetLength());
}

// A buffer holding `text`, LF ending lines (LineEndLF), not modified.
inline Buffer MakeBuffer(const std::string& text) {
    Buffer buffer;
    buffer.AppendText(text.data(), static_cast<uint32_t>(text.size()));
    buffer.SetModified(0);
    return buffer;
}

// Every line as its text followed by its line end in brackets:
// "abc[1]def[0]" (1 for LF, 3 for CR LF).
inline std::string Lines(const Buffer& buffer) {
    std::string out;
    for (uint32_t i = 0; i < buffer.GetCount(); ++i) {
        const Paragraph& p = buffer.GetParagraph(i);
        out += Text(p) + "[" + std::to_string(p.GetLineEnd()) + "]";
    }
    return out;
}

// A temporary file removed with the object.
class TempFile {
public:
    explicit TempFile(const std::string& contents = {}) {
        char name[] = "/tmp/k-text-test-XXXXXX";
        int fd = mkstemp(name);
        path_ = name;
        if (fd >= 0) {
            size_t done = 0;
            while (done < contents.size()) {
                ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
                if (n <= 0)
                    break;
                done += static_cast<size_t>(n);
            }
            ::close(fd);
        }
    }
    ~TempFile() { ::unlink(path_.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& Path() const { return path_; }

    std::string Contents() const {
        std::string out;
        int fd = ::open(path_.c_str(), O_RDONLY);
        if (fd < 0)
            return out;
        char chunk[65536];
        ssize_t n;
        while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
            out.append(chunk, static_cast<size_t>(n));
        ::close(fd);
        return out;
    }

private:
    std::string path_;
};

// Reads `bytes` into `buffer` through a file.
inline void ReadInto(Buffer& buffer, const std::string& bytes) {
    TempFile file(bytes);
    InputStream stream(file.Path());
    buffer.Read(stream);
}

// What Write puts out.
inline std::string Written(Buffer& buffer) {
    TempFile file;
    {
        OutputStream stream(file.Path());
        buffer.Write(stream);
    }
    return file.Contents();
}

// A small repeatable random sequence: numbers below n.
struct Random {
    uint32_t seed;
    uint32_t operator()(uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    }
};

}  // namespace texttest
