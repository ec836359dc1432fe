// Switching between the documents of the ring, closing one, and the buffer
// list from which one is chosen.
#include <cstdio>
#include <string>

#include "console/Keyboard.h"
#include "editor/Editor.h"
#include "editor/KeyCode.h"
#include "text/Paragraph.h"
#include "views/View.h"

void Editor::SelectBuffer(int place) {
    GetCurrentBuffer().Activate(false);
    if (place != current_) {
        previous_ = current_;
    }
    current_ = place;
    ShowFileName();
    GetCurrentBuffer().Activate(true);
}

void Editor::ShowBuffer(int place) {
    current_ = place;
    GetCurrentBuffer().Activate(true);
}

void Editor::NextBuffer() {
    if (current_ == 0) {
        return;
    }
    if (BufferCount() == 2) {
        ShowMessage("No other buffers.");
        return;
    }
    GetCurrentBuffer().Activate(false);
    previous_ = current_;
    current_ = current_ + 1 < BufferCount() ? current_ + 1 : 1;
    GetCurrentBuffer().Activate(true);
    ShowFileName();
}

void Editor::PreviousBuffer() {
    if (current_ == 0) {
        return;
    }
    if (BufferCount() == 2) {
        ShowMessage("No other buffers.");
        return;
    }
    GetCurrentBuffer().Activate(false);
    previous_ = current_;
    current_ = current_ > 1 ? current_ - 1 : BufferCount() - 1;
    GetCurrentBuffer().Activate(true);
    ShowFileName();
}

void Editor::DeleteBuffer(int next) {
    if (current_ == 0) {
        return;
    }
    if (BufferCount() == 2) {
        ShowMessage("You cannot delete last buffer.");
        return;
    }
    EditorBuffer& buffer = GetCurrentBuffer();
    if (buffer.GetText().IsModified()) {
        display_.ClearMessage();
        buffer.Activate(false);
        unsigned char answer = AskChoice("Buffer has not been saved.  Save [yn]? ", "ynYN");
        if (answer == 0) {
            buffer.Activate(true);
            ShowMessage("Command cancelled.");
            return;
        }
        if (answer == 'y' || answer == 'Y') {
            buffer.Activate(true);
            // With a block marked, writing would save the block alone and the
            // rest of the document would be lost with the buffer.
            if (buffer.GetView().HasMark()) {
                buffer.GetView().ToggleMark(buffer.GetMark(), BlockKind::None);
                if (settings_.undoAvailable_) {
                    buffer.ClearHistory();
                }
            }
            if (!WriteCurrentBuffer()) {
                return;  // cancelled or failed: the document stays open
            }
        } else {
            buffer.Activate(true);
            display_.ClearMessage();
        }
    }

    int removed = current_;
    GetCurrentBuffer().Activate(false);
    int oldCount = BufferCount();
    int count = RemoveBuffer(removed);

    int show;
    if (next < 1 || next >= oldCount || next == removed) {
        show = removed > 1 ? removed - 1 : count - 1;
    } else {
        show = next > removed ? next - 1 : next;
    }
    current_ = show;
    previous_ = -1;
    GetCurrentBuffer().Activate(true);
    ShowFileName();
}

void Editor::ShowBufferList() {
    if (current_ == 0) {
        return;
    }
    int old = current_;
    GetCurrentBuffer().Activate(false);

    EditorBuffer& list = *ring_[0];
    Buffer& text = list.GetText();
    if (list.GetView().HasMark()) {
        list.GetView().Unassociate(list.GetMark());
        list.GetMark().SetType(BlockKind::None);
    }
    text.Clear();
    for (int place = 1; place < BufferCount(); ++place) {
        const Buffer& document = ring_[place]->GetText();
        const char* name = document.GetName();
        char number[16];
        std::snprintf(number, sizeof number, "%4d ", place);
        std::string line = number;
        line += name != nullptr && *name != '\0' ? name : "<input stream>";
        if (document.IsModified()) {
            line += '*';
        }
        // One line per document, whatever bytes the name holds: a line feed
        // in a name would split it and the lines would no longer match the
        // places Enter chooses from.
        Paragraph entry;
        entry.SetText(line.data(), static_cast<uint32_t>(line.size()));
        entry.SetLineEnd(LineEndLF);
        text.AppendParagraph(entry);
    }
    text.AppendParagraph(Paragraph());
    text.SetModified(0);

    View& view = list.GetView();
    view.MoveTo(static_cast<uint32_t>(old - 1), 0);
    int row = 0;
    int column = 0;
    view.GetWindowPosition(row, column);
    list.SetSavedPosition(static_cast<unsigned>(row), 0);

    previous_ = old;
    current_ = 0;
    unsigned key = Run();

    // The list's loop may have ended with another document current (one
    // opened from the list); whatever is current now is hidden.
    int shown = current_;
    uint32_t line = 0;
    uint32_t lineColumn = 0;
    view.GetPosition(line, lineColumn);
    GetCurrentBuffer().Activate(false);
    if (shown == 0 && (KeyCommand(key) == CommandCode::NewLine || key == KeyMouse) &&
        line < static_cast<uint32_t>(BufferCount() - 1)) {
        current_ = static_cast<int>(line) + 1;
    } else {
        // Documents may have been closed meanwhile.
        current_ = old < BufferCount() ? old : BufferCount() - 1;
    }
    GetCurrentBuffer().Activate(true);
    ShowFileName();
}
