// The command table and the actions behind its rows.
#include "editor/CommandTable.h"

#include <strings.h>

#include "commands/BlockCommands.h"
#include "commands/EditCommands.h"
#include "commands/MoveCommands.h"
#include "editor/CommandGoToLine.h"
#include "editor/CommandSearch.h"
#include "editor/Editor.h"
#include "editor/KeyCode.h"
#include "views/View.h"

using Code = CommandCode;
using Object = std::unique_ptr<Command>;

// The actions, with the editor's inside view they need.
struct EditorCommands {
    // A command object built from the target alone.
    template <class C>
    static Made Simple(CommandContext& c, Object& made) {
        // One template serves every command whose constructor needs just the buffer; each
        // instantiation has the plain signature of the table's make column. A command with more
        // arguments needs a function of its own, as below.
        made = std::make_unique<C>(c.buffer);
        return Made::Object;
    }

    // Not a Simple command, because the constructor also takes c.repeated, the state of the key
    // press that only the context knows. WindowBottom is built the same way.
    static Made WindowTop(CommandContext& c, Object& made) {
        made = std::make_unique<CommandWindowTop>(c.buffer, c.repeated);
        return Made::Object;
    }
    static Made WindowBottom(CommandContext& c, Object& made) {
        made = std::make_unique<CommandWindowBottom>(c.buffer, c.repeated);
        return Made::Object;
    }
    // The question is asked before the command exists, so the command holds a fixed line number
    // and a redo does not prompt again. Lines count from 1, which leaves 0 free to mean that no
    // line was given; then `made` stays empty and there is nothing to carry out.
    static Made GoToLine(CommandContext& c, Object& made) {
        const uint32_t line = c.editor.AskLineNumber("Go to line: ");
        if (line == 0) {
            return Made::Cancelled;
        }
        made = std::make_unique<CommandGoToLine>(c.buffer, line);
        c.editor.display_.ClearMessage();
        return Made::Object;
    }
    // The block kind is a template parameter and not an argument, so that each kind gives a
    // function that fits the make column. The table has one row for each of the three
    // instantiations.
    template <BlockKind kind>
    static Made Mark(CommandContext& c, Object& made) {
        made = std::make_unique<CommandToggleMark>(c.buffer, c.buffer.GetMark(), kind);
        return Made::Object;
    }
    // Builds the command without running it. WindowsCopy and CopyToClipboard go through here as
    // well, so a change of the arguments reaches all three.
    static Made Copy(CommandContext& c, Object& made) {
        made = std::make_unique<CommandCopy>(c.buffer, c.editor, c.editor.scrap_, c.buffer.GetMark());
        return Made::Object;
    }
    // The setting is looked at on each call, so switching it needs no change to the table. While
    // it is off, `made` stays empty and Made::Nothing leaves the key to the row's run column,
    // which is E::Nothing. WindowsCut and WindowsPaste follow the same pattern.
    static Made WindowsCopy(CommandContext& c, Object& made) { return WindowsStyle(c) ? Copy(c, made) : Made::Nothing; }
    // Only this entry asks for a string; SearchAgain goes straight to the command with the string
    // the editor already has. A refused prompt builds no command, so no search enters the history.
    static Made Search(CommandContext& c, Object& made) {
        if (!c.editor.AskSearchString()) {
            return Made::Cancelled;
        }
        return SearchAgain(c, made, false);
    }
    // The overload with two parameters is the one the table can point to: naming E::SearchAgain
    // there picks it by the type of the make column. The one with three parameters does the work
    // for both rows.
    static Made SearchAgain(CommandContext& c, Object& made) { return SearchAgain(c, made, true); }
    static Made SearchAgain(CommandContext& c, Object& made, bool again) {
        Editor& e = c.editor;
        // The string is handed over as the editor's own object, the two settings as their present
        // values. After regular expressions are toggled, a redo of this search thus still uses the
        // earlier mode, but on whatever the string has become. The direction is always forward
        // from here.
        made = std::make_unique<CommandSearch>(c.buffer, e, e.searchString_, true, again,
                                               e.settings_.caseSensitiveSearch_, e.settings_.regularExpressionSearch_);
        return Made::Object;
    }

    static Made InsertCharacter(CommandContext& c, Object& made) {
        // The conversion is done before the command is built, so CommandInsertChar is given
        // finished text and never an empty one.
        const std::string text = TypedCharacterText(c.character);
        if (text.empty()) {
            return Made::Cancelled;  // the text cannot hold it: nothing is typed
        }
        made = std::make_unique<CommandInsertChar>(c.buffer, text);
        return Made::Object;
    }
    // The choice between block and character is made once, when the key is pressed. The object
    // built keeps it, so a mark set or removed later does not turn an undo or redo into the other
    // kind of deletion.
    static Made Delete(CommandContext& c, Object& made) {
        if (c.buffer.GetView().HasMark()) {
            made = std::make_unique<CommandDeleteBlock>(c.buffer, c.buffer.GetMark());
        } else {
            made = std::make_unique<CommandDeleteChar>(c.buffer);
        }
        return Made::Object;
    }
    // One key with two ways. Without a block it is an undoable CommandTab; with one, Made::Nothing
    // passes the key on to the row's run column, ShiftBlockRight. The two columns of that row
    // belong together and must be changed together.
    static Made Tab(CommandContext& c, Object& made) {
        return c.buffer.GetView().HasMark() ? Made::Nothing : Simple<CommandTab>(c, made);
    }
    static Made Cut(CommandContext& c, Object& made) {
        made = std::make_unique<CommandCut>(c.buffer, c.editor, c.editor.scrap_, c.buffer.GetMark());
        return Made::Object;
    }
    static Made WindowsCut(CommandContext& c, Object& made) { return WindowsStyle(c) ? Cut(c, made) : Made::Nothing; }
    // The tab settings are read at this moment and travel with the command as plain values.
    // expandTabs_ is not a bool: any value other than 0 counts as on.
    static Made Paste(CommandContext& c, Object& made) {
        const Settings& settings = c.editor.settings_;
        made = std::make_unique<CommandPaste>(c.buffer, c.editor, c.editor.scrap_, c.buffer.GetMark(),
                                              static_cast<uint32_t>(settings.tabWidth_), settings.expandTabs_ != 0);
        return Made::Object;
    }
    static Made WindowsPaste(CommandContext& c, Object& made) {
        return WindowsStyle(c) ? Paste(c, made) : Made::Nothing;
    }

    static bool WindowsStyle(const CommandContext& c) { return c.editor.settings_.windowsStyleScrapCommands_; }
    // What a Windows-style key does while those keys are off: nothing.
    static int Nothing(CommandContext&) { return 0; }

    // The setting is tested first, so with undo switched off the buffer's history is not touched
    // at all. The buffer's own answer, true or false, picks the message. For example, Undo with
    // nothing left to undo reports "Cannot undo." and still returns 0 like a success.
    static int UndoOrRedo(CommandContext& c, bool redo) {
        if (!c.editor.settings_.undoAvailable_) {
            c.editor.ShowMessage("Undo/redo is not available.");
        } else if (redo) {
            c.editor.ShowMessage(c.buffer.Redo() ? "Redone." : "Cannot redo.");
        } else {
            c.editor.ShowMessage(c.buffer.Undo() ? "Undone." : "Cannot undo.");
        }
        return 0;
    }
    static int Undo(CommandContext& c) { return UndoOrRedo(c, false); }
    static int Redo(CommandContext& c) { return UndoOrRedo(c, true); }
    // Copy only builds the command, so it is run here by hand and destroyed on return; it never
    // becomes an undo step. The order matters: Do has to run first, since the editor's
    // CopyToClipboard is given no text and relies on what the copy left behind. The editor's scrap
    // is therefore replaced too.
    static int CopyToClipboard(CommandContext& c) {
        c.editor.ShowMessage("Copying...");
        Object copy;
        Copy(c, copy);
        copy->Do();
        c.editor.CopyToClipboard();
        return 0;
    }
    static int ToggleRegularExpressions(CommandContext& c) {
        c.editor.ToggleRegularExpressions();
        return 0;
    }
    static int ToggleCaseSensitivity(CommandContext& c) {
        // A reference, so that the flip below changes the setting itself and the message then
        // reports the new value. Searches already in the history keep the value they were built
        // with.
        bool& on = c.editor.settings_.caseSensitiveSearch_;
        on = !on;
        c.editor.ShowMessage(on ? "Case sensitivity on." : "Case sensitivity off.");
        return 0;
    }
    static int EditFile(CommandContext& c) {
        c.editor.EditFile();
        return 0;
    }
    // ShowBufferList runs a key loop of its own and returns only when that has ended. By then
    // another document may be current, so c.buffer must not be taken for the current one after the
    // call.
    static int BufferList(CommandContext& c) {
        c.editor.ShowBufferList();
        return 0;
    }
    // Goes round the documents and skips place 0, the buffer list: with places 0 to 3, the one
    // after 3 is 1. PreviousBuffer goes from 1 to 3.
    static int NextBuffer(CommandContext& c) {
        c.editor.NextBuffer();
        return 0;
    }
    static int PreviousBuffer(CommandContext& c) {
        c.editor.PreviousBuffer();
        return 0;
    }
    static int CloseBuffer(CommandContext& c) {
        // -1 is no valid place, so DeleteBuffer picks the neighbour: the document before the
        // closed one or, when the first was closed, the last. With documents 1 to 3, closing 2
        // shows 1, and closing 1 shows the former 3, now at place 2. c.buffer may be the one
        // removed, so nothing may use it afterwards.
        c.editor.DeleteBuffer(-1);
        return 0;
    }
    static int ShowFileName(CommandContext& c) {
        c.editor.ShowFileName();
        return 0;
    }
    static int ShowVersion(CommandContext& c) {
        c.editor.ShowVersion();
        return 0;
    }
    static int Help(CommandContext& c) {
        c.editor.ShowHelp();
        return 0;
    }
    // Unlike most actions this passes on the editor's result instead of a fixed 0, so that the
    // answer to the question about unsaved work decides whether the editor is left.
    static int Exit(CommandContext& c) { return c.editor.ExitCommand(); }
    // What happens depends on the current buffer: the list is left, the help buffer is closed, and
    // in an ordinary document nothing happens.
    static int Escape(CommandContext& c) {
        Editor& e = c.editor;
        if (e.current_ == 0) {
            // Here c.buffer is the list itself. Its text is rebuilt each time ShowBufferList is
            // called, so movements recorded in it now would not fit the next contents.
            if (e.settings_.undoAvailable_) {
                c.buffer.ClearHistory();
            }
            // 1 instead of 0 ends the loop that ShowBufferList started. Since the key is neither
            // Enter nor the mouse, the document shown before the list comes back.
            return 1;
        }
        if (e.HelpIsCurrent()) {
            // previous_ is the place to return to. With help at 3 and previous_ at 1, document 1
            // is shown. When previous_ is -1, as after another buffer was closed, DeleteBuffer
            // falls back on the neighbour of the help buffer.
            e.DeleteBuffer(e.previous_);
        }
        return 0;
    }

    // Reached from the Tab row when a block is marked. The view changes the text directly, with no
    // command object that could undo it, which is why that row clears the history.
    static int ShiftBlockRight(CommandContext& c) {
        c.buffer.GetView().ShiftBlock(true);
        return 0;
    }
    static int ShiftTab(CommandContext& c) {
        View& view = c.buffer.GetView();
        if (view.HasMark()) {
            view.ShiftBlock(false);
        } else {
            // Without a block nothing was changed, so the clearing that the row asks for is called
            // off for this one press and the undo steps survive.
            c.clearHistory = false;
        }
        return 0;
    }
    static int PasteFromClipboard(CommandContext& c) {
        Editor& e = c.editor;
        e.ShowMessage("Pasting...");
        // The result is kept for the end, because the paste below runs in either case and the
        // message has to come after it.
        const bool read = e.PasteFromClipboard();
        // The kind has to go with the scrap's new contents; one left over from an earlier column
        // block would describe the wrong text.
        e.scrapKind_ = BlockKind::Characters;
        // This goes straight to the view, not through CommandPaste: no undo step is made, and the
        // tab settings that Paste hands over play no part. The row clears the history accordingly.
        c.buffer.GetView().Paste(e.scrap_, BlockKind::Characters);
        // The old scrap was pasted: the failure must not read as success.
        if (!read) {
            e.ShowMessage("Cannot get clipboard data.");
        }
        return 0;
    }
    // The second argument is all that separates the two rows: false here, true in TranslateAgain,
    // which uses the same texts again.
    static int Translate(CommandContext& c) {
        c.editor.Translate(true, false);
        return 0;
    }
    static int TranslateAgain(CommandContext& c) {
        c.editor.Translate(true, true);
        return 0;
    }
    static int InsertFile(CommandContext& c) {
        c.editor.InsertFile();
        return 0;
    }
    static int WriteBuffer(CommandContext& c) {
        // The result is dropped here because nothing depends on it; DeleteBuffer, in contrast,
        // needs it to keep a document open whose writing failed or was cancelled.
        c.editor.WriteCurrentBuffer();
        return 0;
    }
};

namespace {

using E = EditorCommands;

// Columns: code, name, make, run, clears history, allowed read-only, help.
const std::vector<CommandRow> table = {
    // Moving.
    {Code::CursorLeft, "CursorLeft", E::Simple<CommandCursorLeft>, nullptr, false, true, "one column left"},
    {Code::CursorRight, "CursorRight", E::Simple<CommandCursorRight>, nullptr, false, true, "one column right"},
    {Code::CursorUp, "CursorUp", E::Simple<CommandCursorUp>, nullptr, false, true, "one line up"},
    {Code::CursorDown, "CursorDown", E::Simple<CommandCursorDown>, nullptr, false, true, "one line down"},
    {Code::WordLeft, "WordLeft", E::Simple<CommandWordLeft>, nullptr, false, true, "one word left"},
    {Code::WordRight, "WordRight", E::Simple<CommandWordRight>, nullptr, false, true, "one word right"},
    {Code::PageUp, "PageUp", E::Simple<CommandPageUp>, nullptr, false, true, "one window up"},
    {Code::PageDown, "PageDown", E::Simple<CommandPageDown>, nullptr, false, true, "one window down"},
    {Code::LineStart, "LineStart", E::Simple<CommandLineStart>, nullptr, false, true,
     "start of the line, window, text"},
    {Code::LineEnd, "LineEnd", E::Simple<CommandLineEnd>, nullptr, false, true, "end of the line, window, text"},
    {Code::WindowTop, "WindowTop", E::WindowTop, nullptr, false, true, "top row of the window"},
    {Code::WindowBottom, "WindowBottom", E::WindowBottom, nullptr, false, true, "bottom row of the window"},
    {Code::BufferStart, "BufferStart", E::Simple<CommandBufferStart>, nullptr, false, true, "start of the text"},
    {Code::BufferEnd, "BufferEnd", E::Simple<CommandBufferEnd>, nullptr, false, true, "end of the text"},
    {Code::GoToLine, "GoToLine", E::GoToLine, nullptr, false, true, "go to a line"},

    // Editing.
    {Code::InsertCharacter, "InsertCharacter", E::InsertCharacter, nullptr, false, false,
     "type the character at the caret"},
    {Code::ToggleInsertMode, "ToggleInsertMode", E::Simple<CommandToggleInsertMode>, nullptr, false, true,
     "insert or overwrite mode"},
    {Code::NewLine, "NewLine", E::Simple<CommandNewLine>, nullptr, false, false, "split the line"},
    {Code::Backspace, "Backspace", E::Simple<CommandBackspace>, nullptr, false, false, "delete left of the caret"},
    {Code::Delete, "Delete", E::Delete, nullptr, false, false, "delete under the caret, or block"},
    {Code::Tab, "Tab", E::Tab, E::ShiftBlockRight, true, false, "tab stop; a block: shift right"},
    {Code::ShiftTab, "ShiftTab", nullptr, E::ShiftTab, true, false, "a block: shift it left"},
    {Code::DeleteLine, "DeleteLine", E::Simple<CommandDeleteLine>, nullptr, false, false, "delete the line"},
    {Code::DeleteToEndOfLine, "DeleteToEndOfLine", E::Simple<CommandDeleteToEndOfLine>, nullptr, false, false,
     "delete to the end of the line"},
    {Code::Undo, "Undo", nullptr, E::Undo, false, true, "undo"},
    {Code::Redo, "Redo", nullptr, E::Redo, false, true, "redo"},

    // Blocks, the scrap and the clipboard.
    {Code::MarkCharacters, "MarkCharacters", E::Mark<BlockKind::Characters>, nullptr, false, true,
     "mark characters (again: unmark)"},
    {Code::MarkLines, "MarkLines", E::Mark<BlockKind::Lines>, nullptr, false, true, "mark a block of whole lines"},
    {Code::MarkColumns, "MarkColumns", E::Mark<BlockKind::Columns>, nullptr, false, true, "mark a column block"},
    {Code::CopyToScrap, "CopyToScrap", E::Copy, nullptr, false, true, "copy block or line to the scrap"},
    {Code::CutToScrap, "CutToScrap", E::Cut, nullptr, false, false, "cut block or line to the scrap"},
    {Code::PasteScrap, "PasteScrap", E::Paste, nullptr, false, false, "paste the scrap at the caret"},
    {Code::WindowsCopy, "WindowsCopy", E::WindowsCopy, E::Nothing, true, true, "as CopyToScrap (Windows style)"},
    {Code::WindowsCut, "WindowsCut", E::WindowsCut, E::Nothing, true, false, "as CutToScrap (Windows style)"},
    {Code::WindowsPaste, "WindowsPaste", E::WindowsPaste, E::Nothing, true, false, "as PasteScrap (Windows style)"},
    {Code::CopyToClipboard, "CopyToClipboard", nullptr, E::CopyToClipboard, true, true,
     "copy block or line to clipboard"},
    {Code::PasteFromClipboard, "PasteFromClipboard", nullptr, E::PasteFromClipboard, true, false,
     "paste the system clipboard"},

    // Files and buffers.
    {Code::EditFile, "EditFile", nullptr, E::EditFile, false, true, "edit a file in a new buffer"},
    {Code::InsertFile, "InsertFile", nullptr, E::InsertFile, true, false, "read a file into the text"},
    // Writing changes no text: the history stays, with its save point.
    {Code::WriteBuffer, "WriteBuffer", nullptr, E::WriteBuffer, false, false, "write the text or the block"},
    {Code::NextBuffer, "NextBuffer", nullptr, E::NextBuffer, false, true, "next buffer"},
    {Code::PreviousBuffer, "PreviousBuffer", nullptr, E::PreviousBuffer, false, true, "previous buffer"},
    {Code::BufferList, "BufferList", nullptr, E::BufferList, false, true, "the buffer list"},
    {Code::CloseBuffer, "CloseBuffer", nullptr, E::CloseBuffer, false, true, "close the buffer"},
    {Code::ShowFileName, "ShowFileName", nullptr, E::ShowFileName, false, true, "show the file name"},
    {Code::Exit, "Exit", nullptr, E::Exit, false, true, "exit (asks about unsaved work)"},
    {Code::Escape, "Escape", nullptr, E::Escape, false, true, "leave the buffer list or help"},

    // Search and translate.
    {Code::Search, "Search", E::Search, nullptr, false, true, "search forward"},
    {Code::SearchAgain, "SearchAgain", E::SearchAgain, nullptr, false, true, "search again"},
    {Code::ToggleCaseSensitivity, "ToggleCaseSensitivity", nullptr, E::ToggleCaseSensitivity, true, true,
     "case-sensitive search on or off"},
    {Code::ToggleRegularExpressions, "ToggleRegularExpressions", nullptr, E::ToggleRegularExpressions, false, true,
     "regular expressions on or off"},
    {Code::Translate, "Translate", nullptr, E::Translate, true, false, "replace, asking at each place"},
    {Code::TranslateAgain, "TranslateAgain", nullptr, E::TranslateAgain, true, false, "translate again, same texts"},

    // Information.
    {Code::Help, "Help", nullptr, E::Help, false, true, "the help buffer"},
    {Code::ShowVersion, "ShowVersion", nullptr, E::ShowVersion, false, true, "the version of k"},
};

}  // namespace

// The rows are set up during static initialization, so code that runs before main in another
// source file must not count on them. Afterwards the vector is constant, and references and row
// pointers into it stay valid until the program ends.
const std::vector<CommandRow>& CommandTable() {
    return table;
}

// Walks the rows in order and returns the first match, so a second row with the same code would
// never be found. A code without a row gives null, which the caller has to check for.
const CommandRow* FindCommand(CommandCode code) {
    for (const CommandRow& row : table) {
        if (row.code == code) {
            return &row;
        }
    }
    return nullptr;
}

// Upper and lower case are treated alike, but the whole name must match: "pageup" finds PageUp,
// "page" finds nothing and gives null. Two names that differ only in case could therefore not be
// told apart.
const CommandRow* FindCommand(const std::string& name) {
    for (const CommandRow& row : table) {
        if (strcasecmp(row.name, name.c_str()) == 0) {
            return &row;
        }
    }
    return nullptr;
}
