#pragma once
// Console-wide state and the take-over of the screen. The console is
// measured when it is opened and again after every resize of the terminal
// (Resize); the text window is rows 0 to Height() - 2 and the bottom line,
// row Height() - 1, holds the message field at its left and the status field
// in its last 30 columns.
//
// A Console works on the Terminal installed in it (console/Terminal.h). A
// test installs a HeadlessTerminal with SetTerminal and then calls Open; the
// program entry installs the real terminal and calls Startup. With no
// terminal installed every drawing operation does nothing.
//
// The program has one, Console::Process(); Display and ScreenCursor draw on
// it unless they are given another, and the free functions at the end of this
// file are its operations for the code above the console layer.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Terminal;
class TtyTerminal;

// Attribute kinds, passed to Display::SetAttribute.
enum AttributeKind : int {
    NormalAttribute = 0,     // the console's colours at start-up
    BlockAttribute = 1,      // foreground and background exchanged: marked blocks
    HighlightAttribute = 2,  // a match awaiting confirmation during translate
};

// Derives the block attribute (colour fields exchanged) and the highlight
// attribute (block with foreground intensity cleared and background intensity
// set) from a normal attribute.
unsigned short DeriveBlockAttribute(unsigned short normal);
unsigned short DeriveHighlightAttribute(unsigned short normal);

// Raised by Console::Open and Console::Startup when the console cannot be
// opened (standard output is not a terminal). what() is the text the program
// shows, "<function> failed, error code <errno>."; the program then ends
// with exit status 3 having changed nothing.
class ConsoleOpenError : public std::runtime_error {
public:
    ConsoleOpenError(const std::string& function, int errorCode);

    const std::string& GetFunction() const { return function_; }
    int GetErrorCode() const { return errorCode_; }

private:
    std::string function_;
    int errorCode_;
};

// Invariant: terminal_ is null, or the terminal opened by Startup (owned in
// ownTerminal_), or one the caller installed and keeps alive until it is
// uninstalled. Every operation is used from the main thread only.
class Console {
public:
    Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;
    ~Console();

    // The program's console.
    static Console& Process();

    // The terminal drawn on, not owned (null: none).
    void SetTerminal(Terminal* terminal) { terminal_ = terminal; }
    Terminal* GetTerminal() const { return terminal_; }

    // The size of the console window, read by Open and Resize (0 before them).
    int Width() const { return width_; }
    int Height() const { return height_; }

    // The fields of the bottom line for the current width. The message field
    // is 49 columns up to 80 columns, every column left of the 30-column
    // status field on a wider console, or what is left beside it on a
    // narrower one; in a window too narrow for both (fewer than 31 columns)
    // the message field takes the line, since prompts are answered there, and
    // the status field is not shown (width 0). Before the console is measured
    // the message field is 49.
    int MessageFieldWidth() const;
    int StatusFieldWidth() const;
    int StatusFieldColumn() const;

    // The one function that lays every region out again after a resize, for
    // the console's new size, and draws the screen behind whatever is open
    // (the editor registers it; null removes it).
    void SetResizeHook(std::function<void()> hook);
    // For whoever reads a resize: takes the terminal's new size (Width and
    // Height follow), clears the screen keeping the message field's text on
    // the new bottom line, and calls the resize hook. The caller then draws
    // what it shows itself (a prompt, a list).
    void Resize();

    // The attribute words derived by Open from the terminal's attribute at
    // start-up (foreground in bits 0-3, background in bits 4-7).
    unsigned short NormalAttributeValue() const { return normalAttribute_; }
    unsigned short BlockAttributeValue() const { return blockAttribute_; }
    unsigned short HighlightAttributeValue() const { return highlightAttribute_; }

    // Opens the console (Open), then the keyboard (KeyboardOpen), then
    // ignores SIGINT and SIGQUIT so that Ctrl+C and Ctrl+\ are keys. The
    // character tables are not built here (the console knows nothing of the
    // text model): the program entry calls BuildCharTables right before this.
    // When no terminal is installed, the real terminal on standard output is
    // opened, showing bytes in `codePage`, and installed. Throws
    // ConsoleOpenError, having changed nothing.
    void Startup(int codePage = 437);
    // Closes the keyboard, then the console; a real terminal opened by
    // Startup is put back as it was found and uninstalled.
    void Shutdown();

    // Measures the console, derives the three attributes and remembers the
    // cursor's size and visibility. Throws ConsoleOpenError when there is no
    // usable terminal.
    void Open();
    // Gives the cursor back its size and visibility from Open.
    void Close();

    // Saves the cursor position and every cell of the screen, clears the
    // screen and shows a full-block cursor. Returns 1.
    int BeginScreen();
    // Clears the screen, writes the saved cells back, puts the cursor where
    // it was and shows the quarter cursor.
    void EndScreen();
    // Fills every cell with blanks in the normal attribute.
    void ClearScreen();
    // Sets the console window's title.
    void SetTitle(std::string_view text);

    // The cursor as Display and ScreenCursor drive it.
    enum class CursorShape { Hidden, Full, Quarter };
    // Applies a shape and clears the cursor-hidden flag.
    void ShowCursorShape(CursorShape shape);
    // Hides the cursor and sets the flag, unless the flag is set already.
    void HideCursor();
    // The cursor-hidden flag, for a caller that puts the cursor back as it was.
    bool CursorHidden() const { return cursorHidden_; }
    void SetCursorHidden(bool hidden) { cursorHidden_ = hidden; }
    // Sets the attribute of `length` cells from (x, y), leaving them alone
    // when they all have it already, so that redrawing an unchanged row
    // writes no colours.
    void SetAttributeRun(int x, int y, int length, unsigned short attribute);

private:
    // Taken by BeginScreen, given back by EndScreen.
    struct SavedScreen {
        int width = 0;  // the screen's size when it was saved
        int height = 0;
        std::vector<char32_t> characters;
        std::vector<uint16_t> attributes;
    };

    void SizeScratchRow();

    Terminal* terminal_ = nullptr;
    std::unique_ptr<TtyTerminal> ownTerminal_;  // the real terminal when Startup opened it

    // Written by Open and Resize.
    int width_ = 0;
    int height_ = 0;
    uint16_t normalAttribute_ = 0x07;
    uint16_t blockAttribute_ = 0x70;
    uint16_t highlightAttribute_ = 0xF0;
    // Attributes read back before a run is written; empty when it could not
    // be had, and then attributes are always written.
    std::vector<uint16_t> scratchRow_;
    int initialCursorSize_ = 0;  // percent; 0 until Open read it
    bool initialCursorVisible_ = true;
    bool cursorHidden_ = false;  // this console has hidden the cursor

    std::function<void()> resizeHook_;

    std::unique_ptr<SavedScreen> savedScreen_;  // null: nothing saved
    int savedCursorX_ = 0;
    int savedCursorY_ = 0;
};

// The operations of Console::Process(), for the layers above the console.
inline int ConsoleWidth() {
    return Console::Process().Width();
}
inline int ConsoleHeight() {
    return Console::Process().Height();
}
inline int MessageFieldWidth() {
    return Console::Process().MessageFieldWidth();
}
inline int StatusFieldWidth() {
    return Console::Process().StatusFieldWidth();
}
inline int StatusFieldColumn() {
    return Console::Process().StatusFieldColumn();
}
inline void SetResizeHook(std::function<void()> hook) {
    Console::Process().SetResizeHook(std::move(hook));
}
inline void ConsoleResize() {
    Console::Process().Resize();
}
inline unsigned short NormalAttributeValue() {
    return Console::Process().NormalAttributeValue();
}
inline unsigned short BlockAttributeValue() {
    return Console::Process().BlockAttributeValue();
}
inline unsigned short HighlightAttributeValue() {
    return Console::Process().HighlightAttributeValue();
}
inline void ConsoleStartup(int codePage = 437) {
    Console::Process().Startup(codePage);
}
inline void ConsoleShutdown() {
    Console::Process().Shutdown();
}
inline void ConsoleOpen() {
    Console::Process().Open();
}
inline void ConsoleClose() {
    Console::Process().Close();
}
inline int BeginScreen() {
    return Console::Process().BeginScreen();
}
inline void EndScreen() {
    Console::Process().EndScreen();
}
inline void ClearScreen() {
    Console::Process().ClearScreen();
}
inline void SetTitle(std::string_view text) {
    Console::Process().SetTitle(text);
}
