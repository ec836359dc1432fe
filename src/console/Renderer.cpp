// Output of a grid of cells to a terminal as the difference from what it
// shows already.

#include "console/Renderer.h"

#include "console/Glyphs.h"

namespace {

void AppendNumber(std::string& out, int n) {
    out += std::to_string(n);
}

// ANSI colour number of a colour of the attribute word (blue in bit 0, green
// in bit 1, red in bit 2, intensity in bit 3).
int AnsiColour(int colour) {
    return ((colour & 4) ? 1 : 0) | (colour & 2) | ((colour & 1) ? 4 : 0);
}

uint16_t Exchange(uint16_t attribute) {
    return static_cast<uint16_t>((attribute & 0xFF00) | ((attribute & 0x0F) << 4) | ((attribute & 0xF0) >> 4));
}

}  // namespace

Renderer::Renderer(const Glyphs& glyphs, int width, int height, uint16_t normalAttribute)
    : glyphs_(glyphs),
      width_(width),
      height_(height),
      normal_(normalAttribute),
      block_(Exchange(normalAttribute)),
      highlight_(static_cast<uint16_t>((block_ & ~0x08) | 0x80)) {}

void Renderer::Invalidate() {
    valid_ = false;
    cursorKnown_ = false;
    shownShape_ = -1;
}

void Renderer::Resize(int width, int height) {
    width_ = width;
    height_ = height;
    shown_.clear();
    deviceX_ = -1;
    deviceY_ = -1;
    Invalidate();
}

std::string Renderer::AttributeSequence(uint16_t attribute) const {
    if (attribute == normal_)
        return "\x1b[0m";  // the terminal's own colours
    const uint16_t style = attribute & StyleMask;
    attribute = static_cast<uint16_t>(attribute & ~StyleMask);
    if (attribute == normal_ && style != 0) {
        // A syntax colour: the foreground alone, on the terminal's own
        // background, so that it reads on light and dark schemes alike.
        std::string out = "\x1b[0";
        if (style & StyleBold)
            out += ";1";
        if (style & StyleColour) {
            const int colour = (style >> 8) & 0x0F;
            out += ';';
            AppendNumber(out, (colour & 8 ? 90 : 30) + (colour & 7));
        }
        out += 'm';
        return out;
    }
    if (attribute == block_)
        return "\x1b[0;7m";
    if (attribute == highlight_)
        return "\x1b[0;30;103m";  // black on bright yellow: unlike both others in any colour scheme
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x0F;
    std::string out = "\x1b[0;";
    AppendNumber(out, (foreground & 8 ? 90 : 30) + AnsiColour(foreground));
    out += ';';
    AppendNumber(out, (background & 8 ? 100 : 40) + AnsiColour(background));
    out += 'm';
    return out;
}

void Renderer::SetAttribute(uint16_t attribute, std::string& out) {
    if (deviceAttribute_ == attribute)
        return;
    out += AttributeSequence(attribute);
    deviceAttribute_ = attribute;
}

void Renderer::MoveTo(int x, int y, std::string& out) {
    if (x == deviceX_ && y == deviceY_)
        return;
    if (deviceX_ >= 0 && y == deviceY_) {
        if (x == 0) {
            out += '\r';
        } else {
            out += "\x1b[";
            if (x > deviceX_) {
                if (x - deviceX_ > 1)
                    AppendNumber(out, x - deviceX_);
                out += 'C';
            } else {
                if (deviceX_ - x > 1)
                    AppendNumber(out, deviceX_ - x);
                out += 'D';
            }
        }
    } else if (x == 0 && y == 0) {
        out += "\x1b[H";
    } else {
        out += "\x1b[";
        AppendNumber(out, y + 1);
        if (x > 0) {
            out += ';';
            AppendNumber(out, x + 1);
        }
        out += 'H';
    }
    deviceX_ = x;
    deviceY_ = y;
}

void Renderer::Render(const std::vector<Cell>& cells, const CursorState& cursor, std::string& out) {
    const size_t count = static_cast<size_t>(width_) * height_;
    if (cells.size() != count)
        return;
    if (!valid_) {
        // Start from a known screen: cleared in the normal attribute.
        out += "\x1b[0m\x1b[H\x1b[2J";
        deviceAttribute_ = normal_;
        deviceX_ = 0;
        deviceY_ = 0;
        shown_.assign(count, Cell{' ', normal_});
        valid_ = true;
    }
    bool hidden = false;
    row_.resize(static_cast<size_t>(width_));
    for (int y = 0; y < height_; ++y) {
        const size_t row = static_cast<size_t>(y) * width_;
        // A wide character's two cells go together: a second column without
        // its first, or a wide first column without its second, shows as a
        // blank, so that the terminal's idea of the row never splits one.
        for (int x = 0; x < width_; ++x) {
            Cell cell = cells[row + x];
            if (cell.character == CellWideTail) {
                if (x == 0 || CellWidth(cells[row + x - 1].character) != 2)
                    cell.character = ' ';
            } else if (cell.character >= 0x1100 && CellWidth(cell.character) == 2 &&
                       (x + 1 >= width_ || cells[row + x + 1].character != CellWideTail)) {
                cell.character = ' ';
            }
            row_[x] = cell;
        }
        for (int x = 0; x < width_; ++x) {
            if (row_[x] == shown_[row + x])
                continue;
            // A changed second column is drawn with its first.
            if (row_[x].character == CellWideTail) {
                --x;
            }
            const Cell& cell = row_[x];
            if (!hidden && (!cursorKnown_ || shownCursor_.visible)) {
                // Keep the cursor from travelling visibly over the screen.
                out += "\x1b[?25l";
                shownCursor_.visible = false;
                cursorKnown_ = true;
                hidden = true;
            }
            // Over a short gap of unchanged ASCII cells in the same colours,
            // writing them again is shorter than moving.
            if (deviceY_ == y && deviceX_ >= 0 && x > deviceX_ && x - deviceX_ <= 3) {
                bool rewrite = true;
                for (int k = deviceX_; k < x && rewrite; ++k)
                    rewrite = row_[k].attribute == deviceAttribute_ && row_[k].character >= 0x20 &&
                              row_[k].character < 0x7F;
                if (rewrite) {
                    for (int k = deviceX_; k < x; ++k)
                        out += static_cast<char>(row_[k].character);
                    deviceX_ = x;
                }
            }
            MoveTo(x, y, out);
            const bool marked = glyphs_.Marked(cell.character);
            SetAttribute(marked ? Exchange(cell.attribute) : cell.attribute, out);
            out += glyphs_.CellText(cell.character);
            shown_[row + x] = cell;
            int next = x + 1;
            if (CellWidth(cell.character) == 2) {
                if (marked)
                    out += ' ';
                shown_[row + x + 1] = row_[x + 1];
                next = x + 2;
            }
            // After the last column the terminal's cursor waits to wrap: its
            // position is not to be relied on; nor is it after a character
            // beyond ASCII, whose width the terminal may judge otherwise.
            deviceX_ = next < width_ && cell.character < 0x300 ? next : -1;
            x = next - 1;
        }
    }
    if (cursor.visible) {
        const int x = cursor.x < width_ ? cursor.x : width_ - 1;
        const int y = cursor.y < height_ ? cursor.y : height_ - 1;
        MoveTo(x, y, out);
        const int shape = cursor.size > 50 ? 2 : 4;  // steady block, steady underline
        if (cursorShapes_ && shape != shownShape_) {
            out += "\x1b[";
            AppendNumber(out, shape);
            out += " q";
            shownShape_ = shape;
        }
        if (!cursorKnown_ || !shownCursor_.visible)
            out += "\x1b[?25h";
    } else if (!cursorKnown_ || shownCursor_.visible) {
        out += "\x1b[?25l";
    }
    shownCursor_ = cursor;
    cursorKnown_ = true;
}
