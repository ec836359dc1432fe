#pragma once
// A View is the window through which one Buffer is shown and edited: it
// decides which part of the text is visible (top line and left column), turns
// key-level operations (move, insert, delete, scroll, mark, cut, paste) into
// calls on the Cursor and the Buffer, and redraws what those changes require.
//
// The View owns only its settings and one row of drawing space. Everything
// else is attached with Associate and detached with Unassociate, and is owned
// by whoever built the View (an editor buffer or a line editor), which must
// keep the attached objects alive until it has detached them.
//
// Positions. The View keeps no text position of its own: the view position
// (line, display column) is the caret's window position plus topLine and
// leftColumn. It may lie right of a line's end or below the last line. The
// Cursor holds the same position clamped to the text; operations that change
// the text first fill the text out to the view position (FillToCursor) and
// report how many lines and characters that added, so that a command can
// undo the filling. All columns here are display columns.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "views/Mark.h"  // BlockKind

class Buffer;
class Cursor;
class Display;
class Highlighter;
class Paragraph;
class ScreenCursor;
class StatusView;

class View {
public:
    View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;
    // Releases the drawing row; detaches nothing.
    ~View();

    // Gives every field its initial value; the links are cleared.
    void Reset();
    // Stores the window size and origin and allocates a drawing row of
    // `width` characters; draws nothing. MemoryException "View::Set" when the
    // row cannot be had (the four values are stored all the same).
    void Set(uint32_t width, uint32_t height, uint32_t leftColumn, uint32_t topLine);
    // Stores the options and passes the tab width and expand-tabs flag on to
    // the attached Cursor. The tab width must be at least 1.
    void SetOptions(uint32_t tabWidth, bool useTabs, bool expandTabs, bool autoIndent);

    // Associate attaches; the StatusView, Mark and Display forms also attach
    // this View to the object given.
    void Associate(StatusView& statusView);
    void Associate(Mark& mark);
    void Associate(ScreenCursor& screenCursor);
    void Associate(Display& display);
    void Associate(Cursor& cursor);
    void Associate(Buffer& buffer);
    // Unassociate detaches; when the object is not the attached one,
    // InvalidParamException "View::Unassociate" (the empty text for the
    // Buffer form) and nothing changes.
    void Unassociate(StatusView& statusView);
    void Unassociate(Mark& mark);
    void Unassociate(ScreenCursor& screenCursor);
    void Unassociate(Display& display);
    void Unassociate(Cursor& cursor);
    void Unassociate(Buffer& buffer);

    uint32_t GetLeftColumn() const;
    uint32_t GetTopLine() const;
    uint32_t GetWidth() const;
    uint32_t GetHeight() const;
    // Nothing is redrawn.
    void SetLeftColumn(uint32_t leftColumn);
    void SetTopLine(uint32_t topLine);

    // The view position: the caret's window position plus the window origin.
    void GetPosition(uint32_t& line, uint32_t& column) const;
    // The character under the Cursor, or a line feed at the end of its line.
    char GetCurrentChar() const;
    // The same as the whole character's UTF-8 bytes ("\n" at a line end).
    std::string GetCurrentCharacter() const;
    // Overwrites the character under the Cursor (the text becomes modified).
    void ReplaceChar(char character);
    // The view line is at or below the number of lines.
    bool IsBeyondLastLine() const;
    // Below the last line, or right of the end of the Cursor's line.
    bool IsBeyondText() const;
    // The caret's place relative to the window.
    void GetWindowPosition(int& row, int& column) const;
    void SetWindowPosition(int row, int column);
    // Scrolls so that (line, column) is visible, centring it when it was
    // outside, and puts the caret on it; draws nothing. true when topLine or
    // leftColumn changed: the caller then redraws the whole window.
    bool ShowPosition(uint32_t line, uint32_t column);
    // Sets the Cursor to (line, column), clamped to the text, and returns
    // ShowPosition with the unclamped values.
    bool MoveTo(uint32_t line, uint32_t column);
    // `column` itself, or the first column of the wide character under the
    // Cursor when `column` is its second: the caret never stands there.
    uint32_t CaretColumn(uint32_t column) const;
    bool IsAtTop() const;
    // The line after the last one lies inside the window.
    bool IsEndVisible() const;
    // One line; the caret stays on its window row. ScrollDown stops with the
    // last line at the top of the window.
    void ScrollDown();
    void ScrollUp();
    // Ten columns; the caret stays on its window column.
    void ScrollRight();
    void ScrollLeft();

    // Caret movement. Each ends by redrawing what changed and updating the
    // status field.
    void CursorUp();
    void CursorDown();
    void CursorLeft();
    void CursorRight();
    void PageUp();
    void PageDown();
    void LineStart();
    void LineEnd();
    // To the window's top line, at column 0 when `columnZero` is set.
    void WindowTop(bool columnZero);
    // To the window's bottom line, at its end when `lineEnd` is set.
    void WindowBottom(bool lineEnd);
    void BufferStart();
    void BufferEnd();
    // To the first character of the word before or after the caret, across
    // line ends.
    void WordLeft();
    void WordRight();
    // Looks for `pattern` from the Cursor and moves there when found. With
    // `again` the search starts one character further, so that the match under
    // the caret is not found again. Not found: the caret stays, nothing is
    // drawn, false.
    bool Search(const char* pattern, uint32_t length, bool forward, bool again, bool caseSensitive);
    // Replaces the `length` characters at the Cursor by the replacement; the
    // caret does not move.
    void Replace(const char* pattern, uint32_t length, const char* replacement, uint32_t replacementLength);
    // Flips insert and overwrite mode and shows the caret's shape for it.
    void ToggleInsertMode();
    bool IsInsertMode() const;

    // Editing. The counts are the lines and fill characters (blanks or tabs,
    // one each) added to bring the text out to the view position before the
    // operation's own change; Backspace with join undoes one unit per call.
    //
    // Appends empty lines up to the view line and pads the Cursor's line up
    // to the view column: AddLinesToCursor + PadToCursor.
    uint32_t FillToCursor();
    // Appends empty lines when the view line is below the text.
    uint32_t AddLinesToCursor();
    // Pads the Cursor's line up to the view column, with tabs up to the last
    // tab stop when tab characters are used, and blanks.
    uint32_t PadToCursor();
    // Fills, then inserts `character` at the Cursor (overwrites it in
    // overwrite mode, except at a line end); with `advance` the caret moves
    // one character right. Returns the filling. `character` is one whole
    // character's UTF-8 bytes (or one byte).
    uint32_t InsertChar(std::string_view character, bool advance);
    uint32_t InsertChar(char character, bool advance) { return InsertChar(std::string_view(&character, 1), advance); }
    // Deletes the character under the Cursor (at a line end: joins the next
    // line) into `character`, a line feed for a join. At the end of the text
    // `character` is 0 and nothing happens. With `pad` the line is first
    // padded up to the view column; returns that padding.
    uint32_t DeleteChar(std::string& character, bool pad);
    // DeleteChar with padding; the character is dropped.
    uint32_t Delete();
    // Deletes the character left of the caret and returns it (a line feed
    // when two lines were joined), or "" when nothing was deleted. At column 0
    // lines are joined only with `join`; right of a line's end only the caret
    // moves.
    std::string Backspace(bool join);
    // Breaks the line at the Cursor (insert mode) or moves to the start of
    // the next line (overwrite mode), with automatic indentation unless
    // `noIndent`. Returns the lines added below the text and the indentation
    // blanks inserted.
    uint32_t NewLine(bool noIndent);
    // On to the next tab stop: with tab characters one tab is inserted (none
    // when the caret is on a tab), otherwise blanks are typed. Returns every
    // character and fill unit added.
    uint32_t Tab();
    // Moves the marked block's lines one indentation step right or left.
    void ShiftBlock(bool right);
    // The display column of the first character of the Cursor's line that is
    // neither blank nor tab; 0 for an empty or blank line.
    uint32_t GetIndent() const;

    // Block and scrap operations.
    bool HasMark() const;
    // Ends the marked block (the Mark given must be the attached one), or
    // starts one of `kind` anchored at the view position.
    void ToggleMark(Mark& mark, BlockKind kind);
    // The scrap is emptied first by each of these.
    void CutBlock(Buffer& scrap);
    void CutLine(Buffer& scrap);
    void CopyBlock(Buffer& scrap);
    void CopyLine(Buffer& scrap);
    // Inserts the scrap as a block of `kind` at the view position; returns
    // the lines and characters added by filling before the paste.
    uint32_t Paste(Buffer& scrap, BlockKind kind);
    void DeleteBlock();

    // Paints `length` characters from the view position with the highlight
    // attribute; ClearHighlight removes it.
    void SetHighlight(uint32_t length);
    void ClearHighlight();

    // Deletes the Cursor's line, copying it with its line end into `save`
    // when given. false below the text and in a one-line buffer.
    bool DeleteLine(Paragraph* save);
    // Deletes from the Cursor to the end of its line, copying the text into
    // `save` when given. false at a line end or the end of the text.
    bool DeleteToEndOfLine(Paragraph* save);

    // Writes the Buffer to the file it is named after; shows "Write
    // successful." or "Write failed!" and returns whether it was written.
    bool Write();
    // Copies the marked block into a file of its own (ending the block); the
    // same messages and result as Write.
    bool WriteMark(const std::string& fileName);

    // Syntax colours. The highlighter (not owned; null: the text is plain)
    // gives the styles the text's characters are drawn in, under the block
    // and highlight attributes. UpdateSyntax brings it up to the text and
    // repaints the colours of the rows it reports changed; every drawing
    // of a row does so first.
    void SetHighlighter(Highlighter* highlighter) { syntax_ = highlighter; }
    Highlighter* GetHighlighter() const { return syntax_; }
    void UpdateSyntax();

    // Drawing. Rows are window rows.
    void DrawLine(int row);
    void DrawAll();
    void DrawCurrentLine();
    // Repaints the block attributes of a row without rewriting its characters.
    void DrawLineAttributes(int row);
    void DrawAllAttributes();
    void DrawCurrentLineAttributes();
    void UpdateStatus();
    // The display length of `line`, which must exist.
    uint32_t GetLineLength(uint32_t line) const;

    // The attached objects (null when none) and the options, for the Mark,
    // the block operations and the commands.
    Buffer* GetBuffer() const { return buffer_; }
    Cursor* GetCursor() const { return cursor_; }
    Display* GetDisplay() const { return display_; }
    ScreenCursor* GetScreenCursor() const { return screenCursor_; }
    Mark* GetMark() const { return mark_; }
    StatusView* GetStatusView() const { return statusView_; }
    uint32_t GetTabWidth() const { return tabWidth_; }
    bool GetUseTabs() const { return useTabs_; }
    bool GetExpandTabs() const { return expandTabs_; }
    bool GetAutoIndent() const { return autoIndent_; }

private:
    // The number of lines of the attached Buffer.
    uint32_t LineCount() const;
    // The display length of `line` exceeds `column`.
    bool ReachesColumn(uint32_t line, uint32_t column) const;
    // Paints the run of window columns covering display columns first..last
    // of a row with `kind`, when any of it is visible.
    void PaintRun(int row, uint32_t first, uint32_t last, int kind);
    // Paints the syntax styles of `line` onto its window row.
    void PaintSyntax(int row, uint32_t line);
    // Paints the block over `line`'s window row, and the search highlight
    // too when `highlight` is set.
    void PaintMarks(int row, uint32_t line, bool highlight);
    // Repaints a row's attributes: normal, the syntax styles, the block, and
    // the search highlight when `highlight` is set.
    void RepaintRowAttributes(int row, bool highlight);
    // What every move ends with: DrawAll when the window moved, otherwise the
    // block attributes when a block is marked; then the status.
    void EndMove(bool scrolled);
    // Inserts a tab or blanks at the Cursor as the padding rules say.
    void InsertPadding(uint32_t line, uint32_t from, uint32_t to, uint32_t& count);

    Buffer* buffer_ = nullptr;
    Cursor* cursor_ = nullptr;
    Display* display_ = nullptr;
    ScreenCursor* screenCursor_ = nullptr;
    Mark* mark_ = nullptr;  // attached exactly while a block is marked
    StatusView* statusView_ = nullptr;
    Highlighter* syntax_ = nullptr;

    uint32_t width_ = 0;  // window size in columns and rows
    uint32_t height_ = 0;
    uint32_t leftColumn_ = 0;  // display column shown at window column 0
    uint32_t topLine_ = 0;     // text line shown at window row 0

    // A run of characters drawn in the highlight attribute (a search match);
    // length 0 means none.
    uint32_t highlightColumn_ = 0;
    uint32_t highlightLine_ = 0;
    uint32_t highlightLength_ = 0;

    bool insertMode_ = true;
    uint32_t tabWidth_ = 4;   // distance between tab stops, in columns
    bool useTabs_ = false;    // Tab and filling insert tab characters
    bool expandTabs_ = true;  // tabs shown and counted up to the next stop
    bool autoIndent_ = true;

    std::unique_ptr<char[]> lineBuffer_;  // one window row, `width_` characters
    std::string lineText_;                // one window row as UTF-8 text, for drawing
};
