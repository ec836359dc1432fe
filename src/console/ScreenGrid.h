#pragma once
// The in-memory screen buffer shared by the real and the headless terminal:
// a grid of cells and the cursor. ScreenGrid carries out every cell
// operation; the Terminal built on it decides what reaches a device and
// where input comes from.
//
// Coordinates are 0-based, column first. Runs of cells (read, write, fill)
// continue on the next row when they pass the right edge and stop at the end
// of the screen; each returns the number of cells it actually handled.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One character cell: what the terminal shows there and an attribute word.
// The character is a Unicode code point (a control shows as its glyph),
// a byte that is not valid UTF-8 (utf8::InvalidBase + the byte), the second
// column of a wide character (CellWideTail), or a character of several code
// points (CellClusterBase + its number in the process-wide cluster table).
struct Cell {
    char32_t character = ' ';
    uint16_t attribute = 0x07;

    bool operator==(const Cell& other) const = default;
};

// The attribute word's low byte holds the colours (see TextAttribute); its
// high byte may hold a text style drawn over the normal attribute (syntax
// colours): bits 8-11 a foreground colour in ANSI order (0 black, 1 red, 2
// green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white, 8-15 the bright ones)
// when StyleColour is set, and StyleBold. A style counts only on the normal
// attribute: the block and highlight attributes are drawn as they are.
constexpr uint16_t StyleMask = 0xFF00;
constexpr uint16_t StyleColour = 0x1000;
constexpr uint16_t StyleBold = 0x2000;

// The normal attribute `base` with a foreground colour (0-15, or -1 for the
// terminal's own) and boldness.
constexpr uint16_t StyledAttribute(uint16_t base, int colour, bool bold) {
    uint16_t style = 0;
    if (colour >= 0 && colour < 16)
        style = static_cast<uint16_t>(StyleColour | (colour << 8));
    if (bold)
        style |= StyleBold;
    return static_cast<uint16_t>((base & ~StyleMask) | style);
}

constexpr char32_t CellWideTail = 0x110100;
constexpr char32_t CellClusterBase = 0x120000;

// The cell value for one character's UTF-8 bytes (a grapheme cluster, an
// invalid byte, a control), and the columns it takes (1 or 2).
char32_t CellForCharacter(std::string_view character, int& width);
// The code points of a cluster cell; empty for any other value.
const std::string& ClusterText(char32_t cell);
// Columns a cell value takes: 2 for a wide character, 1 otherwise (a wide
// tail counts 1: it is the second column).
int CellWidth(char32_t cell);
// Lays UTF-8 text out into `width` cells: one per column, a wide character
// followed by CellWideTail; a wide character that would cross the right edge
// leaves a blank. Returns the number of cells the text fills.
int LayOutText(std::string_view text, int width, char32_t* cells);

class ScreenGrid {
public:
    ScreenGrid(int width, int height, uint16_t attribute = 0x07);

    // Size of the grid in cells. It changes only in ResizeGrid.
    int Width() const { return width_; }
    int Height() const { return height_; }
    // The text attribute the screen starts with (the normal attribute):
    // foreground colour in bits 0-3, background colour in bits 4-7.
    uint16_t TextAttribute() const { return attribute_; }

    // Cursor position, size (percent, 1-100) and visibility.
    void GetCursorPosition(int& x, int& y) const;
    void SetCursorPosition(int x, int y);
    void GetCursorInfo(int& size, bool& visible) const;
    void SetCursorInfo(int size, bool visible);

    // Characters and attributes of a run of cells. The byte functions see
    // ASCII characters as themselves and every other cell as '?'.
    int ReadCharacters(int x, int y, char* characters, int count) const;
    // The cells' characters as they are held (see Cell above).
    int ReadCells(int x, int y, char32_t* characters, int count) const;
    int WriteCells(int x, int y, const char32_t* characters, int count);
    int ReadAttributes(int x, int y, uint16_t* attributes, int count) const;
    // Writes characters without changing attributes, and the reverse.
    int WriteCharacters(int x, int y, const char* characters, int count);
    int WriteAttributes(int x, int y, const uint16_t* attributes, int count);
    int FillCharacters(int x, int y, char character, int count);
    int FillAttributes(int x, int y, uint16_t attribute, int count);
    // Attribute runs written or filled so far: tells a run left alone from
    // one rewritten with the same value.
    uint64_t AttributeWrites() const { return attributeWrites_; }

    // Moves the rectangle of columns left..right and rows top..bottom
    // (inclusive) so that its top-left corner lands on (destX, destY); the
    // cells of the rectangle left uncovered get the fill character and
    // attribute. Parts that would land outside the screen are dropped.
    void ScrollRectangle(int left, int top, int right, int bottom, int destX, int destY, char fill, uint16_t attribute);

    // Gives the grid a new size (at least 1 by 1): cells inside both sizes
    // keep their contents, new ones are blank in the normal attribute, and
    // the cursor is moved onto the grid. Returns whether the size changed.
    bool ResizeGrid(int width, int height);

    // The grid as it stands, row by row.
    const std::vector<Cell>& Cells() const { return cells_; }
    const Cell& At(int x, int y) const { return cells_[static_cast<size_t>(y) * width_ + x]; }
    int CursorX() const { return cursorX_; }
    int CursorY() const { return cursorY_; }
    int CursorSize() const { return cursorSize_; }
    bool CursorVisible() const { return cursorVisible_; }

private:
    // Number of cells a run from (x, y) may cover, 0 when (x, y) is outside.
    int RunLength(int x, int y, int count) const;

    int width_;
    int height_;
    uint16_t attribute_;
    std::vector<Cell> cells_;
    int cursorX_ = 0;
    int cursorY_ = 0;
    int cursorSize_ = 25;  // percent of the cell's height
    bool cursorVisible_ = true;
    uint64_t attributeWrites_ = 0;
};
