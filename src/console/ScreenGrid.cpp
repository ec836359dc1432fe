// Cell operations of the in-memory screen buffer.

#include "console/ScreenGrid.h"

#include <algorithm>

GridTerminal::GridTerminal(int width, int height, uint16_t attribute)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      attribute_(attribute),
      cells_(static_cast<size_t>(width_) * height_, Cell{' ', attribute}) {}

bool GridTerminal::ResizeGrid(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == width_ && height == height_)
        return false;
    std::vector<Cell> cells(static_cast<size_t>(width) * height, Cell{' ', attribute_});
    const int keepWidth = std::min(width, width_);
    const int keepHeight = std::min(height, height_);
    for (int row = 0; row < keepHeight; ++row)
        for (int col = 0; col < keepWidth; ++col)
            cells[static_cast<size_t>(row) * width + col] = At(col, row);
    cells_.swap(cells);
    width_ = width;
    height_ = height;
    cursorX_ = std::min(cursorX_, width_ - 1);
    cursorY_ = std::min(cursorY_, height_ - 1);
    return true;
}

void GridTerminal::GetCursorPosition(int& x, int& y) const {
    x = cursorX_;
    y = cursorY_;
}

void GridTerminal::SetCursorPosition(int x, int y) {
    // A position outside the screen is refused, as the console refuses it.
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    cursorX_ = x;
    cursorY_ = y;
}

void GridTerminal::GetCursorInfo(int& size, bool& visible) const {
    size = cursorSize_;
    visible = cursorVisible_;
}

void GridTerminal::SetCursorInfo(int size, bool visible) {
    if (size < 1 || size > 100)
        return;
    cursorSize_ = size;
    cursorVisible_ = visible;
}

int GridTerminal::RunLength(int x, int y, int count) const {
    if (count <= 0 || x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    const long start = static_cast<long>(y) * width_ + x;
    return static_cast<int>(std::min<long>(count, static_cast<long>(cells_.size()) - start));
}

int GridTerminal::ReadCharacters(int x, int y, char* characters, int count) const {
    const int n = RunLength(x, y, count);
    const Cell* cell = &cells_[0] + static_cast<size_t>(y) * width_ + x;
    for (int i = 0; i < n; ++i)
        characters[i] = cell[i].character;
    return n;
}

int GridTerminal::ReadAttributes(int x, int y, uint16_t* attributes, int count) const {
    const int n = RunLength(x, y, count);
    const Cell* cell = &cells_[0] + static_cast<size_t>(y) * width_ + x;
    for (int i = 0; i < n; ++i)
        attributes[i] = cell[i].attribute;
    return n;
}

int GridTerminal::WriteCharacters(int x, int y, const char* characters, int count) {
    const int n = RunLength(x, y, count);
    Cell* cell = &cells_[0] + static_cast<size_t>(y) * width_ + x;
    for (int i = 0; i < n; ++i)
        cell[i].character = characters[i];
    return n;
}

int GridTerminal::WriteAttributes(int x, int y, const uint16_t* attributes, int count) {
    const int n = RunLength(x, y, count);
    Cell* cell = &cells_[0] + static_cast<size_t>(y) * width_ + x;
    for (int i = 0; i < n; ++i)
        cell[i].attribute = attributes[i];
    return n;
}

int GridTerminal::FillCharacters(int x, int y, char character, int count) {
    const int n = RunLength(x, y, count);
    Cell* cell = &cells_[0] + static_cast<size_t>(y) * width_ + x;
    for (int i = 0; i < n; ++i)
        cell[i].character = character;
    return n;
}

int GridTerminal::FillAttributes(int x, int y, uint16_t attribute, int count) {
    const int n = RunLength(x, y, count);
    Cell* cell = &cells_[0] + static_cast<size_t>(y) * width_ + x;
    for (int i = 0; i < n; ++i)
        cell[i].attribute = attribute;
    return n;
}

void GridTerminal::ScrollRectangle(int left, int top, int right, int bottom, int destX, int destY,
                                   char fill, uint16_t attribute) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width_ - 1);
    bottom = std::min(bottom, height_ - 1);
    if (left > right || top > bottom)
        return;
    const int w = right - left + 1;
    const int h = bottom - top + 1;
    // Copy the source first: source and destination may overlap.
    std::vector<Cell> source;
    source.reserve(static_cast<size_t>(w) * h);
    for (int row = top; row <= bottom; ++row)
        for (int col = left; col <= right; ++col)
            source.push_back(At(col, row));
    for (int row = top; row <= bottom; ++row)
        for (int col = left; col <= right; ++col)
            cells_[static_cast<size_t>(row) * width_ + col] = Cell{fill, attribute};
    for (int row = 0; row < h; ++row) {
        const int y = destY + row;
        if (y < 0 || y >= height_)
            continue;
        for (int col = 0; col < w; ++col) {
            const int x = destX + col;
            if (x < 0 || x >= width_)
                continue;
            cells_[static_cast<size_t>(y) * width_ + x] = source[static_cast<size_t>(row) * w + col];
        }
    }
}
