// The View's block and scrap operations: starting and ending a marked block,
// moving text between the text and the scrap, deleting blocks, and writing
// the buffer or the marked block to a file.

#include <cerrno>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "console/Display.h"
#include "platform/Exception.h"
#include "platform/FailureReason.h"
#include "platform/SafeSave.h"
#include "text/Buffer.h"
#include "text/CodePage.h"
#include "text/ByteStream.h"
#include "text/Cursor.h"
#include "text/Paragraph.h"
#include "views/Mark.h"
#include "views/View.h"

namespace {

void ShowMessage(Display* display, const char* text) {
    if (display)
        display->ShowMessage(text);
}

// Writes `text` to the file `path` without ever destroying the file's old
// contents on failure. True when the whole text reached the file; otherwise
// `outcome` tells why and what is left.
bool WriteBufferToFile(Buffer& text, const std::string& path, SaveOutcome* outcome) {
    return SaveFileSafely(
        path,
        [&text](int fd) {
            OutputStream stream(fd);
            try {
                text.Write(stream);
            } catch (const FileException&) {
                return false;
            }
            return stream.Flush();
        },
        outcome);
}

// A text held for a file in an 8-bit code page, in that page, or null for a
// UTF-8 file. When a character has no byte in the page, `message` says which
// line cannot be written and the file must be left as it is.
std::unique_ptr<Buffer> InFilePage(const Buffer& text, std::string& message) {
    if (text.GetCodePage() == 0)
        return nullptr;
    std::unique_ptr<CodePage> page = CodePage::Open(text.GetCodePage());
    if (page == nullptr)
        return nullptr;
    auto encoded = std::make_unique<Buffer>();
    uint32_t line = 0;
    if (!EncodeBuffer(text, *page, *encoded, line))
        message = PageFailureMessage(line, text.GetCodePage());
    return encoded;
}

// WriteBufferToFile through the text's code page; false with the message
// shown when the page cannot hold the text.
bool WriteInFilePage(Buffer& text, const std::string& path, Display* display, bool& shown, SaveOutcome* outcome) {
    std::string message;
    std::unique_ptr<Buffer> encoded;
    try {
        encoded = InFilePage(text, message);
    } catch (const std::bad_alloc&) {
        throw MemoryException("View::Write");
    }
    shown = !message.empty();
    if (shown) {
        ShowMessage(display, message.c_str());
        return false;
    }
    return WriteBufferToFile(encoded ? *encoded : text, path, outcome);
}

// "Write successful.", or "Write failed!" followed by the system's reason
// (and the kept copy of the new text, if any).
void ShowWriteResult(Display* display, bool written, const SaveOutcome& outcome) {
    if (written)
        ShowMessage(display, "Write successful.");
    else
        ShowMessage(display, SaveFailureMessage(outcome).c_str());
}

// Deletes the marked block, puts the caret where the block began and ends it.
void RemoveBlock(View& view, Mark& mark) {
    uint32_t first = 0, last = 0;
    mark.GetLineRange(first, last);
    uint32_t startColumn = 0, lastColumn = 0;
    mark.GetLineExtent(first, startColumn, lastColumn);
    mark.Delete();
    view.MoveTo(first, startColumn);
    mark.SetType(BlockKind::None);
    view.Unassociate(mark);
    view.DrawAll();
    view.UpdateStatus();
}

// Gives scrap lines the line ends of the text they are pasted into for the
// time of a paste and gives them their own back afterwards: pasting does not
// change the scrap.
class TemporaryLineEnds {
public:
    // Every terminated line of the scrap takes `lineEnd`, the text's style.
    TemporaryLineEnds(Buffer& scrap, int lineEnd) : scrap_(scrap), lineEnd_(lineEnd) {
        for (uint32_t line = 0; line < scrap_.GetCount(); ++line) {
            if (scrap_.GetParagraph(line).GetLineEnd() != LineEndNone)
                Set(line);
        }
    }
    TemporaryLineEnds(const TemporaryLineEnds&) = delete;
    TemporaryLineEnds& operator=(const TemporaryLineEnds&) = delete;
    ~TemporaryLineEnds() {
        for (const Saved& saved : saved_)
            scrap_.GetParagraph(saved.line).SetLineEnd(saved.lineEnd);
    }

    void Terminate(uint32_t line) {
        if (scrap_.GetParagraph(line).GetLineEnd() == LineEndNone)
            Set(line);
    }

    // A block copied from the text's unterminated last line down into the
    // rows below the text holds that line unterminated with lines after it;
    // inserted as it is, the text would have a line that the file does not
    // end, and the line after it would be lost when the text is written.
    void TerminateInnerLines() {
        for (uint32_t line = 0; line + 1 < scrap_.GetCount(); ++line)
            Terminate(line);
    }

private:
    struct Saved {
        uint32_t line;
        int lineEnd;
    };

    void Set(uint32_t line) {
        Paragraph& paragraph = scrap_.GetParagraph(line);
        if (paragraph.GetLineEnd() == lineEnd_)
            return;
        saved_.push_back(Saved{line, paragraph.GetLineEnd()});
        paragraph.SetLineEnd(lineEnd_);
    }

    Buffer& scrap_;
    int lineEnd_;
    std::vector<Saved> saved_;
};

}  // namespace

void View::ToggleMark(Mark& mark, BlockKind kind) {
    if (HasMark()) {
        Unassociate(mark);
        mark.SetType(BlockKind::None);
    } else {
        uint32_t line = 0, column = 0;
        GetPosition(line, column);
        mark.SetType(kind);
        mark.SetAnchor(line, column);
        Associate(mark);
    }
    DrawAll();
}

void View::CutBlock(Buffer& scrap) {
    if (!HasMark())
        return;
    scrap.Clear();
    mark_->CopyTo(scrap);
    RemoveBlock(*this, *mark_);
    ShowMessage(display_, "Block deleted to scrap.");
}

void View::CutLine(Buffer& scrap) {
    scrap.Clear();
    uint32_t line = 0, column = 0;
    GetPosition(line, column);
    if (line < buffer_->GetCount()) {
        scrap.AppendParagraph(cursor_->GetParagraph());
        DeleteLine(nullptr);
    }
    ShowMessage(display_, "Line cut to scrap.");
}

void View::CopyBlock(Buffer& scrap) {
    if (!HasMark())
        return;
    Mark& mark = *mark_;
    scrap.Clear();
    mark.CopyTo(scrap);
    mark.SetType(BlockKind::None);
    Unassociate(mark);
    DrawAll();
    ShowMessage(display_, "Block copied to scrap.");
}

void View::CopyLine(Buffer& scrap) {
    scrap.Clear();
    scrap.AppendParagraph(cursor_->GetParagraph());
    ShowMessage(display_, "Line copied to scrap.");
}

uint32_t View::Paste(Buffer& scrap, BlockKind kind) {
    if (scrap.IsEmpty()) {
        ShowMessage(display_, "No scrap to insert.");
        return 0;
    }
    ShowMessage(display_, "Inserting scrap...");
    uint32_t count = 0;
    uint32_t lineCount = scrap.GetCount();
    switch (kind) {
    case BlockKind::Characters: {
        count = FillToCursor();
        uint32_t line = 0, column = 0;
        GetPosition(line, column);
        TemporaryLineEnds lineEnds(scrap, buffer_->GetNewLineEnd());
        lineEnds.TerminateInnerLines();
        uint32_t startIndex = cursor_->GetIndex();
        cursor_->InsertBuffer(scrap);
        // The caret goes to the end of the inserted text, measured where it
        // now stands: on one line a tab in it may be narrower than it would
        // be at column 0.
        uint32_t lastLength = scrap.GetParagraph(lineCount - 1).GetLength();
        if (lineCount > 1)
            MoveTo(line + lineCount - 1, cursor_->IndexToColumn(line + lineCount - 1, lastLength));
        else
            MoveTo(line, cursor_->IndexToColumn(line, startIndex + lastLength));
        UpdateStatus();
        break;
    }
    case BlockKind::Lines: {
        count = AddLinesToCursor();
        uint32_t line = 0, column = 0;
        GetPosition(line, column);
        TemporaryLineEnds lineEnds(scrap, buffer_->GetNewLineEnd());
        lineEnds.TerminateInnerLines();
        // A line scrap taken from the text's last line carries no line end.
        // Inserted as it is, that line would be glued to the front of the
        // line it goes before, so it goes in as a terminated line; only an
        // empty last line (the one appended below the text, or all that is
        // left of a text) is simply taken over.
        const Paragraph& target = buffer_->GetParagraph(line);
        bool emptyLastLine = line + 1 == buffer_->GetCount() && target.GetLength() == 0 &&
                             target.GetLineEnd() == LineEndNone;
        if (!emptyLastLine)
            lineEnds.Terminate(lineCount - 1);
        buffer_->InsertBuffer(scrap, line, 0);
        MoveTo(line + lineCount, column);
        UpdateStatus();
        break;
    }
    case BlockKind::Columns: {
        uint32_t line = 0, column = 0;
        GetPosition(line, column);
        std::vector<char> characters;
        for (uint32_t i = 0; i < lineCount; ++i) {
            count = FillToCursor();
            Paragraph& source = scrap.GetParagraph(i);
            uint32_t length = source.GetLength();
            try {
                characters.resize(length);
            } catch (const std::bad_alloc&) {
                throw MemoryException("View::Paste");
            }
            if (length > 0)
                source.GetText(characters.data(), 0, length);
            for (char c : characters) {
                cursor_->InsertChar(c);
                // On past the character just inserted; stepping one column
                // right would stay inside an inserted tab, and the next
                // character would go in before it.
                cursor_->SetColumn(cursor_->IndexToColumn(cursor_->GetLine(), cursor_->GetIndex() + 1));
            }
            MoveTo(line + i + 1, column);
        }
        UpdateStatus();
        break;
    }
    case BlockKind::None: break;
    }
    DrawAll();
    ShowMessage(display_, "Scrap inserted.");
    return count;
}

void View::DeleteBlock() {
    if (!HasMark())
        return;
    RemoveBlock(*this, *mark_);
    ShowMessage(display_, "Block deleted.");
}

bool View::Write() {
    const char* name = buffer_->GetName();
    SaveOutcome outcome;
    bool refused = false;
    bool written = name && WriteInFilePage(*buffer_, name, display_, refused, &outcome);
    if (written)
        buffer_->SetModified(0);
    if (!refused)
        ShowWriteResult(display_, written, outcome);
    return written;
}

bool View::WriteMark(const std::string& fileName) {
    std::unique_ptr<Buffer> block;
    try {
        block = std::make_unique<Buffer>();
    } catch (const std::bad_alloc&) {
        throw MemoryException("View::WriteMark");
    }
    block->SetConvert(buffer_->GetConvert());
    block->SetCodePage(buffer_->GetCodePage());
    bool columns = mark_ && mark_->GetType() == BlockKind::Columns;
    CopyBlock(*block);
    if (columns) {
        // A column block's rows carry no line ends where they end inside
        // their lines; written as they are, the rows would run together.
        uint32_t count = block->GetCount();
        const int lineEnd = buffer_->GetNewLineEnd();
        for (uint32_t line = 0; line < count; ++line)
            block->GetParagraph(line).SetLineEnd(line + 1 < count ? lineEnd : LineEndNone);
    }
    SaveOutcome outcome;
    bool refused = false;
    bool written = WriteInFilePage(*block, fileName, display_, refused, &outcome);
    if (!refused)
        ShowWriteResult(display_, written, outcome);
    return written;
}
