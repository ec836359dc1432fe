#pragma once
// A Mark is a marked block of text in one View. It records only the kind of
// block and its anchor, the position where marking began; the block's other
// end is always the View's current view position, so the block follows the
// caret. All columns are display columns.
//
// The View link is not owned. The editor buffer owns the Mark; the Mark is
// attached to its View only while a block is marked (View::ToggleMark).

#include <cstdint>

class Buffer;
class Paragraph;
class View;

// The kind of a marked block, and of what the scrap holds.
enum class BlockKind : int {
    None = 0,
    Characters = 1,  // reading order from the earlier to the later end, both included
    Lines = 2,       // whole lines with their line ends
    Columns = 3,     // a rectangle of display columns, both edges included
};

class Mark {
public:
    Mark() = default;
    // A copy carries the four values that make a mark (view, kind, anchor);
    // the block commands save and restore marks this way.
    Mark(const Mark&) = default;
    Mark& operator=(const Mark&) = default;
    ~Mark() = default;

    // Sets the view link (called by View::Associate).
    void Associate(View& view);
    // Clears the view link; InvalidParamException with the empty text when
    // `view` is not the attached one.
    void Unassociate(View& view);

    void SetType(BlockKind kind);
    BlockKind GetType() const;

    // The block's columns on `line` for drawing. Lines and the middle lines
    // of a character block reach one column past the window's right edge.
    // Callers ask only for lines that ContainsLine accepts; for None the
    // outputs are left as they are.
    void GetDisplayExtent(uint32_t line, uint32_t& first, uint32_t& last) const;
    // The lesser and the greater of the anchor line and the view line.
    void GetLineRange(uint32_t& first, uint32_t& last) const;
    // The block's columns on `line` for copying and deleting; a last column
    // equal to the line's display length stands for the rest of the line with
    // its line end. Both are 0 for a line below the text.
    void GetLineExtent(uint32_t line, uint32_t& first, uint32_t& last) const;
    void SetAnchor(uint32_t line, uint32_t column);
    bool Contains(uint32_t line, uint32_t column) const;
    bool ContainsLine(uint32_t line) const;
    // Appends one paragraph per block line to `buffer` (not emptied first);
    // a block line below the text becomes an empty terminated line.
    void CopyTo(Buffer& buffer) const;
    // Puts the block's part of `line` into `paragraph`, with the line end the
    // part carries.
    void CopyLinePart(Paragraph& paragraph, uint32_t line) const;
    // Removes the block from the text. A character block spanning lines, or
    // one reaching its line's end, joins what is left of its first line with
    // what follows it, having first filled that line with blanks up to the
    // block's start when the block starts right of the line's end.
    void Delete();
    void DeleteLinePart(uint32_t line);
    // How many block lines lie below the last line of the text.
    uint32_t CountLinesBeyondEnd() const;

    uint32_t GetAnchorLine() const { return anchorLine_; }
    uint32_t GetAnchorColumn() const { return anchorColumn_; }
    View* GetView() const { return view_; }

private:
    // The block's ends in reading order (characters blocks).
    void GetEnds(uint32_t& startLine, uint32_t& startColumn, uint32_t& endLine, uint32_t& endColumn) const;
    // The block's columns on `line`, where `rowEnd` stands for "to the end":
    // the window's right edge when drawing, the line's length when copying.
    void GetExtent(uint32_t line, uint32_t rowEnd, uint32_t& first, uint32_t& last) const;

    View* view_ = nullptr;  // whose view position is the block's other end
    BlockKind kind_ = BlockKind::None;
    uint32_t anchorLine_ = 0;
    uint32_t anchorColumn_ = 0;  // display column
};
