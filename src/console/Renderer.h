#pragma once
// Computes what to send to a terminal so that it shows a grid of cells: it
// remembers what the terminal shows and, for a new grid, produces only the
// cells that differ, with few cursor moves and colour changes, ending with
// the cursor's position, shape and visibility. It writes nothing itself.

#include <cstdint>
#include <string>
#include <vector>

#include "console/ScreenGrid.h"

class Glyphs;

// The cursor as the terminal should show it.
struct CursorState {
    int x = 0;
    int y = 0;
    int size = 25;  // percent; more than 50 shows a block, else an underline
    bool visible = true;

    bool operator==(const CursorState& other) const = default;
};

class Renderer {
public:
    // normalAttribute is shown in the terminal's default colours, its
    // reverse (block) as reverse video, the highlight attribute in colours
    // of its own; every other attribute in the 16 colours.
    Renderer(const Glyphs& glyphs, int width, int height, uint16_t normalAttribute);

    // Whether the cursor's shape may be set (DECSCUSR); on by default.
    void SetCursorShapes(bool on) { cursorShapes_ = on; }
    // Forgets what the terminal shows: the next Render clears and draws all.
    void Invalidate();
    // Takes a new screen size; the next Render clears and draws all.
    void Resize(int width, int height);
    // Appends to out what turns the shown screen into cells and cursor.
    void Render(const std::vector<Cell>& cells, const CursorState& cursor, std::string& out);
    // The select-graphic-rendition sequence for an attribute.
    std::string AttributeSequence(uint16_t attribute) const;

private:
    void MoveTo(int x, int y, std::string& out);
    void SetAttribute(uint16_t attribute, std::string& out);

    const Glyphs& glyphs_;
    int width_;
    int height_;
    uint16_t normal_;
    uint16_t block_;
    uint16_t highlight_;

    bool valid_ = false;  // shown_ and the terminal's state below are known
    std::vector<Cell> shown_;
    std::vector<Cell> row_;  // the row being drawn, wide characters made whole
    int deviceX_ = -1;       // cursor on the device; -1 when unknown
    int deviceY_ = -1;
    int deviceAttribute_ = -1;  // attribute in effect on the device; -1 when unknown
    CursorState shownCursor_;
    bool cursorKnown_ = false;  // shownCursor_'s visibility was sent
    int shownShape_ = -1;       // DECSCUSR value sent last; -1 none yet
    bool cursorShapes_ = true;
};
