/*
 * Carries out caret movements through the target's view. A movement's Do first runs the base Do,
 * which records the caret and window origin, and then moves; the one base Undo restores that
 * record whichever movement ran. The order matters: recorded after the move, the place would be
 * the destination and Undo would go nowhere. The insert mode switch stands apart and records no
 * place.
 */
#include "commands/MoveCommands.h"

#include "commands/CommandTarget.h"
#include "views/View.h"

bool CommandMove::Do() {
    place_.Take(target_.GetView());
    return true;
}

bool CommandMove::Undo() {
    place_.Restore(target_.GetView());
    return true;
}

bool CommandCursorUp::Do() {
    CommandMove::Do();
    target_.GetView().CursorUp();
    return true;
}

bool CommandCursorDown::Do() {
    CommandMove::Do();
    target_.GetView().CursorDown();
    return true;
}

bool CommandCursorLeft::Do() {
    CommandMove::Do();
    target_.GetView().CursorLeft();
    return true;
}

bool CommandCursorRight::Do() {
    CommandMove::Do();
    target_.GetView().CursorRight();
    return true;
}

bool CommandPageUp::Do() {
    CommandMove::Do();
    target_.GetView().PageUp();
    return true;
}

bool CommandPageDown::Do() {
    CommandMove::Do();
    target_.GetView().PageDown();
    return true;
}

bool CommandLineStart::Do() {
    CommandMove::Do();
    target_.GetView().LineStart();
    return true;
}

bool CommandLineEnd::Do() {
    CommandMove::Do();
    target_.GetView().LineEnd();
    return true;
}

bool CommandWindowTop::Do() {
    CommandMove::Do();
    target_.GetView().WindowTop(repeated_);
    return true;
}

bool CommandWindowBottom::Do() {
    CommandMove::Do();
    target_.GetView().WindowBottom(repeated_);
    return true;
}

bool CommandBufferStart::Do() {
    CommandMove::Do();
    target_.GetView().BufferStart();
    return true;
}

bool CommandBufferEnd::Do() {
    CommandMove::Do();
    target_.GetView().BufferEnd();
    return true;
}

bool CommandWordLeft::Do() {
    CommandMove::Do();
    target_.GetView().WordLeft();
    return true;
}

bool CommandWordRight::Do() {
    CommandMove::Do();
    target_.GetView().WordRight();
    return true;
}

bool CommandToggleInsertMode::Do() {
    target_.GetView().ToggleInsertMode();
    return true;
}

// A second flip gives back the first mode, so no earlier mode is stored; this holds as long as
// other changes of the mode in between are themselves undone first.
bool CommandToggleInsertMode::Undo() {
    target_.GetView().ToggleInsertMode();
    return true;
}
