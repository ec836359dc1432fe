// Terminal events that are not key presses. A paste is dropped and a resize
// ignored for now: the window keeps the size measured at start-up.
#include "console/Keyboard.h"
#include "editor/Editor.h"

void Editor::PasteText() {
    TakePastedText();
}

void Editor::ResizeScreen() {
}
