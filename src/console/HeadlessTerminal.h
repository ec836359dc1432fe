#pragma once
// A terminal without a device, for tests: the screen is only the grid, and
// the input is a queue that the test fills with input records or with raw
// terminal bytes (decoded exactly as the real terminal decodes them). When
// the queue is empty, ReadInput returns a Stop record instead of blocking;
// a stop requested by a signal is the real terminal's business only.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "console/Glyphs.h"
#include "console/KeyDecoder.h"
#include "console/Terminal.h"

class HeadlessTerminal : public Terminal {
public:
    explicit HeadlessTerminal(int width = 80, int height = 25, uint16_t attribute = 0x07, int codePage = 437);

    // Input for ReadInput, in order.
    void PushInput(const InputRecord& record);
    void PushKey(uint16_t virtualKey, char32_t character = 0, uint32_t controlKeyState = 0);
    // Raw bytes as a terminal would send them; a trailing lone ESC counts as
    // the Esc key, as it would once the escape delay has passed.
    void PushBytes(const std::string& bytes);
    // A resize of the window to width by height: the size is taken when the
    // Resize record is read (even when resize records are not asked for),
    // and the grid follows at UpdateSize, as on the real terminal.
    void PushResize(int width, int height);
    size_t PendingInput() const { return input_.size(); }

    // Row y as its text (UTF-8; a byte that is not UTF-8 as itself), as
    // the glyphs the terminal shows, and its attributes.
    std::string Row(int y) const;
    std::string RowGlyphs(int y) const;
    std::vector<uint16_t> RowAttributes(int y) const;
    // All rows as bytes, trailing blanks dropped, joined with '\n'.
    std::string Text() const;

    bool InScreen() const { return inScreen_; }
    int FlushCount() const { return flushes_; }
    const Glyphs& GetGlyphs() const { return glyphs_; }
    const Glyphs* CharacterSet() const override { return &glyphs_; }

    void EnterScreen() override { inScreen_ = true; }
    void LeaveScreen() override { inScreen_ = false; }
    void Flush() override { ++flushes_; }
    InputRecord ReadInput() override;
    void SetResizeEvents(bool on) override { resizeEvents_ = on; }
    bool TakeEscape() override;
    void SetMouseReports(bool on) override { mouseReports_ = on; }
    bool MouseReports() const { return mouseReports_; }
    bool UpdateSize() override { return ResizeGrid(windowWidth_, windowHeight_); }

private:
    // A queued record; a Resize record may carry the window's new size.
    struct Pending {
        InputRecord record;
        int width = 0;  // 0: no new size
        int height = 0;
    };

    Glyphs glyphs_;
    KeyDecoder decoder_;
    std::deque<Pending> input_;
    int windowWidth_;  // the size UpdateSize gives the grid
    int windowHeight_;
    bool inScreen_ = false;
    bool resizeEvents_ = false;
    bool mouseReports_ = false;
    int flushes_ = 0;
};
