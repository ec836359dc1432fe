#pragma once
// A ScreenCursor is the console's text cursor as one view sees it: its
// absolute place on the screen and whether its shape shows overwrite mode (a
// quarter-height cursor) or insert mode (a full block). Several exist at once
// (one per editor buffer and line editor); the one that moved last owns the
// console cursor. The console it moves (the program's unless it is given
// one) outlives it.

class Console;

class ScreenCursor {
public:
    // Stores row 0, column 0 and moves the console cursor there.
    ScreenCursor();
    explicit ScreenCursor(Console& console);
    ~ScreenCursor() = default;

    // Shows the console cursor: the quarter shape in overwrite mode, else the
    // full one.
    void Show();
    // Hides the console cursor unless the console layer hid it already.
    void Hide();
    void GetPosition(int& row, int& column) const;
    // Stores the place and moves the console cursor to it.
    void SetPosition(int row, int column);
    // 1 for overwrite mode, 0 for insert mode; the shape follows at the next Show.
    void SetOverwrite(int overwrite);

    int GetOverwrite() const { return overwrite_; }

private:
    Console* console_;
    int row_ = 0;     // absolute screen row
    int column_ = 0;  // absolute screen column
    int overwrite_ = 0;
};

// The cursor sizes in percent that the shapes use.
constexpr int FullCursorSize = 100;
constexpr int QuarterCursorSize = 25;
