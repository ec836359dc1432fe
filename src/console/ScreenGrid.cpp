// Cell operations of the in-memory screen buffer.

#include "console/ScreenGrid.h"

#include <algorithm>
#include <unordered_map>

#include "platform/Utf8.h"

namespace {

// Characters of several code points seen on the screen, numbered in the
// order they first appeared. The table only grows; past its limit a new
// cluster shows as its first code point.
constexpr size_t ClusterLimit = 1 << 16;

// texts and widths run in parallel: a cluster's index in both is its cell value minus
// CellClusterBase, and numbers maps the text back to that value. Entries must never be removed or
// reordered, since cells hold these values.
struct ClusterTable {
    std::vector<std::string> texts;
    std::vector<int> widths;
    std::unordered_map<std::string, char32_t> numbers;
};

// Built on first use and shared by all grids, so equal cell values mean the same cluster in each
// of them.
ClusterTable& Clusters() {
    static ClusterTable table;
    return table;
}

}  // namespace

// A character that is a single code point is its own cell value. Anything longer is looked up in
// the cluster table or added to it: "e" followed by U+0301 is three bytes of which Decode takes
// one, so it becomes a cluster, the first such getting 0x120000 and the next new one 0x120001.
char32_t CellForCharacter(std::string_view character, int& width) {
    const auto n = static_cast<uint32_t>(character.size());
    width = n == 0 ? 1 : static_cast<int>(utf8::CharacterWidth(character.data(), 0, n));
    if (n == 0)
        return ' ';
    uint32_t size = 0;
    const char32_t first = utf8::Decode(character.data(), n, size);
    if (size == n)
        return first;
    ClusterTable& table = Clusters();
    const std::string key(character);
    // The lookup comes before the limit check, so clusters already numbered keep their values when
    // the table is full.
    auto found = table.numbers.find(key);
    if (found != table.numbers.end())
        return found->second;
    if (table.texts.size() >= ClusterLimit) {
        // The width is worked out again because only the first code point will be shown, and it
        // may take fewer columns than the whole cluster did.
        width = utf8::CodePointWidth(first) == 2 ? 2 : 1;
        return first;
    }
    const char32_t cell = CellClusterBase + static_cast<char32_t>(table.texts.size());
    table.texts.push_back(key);
    table.widths.push_back(width);
    table.numbers.emplace(key, cell);
    return cell;
}

// The reference points into the table's vector, so it holds only until CellForCharacter adds
// another cluster; copy the text to keep it longer.
const std::string& ClusterText(char32_t cell) {
    static const std::string none;
    const ClusterTable& table = Clusters();
    if (cell < CellClusterBase || cell - CellClusterBase >= table.texts.size())
        return none;
    return table.texts[cell - CellClusterBase];
}

// Cluster values also lie above 0x10FFFF, so they must be tested before that bound. What the bound
// then catches, such as CellWideTail (0x110100), counts one column and never reaches
// CodePointWidth.
int CellWidth(char32_t cell) {
    if (cell < 0x1100)
        return 1;
    if (cell >= CellClusterBase) {
        const ClusterTable& table = Clusters();
        return cell - CellClusterBase < table.widths.size() ? table.widths[cell - CellClusterBase] : 1;
    }
    if (cell > 0x10FFFF)
        return 1;
    return utf8::CodePointWidth(cell) == 2 ? 2 : 1;
}

// Cells past the returned count are left untouched, so the caller blanks the rest. With width 4,
// "a" and two wide characters give the letter in cell 0, the first wide one in cells 1 and 2, and
// a blank in cell 3 in place of the second; the result is 4.
int LayOutText(std::string_view text, int width, char32_t* cells) {
    const auto n = static_cast<uint32_t>(text.size());
    int x = 0;
    uint32_t i = 0;
    while (i < n && x < width) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        // A run of ASCII takes a cell a byte; only the last byte before a
        // non-ASCII one may carry marks.
        if (b < 0x80 && (i + 1 == n || static_cast<unsigned char>(text[i + 1]) < 0x80)) {
            cells[x++] = b;
            ++i;
            continue;
        }
        const uint32_t next = utf8::NextCharacter(text.data(), n, i);
        int w = 1;
        const char32_t cell = CellForCharacter(text.substr(i, next - i), w);
        if (w == 2) {
            if (x + 2 > width) {
                cells[x++] = ' ';
                break;
            }
            cells[x++] = cell;
            cells[x++] = CellWideTail;
        } else {
            cells[x++] = cell;
        }
        i = next;
    }
    return x;
}

// cells_ is sized from the clamped members, which works because width_ and height_ are declared
// before it. With at least one cell, the cursor's start at (0, 0) is always on the grid.
ScreenGrid::ScreenGrid(int width, int height, uint16_t attribute)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      attribute_(attribute),
      cells_(static_cast<size_t>(width_) * height_, Cell{' ', attribute}) {}

// The kept cells are copied by row and column, since a new width shifts every row's offset. At()
// reads with the old width_, so the members change only after the copy.
bool ScreenGrid::ResizeGrid(int width, int height) {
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

void ScreenGrid::GetCursorPosition(int& x, int& y) const {
    x = cursorX_;
    y = cursorY_;
}

void ScreenGrid::SetCursorPosition(int x, int y) {
    // A position outside the screen is refused, as the console refuses it.
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    cursorX_ = x;
    cursorY_ = y;
}

void ScreenGrid::GetCursorInfo(int& size, bool& visible) const {
    size = cursorSize_;
    visible = cursorVisible_;
}

// A size outside 1 to 100 refuses the whole call: the visibility stays as it was too.
void ScreenGrid::SetCursorInfo(int size, bool visible) {
    if (size < 1 || size > 100)
        return;
    cursorSize_ = size;
    cursorVisible_ = visible;
}

// Every run operation clips its count here. On an 80 by 25 grid, 20 cells from (70, 0) all fit,
// the last ten in row 1; from (70, 24) the start is cell 1990 of 2000, so only 10 remain.
int ScreenGrid::RunLength(int x, int y, int count) const {
    if (count <= 0 || x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    const long start = static_cast<long>(y) * width_ + x;
    return static_cast<int>(std::min<long>(count, static_cast<long>(cells_.size()) - start));
}

int ScreenGrid::ReadCharacters(int x, int y, char* characters, int count) const {
    const int n = RunLength(x, y, count);
    const Cell* cell = &cells_[0] + static_cast<size_t>(y) * width_ + x;
    for (int i = 0; i < n; ++i)
        characters[i] = cell[i].character < 0x80 ? static_cast<char>(cell[i].character) : '?';
    return n;
}

int ScreenGrid::ReadAttributes(int x, int y, uint16_t* attributes, int count) const {
    const int n = RunLength(x, y, count);
    const Cell* cell = &cells_[0] + static_cast<size_t>(y) * width_ + x;
    for (int i = 0; i < n; ++i)
        attributes[i] = cell[i].attribute;
    return n;
}

// Bytes are not decoded as UTF-8: each one from 0x80 up fills a cell of its own as an invalid
// byte. Text with other characters goes through LayOutText and WriteCells.
int ScreenGrid::WriteCharacters(int x, int y, const char* characters, int count) {
    const int n = RunLength(x, y, count);
    Cell* cell = &cells_[0] + static_cast<size_t>(y) * width_ + x;
    for (int i = 0; i < n; ++i) {
        const unsigned char b = static_cast<unsigned char>(characters[i]);
        cell[i].character = b < 0x80 ? char32_t{b} : utf8::InvalidBase + b;
    }
    return n;
}

int ScreenGrid::ReadCells(int x, int y, char32_t* characters, int count) const {
    const int n = RunLength(x, y, count);
    const Cell* cell = &cells_[0] + static_cast<size_t>(y) * width_ + x;
    for (int i = 0; i < n; ++i)
        characters[i] = cell[i].character;
    return n;
}

// Values are stored as given, so the caller keeps a wide character and its CellWideTail together.
int ScreenGrid::WriteCells(int x, int y, const char32_t* characters, int count) {
    const int n = RunLength(x, y, count);
    Cell* cell = &cells_[0] + static_cast<size_t>(y) * width_ + x;
    for (int i = 0; i < n; ++i)
        cell[i].character = characters[i];
    return n;
}

// The count goes up once per call, before clipping, whatever the number of cells handled and even
// if their values stay the same.
int ScreenGrid::WriteAttributes(int x, int y, const uint16_t* attributes, int count) {
    ++attributeWrites_;
    const int n = RunLength(x, y, count);
    Cell* cell = &cells_[0] + static_cast<size_t>(y) * width_ + x;
    for (int i = 0; i < n; ++i)
        cell[i].attribute = attributes[i];
    return n;
}

int ScreenGrid::FillCharacters(int x, int y, char character, int count) {
    const int n = RunLength(x, y, count);
    Cell* cell = &cells_[0] + static_cast<size_t>(y) * width_ + x;
    for (int i = 0; i < n; ++i)
        cell[i].character = static_cast<unsigned char>(character) < 0x80
                                ? char32_t(static_cast<unsigned char>(character))
                                : utf8::InvalidBase + static_cast<unsigned char>(character);
    return n;
}

int ScreenGrid::FillAttributes(int x, int y, uint16_t attribute, int count) {
    ++attributeWrites_;
    const int n = RunLength(x, y, count);
    Cell* cell = &cells_[0] + static_cast<size_t>(y) * width_ + x;
    for (int i = 0; i < n; ++i)
        cell[i].attribute = attribute;
    return n;
}

// Works on whole cells, character and attribute together, and leaves the cursor and the
// AttributeWrites count alone.
void ScreenGrid::ScrollRectangle(int left, int top, int right, int bottom, int destX, int destY, char fill,
                                 uint16_t attribute) {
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
    // The whole source is filled before the copy is put down, so that moved cells win where the
    // two overlap. Moving rows 1 to 24 to row 0 fills all 24, then overwrites rows 0 to 23,
    // leaving only row 24 blank. The other order would wipe out moved cells.
    for (int row = top; row <= bottom; ++row)
        for (int col = left; col <= right; ++col)
            cells_[static_cast<size_t>(row) * width_ + col] = Cell{static_cast<unsigned char>(fill), attribute};
    for (int row = 0; row < h; ++row) {
        const int y = destY + row;
        // Each destination row and column is checked by itself, so a partly visible rectangle
        // still shows the part that fits.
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
