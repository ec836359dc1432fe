#pragma once
// An 8-bit code page for files kept in one ("File Encoding"): its bytes and
// UTF-8 both ways, from the system's iconv. The text in memory is always
// UTF-8; a file in a code page is converted on reading and back on writing.
// A byte the page leaves undefined stays as it is (a byte that is not UTF-8
// in memory), so reading and writing give back every byte of the file.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class Buffer;

class CodePage {
public:
    // The page with this number (1252, 437, 850, 28591, ...), or null when
    // the system's iconv does not know it.
    static std::unique_ptr<CodePage> Open(int number);

    int Number() const { return number_; }
    // Appends the UTF-8 of `length` bytes of the page.
    void Decode(const char* bytes, uint32_t length, std::string& out) const;
    // Appends the page's bytes for UTF-8 text; false (out incomplete) when a
    // character has no byte in the page.
    bool Encode(const char* text, uint32_t length, std::string& out) const;

private:
    explicit CodePage(int number) : number_(number) {}

    int number_;
    std::array<std::string, 256> utf8_;                  // each byte's UTF-8
    std::unordered_map<char32_t, unsigned char> bytes_;  // and back
};

// Converts every line of `buffer` from the page to UTF-8, in place; the
// modified flag is kept. MemoryException "DecodeBuffer".
void DecodeBuffer(Buffer& buffer, const CodePage& page);
// Makes `encoded` hold the text of `source` in the page; false with the
// 1-based number of the first line that cannot be written in `failedLine`.
bool EncodeBuffer(const Buffer& source, const CodePage& page, Buffer& encoded, uint32_t& failedLine);
// "Cannot write line 12 in code page 1252."
std::string PageFailureMessage(uint32_t line, int codePage);
