/*
 * Keeps one document's text, window, undo list and known file state in step while it is shown,
 * hidden, resized, saved and closed. The caret's window place lives in the view while the buffer
 * is active and in savedRow_ and savedColumn_ while it is hidden; Activate hands it over, and
 * Resize reads whichever holds it. Saving runs from Write through optional code page encoding and
 * SaveFileSafely to Written, which also resets the file state that DiskChanged and TakeDiskNotice
 * compare against. Associate must have run before Unassociate is called.
 */
#include "editor/EditorBuffer.h"

#include "commands/Command.h"
#include "console/Console.h"
#include "console/Display.h"
#include "platform/Exception.h"
#include "platform/FailureReason.h"
#include "platform/SafeSave.h"
#include "text/CodePage.h"
#include "text/ByteStream.h"
#include "text/Paragraph.h"

// text_ is declared before cursor_ in the class, so it is already built when the cursor receives
// it; keep that order.
EditorBuffer::EditorBuffer(bool readOnly) : cursor_(text_), readOnly_(readOnly) {
    text_.AppendParagraph(Paragraph());
    // The last console row is left to the status field: on 80 by 25 the view gets rows 0 to 23 and
    // the field row 24.
    view_.Set(static_cast<uint32_t>(ConsoleWidth()), static_cast<uint32_t>(ConsoleHeight() - 1), 0, 0);
    status_.Set(StatusFieldColumn(), ConsoleHeight() - 1, StatusFieldWidth(), 1);
    view_.Associate(status_);
    view_.Associate(text_);
    view_.Associate(cursor_);
    view_.Associate(screenCursor_);
    highlighter_.SetAutomaticLanguage(true);
    view_.SetHighlighter(&highlighter_);
}

void EditorBuffer::ConfigureSyntax(bool on, uint64_t limit, const SyntaxColours* colours) {
    highlighter_.SetEnabled(on);
    highlighter_.SetLimit(limit);
    highlighter_.SetColours(colours);
}

EditorBuffer::~EditorBuffer() {
    try {
        // Every buffer is attached to the editor's one region, which records
        // only the view that drew last as its user.
        if (display_ != nullptr) {
            status_.Unassociate(*display_);
            // Another buffer's view may own the region by now, and its link must stay; Unassociate
            // instead takes the region back first.
            if (display_->GetOwner() == &view_) {
                view_.Unassociate(*display_);
            }
        }
        // The mark is not among the constructor's links, so it is detached only when the view has
        // one.
        if (view_.HasMark()) {
            view_.Unassociate(mark_);
        }
        view_.Unassociate(screenCursor_);
        view_.Unassociate(cursor_);
        view_.Unassociate(text_);
        view_.Unassociate(status_);
    } catch (const Exception&) {
        // Every link was made by the constructor; nothing can be left to undo.
    }
}

void EditorBuffer::Configure(int tabWidth, int useTabs, int expandTabs, int autoIndent, int charConversion,
                             bool showPointerChar) {
    view_.SetOptions(static_cast<uint32_t>(tabWidth), useTabs != 0, expandTabs != 0, autoIndent != 0);
    text_.SetConvert(charConversion != 0);
    status_.SetShowChar(showPointerChar);
}

void EditorBuffer::Associate(Display& display) {
    display_ = &display;
    view_.Associate(display);
    status_.Associate(display);
}

void EditorBuffer::Unassociate(Display& display) {
    if (&display != display_) {
        throw InvalidParamException();
    }
    status_.Unassociate(display);
    // The view is made the region's user again before it is detached, since another buffer may
    // have drawn last.
    if (display.GetOwner() != &view_) {
        display.Associate(view_);
    }
    view_.Unassociate(display);
    display_ = nullptr;
}

void EditorBuffer::Activate(bool active) {
    active_ = active;
    if (active) {
        // The region is shared by every buffer; it must draw for this one.
        if (display_ != nullptr && display_->GetOwner() != &view_) {
            display_->Associate(view_);
        }
        // The caret is put back before DrawAll and UpdateStatus, so both work from the restored
        // position.
        view_.SetWindowPosition(static_cast<int>(savedRow_), static_cast<int>(savedColumn_));
        // A prompt or another buffer may have left the console cursor in
        // another shape.
        screenCursor_.Show();
        view_.DrawAll();
        view_.UpdateStatus();
    } else {
        int row = 0;
        int column = 0;
        view_.GetWindowPosition(row, column);
        savedRow_ = static_cast<unsigned>(row);
        savedColumn_ = static_cast<unsigned>(column);
    }
}

void EditorBuffer::Resize(int width, int height) {
    width = width > 0 ? width : 0;
    height = height > 0 ? height : 0;
    int row = static_cast<int>(savedRow_);
    int column = static_cast<int>(savedColumn_);
    if (active_) {
        view_.GetWindowPosition(row, column);
    }
    const uint32_t topLine = view_.GetTopLine();
    const uint32_t leftColumn = view_.GetLeftColumn();
    const uint32_t line = topLine + static_cast<uint32_t>(row > 0 ? row : 0);
    const uint32_t lineColumn = leftColumn + static_cast<uint32_t>(column > 0 ? column : 0);
    view_.Set(static_cast<uint32_t>(width), static_cast<uint32_t>(height), leftColumn, topLine);
    status_.Set(StatusFieldColumn(), height, StatusFieldWidth(), 1);
    view_.ShowPosition(line, lineColumn);
    // Scrolling may have moved the caret to another window row, so a hidden buffer saves its place
    // again. An active one saves it at the next Activate(false).
    if (!active_) {
        view_.GetWindowPosition(row, column);
        savedRow_ = static_cast<unsigned>(row);
        savedColumn_ = static_cast<unsigned>(column);
    }
}

void EditorBuffer::Write(SaveOutcome* outcome) {
    const char* name = text_.GetName();
    if (name == nullptr || *name == '\0') {
        throw FileException("EditorBuffer::Write");
    }
    // A file in an 8-bit code page is written in it; when the page cannot
    // hold a character the old file stays and the message names the line.
    pageMessage_.clear();
    Buffer encoded;
    if (text_.GetCodePage() != 0) {
        if (std::unique_ptr<CodePage> page = CodePage::Open(text_.GetCodePage())) {
            uint32_t line = 0;
            if (!EncodeBuffer(text_, *page, encoded, line)) {
                // Stored before the throw, so the caller can read the reason through PageFailure
                // after catching the exception.
                pageMessage_ = PageFailureMessage(line, text_.GetCodePage());
                throw FileException("EditorBuffer::Write");
            }
        }
    }
    // Without a code page, or when the page cannot be opened and encoded stays empty, the text is
    // written as it is held.
    Buffer& writtenText = text_.GetCodePage() != 0 && encoded.GetCount() > 0 ? encoded : text_;
    // The file is replaced only once the new contents are safely on disk, so
    // a failed write never costs the old file.
    bool lineFailed = false;
    bool written = SaveFileSafely(
        name,
        [&](int fd) {
            OutputStream stream(fd);
            try {
                writtenText.Write(stream);
            } catch (const FileException&) {
                // The exception ends here and becomes a plain false for SaveFileSafely; the flag
                // keeps the cause so that the later throw can name it.
                lineFailed = true;
                return false;
            }
            return stream.Flush();
        },
        outcome);
    if (!written) {
        throw FileException(lineFailed ? "Paragraph::Write" : "EditorBuffer::Write");
    }
    Written();
}

// Reached from Write only after success, so a failed save leaves the modified flag and save point
// alone. The disk state is taken after the file is replaced, otherwise the buffer's own save would
// look like an outside change.
void EditorBuffer::Written() {
    text_.SetModified(0);
    history_.MarkSaved();
    NoteDiskState(text_.GetName());
}

void EditorBuffer::NoteDiskState(const char* path) {
    disk_ = DiskState::Of(path);
    diskKnown_ = true;
    // The state just recorded counts as already announced, so only a later, different one raises a
    // notice.
    noticed_ = disk_;
}

void EditorBuffer::NoteDiskState(const DiskState& state) {
    disk_ = state;
    diskKnown_ = true;
    noticed_ = disk_;
}

bool EditorBuffer::DiskChanged() const {
    if (!diskKnown_) {
        return false;
    }
    DiskState now = DiskState::Of(text_.GetName());
    // A file that has been deleted does not count as changed.
    return now.exists && now != disk_;
}

bool EditorBuffer::TakeDiskNotice() {
    if (!DiskChanged()) {
        return false;
    }
    DiskState now = DiskState::Of(text_.GetName());
    // If the file goes from state A to B, the first call returns true and further calls return
    // false until a state C appears.
    if (now == noticed_) {
        return false;
    }
    noticed_ = now;
    return true;
}

bool EditorBuffer::ExecuteCommand(std::unique_ptr<Command> command) {
    return history_.Execute(std::move(command));
}

bool EditorBuffer::Undo() {
    return history_.Undo();
}

bool EditorBuffer::Redo() {
    return history_.Redo();
}

void EditorBuffer::ClearHistory() {
    history_.Clear();
}
