/*
 * Holds the state shared by whatever draws on one Terminal: its size, three attributes, the layout
 * of the bottom line, the cursor flag and the saved screen. Startup opens a terminal if none is
 * installed, and Open then measures it and derives the attributes. BeginScreen and EndScreen
 * bracket the time the screen is taken over, and Shutdown closes keyboard, console and own
 * terminal in that order. Resize measures again, and the field widths follow from width_ alone.
 * With no terminal the drawing methods return quietly, while Open throws.
 */
#include "console/Console.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <new>

#include "console/Keyboard.h"
#include "console/ScreenCursor.h"
#include "console/ScreenGrid.h"
#include "console/Terminal.h"
#include "console/TtyTerminal.h"

// The message is built once for what(); function "GetTerminal" with code 25 reads "GetTerminal
// failed, error code 25."
ConsoleOpenError::ConsoleOpenError(const std::string& function, int errorCode)
    : std::runtime_error(function + " failed, error code " + std::to_string(errorCode) + "."),
      function_(function),
      errorCode_(errorCode) {}

Console::Console() = default;

// Defined here, where TtyTerminal.h is included, because destroying ownTerminal_ needs the
// complete type and the header only declares it.
Console::~Console() = default;

// The instance is constructed on the first call and lives until the program exits.
Console& Console::Process() {
    static Console console;
    return console;
}

// The process console's terminal: what the keyboard and the layers above
// read and draw through.
void SetTerminal(Terminal* terminal) {
    Console::Process().SetTerminal(terminal);
}

Terminal* GetTerminal() {
    return Console::Process().GetTerminal();
}

// The scratch row follows the width; without it attributes are always written.
void Console::SizeScratchRow() {
    try {
        // A width of zero or less gives an empty row, which SetAttributeRun takes as "do not
        // compare".
        scratchRow_.assign(width_ > 0 ? static_cast<size_t>(width_) : 0, 0);
    } catch (const std::bad_alloc&) {
        scratchRow_.clear();
    }
}

// Worked widths: 100 columns give 70, 80 give 49 (50 are free), 60 give 30, and 31 give 1. At 30
// columns nothing is left beside a status field, so the message field gets all 30.
int Console::MessageFieldWidth() const {
    constexpr int full = 49;
    if (width_ <= 0) {
        return full;
    }
    // A wider terminal gives the messages every column left of the status
    // field; up to 80 columns the field keeps its classic 49.
    if (width_ > 80) {
        return width_ - 30;
    }
    if (width_ - 30 >= 1) {
        return std::min(full, width_ - 30);
    }
    return std::min(full, width_);
}

int Console::StatusFieldWidth() const {
    return width_ > 30 ? 30 : 0;
}

// At 80 columns this is 50. At 30 or fewer the status width is 0 and the result equals width_, one
// past the last column.
int Console::StatusFieldColumn() const {
    return width_ - StatusFieldWidth();
}

void Console::SetResizeHook(std::function<void()> hook) {
    resizeHook_ = std::move(hook);
}

// The order matters: the message is read with the old size, then the terminal is measured, the
// screen cleared, and the text written on the new bottom line.
void Console::Resize() {
    if (terminal_ == nullptr) {
        return;
    }
    // The bottom line moves with the height: its message goes with it.
    std::u32string message;
    if (width_ > 0 && height_ > 0) {
        message.assign(static_cast<size_t>(std::min(MessageFieldWidth(), width_)), U' ');
        const int read = terminal_->ReadCells(0, height_ - 1, message.data(), static_cast<int>(message.size()));
        // Keeps just the cells that were read; a negative result counts as none, so kept below
        // becomes 0 and nothing is written.
        message.resize(static_cast<size_t>(std::max(read, 0)));
    }
    terminal_->UpdateSize();
    width_ = terminal_->Width();
    height_ = terminal_->Height();
    SizeScratchRow();
    ClearScreen();
    // The text is cut to the new field: 49 cells saved at 80 columns become 30 at 60 columns. If
    // cell 30 is then the tail of a wide character, kept drops to 29 and column 29 stays blank
    // from ClearScreen.
    int kept = std::min({static_cast<int>(message.size()), MessageFieldWidth(), width_});
    // A wide character cut at the new edge would leave half of it.
    if (kept > 0 && kept < static_cast<int>(message.size()) && message[kept] == CellWideTail)
        message[--kept] = U' ';
    if (kept > 0) {
        terminal_->WriteCells(0, height_ - 1, message.data(), kept);
    }
    // Called last, so the hook sees the new size and draws on a screen that is already cleared.
    if (resizeHook_) {
        resizeHook_();
    }
}

// Swaps the two low nibbles: 0x07 becomes 0x70, and 0x171E becomes 0x17E1.
unsigned short DeriveBlockAttribute(unsigned short normal) {
    // Only the low byte's colour fields are exchanged; the high byte stays.
    return static_cast<unsigned short>((normal & 0xFF00) | ((normal & 0x0F) << 4) | ((normal & 0xF0) >> 4));
}

// Works from the block attribute: 0x97 gives block 0x79, clearing bit 3 gives 0x71, and setting
// bit 7 gives 0xF1.
unsigned short DeriveHighlightAttribute(unsigned short normal) {
    return static_cast<unsigned short>((DeriveBlockAttribute(normal) & ~0x08) | 0x80);
}

void Console::Open() {
    if (terminal_ == nullptr) {
        throw ConsoleOpenError("GetTerminal", ENOTTY);
    }
    width_ = terminal_->Width();
    height_ = terminal_->Height();

    // Resize does not read the attribute again, so the start-up colours hold until the next Open.
    normalAttribute_ = terminal_->TextAttribute();
    blockAttribute_ = DeriveBlockAttribute(normalAttribute_);
    highlightAttribute_ = DeriveHighlightAttribute(normalAttribute_);

    SizeScratchRow();

    terminal_->GetCursorInfo(initialCursorSize_, initialCursorVisible_);
    cursorHidden_ = false;
}

void Console::Close() {
    // A size of 0 means Open has recorded no cursor, so there is nothing to put back.
    if (terminal_ != nullptr && initialCursorSize_ > 0) {
        terminal_->SetCursorInfo(initialCursorSize_, initialCursorVisible_);
    }
    // Swapping with an empty vector releases the memory, which clear() would not.
    std::vector<uint16_t>().swap(scratchRow_);
}

void Console::Startup(int codePage) {
    if (terminal_ == nullptr) {
        TerminalOpenError error;
        ownTerminal_ = TtyTerminal::Open(error, codePage);
        if (ownTerminal_ == nullptr) {
            throw ConsoleOpenError(error.function, error.error);
        }
        // terminal_ merely borrows the object; Shutdown must clear it before ownTerminal_ lets go.
        terminal_ = ownTerminal_.get();
    }
    Open();
    KeyboardOpen();
    // Ctrl+C and Ctrl+\ are keys of the editor, never a way out.
    std::signal(SIGINT, SIG_IGN);
    // Both signals are set last, so a Startup that throws earlier leaves their handling as it was.
    std::signal(SIGQUIT, SIG_IGN);
}

void Console::Shutdown() {
    KeyboardClose();
    // Must run before the own terminal is closed, since it still sends the cursor settings through
    // it.
    Close();
    if (ownTerminal_ != nullptr) {
        ownTerminal_->Close();
        // A caller may have installed another terminal since Startup; that one stays installed.
        if (terminal_ == ownTerminal_.get()) {
            terminal_ = nullptr;
        }
        ownTerminal_.reset();
    }
}

int Console::BeginScreen() {
    if (terminal_ == nullptr) {
        return 1;
    }
    terminal_->GetCursorPosition(savedCursorX_, savedCursorY_);
    HideCursor();

    savedScreen_.reset();
    const size_t cells = static_cast<size_t>(width_ > 0 ? width_ : 0) * static_cast<size_t>(height_ > 0 ? height_ : 0);
    try {
        // Filled through a local, so savedScreen_ is set only once both arrays have been
        // allocated.
        auto saved = std::make_unique<SavedScreen>();
        saved->width = width_;
        saved->height = height_;
        saved->characters.resize(cells);
        saved->attributes.resize(cells);
        savedScreen_ = std::move(saved);
    } catch (const std::bad_alloc&) {
        // EndScreen then leaves the cleared screen.
    }
    if (savedScreen_ != nullptr) {
        for (int row = 0; row < height_; ++row) {
            // Cells are stored row after row: at 80 columns, row 2 starts at offset 160.
            const size_t offset = static_cast<size_t>(row) * static_cast<size_t>(width_);
            terminal_->ReadCells(0, row, savedScreen_->characters.data() + offset, width_);
            terminal_->ReadAttributes(0, row, savedScreen_->attributes.data() + offset, width_);
        }
    }

    // Comes after the reading loop, so the cells saved are those from before the switch.
    terminal_->EnterScreen();
    ClearScreen();
    ShowCursorShape(CursorShape::Full);
    return 1;
}

void Console::EndScreen() {
    if (terminal_ == nullptr) {
        return;
    }
    HideCursor();
    ClearScreen();
    if (savedScreen_ != nullptr) {
        // The screen may have changed its size since it was saved: what
        // still fits goes back.
        const int width = std::min(savedScreen_->width, width_);
        const int height = std::min(savedScreen_->height, height_);
        for (int row = 0; row < height; ++row) {
            // The stride is the saved width, not the current one. A screen saved at 100 columns
            // and restored at 80 takes row 1 from offset 100 and writes 80 cells of it.
            const size_t offset = static_cast<size_t>(row) * static_cast<size_t>(savedScreen_->width);
            terminal_->WriteCells(0, row, savedScreen_->characters.data() + offset, width);
            terminal_->WriteAttributes(0, row, savedScreen_->attributes.data() + offset, width);
        }
        savedScreen_.reset();
    }
    terminal_->SetCursorPosition(savedCursorX_, savedCursorY_);
    ShowCursorShape(CursorShape::Quarter);
    // Left last, after the cells, cursor position and shape have gone out.
    terminal_->LeaveScreen();
}

void Console::ClearScreen() {
    if (terminal_ == nullptr) {
        return;
    }
    // One run from the top-left cell covers the whole screen: 80 by 25 is 2000 cells.
    const int cells = width_ * height_;
    terminal_->FillCharacters(0, 0, ' ', cells);
    terminal_->FillAttributes(0, 0, normalAttribute_, cells);
}

void Console::SetTitle(std::string_view text) {
    if (terminal_ != nullptr) {
        terminal_->SetTitle(std::string(text));
    }
}

void Console::ShowCursorShape(CursorShape shape) {
    if (terminal_ != nullptr) {
        switch (shape) {
        case CursorShape::Hidden: terminal_->SetCursorInfo(FullCursorSize, false); break;
        case CursorShape::Full: terminal_->SetCursorInfo(FullCursorSize, true); break;
        case CursorShape::Quarter: terminal_->SetCursorInfo(QuarterCursorSize, true); break;
        }
    }
    // Cleared even for Hidden, so a later HideCursor sends its request again instead of returning
    // early.
    cursorHidden_ = false;
}

void Console::HideCursor() {
    // The flag saves repeated requests. Code that makes the cursor visible by another route must
    // reset it, as Display::WriteText does.
    if (cursorHidden_) {
        return;
    }
    if (terminal_ != nullptr) {
        terminal_->SetCursorInfo(FullCursorSize, false);
    }
    cursorHidden_ = true;
}

void Console::SetAttributeRun(int x, int y, int length, unsigned short attribute) {
    if (terminal_ == nullptr || length <= 0) {
        return;
    }
    // The scratch row holds width_ entries, so a longer run is written without comparing.
    if (!scratchRow_.empty() && length <= width_) {
        const int read = terminal_->ReadAttributes(x, y, scratchRow_.data(), length);
        // When nothing could be read there is nothing to compare, and the run is written.
        if (read > 0) {
            bool same = true;
            for (int i = 0; i < read && same; ++i) {
                same = scratchRow_[static_cast<size_t>(i)] == attribute;
            }
            if (same) {
                return;
            }
        }
    }
    terminal_->FillAttributes(x, y, attribute, length);
}
