#pragma once
// A StatusView is the field that shows where the caret is: the line and
// display column of a View's view position, both counted from 1, and
// optionally the character under the cursor. An editor buffer owns one and
// places it in the last 30 columns of the bottom line.
//
// The View and Display links are not owned; the owner attaches them after
// Set and detaches them in the reverse order before the StatusView goes.

#include <string>

class Display;
class View;

class StatusView {
public:
    StatusView() = default;
    StatusView(const StatusView&) = delete;
    StatusView& operator=(const StatusView&) = delete;
    ~StatusView() = default;

    // Stores the field's place relative to the Display's origin; draws nothing.
    void Set(int column, int row, int width, int height);
    void Associate(Display& display);
    // Called by View::Associate.
    void Associate(View& view);
    // InvalidParamException "StatusView::Unassociate" when `display` is not
    // the attached one; nothing changes then.
    void Unassociate(Display& display);
    // Called by View::Unassociate; same failure as above.
    void Unassociate(View& view);
    // Formats "Line: %-4ld Col: %-4ld" (with " Char: %c" when the pointer
    // character is shown) and writes it into the field, cut at the field's
    // width and padded with blanks. Does nothing without a View or Display.
    void Update();

    void SetShowChar(bool showChar) { showChar_ = showChar; }
    bool GetShowChar() const { return showChar_; }

    // The text Update writes, before it is cut to the field and padded.
    std::string GetStatusText() const;

private:
    View* view_ = nullptr;
    Display* display_ = nullptr;
    int column_ = 0;  // relative to the Display's origin
    int row_ = 0;
    int width_ = 0;   // in characters
    int height_ = 0;  // kept; the field is one row
    bool showChar_ = false;
};
