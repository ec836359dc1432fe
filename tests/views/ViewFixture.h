#pragma once
// A View wired the way an editor buffer wires it, on an 80 by 25 headless
// console: the text window is rows 0 to 23, the status field the last 30
// columns of row 24. Tests load a text, run view operations and check the
// text, the positions and the screen cells; a failed screen check prints the
// whole grid as text rows with their attributes.
//
// Texts are written with the caret marked as '|' (the Cursor's character
// index on its line). Lines are separated by '\n'; every line but the last
// is terminated.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "console/Console.h"
#include "console/Display.h"
#include "console/HeadlessTerminal.h"
#include "console/ScreenCursor.h"
#include "console/Terminal.h"
#include "text/Buffer.h"
#include "text/Cursor.h"
#include "text/Paragraph.h"
#include "views/Mark.h"
#include "views/StatusView.h"
#include "views/View.h"
#include "support/Marked.h"

// A view position or a text position: line and display column.
using Pos = support::Position;

// The lines of a buffer joined with '\n' (line ends are not shown otherwise).
inline std::string BufferText(const Buffer& buffer) {
    std::string text;
    for (uint32_t i = 0; i < buffer.GetCount(); ++i) {
        const Paragraph& paragraph = buffer.GetParagraph(i);
        if (i > 0)
            text += '\n';
        text.append(paragraph.Data() ? paragraph.Data() : "", paragraph.GetLength());
    }
    return text;
}

// Replaces the whole of `buffer` by `text`, not modified afterwards.
inline void FillBuffer(Buffer& buffer, std::string_view text) {
    buffer.Clear();
    buffer.AppendText(text.data(), static_cast<uint32_t>(text.size()));
    buffer.SetModified(0);
}

class ViewFixture : public ::testing::Test {
protected:
    static constexpr int ScreenWidth = 80;
    static constexpr int ScreenHeight = 25;
    static constexpr uint32_t WindowHeight = ScreenHeight - 1;

    ViewFixture() : terminal_(InstallTerminal()), cursor_(text_) {
        display_.SetArea(0, 0, ScreenWidth, ScreenHeight - 1);
        status_.Set(ScreenWidth - 30, ScreenHeight - 1, 30, 1);
        FillBuffer(text_, "");
        view_.Set(ScreenWidth, WindowHeight, 0, 0);
        view_.Associate(status_);
        view_.Associate(text_);
        view_.Associate(cursor_);
        view_.Associate(screenCursor_);
        view_.Associate(display_);
        status_.Associate(display_);
        view_.SetOptions(4, false, true, true);
    }

    ~ViewFixture() override {
        if (view_.GetMark())
            view_.Unassociate(*view_.GetMark());
        status_.Unassociate(display_);
        view_.Unassociate(display_);
        view_.Unassociate(screenCursor_);
        view_.Unassociate(cursor_);
        view_.Unassociate(text_);
        view_.Unassociate(status_);
        ConsoleClose();
        SetTerminal(nullptr);
    }

    // Tab width, tab characters, expanded tabs, auto indent; set before Load
    // when the caret marker stands behind a tab.
    void Options(uint32_t tabWidth, bool useTabs, bool expandTabs, bool autoIndent = true) {
        view_.SetOptions(tabWidth, useTabs, expandTabs, autoIndent);
    }

    // Loads a marked text into a window at the top left, puts the caret on
    // the '|' (or at the start), then draws everything.
    void Load(std::string_view marked) {
        const support::Marked decoded = support::Unmark(marked);
        const support::Position caret = decoded.caret.value_or(support::Position{});
        FillBuffer(text_, decoded.text);
        cursor_.SetPosition(0, 0);
        view_.SetLeftColumn(0);
        view_.SetTopLine(0);
        view_.SetWindowPosition(0, 0);
        uint32_t column = cursor_.IndexToColumn(caret.line, caret.column);
        view_.MoveTo(caret.line, column);
        view_.DrawAll();
        view_.UpdateStatus();
    }

    // A text of `count` lines "line 0", "line 1", ...
    static std::string NumberedLines(uint32_t count) {
        std::string text;
        for (uint32_t i = 0; i < count; ++i) {
            if (i > 0)
                text += '\n';
            text += "line " + std::to_string(i);
        }
        return text;
    }

    std::string Text() const { return BufferText(text_); }

    // The text with '|' at the Cursor.
    std::string State() const {
        std::string text;
        for (uint32_t i = 0; i < text_.GetCount(); ++i) {
            const Paragraph& paragraph = text_.GetParagraph(i);
            if (i > 0)
                text += '\n';
            std::string line(paragraph.Data() ? paragraph.Data() : "", paragraph.GetLength());
            if (i == cursor_.GetLine())
                line.insert(std::min<size_t>(cursor_.GetIndex(), line.size()), "|");
            text += line;
        }
        return text;
    }

    Pos ViewPos() const {
        Pos pos;
        view_.GetPosition(pos.line, pos.column);
        return pos;
    }
    Pos CursorPos() const { return {cursor_.GetLine(), cursor_.GetColumn()}; }
    Pos WindowPos() const {
        int row = 0;
        int column = 0;
        view_.GetWindowPosition(row, column);
        return {static_cast<uint32_t>(row), static_cast<uint32_t>(column)};
    }
    Pos Origin() const { return {view_.GetTopLine(), view_.GetLeftColumn()}; }

    // Screen row `y` as bytes, trailing blanks dropped.
    std::string Row(int y) const {
        std::string row = terminal_->Row(y);
        row.erase(row.find_last_not_of(' ') + 1);
        return row;
    }

    // Attributes of row `y`, one letter a cell: '.' normal, 'B' block,
    // 'H' highlight, '?' anything else; trailing '.' dropped.
    std::string Attributes(int y) const {
        std::string letters;
        for (uint16_t attribute : terminal_->RowAttributes(y)) {
            if (attribute == NormalAttributeValue())
                letters += '.';
            else if (attribute == BlockAttributeValue())
                letters += 'B';
            else if (attribute == HighlightAttributeValue())
                letters += 'H';
            else
                letters += '?';
        }
        letters.erase(letters.find_last_not_of('.') + 1);
        return letters;
    }

    // Every row with its number, its characters and, under it when not all
    // normal, its attributes.
    std::string Screen() const {
        std::string screen = "\n";
        for (int y = 0; y < ScreenHeight; ++y) {
            char number[8];
            std::snprintf(number, sizeof number, "%2d |", y);
            screen += number + Row(y) + "\n";
            std::string attributes = Attributes(y);
            if (!attributes.empty())
                screen += "   |" + attributes + "\n";
        }
        return screen;
    }

    // Row `y` holds `characters` (trailing blanks ignored) and, when given,
    // `attributes` in the letters of Attributes.
    ::testing::AssertionResult RowIs(int y, std::string_view characters, std::string_view attributes = "*") const {
        std::string row = Row(y);
        std::string attrs = Attributes(y);
        if (row != characters)
            return ::testing::AssertionFailure()
                   << "row " << y << " is \"" << row << "\", expected \"" << characters << "\"" << Screen();
        if (attributes != "*" && attrs != attributes)
            return ::testing::AssertionFailure() << "row " << y << " attributes are \"" << attrs << "\", expected \""
                                                 << attributes << "\"" << Screen();
        return ::testing::AssertionSuccess();
    }

    // Every window row shows its text line as the window's origin and the tab
    // options say (tabs expanded here independently of the view's code).
    ::testing::AssertionResult ScreenMatchesText() const {
        for (uint32_t row = 0; row < WindowHeight; ++row) {
            uint32_t line = view_.GetTopLine() + row;
            std::string shown;
            if (line < text_.GetCount()) {
                const Paragraph& paragraph = text_.GetParagraph(line);
                std::string expanded;
                for (uint32_t i = 0; i < paragraph.GetLength(); ++i) {
                    char c = paragraph.GetChar(i);
                    if (c == '\t' && view_.GetExpandTabs())
                        expanded.append(view_.GetTabWidth() - expanded.size() % view_.GetTabWidth(), ' ');
                    else
                        expanded += c;
                }
                if (expanded.size() > view_.GetLeftColumn())
                    shown = expanded.substr(view_.GetLeftColumn(), ScreenWidth);
            }
            shown.erase(shown.find_last_not_of(' ') + 1);
            if (Row(static_cast<int>(row)) != shown)
                return ::testing::AssertionFailure() << "row " << row << " is \"" << Row(static_cast<int>(row))
                                                     << "\", expected \"" << shown << "\"" << Screen();
        }
        return ::testing::AssertionSuccess();
    }

    // The status field: the last 30 columns of the bottom row, trimmed.
    std::string Status() const {
        std::string row = terminal_->Row(ScreenHeight - 1).substr(ScreenWidth - 30);
        row.erase(row.find_last_not_of(' ') + 1);
        return row;
    }

    static std::unique_ptr<HeadlessTerminal> InstallTerminal() {
        auto terminal = std::make_unique<HeadlessTerminal>(ScreenWidth, ScreenHeight, 0x07);
        SetTerminal(terminal.get());
        ConsoleOpen();
        ClearScreen();
        return terminal;
    }

    std::unique_ptr<HeadlessTerminal> terminal_;  // installed before anything draws
    Buffer text_;
    Cursor cursor_;
    ScreenCursor screenCursor_;
    Display display_;
    StatusView status_;
    View view_;
};
