#pragma once
// A Cursor is a position in a Buffer with the rules that turn characters
// into display columns: the tab width and whether tabs are shown expanded.
// It keeps the position both as a display column and as a character index,
// moves by column and by line, and makes the character-level edits there.
//
// Its public positions are display columns; character indexes stay inside
// the cursor and the buffer. The buffer is not owned and must outlive the
// cursor. Invariant after every positioning operation:
// index == ColumnToIndex(line, column). The index is always the start of a
// character (a UTF-8 grapheme cluster, see platform/Utf8.h); the column is
// that character's first column, but it may lie inside a tab's span (the
// index is the tab's) and, through SetColumn, beyond the line's end (the
// index is then the line's length, or with tabs not expanded the length
// plus the columns beyond). A wide character takes two columns; the column
// never stands on its second. The tab width is at least 1.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Buffer;
class Paragraph;

class Cursor final {
public:
    // On `buffer` at `line`, column 0, tab width 4, tabs expanded.
    explicit Cursor(Buffer& buffer, uint32_t line = 0);
    ~Cursor() = default;

    // Sets both; the position is not recomputed.
    void SetTabs(uint32_t tabWidth, bool expandTabs);
    // The buffer's paragraph at the cursor's line.
    Paragraph& GetParagraph();
    bool IsFirstLine() const;
    bool IsLastLine() const;
    bool IsLineStart() const;
    bool IsLineEnd() const;
    bool IsBufferStart() const;
    // The buffer is empty, or at the end of the last line.
    bool IsBufferEnd() const;
    uint32_t GetLine() const;
    // Moves to `line` (not checked) keeping the column, clamped to its width.
    void SetLine(uint32_t line);
    uint32_t GetColumn() const;
    // PlaceAtColumn without clamping.
    void SetColumn(uint32_t column);
    uint32_t GetLineWidth(uint32_t line) const;
    uint32_t GetCurrentLineWidth() const;
    // One character right (through a tab one column at a time), or to the
    // start of the next line; false at the end of the text.
    bool MoveRight();
    // One character left (through a tab one column at a time), or to the
    // end of the previous line; false at the start of the text.
    bool MoveLeft();
    void MoveToNextLineStart();
    void MoveToPreviousLineEnd();
    void MoveToLineStart();
    void MoveToLineEnd();
    void MoveToBufferStart();
    void MoveToBufferEnd();
    // Clamps: a line beyond the text lands on the last line, a column beyond
    // the line's end on the line's end.
    void SetPosition(uint32_t line, uint32_t column);
    char GetCharAtColumn(uint32_t column) const;
    // The first byte of the character at the index; 0 at the line's end.
    char GetChar() const;
    // The whole character at the index (its UTF-8 bytes); empty at the
    // line's end.
    std::string GetCharacter() const;
    // Replaces the whole character at the index by `character`; nothing at
    // the line's end. The cursor does not move.
    void ReplaceCharacter(std::string_view character);
    // The index just after the character that starts at `index` (index + 1
    // at or beyond the line's end).
    uint32_t CharacterEnd(uint32_t line, uint32_t index) const;
    void SetChar(char c);
    // Inserts before the index; the cursor does not move.
    void InsertChar(char c);
    void InsertCharacter(std::string_view character);
    // Deletes the whole character at the cursor, or joins the next line at the
    // line's end (nothing at the end of the text). Inside a tab's span the
    // cursor moves back to where the tab began.
    void DeleteChar();
    // Inserts a copy of `source` at the cursor when it has a line; the
    // cursor does not move.
    void InsertBuffer(const Buffer& source);
    // Renders `width` display columns of `line` from `startColumn` into
    // `destination` as UTF-8 text exactly `width` columns wide (blank-filled;
    // tabs become blanks when expanded; a wide character cut by either edge
    // shows as blanks).
    void GetDisplayText(std::string& destination, uint32_t line, uint32_t startColumn, uint32_t width) const;
    // Deletes up to `count` bytes from the character at `column`; a cursor
    // right of `column` moves to it.
    void DeleteText(uint32_t column, uint32_t count);
    // Breaks the line at the cursor and moves to the start of the new line.
    void SplitLine();
    // Deletes the cursor's line; the buffer must hold more than one line.
    void DeleteLine();
    // Copies the characters covering columns first..last (inclusive) of the
    // cursor's line into `destination`, a wide character cut by either end
    // whole; last < the line's width.
    void CopyColumns(Paragraph& destination, uint32_t firstColumn, uint32_t lastColumn) const;
    // Buffer::Find from (line, startColumn); the match is reported as a line
    // and a display column. The cursor does not move.
    bool Find(const char* pattern, uint32_t m, uint32_t line, uint32_t startColumn, bool forward, bool caseSensitive,
              uint32_t& foundLine, uint32_t& foundColumn) const;
    // Buffer::Replace at (line, column); the cursor does not move.
    void Replace(const char* pattern, uint32_t m, const char* replacement, uint32_t r, uint32_t line, uint32_t column);
    // Called after bulk insertions; records nothing.
    void SetChanged();
    uint32_t LineWidth(uint32_t line) const;
    uint32_t CurrentLineWidth() const;
    uint32_t CurrentColumn() const;
    uint32_t ColumnToIndex(uint32_t line, uint32_t column) const;
    uint32_t IndexToColumn(uint32_t line, uint32_t index) const;
    void PlaceAtColumn(uint32_t column);

    // The character index under the cursor.
    uint32_t GetIndex() const { return index_; }
    uint32_t GetTabWidth() const { return tabWidth_; }
    bool GetExpandTabs() const { return expandTabs_; }
    Buffer& GetBuffer() const { return *buffer_; }

private:
    // What is known of one line, so that a key on a long line does not
    // measure it from its start again: whether it is all ASCII and holds a
    // tab, its width, and (index, column) pairs at character starts about
    // every 16 KB. Valid while the paragraph, its bytes and length, the tab
    // settings and Paragraph::ChangeCount are those it was made with.
    struct LineFacts {
        const Paragraph* paragraph = nullptr;
        const char* data = nullptr;
        uint32_t length = 0;
        uint64_t changes = 0;
        uint32_t tabWidth = 0;
        bool expandTabs = false;
        bool ascii = false;
        bool tabs = false;
        bool measured = false;  // width and marks filled in
        uint32_t width = 0;
        std::vector<std::pair<uint32_t, uint32_t>> marks;  // (index, column), ascending
    };
    // An edit at the cursor noted before it is made, so that the facts of
    // the line can follow it instead of being measured again.
    struct EditNote {
        bool follow = false;
        int slot = 0;          // of the line's facts
        uint32_t from = 0;     // a character start before the edit
        uint32_t to = 0;       // a character start after it (old text)
        uint32_t columns = 0;  // columns of from..to in the old text
    };

    // The facts of `line`, made afresh when they no longer hold; with
    // `measure` the width and marks are filled in too.
    LineFacts& Facts(uint32_t line, bool measure) const;
    // Walks from the last mark at or before (index, column) of a measured
    // line: the mark's pair.
    std::pair<uint32_t, uint32_t> MarkBefore(const LineFacts& facts, uint32_t index, uint32_t column) const;
    EditNote NoteEdit(uint32_t at, uint32_t removed) const;
    // Brings the facts of the cursor's line up to date after the noted edit
    // changed its length by `delta` bytes, inserting `inserted`.
    void FollowEdit(const EditNote& note, int64_t delta, std::string_view inserted);

    // ColumnToIndex, also giving the first column of the character found
    // (the column itself right of the line's end).
    uint32_t Locate(uint32_t line, uint32_t column, uint32_t& index) const;
    // Moves the cursor off the inside of a character after an edit.
    void KeepOnCharacterStart();
    // The line holds a tab and tabs are expanded.
    bool HasExpandedTab(const Paragraph& p) const;

    Buffer* buffer_;       // not owned
    uint32_t line_ = 0;    // paragraph number
    uint32_t index_ = 0;   // character index in the line
    uint32_t column_ = 0;  // display column
    uint32_t tabWidth_ = 4;
    bool expandTabs_ = true;
    // Two long lines' facts (the cursor's line and the one it came from) and
    // the last short line's.
    mutable LineFacts facts_[3];
    mutable int recent_ = 0;
};
