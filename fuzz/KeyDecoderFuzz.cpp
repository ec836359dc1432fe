// Terminal input bytes through the key decoder and the key table. The bytes
// are decoded three times: in one piece, split into chunks chosen by the
// first byte (which must give the very same records, since a split between
// two reads of the device must not change what a key means), and with the
// escape delay expiring between chunks. The records of the whole feed then
// go through the keyboard to key presses, each of which must carry a Unicode
// character and type only printable ones; mouse reports must name a cell on a
// screen a report can describe.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/Glyphs.h"
#include "console/HeadlessTerminal.h"
#include "console/KeyDecoder.h"
#include "console/Keyboard.h"
#include "console/Terminal.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "KeyDecoderFuzz: %s\n", what);
    std::abort();
}

std::vector<InputRecord> DecodeInChunks(const Glyphs& glyphs, const uint8_t* data, size_t size, unsigned seed,
                                        bool timeouts) {
    KeyDecoder decoder(glyphs);
    std::vector<InputRecord> out;
    size_t at = 0;
    unsigned state = seed | 1;
    while (at < size) {
        state = state * 1103515245u + 12345u;
        size_t chunk = 1 + (state >> 16) % 7;
        if (chunk > size - at)
            chunk = size - at;
        decoder.Feed(reinterpret_cast<const char*>(data + at), chunk, out);
        at += chunk;
        if (timeouts && ((state >> 8) & 3) == 0 && decoder.Pending())
            decoder.Timeout(out);
    }
    if (decoder.Pending())
        decoder.Timeout(out);
    return out;
}

void CheckRecord(const InputRecord& record) {
    if (record.kind == InputKind::Key) {
        if (!record.text.empty())
            Fail("a key record carries text");
    } else if (record.kind == InputKind::Mouse) {
        const MouseEvent& mouse = record.mouse;
        if (mouse.x < 0 || mouse.y < 0 || mouse.x > 65534 || mouse.y > 65534)
            Fail("a mouse report outside the cells a report can name");
        if ((mouse.state & ~uint32_t{SHIFT_PRESSED | LEFT_ALT_PRESSED | LEFT_CTRL_PRESSED}) != 0)
            Fail("a mouse report with other state bits");
    } else if (record.kind != InputKind::Paste && record.kind != InputKind::Resize) {
        Fail("the decoder produced a record that is neither a key, a paste, a resize nor a mouse report");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Glyphs glyphs(437);
    if (size == 0)
        return 0;
    const unsigned seed = data[0];
    ++data;
    --size;

    KeyDecoder whole(glyphs);
    std::vector<InputRecord> records;
    whole.Feed(reinterpret_cast<const char*>(data), size, records);
    if (whole.Pending())
        whole.Timeout(records);
    if (whole.Pending())
        Fail("bytes are still pending after the escape delay");

    if (DecodeInChunks(glyphs, data, size, seed, false) != records)
        Fail("splitting the input into chunks changed the records");
    for (const InputRecord& record : DecodeInChunks(glyphs, data, size, seed, true))
        CheckRecord(record);

    static HeadlessTerminal terminal(80, 25);
    terminal.SetResizeEvents(true);
    for (const InputRecord& record : records) {
        CheckRecord(record);
        terminal.PushInput(record);
    }
    Terminal* previous = GetTerminal();
    SetTerminal(&terminal);
    for (size_t guard = 0;; ++guard) {
        if (guard > records.size() + 1)
            Fail("the keyboard returned more keys than there were records");
        const KeyPress press = ReadKeyPress();
        if (press.kind == KeyPress::Kind::Stop)
            break;
        if (press.kind == KeyPress::Kind::Paste) {
            TakePastedText();
            continue;
        }
        if (press.kind == KeyPress::Kind::Resize || press.kind == KeyPress::Kind::Mouse)
            continue;
        if (press.character > 0x10FFFF || (press.character >= 0xD800 && press.character <= 0xDFFF) ||
            (press.character >= 0x80 && press.character < 0xA0))
            Fail("a key carries no Unicode character");
        const char32_t typed = press.TypedCharacter();
        if (typed != 0 && typed <= 31)
            Fail("a control character typed as text");
        if (typed != 0 && (press.Chord().modifier == Key::Alt || press.Chord().modifier == Key::Ctrl))
            Fail("a character typed with Alt or Ctrl");
    }
    SetTerminal(previous);
    return 0;
}
