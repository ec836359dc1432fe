#include "text/Buffer.h"

#include <algorithm>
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

constexpr uint32_t FirstSlab = 4;        // records; most buffers hold a line or two
constexpr uint32_t LargestSlab = 8192;   // records (128 KB)
constexpr size_t ReadBlockSize = 1 << 20;  // when the input's size is not known
constexpr size_t MinReadBlock = 4096;
constexpr size_t BlockAlignment = 64;
// A line read this long that fills its read block on its own takes the block
// over on its first growth instead of being copied.
constexpr uint32_t AdoptableLength = 1 << 20;
constexpr uint32_t MaxParagraphCapacity = (1u << 30) - 1;

// Records in the slab with this number: doubling up to the largest.
uint32_t SlabSize(size_t slab)
{
    return slab >= 11 ? LargestSlab : FirstSlab << slab;
}

// The number of line feeds in data[0..size).
size_t CountLineFeeds(const char* data, size_t size)
{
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
        count += static_cast<size_t>(_mm_cvtsi128_si32(total)) +
                 static_cast<size_t>(_mm_extract_epi16(total, 4));
    }
#endif
    for (; i < size; ++i)
        count += data[i] == '\n';
    return count;
}

// Calls found(offset) for each line feed of data[0..size), in order.
template <typename Found>
void ForEachLineFeed(const char* data, size_t size, Found found)
{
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

}  // namespace

Buffer::Buffer() = default;

Buffer::Buffer(const Buffer& other)
{
    try {
        CopyFrom(other);
    } catch (...) {
        ReleaseAll();
        name_.reset();
        throw MemoryException("Buffer::Buffer");
    }
}

Buffer::Buffer(Buffer&& other) noexcept
{
    *this = std::move(other);
}

Buffer& Buffer::operator=(const Buffer& other)
{
    if (this == &other)
        return *this;
    // Built aside first, so that a failure leaves this buffer as it was.
    Buffer copy(other);
    return *this = std::move(copy);
}

Buffer& Buffer::operator=(Buffer&& other) noexcept
{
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
    freeList_ = std::exchange(other.freeList_, nullptr);
    slabUsed_ = std::exchange(other.slabUsed_, 0);
    slabSize_ = std::exchange(other.slabSize_, 0);
    readBlocks_ = std::move(other.readBlocks_);
    other.readBlocks_.clear();
    return *this;
}

Buffer::~Buffer()
{
    ReleaseAll();
}

void Buffer::CopyFrom(const Buffer& other)
{
    if (other.capacity_ > 0) {
        lines_ = static_cast<Paragraph**>(std::malloc(other.capacity_ * sizeof(Paragraph*)));
        if (lines_ == nullptr)
            throw std::bad_alloc();
        capacity_ = other.capacity_;
    }
    for (uint32_t i = 0; i < other.count_; ++i) {
        Paragraph* copy = NewParagraph("Buffer::Buffer");
        lines_[count_++] = copy;
        *copy = *other.lines_[i];
    }
    name_ = other.name_;
    modified_ = other.modified_;
    convert_ = other.convert_;
    codePage_ = other.codePage_;
    defaultLineEnd_ = other.defaultLineEnd_;
}

void Buffer::ReleaseAll()
{
    for (uint32_t i = 0; i < count_; ++i)
        lines_[i]->~Paragraph();
    for (const Slab& slab : slabs_) {
        K_UNPOISON(slab.records, slab.size * sizeof(Paragraph));
        std::free(slab.records);
    }
    slabs_.clear();
    freeList_ = nullptr;
    slabUsed_ = slabSize_ = 0;
    for (const ReadBlock& block : readBlocks_)
        std::free(block.bytes);
    readBlocks_.clear();
    std::free(lines_);
    lines_ = nullptr;
    capacity_ = count_ = 0;
}

Paragraph* Buffer::NewParagraph(const char* operation)
{
    void* slot;
    if (freeList_ != nullptr) {
        slot = freeList_;
        K_UNPOISON(slot, sizeof(Paragraph));
        std::memcpy(&freeList_, slot, sizeof freeList_);
    } else {
        if (slabUsed_ == slabSize_)
            NewSlab(SlabSize(slabs_.size()), operation);
        slot = static_cast<char*>(slabs_.back().records) + slabUsed_++ * sizeof(Paragraph);
        K_UNPOISON(slot, sizeof(Paragraph));
    }
    return new (slot) Paragraph();
}

void Buffer::NewSlab(uint32_t size, const char* operation)
{
    void* records = std::malloc(static_cast<size_t>(size) * sizeof(Paragraph));
    if (records == nullptr)
        throw MemoryException(operation);
    try {
        slabs_.push_back(Slab{records, size});
    } catch (const std::bad_alloc&) {
        std::free(records);
        throw MemoryException(operation);
    }
    PrepareLargeBlock(records, static_cast<size_t>(size) * sizeof(Paragraph));
    K_POISON(records, size * sizeof(Paragraph));
    slabSize_ = size;
    slabUsed_ = 0;
}

void Buffer::ReserveRecords(uint32_t count, const char* operation)
{
    if (slabSize_ - slabUsed_ >= count)
        return;
    // A read of many lines takes one slab that holds them all, rather than
    // thousands of small ones.
    uint32_t regular = SlabSize(slabs_.size());
    NewSlab(count > regular ? count : regular, operation);
}

void Buffer::AdoptReadBlock(Paragraph& paragraph)
{
    // Short lines are copied on their first growth as every line is; only a
    // long one is worth the look.
    if (!paragraph.IsBorrowed() || paragraph.length_ < AdoptableLength ||
        paragraph.length_ > MaxParagraphCapacity)
        return;
    for (size_t i = 0; i < readBlocks_.size(); ++i) {
        if (readBlocks_[i].bytes == paragraph.text_ && readBlocks_[i].size == paragraph.length_) {
            // The line is all the block holds (empty lines hold no bytes of
            // it), so the block becomes the line's own storage, fitting
            // exactly.
            paragraph.capacity_ = paragraph.length_;
            readBlocks_.erase(readBlocks_.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void Buffer::DeleteParagraphObject(Paragraph* paragraph)
{
    paragraph->~Paragraph();
    std::memcpy(static_cast<void*>(paragraph), &freeList_, sizeof freeList_);
    freeList_ = paragraph;
    // A reference kept past the line's deletion is caught by the sanitizer.
    K_POISON(paragraph, sizeof(Paragraph));
}

void Buffer::Grow(const char* operation, uint32_t more)
{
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
    void* grown = std::realloc(lines_, wanted * sizeof(Paragraph*));
    if (grown == nullptr)
        throw MemoryException(operation);
    lines_ = static_cast<Paragraph**>(grown);
    capacity_ = static_cast<uint32_t>(wanted);
    PrepareLargeBlock(lines_ + count_, static_cast<size_t>(more) * sizeof(Paragraph*));
}

void Buffer::Place(Paragraph* paragraph, uint32_t index)
{
    std::memmove(lines_ + index + 1, lines_ + index, (count_ - index) * sizeof(Paragraph*));
    lines_[index] = paragraph;
    ++count_;
}

void Buffer::Clear()
{
    ReleaseAll();
}

bool Buffer::IsEmpty() const
{
    return count_ == 0;
}

void Buffer::SetModified(int modified)
{
    modified_ = modified;
}

int Buffer::IsModified() const
{
    return modified_;
}

bool Buffer::GetConvert() const
{
    return convert_;
}

void Buffer::SetConvert(bool convert)
{
    convert_ = convert;
}

char Buffer::GetChar(uint32_t line, uint32_t index) const
{
    return lines_[line]->GetChar(index);
}

void Buffer::SetChar(char c, uint32_t line, uint32_t index)
{
    lines_[line]->SetChar(c, index);
}

void Buffer::InsertChar(char c, uint32_t line, uint32_t index)
{
    AdoptReadBlock(*lines_[line]);
    lines_[line]->InsertChar(c, index);
    modified_ = 1;
}

void Buffer::AppendChar(char c)
{
    if (c != '\n' && count_ > 0) {
        lines_[count_ - 1]->AppendChar(c);
    } else {
        if (count_ == 0)
            AppendParagraph(Paragraph());
        if (c == '\n') {
            lines_[count_ - 1]->SetLineEnd(LineEndLF);
            AppendParagraph(Paragraph());
        } else {
            lines_[count_ - 1]->AppendChar(c);
        }
    }
    modified_ = 1;
}

void Buffer::InsertText(const char* text, uint32_t length, uint32_t line, uint32_t index)
{
    AdoptReadBlock(*lines_[line]);
    lines_[line]->InsertText(text, length, index);
    modified_ = 1;
}

void Buffer::DeleteText(uint32_t line, uint32_t index, uint32_t count)
{
    Paragraph& p = *lines_[line];
    if (index >= p.GetLength())
        return;
    p.DeleteText(index, std::min(count, p.GetLength() - index));
    modified_ = 1;
}

void Buffer::DeleteChar(uint32_t line, uint32_t index)
{
    lines_[line]->DeleteChar(index);
    modified_ = 1;
}

uint32_t Buffer::GetCount() const
{
    return count_;
}

Paragraph& Buffer::GetParagraph(uint32_t index)
{
    return *lines_[index];
}

const Paragraph& Buffer::GetParagraph(uint32_t index) const
{
    return *lines_[index];
}

void Buffer::SetParagraph(const Paragraph& paragraph, uint32_t index)
{
    *lines_[index] = paragraph;
}

void Buffer::InsertParagraph(const Paragraph& paragraph, uint32_t index)
{
    Paragraph* copy = NewParagraph("Buffer::InsertParagraph");
    try {
        *copy = paragraph;
        Grow("Buffer::InsertParagraph");
    } catch (const MemoryException&) {
        DeleteParagraphObject(copy);
        throw MemoryException("Buffer::InsertParagraph");
    }
    Place(copy, index);
    modified_ = 1;
}

void Buffer::AppendParagraph(const Paragraph& paragraph)
{
    InsertParagraph(paragraph, count_);
}

void Buffer::DeleteParagraph(uint32_t index)
{
    DeleteParagraphObject(lines_[index]);
    std::memmove(lines_ + index, lines_ + index + 1, (count_ - index - 1) * sizeof(Paragraph*));
    --count_;
    modified_ = 1;
}

void Buffer::SplitParagraph(uint32_t line, uint32_t index)
{
    Paragraph& head = *lines_[line];
    Paragraph* tail = NewParagraph("Buffer::SplitParagraph");
    try {
        if (index < head.GetLength())
            tail->SetText(head.Data() + index, head.GetLength() - index);
        Grow("Buffer::InsertParagraph");
    } catch (const MemoryException& e) {
        DeleteParagraphObject(tail);
        if (e.GetText() == "Buffer::InsertParagraph")
            throw;
        throw MemoryException("Buffer::SplitParagraph");
    }
    const int lineEnd = GetNewLineEnd();
    if (index < head.GetLength())
        head.DeleteText(index, head.GetLength() - index);
    tail->SetLineEnd(head.GetLineEnd());
    head.SetLineEnd(lineEnd);
    Place(tail, line + 1);
    modified_ = 1;
}

void Buffer::JoinParagraph(uint32_t line)
{
    Paragraph& head = *lines_[line];
    const Paragraph& next = *lines_[line + 1];
    if (next.GetLength() > 0)
        head.AppendText(next.Data(), next.GetLength());
    head.SetLineEnd(next.GetLineEnd());
    DeleteParagraph(line + 1);
}

void Buffer::AppendText(const char* text, uint32_t length)
{
    if (count_ == 0)
        AppendParagraph(Paragraph());
    const char* end = text + length;
    while (text < end) {
        const char* lf = static_cast<const char*>(std::memchr(text, '\n', end - text));
        const char* runEnd = lf != nullptr ? lf : end;
        if (runEnd > text)
            lines_[count_ - 1]->AppendText(text, static_cast<uint32_t>(runEnd - text));
        if (lf == nullptr)
            break;
        AppendChar('\n');
        text = lf + 1;
    }
    modified_ = 1;
}

void Buffer::InsertBuffer(const Buffer& source, uint32_t line, uint32_t index)
{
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
    std::vector<Paragraph*> copies;
    try {
        copies.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            copies.push_back(NewParagraph("Buffer::InsertParagraph"));
            *copies.back() = *source.lines_[i];
        }
        if (n == UINT32_MAX)
            throw MemoryException("Buffer::InsertParagraph");
        Grow("Buffer::InsertParagraph", n + 1);
    } catch (...) {
        for (Paragraph* copy : copies)
            DeleteParagraphObject(copy);
        throw MemoryException("Buffer::InsertParagraph");
    }
    try {
        SplitParagraph(line, index);
    } catch (...) {
        for (Paragraph* copy : copies)
            DeleteParagraphObject(copy);
        throw;
    }
    std::memmove(lines_ + line + 1 + n, lines_ + line + 1, (count_ - line - 1) * sizeof(Paragraph*));
    std::memcpy(lines_ + line + 1, copies.data(), n * sizeof(Paragraph*));
    count_ += n;
    modified_ = 1;
    if (source.lines_[n - 1]->GetLineEnd() == LineEndNone)
        JoinParagraph(line + n);
    JoinParagraph(line);
}

void Buffer::SetDefaultLineEnd(int lineEnd)
{
    defaultLineEnd_ = lineEnd == LineEndCRLF ? LineEndCRLF : LineEndLF;
}

int Buffer::GetNewLineEnd() const
{
    // Only the last line of a text is unterminated, as a rule: this stops
    // at the first or the second line.
    for (uint32_t i = 0; i < count_; ++i) {
        int lineEnd = lines_[i]->GetLineEnd();
        if (lineEnd != LineEndNone)
            return lineEnd;
    }
    return defaultLineEnd_;
}

void Buffer::SetLineEnds(int lineEnd)
{
    for (uint32_t i = 0; i < count_; ++i) {
        if (lines_[i]->GetLineEnd() != LineEndNone)
            lines_[i]->SetLineEnd(lineEnd);
    }
}

const char* Buffer::GetName() const
{
    return name_ ? name_->c_str() : nullptr;
}

void Buffer::SetName(const char* name)
{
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

void Buffer::Write(OutputStream& stream)
{
    for (uint32_t i = 0; i < count_; ++i)
        lines_[i]->Write(stream, convert_);
    if (!stream.Flush())
        throw FileException("Paragraph::Write");
}

// Reads a stream straight into large blocks that the buffer keeps. Each line
// that ends in a block borrows its bytes there, so a line costs its record
// and its bytes and nothing else. The line in progress moves to the next
// block when a block is full; a block holding nothing but that line grows
// instead, so a very long line is never copied more than a few times.
class Buffer::BlockReader {
public:
    BlockReader(Buffer& buffer, InputStream& stream)
        : buffer_(buffer), stream_(stream), firstLine_(buffer.count_)
    {
    }

    // Appends the rest of the stream to the buffer's last line and the lines
    // it ends; `anything` becomes true with the first byte read.
    void Run(bool& anything);

private:
    // Picks the line that receives the first bytes.
    void Start();
    // Ends a line at each line feed of the `n` bytes just read at `used_`.
    void SplitLines(size_t n);
    // Ends the fresh target at the line feed at `end` and starts the next
    // line in a record reserved beforehand.
    void EndFreshLine(size_t end);
    // Ends the target at `end`: at a line feed when `terminated`, else at the
    // end of the text.
    void FinishLine(size_t end, bool terminated);
    // Room for the next read: the block grows when the line in progress
    // fills it alone, else that line moves to a fresh block.
    void NewBlock();
    // Gives the block back the room it does not use.
    void Shrink(size_t keep);
    // Lines that borrow from a block that moved follow it.
    void Rebase(uintptr_t low, size_t length, char* to);

    Buffer& buffer_;
    InputStream& stream_;
    char* block_ = nullptr;
    size_t size_ = 0;
    size_t used_ = 0;       // bytes of the block that hold text
    size_t lineStart_ = 0;  // where the line in progress starts in the block
    uint32_t firstLine_;    // lines from here on may borrow from the block
    Paragraph* target_ = nullptr;  // the line receiving the bytes
    bool targetFresh_ = false;     // the target is a record made by this read
    bool appendToTarget_ = false;  // the target had text before this read
};

void Buffer::Read(InputStream& stream)
{
    bool anything = false;
    try {
        BlockReader(*this, stream).Run(anything);
    } catch (...) {
        if (anything)
            modified_ = 1;
        throw;
    }
    if (anything)
        modified_ = 1;
    if (stream.IsBad())
        throw FileException("Buffer::Read");
}

void Buffer::BlockReader::Run(bool& anything)
{
    for (;;) {
        if (used_ == size_)
            NewBlock();
        size_t n = stream_.Read(block_ + used_, size_ - used_);
        if (n == 0)
            break;
        if (target_ == nullptr) {
            anything = true;
            Start();
        }
        // Line feeds and the CRs before them are found after conversion, as
        // when the bytes are taken one at a time.
        if (buffer_.convert_)
            AnsiToOem(block_ + used_, static_cast<uint32_t>(n));
        SplitLines(n);
        used_ += n;
    }
    if (target_ != nullptr)
        FinishLine(used_, false);
    if (block_ != nullptr)
        Shrink(used_);
}

void Buffer::BlockReader::Start()
{
    Buffer& buffer = buffer_;
    if (buffer.count_ == 0) {
        buffer.Grow("Buffer::InsertParagraph");
        target_ = buffer.NewParagraph("Buffer::InsertParagraph");
        buffer.Place(target_, buffer.count_);
    } else {
        target_ = buffer.lines_[buffer.count_ - 1];
        appendToTarget_ = target_->GetLength() > 0;
    }
    firstLine_ = buffer.count_ - 1;
}

void Buffer::BlockReader::SplitLines(size_t n)
{
    const char* data = block_ + used_;
    size_t lineFeeds = CountLineFeeds(data, n);
    // Room for every line this piece ends, taken at once.
    if (lineFeeds > 0) {
        if (lineFeeds >= UINT32_MAX - buffer_.count_)
            throw MemoryException("Buffer::InsertParagraph");
        buffer_.Grow("Buffer::InsertParagraph", static_cast<uint32_t>(lineFeeds));
        buffer_.ReserveRecords(static_cast<uint32_t>(lineFeeds), "Buffer::InsertParagraph");
    }
    size_t base = used_;
    ForEachLineFeed(data, n, [&](size_t offset) {
        size_t end = base + offset;
        if (!targetFresh_ || end - lineStart_ > UINT32_MAX) {
            FinishLine(end, true);
            targetFresh_ = true;
        } else {
            EndFreshLine(end);
        }
        lineStart_ = end + 1;
    });
}

inline void Buffer::BlockReader::EndFreshLine(size_t end)
{
    // A fresh target owns nothing: it takes its bytes from the block, and the
    // next line's record comes from the room reserved for this piece.
    uint32_t length = static_cast<uint32_t>(end - lineStart_);
    uint32_t lineEnd = LineEndLF;
    if (length > 0 && block_[end - 1] == '\r') {
        --length;
        lineEnd = LineEndCRLF;
    }
    if (length > 0) {
        target_->text_ = block_ + lineStart_;
        target_->length_ = length;
    }
    target_->lineEnd_ = lineEnd;
    Buffer& buffer = buffer_;
    void* slot = static_cast<char*>(buffer.slabs_.back().records) + buffer.slabUsed_++ * sizeof(Paragraph);
    K_UNPOISON(slot, sizeof(Paragraph));
    target_ = new (slot) Paragraph();
    buffer.lines_[buffer.count_++] = target_;
}

void Buffer::BlockReader::FinishLine(size_t end, bool terminated)
{
    // A CR right before the line feed is the line end's, not the line's.
    int lineEnd = LineEndLF;
    if (terminated && end > lineStart_ && block_[end - 1] == '\r') {
        --end;
        lineEnd = LineEndCRLF;
    }
    uint32_t length = static_cast<uint32_t>(end - lineStart_);
    if (end - lineStart_ > UINT32_MAX)
        throw MemoryException("Paragraph::InsertText");
    if (appendToTarget_) {
        // The line feed may complete a CR that ended the text before.
        uint32_t had = target_->GetLength();
        if (terminated && length == 0 && lineEnd == LineEndLF && target_->GetChar(had - 1) == '\r') {
            target_->DeleteText(had - 1, 1);
            lineEnd = LineEndCRLF;
        }
        if (length > 0)
            target_->AppendText(block_ + lineStart_, length);
        appendToTarget_ = false;
    } else if (length > 0) {
        target_->Borrow(block_ + lineStart_, length);
    }
    if (terminated) {
        target_->lineEnd_ = static_cast<uint32_t>(lineEnd);
        buffer_.Grow("Buffer::InsertParagraph");
        target_ = buffer_.NewParagraph("Buffer::InsertParagraph");
        buffer_.lines_[buffer_.count_++] = target_;  // the new last line
    }
}

void Buffer::BlockReader::NewBlock()
{
    std::vector<ReadBlock>& blocks = buffer_.readBlocks_;
    size_t partial = used_ - lineStart_;
    size_t wanted = partial * 2 > ReadBlockSize ? partial * 2 : ReadBlockSize;
    if (block_ == nullptr) {
        // A regular file fits into one block of its size (one byte more to
        // see its end), so that nothing is ever moved.
        size_t hint = stream_.RemainingHint();
        if (hint > 0)
            wanted = hint < MinReadBlock ? MinReadBlock : hint + 1;
    }
    blocks.reserve(blocks.size() + 1);
    if (block_ != nullptr && lineStart_ == 0) {
        void* grown = std::realloc(block_, wanted);
        if (grown == nullptr)
            throw MemoryException("Buffer::Read");
        block_ = static_cast<char*>(grown);
        blocks.back() = ReadBlock{block_, wanted};
        PrepareLargeBlock(block_ + used_, wanted - used_);
    } else {
        // Aligned: the kernel copies into a misaligned block several times
        // slower.
        wanted = (wanted + BlockAlignment - 1) & ~(BlockAlignment - 1);
        char* fresh = static_cast<char*>(std::aligned_alloc(BlockAlignment, wanted));
        if (fresh == nullptr)
            throw MemoryException("Buffer::Read");
        PrepareLargeBlock(fresh, wanted);
        if (partial > 0)
            std::memcpy(fresh, block_ + lineStart_, partial);
        if (block_ != nullptr)
            Shrink(lineStart_);
        blocks.push_back(ReadBlock{fresh, wanted});
        block_ = fresh;
        used_ = partial;
        lineStart_ = 0;
        firstLine_ = buffer_.count_ > 0 ? buffer_.count_ - 1 : 0;
    }
    size_ = wanted;
}

void Buffer::BlockReader::Shrink(size_t keep)
{
    std::vector<ReadBlock>& blocks = buffer_.readBlocks_;
    if (keep == 0) {
        std::free(block_);
        blocks.pop_back();
        block_ = nullptr;
        return;
    }
    uintptr_t old = reinterpret_cast<uintptr_t>(block_);
    void* smaller = std::realloc(block_, keep);
    if (smaller != nullptr && reinterpret_cast<uintptr_t>(smaller) != old) {
        Rebase(old, keep, static_cast<char*>(smaller));
        block_ = static_cast<char*>(smaller);
        blocks.back().bytes = block_;
    }
    if (smaller != nullptr)
        blocks.back().size = keep;
}

void Buffer::BlockReader::Rebase(uintptr_t low, size_t length, char* to)
{
    for (uint32_t i = firstLine_; i < buffer_.count_; ++i) {
        Paragraph& p = *buffer_.lines_[i];
        uintptr_t at = reinterpret_cast<uintptr_t>(p.text_);
        if (p.IsBorrowed() && at >= low && at < low + length)
            p.text_ = to + (at - low);
    }
}

namespace {

// Writes every line unconverted to `fd` and syncs it; the errno of a
// failure, 0 when the whole text is on disk.
int WriteDump(Paragraph* const* lines, uint32_t count, int fd)
{
    OutputStream stream(fd);
    errno = 0;
    try {
        for (uint32_t i = 0; i < count; ++i)
            lines[i]->Write(stream, false);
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

Buffer::DumpResult Buffer::Dump()
{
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
            error = WriteDump(lines_, count_, fd);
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

bool WriteWhole(int fd, const char* data, size_t size) noexcept
{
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

bool Buffer::DumpInSignal(char* file, size_t size) const noexcept
{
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
    for (uint32_t i = 0; i < count_ && ok; ++i) {
        const Paragraph& line = *lines_[i];
        // The line's own end, as Paragraph::Write puts it.
        ok = WriteWhole(fd, line.text_, line.length_) &&
             (line.lineEnd_ == LineEndNone || WriteWhole(fd, line.lineEnd_ == LineEndCRLF ? "\r\n" : "\n",
                                                         line.lineEnd_ == LineEndCRLF ? 2 : 1));
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok)
        unlink(file);
    return ok;
}

bool Buffer::Find(const char* pattern, uint32_t m, uint32_t line, uint32_t start, bool forward,
                  bool caseSensitive, uint32_t& foundLine, uint32_t& foundIndex) const
{
    if (line >= count_)
        return false;
    uint32_t index = 0;
    if (forward) {
        for (uint32_t l = line; l < count_; ++l) {
            if (lines_[l]->Find(pattern, m, l == line ? start : 0, true, caseSensitive, index)) {
                foundLine = l;
                foundIndex = index;
                return true;
            }
        }
        return false;
    }
    for (uint32_t l = line;; --l) {
        uint32_t from = l == line ? start : lines_[l]->GetLength();
        if (lines_[l]->Find(pattern, m, from, false, caseSensitive, index)) {
            foundLine = l;
            foundIndex = index;
            return true;
        }
        if (l == 0)
            return false;
    }
}

void Buffer::Replace(const char* pattern, uint32_t m, const char* replacement, uint32_t r,
                     uint32_t line, uint32_t index)
{
    (void)pattern;
    Paragraph& p = *lines_[line];
    AdoptReadBlock(p);
    // Inserting behind the old text first leaves the line whole when memory
    // runs out; the result is the same as deleting first.
    if (r > 0)
        p.InsertText(replacement, r, index + m);
    p.DeleteText(index, m);
    modified_ = 1;
}
