#include "views/LineEditor.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "console/Console.h"
#include "platform/Exception.h"
#include "text/Paragraph.h"

namespace {

// Command numbers the prompt line reacts to.
constexpr unsigned CommandChar = 0;
constexpr unsigned CommandBackspace = 36;
constexpr unsigned CommandEnter = 38;
constexpr unsigned CommandEscape = 40;
constexpr unsigned CommandTab = 41;
constexpr unsigned CommandHome = 49;
constexpr unsigned CommandEnd = 50;
constexpr unsigned CommandLeft = 59;
constexpr unsigned CommandRight = 60;
constexpr unsigned CommandDelete = 65;

unsigned LowByte(unsigned key) { return key & 0xFF; }
unsigned char HighByte(unsigned key) { return static_cast<unsigned char>((key >> 8) & 0xFF); }

// What a paste may type into a field: what keys can type there. Control
// characters (tabs included, which the field's caret cannot step over as
// typing does) are left out.
bool AcceptText(unsigned char c) { return c >= 32 && c != 127; }
bool AcceptDigit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

// ---------------------------------------------------------------- LineEditorBuffer

LineEditorBuffer::LineEditorBuffer()
    : cursor_(text_, 0)
{
    text_.AppendParagraph(Paragraph());
    view_.Set(static_cast<uint32_t>(ConsoleWidth()), 1, 0, 0);
    view_.Associate(text_);
    view_.Associate(cursor_);
    view_.Associate(screenCursor_);
}

LineEditorBuffer::~LineEditorBuffer()
{
    view_.Unassociate(screenCursor_);
    view_.Unassociate(cursor_);
    view_.Unassociate(text_);
}

void LineEditorBuffer::Associate(Display& display)
{
    display_ = &display;
    view_.Associate(display);
}

void LineEditorBuffer::Unassociate(Display& display)
{
    if (display_ != &display)
        throw InvalidParamException("LineEditorBuffer::Unassociate");
    view_.Unassociate(display);
    display_ = nullptr;
}

void LineEditorBuffer::Activate(bool active)
{
    if (active) {
        view_.DrawAll();
        view_.SetWindowPosition(savedRow_, savedColumn_);
    } else {
        view_.GetWindowPosition(savedRow_, savedColumn_);
    }
}

// ---------------------------------------------------------------- LineEditor

LineEditor::LineEditor(const char* prompt, int totalWidth)
{
    int promptLength = prompt ? static_cast<int>(std::strlen(prompt)) : 0;
    fitsMessageField_ = totalWidth <= 0;
    totalWidth_ = fitsMessageField_ ? MessageFieldWidth() : totalWidth;
    int fieldWidth = FieldWidth(promptLength);
    buffer_.GetView().Set(static_cast<uint32_t>(fieldWidth), 1, 0, 0);
    display_.SetArea(promptLength, ConsoleHeight() - 1, fieldWidth, 1);
    buffer_.Associate(display_);
    SetPrompt(prompt);
}

LineEditor::~LineEditor()
{
    buffer_.Unassociate(display_);
}

void LineEditor::GetText(char* destination, unsigned size) const
{
    if (size == 0)
        return;
    destination[0] = '\0';
    const Buffer& text = buffer_.GetText();
    if (text.IsEmpty())
        return;
    const Paragraph& line = text.GetParagraph(0);
    uint32_t length = line.GetLength();
    if (length >= size)
        length = size - 1;
    if (length > 0)
        line.GetText(destination, 0, length);
    destination[length] = '\0';
}

std::string LineEditor::GetText() const
{
    const Buffer& text = buffer_.GetText();
    if (text.IsEmpty())
        return {};
    const Paragraph& line = text.GetParagraph(0);
    std::string result(line.GetLength(), '\0');
    if (!result.empty())
        line.GetText(result.data(), 0, line.GetLength());
    return result;
}

void LineEditor::SetText(const char* text)
{
    if (!text || !*text)
        return;
    Buffer& buffer = buffer_.GetText();
    if (buffer.IsEmpty())
        buffer.AppendParagraph(Paragraph());
    buffer.GetParagraph(0).SetText(text, static_cast<uint32_t>(std::strlen(text)));
}

void LineEditor::InsertPaste(bool (*accept)(unsigned char))
{
    std::string pasted = TakePastedText();
    if (buffer_.GetText().IsEmpty())
        return;
    View& view = buffer_.GetView();
    for (char c : pasted) {
        if (c == '\n' || c == '\r')
            break;
        if (accept(static_cast<unsigned char>(c)))
            view.InsertChar(c, true);
    }
}

bool LineEditor::HandleKey(unsigned key)
{
    View& view = buffer_.GetView();
    if (key == KeyPaste) {
        InsertPaste(AcceptText);
        return false;
    }
    if (key == KeyResize) {
        ConsoleResize();
        Resize();
        return false;
    }
    if (key == KeyStop) {
        buffer_.GetText().Clear();
        return true;
    }
    switch (LowByte(key)) {
    case CommandChar:
        view.InsertChar(static_cast<char>(HighByte(key)), true);
        return false;
    case CommandBackspace:
        view.Backspace(false);
        return false;
    case CommandEnter:
    case CommandTab:
        return true;
    case CommandEscape:
        buffer_.GetText().Clear();
        return true;
    case CommandHome:
        view.LineStart();
        return false;
    case CommandEnd:
        view.LineEnd();
        return false;
    case CommandLeft:
        view.CursorLeft();
        return false;
    case CommandRight:
        view.CursorRight();
        return false;
    case CommandDelete:
        view.Delete();
        return false;
    default:
        return false;
    }
}

unsigned LineEditor::Run()
{
    // The console may have changed its size since the editor was made (a
    // file chooser opened from the prompt follows resizes too).
    FitToConsole();
    DrawPrompt();
    buffer_.Activate(true);
    View& view = buffer_.GetView();
    view.LineEnd();
    unsigned key;
    do {
        key = keyboard_.GetKey();
    } while (!HandleKey(key));
    buffer_.Activate(false);
    // A stop of the terminal ends the question as Esc does.
    if (key == KeyStop)
        key = CommandEscape;
    return key;
}

void LineEditor::SetPrompt(const char* text)
{
    if (!text) {
        prompt_.clear();
        hasPrompt_ = false;
        return;
    }
    try {
        std::string copy(text);
        prompt_.swap(copy);
        hasPrompt_ = true;
    } catch (const std::bad_alloc&) {
        throw MemoryException("LineEditor::SetPrompt");
    }
}

void LineEditor::DrawPrompt()
{
    int promptLength = GetPromptLength();
    if (promptLength == 0)
        return;
    display_.SetArea(0, ConsoleHeight() - 1, totalWidth_, 1);
    display_.WriteText(prompt_, promptLength, 0, 0);
    display_.SetArea(promptLength, ConsoleHeight() - 1, FieldWidth(promptLength), 1);
}

int LineEditor::FieldWidth(int promptLength) const
{
    // Prompts are meant to leave room for the answer; one that does not
    // still gets a field of one column rather than a negative width.
    return std::max(totalWidth_ - promptLength, 1);
}

View& LineEditor::GetView()
{
    return buffer_.GetView();
}

void LineEditor::Resize()
{
    View& view = buffer_.GetView();
    // The caret's place in the answer, taken while the field still has its
    // old place on the screen.
    int row = 0;
    int column = 0;
    view.GetWindowPosition(row, column);
    uint32_t caret = view.GetLeftColumn() + static_cast<uint32_t>(std::max(column, 0));
    FitToConsole();
    DrawPrompt();
    view.ShowPosition(0, caret);
    view.DrawAll();
}

void LineEditor::FitToConsole()
{
    if (fitsMessageField_)
        totalWidth_ = MessageFieldWidth();
    int promptLength = GetPromptLength();
    int fieldWidth = FieldWidth(promptLength);
    View& view = buffer_.GetView();
    view.Set(static_cast<uint32_t>(fieldWidth), 1, view.GetLeftColumn(), 0);
    display_.SetArea(promptLength, ConsoleHeight() - 1, fieldWidth, 1);
}

// ---------------------------------------------------------------- LineEditorNumber

LineEditorNumber::LineEditorNumber(const char* prompt)
    : LineEditor(prompt, 0)
{
}

bool LineEditorNumber::HandleKey(unsigned key)
{
    if (key == KeyPaste) {
        InsertPaste(AcceptDigit);
        return false;
    }
    if (key == KeyStop)
        return true;
    switch (LowByte(key)) {
    case CommandChar:
        if (!AcceptDigit(HighByte(key)))
            return false;
        break;
    case CommandEscape:
        return true;
    case CommandTab:
        return false;
    default:
        break;
    }
    return LineEditor::HandleKey(key);
}

// ---------------------------------------------------------------- LineEditorChoice

LineEditorChoice::LineEditorChoice(const char* prompt, const char* letters)
    : LineEditor(prompt, 0), letters_(letters ? letters : "")
{
    int promptLength = GetPromptLength();
    SetTotalWidth(promptLength + 1);
    buffer_.GetView().Set(1, 1, 0, 0);
    display_.SetArea(promptLength, ConsoleHeight() - 1, 1, 1);
}

bool LineEditorChoice::HandleKey(unsigned key)
{
    if (key == KeyPaste) {
        TakePastedText();
        return false;
    }
    if (key == KeyStop)
        return true;
    if (key == KeyResize) {
        ConsoleResize();
        Resize();
        return false;
    }
    if (LowByte(key) != CommandChar)
        return LowByte(key) == CommandEscape;
    return letters_.find(static_cast<char>(HighByte(key))) != std::string::npos;
}
