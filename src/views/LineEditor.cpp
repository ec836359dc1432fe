/*
 * Edits a one-line answer beside a prompt on the console's bottom row. LineEditorBuffer ties the
 * text, its cursor and a one-row view together; LineEditor attaches a display to that view and
 * turns keys into edits of it. Run fits the field to the console, draws, and feeds keys to
 * HandleKey until End has recorded which key finished the answer. The number and choice editors
 * screen keys first: one passes on what suits digits, the other ends on a permitted letter without
 * editing the text. The prompt's width, the view's width and the display's area must change
 * together, which FitToConsole does.
 */
#include "views/LineEditor.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "console/Console.h"
#include "platform/Exception.h"
#include "platform/Utf8.h"
#include "text/Paragraph.h"

namespace {

// The keys the prompt line knows. They are its own: key bindings of the
// text window do not change them.
enum class PromptKey {
    Other,
    Character,
    Backspace,
    Enter,
    Escape,
    Tab,
    Home,
    End,
    Left,
    Right,
    Delete,
    Clear,             // Ctrl+U: empty the field
    DeleteToEnd,       // Ctrl+K
    DeleteWordBefore,  // Ctrl+W
};

// Characters come first, then the few Ctrl letters of a shell's line editing. A modified key does
// not fall back to its plain meaning: Ctrl+Left and Shift+Left both give Other, not Left.
PromptKey PromptKeyOf(const KeyPress& press) {
    if (press.TypedCharacter() != 0)
        return PromptKey::Character;
    const KeyChord chord = press.Chord();
    if (chord.modifier == Key::Ctrl) {
        switch (chord.key) {
        case 'U': return PromptKey::Clear;
        case 'K': return PromptKey::DeleteToEnd;
        case 'W': return PromptKey::DeleteWordBefore;
        case 'A': return PromptKey::Home;
        case 'E': return PromptKey::End;
        default: return PromptKey::Other;
        }
    }
    if (chord.modifier != Key::None)
        return PromptKey::Other;
    switch (chord.key) {
    case Key::Backspace: return PromptKey::Backspace;
    case Key::Enter: return PromptKey::Enter;
    case Key::Esc: return PromptKey::Escape;
    case Key::Tab: return PromptKey::Tab;
    case Key::Home: return PromptKey::Home;
    case Key::End: return PromptKey::End;
    case Key::Left: return PromptKey::Left;
    case Key::Right: return PromptKey::Right;
    case Key::Del: return PromptKey::Delete;
    default: return PromptKey::Other;
    }
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// What a paste may type into a field: what keys can type there. Control
// characters (tabs included, which the field's caret cannot step over as
// typing does) are left out.
// A byte above 127 starts a character beyond ASCII, taken whole.
bool AcceptText(unsigned char c) {
    return c >= 32 && c != 127;
}
bool AcceptDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// ---------------------------------------------------------------- LineEditorBuffer

LineEditorBuffer::LineEditorBuffer() : cursor_(text_, 0) {
    // The field edits paragraph 0, so it must exist from the start. A buffer with no paragraph at
    // all is what Escape leaves behind.
    text_.AppendParagraph(Paragraph());
    // A first width only; LineEditor sets the real one once it knows its prompt.
    view_.Set(static_cast<uint32_t>(ConsoleWidth()), 1, 0, 0);
    view_.Associate(text_);
    view_.Associate(cursor_);
    view_.Associate(screenCursor_);
}

LineEditorBuffer::~LineEditorBuffer() {
    // Undone in the reverse order of the constructor, while the members are still alive.
    view_.Unassociate(screenCursor_);
    view_.Unassociate(cursor_);
    view_.Unassociate(text_);
}

void LineEditorBuffer::Associate(Display& display) {
    display_ = &display;
    view_.Associate(display);
}

void LineEditorBuffer::Unassociate(Display& display) {
    // Also throws when no display is attached, since display_ is then null. LineEditor passes the
    // same display on both sides, so its destructor does not run into this.
    if (display_ != &display)
        throw InvalidParamException("LineEditorBuffer::Unassociate");
    view_.Unassociate(display);
    display_ = nullptr;
}

// Leaving saves the caret's place in the window, and the next activation draws the text and puts
// the caret back there.
void LineEditorBuffer::Activate(bool active) {
    if (active) {
        view_.DrawAll();
        view_.SetWindowPosition(savedRow_, savedColumn_);
    } else {
        view_.GetWindowPosition(savedRow_, savedColumn_);
    }
}

// ---------------------------------------------------------------- LineEditor

LineEditor::LineEditor(const char* prompt, int totalWidth) {
    // Measured in screen columns, not bytes, because the field starts in the column after the
    // prompt: "Größe:" has 8 bytes but takes 6 columns.
    int promptLength = prompt ? static_cast<int>(utf8::Width(prompt, static_cast<uint32_t>(std::strlen(prompt)))) : 0;
    // A width of zero or less means the message field's width. The choice is remembered so that
    // FitToConsole can take that width anew after a resize.
    fitsMessageField_ = totalWidth <= 0;
    totalWidth_ = fitsMessageField_ ? MessageFieldWidth() : totalWidth;
    int fieldWidth = FieldWidth(promptLength);
    buffer_.GetView().Set(static_cast<uint32_t>(fieldWidth), 1, 0, 0);
    display_.SetArea(promptLength, ConsoleHeight() - 1, fieldWidth, 1);
    buffer_.Associate(display_);
    // Keeps a copy of the prompt. Nothing is drawn until Run.
    SetPrompt(prompt);
}

LineEditor::~LineEditor() {
    // The view must let go of the display before either member is destroyed.
    buffer_.Unassociate(display_);
}

void LineEditor::GetText(char* destination, unsigned size) const {
    if (size == 0)
        return;
    // Set first, so that an empty buffer gives an empty string. `size` counts the terminator.
    destination[0] = '\0';
    const Buffer& text = buffer_.GetText();
    if (text.IsEmpty())
        return;
    const Paragraph& line = text.GetParagraph(0);
    uint32_t length = line.GetLength();
    // Cut at a character's start, never inside one.
    if (length >= size)
        length = utf8::CharacterStart(line.Data(), line.GetLength(), size - 1);
    if (length > 0)
        line.GetText(destination, 0, length);
    destination[length] = '\0';
}

std::string LineEditor::GetText() const {
    const Buffer& text = buffer_.GetText();
    if (text.IsEmpty())
        return {};
    const Paragraph& line = text.GetParagraph(0);
    std::string result(line.GetLength(), '\0');
    if (!result.empty())
        line.GetText(result.data(), 0, line.GetLength());
    return result;
}

void LineEditor::SetText(const char* text) {
    // A null or empty text changes nothing; it does not empty the field.
    if (!text || !*text)
        return;
    Buffer& buffer = buffer_.GetText();
    if (buffer.IsEmpty())
        buffer.AppendParagraph(Paragraph());
    buffer.GetParagraph(0).SetText(text, static_cast<uint32_t>(std::strlen(text)));
}

void LineEditor::InsertPaste(bool (*accept)(unsigned char)) {
    // Taken before the test below, so the paste is consumed even when there is no line to put it
    // in.
    std::string pasted = TakePastedText();
    if (buffer_.GetText().IsEmpty())
        return;
    View& view = buffer_.GetView();
    const auto n = static_cast<uint32_t>(pasted.size());
    for (uint32_t i = 0; i < n;) {
        const char c = pasted[i];
        // The field has one line, so a paste ends at its first line end: "12\n34" types 12.
        if (c == '\n' || c == '\r')
            break;
        const uint32_t next = utf8::NextCharacter(pasted.data(), n, i);
        uint32_t size = 0;
        const char32_t code = utf8::Decode(pasted.data() + i, n - i, size);
        // Characters beyond ASCII go in whole where text is accepted; C1
        // controls never.
        const bool wide = static_cast<unsigned char>(c) >= 0x80;
        // accept('a') asks whether the field takes text at all: AcceptText says yes, AcceptDigit
        // no. Pasting "1é2" thus types all three characters into a text field but only 12 into a
        // number field.
        if (wide ? accept('a') && !(code >= 0x80 && code < 0xA0) : accept(static_cast<unsigned char>(c)))
            view.InsertChar(std::string_view(pasted.data() + i, next - i), true);
        i = next;
    }
}

// Returns true when the answer is finished, with the reason in endKey_, and false to go on reading
// keys.
bool LineEditor::HandleKey(const KeyPress& press) {
    View& view = buffer_.GetView();
    switch (press.kind) {
    case KeyPress::Kind::Paste: InsertPaste(AcceptText); return false;
    case KeyPress::Kind::Resize:
        // Must come before Resize, which works from the console's new measures.
        ConsoleResize();
        Resize();
        return false;
    // Ends just as Escape does, with the text emptied, so a caller needs no separate case for it.
    case KeyPress::Kind::Stop: buffer_.GetText().Clear(); return End(PromptEnd::Escape);
    case KeyPress::Kind::Mouse: return false;
    case KeyPress::Kind::Key: break;
    }
    switch (PromptKeyOf(press)) {
    case PromptKey::Character: {
        const std::string typed = TypedCharacterText(press.TypedCharacter());
        if (!typed.empty())
            view.InsertChar(typed, true);
        return false;
    }
    case PromptKey::Backspace: view.Backspace(false); return false;
    case PromptKey::Enter: return End(PromptEnd::Enter);
    case PromptKey::Tab: return End(PromptEnd::Tab);
    case PromptKey::Escape: buffer_.GetText().Clear(); return End(PromptEnd::Escape);
    case PromptKey::Home: view.LineStart(); return false;
    case PromptKey::End: view.LineEnd(); return false;
    case PromptKey::Left: view.CursorLeft(); return false;
    case PromptKey::Right: view.CursorRight(); return false;
    case PromptKey::Delete: view.Delete(); return false;
    case PromptKey::Clear:
        // The deletion runs from the caret to the end, so the caret goes to the start first to
        // empty the whole field.
        view.LineStart();
        view.DeleteToEndOfLine(nullptr);
        return false;
    case PromptKey::DeleteToEnd: view.DeleteToEndOfLine(nullptr); return false;
    case PromptKey::DeleteWordBefore: DeleteWordBefore(); return false;
    case PromptKey::Other: return false;
    }
    return false;
}

void LineEditor::DeleteWordBefore() {
    Buffer& text = buffer_.GetText();
    if (text.IsEmpty())
        return;
    View& view = buffer_.GetView();
    uint32_t line = 0;
    uint32_t column = 0;
    view.GetPosition(line, column);
    const Paragraph& paragraph = text.GetParagraph(0);
    const char* data = paragraph.Data();
    // The caret is known as a column, but the scans below need a byte index; the cap keeps them
    // inside the paragraph's data.
    uint32_t index = std::min(buffer_.GetCursor().ColumnToIndex(0, column), paragraph.GetLength());
    // The blanks before the caret, then the word before them, as shells do.
    uint32_t start = index;
    // For "open my file" followed by two blanks, with the caret at 14, this loop stops at 12 and
    // the next at 8, leaving "open my " in the end.
    while (start > 0 && IsBlank(data[start - 1]))
        --start;
    while (start > 0 && !IsBlank(data[start - 1]))
        --start;
    // Backspace takes a whole character, of one byte or several.
    uint32_t characters = 0;
    // Counted before anything is removed, because `data` points into the paragraph that Backspace
    // changes.
    for (uint32_t i = start; i < index; i = utf8::NextCharacter(data, paragraph.GetLength(), i))
        ++characters;
    for (; characters > 0; --characters)
        view.Backspace(false);
}

// Returns true so that a handler can record the key and stop Run's loop in one statement.
bool LineEditor::End(unsigned key) {
    endKey_ = key;
    return true;
}

unsigned LineEditor::Run() {
    // The console may have changed its size since the editor was made (a
    // file chooser opened from the prompt follows resizes too).
    FitToConsole();
    // Comes before Activate: it borrows the display for the prompt and hands it back set to the
    // field's area, where the text is then drawn.
    DrawPrompt();
    buffer_.Activate(true);
    View& view = buffer_.GetView();
    // The caret starts behind any text given by SetText, so typing appends to it.
    view.LineEnd();
    endKey_ = PromptEnd::Escape;
    while (!HandleKey(keyboard_.ReadKey())) {
    }
    buffer_.Activate(false);
    return endKey_;
}

void LineEditor::SetPrompt(const char* text) {
    if (!text) {
        prompt_.clear();
        hasPrompt_ = false;
        return;
    }
    try {
        // Copied first and swapped in afterwards: if memory runs out, the old prompt is still
        // whole when MemoryException leaves.
        std::string copy(text);
        prompt_.swap(copy);
        hasPrompt_ = true;
    } catch (const std::bad_alloc&) {
        throw MemoryException("LineEditor::SetPrompt");
    }
}

void LineEditor::DrawPrompt() {
    int promptLength = GetPromptLength();
    if (promptLength == 0)
        return;
    // The display normally covers only the field, so it is widened over the prompt for this one
    // write. Without the second SetArea the answer would be drawn over the prompt.
    display_.SetArea(0, ConsoleHeight() - 1, totalWidth_, 1);
    display_.WriteText(prompt_, promptLength, 0, 0);
    display_.SetArea(promptLength, ConsoleHeight() - 1, FieldWidth(promptLength), 1);
}

int LineEditor::GetPromptLength() const {
    return hasPrompt_ ? static_cast<int>(utf8::Width(prompt_.data(), static_cast<uint32_t>(prompt_.size()))) : 0;
}

// With 40 columns in all, a prompt of 12 leaves 28 for the field and one of 45 leaves 1.
int LineEditor::FieldWidth(int promptLength) const {
    // Prompts are meant to leave room for the answer; one that does not
    // still gets a field of one column rather than a negative width.
    return std::max(totalWidth_ - promptLength, 1);
}

View& LineEditor::GetView() {
    return buffer_.GetView();
}

void LineEditor::Resize() {
    View& view = buffer_.GetView();
    // The caret's place in the answer, taken while the field still has its
    // old place on the screen.
    int row = 0;
    int column = 0;
    view.GetWindowPosition(row, column);
    // The window column counts from the scrolled left edge: with left column 10 and the caret in
    // window column 5, the place in the answer is 15.
    uint32_t caret = view.GetLeftColumn() + static_cast<uint32_t>(std::max(column, 0));
    // Renews totalWidth_, which DrawPrompt uses, so it has to run first.
    FitToConsole();
    DrawPrompt();
    // The field may have become narrower than the caret's old column; this brings the caret's
    // place back into view before the redraw.
    view.ShowPosition(0, caret);
    view.DrawAll();
}

void LineEditor::FitToConsole() {
    // An editor made with a fixed width keeps it, though its row still follows the console's
    // height.
    if (fitsMessageField_)
        totalWidth_ = MessageFieldWidth();
    int promptLength = GetPromptLength();
    int fieldWidth = FieldWidth(promptLength);
    View& view = buffer_.GetView();
    // The left column is kept, so an answer that was scrolled stays scrolled.
    view.Set(static_cast<uint32_t>(fieldWidth), 1, view.GetLeftColumn(), 0);
    display_.SetArea(promptLength, ConsoleHeight() - 1, fieldWidth, 1);
}

// ---------------------------------------------------------------- LineEditorNumber

LineEditorNumber::LineEditorNumber(const char* prompt) : LineEditor(prompt, 0) {}

bool LineEditorNumber::HandleKey(const KeyPress& press) {
    switch (press.kind) {
    case KeyPress::Kind::Paste: InsertPaste(AcceptDigit); return false;
    // Returns without clearing, unlike LineEditor, as Escape does below: the digits stay in the
    // field, so the ending key alone tells that the prompt was cancelled.
    case KeyPress::Kind::Stop: return End(PromptEnd::Escape);
    case KeyPress::Kind::Mouse: return false;
    case KeyPress::Kind::Resize:
    case KeyPress::Kind::Key: break;
    }
    switch (PromptKeyOf(press)) {
    case PromptKey::Character:
        // Characters beyond ASCII become 0 before the narrowing cast. Otherwise U+0131 would be
        // cut to 0x31, the digit 1, and be accepted.
        if (!AcceptDigit(static_cast<unsigned char>(press.TypedCharacter() < 0x80 ? press.TypedCharacter() : 0)))
            return false;
        break;
    case PromptKey::Escape: return End(PromptEnd::Escape);
    // Swallowed here, because LineEditor would end the prompt on it.
    case PromptKey::Tab: return false;
    default: break;
    }
    return LineEditor::HandleKey(press);
}

// ---------------------------------------------------------------- LineEditorChoice

LineEditorChoice::LineEditorChoice(const char* prompt, const char* letters)
    : LineEditor(prompt, 0), letters_(letters ? letters : "") {
    // The base constructor has already stored the prompt and laid out a wide field; that is now
    // cut down to the one column after the prompt.
    int promptLength = GetPromptLength();
    SetTotalWidth(promptLength + 1);
    buffer_.GetView().Set(1, 1, 0, 0);
    display_.SetArea(promptLength, ConsoleHeight() - 1, 1, 1);
}

bool LineEditorChoice::HandleKey(const KeyPress& press) {
    switch (press.kind) {
    // The paste is taken and dropped, so a pasted letter cannot answer the question.
    case KeyPress::Kind::Paste: TakePastedText(); return false;
    case KeyPress::Kind::Stop: return End(PromptEnd::Escape);
    case KeyPress::Kind::Resize:
        ConsoleResize();
        Resize();
        return false;
    case KeyPress::Kind::Mouse: return false;
    case KeyPress::Kind::Key: break;
    }
    const PromptKey key = PromptKeyOf(press);
    if (key == PromptKey::Escape)
        return End(PromptEnd::Escape);
    // Enter and Tab are ignored as well, so there is no default answer.
    if (key != PromptKey::Character)
        return false;
    // The ASCII test must come before the cast to char, or U+0179 would be cut to 0x79 and count
    // as "y". The lookup is exact: "Y" is an answer only if letters_ holds it as well.
    const char32_t c = press.TypedCharacter();
    // The answers are ASCII letters.
    if (c < 0x80 && letters_.find(static_cast<char>(c)) != std::string::npos)
        return End(PromptEnd::Character(c));
    return false;
}
