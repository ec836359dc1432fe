#pragma once
// The in-memory screen buffer shared by the real and the headless terminal:
// a grid of cells, the cursor and the title. GridTerminal carries out every
// cell operation of the Terminal interface on it; subclasses decide what
// reaches a device and where input comes from.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/Terminal.h"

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

class GridTerminal : public Terminal {
public:
    GridTerminal(int width, int height, uint16_t attribute = 0x07);

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    uint16_t TextAttribute() const override { return attribute_; }

    void GetCursorPosition(int& x, int& y) const override;
    void SetCursorPosition(int x, int y) override;
    void GetCursorInfo(int& size, bool& visible) const override;
    void SetCursorInfo(int size, bool visible) override;

    int ReadCharacters(int x, int y, char* characters, int count) const override;
    int ReadCells(int x, int y, char32_t* characters, int count) const override;
    int WriteCells(int x, int y, const char32_t* characters, int count) override;
    int ReadAttributes(int x, int y, uint16_t* attributes, int count) const override;
    int WriteCharacters(int x, int y, const char* characters, int count) override;
    int WriteAttributes(int x, int y, const uint16_t* attributes, int count) override;
    int FillCharacters(int x, int y, char character, int count) override;
    int FillAttributes(int x, int y, uint16_t attribute, int count) override;
    void ScrollRectangle(int left, int top, int right, int bottom, int destX, int destY, char fill,
                         uint16_t attribute) override;

    void SetTitle(const std::string& title) override { title_ = title; }
    std::string GetTitle() const override { return title_; }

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
    std::string title_;
};
