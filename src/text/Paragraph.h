#pragma once
// A Paragraph is one line of text: a run of 8-bit characters in the console's
// code page plus a line-end marker that says whether the line is terminated
// and by which terminator (LF or CR LF). The terminator itself is never
// stored; Write produces it from the marker. A CR that is not part of a CR LF
// is an ordinary character of the line.
//
// This header also holds the two process-wide character tables that convert
// between the console's code page and the file code page, and the byte
// comparison that searching uses.

#include <cstddef>
#include <cstdint>

class Buffer;
class OutputStream;

// Fills both character tables from two 8-bit code pages through iconv: the
// console's page (the text in memory) and the file page (the bytes on disk
// when conversion is on). An unknown page falls back to its default; a byte
// the other page cannot represent maps to its best fit, or to itself. Bytes
// 127 to 144 and 147 to 159 are kept as they are in the file-to-console table.
// Call once at start-up; the tables are only read afterwards. Until it is
// called both tables are the identity.
void BuildCharTables(int consoleCodePage = 437, int fileCodePage = 1252);

// Replaces each of the first `length` bytes by its file-to-console entry, in
// place; returns `length`.
uint32_t AnsiToOem(char* buffer, uint32_t length);

// The console-to-file entry of one byte.
char OemToAnsi(char c);

// 0 when the first `count` bytes of `a` and `b` are equal, non-zero otherwise.
// Without case sensitivity only the ASCII letters compare equal to their
// other case; every other byte (accented letters included) must match exactly.
int CompareBytes(const char* a, const char* b, uint32_t count, bool caseSensitive);

// Asks the kernel for the pages of a large block (4 MB or more) that is about
// to be written through: huge pages where it has them, and every page mapped
// in one call instead of one fault per page, which is most of the cost of
// filling a large block. Only advice; smaller blocks are left alone.
void PrepareLargeBlock(void* start, size_t bytes);

// Line-end markers: zero for an unterminated line, otherwise the terminator
// the line is written with. They are carried along unchanged when lines are
// copied, split and joined, so that a file comes back as it was read.
enum : int {
    LineEndNone = 0,  // unterminated: the last line, or a fresh line
    LineEndLF = 1,    // terminated by LF
    LineEndCRLF = 3,  // terminated by CR LF
};

// Storage: exact fit. Text storage grows only when an insertion or a
// replacement does not fit, and then to exactly the size needed; it never
// shrinks on deletion. Capacity counts the bytes the paragraph owns.
//
// A line read from a file by Buffer::Read may instead keep its bytes inside
// one of the buffer's shared read blocks (capacity 0, the bytes owned by the
// buffer). Such a line is changed in place; the first insertion gives it
// storage of its own, exactly fitting. Copies always own their storage, so a
// Paragraph that leaves its buffer never refers to the buffer's blocks.
//
// The record is 16 bytes (no virtual functions) to keep large texts small.
// A line holds at most 2^30 - 1 bytes of its own storage.
class Paragraph {
public:
    Paragraph() = default;
    Paragraph(const Paragraph& other);
    // Takes over owned storage; text in a read block is copied.
    Paragraph(Paragraph&& other);
    Paragraph& operator=(const Paragraph& other);
    Paragraph& operator=(Paragraph&& other);
    ~Paragraph();

    // Obtains exactly `size` bytes (zeroed), capacity = size, length = 0,
    // line end = 0. Does not release earlier storage: call Free first.
    // MemoryException "Paragraph::Alloc".
    void Alloc(uint32_t size);
    // Releases the storage; capacity, length and line end become 0.
    void Free();

    char GetChar(uint32_t index) const { return text_[index]; }
    void SetChar(char c, uint32_t index) {
        ++changes_;
        text_[index] = c;
    }
    void InsertChar(char c, uint32_t position) { InsertText(&c, 1, position); }
    void AppendChar(char c) { InsertText(&c, 1, length_); }
    void DeleteChar(uint32_t position) { DeleteText(position, 1); }
    uint32_t GetLength() const { return length_; }
    // Copies `count` bytes from `position` into `destination`; returns count.
    uint32_t GetText(char* destination, uint32_t position, uint32_t count) const;
    // Replaces the whole text; line end unchanged. MemoryException
    // "Paragraph::SetText" (paragraph unchanged).
    void SetText(const char* source, uint32_t count);
    // Inserts before `position` (position == length appends); returns the new
    // length. MemoryException "Paragraph::InsertText" (paragraph unchanged).
    uint32_t InsertText(const char* source, uint32_t count, uint32_t position);
    void AppendText(const char* source, uint32_t count) { InsertText(source, count, length_); }
    // Removes `count` bytes at `position`; returns the new length.
    uint32_t DeleteText(uint32_t position, uint32_t count);
    int GetLineEnd() const { return lineEnd_; }
    // Any non-zero value other than LineEndLF and LineEndCRLF is kept as
    // LineEndLF.
    void SetLineEnd(int lineEnd);
    // Makes `destination` hold a copy of bytes first..last inclusive, line end
    // 0 (last = first - 1 gives an empty line).
    void CopyRange(Paragraph& destination, uint32_t first, uint32_t last) const;
    // Searches this line for `pattern` (m bytes). Forward: candidates start,
    // start + 1, ... up to length - m. Backward: matches that end at or before
    // start, nearest first. On a match stores its index in `found`.
    bool Find(const char* pattern, uint32_t m, uint32_t start, bool forward, bool caseSensitive, uint32_t& found) const;
    // Find for a pattern beyond ASCII, by characters.
    bool FindCharacters(const char* pattern, uint32_t m, uint32_t start, bool forward, bool caseSensitive,
                        uint32_t& found) const;
    // Replaces every further occurrence of `pattern` by `replacement`.
    void ReplaceAll(const char* pattern, uint32_t m, const char* replacement, uint32_t r, uint32_t start, bool forward,
                    bool caseSensitive);
    // Writes the line (bytes through OemToAnsi when `convert`) and its
    // terminator, LF or CR LF, unconverted. FileException
    // "Paragraph::Write" when the stream is bad.
    void Write(OutputStream& stream, bool convert) const;

    // The bytes owned; 0 for a line kept in a read block.
    uint32_t GetCapacity() const { return capacity_; }
    // Direct read access to the bytes (GetLength of them; may be null when
    // empty).
    const char* Data() const { return text_; }

    // Counts every change to the text of any paragraph (and every release of
    // one): a value that has not moved says that no line's bytes changed,
    // so what was measured of a line still holds.
    static uint64_t ChangeCount() { return changes_; }

private:
    friend class Buffer;

    // Find, FindCharacters and Write over any run of bytes: the buffer uses
    // them for lines that have no record.
    static bool FindIn(const char* text, uint32_t length, const char* pattern, uint32_t m, uint32_t start, bool forward,
                       bool caseSensitive, uint32_t& found);
    static bool FindCharactersIn(const char* text, uint32_t length, const char* pattern, uint32_t m, uint32_t start,
                                 bool forward, bool caseSensitive, uint32_t& found);
    // The first forward match of an ASCII pattern (m > 0) that lies inside
    // one of the lines of text[0..size), which are each ended by a line feed
    // (a CR before it belongs to the line end); its offset, or SIZE_MAX.
    static size_t FindInLines(const char* text, size_t size, const char* pattern, uint32_t m, bool caseSensitive);
    static void WriteLine(OutputStream& stream, const char* text, uint32_t length, int lineEnd, bool convert);

    // True when the bytes live in a buffer's read block.
    bool IsBorrowed() const { return capacity_ == 0 && text_ != nullptr; }
    // Points the line at bytes that its buffer owns (Buffer::Read only).
    void Borrow(char* text, uint32_t length);

    static inline uint64_t changes_ = 0;

    char* text_ = nullptr;
    uint32_t length_ = 0;
    uint32_t capacity_ : 30 = 0;
    uint32_t lineEnd_ : 2 = 0;
};

static_assert(sizeof(Paragraph) == 16, "a line's record is meant to stay at 16 bytes");
