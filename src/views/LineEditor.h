#pragma once
// The prompt line: asks for a line of text, a number or a single key on the
// bottom line of the console. The prompt is shown at column 0 and the answer
// is edited in a field right after it, by an ordinary one-row View on a
// private one-line Buffer, so the editing keys behave as in the text window.
//
// A caller makes one line editor per question:
//     LineEditor editor("File: ");
//     editor.SetText(initial);
//     unsigned key = editor.Run();          // PromptEnd::Enter, Escape, Tab
//     std::string answer = editor.GetText();
// Esc (and a stop of the terminal, which ends the question as Esc does) is
// reported as PromptEnd::Escape, so the caller shows "Command cancelled."; the stop
// stays pending for the caller's next GetKey. A paste types the printable
// bytes of its first line into a text field (only the digits into a number
// field; a choice ignores it). On a resize the whole screen is laid out again
// (ConsoleResize) and the prompt line is drawn anew on the new bottom line,
// the answer and its caret unchanged.

#include <string>

#include "console/Display.h"
#include "console/Keyboard.h"
#include "console/ScreenCursor.h"
#include "text/Buffer.h"
#include "text/Cursor.h"
#include "views/PromptEnd.h"
#include "views/View.h"

// The editing machinery of one prompt line: a View with its own one-line
// Buffer, Cursor and ScreenCursor. The Display is not owned; the line editor
// attaches its own.
class LineEditorBuffer {
public:
    // Builds the members, gives the Buffer one empty paragraph and wires the
    // View to the Buffer, Cursor and ScreenCursor in a window one row high.
    LineEditorBuffer();
    LineEditorBuffer(const LineEditorBuffer&) = delete;
    LineEditorBuffer& operator=(const LineEditorBuffer&) = delete;
    // Detaches the ScreenCursor, Cursor and Buffer from the View.
    ~LineEditorBuffer();

    void Associate(Display& display);
    // InvalidParamException "LineEditorBuffer::Unassociate" when `display`
    // is not the associated one; nothing changes then.
    void Unassociate(Display& display);
    // true: draws the field and puts the caret back at the saved window
    // position; false: saves the caret's window position.
    void Activate(bool active);

    View& GetView() { return view_; }
    Buffer& GetText() { return text_; }
    Cursor& GetCursor() { return cursor_; }
    const Buffer& GetText() const { return text_; }

private:
    View view_;
    Buffer text_;  // one paragraph, until Esc clears it
    Cursor cursor_;
    ScreenCursor screenCursor_;
    Display* display_ = nullptr;
    int savedRow_ = 0;  // caret position inside the field
    int savedColumn_ = 0;
};

// A text field: Enter, Tab and Esc end the input, Esc also empties it.
class LineEditor {
public:
    // The width of the message field on an 80-column console; every prompt
    // takes the message field's width by default.
    static constexpr int DefaultWidth = 49;

    // `prompt` may be null. A total width of 0 or less means the message
    // field's (DefaultWidth on 80 columns, more or less with the console). Nothing is drawn yet.
    explicit LineEditor(const char* prompt = nullptr, int totalWidth = 0);
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;
    virtual ~LineEditor();

    // Copies the answer into `destination` as a terminated string of at most
    // size - 1 characters (nothing is written when size is 0).
    void GetText(char* destination, unsigned size) const;
    // Makes `text` the field's contents unless it is empty. Draws nothing.
    void SetText(const char* text);
    // Handles one key press; true ends the input. The prompt's keys are
    // its own: Enter, Tab and Esc end it; Backspace, Del, Home, End, Left
    // and Right edit as in the text window; Ctrl+U empties the field,
    // Ctrl+K deletes to its end, Ctrl+W deletes the word before the caret,
    // Ctrl+A and Ctrl+E go to its start and end.
    virtual bool HandleKey(const KeyPress& press);
    // Draws the prompt and the field, edits until HandleKey says stop and
    // returns how the input ended (PromptEnd).
    unsigned Run();
    // Replaces the prompt by a copy of `text` (null: no prompt).
    void SetPrompt(const char* text);
    void DrawPrompt();
    View& GetView();
    // Lays the prompt line out again for the console's size and draws it:
    // the prompt, the field, and the caret on the same character of the
    // answer (the field scrolls when that is now outside it).
    void Resize();

    // The whole answer.
    std::string GetText() const;
    int GetTotalWidth() const { return totalWidth_; }

protected:
    // A width set here is kept on a resize.
    void SetTotalWidth(int totalWidth) {
        totalWidth_ = totalWidth;
        fitsMessageField_ = false;
    }
    // In columns.
    int GetPromptLength() const;
    // The width of the answer's field after a prompt of that length.
    int FieldWidth(int promptLength) const;
    // Types the first line of a paste into the field; `accept` filters bytes.
    void InsertPaste(bool (*accept)(unsigned char));
    // Ends the input with `key` as Run's result; returns true.
    bool End(unsigned key);
    // Ctrl+W: the blanks before the caret and the word before them go.
    void DeleteWordBefore();

    LineEditorBuffer buffer_;
    Display display_;  // the input field
    Keyboard keyboard_;

private:
    // Sizes and places the field for the console's current size.
    void FitToConsole();

    int totalWidth_ = DefaultWidth;  // prompt plus field, in columns
    bool fitsMessageField_ = true;   // totalWidth_ follows the message field's width
    std::string prompt_;
    bool hasPrompt_ = false;
    unsigned endKey_ = 0;  // Run's result
};

// A field that accepts only the digits 0 to 9; Enter and Esc end the input,
// and Esc keeps the digits typed.
class LineEditorNumber : public LineEditor {
public:
    explicit LineEditorNumber(const char* prompt);

    bool HandleKey(const KeyPress& press) override;
};

// A single-key question: it ends on Esc or on one of the answer letters
// (byte for byte, case-sensitive); nothing is typed into its one-column field.
// Run returns command 0 with the chosen letter in the high byte, or 40.
class LineEditorChoice : public LineEditor {
public:
    LineEditorChoice(const char* prompt, const char* letters);

    bool HandleKey(const KeyPress& press) override;

private:
    std::string letters_;  // a copy, so the caller's text need not outlive us
};
