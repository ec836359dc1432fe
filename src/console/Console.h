#pragma once
// Console-wide state and the take-over of the screen. The console is
// measured once when it is opened; from then on the text window is rows 0 to
// ConsoleHeight() - 2 and the bottom line, row ConsoleHeight() - 1, holds the
// 49-column message field and the status field.
//
// Everything here works on the current Terminal (console/Terminal.h). A test
// installs a HeadlessTerminal with SetTerminal and then calls ConsoleOpen; the
// program entry installs the real terminal and calls ConsoleStartup. With no
// terminal installed every drawing operation does nothing.

#include <stdexcept>
#include <string>
#include <string_view>

// The size of the console window, read by ConsoleOpen (0 before it).
int ConsoleWidth();
int ConsoleHeight();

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
