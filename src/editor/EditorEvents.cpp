// Terminal events that are not key presses: a paste and a resize.
#include <string>

#include "console/Console.h"
#include "console/Keyboard.h"
#include "editor/Editor.h"
#include "text/Buffer.h"
#include "views/View.h"

// Text pasted into the terminal goes in at the caret as a block of
// characters, the way the scrap is pasted, but through a buffer of its own so
// that the scrap keeps what it held. It is text, never keys: no command runs
// and nothing is indented. Terminals send the line breaks of a paste as CR,
// some as CR LF or LF; each of these ends one line.
void Editor::PasteText() {
    std::string pasted = TakePastedText();
    if (pasted.empty() || current_ == 0) {
        return;
    }
    EditorBuffer& buffer = GetCurrentBuffer();
    if (buffer.IsReadOnly()) {
        return;
    }
    Buffer block;
    size_t start = 0;
    while (start <= pasted.size()) {
        size_t end = pasted.find_first_of("\r\n", start);
        size_t stop = end == std::string::npos ? pasted.size() : end;
        if (stop > start) {
            block.AppendText(pasted.data() + start, static_cast<uint32_t>(stop - start));
        }
        if (end == std::string::npos) {
            break;
        }
        block.AppendChar('\n');
        start = end + 1;
        if (pasted[end] == '\r' && start < pasted.size() && pasted[start] == '\n') {
            ++start;
        }
    }
    buffer.GetView().Paste(block, BlockKind::Characters);
    // A change made behind the history's back, as a clipboard paste is.
    if (settings_.undoAvailable_) {
        buffer.ClearHistory();
    }
}

void Editor::ResizeScreen() {
    // The hook (LayOutScreen) lays everything out and redraws the buffer.
    ConsoleResize();
}
