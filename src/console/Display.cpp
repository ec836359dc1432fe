/*
 * Draws text and attributes for a rectangular area by turning local rows and columns into screen
 * cells on the console's terminal. Text passes through LayOutText into a shared row of cells, goes
 * out with WriteCells, and is padded with blanks. Colours go through Console::SetAttributeRun,
 * which skips runs that already match. The terminal is fetched from the console on each drawing
 * call, so one installed later is picked up. Messages and scrolling go beyond the area: they use
 * the row below it and the console's whole text window.
 */
#include "console/Display.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/Console.h"
#include "console/ScreenGrid.h"
#include "console/Terminal.h"
#include "platform/Exception.h"

Display::Display() : console_(&Console::Process()) {}

void Display::SetArea(int x, int y, int width, int height) {
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
}

// Replaces a previous owner without a check; Unassociate then accepts the new one alone.
void Display::Associate(View& view) {
    owner_ = &view;
}

void Display::Unassociate(View& view) {
    if (owner_ != &view) {
        throw InvalidParamException("Display::Unassociate");
    }
    owner_ = nullptr;
}

// With the area at column 10, row 2, screen cell (15, 3) becomes (5, 1). Nothing is clipped, so a
// point left of or above the area comes out negative.
void Display::ScreenToLocal(int& column, int& row) const {
    column -= x_;
    row -= y_;
}

void Display::LocalToScreen(int& column, int& row) const {
    column += x_;
    row += y_;
}

namespace {

// Room for one row of cells, kept between calls.
std::vector<char32_t>& ScratchCells(int width) {
    // Shared by all displays and grown to the widest request so far. Old contents remain, so
    // callers must send only the cells LayOutText has just filled.
    static std::vector<char32_t> cells;
    if (cells.size() < static_cast<size_t>(width))
        cells.resize(static_cast<size_t>(width));
    return cells;
}

}  // namespace

// Neither row nor width is checked against the area; ShowMessage depends on this to write at row
// height_.
void Display::WriteText(std::string_view text, int width, int row, int column) {
    Terminal* terminal = console_->GetTerminal();
    if (terminal == nullptr) {
        return;
    }
    // The cursor is hidden while the field is written so that it does not
    // travel over the screen, and comes back as it was, hidden flag and all:
    // a flag left set over a visible cursor would make the next Hide do
    // nothing.
    int savedSize = 0;
    bool savedVisible = false;
    terminal->GetCursorInfo(savedSize, savedVisible);
    // Must be read before HideCursor, which sets the flag.
    const bool savedHidden = console_->CursorHidden();
    console_->HideCursor();
    int cursorX = 0;
    int cursorY = 0;
    terminal->GetCursorPosition(cursorX, cursorY);
    const int screenX = x_ + column;
    const int screenY = y_ + row;
    terminal->SetCursorPosition(screenX, screenY);

    // A field starting left of or above the screen is skipped as a whole, but the cursor is still
    // restored below.
    if (width > 0 && screenX >= 0 && screenY >= 0) {
        std::vector<char32_t>& cells = ScratchCells(width);
        const int n = LayOutText(text, width, cells.data());
        terminal->WriteCells(screenX, screenY, cells.data(), n);
        // If the text fills 4 cells of a field of 10, 6 blanks follow from screenX + 4.
        if (n < width) {
            terminal->FillCharacters(screenX + n, screenY, ' ', width - n);
        }
    }

    terminal->SetCursorPosition(cursorX, cursorY);
    terminal->SetCursorInfo(savedSize, savedVisible);
    console_->SetCursorHidden(savedHidden);
}

void Display::WriteLine(const char* text, int length, int row, int block) {
    Terminal* terminal = console_->GetTerminal();
    if (terminal == nullptr || row >= height_ || row < 0 || width_ <= 0) {
        return;
    }
    const int screenY = y_ + row;
    int n = 0;
    // Null or empty text leaves n at 0, so the whole row is blanked below.
    if (text != nullptr && length > 0) {
        std::vector<char32_t>& cells = ScratchCells(width_);
        n = LayOutText(std::string_view(text, static_cast<size_t>(length)), width_, cells.data());
        terminal->WriteCells(x_, screenY, cells.data(), n);
    }
    if (n < width_) {
        terminal->FillCharacters(x_ + n, screenY, ' ', width_ - n);
    }
    console_->SetAttributeRun(x_, screenY, width_,
                              block != 0 ? console_->BlockAttributeValue() : console_->NormalAttributeValue());
}

void Display::SetAttribute(int row, int column, int length, int kind) {
    if (row >= height_ || row < 0) {
        return;
    }
    // At width 80, column 75 with length 10 is cut to 5. A column at or past the edge gives zero
    // or less, which SetAttributeRun ignores.
    if (column + length > width_) {
        length = width_ - column;
    }
    const unsigned short attribute = kind == NormalAttribute  ? console_->NormalAttributeValue()
                                     : kind == BlockAttribute ? console_->BlockAttributeValue()
                                                              : console_->HighlightAttributeValue();
    console_->SetAttributeRun(x_ + column, y_ + row, length, attribute);
}

void Display::SetStyle(int row, int column, int length, int colour, bool bold) {
    if (row >= height_ || row < 0 || column < 0) {
        return;
    }
    if (column + length > width_) {
        length = width_ - column;
    }
    // The style is built on the normal attribute, so it replaces a block or highlight colour on
    // these cells.
    console_->SetAttributeRun(x_ + column, y_ + row, length,
                              StyledAttribute(console_->NormalAttributeValue(), colour, bold));
}

// Row height_ is the first row below the area. This reaches the bottom line when the area ends
// right above it, and the field starts at the area's left edge.
void Display::ShowMessage(std::string_view text) {
    WriteText(text, console_->MessageFieldWidth(), height_, 0);
}

void Display::ClearMessage() {
    // The count need not match the field: WriteText cuts the blanks at 49 columns, and pads them
    // with 11 more when the field is 90 wide.
    ShowMessage(std::string(79, ' '));
}

void Display::ScrollRowsUp() {
    Terminal* terminal = console_->GetTerminal();
    const int lastTextRow = console_->Height() - 2;
    if (terminal == nullptr || lastTextRow < 1) {
        return;
    }
    // On 25 rows, rows 1 to 23 move to 0 to 22 and row 23 is uncovered; row 24, the bottom line,
    // is outside the rectangle.
    terminal->ScrollRectangle(0, 1, console_->Width() - 1, lastTextRow, 0, 0, ' ', console_->NormalAttributeValue());
}

void Display::ScrollRowsDown() {
    Terminal* terminal = console_->GetTerminal();
    const int lastTextRow = console_->Height() - 2;
    if (terminal == nullptr || lastTextRow < 1) {
        return;
    }
    // The reverse move: on 25 rows, rows 0 to 22 go to 1 to 23 and row 0 is uncovered.
    terminal->ScrollRectangle(0, 0, console_->Width() - 1, lastTextRow - 1, 0, 1, ' ',
                              console_->NormalAttributeValue());
}
