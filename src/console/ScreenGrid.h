#pragma once
// The in-memory screen buffer shared by the real and the headless terminal:
// a grid of cells, the cursor and the title. GridTerminal carries out every
// cell operation of the Terminal interface on it; subclasses decide what
// reaches a device and where input comes from.

#include <cstdint>
#include <string>
#include <vector>

#include "console/Terminal.h"

// One character cell: a byte in the console code page and an attribute word.
struct Cell {
    char character = ' ';
    uint16_t attribute = 0x07;

    bool operator==(const Cell& other) const = default;
};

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
