// Search and translate. Matching itself is the view's (and below it the
// text model's); this file asks for the strings, drives the view from match
// to match and reports the outcome in the message line.
#include <cstdint>
#include <string>

#include "console/Keyboard.h"
#include "editor/CommandSearch.h"
#include "editor/Editor.h"
#include "editor/KeyCode.h"
#include "platform/Exception.h"
#include "text/Buffer.h"
#include "text/Cursor.h"
#include "text/Paragraph.h"
#include "views/LineEditor.h"
#include "views/View.h"

namespace {

constexpr size_t StringLength = Settings::SearchStringSize - 1;

constexpr const char* Cancelled = "Command cancelled.";
constexpr const char* NoSearchString = "No search string specified.";
constexpr const char* SearchCompleted = "Search completed.";
constexpr const char* SearchNotFound = "Search string not found.";

const char* SearchPrompt(const Settings& settings) {
    return settings.regularExpressionSearch_ ? "Search (regex): " : "Search: ";
}

uint32_t LengthOf(const std::string& text) {
    return static_cast<uint32_t>(text.size());
}

// Asks for a string on the bottom line with `value` as the initial answer.
// Enter or Tab accepts (the answer, cut to 80 characters, replaces `value`);
// Escape leaves `value` alone, shows "Command cancelled." and gives false.
bool AskString(Editor& editor, const char* prompt, std::string& value) {
    EditorBuffer& buffer = editor.GetCurrentBuffer();
    buffer.Activate(false);
    unsigned key = 0;
    std::string answer;
    {
        LineEditor question(prompt);
        question.SetText(value.c_str());
        key = question.Run();
        answer = question.GetText();
    }
    buffer.Activate(true);
    if (KeyCommand(key) == CommandCode::Escape) {
        editor.ShowMessage("%s", Cancelled);
        buffer.GetView().UpdateStatus();
        return false;
    }
    value = answer.substr(0, StringLength);
    return true;
}

// The display column right after `length` characters from `column` of `line`:
// where the caret goes after a replacement of that length. Counted through the
// cursor, so that a tab in the replacement is measured as the screen shows it.
uint32_t ColumnAfter(const Cursor& cursor, uint32_t line, uint32_t column, uint32_t length) {
    return cursor.IndexToColumn(line, cursor.ColumnToIndex(line, column) + length);
}

// Replaces, on one line, the match at `index` and every later one. The
// matches are looked for in the line as it was (searching the new line from
// the end of each replacement finds exactly these) and the line is built once,
// so a long line with many matches costs one pass. Returns the number
// replaced; `lastIndex` is where the last replacement begins in the new line.
uint32_t ReplaceRestOfLine(Paragraph& paragraph, uint32_t index, const std::string& pattern,
                           const std::string& replacement, bool caseSensitive, uint32_t& lastIndex) {
    const char* data = paragraph.Data();
    const uint32_t length = paragraph.GetLength();
    const uint32_t m = LengthOf(pattern);
    std::string line;
    uint32_t count = 0;
    uint32_t match = index;
    uint32_t next = 0;
    try {
        line.reserve(length);
        line.append(data, index);
        for (;;) {
            lastIndex = static_cast<uint32_t>(line.size());
            line += replacement;
            ++count;
            next = match + m;
            uint32_t found = 0;
            if (!paragraph.Find(pattern.data(), m, next, true, caseSensitive, found)) {
                break;
            }
            line.append(data + next, found - next);
            match = found;
        }
        line.append(data + next, length - next);
    } catch (const std::bad_alloc&) {
        throw MemoryException("Editor::Translate");
    }
    paragraph.SetText(line.data(), LengthOf(line));
    return count;
}

}  // namespace

void Editor::Search(bool forward, bool again) {
    if (!again && !AskString(*this, SearchPrompt(settings_), searchString_)) {
        return;
    }
    View& view = GetCurrentBuffer().GetView();
    if (searchString_.empty()) {
        ShowMessage("%s", NoSearchString);
        view.UpdateStatus();
        return;
    }
    if (settings_.regularExpressionSearch_) {
        FindPattern(GetCurrentBuffer(), again, settings_.caseSensitiveSearch_);
        view.UpdateStatus();
        return;
    }
    bool found = view.Search(searchString_.data(), LengthOf(searchString_), forward, again,
                             settings_.caseSensitiveSearch_);
    ShowMessage("%s", found ? SearchCompleted : SearchNotFound);
    view.UpdateStatus();
}

bool Editor::AskSearchString() {
    if (!AskString(*this, SearchPrompt(settings_), searchString_)) {
        return false;
    }
    View& view = GetCurrentBuffer().GetView();
    if (searchString_.empty()) {
        ShowMessage("%s", NoSearchString);
        view.UpdateStatus();
        return false;
    }
    view.UpdateStatus();
    return true;
}

void Editor::Translate(bool /*forward: always*/, bool again) {
    const bool regex = settings_.regularExpressionSearch_;
    if (!again && !AskString(*this, SearchPrompt(settings_), searchString_)) {
        return;
    }
    EditorBuffer& buffer = GetCurrentBuffer();
    View& view = buffer.GetView();
    if (searchString_.empty()) {
        ShowMessage("%s", NoSearchString);
        view.UpdateStatus();
        return;
    }
    if (regex && !CompilePattern()) {
        return;
    }
    if (!again && !AskString(*this, regex ? "Replacement (regex): " : "Replacement: ", translateString_)) {
        return;
    }
    if (regex) {
        TranslatePattern(again);
        return;
    }

    const std::string& pattern = searchString_;
    const std::string& replacement = translateString_;
    const uint32_t m = LengthOf(pattern);
    const uint32_t r = LengthOf(replacement);
    const bool caseSensitive = settings_.caseSensitiveSearch_;
    Cursor& cursor = buffer.GetCursor();

    unsigned long found = 0;
    unsigned long changed = 0;
    // The caret stands on a match that stays in the text (the first search of
    // Shift+F6, or after "n"): the next search must step over it. After a
    // replacement the caret is already behind the new text, and a match that
    // begins right there is offered too.
    bool onMatch = again;
    try {
        while (view.Search(pattern.data(), m, true, onMatch, caseSensitive)) {
            ++found;
            uint32_t line = 0;
            uint32_t column = 0;
            view.GetPosition(line, column);
            unsigned char answer = AskChange(m);

            if (answer == 0) {
                ShowMessage("%s", Cancelled);
                break;
            }
            if (answer == 'n' || answer == 'N') {
                onMatch = true;
                continue;
            }
            if (answer == 'o' || answer == 'O') {
                view.Replace(pattern.data(), m, replacement.data(), r);
                ++changed;
                break;
            }
            if (answer == 'y' || answer == 'Y') {
                view.Replace(pattern.data(), m, replacement.data(), r);
                ++changed;
                if (view.MoveTo(line, ColumnAfter(cursor, line, column, r))) {
                    view.DrawAll();
                }
                onMatch = false;
                continue;
            }

            ReplaceAll(line, column, found, changed);
            break;
        }
    } catch (const Exception&) {
        // What was replaced stays; the window must show it, and the commands
        // in the history no longer fit the text.
        view.DrawAll();
        view.UpdateStatus();
        if (settings_.undoAvailable_) {
            buffer.ClearHistory();
        }
        throw;
    }

    if (found == 0) {
        ShowMessage("Pattern not found.");
    }
    if (changed > 0) {
        ShowMessage("Translation completed; %lu occurences changed.", changed);
    }
    view.UpdateStatus();
}

// Straight into the text line by line; the window is drawn once at the end.
void Editor::ReplaceAll(uint32_t line, uint32_t column, unsigned long& found, unsigned long& changed) {
    EditorBuffer& buffer = GetCurrentBuffer();
    View& view = buffer.GetView();
    Cursor& cursor = buffer.GetCursor();
    Buffer& text = buffer.GetText();
    const std::string& pattern = searchString_;
    const uint32_t m = LengthOf(pattern);
    const bool caseSensitive = settings_.caseSensitiveSearch_;
    uint32_t index = cursor.ColumnToIndex(line, column);
    uint32_t lastLine = line;
    uint32_t lastIndex = index;
    bool first = true;
    for (;;) {
        uint32_t replaced = ReplaceRestOfLine(text.GetParagraph(line), index, pattern, translateString_, caseSensitive,
                                              lastIndex);
        text.SetModified(1);
        changed += replaced;
        // The match that led here was counted already.
        found += first ? replaced - 1 : replaced;
        first = false;
        lastLine = line;
        if (line + 1 >= text.GetCount() ||
            !text.Find(pattern.data(), m, line + 1, 0, true, caseSensitive, line, index)) {
            break;
        }
    }
    view.MoveTo(lastLine, cursor.IndexToColumn(lastLine, lastIndex));
    view.DrawAll();
}

unsigned char Editor::AskChange(uint32_t width) {
    EditorBuffer& buffer = GetCurrentBuffer();
    View& view = buffer.GetView();
    view.SetHighlight(width);
    display_.ClearMessage();
    buffer.Activate(false);
    unsigned char answer = AskChoice("Change [Yes|No|Global|One]? ", "yngoYNGO");
    buffer.Activate(true);
    display_.ClearMessage();
    view.ClearHighlight();
    return answer;
}

bool CommandSearch::Do() {
    View& view = target_.GetView();
    // An empty pattern would match anywhere: nothing to do and nothing to undo.
    if (searchString_.empty()) {
        editor_.ShowMessage("%s", NoSearchString);
        view.UpdateStatus();
        return false;
    }
    CommandMove::Do();
    if (pattern_) {
        editor_.FindPattern(target_, again_, caseSensitive_);
        view.UpdateStatus();
        return true;
    }
    bool found = view.Search(searchString_.data(), LengthOf(searchString_), forward_, again_, caseSensitive_);
    editor_.ShowMessage("%s", found ? SearchCompleted : SearchNotFound);
    view.UpdateStatus();
    return true;
}
