#pragma once
// A CommandPlace is where a view stood: its view position and its window
// origin (top line, left column). Commands take one before they act and put
// it back at the end of their Undo, so that an undone command leaves the
// window exactly as it found it and a redo starts from the same state as the
// first run (movements such as WindowTop depend on the window origin).

#include <cstdint>

class View;

struct CommandPlace {
    uint32_t line = 0;
    uint32_t column = 0;  // display column
    uint32_t topLine = 0;
    uint32_t leftColumn = 0;

    // Records the view's position and window origin.
    void Take(View& view);
    // Moves the view back to the recorded position, with the recorded window
    // origin whenever the position lies inside that window; redraws the
    // window when `redraw` is set (the text changed), its origin changed or a
    // block is marked; updates the status.
    void Restore(View& view, bool redraw = false) const;
};
