// 8-bit code pages of files through iconv.

#include "text/CodePage.h"

#include <iconv.h>

#include <new>

#include "platform/Exception.h"
#include "platform/Utf8.h"
#include "text/Buffer.h"
#include "text/Paragraph.h"

// Builds both tables by converting each of the 256 byte values by itself, so Decode and Encode
// later work without iconv.
std::unique_ptr<CodePage> CodePage::Open(int number) {
    if (number <= 0)
        return nullptr;
    // Spellings of the page's name, tried in order until iconv_open accepts one. Numbers 28591 to
    // 28605 also get an ISO name: 28605 - 28590 gives ISO-8859-15. For other numbers the last
    // entry just repeats the first.
    const std::string names[] = {"CP" + std::to_string(number), "IBM" + std::to_string(number),
                                 "WINDOWS-" + std::to_string(number),
                                 number > 28590 && number < 28606 ? "ISO-8859-" + std::to_string(number - 28590)
                                                                  : std::string("CP") + std::to_string(number)};
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    for (const std::string& name : names) {
        cd = iconv_open("UTF-8", name.c_str());
        if (cd != reinterpret_cast<iconv_t>(-1))
            break;
    }
    if (cd == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    std::unique_ptr<CodePage> page(new CodePage(number));
    for (int byte = 0; byte < 256; ++byte) {
        char in = static_cast<char>(byte);
        char out[8] = {};
        char* inPtr = &in;
        char* outPtr = out;
        size_t inLeft = 1;
        size_t outLeft = sizeof out;
        // Puts the converter back into its initial state, so that what one byte left behind cannot
        // affect the next.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        std::string utf8(out, sizeof out - outLeft);
        uint32_t size = 0;
        const char32_t c = utf8.empty() ? 0 : utf8::Decode(utf8.data(), utf8.size(), size);
        // A byte counts as defined only when its output is exactly one valid character; size
        // differs from utf8.size() when more follows the first. Undefined bytes get no entry in
        // bytes_, and Encode recognises them by IsInvalidByte instead.
        if (result == static_cast<size_t>(-1) || utf8.empty() || size != utf8.size() || utf8::IsInvalidByte(c)) {
            // Undefined in the page: kept as the byte itself.
            page->utf8_[byte] = std::string(1, static_cast<char>(byte));
            continue;
        }
        page->utf8_[byte] = utf8;
        // emplace keeps an existing entry, so when two bytes stand for the same character, the
        // lower one is used for writing.
        page->bytes_.emplace(c, static_cast<unsigned char>(byte));
    }
    iconv_close(cd);
    return page;
}

void CodePage::Decode(const char* bytes, uint32_t length, std::string& out) const {
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed. In
    // page 1252 the byte 0xE9 appends the two bytes C3 A9.
    for (uint32_t i = 0; i < length; ++i)
        out += utf8_[static_cast<unsigned char>(bytes[i])];
}

bool CodePage::Encode(const char* text, uint32_t length, std::string& out) const {
    for (uint32_t i = 0; i < length;) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        uint32_t size = 1;
        // An ASCII byte is its own character and leaves size at 1. Otherwise Decode sets size to
        // the bytes it used, so C3 A9 in page 1252 becomes the single byte 0xE9 and i moves on by
        // 2.
        const char32_t c = b < 0x80 ? b : utf8::Decode(text + i, length - i, size);
        auto found = bytes_.find(c);
        if (found != bytes_.end()) {
            out += static_cast<char>(found->second);
        } else if (utf8::IsInvalidByte(c)) {
            // A byte the page left undefined, or one that was never text.
            out += static_cast<char>(utf8::InvalidByteValue(c));
        } else {
            return false;
        }
        i += size;
    }
    return true;
}

void DecodeBuffer(Buffer& buffer, const CodePage& page) {
    // Conversion on loading is not an edit by the user, so the flag is put back once all lines are
    // done.
    const int modified = buffer.IsModified();
    try {
        std::string line;
        for (uint32_t i = 0; i < buffer.GetCount(); ++i) {
            const std::string_view bytes = buffer.GetLineText(i);
            // ASCII lines are left alone, which spares rebuilding and storing them.
            if (utf8::IsAscii(bytes.data(), bytes.size()))
                continue;
            Paragraph& p = buffer.GetParagraph(i);
            line.clear();
            // The result goes into a separate string because the paragraph's own bytes are still
            // being read; line is reused to keep its memory from one line to the next.
            page.Decode(p.Data(), p.GetLength(), line);
            p.SetText(line.data(), static_cast<uint32_t>(line.size()));
        }
    } catch (const std::bad_alloc&) {
        throw MemoryException("DecodeBuffer");
    }
    buffer.SetModified(modified);
}

std::string PageFailureMessage(uint32_t line, int codePage) {
    return "Cannot write line " + std::to_string(line) + " in code page " + std::to_string(codePage) + ".";
}

// Works on copies, so source stays in UTF-8 whatever happens. On false, encoded holds just the
// lines before the failing one and is not fit to be written; failure at index 11 sets failedLine
// to 12.
bool EncodeBuffer(const Buffer& source, const CodePage& page, Buffer& encoded, uint32_t& failedLine) {
    encoded.Clear();
    std::string line;
    for (uint32_t i = 0; i < source.GetCount(); ++i) {
        const std::string_view bytes = source.GetLineText(i);
        line.clear();
        if (!page.Encode(bytes.data(), bytes.size(), line)) {
            failedLine = i + 1;
            return false;
        }
        Paragraph copy;
        copy.SetText(line.data(), static_cast<uint32_t>(line.size()));
        // Line ends are held apart from the text and need copying too, so each line keeps its own
        // kind in a file that mixes them.
        copy.SetLineEnd(source.GetLineEnd(i));
        encoded.AppendParagraph(copy);
    }
    return true;
}
