#include "console/Console.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "console/Keyboard.h"
#include "console/ScreenCursor.h"
#include "console/ScreenGrid.h"
#include "console/Terminal.h"
#include "console/TtyTerminal.h"

namespace {

// The real terminal when ConsoleStartup opened it.
std::unique_ptr<TtyTerminal> ownTerminal;

// Written by ConsoleOpen and ConsoleResize.
int consoleWidth = 0;
int consoleHeight = 0;
uint16_t normalAttribute = 0x07;
uint16_t blockAttribute = 0x70;
uint16_t highlightAttribute = 0xF0;
// Attributes read back before a run is written; empty when it could not be had.
std::vector<uint16_t> scratchRow;
int initialCursorSize = 0;  // percent; 0 until ConsoleOpen read it
bool initialCursorVisible = true;

bool cursorHidden = false;  // the layer has hidden the cursor

std::function<void()> resizeHook;

// The scratch row follows the width; without it attributes are always written.
void SizeScratchRow() {
    try {
        scratchRow.assign(consoleWidth > 0 ? static_cast<size_t>(consoleWidth) : 0, 0);
    } catch (const std::bad_alloc&) {
        scratchRow.clear();
    }
}

// Taken by BeginScreen, given back by EndScreen.
struct SavedScreen {
    int width = 0;  // the screen's size when it was saved
    int height = 0;
    std::vector<char32_t> characters;
    std::vector<uint16_t> attributes;
};
std::unique_ptr<SavedScreen> savedScreen;  // null: nothing saved
int savedCursorX = 0;
int savedCursorY = 0;

}  // namespace

ConsoleOpenError::ConsoleOpenError(const std::string& function, int errorCode)
    : std::runtime_error(function + " failed, error code " + std::to_string(errorCode) + "."),
      function_(function),
      errorCode_(errorCode) {}

int ConsoleWidth() { return consoleWidth; }
int ConsoleHeight() { return consoleHeight; }

int MessageFieldWidth() {
    constexpr int full = 49;
    if (consoleWidth <= 0) {
        return full;
    }
    // A wider terminal gives the messages every column left of the status
    // field; up to 80 columns the field keeps its classic 49.
    if (consoleWidth > 80) {
        return consoleWidth - 30;
    }
    if (consoleWidth - 30 >= 1) {
        return std::min(full, consoleWidth - 30);
    }
    return std::min(full, consoleWidth);
}

int StatusFieldWidth() { return consoleWidth > 30 ? 30 : 0; }

int StatusFieldColumn() { return consoleWidth - StatusFieldWidth(); }

void SetResizeHook(std::function<void()> hook) { resizeHook = std::move(hook); }

void ConsoleResize() {
    Terminal* terminal = GetTerminal();
    if (terminal == nullptr) {
        return;
    }
    // The bottom line moves with the height: its message goes with it.
    std::u32string message;
    if (consoleWidth > 0 && consoleHeight > 0) {
        message.assign(static_cast<size_t>(std::min(MessageFieldWidth(), consoleWidth)), U' ');
        const int read = terminal->ReadCells(0, consoleHeight - 1, message.data(), static_cast<int>(message.size()));
        message.resize(static_cast<size_t>(std::max(read, 0)));
    }
    terminal->UpdateSize();
    consoleWidth = terminal->Width();
    consoleHeight = terminal->Height();
    SizeScratchRow();
    ClearScreen();
    int kept = std::min({static_cast<int>(message.size()), MessageFieldWidth(), consoleWidth});
    // A wide character cut at the new edge would leave half of it.
    if (kept > 0 && kept < static_cast<int>(message.size()) && message[kept] == CellWideTail)
        message[--kept] = U' ';
    if (kept > 0) {
        terminal->WriteCells(0, consoleHeight - 1, message.data(), kept);
    }
    if (resizeHook) {
        resizeHook();
    }
}

unsigned short NormalAttributeValue() { return normalAttribute; }
unsigned short BlockAttributeValue() { return blockAttribute; }
unsigned short HighlightAttributeValue() { return highlightAttribute; }

unsigned short DeriveBlockAttribute(unsigned short normal) {
    // Only the low byte's colour fields are exchanged; the high byte stays.
    return static_cast<unsigned short>((normal & 0xFF00) | ((normal & 0x0F) << 4) | ((normal & 0xF0) >> 4));
}

unsigned short DeriveHighlightAttribute(unsigned short normal) {
    return static_cast<unsigned short>((DeriveBlockAttribute(normal) & ~0x08) | 0x80);
}

void ConsoleOpen() {
    Terminal* terminal = GetTerminal();
    if (terminal == nullptr) {
        throw ConsoleOpenError("GetTerminal", ENOTTY);
    }
    consoleWidth = terminal->Width();
    consoleHeight = terminal->Height();

    normalAttribute = terminal->TextAttribute();
    blockAttribute = DeriveBlockAttribute(normalAttribute);
    highlightAttribute = DeriveHighlightAttribute(normalAttribute);

    SizeScratchRow();

    terminal->GetCursorInfo(initialCursorSize, initialCursorVisible);
    cursorHidden = false;
}

void ConsoleClose() {
    Terminal* terminal = GetTerminal();
    if (terminal != nullptr && initialCursorSize > 0) {
        terminal->SetCursorInfo(initialCursorSize, initialCursorVisible);
    }
    std::vector<uint16_t>().swap(scratchRow);
}

void ConsoleStartup(int codePage) {
    if (GetTerminal() == nullptr) {
        TerminalOpenError error;
        ownTerminal = TtyTerminal::Open(error, codePage);
        if (ownTerminal == nullptr) {
            throw ConsoleOpenError(error.function, error.error);
        }
        SetTerminal(ownTerminal.get());
    }
    ConsoleOpen();
    KeyboardOpen();
    // Ctrl+C and Ctrl+\ are keys of the editor, never a way out.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGQUIT, SIG_IGN);
}

void ConsoleShutdown() {
    KeyboardClose();
    ConsoleClose();
    if (ownTerminal != nullptr) {
        ownTerminal->Close();
        if (GetTerminal() == ownTerminal.get()) {
            SetTerminal(nullptr);
        }
        ownTerminal.reset();
    }
}

int BeginScreen() {
    Terminal* terminal = GetTerminal();
    if (terminal == nullptr) {
        return 1;
    }
    terminal->GetCursorPosition(savedCursorX, savedCursorY);
    console_detail::HideCursor();

    savedScreen.reset();
    const size_t cells = static_cast<size_t>(consoleWidth > 0 ? consoleWidth : 0) *
                         static_cast<size_t>(consoleHeight > 0 ? consoleHeight : 0);
    try {
        auto saved = std::make_unique<SavedScreen>();
        saved->width = consoleWidth;
        saved->height = consoleHeight;
        saved->characters.resize(cells);
        saved->attributes.resize(cells);
        savedScreen = std::move(saved);
    } catch (const std::bad_alloc&) {
        // EndScreen then leaves the cleared screen.
    }
    if (savedScreen != nullptr) {
        for (int row = 0; row < consoleHeight; ++row) {
            const size_t offset = static_cast<size_t>(row) * static_cast<size_t>(consoleWidth);
            terminal->ReadCells(0, row, savedScreen->characters.data() + offset, consoleWidth);
            terminal->ReadAttributes(0, row, savedScreen->attributes.data() + offset, consoleWidth);
        }
    }

    terminal->EnterScreen();
    ClearScreen();
    console_detail::ShowCursorShape(console_detail::CursorShape::Full);
    return 1;
}

void EndScreen() {
    Terminal* terminal = GetTerminal();
    if (terminal == nullptr) {
        return;
    }
    console_detail::HideCursor();
    ClearScreen();
    if (savedScreen != nullptr) {
        // The screen may have changed its size since it was saved: what
        // still fits goes back.
        const int width = std::min(savedScreen->width, consoleWidth);
        const int height = std::min(savedScreen->height, consoleHeight);
        for (int row = 0; row < height; ++row) {
            const size_t offset = static_cast<size_t>(row) * static_cast<size_t>(savedScreen->width);
            terminal->WriteCells(0, row, savedScreen->characters.data() + offset, width);
            terminal->WriteAttributes(0, row, savedScreen->attributes.data() + offset, width);
        }
        savedScreen.reset();
    }
    terminal->SetCursorPosition(savedCursorX, savedCursorY);
    console_detail::ShowCursorShape(console_detail::CursorShape::Quarter);
    terminal->LeaveScreen();
}

void ClearScreen() {
    Terminal* terminal = GetTerminal();
    if (terminal == nullptr) {
        return;
    }
    const int cells = consoleWidth * consoleHeight;
    terminal->FillCharacters(0, 0, ' ', cells);
    terminal->FillAttributes(0, 0, normalAttribute, cells);
}

void SetTitle(std::string_view text) {
    if (Terminal* terminal = GetTerminal()) {
        terminal->SetTitle(std::string(text));
    }
}

namespace console_detail {

void ShowCursorShape(CursorShape shape) {
    if (Terminal* terminal = GetTerminal()) {
        switch (shape) {
        case CursorShape::Hidden:
            terminal->SetCursorInfo(FullCursorSize, false);
            break;
        case CursorShape::Full:
            terminal->SetCursorInfo(FullCursorSize, true);
            break;
        case CursorShape::Quarter:
            terminal->SetCursorInfo(QuarterCursorSize, true);
            break;
        }
    }
    cursorHidden = false;
}

void HideCursor() {
    if (cursorHidden) {
        return;
    }
    if (Terminal* terminal = GetTerminal()) {
        terminal->SetCursorInfo(FullCursorSize, false);
    }
    cursorHidden = true;
}

bool CursorHidden() { return cursorHidden; }

void SetCursorHidden(bool hidden) { cursorHidden = hidden; }

void SetAttributeRun(int x, int y, int length, unsigned short attribute) {
    Terminal* terminal = GetTerminal();
    if (terminal == nullptr || length <= 0) {
        return;
    }
    if (!scratchRow.empty() && length <= consoleWidth) {
        const int read = terminal->ReadAttributes(x, y, scratchRow.data(), length);
        if (read > 0) {
            bool same = true;
            for (int i = 0; i < read && same; ++i) {
                same = scratchRow[static_cast<size_t>(i)] == attribute;
            }
            if (same) {
                return;
            }
        }
    }
    terminal->FillAttributes(x, y, attribute, length);
}

}  // namespace console_detail
