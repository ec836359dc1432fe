// The View's edits at the caret: filling the text out to the view position,
// typing in insert and overwrite mode, deletion, Backspace, new lines with
// automatic indentation, the Tab key, shifting a block's indentation, and
// deleting lines. The fill counts they return let a command undo the filling
// one unit (a line, a blank or a tab) per Backspace with join.

#include <algorithm>

#include "text/Buffer.h"
#include "text/Cursor.h"
#include "text/Paragraph.h"
#include "views/Mark.h"
#include "views/View.h"

uint32_t View::AddLinesToCursor() {
    uint32_t line = 0;
    uint32_t column = 0;
    GetPosition(line, column);
    uint32_t count = LineCount();
    if (line < count)
        return 0;
    uint32_t added = line - count + 1;
    cursor_->MoveToBufferEnd();
    for (uint32_t i = 0; i < added; ++i)
        cursor_->SplitLine();
    return added;
}

uint32_t View::PadToCursor() {
    uint32_t line = 0;
    uint32_t viewColumn = 0;
    GetPosition(line, viewColumn);
    uint32_t column = cursor_->GetColumn();
    if (viewColumn <= column)
        return 0;

    uint32_t gap = viewColumn - column;
    uint32_t count = 0;
    // Tab characters reach tab stops only when tabs are expanded; otherwise
    // each is one column and the gap is filled with blanks.
    if (useTabs_ && expandTabs_) {
        // First a tab up to the next stop, then whole tab widths, then blanks.
        uint32_t base = column;
        if (column % tabWidth_ != 0) {
            uint32_t stop = column - column % tabWidth_ + tabWidth_;
            if (stop <= viewColumn) {
                cursor_->InsertChar('\t');
                cursor_->SetPosition(line, stop);
                count = 1;
                gap = viewColumn - stop;
            }
            base = stop;
        }
        uint32_t tabs = gap / tabWidth_;
        for (uint32_t i = 1; i <= tabs; ++i) {
            cursor_->InsertChar('\t');
            cursor_->SetPosition(line, base + tabWidth_ * i);
        }
        count += tabs;
        gap %= tabWidth_;
    }
    for (uint32_t i = 0; i < gap; ++i) {
        cursor_->InsertChar(' ');
        cursor_->MoveRight();
    }
    return count + gap;
}

uint32_t View::FillToCursor() {
    uint32_t lines = AddLinesToCursor();
    return lines + PadToCursor();
}

uint32_t View::InsertChar(std::string_view character, bool advance) {
    uint32_t filled = FillToCursor();
    const uint32_t line = cursor_->GetLine();
    const uint32_t end = cursor_->GetIndex() + static_cast<uint32_t>(character.size());
    if (insertMode_ || cursor_->IsLineEnd()) {
        cursor_->InsertCharacter(character);
    } else {
        bool overTab = cursor_->GetChar() == '\t';
        cursor_->ReplaceCharacter(character);
        if (overTab) {
            // The tab's span is gone: the Cursor's column may now lie past
            // the character it stands on, or past the line's end.
            uint32_t line = 0;
            uint32_t column = 0;
            GetPosition(line, column);
            cursor_->SetColumn(std::min(column, cursor_->GetCurrentLineWidth()));
        }
    }
    DrawCurrentLine();
    if (mark_)
        DrawAllAttributes();
    if (advance && (character.size() != 1 || static_cast<unsigned char>(character[0]) >= 0x80)) {
        // Past the character by its bytes: it may be wide, or a mark that
        // joined the character before it and takes no column of its own.
        cursor_->SetPosition(line, cursor_->IndexToColumn(line, end));
        if (ShowPosition(line, cursor_->GetColumn()))
            DrawAll();
        else if (mark_)
            DrawAllAttributes();
        UpdateStatus();
    } else if (advance) {
        CursorRight();
    } else {
        UpdateStatus();
    }
    return filled;
}

uint32_t View::DeleteChar(std::string& character, bool pad) {
    if (cursor_->IsBufferEnd()) {
        character.clear();
        return 0;
    }
    uint32_t padded = pad ? PadToCursor() : 0;
    uint32_t line = 0;
    uint32_t column = 0;
    GetPosition(line, column);
    int row = 0;
    int windowColumn = 0;
    GetWindowPosition(row, windowColumn);

    character = GetCurrentCharacter();
    cursor_->DeleteChar();
    if (character == "\t") {
        // Inside a tab's span the Cursor fell back to where the tab began.
        if (ShowPosition(line, cursor_->GetColumn()) || mark_)
            DrawAll();
        else
            DrawLine(row);
    } else if (character == "\n" || mark_) {
        DrawAll();
    } else {
        DrawLine(row);
    }
    UpdateStatus();
    return padded;
}

uint32_t View::Delete() {
    std::string character;
    return DeleteChar(character, true);
}

std::string View::Backspace(bool join) {
    uint32_t line = 0;
    uint32_t column = 0;
    GetPosition(line, column);
    if (column == 0 && !join)
        return std::string();
    if (cursor_->IsBufferStart())
        return std::string();
    // At column 0 below the text there is neither a character nor a line
    // end to take, nor a column to move to.
    if (column == 0 && line >= LineCount())
        return std::string();

    std::string character;
    if (!IsBeyondText()) {
        cursor_->MoveLeft();
        character = GetCurrentCharacter();
        cursor_->DeleteChar();
    }
    int row = 0;
    int windowColumn = 0;
    GetWindowPosition(row, windowColumn);
    if (character == "\t") {
        if (ShowPosition(line, cursor_->GetColumn()) || mark_)
            DrawAll();
        else
            DrawLine(row);
    } else if (character == "\n") {
        ShowPosition(line - 1, cursor_->GetColumn());
        DrawAll();
    } else if (!character.empty() && cursor_->GetColumn() + 1 < column) {
        // A wide character went: the caret moves back over both columns.
        if (ShowPosition(line, cursor_->GetColumn()) || mark_)
            DrawAll();
        else
            DrawLine(row);
    } else if (windowColumn > 0) {
        SetWindowPosition(row, windowColumn - 1);
        if (mark_)
            DrawAll();
        else
            DrawLine(row);
    } else {
        ScrollLeft();
        ShowPosition(line, column - 1);
    }
    UpdateStatus();
    return character;
}

uint32_t View::NewLine(bool noIndent) {
    uint32_t line = 0;
    uint32_t column = 0;
    GetPosition(line, column);
    uint32_t count = AddLinesToCursor();

    uint32_t length = cursor_->GetCurrentLineWidth();
    uint32_t indent = autoIndent_ && !noIndent ? GetIndent() : 0;
    if (insertMode_) {
        cursor_->SplitLine();
        if (autoIndent_ && indent > 0 && column < length) {
            uint32_t blanks = std::min(column, indent);
            for (uint32_t i = 0; i < blanks; ++i)
                cursor_->InsertChar(' ');
            count += blanks;
        }
    } else {
        cursor_->MoveToNextLineStart();
    }

    if (cursor_->GetLine() != line + 1) {
        // Overwrite mode on the last line: the caret goes below the text, and
        // the Cursor stays at the end of the text.
        cursor_->MoveToBufferEnd();
    } else if (indent >= cursor_->GetCurrentLineWidth()) {
        cursor_->MoveToLineEnd();
    } else {
        cursor_->SetColumn(indent);
    }
    if (indent < width_)
        leftColumn_ = 0;
    ShowPosition(line + 1, indent);
    DrawAll();
    UpdateStatus();
    return count;
}

uint32_t View::Tab() {
    uint32_t line = 0;
    uint32_t column = 0;
    GetPosition(line, column);
    uint32_t distance = tabWidth_ - column % tabWidth_;
    uint32_t count = 0;

    if (useTabs_) {
        // A caret on a tab character moves over it.
        if (GetCurrentChar() != '\t') {
            count = FillToCursor() + 1;
            cursor_->InsertChar('\t');
        }
        // An unexpanded tab is one column wide: the caret goes just past it
        // rather than on over the text behind it.
        if (!expandTabs_)
            distance = 1;
        if (MoveTo(line, column + distance))
            DrawAll();
        else if (mark_)
            DrawAllAttributes();
        else
            DrawCurrentLine();
        UpdateStatus();
        return count;
    }
    for (uint32_t i = 0; i < distance; ++i)
        count += 1 + InsertChar(' ', true);
    return count;
}

void View::ShiftBlock(bool right) {
    if (!mark_)
        return;
    uint32_t first = 0;
    uint32_t last = 0;
    mark_->GetLineRange(first, last);
    uint32_t viewLine = 0;
    uint32_t viewColumn = 0;
    GetPosition(viewLine, viewColumn);

    uint32_t count = LineCount();
    for (uint32_t line = first; line <= last && line < count; ++line) {
        cursor_->SetPosition(line, 0);
        uint32_t indent = GetIndent();
        // Empty lines and lines of blanks only are left alone.
        if (cursor_->IsLineEnd())
            continue;
        char firstChar = cursor_->GetChar();
        if (indent == 0 && (firstChar == ' ' || firstChar == '\t'))
            continue;
        if (right) {
            cursor_->SetPosition(line, indent);
            if (useTabs_) {
                cursor_->InsertChar('\t');
            } else {
                for (uint32_t i = tabWidth_ - indent % tabWidth_; i > 0; --i)
                    cursor_->InsertChar(' ');
            }
        } else {
            if (indent == 0)
                continue;
            uint32_t target = indent % tabWidth_ == 0 ? indent - tabWidth_ : indent / tabWidth_ * tabWidth_;
            do {
                cursor_->SetPosition(line, indent - 1);
                cursor_->DeleteChar();
                cursor_->SetPosition(line, 0);
                indent = GetIndent();
            } while (indent > target);
        }
    }
    MoveTo(viewLine, viewColumn);
    DrawAll();
    UpdateStatus();
}

uint32_t View::GetIndent() const {
    // Walks the characters rather than asking for each display column, so
    // that a long run of blanks costs one pass.
    const Paragraph& paragraph = cursor_->GetParagraph();
    const char* text = paragraph.Data();
    uint32_t length = paragraph.GetLength();
    uint32_t column = 0;
    for (uint32_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c != ' ' && c != '\t')
            return column;
        if (c == '\t' && expandTabs_)
            column += tabWidth_ - column % tabWidth_;
        else
            ++column;
    }
    return 0;
}

bool View::DeleteLine(Paragraph* save) {
    uint32_t line = 0;
    uint32_t column = 0;
    GetPosition(line, column);
    if (line >= LineCount() || LineCount() == 1)
        return false;
    if (save)
        *save = cursor_->GetParagraph();
    cursor_->DeleteLine();
    if (column > cursor_->GetColumn())
        cursor_->SetPosition(line, column);
    // The line that moved up may hold a wide character under the caret: the
    // caret goes onto its first half, where the Cursor stands.
    const uint32_t caret = CaretColumn(column);
    if (caret != column && caret >= leftColumn_) {
        int row = 0;
        int windowColumn = 0;
        GetWindowPosition(row, windowColumn);
        SetWindowPosition(row, static_cast<int>(caret - leftColumn_));
    }
    DrawAll();
    UpdateStatus();
    return true;
}

bool View::DeleteToEndOfLine(Paragraph* save) {
    if (cursor_->IsBufferEnd() || cursor_->IsLineEnd())
        return false;
    uint32_t column = cursor_->GetColumn();
    uint32_t length = cursor_->GetCurrentLineWidth();
    if (save)
        cursor_->CopyColumns(*save, column, length - 1);
    cursor_->DeleteText(column, UINT32_MAX);
    // From inside a tab's span the whole tab went; the Cursor must not stay
    // right of the shortened line's end.
    if (cursor_->GetColumn() > cursor_->GetCurrentLineWidth())
        cursor_->MoveToLineEnd();
    DrawCurrentLine();
    UpdateStatus();
    return true;
}

void View::Replace(const char* pattern, uint32_t length, const char* replacement, uint32_t replacementLength) {
    cursor_->Replace(pattern, length, replacement, replacementLength, cursor_->GetLine(), cursor_->GetColumn());
    DrawCurrentLine();
    UpdateStatus();
}
