#pragma once
// Console-wide state and the take-over of the screen. The console is
// measured when it is opened and again after every resize of the terminal
// (ConsoleResize); the text window is rows 0 to ConsoleHeight() - 2 and the
// bottom line, row ConsoleHeight() - 1, holds the message field at its left
// and the status field in its last 30 columns.
//
// Everything here works on the current Terminal (console/Terminal.h). A test
// installs a HeadlessTerminal with SetTerminal and then calls ConsoleOpen; the
// program entry installs the real terminal and calls ConsoleStartup. With no
// terminal installed every drawing operation does nothing.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

// The size of the console window, read by ConsoleOpen and ConsoleResize (0
// before them).
int ConsoleWidth();
int ConsoleHeight();

// The fields of the bottom line for the current width. The message field is
// 49 columns up to 80 columns, every column left of the 30-column status
// field on a wider console, or what is left beside it on a narrower one; in a
// window too narrow for both (fewer than 31 columns) the message field takes
// the line, since prompts are answered there, and the status field is not
// shown (width 0). Before the console is measured the message field is 49.
int MessageFieldWidth();
int StatusFieldWidth();
int StatusFieldColumn();

// The one function that lays every region out again after a resize, for the
// console's new size, and draws the screen behind whatever is open (the
// editor registers it; null removes it).
void SetResizeHook(std::function<void()> hook);
// For whoever reads a resize: takes the terminal's new size
// (ConsoleWidth and ConsoleHeight follow), clears the screen keeping the
// message field's text on the new bottom line, and calls the resize hook.
// The caller then draws what it shows itself (a prompt, a list).
void ConsoleResize();

// Attribute kinds, passed to Display::SetAttribute.
enum AttributeKind : int {
    NormalAttribute = 0,     // the console's colours at start-up
    BlockAttribute = 1,      // foreground and background exchanged: marked blocks
    HighlightAttribute = 2,  // a match awaiting confirmation during translate
};

// The attribute words derived by ConsoleOpen from the terminal's attribute at
// start-up (foreground in bits 0-3, background in bits 4-7).
unsigned short NormalAttributeValue();
unsigned short BlockAttributeValue();
unsigned short HighlightAttributeValue();

// Derives the block attribute (colour fields exchanged) and the highlight
// attribute (block with foreground intensity cleared and background intensity
// set) from a normal attribute.
unsigned short DeriveBlockAttribute(unsigned short normal);
unsigned short DeriveHighlightAttribute(unsigned short normal);

// Raised by ConsoleOpen and ConsoleStartup when the console cannot be opened
// (standard output is not a terminal). what() is the text the program shows,
// "<function> failed, error code <errno>."; the program then ends with exit
// status 3 having changed nothing.
class ConsoleOpenError : public std::runtime_error {
public:
    ConsoleOpenError(const std::string& function, int errorCode);

    const std::string& GetFunction() const { return function_; }
    int GetErrorCode() const { return errorCode_; }

private:
    std::string function_;
    int errorCode_;
};

// Opens the console (ConsoleOpen), then the keyboard (KeyboardOpen), then
// ignores SIGINT and SIGQUIT so that Ctrl+C and Ctrl+\ are keys. The
// character tables are not built here (the console knows nothing of the text
// model): the program entry calls BuildCharTables right before this.
// When no terminal is installed, the real terminal on standard output is
// opened, showing bytes in `codePage`, and made the current one. Throws
// ConsoleOpenError, having changed nothing.
void ConsoleStartup(int codePage = 437);
// Closes the keyboard, then the console; a real terminal opened by
// ConsoleStartup is put back as it was found and uninstalled.
void ConsoleShutdown();

// Measures the console, derives the three attributes and remembers the
// cursor's size and visibility. Throws ConsoleOpenError when there is no
// usable terminal.
void ConsoleOpen();
// Gives the cursor back its size and visibility from ConsoleOpen.
void ConsoleClose();

// Saves the cursor position and every cell of the screen, clears the screen
// and shows a full-block cursor. Returns 1.
int BeginScreen();
// Clears the screen, writes the saved cells back, puts the cursor where it was
// and shows the quarter cursor.
void EndScreen();
// Fills every cell with blanks in the normal attribute.
void ClearScreen();
// Sets the console window's title.
void SetTitle(std::string_view text);

// Console-layer internals shared by Display and ScreenCursor.
namespace console_detail {

enum class CursorShape { Hidden, Full, Quarter };

// Applies a shape and clears the cursor-hidden flag.
void ShowCursorShape(CursorShape shape);
// Hides the cursor and sets the flag, unless the flag is set already.
void HideCursor();
// The cursor-hidden flag, for a caller that puts the cursor back as it was.
bool CursorHidden();
void SetCursorHidden(bool hidden);
// Sets the attribute of `length` cells from (x, y), leaving them alone when
// they all have it already, so that redrawing an unchanged row writes no
// colours.
void SetAttributeRun(int x, int y, int length, unsigned short attribute);

}  // namespace console_detail
