#include "console/ScreenCursor.h"

#include "console/Console.h"
#include "console/Terminal.h"

ScreenCursor::ScreenCursor() { SetPosition(0, 0); }

void ScreenCursor::Show() {
    console_detail::ShowCursorShape(overwrite_ == 1 ? console_detail::CursorShape::Quarter
                                                    : console_detail::CursorShape::Full);
}

void ScreenCursor::Hide() { console_detail::HideCursor(); }

void ScreenCursor::GetPosition(int& row, int& column) const {
    row = row_;
    column = column_;
}

void ScreenCursor::SetPosition(int row, int column) {
    row_ = row;
    column_ = column;
    if (Terminal* terminal = GetTerminal()) {
        terminal->SetCursorPosition(column, row);
    }
}

void ScreenCursor::SetOverwrite(int overwrite) { overwrite_ = overwrite; }
