#include "text/Buffer.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DumpFile.h"
#include "platform/Exception.h"
#include "platform/MappedFile.h"
#include "platform/Parallel.h"
#include "platform/Utf8.h"
#include "text/ByteStream.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define K_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define K_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define K_POISON(address, size) ((void)(address), (void)(size))
#define K_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace {

constexpr uint32_t NoRecord = UINT32_MAX;
constexpr size_t ReadBlockSize = 1 << 20;  // when the input's size is not known
constexpr size_t MinReadBlock = 4096;
constexpr size_t BlockAlignment = 64;
// Bytes asked of the stream at a time: small enough that the line feeds are
// found while the bytes are still in the cache.
constexpr size_t ReadPiece = 1 << 18;
// A line read this long that fills its read block on its own takes the block
// over on its first growth instead of being copied.
constexpr uint32_t AdoptableLength = 1 << 20;
constexpr uint32_t MaxParagraphCapacity = (1u << 30) - 1;
// Line array slots kept free past a piece's lines for the line feed search.
constexpr uint32_t Slack = 10;
// Bytes of a mapped file worth a core of their own while its lines are found.
constexpr size_t ScanGrain = 1 << 20;

// The number of line feeds in data[0..size).
size_t CountLineFeeds(const char* data, size_t size) {
    size_t count = 0;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (size - i >= 16) {
        // Byte counters may take 255 steps before they are added up.
        size_t steps = (size - i) / 16;
        if (steps > 255)
            steps = 255;
        __m128i sums = zero;
        for (size_t s = 0; s < steps; ++s, i += 16) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            sums = _mm_sub_epi8(sums, _mm_cmpeq_epi8(bytes, lf));
        }
        __m128i total = _mm_sad_epu8(sums, zero);
        count += static_cast<size_t>(_mm_cvtsi128_si32(total)) + static_cast<size_t>(_mm_extract_epi16(total, 4));
    }
#endif
    for (; i < size; ++i)
        count += data[i] == '\n';
    return count;
}

// Calls found(offset) for each line feed of data[0..size), in order.
template <typename Found>
void ForEachLineFeed(const char* data, size_t size, Found found) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    for (; size - i >= 32; i += 32) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 16));
        uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, lf))) |
                        static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, lf))) << 16;
        while (mask != 0) {
            found(i + static_cast<size_t>(__builtin_ctz(mask)));
            mask &= mask - 1;
        }
    }
#endif
    for (; i < size; ++i) {
        if (data[i] == '\n')
            found(i);
    }
}

// The number of bits set, without the library call that std::popcount
// becomes for processors that may lack the instruction.
inline int BitCount(uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555u);
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

// For each line feed of data[0..size), in order, stores `value` plus the
// place after it (the start of the line that follows) at out[0], out[1], ...;
// returns how many there were. When there may be more than `limit` of them,
// up to 4 slots past the last one may be written as well; with the exact
// count as the limit nothing else is. The bits of each 64-byte stretch are
// taken a fixed number at a time, so that the branches do not depend on
// where the lines end.
size_t WriteLineStarts(const char* data, size_t size, uint32_t value, uint32_t* out, size_t limit) {
    uint32_t* const first = out;
    size_t i = 0;
    auto flatten = [&](uint64_t mask, uint32_t at) {
#if defined(__SSE2__)
        if (mask == ~uint64_t{0}) {
            // 64 empty lines in a row.
            __m128i values = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(at)), _mm_setr_epi32(0, 1, 2, 3));
            const __m128i four = _mm_set1_epi32(4);
            for (int k = 0; k < 64; k += 4) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), values);
                values = _mm_add_epi32(values, four);
            }
            out += 64;
            return;
        }
#endif
        const int count = BitCount(mask);
        // The top bit keeps the count of trailing zeros defined, and free of
        // a test, once the mask is used up (those slots are spare).
        for (int k = 0; k < 4; ++k) {
            out[k] = at + static_cast<uint32_t>(__builtin_ctzll(mask | (uint64_t{1} << 63)));
            mask &= mask - 1;
        }
        if (count > 4) {
            for (int k = 4; k < count; ++k) {
                out[k] = at + static_cast<uint32_t>(std::countr_zero(mask));
                mask &= mask - 1;
            }
        }
        out += count;
    };
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    for (; size - i >= 64 && limit - static_cast<size_t>(out - first) >= 4; i += 64) {
        const char* p = data + i;
        const uint64_t a = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), lf)));
        const uint64_t b = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), lf)));
        const uint64_t c = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)), lf)));
        const uint64_t d = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)), lf)));
        flatten(a | b << 16 | c << 32 | d << 48, value + 1 + static_cast<uint32_t>(i));
    }
#endif
    // The rest one line feed at a time (a long last line is searched, not
    // walked).
    while (i < size) {
        const void* lf = std::memchr(data + i, '\n', size - i);
        if (lf == nullptr)
            break;
        i = static_cast<size_t>(static_cast<const char*>(lf) - data);
        *out++ = value + 1 + static_cast<uint32_t>(i);
        ++i;
    }
    return static_cast<size_t>(out - first);
}

}  // namespace

Buffer::Buffer() = default;

Buffer::Buffer(const Buffer& other) {
    try {
        CopyFrom(other);
    } catch (...) {
        ReleaseAll();
        name_.reset();
        throw MemoryException("Buffer::Buffer");
    }
}

Buffer::Buffer(Buffer&& other) noexcept {
    *this = std::move(other);
}

Buffer& Buffer::operator=(const Buffer& other) {
    if (this == &other)
        return *this;
    // Built aside first, so that a failure leaves this buffer as it was.
    Buffer copy(other);
    return *this = std::move(copy);
}

Buffer& Buffer::operator=(Buffer&& other) noexcept {
    if (this == &other)
        return *this;
    ReleaseAll();
    lines_ = std::exchange(other.lines_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
    count_ = std::exchange(other.count_, 0);
    name_ = std::exchange(other.name_, std::nullopt);
    modified_ = std::exchange(other.modified_, 0);
    convert_ = std::exchange(other.convert_, false);
    codePage_ = std::exchange(other.codePage_, 0);
    defaultLineEnd_ = std::exchange(other.defaultLineEnd_, LineEndLF);
    slabs_ = std::move(other.slabs_);
    other.slabs_.clear();
    freeList_ = std::exchange(other.freeList_, NoRecord);
    slabUsed_ = std::exchange(other.slabUsed_, 0);
    readBlocks_ = std::move(other.readBlocks_);
    other.readBlocks_.clear();
    nextBase_ = std::exchange(other.nextBase_, 0);
    return *this;
}

Buffer::~Buffer() {
    ReleaseAll();
}

void Buffer::CopyFrom(const Buffer& other) {
    if (other.capacity_ > 0) {
        lines_ = static_cast<uint32_t*>(std::malloc(other.capacity_ * sizeof *lines_));
        if (lines_ == nullptr)
            throw std::bad_alloc();
        capacity_ = other.capacity_;
    }
    for (uint32_t i = 0; i < other.count_; ++i)
        lines_[count_++] = CopyLine(other, i, "Buffer::Buffer") | RecordBit;
    name_ = other.name_;
    modified_ = other.modified_;
    convert_ = other.convert_;
    codePage_ = other.codePage_;
    defaultLineEnd_ = other.defaultLineEnd_;
}

void Buffer::ReleaseAll() {
    for (uint32_t i = 0; i < count_ && !slabs_.empty(); ++i) {
        if ((lines_[i] & RecordBit) != 0)
            RecordAt(lines_[i] & ~RecordBit).~Paragraph();
    }
    for (size_t k = 0; k < slabs_.size(); ++k) {
        K_UNPOISON(slabs_[k], SlabSize(k) * sizeof(Paragraph));
        std::free(slabs_[k]);
    }
    slabs_.clear();
    freeList_ = NoRecord;
    slabUsed_ = 0;
    for (const ReadBlock& block : readBlocks_) {
        if (block.mapped)
            mapped_file::Unmap(block.bytes);
        else
            std::free(block.bytes);
    }
    readBlocks_.clear();
    nextBase_ = 0;
    std::free(lines_);
    lines_ = nullptr;
    capacity_ = count_ = 0;
}

uint32_t Buffer::NewRecord(const char* operation, Paragraph*& paragraph) const {
    uint32_t record;
    void* slot;
    if (freeList_ != NoRecord) {
        record = freeList_;
        slot = &RecordAt(record);
        K_UNPOISON(slot, sizeof(Paragraph));
        std::memcpy(&freeList_, slot, sizeof freeList_);
    } else {
        if (slabs_.empty() || slabUsed_ == SlabSize(slabs_.size() - 1)) {
            const size_t slab = slabs_.size();
            if (SlabStart(slab) > RecordBit - SlabSize(slab))
                throw MemoryException(operation);
            const size_t bytes = static_cast<size_t>(SlabSize(slab)) * sizeof(Paragraph);
            void* records = std::malloc(bytes);
            if (records == nullptr)
                throw MemoryException(operation);
            try {
                slabs_.push_back(static_cast<Paragraph*>(records));
            } catch (const std::bad_alloc&) {
                std::free(records);
                throw MemoryException(operation);
            }
            K_POISON(records, bytes);
            slabUsed_ = 0;
        }
        record = SlabStart(slabs_.size() - 1) + slabUsed_;
        slot = slabs_.back() + slabUsed_++;
        K_UNPOISON(slot, sizeof(Paragraph));
    }
    paragraph = new (slot) Paragraph();
    return record;
}

void Buffer::DeleteRecord(uint32_t record) const {
    Paragraph* paragraph = &RecordAt(record);
    paragraph->~Paragraph();
    std::memcpy(static_cast<void*>(paragraph), &freeList_, sizeof freeList_);
    freeList_ = record;
    // A reference kept past the line's deletion is caught by the sanitizer.
    K_POISON(paragraph, sizeof(Paragraph));
}

const Buffer::ReadBlock* Buffer::BlockOf(size_t offset) const noexcept {
    if (readBlocks_.empty())
        return nullptr;
    // Blocks are kept in the order of their numbers; most texts have one.
    const ReadBlock* block = &readBlocks_.back();
    if (offset < block->base) {
        auto after = std::upper_bound(readBlocks_.begin(), readBlocks_.end(), offset,
                                      [](size_t at, const ReadBlock& b) { return at < b.base; });
        if (after == readBlocks_.begin())
            return nullptr;
        block = &*(after - 1);
    }
    return offset <= block->base + block->size ? block : nullptr;
}

Buffer::LineText Buffer::Text(uint32_t line) const noexcept {
    const uint32_t entry = lines_[line];
    if ((entry & RecordBit) != 0) {
        const Paragraph& p = RecordAt(entry & ~RecordBit);
        return {p.text_, p.length_, static_cast<int>(p.lineEnd_)};
    }
    const size_t offset = entry & OffsetMask;
    const ReadBlock* block = BlockOf(offset);
    // A block that ended empty was released: its one line is empty too.
    if (block == nullptr)
        return {nullptr, 0, LineEndNone};
    const char* start = block->bytes + (offset - block->base);
    const char* lf;
    if ((entry & NextBit) != 0 && line + 1 < count_ && (lines_[line + 1] & RecordBit) == 0)
        lf = block->bytes + ((lines_[line + 1] & OffsetMask) - block->base) - 1;
    else
        lf = static_cast<const char*>(std::memchr(start, '\n', block->size - (offset - block->base)));
    if (lf == nullptr)
        return {start, static_cast<uint32_t>(block->size - (offset - block->base)), LineEndNone};
    uint32_t length = static_cast<uint32_t>(lf - start);
    if (length > 0 && lf[-1] == '\r')
        return {start, length - 1, LineEndCRLF};
    return {start, length, LineEndLF};
}

Paragraph& Buffer::Materialize(uint32_t line, const char* operation) const {
    const LineText text = Text(line);
    Paragraph* made = nullptr;
    const uint32_t record = NewRecord(operation, made);
    Paragraph& p = *made;
    // The same bytes as before: what was measured of the line still holds,
    // so the change count stays.
    if (text.length > 0) {
        p.text_ = const_cast<char*>(text.data);
        p.length_ = text.length;
    }
    p.lineEnd_ = static_cast<uint32_t>(text.lineEnd);
    lines_[line] = record | RecordBit;
    return p;
}

uint32_t Buffer::CopyLine(const Buffer& source, uint32_t line, const char* operation) {
    const LineText text = source.Text(line);
    Paragraph* made = nullptr;
    const uint32_t record = NewRecord(operation, made);
    try {
        Paragraph& p = *made;
        p.Alloc(text.length);
        if (text.length > 0)
            std::memcpy(p.text_, text.data, text.length);
        p.length_ = text.length;
        p.lineEnd_ = static_cast<uint32_t>(text.lineEnd);
    } catch (...) {
        DeleteRecord(record);
        throw;
    }
    return record;
}

uint32_t Buffer::RunFrom(uint32_t line, const char*& from, const char*& to) const {
    uint32_t end = line;
    while (end + 1 < count_ && (lines_[end] & (RecordBit | NextBit)) == NextBit && (lines_[end + 1] & RecordBit) == 0)
        ++end;
    if (end > line) {
        const size_t first = lines_[line] & OffsetMask;
        const ReadBlock* block = BlockOf(first);
        from = block->bytes + (first - block->base);
        to = block->bytes + ((lines_[end] & OffsetMask) - block->base);
    }
    return end;
}

void Buffer::AdoptReadBlock(Paragraph& paragraph) {
    // Short lines are copied on their first growth as every line is; only a
    // long one is worth the look.
    if (!paragraph.IsBorrowed() || paragraph.length_ < AdoptableLength || paragraph.length_ > MaxParagraphCapacity)
        return;
    for (size_t i = 0; i < readBlocks_.size(); ++i) {
        if (readBlocks_[i].bytes == paragraph.text_ && readBlocks_[i].size == paragraph.length_ &&
            !readBlocks_[i].mapped) {
            // The line is all the block holds (it has no line feed, so no
            // other line lies in it), so the block becomes the line's own
            // storage, fitting exactly.
            paragraph.capacity_ = paragraph.length_;
            readBlocks_.erase(readBlocks_.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void Buffer::Grow(const char* operation, uint32_t more) {
    uint64_t needed = static_cast<uint64_t>(count_) + more;
    if (needed <= capacity_)
        return;
    if (needed > UINT32_MAX)
        throw MemoryException(operation);
    // By half, at least 10 entries: 10, 20, 30, 45, ...
    uint64_t wanted = capacity_;
    while (wanted < needed)
        wanted += wanted / 2 < 10 ? 10 : wanted / 2;
    if (wanted > UINT32_MAX)
        wanted = UINT32_MAX;
    void* grown = std::realloc(lines_, wanted * sizeof *lines_);
    if (grown == nullptr)
        throw MemoryException(operation);
    lines_ = static_cast<uint32_t*>(grown);
    capacity_ = static_cast<uint32_t>(wanted);
    PrepareLargeBlock(lines_ + count_, static_cast<size_t>(more) * sizeof *lines_);
}

void Buffer::FitLines() {
    // The size the array would have grown to for these lines.
    uint64_t wanted = 0;
    while (wanted < count_)
        wanted += wanted / 2 < 10 ? 10 : wanted / 2;
    if (wanted >= capacity_)
        return;
    if (wanted == 0) {
        std::free(lines_);
        lines_ = nullptr;
        capacity_ = 0;
        return;
    }
    void* smaller = std::realloc(lines_, wanted * sizeof *lines_);
    if (smaller == nullptr)
        return;
    lines_ = static_cast<uint32_t*>(smaller);
    capacity_ = static_cast<uint32_t>(wanted);
}

void Buffer::Place(uint32_t entry, uint32_t index) {
    std::memmove(lines_ + index + 1, lines_ + index, (count_ - index) * sizeof *lines_);
    lines_[index] = entry;
    ++count_;
}

void Buffer::Clear() {
    ReleaseAll();
}

bool Buffer::IsEmpty() const {
    return count_ == 0;
}

void Buffer::SetModified(int modified) {
    modified_ = modified;
}

int Buffer::IsModified() const {
    return modified_;
}

bool Buffer::GetConvert() const {
    return convert_;
}

void Buffer::SetConvert(bool convert) {
    convert_ = convert;
}

char Buffer::GetChar(uint32_t line, uint32_t index) const {
    // A record, so that a walk along a long line does not look for its end
    // at every step.
    return Record(line).GetChar(index);
}

void Buffer::SetChar(char c, uint32_t line, uint32_t index) {
    Record(line).SetChar(c, index);
}

void Buffer::InsertChar(char c, uint32_t line, uint32_t index) {
    Paragraph& p = Record(line);
    AdoptReadBlock(p);
    p.InsertChar(c, index);
    modified_ = 1;
}

void Buffer::AppendChar(char c) {
    if (c != '\n' && count_ > 0) {
        Record(count_ - 1).AppendChar(c);
    } else {
        if (count_ == 0)
            AppendParagraph(Paragraph());
        if (c == '\n') {
            Record(count_ - 1).SetLineEnd(LineEndLF);
            AppendParagraph(Paragraph());
        } else {
            Record(count_ - 1).AppendChar(c);
        }
    }
    modified_ = 1;
}

void Buffer::InsertText(const char* text, uint32_t length, uint32_t line, uint32_t index) {
    Paragraph& p = Record(line);
    AdoptReadBlock(p);
    p.InsertText(text, length, index);
    modified_ = 1;
}

void Buffer::DeleteText(uint32_t line, uint32_t index, uint32_t count) {
    if (index >= Text(line).length)
        return;
    Paragraph& p = Record(line);
    p.DeleteText(index, std::min(count, p.GetLength() - index));
    modified_ = 1;
}

void Buffer::DeleteChar(uint32_t line, uint32_t index) {
    Record(line).DeleteChar(index);
    modified_ = 1;
}

uint32_t Buffer::GetCount() const {
    return count_;
}

std::string_view Buffer::GetLineText(uint32_t index) const noexcept {
    const LineText text = Text(index);
    return {text.data, text.length};
}

int Buffer::GetLineEnd(uint32_t index) const noexcept {
    return Text(index).lineEnd;
}

void Buffer::SetParagraph(const Paragraph& paragraph, uint32_t index) {
    Record(index) = paragraph;
}

void Buffer::InsertParagraph(const Paragraph& paragraph, uint32_t index) {
    Paragraph* made = nullptr;
    const uint32_t record = NewRecord("Buffer::InsertParagraph", made);
    try {
        *made = paragraph;
        Grow("Buffer::InsertParagraph");
    } catch (const MemoryException&) {
        DeleteRecord(record);
        throw MemoryException("Buffer::InsertParagraph");
    }
    Place(record | RecordBit, index);
    modified_ = 1;
}

void Buffer::AppendParagraph(const Paragraph& paragraph) {
    InsertParagraph(paragraph, count_);
}

void Buffer::DeleteParagraph(uint32_t index) {
    if ((lines_[index] & RecordBit) != 0)
        DeleteRecord(lines_[index] & ~RecordBit);
    else
        ++Paragraph::changes_;
    std::memmove(lines_ + index, lines_ + index + 1, (count_ - index - 1) * sizeof *lines_);
    --count_;
    // The line before no longer runs on into the one that follows now.
    if (index > 0 && (lines_[index - 1] & RecordBit) == 0)
        lines_[index - 1] &= ~NextBit;
    modified_ = 1;
}

void Buffer::SplitParagraph(uint32_t line, uint32_t index) {
    Paragraph& head = Record(line, "Buffer::SplitParagraph");
    Paragraph* made = nullptr;
    const uint32_t record = NewRecord("Buffer::SplitParagraph", made);
    Paragraph& tail = *made;
    try {
        if (index < head.GetLength())
            tail.SetText(head.Data() + index, head.GetLength() - index);
        Grow("Buffer::InsertParagraph");
    } catch (const MemoryException& e) {
        DeleteRecord(record);
        if (e.GetText() == "Buffer::InsertParagraph")
            throw;
        throw MemoryException("Buffer::SplitParagraph");
    }
    const int lineEnd = GetNewLineEnd();
    if (index < head.GetLength())
        head.DeleteText(index, head.GetLength() - index);
    tail.SetLineEnd(head.GetLineEnd());
    head.SetLineEnd(lineEnd);
    Place(record | RecordBit, line + 1);
    modified_ = 1;
}

void Buffer::JoinParagraph(uint32_t line) {
    Paragraph& head = Record(line);
    const LineText next = Text(line + 1);
    if (next.length > 0)
        head.AppendText(next.data, next.length);
    head.SetLineEnd(next.lineEnd);
    DeleteParagraph(line + 1);
}

void Buffer::AppendText(const char* text, uint32_t length) {
    if (count_ == 0)
        AppendParagraph(Paragraph());
    const char* end = text + length;
    while (text < end) {
        const char* lf = static_cast<const char*>(std::memchr(text, '\n', end - text));
        const char* runEnd = lf != nullptr ? lf : end;
        if (runEnd > text)
            Record(count_ - 1).AppendText(text, static_cast<uint32_t>(runEnd - text));
        if (lf == nullptr)
            break;
        AppendChar('\n');
        text = lf + 1;
    }
    modified_ = 1;
}

void Buffer::InsertBuffer(const Buffer& source, uint32_t line, uint32_t index) {
    if (&source == this) {
        Buffer copy(source);
        InsertBuffer(copy, line, index);
        return;
    }
    uint32_t n = source.count_;
    if (n == 0)
        return;
    // All copies and room for them (and the split) first, then one move of
    // the lines below: the buffer stays as it was when memory runs out.
    std::vector<uint32_t> copies;
    try {
        copies.reserve(n);
        for (uint32_t i = 0; i < n; ++i)
            copies.push_back(CopyLine(source, i, "Buffer::InsertParagraph") | RecordBit);
        if (n == UINT32_MAX)
            throw MemoryException("Buffer::InsertParagraph");
        Grow("Buffer::InsertParagraph", n + 1);
    } catch (...) {
        for (uint32_t copy : copies)
            DeleteRecord(copy & ~RecordBit);
        throw MemoryException("Buffer::InsertParagraph");
    }
    try {
        SplitParagraph(line, index);
    } catch (...) {
        for (uint32_t copy : copies)
            DeleteRecord(copy & ~RecordBit);
        throw;
    }
    std::memmove(lines_ + line + 1 + n, lines_ + line + 1, (count_ - line - 1) * sizeof *lines_);
    std::memcpy(lines_ + line + 1, copies.data(), n * sizeof *lines_);
    count_ += n;
    modified_ = 1;
    if (source.Text(n - 1).lineEnd == LineEndNone)
        JoinParagraph(line + n);
    JoinParagraph(line);
}

void Buffer::SetDefaultLineEnd(int lineEnd) {
    defaultLineEnd_ = lineEnd == LineEndCRLF ? LineEndCRLF : LineEndLF;
}

int Buffer::GetNewLineEnd() const {
    // Only the last line of a text is unterminated, as a rule: this stops
    // at the first or the second line.
    for (uint32_t i = 0; i < count_; ++i) {
        int lineEnd = Text(i).lineEnd;
        if (lineEnd != LineEndNone)
            return lineEnd;
    }
    return defaultLineEnd_;
}

void Buffer::SetLineEnds(int lineEnd) {
    for (uint32_t i = 0; i < count_; ++i) {
        const int had = Text(i).lineEnd;
        if (had != LineEndNone && had != lineEnd)
            Record(i).SetLineEnd(lineEnd);
    }
}

const char* Buffer::GetName() const {
    return name_ ? name_->c_str() : nullptr;
}

void Buffer::SetName(const char* name) {
    if (name == nullptr) {
        name_.reset();
        return;
    }
    std::string copy;
    try {
        copy = name;
    } catch (const std::bad_alloc&) {
        throw MemoryException("Buffer::SetName");
    }
    name_ = std::move(copy);
}

void Buffer::WriteLines(OutputStream& stream, bool convert) const {
    for (uint32_t i = 0; i < count_;) {
        // Lines that still lie as they were read go out in one piece.
        const char* from = nullptr;
        const char* to = nullptr;
        const uint32_t end = convert ? i : RunFrom(i, from, to);
        if (end > i) {
            stream.Write(from, static_cast<size_t>(to - from));
            if (stream.IsBad())
                throw FileException("Paragraph::Write");
            i = end;
            continue;
        }
        const LineText text = Text(i);
        Paragraph::WriteLine(stream, text.data, text.length, text.lineEnd, convert);
        ++i;
    }
}

void Buffer::Write(OutputStream& stream) {
    WriteLines(stream, convert_);
    if (!stream.Flush())
        throw FileException("Paragraph::Write");
}

void Buffer::Read(InputStream& stream) {
    bool anything = false;
    try {
        ReadBlocks(stream, anything);
    } catch (...) {
        FitLines();
        if (anything)
            modified_ = 1;
        throw;
    }
    FitLines();
    if (anything)
        modified_ = 1;
    if (stream.IsBad())
        throw FileException("Buffer::Read");
}

// Reads straight into large blocks that the buffer keeps, finding the line
// feeds of each piece as it arrives. A line that ends in a block gets an
// entry that points into it and no record, so that it costs its bytes and
// four more. The line in progress moves to the next block when a block is
// full; a block holding nothing but that line grows instead, so that a very
// long line is never copied more than a few times.
void Buffer::ReadBlocks(InputStream& stream, bool& anything) {
    char* block = nullptr;
    size_t size = 0;       // bytes allocated for the block
    size_t used = 0;       // bytes of the block that hold text
    size_t lineStart = 0;  // where the line in progress starts in the block
    size_t base = 0;       // the joint number of the block's first byte
    const uint32_t firstLine = count_ > 0 ? count_ - 1 : 0;
    // The bytes up to the first line feed continue the text's last line.
    bool continueLast = false;

    // Records that borrow from a block that moved follow it (only lines
    // beyond the numbering's reach have records here).
    auto rebase = [&](uintptr_t low, size_t length, char* to) {
        for (uint32_t i = firstLine; i < count_; ++i) {
            if ((lines_[i] & RecordBit) == 0)
                continue;
            Paragraph& p = RecordAt(lines_[i] & ~RecordBit);
            uintptr_t at = reinterpret_cast<uintptr_t>(p.text_);
            if (p.IsBorrowed() && at >= low && at < low + length) {
                p.text_ = to + (at - low);
                ++Paragraph::changes_;
            }
        }
    };
    // Ends the block at `keep` bytes and gives back the room it does not use.
    auto finishBlock = [&](size_t keep) {
        nextBase_ = base + keep + 1;
        if (readBlocks_.back().mapped) {
            readBlocks_.back().size = keep;
            block = nullptr;
            return;
        }
        if (keep == 0) {
            std::free(block);
            readBlocks_.pop_back();
            block = nullptr;
            return;
        }
        readBlocks_.back().size = keep;
        uintptr_t old = reinterpret_cast<uintptr_t>(block);
        void* smaller = std::realloc(block, keep);
        if (smaller != nullptr && reinterpret_cast<uintptr_t>(smaller) != old) {
            rebase(old, keep, static_cast<char*>(smaller));
            block = static_cast<char*>(smaller);
            readBlocks_.back().bytes = block;
        }
    };
    // The line [lineStart, end) is complete; a terminated one ends with the
    // line feed at `end`.
    auto endLine = [&](size_t end, bool terminated) {
        size_t stop = end;
        int lineEnd = terminated ? LineEndLF : LineEndNone;
        // A CR right before the line feed is the line end's, not the line's.
        if (terminated && end > lineStart && block[end - 1] == '\r') {
            --stop;
            lineEnd = LineEndCRLF;
        }
        if (stop - lineStart > UINT32_MAX)
            throw MemoryException("Paragraph::InsertText");
        const uint32_t length = static_cast<uint32_t>(stop - lineStart);
        if (continueLast) {
            Paragraph& last = Record(count_ - 1, "Buffer::Read");
            // The line feed may complete a CR that ended the text before.
            const uint32_t had = last.GetLength();
            if (terminated && length == 0 && lineEnd == LineEndLF && had > 0 && last.GetChar(had - 1) == '\r') {
                last.DeleteText(had - 1, 1);
                lineEnd = LineEndCRLF;
            }
            if (length > 0)
                last.AppendText(block + lineStart, length);
            if (terminated)
                last.lineEnd_ = static_cast<uint32_t>(lineEnd);
            continueLast = false;
        } else {
            if (count_ == capacity_)
                Grow("Buffer::InsertParagraph");
            const size_t offset = base + lineStart;
            if (offset <= OffsetMask) {
                // The next line, when it follows, starts after the line feed.
                lines_[count_++] = static_cast<uint32_t>(offset) | (terminated ? NextBit : 0);
            } else {
                Paragraph* made = nullptr;
                const uint32_t record = NewRecord("Buffer::InsertParagraph", made);
                Paragraph& p = *made;
                if (length > 0) {
                    p.text_ = block + lineStart;
                    p.length_ = length;
                }
                p.lineEnd_ = static_cast<uint32_t>(lineEnd);
                lines_[count_++] = record | RecordBit;
            }
        }
        lineStart = end + 1;
    };
    auto newBlock = [&]() {
        size_t partial = used - lineStart;
        size_t wanted = partial * 2 > ReadBlockSize ? partial * 2 : ReadBlockSize;
        if (block == nullptr) {
            // A regular file fits into one block of its size (one byte more
            // to see its end), so that nothing is ever moved.
            size_t hint = stream.RemainingHint();
            if (hint > 0)
                wanted = hint < MinReadBlock ? MinReadBlock : hint + 1;
        }
        readBlocks_.reserve(readBlocks_.size() + 1);
        if (block != nullptr && lineStart == 0) {
            // No line ends in this block, so nothing points into it yet.
            void* grown = std::realloc(block, wanted);
            if (grown == nullptr)
                throw MemoryException("Buffer::Read");
            block = static_cast<char*>(grown);
            readBlocks_.back().bytes = block;
            PrepareLargeBlock(block + used, wanted - used);
        } else {
            // Aligned: the kernel copies into a misaligned block several
            // times slower.
            wanted = (wanted + BlockAlignment - 1) & ~(BlockAlignment - 1);
            char* fresh = static_cast<char*>(std::aligned_alloc(BlockAlignment, wanted));
            if (fresh == nullptr)
                throw MemoryException("Buffer::Read");
            PrepareLargeBlock(fresh, wanted);
            if (partial > 0)
                std::memcpy(fresh, block + lineStart, partial);
            if (block != nullptr) {
                // The line in progress moves away from the line before it.
                if ((lines_[count_ - 1] & RecordBit) == 0)
                    lines_[count_ - 1] &= ~NextBit;
                finishBlock(lineStart);
            }
            base = nextBase_;
            readBlocks_.push_back(ReadBlock{fresh, 0, base});
            block = fresh;
            used = partial;
            lineStart = 0;
        }
        size = wanted;
    };

    // Lines that are entries and nothing more, written straight into the
    // line array: the first starts where the line in progress does, each of
    // the others after a line feed (WriteLineStarts puts them from entry + 1
    // on); closeEntries takes the `ended` lines that the line feeds ended.
    auto openEntries = [&]() {
        uint32_t* entry = lines_ + count_;
        entry[0] = static_cast<uint32_t>(base + lineStart) | NextBit;
        return entry;
    };
    auto closeEntries = [&](size_t ended) {
        if (ended == 0)
            return;
        count_ += static_cast<uint32_t>(ended);
        lineStart = (lines_[count_] & OffsetMask) - base;
    };
    // Takes the n bytes that have just come in at block + used.
    auto take = [&](size_t n) {
        if (!anything) {
            anything = true;
            if (count_ > 0) {
                // An empty last line is simply the first line read; any
                // other takes the bytes up to the first line feed.
                const LineText last = Text(count_ - 1);
                if (last.length == 0 && last.lineEnd == LineEndNone)
                    DeleteParagraph(count_ - 1);
                else
                    continueLast = true;
            }
        }
        // Line feeds and the CRs before them are found after conversion, as
        // when the bytes are taken one at a time.
        if (convert_)
            AnsiToOem(block + used, static_cast<uint32_t>(n));
        const size_t from = used;
        used += n;
        // Room for every line the piece may end, and the few slots the line
        // feed search may write past them, so that most lines take only the
        // store of their entry (entries not written stay untouched memory).
        if (!continueLast && n <= UINT32_MAX - Slack - count_)
            Grow("Buffer::InsertParagraph", static_cast<uint32_t>(n) + Slack);
        if (!continueLast && base + used <= OffsetMask && used - lineStart <= UINT32_MAX &&
            capacity_ - count_ >= n + Slack) {
            // Every line the piece ends is an entry and nothing more.
            uint32_t* entry = openEntries();
            closeEntries(
                WriteLineStarts(block + from, n, static_cast<uint32_t>(base + from) | NextBit, entry + 1, SIZE_MAX));
            return;
        }
        ForEachLineFeed(block + from, n, [&](size_t offset) {
            const size_t end = from + offset;
            if (!continueLast && base + lineStart <= OffsetMask && end - lineStart <= UINT32_MAX &&
                count_ < capacity_) {
                lines_[count_++] = static_cast<uint32_t>(base + lineStart) | NextBit;
                lineStart = end + 1;
            } else {
                endLine(end, true);
            }
        });
    };
    // Takes the rest of a large block at once, several cores finding its line
    // feeds: first how many each part has, then each part's entries in their
    // places.
    auto takeRestInParallel = [&]() {
        const char* rest = block + used;
        const size_t length = size - used;
        const size_t parts = parallel::PartsFor(length, ScanGrain);
        if (parts < 2)
            return;
        const size_t step = length / parts;
        auto partSize = [&](size_t part) { return part + 1 == parts ? length - part * step : step; };
        size_t counts[parallel::MaxParts] = {};
        parallel::Run(parts, [&](size_t part) { counts[part] = CountLineFeeds(rest + part * step, partSize(part)); });
        size_t before[parallel::MaxParts] = {};
        size_t total = 0;
        for (size_t part = 0; part < parts; ++part) {
            before[part] = total;
            total += counts[part];
        }
        if (total > UINT32_MAX - Slack - count_)
            return;
        Grow("Buffer::InsertParagraph", static_cast<uint32_t>(total) + Slack);
        uint32_t* entry = openEntries();
        parallel::Run(parts, [&](size_t part) {
            WriteLineStarts(rest + part * step, partSize(part),
                            static_cast<uint32_t>(base + used + part * step) | NextBit, entry + 1 + before[part],
                            counts[part]);
        });
        closeEntries(total);
        used = size;
    };
    auto readAll = [&]() {
        if (!convert_) {
            // A large file comes from the page cache as it is, with no copy.
            readBlocks_.reserve(readBlocks_.size() + 1);
            size_t length = 0;
            char* mapped = stream.MapRest(length);
            // A very long first line may become the line's own storage on its
            // first edit, which a mapping cannot: such a text is read, as is
            // one whose pages cannot be read in.
            if (mapped != nullptr &&
                ((length >= AdoptableLength && std::memchr(mapped, '\n', AdoptableLength) == nullptr) ||
                 !mapped_file::Populate(mapped))) {
                stream.GiveBackMapping(mapped);
                mapped = nullptr;
            }
            if (mapped != nullptr) {
                base = nextBase_;
                readBlocks_.push_back(ReadBlock{mapped, 0, base, true});
                block = mapped;
                size = length;
                // The first piece as any other: it may continue the text's
                // last line.
                take(std::min(size, ReadPiece));
                if (used < size && !continueLast && base + size <= OffsetMask)
                    takeRestInParallel();
                while (used < size)
                    take(std::min(size - used, ReadPiece));
                return;
            }
        }
        for (;;) {
            if (used == size)
                newBlock();
            const size_t n = stream.Read(block + used, std::min(size - used, ReadPiece));
            if (n == 0)
                break;
            take(n);
        }
    };

    try {
        readAll();
    } catch (...) {
        // What was read stays: the lines that ended, and the rest as the
        // last line when it is one and there is room for it.
        if (anything && block != nullptr && std::memchr(block + lineStart, '\n', used - lineStart) == nullptr) {
            try {
                endLine(used, false);
            } catch (...) {
            }
        }
        if (block != nullptr)
            finishBlock(used);
        throw;
    }
    if (anything)
        endLine(used, false);
    if (block != nullptr)
        finishBlock(used);
}

namespace {

// Writes the text unconverted to `fd` through `write` and syncs it; the
// errno of a failure, 0 when the whole text is on disk.
template <typename Write>
int WriteDump(Write write, int fd) {
    OutputStream stream(fd);
    errno = 0;
    try {
        write(stream);
    } catch (const Exception&) {
    }
    if (!stream.Flush())
        return errno != 0 ? errno : EIO;
    // Only a text that is on disk counts as dumped: a full disk may show
    // itself no earlier than the sync.
    if (fsync(fd) != 0)
        return errno;
    return 0;
}

}  // namespace

Buffer::DumpResult Buffer::Dump() {
    DumpResult result;
    try {
        std::string name = name_.value_or("");
        struct stat original;
        unsigned mode = !name.empty() && stat(name.c_str(), &original) == 0 ? (original.st_mode & 0777) : 0600;
        // Beside the document first; a dump that fails there part way (a
        // full disk) is removed and tried once more in the state directory.
        for (bool beside : {true, false}) {
            std::string file;
            int error = 0;
            int fd = CreateDumpFile(name, mode, file, error, beside);
            if (fd < 0) {
                if (beside)
                    result.error = error;
                break;
            }
            error = WriteDump([this](OutputStream& stream) { WriteLines(stream, false); }, fd);
            if (close(fd) != 0 && error == 0)
                error = errno;
            if (error == 0) {
                result.ok = true;
                result.file = file;
                return result;
            }
            unlink(file.c_str());
            if (beside) {
                result.error = error;
                result.file = file;
            }
        }
    } catch (const std::bad_alloc&) {
        result.error = ENOMEM;
    }
    return result;
}

namespace {

bool WriteWhole(int fd, const char* data, size_t size) noexcept {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool Buffer::DumpInSignal(char* file, size_t size) const noexcept {
    const char* name = name_ ? name_->c_str() : "";
    size_t length = std::strlen(name);
    if (length + 8 > size)
        return false;
    struct stat original;
    mode_t mode = length > 0 && stat(name, &original) == 0 ? (original.st_mode & 0777) : 0600;
    int fd = -1;
    for (int number = 0; number < 1000 && fd < 0; ++number) {
        std::memcpy(file, name, length);
        size_t at = length;
        file[at++] = '!';
        if (number > 0) {
            char digits[4];
            int count = 0;
            for (int n = number; n > 0; n /= 10)
                digits[count++] = static_cast<char>('0' + n % 10);
            while (count > 0)
                file[at++] = digits[--count];
        }
        file[at] = '\0';
        fd = open(file, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    fchmod(fd, mode);
    bool ok = true;
    for (uint32_t i = 0; i < count_ && ok;) {
        const char* from = nullptr;
        const char* to = nullptr;
        const uint32_t end = RunFrom(i, from, to);
        if (end > i) {
            ok = WriteWhole(fd, from, static_cast<size_t>(to - from));
            i = end;
            continue;
        }
        const LineText line = Text(i++);
        // The line's own end, as Paragraph::Write puts it.
        ok = WriteWhole(fd, line.data, line.length) &&
             (line.lineEnd == LineEndNone ||
              WriteWhole(fd, line.lineEnd == LineEndCRLF ? "\r\n" : "\n", line.lineEnd == LineEndCRLF ? 2 : 1));
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok)
        unlink(file);
    return ok;
}

bool Buffer::Find(const char* pattern, uint32_t m, uint32_t line, uint32_t start, bool forward, bool caseSensitive,
                  uint32_t& foundLine, uint32_t& foundIndex) const {
    if (line >= count_)
        return false;
    uint32_t index = 0;
    auto findIn = [&](uint32_t l, uint32_t from, bool ahead) {
        const LineText text = Text(l);
        return Paragraph::FindIn(text.data, text.length, pattern, m, from, ahead, caseSensitive, index);
    };
    if (forward) {
        if (findIn(line, start, true)) {
            foundLine = line;
            foundIndex = index;
            return true;
        }
        // Lines that lie as they were read are searched as one run of bytes,
        // and only a match is placed in its line.
        const bool byRuns = m > 0 && line + 1 < count_ && utf8::IsAscii(pattern, m);
        for (uint32_t l = line + 1; l < count_;) {
            const char* from = nullptr;
            const char* to = nullptr;
            const uint32_t end = byRuns ? RunFrom(l, from, to) : l;
            if (end > l) {
                const size_t size = static_cast<size_t>(to - from);
                const size_t at = Paragraph::FindInLines(from, size, pattern, m, caseSensitive);
                if (at != SIZE_MAX) {
                    const void* lf = memrchr(from, '\n', at);
                    const char* lineStart = lf != nullptr ? static_cast<const char*>(lf) + 1 : from;
                    foundLine = l + static_cast<uint32_t>(CountLineFeeds(from, at));
                    foundIndex = static_cast<uint32_t>(from + at - lineStart);
                    return true;
                }
                l = end;
                continue;
            }
            if (findIn(l, 0, true)) {
                foundLine = l;
                foundIndex = index;
                return true;
            }
            ++l;
        }
        return false;
    }
    for (uint32_t l = line;; --l) {
        uint32_t from = l == line ? start : Text(l).length;
        if (findIn(l, from, false)) {
            foundLine = l;
            foundIndex = index;
            return true;
        }
        if (l == 0)
            return false;
    }
}

void Buffer::Replace(const char* pattern, uint32_t m, const char* replacement, uint32_t r, uint32_t line,
                     uint32_t index) {
    (void)pattern;
    Paragraph& p = Record(line);
    AdoptReadBlock(p);
    // Inserting behind the old text first leaves the line whole when memory
    // runs out; the result is the same as deleting first.
    if (r > 0)
        p.InsertText(replacement, r, index + m);
    p.DeleteText(index, m);
    modified_ = 1;
}
