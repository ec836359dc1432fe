#pragma once
// An EditorBuffer is one open document of the editor: its text, the position
// in it, the window that shows it with its line and column field, the
// console cursor, the marked block and the undo list. It owns all of these by
// value and wires them together when it is built. Every buffer of the
// editor's ring is one, the buffer list and the help buffer included; all of
// them draw into the one Display the Editor owns, and only the current one is
// shown.
//
// The Display is not owned and outlives the buffer (the Editor detaches
// nothing before destruction; the destructor lets go of the Display itself).

#include <memory>
#include <string>

#include "commands/CommandHistory.h"
#include "commands/CommandTarget.h"
#include "console/ScreenCursor.h"
#include "editor/DiskState.h"
#include "platform/SafeSave.h"
#include "syntax/Highlighter.h"
#include "text/Buffer.h"
#include "text/Cursor.h"
#include "views/Mark.h"
#include "views/StatusView.h"
#include "views/View.h"

class Command;
class Display;

class EditorBuffer : public CommandTarget {
public:
    // Builds the members, gives the text its one empty line, sizes the view to
    // the text window and the status field to the last 30 columns of the
    // bottom line, and attaches the status field, text, cursor and screen
    // cursor to the view. MemoryException "View::Set" when the view cannot
    // get its line area.
    explicit EditorBuffer(bool readOnly);
    EditorBuffer(const EditorBuffer&) = delete;
    EditorBuffer& operator=(const EditorBuffer&) = delete;
    // Detaches the Display (when still attached), then the screen cursor,
    // cursor, text and status field from the view.
    ~EditorBuffer() override;

    // Tab width, use tabs, expand tabs and auto indent go to the view (and
    // from it to the cursor); the text converts characters on reading and
    // writing exactly when `charConversion` is not 0; the status field shows
    // the character under the cursor when `showPointerChar` is set.
    void Configure(int tabWidth, int useTabs, int expandTabs, int autoIndent, int charConversion, bool showPointerChar);
    // Syntax highlighting on or off, the largest text highlighted (bytes) and
    // the colours (not owned; they outlive the buffer). The language follows
    // the text's name (and "#!" line).
    void ConfigureSyntax(bool on, uint64_t limit, const SyntaxColours* colours);
    // Attaches the view and the status field to `display`.
    void Associate(Display& display);
    // InvalidParamException with the empty text when `display` is not the
    // attached one.
    void Unassociate(Display& display);
    // true: the caret goes back to its saved place in the window, the whole
    // window is redrawn and the status field updated. false: the caret's place
    // in the window is saved. Called around everything else that uses the
    // console cursor (prompts, switching buffers).
    void Activate(bool active);
    // Gives the window `width` by `height` cells (the text window) and puts
    // the status field on the bottom line below it, for the console's size.
    // The top line and left column stay; the caret stays on its text
    // position, and the window scrolls by the view's rule when that position
    // is outside it now. Nothing is drawn (the console cursor moves when the
    // caret is placed). The text and the history are not touched.
    void Resize(int width, int height);
    // Writes the text to the file it is named after and marks it not
    // modified. FileException "EditorBuffer::Write" when the text has no name
    // or the file cannot be written; the file then keeps its old contents and
    // the text stays modified; `outcome`, when given, tells what the failed
    // save left (SaveFileSafely).
    void Write(SaveOutcome* outcome = nullptr);
    // Runs the command through the history, which keeps it on success; a
    // command that fails is deleted. Returns whether it was done.
    bool ExecuteCommand(std::unique_ptr<Command> command);
    // True when something was undone / redone.
    bool Undo();
    bool Redo();
    // Forgets every command, so nothing is left to undo or redo.
    void ClearHistory();

    // After the whole text was written to its name: the text is unmodified,
    // the history's save point is here and the file's state is remembered.
    void Written();
    // Remembers the state of the file `path` (the name read from) as the
    // one this buffer knows.
    void NoteDiskState(const char* path);
    // Remembers `state` as the file this buffer's text is based on (that of
    // recovered text, which may be older than the file).
    void NoteDiskState(const DiskState& state);
    // True when the file the text is named after exists and is not the one
    // this buffer last read or wrote.
    bool DiskChanged() const;
    // True once for each new state of a changed file: the user is told once.
    bool TakeDiskNotice();
    // After a Write that failed because the file's code page cannot hold
    // the text: the message naming the line; empty otherwise.
    const std::string& PageFailure() const { return pageMessage_; }

    // CommandTarget.
    View& GetView() override { return view_; }
    Buffer& GetText() override { return text_; }
    Cursor& GetCursor() override { return cursor_; }
    Mark& GetMark() override { return mark_; }

    const View& GetView() const { return view_; }
    const Buffer& GetText() const { return text_; }
    StatusView& GetStatus() { return status_; }
    ScreenCursor& GetScreenCursor() { return screenCursor_; }
    Highlighter& GetHighlighter() { return highlighter_; }
    CommandHistory& GetHistory() { return history_; }
    Display* GetDisplay() const { return display_; }

    // Editing commands are refused in a read-only buffer (by the dispatcher,
    // not by the text), and writing all documents skips it.
    bool IsReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

    // Shown: Activate(true) was the last call of Activate.
    bool IsActive() const { return active_; }

    // Where the caret stood in the window when the buffer was last hidden.
    unsigned GetSavedRow() const { return savedRow_; }
    unsigned GetSavedColumn() const { return savedColumn_; }
    void SetSavedPosition(unsigned row, unsigned column) {
        savedRow_ = row;
        savedColumn_ = column;
    }

private:
    CommandHistory history_;
    View view_;
    StatusView status_;
    Buffer text_;
    Cursor cursor_;
    ScreenCursor screenCursor_;
    Mark mark_;
    Highlighter highlighter_;     // the view draws in its colours
    Display* display_ = nullptr;  // not owned; set by Associate
    unsigned savedRow_ = 0;       // window row of the caret while hidden
    unsigned savedColumn_ = 0;    // window column of the caret while hidden
    DiskState disk_;              // the file as last read or written
    bool diskKnown_ = false;      // disk_ was taken
    DiskState noticed_;           // the changed state the user was last told of
    std::string pageMessage_;     // the line the file's code page cannot hold, after Write
    bool active_ = false;         // shown: the screen cursor, not the saved place, holds the caret
    bool readOnly_;
};
