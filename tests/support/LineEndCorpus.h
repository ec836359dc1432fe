#pragma once
// A small corpus of files that must come back from the editor byte for byte:
// every kind of line end, carriage returns that end no line, and bytes that
// are easy to lose. The buffer fuzzer's seeds hold the same files (the long
// line shortened).

#include <string>
#include <vector>

namespace corpus {

struct File {
    const char* name;
    std::string bytes;
};

inline std::vector<File> LineEndFiles() {
    std::string high;
    for (int b = 128; b < 256; ++b) {
        high += static_cast<char>(b);
        if (b % 32 == 31)
            high += '\n';
    }
    return {
        {"empty", ""},
        {"no final line end", "first\nsecond\nthird"},
        {"LF", "alpha\nbeta\ngamma\ndelta\n"},
        {"CR LF", "alpha\r\nbeta\r\ngamma\r\ndelta\r\n"},
        {"mixed LF and CR LF", "lf one\ncrlf one\r\nlf two\n\r\ncrlf after empty\r\nlast"},
        {"lone CRs inside lines and at the end", "a\rb\nc\r\rd\r\nend\r"},
        {"CR CR LF", "one\r\r\ntwo\r\r\nthree\r\n"},
        {"a NUL byte", std::string("nul\0byte\n\0\nend\n", 16)},
        {"bytes 128 to 255", high},
        {"a UTF-8 byte-order mark",
         "\xef\xbb\xbf"
         "bom line\r\nsecond\r\n"},
        {"a 1 MB line", "before\n" + std::string(1 << 20, 'x') + "\nafter\n"},
    };
}

// The byte offset of an edit "in the middle" of `bytes`: the start of its
// middle line (0 for a text without line feeds), with that line's number.
inline size_t MiddleLineStart(const std::string& bytes, unsigned& line) {
    unsigned lines = 0;
    for (char c : bytes)
        lines += c == '\n';
    line = lines / 2;
    size_t at = 0;
    for (unsigned i = 0; i < line; ++i)
        at = bytes.find('\n', at) + 1;
    return at;
}

}  // namespace corpus
