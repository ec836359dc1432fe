/*
 * Reads a view's caret and window origin into four numbers and later replays them: the caret
 * first, then the origin, then a redraw if one is needed.
 */
#include "commands/CommandPlace.h"

#include "views/View.h"

void CommandPlace::Take(View& view) {
    view.GetPosition(line, column);
    topLine = view.GetTopLine();
    leftColumn = view.GetLeftColumn();
}

void CommandPlace::Restore(View& view, bool redraw) const {
    if (view.MoveTo(line, column))
        redraw = true;
    const bool fits = line >= topLine && line - topLine < view.GetHeight() && column >= leftColumn &&
                      column - leftColumn < view.GetWidth();
    if (fits && (view.GetTopLine() != topLine || view.GetLeftColumn() != leftColumn)) {
        view.SetTopLine(topLine);
        view.SetLeftColumn(leftColumn);
        view.SetWindowPosition(static_cast<int>(line - topLine), static_cast<int>(column - leftColumn));
        redraw = true;
    }
    if (redraw || view.HasMark())
        view.DrawAll();
    view.UpdateStatus();
}
