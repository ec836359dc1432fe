#pragma once
// A Buffer is a whole text: an ordered array of paragraphs, one per line,
// with the text's name, a modified flag and a character-conversion flag. It
// holds the text of every editor buffer, the scrap, the prompt line's one
// line and the texts that undo records keep, and it reads and writes files.
//
// Each newline of a text ends a paragraph and marks it terminated, with LF or
// CR LF as it was read; the text after the last newline, possibly empty, is
// the last, unterminated paragraph. A fresh buffer has no paragraphs at all.
//
// Line-end style. A line the editor makes (a split, a line filled in below
// the text, a pasted or inserted line) takes the text's own style: the
// terminator of its first terminated line, or the buffer's default line end
// while it has none (see GetNewLineEnd).
//
// Lifetime of paragraph references. Every paragraph lives at a fixed address
// from its insertion (or from the first time its line is asked for) until it
// is deleted: the line array holds small entries that name the records, and
// inserting or deleting other lines, growing the array and reading more text
// move only those entries. A `Paragraph&` from GetParagraph therefore stays
// valid until that very line is deleted (DeleteParagraph, the lower line of
// JoinParagraph, DeleteLine of a cursor), or until Clear, assignment to the
// buffer, or its destruction. Holders of a reference across such a change
// keep the line number instead.
//
// Memory. A line costs a 4-byte entry in the line array and its bytes. Lines
// read by Read keep their bytes in large read blocks owned by the buffer and
// have no record at all until a line is first asked for (GetParagraph, an
// edit): it then gets a 16-byte Paragraph record from slabs that the buffer
// owns (no heap block per record), which borrows its bytes from the block
// until the line first needs to grow. Blocks are released by Clear,
// assignment and destruction only, except that a long line filling a block
// on its own takes that block over as its storage when it first grows
// through InsertChar or Replace. Everything else about a line's storage is
// exact fit (see Paragraph). The line array grows by half its size, at least
// 10 entries (0, 10, 20, 30, 45, ...), and never shrinks until Clear (Read
// takes room for the lines a piece may hold and gives back what it did not
// use, down to that size). A text
// read beyond the first GiB gives its further lines records from the start.
//
// Asking for a line's paragraph may therefore make a record, also through
// the const members: it can raise MemoryException "Buffer::GetParagraph",
// and a Buffer is not to be shared between threads without a lock.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/Paragraph.h"

class InputStream;
class OutputStream;

class Buffer {
public:
    // Empty: no lines, no name, not modified, conversion off, default line
    // end LF.
    Buffer();
    // A deep copy: every line owns a copy of its bytes; the name, count,
    // modified and convert flags and the default line end are taken over. MemoryException
    // "Buffer::Buffer" (nothing leaked).
    Buffer(const Buffer& other);
    // Takes over everything; paragraph references stay valid and now belong
    // to this buffer. The source is left empty without a name.
    Buffer(Buffer&& other) noexcept;
    Buffer& operator=(const Buffer& other);
    Buffer& operator=(Buffer&& other) noexcept;
    ~Buffer();

    // Deletes every line and releases the line array and the read blocks;
    // name, modified and convert are untouched.
    void Clear();
    bool IsEmpty() const;
    void SetModified(int modified);
    int IsModified() const;
    bool GetConvert() const;
    // The 8-bit code page the buffer's file is in (0: UTF-8); see CodePage.h.
    int GetCodePage() const { return codePage_; }
    void SetCodePage(int codePage) { codePage_ = codePage; }
    void SetConvert(bool convert);
    char GetChar(uint32_t line, uint32_t index) const;
    // Does not touch the modified flag.
    void SetChar(char c, uint32_t line, uint32_t index);
    void InsertChar(char c, uint32_t line, uint32_t index);
    // Appends to the text; LF ends the last line (LineEndLF) and starts a
    // new one. CR is an ordinary character here.
    void AppendChar(char c);
    // Removes one character of the line; never joins lines.
    void DeleteChar(uint32_t line, uint32_t index);
    // Inserts `length` bytes before `index` of `line`, or removes `count`
    // bytes from it (cut at the line's end): a whole character at a time.
    void InsertText(const char* text, uint32_t length, uint32_t line, uint32_t index);
    void DeleteText(uint32_t line, uint32_t index, uint32_t count);
    uint32_t GetCount() const;
    // The buffer's own paragraph (see the lifetime rule above). Callers that
    // change it set the modified flag themselves.
    Paragraph& GetParagraph(uint32_t index);
    const Paragraph& GetParagraph(uint32_t index) const;
    // A line's bytes without making its record (see Memory above), for walks
    // over many lines that only read them; valid until the buffer changes.
    // Never allocates.
    std::string_view GetLineText(uint32_t index) const noexcept;
    // The line's line end, in the same way.
    int GetLineEnd(uint32_t index) const noexcept;
    // The line at `index` becomes a copy of `paragraph`, line end included;
    // modified not touched.
    void SetParagraph(const Paragraph& paragraph, uint32_t index);
    // Inserts a copy before `index` (index = count appends). `paragraph` may
    // be one of this buffer's own lines. MemoryException
    // "Buffer::InsertParagraph" (buffer unchanged).
    void InsertParagraph(const Paragraph& paragraph, uint32_t index);
    void AppendParagraph(const Paragraph& paragraph);
    void DeleteParagraph(uint32_t index);
    // Breaks the line before `index`: the tail (possibly empty) becomes the
    // next line and takes the old line end; the line becomes terminated with
    // GetNewLineEnd.
    void SplitParagraph(uint32_t line, uint32_t index);
    // Appends the next line to this one; this line takes its line end.
    void JoinParagraph(uint32_t line);
    // Appends bytes to the text, each LF ending a line (LineEndLF).
    void AppendText(const char* text, uint32_t length);
    // Inserts a copy of the whole of `source` (at least one line) at
    // (line, index); the rest of the old line follows the inserted text on
    // the same line, or on a line of its own when the source ends terminated.
    // The source's line ends are copied as they are.
    void InsertBuffer(const Buffer& source, uint32_t line, uint32_t index);
    // The name, or null when there is none.
    const char* GetName() const;
    // Replaces the name with a copy; null clears it. MemoryException
    // "Buffer::SetName" (old name kept).
    void SetName(const char* name);
    // Writes every line (through the conversion table when convert is on)
    // and flushes the stream. FileException "Paragraph::Write".
    void Write(OutputStream& stream);
    // Appends the stream's text: LF ends a line, a CR directly before it
    // belongs to the line end (LineEndCRLF), every other CR is a character of
    // its line; bytes converted when convert is on; modified = 1 when
    // anything was read. Written back unchanged, the bytes come out as they
    // were read. FileException "Buffer::Read" when the stream went bad (what was
    // read stays appended).
    void Read(InputStream& stream);
    // What an emergency dump did: whether the whole text reached the file,
    // the file's name, and the errno of a failure.
    struct DumpResult {
        bool ok = false;
        std::string file;
        int error = 0;
    };
    // Writes the text unconverted to a new emergency file (see
    // CreateDumpFile) with the permission bits of the named file, 0600 for a
    // file not on disk. A write that fails removes the partial file. Prints
    // nothing and never raises.
    DumpResult Dump();
    // Dump for a crash signal's handler: only system calls, no allocation
    // and no stream. Takes the first free of "<name>!", "<name>!1", ... beside
    // the document (no state directory: its name would have to be made),
    // with the same bits; `file` (of `size` bytes) gets the name. True when
    // the whole text was written; a partial file is removed.
    bool DumpInSignal(char* file, size_t size) const noexcept;
    // Searches from (line, start) forward to the end or backward to the
    // start; no wrap-around, no match across lines.
    bool Find(const char* pattern, uint32_t m, uint32_t line, uint32_t start, bool forward, bool caseSensitive,
              uint32_t& foundLine, uint32_t& foundIndex) const;
    // Replaces the m characters at (line, index) by the replacement.
    void Replace(const char* pattern, uint32_t m, const char* replacement, uint32_t r, uint32_t line, uint32_t index);

    // Entries allocated in the line array.
    uint32_t GetCapacity() const { return capacity_; }

    // The line end for a text that has no terminated line yet (LineEndLF or
    // LineEndCRLF; anything else is taken as LineEndLF).
    void SetDefaultLineEnd(int lineEnd);
    int GetDefaultLineEnd() const { return defaultLineEnd_; }
    // The line end a line made by the editor takes: that of the first
    // terminated line, else the default line end.
    int GetNewLineEnd() const;
    // Gives every terminated line the line end `lineEnd` (LineEndLF or
    // LineEndCRLF); unterminated lines stay so.
    void SetLineEnds(int lineEnd);

private:
    // A line's entry in the line array. With RecordBit set, the other bits
    // are the index of the line's record in the slabs. Without it the line
    // has no record yet: the low 30 bits are where its first byte lies in
    // the read blocks (an offset in the blocks' joint numbering, see
    // ReadBlock), and the line runs from there to the next line feed of its
    // block (a CR before it makes the line end CR LF) or to the block's end
    // (unterminated). NextBit says that the next entry, when it has no
    // record either, starts right after this line's line feed, so that the
    // line's length is known without a scan; clearing it is always safe.
    static constexpr uint32_t RecordBit = 1u << 31;
    static constexpr uint32_t NextBit = 1u << 30;
    static constexpr uint32_t OffsetMask = NextBit - 1;

    // A line's bytes and line end, record or not; valid until the buffer
    // changes.
    struct LineText {
        const char* data;
        uint32_t length;
        int lineEnd;
    };
    LineText Text(uint32_t line) const noexcept;
    // The line's record, made (borrowing its bytes from the read block) the
    // first time a line without one is asked for; MemoryException
    // `operation`.
    Paragraph& Record(uint32_t line, const char* operation = "Buffer::GetParagraph") const;
    // Record for a line that has none yet.
    Paragraph& Materialize(uint32_t line, const char* operation) const;
    Paragraph& RecordAt(uint32_t record) const;
    // The index of a fresh, empty record from the slabs, which `paragraph`
    // is set to; MemoryException `operation`.
    uint32_t NewRecord(const char* operation, Paragraph*& paragraph) const;
    // Destroys a record and returns its slot to the slabs.
    void DeleteRecord(uint32_t record) const;
    // A new record holding its own copy of the line of `source`.
    uint32_t CopyLine(const Buffer& source, uint32_t line, const char* operation);
    // Gives a long borrowed line that fills a read block on its own that
    // block as its own storage, so that its first growth copies nothing.
    void AdoptReadBlock(Paragraph& paragraph);
    // Ensures room for `more` further entries; MemoryException `operation`.
    void Grow(const char* operation, uint32_t more = 1);
    // Gives back the room Read took beyond the size the array would have
    // grown to for its lines.
    void FitLines();
    // Puts an entry at `index`; room must exist.
    void Place(uint32_t entry, uint32_t index);
    // The read block that holds the joint offset, or null.
    struct ReadBlock;
    const ReadBlock* BlockOf(size_t offset) const noexcept;
    // The lines from `line` on that lie in a read block one after another,
    // terminators included, as they were read: returns the first line past
    // them (`line` itself when there are none) and sets [from, to) to their
    // bytes.
    uint32_t RunFrom(uint32_t line, const char*& from, const char*& to) const;
    // Writes every line, converted or not.
    void WriteLines(OutputStream& stream, bool convert) const;
    void CopyFrom(const Buffer& other);
    void ReleaseAll();
    void ReadBlocks(InputStream& stream, bool& anything);

    uint32_t* lines_ = nullptr;        // one entry per line (see RecordBit)
    uint32_t capacity_ = 0;            // entries allocated
    uint32_t count_ = 0;               // lines
    std::optional<std::string> name_;  // none until a name is set
    int modified_ = 0;
    bool convert_ = false;
    int codePage_ = 0;  // of the file; carried along, never applied here
    int defaultLineEnd_ = LineEndLF;

    // Record slabs: slab k holds 4 << k records up to 8192, then 8192 each,
    // so that a record's index gives its slab and slot. Free records are
    // kept in a list threaded through their storage (the next free index).
    // Records are made on first use even through const members, hence
    // mutable; the text they show does not change.
    static constexpr uint32_t FirstSlab = 4;       // records; most buffers hold a line or two
    static constexpr uint32_t LargestSlab = 8192;  // records (128 KB)
    static constexpr uint32_t DoublingSlabs = 12;  // slabs 0..11 double from 4 to 8192 records
    static constexpr uint32_t DoublingRecords = FirstSlab * ((1u << DoublingSlabs) - 1);
    // Records in the slab with this number, and the index of its first.
    static constexpr uint32_t SlabSize(size_t slab) { return slab < DoublingSlabs ? FirstSlab << slab : LargestSlab; }
    static constexpr uint32_t SlabStart(size_t slab) {
        return slab < DoublingSlabs ? FirstSlab * ((1u << slab) - 1)
                                    : DoublingRecords + static_cast<uint32_t>(slab - DoublingSlabs) * LargestSlab;
    }
    mutable std::vector<Paragraph*> slabs_;
    mutable uint32_t freeList_ = UINT32_MAX;
    mutable uint32_t slabUsed_ = 0;  // records taken from the newest slab

    // Bytes read, owned by the buffer: `size` bytes of text at `bytes`,
    // numbered from `base` in the joint numbering of the entries. Each block
    // takes the numbers after the last one's (one more, so that the end of a
    // block is a place of its own); numbers are not given out twice until
    // Clear.
    struct ReadBlock {
        char* bytes;
        size_t size;
        size_t base;
        // Mapped from the file (platform/MappedFile.h) rather than allocated:
        // never reallocated, adopted or freed, but unmapped.
        bool mapped = false;
    };
    std::vector<ReadBlock> readBlocks_;
    size_t nextBase_ = 0;
};

inline Paragraph& Buffer::RecordAt(uint32_t record) const {
    if (record < DoublingRecords) {
        const uint32_t slab = static_cast<uint32_t>(std::bit_width(record / FirstSlab + 1)) - 1;
        return slabs_[slab][record - SlabStart(slab)];
    }
    const uint32_t past = record - DoublingRecords;
    return slabs_[DoublingSlabs + past / LargestSlab][past % LargestSlab];
}

inline Paragraph& Buffer::Record(uint32_t line, const char* operation) const {
    const uint32_t entry = lines_[line];
    if ((entry & RecordBit) != 0)
        return RecordAt(entry & ~RecordBit);
    return Materialize(line, operation);
}

inline Paragraph& Buffer::GetParagraph(uint32_t index) {
    return Record(index);
}

inline const Paragraph& Buffer::GetParagraph(uint32_t index) const {
    return Record(index);
}
