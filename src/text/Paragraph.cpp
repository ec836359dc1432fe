#include "text/Paragraph.h"

#include <iconv.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Exception.h"
#include "platform/Utf8.h"
#include "text/ByteStream.h"

namespace {

constexpr uint32_t MaxCapacity = (1u << 30) - 1;
// Blocks at least this large get their pages in one go (PrepareLargeBlock).
constexpr size_t LargeBlock = 4 << 20;

struct CharTables {
    unsigned char ansiToOem[256];
    unsigned char oemToAnsi[256];

    constexpr CharTables() : ansiToOem(), oemToAnsi() {
        for (int b = 0; b < 256; ++b) {
            ansiToOem[b] = static_cast<unsigned char>(b);
            oemToAnsi[b] = static_cast<unsigned char>(b);
        }
    }
};

CharTables tables;

// Blocks of a megabyte or more always get mappings of their own. The C
// library would otherwise raise that limit after a large block is freed and
// place the next ones in its heap, where growing a long line by one
// character may copy all of it; a mapping grows in place or is moved by the
// kernel without a copy.
const bool largeBlocksMapped = [] {
#if defined(M_MMAP_THRESHOLD) && !defined(__SANITIZE_ADDRESS__)
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    return true;
}();

std::string CodePageName(int codePage) {
    return "CP" + std::to_string(codePage);
}

// An 8-bit code page that iconv knows, or the default.
int UsableCodePage(int codePage, int fallback) {
    if (codePage <= 0)
        return fallback;
    iconv_t cd = iconv_open("UTF-8", CodePageName(codePage).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return fallback;
    iconv_close(cd);
    return codePage;
}

// Fills `table` with the conversion of each single byte from one page to the
// other: the single-byte best fit when there is one, else the byte itself.
void FillTable(unsigned char* table, int from, int to) {
    iconv_t cd = iconv_open((CodePageName(to) + "//TRANSLIT").c_str(), CodePageName(from).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return;
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        char out[16];
        char* inPtr = &in;
        size_t inLeft = 1;
        char* outPtr = out;
        size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        size_t produced = sizeof out - outLeft;
        table[b] = static_cast<unsigned char>(b);
        if (result == static_cast<size_t>(-1) || produced != 1)
            continue;
        // iconv puts '?' where it found no transliteration.
        if (out[0] == '?' && b != '?' && result > 0)
            continue;
        table[b] = static_cast<unsigned char>(out[0]);
    }
    iconv_close(cd);
}

inline unsigned char Fold(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

inline unsigned char OtherCase(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c + ('a' - 'A'));
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned char>(c - ('a' - 'A'));
    return c;
}

// The first byte of p[0..n) that equals `a` or `b`, or null.
// Whether the m bytes of text at `at` equal the pattern with the case of
// every script folded (simple folding, code point by code point); a letter
// whose other case has another length in UTF-8 does not match.
bool EqualFolded(const char* at, const char* pattern, uint32_t m) {
    uint32_t i = 0;
    while (i < m) {
        const unsigned char a = static_cast<unsigned char>(at[i]);
        const unsigned char b = static_cast<unsigned char>(pattern[i]);
        if (a < 0x80 && b < 0x80) {
            if (Fold(a) != Fold(b))
                return false;
            ++i;
            continue;
        }
        uint32_t sa = 0;
        uint32_t sb = 0;
        const char32_t x = utf8::Decode(at + i, m - i, sa);
        const char32_t y = utf8::Decode(pattern + i, m - i, sb);
        if (sa != sb || utf8::FoldCase(x) != utf8::FoldCase(y))
            return false;
        i += sa;
    }
    return true;
}

const char* FindEither(const char* p, size_t n, unsigned char a, unsigned char b) {
    if (a == b)
        return static_cast<const char*>(std::memchr(p, a, n));
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(static_cast<char>(a));
    const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
    for (; n - i >= 16; i += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, va), _mm_cmpeq_epi8(bytes, vb)));
        if (mask != 0)
            return p + i + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    for (; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        if (c == a || c == b)
            return p + i;
    }
    return nullptr;
}

}  // namespace

void PrepareLargeBlock(void* start, size_t bytes) {
#if !defined(__SANITIZE_ADDRESS__)
    if (bytes < LargeBlock)
        return;
    uintptr_t from = reinterpret_cast<uintptr_t>(start);
    uintptr_t to = from + bytes;
#if defined(MADV_HUGEPAGE)
    constexpr uintptr_t Huge = 2 << 20;
    uintptr_t hugeFrom = (from + Huge - 1) & ~(Huge - 1);
    uintptr_t hugeTo = to & ~(Huge - 1);
    if (hugeFrom < hugeTo)
        madvise(reinterpret_cast<void*>(hugeFrom), hugeTo - hugeFrom, MADV_HUGEPAGE);
#endif
#if defined(MADV_POPULATE_WRITE)
    uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    uintptr_t pageFrom = (from + page - 1) & ~(page - 1);
    uintptr_t pageTo = to & ~(page - 1);
    if (pageFrom < pageTo)
        madvise(reinterpret_cast<void*>(pageFrom), pageTo - pageFrom, MADV_POPULATE_WRITE);
#endif
#else
    (void)start;
    (void)bytes;
#endif
}

void BuildCharTables(int consoleCodePage, int fileCodePage) {
    int console = UsableCodePage(consoleCodePage, 437);
    int file = UsableCodePage(fileCodePage, 1252);
    CharTables fresh;
    FillTable(fresh.ansiToOem, file, console);
    FillTable(fresh.oemToAnsi, console, file);
    for (int b = 127; b <= 159; ++b) {
        if (b != 145 && b != 146)
            fresh.ansiToOem[b] = static_cast<unsigned char>(b);
    }
    tables = fresh;
}

uint32_t AnsiToOem(char* buffer, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i)
        buffer[i] = static_cast<char>(tables.ansiToOem[static_cast<unsigned char>(buffer[i])]);
    return length;
}

char OemToAnsi(char c) {
    return static_cast<char>(tables.oemToAnsi[static_cast<unsigned char>(c)]);
}

int CompareBytes(const char* a, const char* b, uint32_t count, bool caseSensitive) {
    if (caseSensitive)
        return count == 0 ? 0 : std::memcmp(a, b, count);
    for (uint32_t i = 0; i < count; ++i) {
        unsigned char x = Fold(static_cast<unsigned char>(a[i]));
        unsigned char y = Fold(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

Paragraph::Paragraph(const Paragraph& other) {
    Alloc(other.length_);
    if (other.length_ > 0)
        std::memcpy(text_, other.text_, other.length_);
    length_ = other.length_;
    lineEnd_ = other.lineEnd_;
}

Paragraph::Paragraph(Paragraph&& other) {
    ++changes_;
    if (other.IsBorrowed()) {
        Alloc(other.length_);
        if (other.length_ > 0)
            std::memcpy(text_, other.text_, other.length_);
        length_ = other.length_;
        lineEnd_ = other.lineEnd_;
        return;
    }
    text_ = other.text_;
    length_ = other.length_;
    capacity_ = other.capacity_;
    lineEnd_ = other.lineEnd_;
    other.text_ = nullptr;
    other.length_ = 0;
    other.capacity_ = 0;
    other.lineEnd_ = 0;
}

Paragraph& Paragraph::operator=(const Paragraph& other) {
    ++changes_;
    if (this == &other)
        return *this;
    Free();
    Alloc(other.length_);
    if (other.length_ > 0)
        std::memcpy(text_, other.text_, other.length_);
    length_ = other.length_;
    lineEnd_ = other.lineEnd_;
    return *this;
}

Paragraph& Paragraph::operator=(Paragraph&& other) {
    ++changes_;
    if (this == &other)
        return *this;
    if (other.IsBorrowed())
        return *this = static_cast<const Paragraph&>(other);
    Free();
    text_ = other.text_;
    length_ = other.length_;
    capacity_ = other.capacity_;
    lineEnd_ = other.lineEnd_;
    other.text_ = nullptr;
    other.length_ = 0;
    other.capacity_ = 0;
    other.lineEnd_ = 0;
    return *this;
}

Paragraph::~Paragraph() {
    ++changes_;
    if (!IsBorrowed())
        std::free(text_);
}

void Paragraph::Alloc(uint32_t size) {
    ++changes_;
    // Releasing here keeps a forgotten Free from leaking.
    Free();
    if (size > 0) {
        void* block = size <= MaxCapacity ? std::calloc(size, 1) : nullptr;
        if (block == nullptr)
            throw MemoryException("Paragraph::Alloc");
        text_ = static_cast<char*>(block);
    }
    capacity_ = size;
}

void Paragraph::Free() {
    ++changes_;
    if (!IsBorrowed())
        std::free(text_);
    text_ = nullptr;
    length_ = 0;
    capacity_ = 0;
    lineEnd_ = 0;
}

uint32_t Paragraph::GetText(char* destination, uint32_t position, uint32_t count) const {
    if (count > 0)
        std::memcpy(destination, text_ + position, count);
    return count;
}

void Paragraph::SetText(const char* source, uint32_t count) {
    ++changes_;
    if (count > capacity_) {
        char* block = count <= MaxCapacity ? static_cast<char*>(std::malloc(count)) : nullptr;
        if (block == nullptr)
            throw MemoryException("Paragraph::SetText");
        std::memcpy(block, source, count);
        if (!IsBorrowed())
            std::free(text_);
        text_ = block;
        capacity_ = count;
    } else if (count > 0) {
        std::memmove(text_, source, count);
    }
    length_ = count;
}

uint32_t Paragraph::InsertText(const char* source, uint32_t count, uint32_t position) {
    ++changes_;
    if (count == 0)
        return length_;
    // Text taken from this very line would move under our feet.
    std::string own;
    if (text_ != nullptr && source >= text_ && source < text_ + length_) {
        own.assign(source, count);
        source = own.data();
    }
    uint64_t needed = static_cast<uint64_t>(length_) + count;
    if (needed > capacity_) {
        if (needed > MaxCapacity)
            throw LineTooLongException("Paragraph::InsertText");
        uint32_t size = static_cast<uint32_t>(needed);
        if (IsBorrowed()) {
            char* block = static_cast<char*>(std::malloc(size));
            if (block == nullptr)
                throw MemoryException("Paragraph::InsertText");
            PrepareLargeBlock(block, size);
            std::memcpy(block, text_, position);
            std::memcpy(block + position, source, count);
            std::memcpy(block + position + count, text_ + position, length_ - position);
            text_ = block;
        } else {
            // realloc keeps the old block intact when it fails and, for a
            // long line, can grow it without copying.
            char* block = static_cast<char*>(std::realloc(text_, size));
            if (block == nullptr)
                throw MemoryException("Paragraph::InsertText");
            text_ = block;
            std::memmove(text_ + position + count, text_ + position, length_ - position);
            std::memcpy(text_ + position, source, count);
        }
        capacity_ = size;
        length_ = size;
        return length_;
    }
    std::memmove(text_ + position + count, text_ + position, length_ - position);
    std::memcpy(text_ + position, source, count);
    length_ += count;
    return length_;
}

uint32_t Paragraph::DeleteText(uint32_t position, uint32_t count) {
    ++changes_;
    if (count == 0)
        return length_;
    std::memmove(text_ + position, text_ + position + count, length_ - position - count);
    length_ -= count;
    return length_;
}

void Paragraph::SetLineEnd(int lineEnd) {
    if (lineEnd == LineEndNone || lineEnd == LineEndLF || lineEnd == LineEndCRLF)
        lineEnd_ = static_cast<uint32_t>(lineEnd);
    else
        lineEnd_ = LineEndLF;
}

void Paragraph::CopyRange(Paragraph& destination, uint32_t first, uint32_t last) const {
    ++changes_;
    uint32_t n = last - first + 1;
    if (&destination == this) {
        Paragraph copy;
        CopyRange(copy, first, last);
        destination = std::move(copy);
        return;
    }
    destination.Free();
    destination.Alloc(n);
    if (n > 0)
        std::memcpy(destination.text_, text_ + first, n);
    destination.length_ = n;
}

bool Paragraph::Find(const char* pattern, uint32_t m, uint32_t start, bool forward, bool caseSensitive,
                     uint32_t& found) const {
    return FindIn(text_, length_, pattern, m, start, forward, caseSensitive, found);
}

bool Paragraph::FindCharacters(const char* pattern, uint32_t m, uint32_t start, bool forward, bool caseSensitive,
                               uint32_t& found) const {
    return FindCharactersIn(text_, length_, pattern, m, start, forward, caseSensitive, found);
}

bool Paragraph::FindIn(const char* text, uint32_t length, const char* pattern, uint32_t m, uint32_t start, bool forward,
                       bool caseSensitive, uint32_t& found) {
    // A pattern beyond ASCII compares by characters: folded without case
    // sensitivity, and never starting or ending inside a character.
    if (m > 0 && !utf8::IsAscii(pattern, m))
        return FindCharactersIn(text, length, pattern, m, start, forward, caseSensitive, found);
    if (forward) {
        if (static_cast<uint64_t>(start) + m > length)
            return false;
        if (m == 0) {
            found = start;
            return true;
        }
        // Candidates are found by their first byte (in either case when the
        // case does not matter) with a fast scan; only they are compared.
        unsigned char first = static_cast<unsigned char>(pattern[0]);
        unsigned char other = caseSensitive ? first : OtherCase(first);
        const char* last = text + (length - m);  // the last possible start
        for (const char* at = text + start; at <= last; ++at) {
            at = FindEither(at, static_cast<size_t>(last - at) + 1, first, other);
            if (at == nullptr)
                return false;
            if (CompareBytes(at + 1, pattern + 1, m - 1, caseSensitive) == 0) {
                found = static_cast<uint32_t>(at - text);
                return true;
            }
        }
        return false;
    }
    // A start beyond the line's end can only find matches inside the line.
    uint32_t end = start > length ? length : start;
    if (end < m)
        return false;
    uint32_t p = end - m;
    for (;;) {
        if (CompareBytes(text + p, pattern, m, caseSensitive) == 0) {
            found = p;
            return true;
        }
        if (p == 0)
            return false;
        --p;
    }
}

size_t Paragraph::FindInLines(const char* text, size_t size, const char* pattern, uint32_t m, bool caseSensitive) {
    const unsigned char first = static_cast<unsigned char>(pattern[0]);
    const unsigned char other = caseSensitive ? first : OtherCase(first);
    for (size_t at = 0; at + m <= size; ++at) {
        const char* candidate = FindEither(text + at, size - m - at + 1, first, other);
        if (candidate == nullptr)
            return SIZE_MAX;
        at = static_cast<size_t>(candidate - text);
        // Only a match inside one line counts: no line feed in it, and not
        // the CR of a CR LF at its end. The text ends with a line feed, so
        // the byte after a match without one is there to look at.
        if (CompareBytes(candidate + 1, pattern + 1, m - 1, caseSensitive) == 0 &&
            std::memchr(candidate, '\n', m) == nullptr && !(candidate[m - 1] == '\r' && candidate[m] == '\n'))
            return at;
    }
    return SIZE_MAX;
}

bool Paragraph::FindCharactersIn(const char* text, uint32_t length, const char* pattern, uint32_t m, uint32_t start,
                                 bool forward, bool caseSensitive, uint32_t& found) {
    if (m > length)
        return false;
    auto matchesAt = [&](uint32_t p) {
        if (caseSensitive ? std::memcmp(text + p, pattern, m) != 0 : !EqualFolded(text + p, pattern, m))
            return false;
        return utf8::CharacterStart(text, length, p) == p &&
               (p + m == length || utf8::CharacterStart(text, length, p + m) == p + m);
    };
    // The candidates start with the pattern's first byte, or with the first
    // byte of its first character's other case.
    uint32_t size = 0;
    const char32_t c = utf8::Decode(pattern, m, size);
    char upper[4];
    char lower[4];
    utf8::Encode(utf8::UpperCase(c), upper);
    utf8::Encode(utf8::FoldCase(c), lower);
    const unsigned char first = static_cast<unsigned char>(pattern[0]);
    const unsigned char a = caseSensitive ? first : static_cast<unsigned char>(upper[0]);
    const unsigned char b = caseSensitive ? first : static_cast<unsigned char>(lower[0]);
    if (forward) {
        const uint32_t last = length - m;
        for (uint32_t p = start; p <= last; ++p) {
            const unsigned char t = static_cast<unsigned char>(text[p]);
            if ((t == first || t == a || t == b) && matchesAt(p)) {
                found = p;
                return true;
            }
        }
        return false;
    }
    uint32_t end = start > length ? length : start;
    if (end < m)
        return false;
    for (uint32_t p = end - m;; --p) {
        const unsigned char t = static_cast<unsigned char>(text[p]);
        if ((t == first || t == a || t == b) && matchesAt(p)) {
            found = p;
            return true;
        }
        if (p == 0)
            return false;
    }
}

void Paragraph::ReplaceAll(const char* pattern, uint32_t m, const char* replacement, uint32_t r, uint32_t start,
                           bool forward, bool caseSensitive) {
    // An empty pattern matches everywhere and would never stop.
    if (m == 0)
        return;
    std::string pat(pattern, m);
    std::string rep(replacement, r);
    uint32_t p = 0;
    while (Find(pat.data(), m, start, forward, caseSensitive, p)) {
        DeleteText(p, m);
        InsertText(rep.data(), r, p);
        // Backward, go on before the replacement, so that the text just
        // inserted is never searched again.
        start = forward ? p + r : p;
    }
}

void Paragraph::Write(OutputStream& stream, bool convert) const {
    WriteLine(stream, text_, length_, lineEnd_, convert);
}

void Paragraph::WriteLine(OutputStream& stream, const char* text, uint32_t length, int lineEnd, bool convert) {
    if (convert) {
        uint32_t done = 0;
        while (done < length) {
            uint32_t n = length - done;
            if (n > OutputStream::MinReserve)
                n = OutputStream::MinReserve;
            char* out = stream.Reserve(n);
            for (uint32_t i = 0; i < n; ++i)
                out[i] = OemToAnsi(text[done + i]);
            stream.Commit(n);
            done += n;
        }
    } else if (length > 0) {
        stream.Write(text, length);
    }
    if (lineEnd == LineEndCRLF)
        stream.Put('\r');
    if (lineEnd != LineEndNone)
        stream.Put('\n');
    if (stream.IsBad())
        throw FileException("Paragraph::Write");
}

void Paragraph::Borrow(char* text, uint32_t length) {
    ++changes_;
    if (text_ != nullptr && !IsBorrowed())
        std::free(text_);
    text_ = text;
    length_ = length;
    capacity_ = 0;
}
