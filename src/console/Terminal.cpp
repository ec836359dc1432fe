// The process-wide current terminal and the comparison of input records.

#include "console/Terminal.h"

namespace {
Terminal* currentTerminal = nullptr;
}

bool operator==(const InputRecord& a, const InputRecord& b) {
    return a.kind == b.kind && a.keyDown == b.keyDown && a.repeatCount == b.repeatCount &&
           a.virtualKey == b.virtualKey && a.character == b.character &&
           a.controlKeyState == b.controlKeyState && a.text == b.text;
}

void SetTerminal(Terminal* terminal) {
    currentTerminal = terminal;
}

Terminal* GetTerminal() {
    return currentTerminal;
}
