#pragma once
// The Editor is the application object; the program entry builds exactly
// one. It owns the buffer ring (every open document as an EditorBuffer, with
// the buffer list in place 0), the Display the current buffer draws into and
// whose bottom line carries the messages, the scrap shared by all buffers,
// the search and replacement strings and the Settings. It runs the main loop
// (read a key, dispatch it, repeat), switches buffers, shows the buffer list,
// asks questions in the message line and saves the session when destroyed.
//
// Invariants: place 0 holds the buffer list, a read-only buffer named
// "<buffer list>"; while a main loop runs there are at least two places;
// current_ is 0 only while the buffer list is shown.
//
// The file, search, clipboard and help operations are defined in
// EditorFileCommands.cpp, EditorSearch.cpp, EditorRegex.cpp and
// EditorClipboard.cpp.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "commands/CommandPlace.h"
#include "commands/ScrapOwner.h"
#include "config/SessionEditor.h"
#include "config/Settings.h"
#include "console/Display.h"
#include "console/Keyboard.h"
#include "console/MouseReport.h"
#include "editor/EditorBuffer.h"
#include "editor/KeyBindings.h"
#include "editor/KeyCode.h"
#include "text/Buffer.h"
#include "text/CodePage.h"
#include "text/RegexSearch.h"

class CommandTarget;
struct RecoveryState;

class Editor : public ScrapOwner, public SessionEditor {
public:
    // The text of the version line (shown at start and by Alt+V).
    static const char* VersionText();

    // Sets up the screen region, loads the settings from `iniPath` (errors
    // such as a bad "Tab Width" pass out), makes the buffer list, and, when
    // `restoreSession` is set, reopens the session's documents and makes the
    // remembered one current.
    Editor(const std::string& iniPath, bool restoreSession);
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;
    // Writes the session unless SetSaveSettings(false) was called, then
    // releases every buffer. Asks nothing: unsaved documents are not written.
    ~Editor() override;

    // File commands (EditorFileCommands.cpp).
    // Alt+R: inserts a file at the caret.
    void InsertFile();
    // Reads everything from the descriptor into a new buffer with the empty
    // name, line ends kept as a file's are, unconverted; returns its place.
    // The message line counts the bytes; Esc or Ctrl+C ends the reading
    // early, and so does a stream that would leave too little memory ("Out
    // of memory."), keeping what was read and saying so. A stop signal
    // throws EditorStop.
    int LoadInputStream(int fd);
    // SessionEditor: a new buffer at the end of the ring holding the file
    // (empty when it does not exist yet), named `path`, not modified; returns
    // its place. A file that exists but cannot be opened or read gets no
    // buffer: "Cannot open <path>: <reason>." is shown and -1 returned. Other
    // failures (memory) remove the buffer again and pass on.
    int LoadFile(const char* path, bool readOnly) override;
    // A text just read from a file in the code page of the settings becomes
    // UTF-8 and remembers that page for writing; UTF-8 files are left alone.
    void ApplyFilePage(Buffer& text);
    // The file chooser for the name prompts; true when a file was chosen, and
    // `name` then holds its full path.
    virtual bool SelectFile(const char* prompt, std::string& name);
    // Alt+E: asks for a name and opens it in a new buffer made current.
    void EditFile();
    // Alt+W: writes the current buffer or its marked block; true when
    // something was written.
    bool WriteCurrentBuffer();
    // Writes every modified writable document; true when all were written.
    bool SaveAll();

    // Search and translate (EditorSearch.cpp); `forward` is always true.
    void Search(bool forward, bool again);
    // Asks "Search: "; true when a search can go ahead.
    bool AskSearchString();
    void Translate(bool forward, bool again);
    // With "Regular Expression Search" on (EditorRegex.cpp): finds the search
    // string as a pattern from the target's caret (one character further with
    // `again`), moves there and shows the outcome; true when found.
    bool FindPattern(CommandTarget& target, bool again, bool caseSensitive);
    // Ctrl+F6: regular expressions on or off.
    void ToggleRegularExpressions();

    // Sets the console title to GetFileName() and shows it in the message
    // line, followed by "*" when the current buffer is modified.
    void ShowFileName();
    // Version line, help buffer (EditorClipboard.cpp).
    virtual void ShowVersion();
    void ShowHelp();
    // The place of the buffer named "<help>", or -1.
    int FindHelpBuffer();

    // Asks a line number with `prompt`; 0 when cancelled, otherwise 1 to the
    // current document's line count.
    uint32_t AskLineNumber(const char* prompt);
    // Carries out one key code; nonzero ends the running main loop.
    int Dispatch(unsigned key);
    // Reads keys until one does something and returns its key code through
    // the key bindings (a paste, resize or stop as its own code).
    unsigned ReadKey();
    // Brings the current buffer's colours up to its text, and says once
    // when its text is too large to be highlighted.
    void NoticeSyntax();
    // The keys in force: the defaults, the familiar keys when asked for, and
    // the INI file's "Key Bindings".
    const KeyBindings& GetKeyBindings() const { return keyBindings_; }
    // Shows the current buffer and the version line, then reads and
    // dispatches keys until Dispatch says stop; returns the key that ended
    // the loop. Errors of the editor's types are shown and the loop goes on;
    // a stop of the terminal dumps the modified documents and throws
    // EditorStop; any other failure dumps every document and passes on.
    unsigned Run();

    // Events of the terminal that are not key presses (EditorEvents.cpp):
    // text pasted into the terminal (taken with TakePastedText) and a change
    // of the window's size.
    void PasteText();
    // The main loop's answer to KeyResize: ConsoleResize, which calls
    // LayOutScreen through the hook the editor registers.
    void ResizeScreen();
    // The main loop's answer to KeyMouse (EditorMouse.cpp): the report of
    // LastMouseEvent() as a click, a drag or a wheel step; nonzero when a
    // click in the buffer list chose a buffer.
    int DispatchMouse();
    // Ends a drag still in progress (its button came up, or a key, a paste
    // or a resize came first); with undo on, the caret's way from the press
    // becomes one movement.
    void EndMouseDrag();
    // Lays every region out for the console's size (the text window, every
    // buffer's view and status field) and draws the current buffer's window
    // and status field afresh; an open prompt or list draws itself on top.
    void LayOutScreen();

    // SessionEditor.
    int BufferCount() const override { return static_cast<int>(ring_.size()); }
    const Buffer& GetBuffer(int place) const override;
    void GetBufferPosition(int place, uint32_t& line, uint32_t& column, uint32_t& topLine,
                           uint32_t& leftColumn) const override;
    void SetBufferPosition(int place, uint32_t line, uint32_t column, uint32_t topLine, uint32_t leftColumn) override;

    // The current buffer's name, "<input stream>" for the empty name.
    std::string GetFileName();

    // Clipboard (EditorClipboard.cpp): the scrap to and from the system
    // clipboard.
    void CopyToClipboard();
    // False when the clipboard could not be read; the scrap is then unchanged.
    bool PasteFromClipboard();

    // Switching buffers.
    void NextBuffer();
    void PreviousBuffer();
    // Closes the current document (asking when it is modified) and shows
    // `next` (a place as counted before the removal), or for -1 the one
    // before the removed place.
    void DeleteBuffer(int next);
    void SelectBuffer(int place);
    void ShowBufferList();

    // ScrapOwner.
    Buffer& GetScrap() override { return scrap_; }
    BlockKind GetScrapType() const override { return scrapKind_; }
    void SetScrapType(BlockKind kind) override { scrapKind_ = kind; }

    // SessionEditor: printf-style, cut to the 49 columns of the message line.
    void ShowMessage(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    // false: the destructor leaves the INI file alone.
    void SetSaveSettings(bool save) { saveOnExit_ = save; }

    // The ring.
    // Makes room for `capacity` places; MemoryException "Editor::Alloc".
    void Alloc(int capacity);
    void FreeRing();
    // A new configured buffer at the end of the ring, attached to the
    // display; returns its place.
    int CreateBuffer(bool readOnly);
    // Destroys the buffer at `place`, closing the gap; returns the new count.
    // current and previous are not changed.
    int RemoveBuffer(int place);

    // Accessors for the commands, the file operations and tests.
    EditorBuffer& GetEditorBuffer(int place) { return *ring_[place]; }
    EditorBuffer& GetCurrentBuffer() { return *ring_[current_]; }
    int GetCurrent() const { return current_; }
    int GetPrevious() const { return previous_; }
    Settings& GetSettings() { return settings_; }
    Display& GetDisplay() { return display_; }
    Keyboard& GetKeyboard() { return keyboard_; }
    std::string& GetSearchString() { return searchString_; }
    std::string& GetTranslateString() { return translateString_; }
    bool GetSaveSettings() const { return saveOnExit_; }

    // Writes every document but the help buffer to an emergency file of its
    // own (Buffer::Dump); with `modifiedOnly` only the modified ones. Returns
    // how many were dumped completely and keeps the report (GetDumpReport);
    // prints nothing and never raises.
    int DumpDocuments(bool modifiedOnly);
    // How many documents the last stop of the main loop dumped.
    int GetStopDumps() const { return stopDumps_; }
    // The lines of the last dump's report: one for each document, then the
    // sum ("1 of 2 modified documents dumped; could not dump ..."). Empty
    // when nothing was to be dumped. For standard error, once the screen is
    // back.
    const std::vector<std::string>& GetDumpReport() const { return dumpReport_; }
    // For a crash signal's handler (async-signal-safe, no allocation): the
    // editor given to ArmCrashDump (null: none) dumps its modified documents
    // with Buffer::DumpInSignal, and the report says where they went.
    static void ArmCrashDump(Editor* editor);
    static void DumpForCrash() noexcept;
    static void ReportCrashDump(int fd) noexcept;
    // The files refused before the main loop ran ("Cannot open <name>:
    // <reason>."), for standard error once the screen is back.
    const std::vector<std::string>& GetOpenRefusals() const { return openRefusals_; }

    // Recovery files (EditorRecovery.cpp). Editors made after
    // UseRecoveryFiles(true) keep them when "Recovery Interval" is not 0: the
    // program entry switches them on, an editor a test builds has none.
    static void UseRecoveryFiles(bool on);
    // Once the documents are open: a new unnamed buffer for each unnamed text
    // whose recovery file an editor that is gone left behind.
    void RecoverUnnamedTexts();
    // Between keys and at quiet moments: reaps a finished background write,
    // removes the files of documents that are no longer modified and starts
    // the next write that is due.
    void CheckRecovery();
    // At quiet moments (the terminal's idle hook): CheckRecovery, and the
    // next part of the copy of a file opened from its pages, with a short
    // period while one is left (platform/MappedFile.h).
    void OnIdle();
    // Sets the idle hook's period for what is left to do.
    void PlanIdle();
    // A normal exit: ends a running write and removes every recovery file of
    // this editor.
    void RemoveRecoveryFiles();

protected:
    // A one-key question on the message line with the current buffer hidden;
    // returns the letter typed, or 0 for Escape. The buffer stays hidden.
    unsigned char AskChoice(const char* prompt, const char* letters);
    // Makes `place` current and shows it, for the file operations.
    void ShowBuffer(int place);
    // Shows why `path` cannot be opened (and keeps it while starting up);
    // returns -1, LoadFile's answer for a refused file.
    int RefuseFile(const char* path, int error);
    // Asks `question` with [yn]; true for y.
    bool ConfirmOverwrite(const char* question);
    // True when the buffer may be written to its file: the file is as the
    // buffer last read or wrote it, or the user said to overwrite it.
    bool ConfirmDiskChange(EditorBuffer& buffer);
    // A named document whose file does not exist yet.
    bool IsNewFile(EditorBuffer& buffer);
    // Tells once that the current buffer's file changed on disk.
    void NoticeDiskChange();

private:
    // The actions of the command table (CommandTable.cpp).
    friend struct EditorCommands;
    int ExitCommand();
    // The steps of DispatchMouse (EditorMouse.cpp).
    void MousePress(const MouseEvent& event, int row, int column);
    void MouseDrag(int row, int column);
    void MouseWheel(const MouseEvent& event);
    // A movement or a block toggle of the current buffer, as a command when
    // undo is on.
    void MouseMoveTo(uint32_t line, uint32_t column);
    void MouseToggleMark(BlockKind kind);
    bool HelpIsCurrent();
    // Highlights `width` columns at the caret and asks "Change
    // [Yes|No|Global|One]? "; the letter typed, or 0 for Escape.
    unsigned char AskChange(uint32_t width);
    // Translate's "Global" answer at the match at `line`, `column`: replaces
    // it and every later match, adds them to `changed` and all but that one
    // (counted already) to `found`, and leaves the caret behind the last.
    void ReplaceAll(uint32_t line, uint32_t column, unsigned long& found, unsigned long& changed);
    // The regular-expression forms (EditorRegex.cpp). CompilePattern shows
    // why the search string does not compile and gives false.
    bool CompilePattern();
    void TranslatePattern(bool again);
    // Recovery files (EditorRecovery.cpp): set up with the settings (stale
    // files removed), offered when a file is opened, dropped with a buffer.
    void StartRecovery();
    void OfferRecovery(int place);
    void ForgetRecovery(const EditorBuffer* buffer);
    void StartRecoveryWrite(EditorBuffer& buffer);
    void ReportRecoveryFailure(const char* what, int error);

    // Declared before the ring, so that it outlives the buffers attached to it
    // even when construction fails half-way.
    Display display_;  // the text window; its message operation writes the bottom line
    Buffer scrap_;
    BlockKind scrapKind_ = BlockKind::None;
    Keyboard keyboard_;
    std::vector<std::unique_ptr<EditorBuffer>> ring_;  // place 0: the buffer list
    int current_ = 0;
    int previous_ = -1;            // current before the last switch, -1 for none
    std::string searchString_;     // at most 80 characters
    std::string translateString_;  // at most 80 characters
    RegexSearch regex_;            // the search string compiled, when it is a pattern
    Settings settings_;
    std::unique_ptr<CodePage> filePage_;  // the page of ApplyFilePage, opened once
    KeyBindings keyBindings_;
    std::vector<std::string> keyBindingProblems_;  // shown once, at the start of Run
    SyntaxColours syntaxColours_;                  // "Syntax Colours" over the defaults; every buffer draws in them
    int homeCount_ = 0;                            // Home presses in a row
    int endCount_ = 0;                             // End presses in a row
    ClickCounter clicks_;
    struct {
        bool active = false;  // the left button is held since a press in the text
        bool marked = false;  // the drag has marked its block
        int place = 0;        // the buffer it began in
        BlockKind kind = BlockKind::Characters;
        CommandPlace from;  // where the press put the caret
    } drag_;
    bool saveOnExit_ = false;
    int stopDumps_ = 0;
    std::vector<std::string> dumpReport_;
    std::vector<std::string> openRefusals_;
    std::string startNote_;                    // shown when the main loop starts (a stream read in part)
    bool running_ = false;                     // the main loop has started
    bool waitingForKey_ = false;               // the main loop waits for a key: a message may be shown
    std::unique_ptr<RecoveryState> recovery_;  // null while no recovery files are kept
};

// Thrown out of Run after an unexpected failure (one that is not of the
// editor's error types) once every document has been dumped; `what` names
// the failure.
struct EditorEmergency {
    std::string what;
};

// Thrown out of Run when the terminal asked the program to stop (a hangup or
// terminate signal, or the input ended) after the modified documents were
// dumped. It is not one of the editor's error types, so no loop catches it.
struct EditorStop {};
