#pragma once
// The narrow platform interface beneath the console layer: a screen buffer of
// cells (one character and one attribute word each: the ScreenGrid), a text
// cursor, a title and a stream of input records. The real terminal
// (TtyTerminal) and the headless one used by tests (HeadlessTerminal)
// implement its device operations; the console layer reaches it only through
// GetTerminal().

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <utility>

#include "console/ScreenGrid.h"

class Glyphs;

// Control-key state bits of an input record.
constexpr uint32_t RIGHT_ALT_PRESSED = 0x0001;
constexpr uint32_t LEFT_ALT_PRESSED = 0x0002;
constexpr uint32_t RIGHT_CTRL_PRESSED = 0x0004;
constexpr uint32_t LEFT_CTRL_PRESSED = 0x0008;
constexpr uint32_t SHIFT_PRESSED = 0x0010;
constexpr uint32_t NUMLOCK_ON = 0x0020;
constexpr uint32_t SCROLLLOCK_ON = 0x0040;
constexpr uint32_t CAPSLOCK_ON = 0x0080;
constexpr uint32_t ENHANCED_KEY = 0x0100;

// What an input record reports.
enum class InputKind {
    Key,     // a key press (or release)
    Paste,   // a bracketed paste from the terminal; its bytes are in text
    Resize,  // the terminal window changed its size (only when asked for)
    Stop,    // hangup or terminate requested, or the input ended or failed for good
    Mouse,   // a mouse report (only when asked for); its fields are in mouse
};

// What a mouse report says happened.
enum class MouseAction : uint8_t {
    Press,    // a button went down
    Release,  // a button came up (SGR reports name the button)
    Drag,     // the pointer moved with a button held
    WheelUp,
    WheelDown,
    WheelLeft,
    WheelRight,
};

// The buttons a press, release or drag names.
enum class MouseButton : uint8_t { Left, Middle, Right };

// One mouse report: the cell (0-based, column first, relative to the whole
// screen; it may lie outside the screen after a resize), Shift, Alt and Ctrl
// as control-key state bits, and the time it was read in milliseconds of a
// steady clock (0 when unknown), which tells a double click from two clicks.
struct MouseEvent {
    MouseAction action = MouseAction::Press;
    MouseButton button = MouseButton::Left;
    int x = 0;
    int y = 0;
    uint32_t state = 0;
    uint64_t milliseconds = 0;

    bool operator==(const MouseEvent&) const = default;
};

// One input event. For a key: the virtual-key code (VirtualKeys.h), the
// Unicode character it types (0 for none) and the control-key state bits
// above.
struct InputRecord {
    InputKind kind = InputKind::Key;
    bool keyDown = true;
    uint16_t repeatCount = 1;
    uint16_t virtualKey = 0;
    char32_t character = 0;
    uint32_t controlKeyState = 0;
    std::string text;  // Paste: the pasted text in UTF-8, line breaks as sent
    MouseEvent mouse;  // Mouse: the report

    static InputRecord Key(uint16_t virtualKey, char32_t character, uint32_t controlKeyState = 0) {
        InputRecord record;
        record.virtualKey = virtualKey;
        record.character = character;
        record.controlKeyState = controlKeyState;
        return record;
    }
    static InputRecord Paste(std::string text) {
        InputRecord record;
        record.kind = InputKind::Paste;
        record.text = std::move(text);
        return record;
    }
    static InputRecord Mouse(const MouseEvent& event) {
        InputRecord record;
        record.kind = InputKind::Mouse;
        record.mouse = event;
        return record;
    }
    static InputRecord Of(InputKind kind) {
        InputRecord record;
        record.kind = kind;
        return record;
    }
};

bool operator==(const InputRecord& a, const InputRecord& b);
// For test output: "key vk=74 ch=00 state=010", "paste 3 bytes", "stop",
// "mouse press 0 at 4,2 state=000".
std::ostream& operator<<(std::ostream& out, const InputRecord& record);

// The screen buffer and input of one terminal: the cell operations are the
// grid's, the device operations are the back end's. Every operation is used
// from the main thread only; the static signal functions below are the
// exception.
class Terminal : public ScreenGrid {
public:
    Terminal(int width, int height, uint16_t attribute) : ScreenGrid(width, height, attribute) {}
    virtual ~Terminal() = default;

    // Called after a Resize record: the screen buffer takes the window's
    // current size (the cells that still fit are kept, new ones are blank in
    // the normal attribute, the cursor is kept on the screen) and the device
    // is drawn afresh at the next flush. Returns whether the size changed.
    virtual bool UpdateSize() { return false; }

    // The window title, in UTF-8; control characters and invalid bytes are
    // never sent to the device.
    virtual void SetTitle(const std::string& title) { title_ = title; }
    std::string GetTitle() const { return title_; }

    // Hands UTF-8 text to the terminal's own clipboard (OSC 52) with the next
    // flush; false where the terminal cannot be asked. Whether the terminal
    // accepts it cannot be known.
    virtual bool SendClipboard(const std::string& utf8) {
        (void)utf8;
        return false;
    }

    // Taking the screen over and giving it back: the real terminal switches
    // to its alternate screen, so the user's screen, scrollback and cursor
    // come back untouched. Nothing is drawn on the device outside them.
    virtual void EnterScreen() = 0;
    virtual void LeaveScreen() = 0;

    // Sends what changed to the device. ReadInput flushes by itself.
    virtual void Flush() = 0;
    // Waits for the next input record. Once the input has ended or a stop
    // was requested it returns Stop records without waiting, so a caller
    // that ignores them cannot block forever on a dead terminal.
    virtual InputRecord ReadInput() = 0;

    // The console code page's characters as this terminal shows them, or
    // none (then typed and pasted text is taken as code page 437).
    virtual const Glyphs* CharacterSet() const { return nullptr; }

    // Resize records are reported only after this has been switched on.
    virtual void SetResizeEvents(bool on) = 0;
    // Asks the terminal for mouse reports (button presses, releases, motion
    // while a button is held, the wheel) or stops asking; Mouse records come
    // only while they are asked for. Switched off again at every exit.
    virtual void SetMouseReports(bool on) { (void)on; }

    // Looks, without waiting, at the input that has arrived so far and takes
    // the first Esc key press out of it: true when there was one. Everything
    // else stays for ReadInput. Lets a long operation be stopped with Esc.
    virtual bool TakeEscape() { return false; }
    // As TakeEscape, for Esc or Ctrl+C: what stops the reading of standard
    // input.
    virtual bool TakeInterrupt() { return TakeEscape(); }

    // Async-signal-safe: for handlers of SIGHUP, SIGTERM and the like. Makes
    // every following (and the currently blocked) ReadInput return Stop.
    static void RequestStop() noexcept;
    static bool StopRequested() noexcept;
    // Async-signal-safe: wakes a blocked ReadInput so that it looks at the
    // stop and resize flags again.
    static void Wake() noexcept;
    // Async-signal-safe: puts the real terminal back as it was found (modes,
    // screen, termios), for a fatal signal or an abnormal exit. Does nothing
    // when no real terminal is open.
    static void EmergencyRestore() noexcept;

    // Work for the quiet moments: while ReadInput waits for input, `hook` is
    // called each time no byte has come for `milliseconds`. It must neither
    // read input nor draw; null for none.
    void SetIdleHook(std::function<void()> hook, int milliseconds) {
        idleHook_ = std::move(hook);
        idleMilliseconds_ = milliseconds;
    }
    // A new period for the hook there is; the hook itself may set it.
    void SetIdlePeriod(int milliseconds) { idleMilliseconds_ = milliseconds; }

protected:
    // The wait of a blocked read: a wait that ends (the escape delay) is
    // kept, an endless one (-1) becomes the idle hook's period.
    int IdleWait(int wait) const { return wait < 0 && idleHook_ && idleMilliseconds_ > 0 ? idleMilliseconds_ : wait; }
    void RunIdleHook() {
        if (idleHook_)
            idleHook_();
    }

private:
    std::string title_;
    std::function<void()> idleHook_;
    int idleMilliseconds_ = 0;
};

// The terminal of the program's console (Console::Process()), not owned.
// The program entry installs the real one, tests a HeadlessTerminal.
void SetTerminal(Terminal* terminal);
Terminal* GetTerminal();
