/*
 * Keeps its own row and column and passes them to the console's terminal on each SetPosition,
 * construction included. Without a terminal the place is only stored. GetPosition answers from the
 * stored values, wherever another ScreenCursor has since moved the console cursor.
 */
#include "console/ScreenCursor.h"

#include "console/Console.h"
#include "console/Terminal.h"

ScreenCursor::ScreenCursor() : ScreenCursor(Console::Process()) {}

ScreenCursor::ScreenCursor(Console& console) : console_(&console) {
    SetPosition(0, 0);
}

void ScreenCursor::Show() {
    console_->ShowCursorShape(overwrite_ == 1 ? Console::CursorShape::Quarter : Console::CursorShape::Full);
}

void ScreenCursor::Hide() {
    console_->HideCursor();
}

void ScreenCursor::GetPosition(int& row, int& column) const {
    row = row_;
    column = column_;
}

void ScreenCursor::SetPosition(int row, int column) {
    row_ = row;
    column_ = column;
    if (Terminal* terminal = console_->GetTerminal()) {
        terminal->SetCursorPosition(column, row);
    }
}

void ScreenCursor::SetOverwrite(int overwrite) {
    overwrite_ = overwrite;
}
