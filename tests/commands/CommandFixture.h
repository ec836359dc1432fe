#pragma once
// An editor buffer in miniature for command tests: a real Buffer, Cursor,
// View, Mark and ScreenCursor drawing into a headless terminal, with a
// history to run commands through and a scrap with its kind. It stands in
// for both the editor buffer (CommandTarget) and the editor (ScrapOwner).
//
// Texts are written with '\n' for a terminated line; "ab|c" marks the caret
// (a character index, turned into the display column).

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

#include "commands/Command.h"
#include "commands/CommandHistory.h"
#include "commands/CommandTarget.h"
#include "commands/ScrapOwner.h"
#include "console/Console.h"
#include "console/Display.h"
#include "console/HeadlessTerminal.h"
#include "console/ScreenCursor.h"
#include "console/Terminal.h"
#include "text/Buffer.h"
#include "text/ByteStream.h"
#include "text/Cursor.h"
#include "text/Paragraph.h"
#include "views/Mark.h"
#include "views/View.h"
#include "support/Marked.h"

namespace commandtest {

// The headless console, installed for as long as it lives. Its size leaves
// room for the 49-column message field; the text window itself is smaller.
class ConsoleSession {
public:
    ConsoleSession() : terminal_(64, 12) {
        SetTerminal(&terminal_);
        ConsoleOpen();
    }
    ~ConsoleSession() {
        ConsoleClose();
        SetTerminal(nullptr);
    }
    HeadlessTerminal& GetTerminal() { return terminal_; }

private:
    HeadlessTerminal terminal_;
};

struct Options {
    uint32_t tabWidth = 4;
    bool useTabs = false;
    bool expandTabs = true;
    bool autoIndent = true;
};

// The text as the bytes a paragraph list stands for: CR LF after every
// terminated line.
inline std::string Bytes(const Buffer& text) {
    std::string bytes;
    for (uint32_t i = 0; i < text.GetCount(); ++i) {
        const Paragraph& line = text.GetParagraph(i);
        if (line.GetLength() > 0)
            bytes.append(line.Data(), line.GetLength());
        if (line.GetLineEnd() != 0)
            bytes += "\r\n";
    }
    return bytes;
}

// The bytes Buffer::Write puts into a file.
inline std::string WrittenBytes(Buffer& text) {
    const int fd = memfd_create("k-command-test", 0);
    if (fd < 0)
        return "<memfd failed>";
    {
        OutputStream stream(fd);
        text.Write(stream);
        stream.Flush();
    }
    std::string bytes;
    lseek(fd, 0, SEEK_SET);
    char block[4096];
    ssize_t n;
    while ((n = read(fd, block, sizeof block)) > 0)
        bytes.append(block, static_cast<size_t>(n));
    close(fd);
    return bytes;
}

// '\n' for every terminated line: what tests compare against.
inline std::string Readable(const Buffer& text) {
    std::string out;
    for (uint32_t i = 0; i < text.GetCount(); ++i) {
        const Paragraph& line = text.GetParagraph(i);
        if (line.GetLength() > 0)
            out.append(line.Data(), line.GetLength());
        if (line.GetLineEnd() != 0)
            out += '\n';
    }
    return out;
}

class EditSession : public CommandTarget, public ScrapOwner {
public:
    static constexpr uint32_t Width = 16;
    static constexpr uint32_t Height = 6;

    explicit EditSession(const std::string& marked, Options options = {}) : cursor_(text_) {
        const support::Marked decoded = support::Unmark(marked);
        const std::string& plain = decoded.text;
        text_.AppendText(plain.data(), static_cast<uint32_t>(plain.size()));
        if (text_.IsEmpty()) {
            Paragraph empty;
            text_.AppendParagraph(empty);
        }
        text_.SetModified(0);
        display_.SetArea(0, 0, static_cast<int>(Width), static_cast<int>(Height));
        view_.Set(Width, Height, 0, 0);
        view_.Associate(text_);
        view_.Associate(cursor_);
        view_.Associate(screenCursor_);
        view_.Associate(display_);
        SetOptions(options);
        const support::Position caret = decoded.caret.value_or(support::Position{});
        view_.MoveTo(caret.line, cursor_.IndexToColumn(caret.line, caret.column));
    }

    ~EditSession() override {
        history_.Clear();
        if (view_.HasMark())
            view_.Unassociate(mark_);
        view_.Unassociate(display_);
        view_.Unassociate(screenCursor_);
        view_.Unassociate(cursor_);
        view_.Unassociate(text_);
    }

    void SetOptions(const Options& options) {
        options_ = options;
        view_.SetOptions(options.tabWidth, options.useTabs, options.expandTabs, options.autoIndent);
    }

    // CommandTarget.
    View& GetView() override { return view_; }
    Buffer& GetText() override { return text_; }
    Cursor& GetCursor() override { return cursor_; }
    Mark& GetMark() override { return mark_; }

    // ScrapOwner.
    Buffer& GetScrap() override { return scrap_; }
    BlockKind GetScrapType() const override { return scrapKind_; }
    void SetScrapType(BlockKind kind) override { scrapKind_ = kind; }

    // Fills the scrap as a block copy would: lines split at '\n', a final
    // '\n' ending the last line (no empty line after it); "" leaves it empty.
    void SetScrap(const std::string& text, BlockKind kind) {
        scrap_.Clear();
        size_t start = 0;
        while (start < text.size()) {
            const size_t end = text.find('\n', start);
            Paragraph line;
            const size_t stop = end == std::string::npos ? text.size() : end;
            line.SetText(text.data() + start, static_cast<uint32_t>(stop - start));
            line.SetLineEnd(end == std::string::npos ? 0 : 1);
            scrap_.AppendParagraph(line);
            start = stop + 1;
        }
        scrapKind_ = kind;
    }

    // Runs a command through the history as the editor buffer does: one
    // that fails is deleted. Returns what the history said.
    bool Run(std::unique_ptr<Command> command) { return history_.Execute(std::move(command)); }
    template <typename C, typename... Args>
    bool Run(Args&&... args) {
        return Run(std::make_unique<C>(*this, std::forward<Args>(args)...));
    }
    bool Undo() { return history_.Undo(); }
    bool Redo() { return history_.Redo(); }

    void MoveTo(uint32_t line, uint32_t column) { view_.MoveTo(line, column); }
    void Position(uint32_t& line, uint32_t& column) const { view_.GetPosition(line, column); }
    std::string Text() const { return Readable(text_); }
    // The scrap in the notation of SetScrap; an unterminated line that is not
    // the last is followed by '|'.
    std::string ScrapText() const {
        std::string out;
        for (uint32_t i = 0; i < scrap_.GetCount(); ++i) {
            const Paragraph& line = scrap_.GetParagraph(i);
            if (line.GetLength() > 0)
                out.append(line.Data(), line.GetLength());
            if (line.GetLineEnd() != 0)
                out += '\n';
            else if (i + 1 < scrap_.GetCount())
                out += '|';
        }
        return out;
    }
    bool Modified() const { return text_.IsModified() != 0; }
    const Options& GetOptions() const { return options_; }
    CommandHistory& History() { return history_; }

private:
    Options options_;
    Buffer text_;
    Cursor cursor_;
    ScreenCursor screenCursor_;
    Display display_;
    View view_;
    Mark mark_;
    Buffer scrap_;
    BlockKind scrapKind_ = BlockKind::None;
    CommandHistory history_;  // last: its commands go before the objects they use
};

}  // namespace commandtest
