#pragma once
// A Display is a rectangular region of the console screen into which a view,
// the status field or the prompt line draws: the editor's main display covers
// the text window, each line editor owns one on the bottom line. It holds no
// console resources; the owner link is not owned and is set by the view. The
// console it draws on (the program's unless it is given one) outlives it.

#include <string_view>

class Console;
class View;

class Display {
public:
    Display();
    explicit Display(Console& console) : console_(&console) {}
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;
    ~Display() = default;

    // Stores the region, screen column x and row y of its top-left cell; no check.
    void SetArea(int x, int y, int width, int height);
    void Associate(View& view);
    // InvalidParamException "Display::Unassociate" when `view` is not the
    // owner; the owner stays then.
    void Unassociate(View& view);
    void ScreenToLocal(int& column, int& row) const;
    void LocalToScreen(int& column, int& row) const;
    // Writes `text` into a field of `width` cells at (x + column, y + row),
    // cut to the field and padded with blanks; attributes are left as they
    // are, and the cursor keeps its place, size and visibility.
    void WriteText(std::string_view text, int width, int row, int column);
    // Writes one whole row of the display: the first `length` bytes of `text`
    // (which may be null when length is 0) padded with blanks, in the block
    // attribute when `block` is non-zero, else the normal one. Nothing when
    // row >= height.
    void WriteLine(const char* text, int length, int row, int block);
    // Sets the attribute of `length` cells from `column` of `row`, cut at the
    // right edge; kind 0 normal, 1 block, anything else highlight. Nothing
    // when row >= height.
    void SetAttribute(int row, int column, int length, int kind);
    // Gives `length` cells from `column` of `row` (cut at the right edge)
    // the normal attribute with a text colour (0-15, -1 the terminal's own;
    // see StyledAttribute) and boldness. Nothing when row >= height.
    void SetStyle(int row, int column, int length, int colour, bool bold);
    // Writes as much of `text` as the message field holds (MessageFieldWidth:
    // 49 columns on an 80-column console) into the message field, padded.
    void ShowMessage(std::string_view text);
    // Blanks the message field.
    void ClearMessage();
    // Move the rows of the text window (not this display's area) up or down
    // by one; the uncovered row becomes blank, the bottom line never moves.
    void ScrollRowsUp();
    void ScrollRowsDown();

    View* GetOwner() const { return owner_; }
    int GetX() const { return x_; }
    int GetY() const { return y_; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }

    // The width of the message field on an 80-column console.
    static constexpr int MessageWidth = 49;

private:
    Console* console_;
    View* owner_ = nullptr;
    int x_ = 0;       // screen column of the left edge
    int y_ = 0;       // screen row of the top edge
    int width_ = 0;   // in columns
    int height_ = 0;  // in rows
};
