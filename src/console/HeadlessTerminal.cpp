// The headless terminal: the grid and a queue of input.

#include "console/HeadlessTerminal.h"

#include "console/VirtualKeys.h"
#include "platform/Utf8.h"

// glyphs_ must stay declared before decoder_, since the decoder is constructed from it. The window
// starts at the size the grid really has, so UpdateSize changes nothing until a resize has been
// read.
HeadlessTerminal::HeadlessTerminal(int width, int height, uint16_t attribute, int codePage)
    : Terminal(width, height, attribute),
      glyphs_(codePage),
      decoder_(glyphs_),
      windowWidth_(Width()),
      windowHeight_(Height()) {}

void HeadlessTerminal::PushInput(const InputRecord& record) {
    input_.push_back({record});
}

void HeadlessTerminal::PushKey(uint16_t virtualKey, char32_t character, uint32_t controlKeyState) {
    input_.push_back({InputRecord::Key(virtualKey, character, controlKeyState)});
}

void HeadlessTerminal::PushResize(int width, int height) {
    input_.push_back({InputRecord::Of(InputKind::Resize), width, height});
}

void HeadlessTerminal::PushBytes(const std::string& bytes) {
    std::vector<InputRecord> records;
    decoder_.Feed(bytes, records);
    // Settles a cut-off sequence at once instead of waiting. An open paste does not count as
    // pending, so a later PushBytes call can still finish it.
    if (decoder_.Pending())
        decoder_.Timeout(records);
    for (const InputRecord& record : records)
        input_.push_back({record});
}

InputRecord HeadlessTerminal::ReadInput() {
    for (;;) {
        if (input_.empty())
            return InputRecord::Of(InputKind::Stop);
        Pending pending = std::move(input_.front());
        input_.pop_front();
        // The size is taken before the record is filtered below, so a swallowed resize still
        // counts. Records queued without a size carry 0 and leave the window alone.
        if (pending.width > 0 && pending.height > 0) {
            windowWidth_ = pending.width;
            windowHeight_ = pending.height;
        }
        // An unwanted Resize record is skipped and the next one is tried, which may end in Stop.
        if (pending.record.kind != InputKind::Resize || resizeEvents_)
            return pending.record;
    }
}

bool HeadlessTerminal::TakeEscape() {
    for (auto it = input_.begin(); it != input_.end(); ++it) {
        const InputRecord& record = it->record;
        if (record.kind == InputKind::Key && record.keyDown && record.virtualKey == VK_ESCAPE) {
            // Erasing invalidates the iterator, so the loop must end here. Records queued before
            // the Esc key stay in order.
            input_.erase(it);
            return true;
        }
    }
    return false;
}

std::string HeadlessTerminal::Row(int y) const {
    std::string row;
    for (int x = 0; x < Width(); ++x) {
        const char32_t c = At(x, y).character;
        if (c == CellWideTail)
            continue;
        if (c >= CellClusterBase)
            row += ClusterText(c);
        else
            utf8::Append(row, c);
    }
    return row;
}

std::string HeadlessTerminal::RowGlyphs(int y) const {
    std::string out;
    for (int x = 0; x < Width(); ++x)
        out += glyphs_.CellText(At(x, y).character);
    return out;
}

std::vector<uint16_t> HeadlessTerminal::RowAttributes(int y) const {
    std::vector<uint16_t> attributes(static_cast<size_t>(Width()));
    ReadAttributes(0, y, attributes.data(), Width());
    return attributes;
}

std::string HeadlessTerminal::Text() const {
    std::string text;
    for (int y = 0; y < Height(); ++y) {
        std::string row = Row(y);
        // For a row of blanks the search gives npos, and npos + 1 wraps to 0, so the whole row is
        // erased.
        row.erase(row.find_last_not_of(' ') + 1);
        if (y > 0)
            text += '\n';
        text += row;
    }
    return text;
}
