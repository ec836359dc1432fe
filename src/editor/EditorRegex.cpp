// Search and translate with regular expressions: the questions and answers
// of the plain forms (EditorSearch.cpp), with the search string matched as a
// pattern, replacements that may name the match's groups, and messages for a
// pattern that does not compile, one that is too complex, and a long search
// stopped with Esc. An empty match is passed over by one character before
// the next search, so that no loop can stay on one place.
#include <chrono>
#include <cstdint>
#include <functional>
#include <new>
#include <string>

#include "commands/CommandTarget.h"
#include "console/Keyboard.h"
#include "editor/Editor.h"
#include "platform/Exception.h"
#include "text/Buffer.h"
#include "text/Cursor.h"
#include "text/Paragraph.h"
#include "views/View.h"

namespace {

using Result = RegexSearch::Result;
using Clock = std::chrono::steady_clock;

constexpr const char* Cancelled = "Command cancelled.";

// The cancel test of a long search: Esc pressed meanwhile. The search asks
// every few thousand lines; the terminal is looked at on the first question
// and then at most every 10 ms, so that a fast search pays almost nothing.
std::function<bool()> CancelTest() {
    bool asked = false;
    Clock::time_point last;
    return [asked, last]() mutable {
        Clock::time_point now = Clock::now();
        if (asked && now - last < std::chrono::milliseconds(10)) {
            return false;
        }
        asked = true;
        last = now;
        return EscapePressed();
    };
}

// Moves (line, index) one character on, to the next line's start at a line
// end; false at the end of the text.
bool StepOver(const Buffer& text, uint32_t& line, uint32_t& index) {
    if (line >= text.GetCount()) {
        return false;
    }
    const Paragraph& paragraph = text.GetParagraph(line);
    if (index < paragraph.GetLength()) {
        index = static_cast<uint32_t>(RegexSearch::NextCharacter(paragraph.Data(), paragraph.GetLength(), index));
        return true;
    }
    if (line + 1 >= text.GetCount()) {
        return false;
    }
    ++line;
    index = 0;
    return true;
}

// The next match from the cursor (one character further with `step`).
Result FindFromCursor(RegexSearch& regex, const Cursor& cursor, bool step, uint32_t& line) {
    const Buffer& text = cursor.GetBuffer();
    line = cursor.GetLine();
    uint32_t index = cursor.GetIndex();
    if (step && !StepOver(text, line, index)) {
        return Result::NotFound;
    }
    return regex.Find(text, line, index, CancelTest(), line);
}

// The caret to the match found in `line`, the window drawn when it moved.
void ShowMatch(View& view, const Cursor& cursor, uint32_t line, size_t start) {
    if (view.MoveTo(line, cursor.IndexToColumn(line, static_cast<uint32_t>(start)))) {
        view.DrawAll();
    }
    view.UpdateStatus();
}

// Replaces the last match of `regex` (found in `paragraph`) and every later
// one in the line. The matches are looked for in the line as it was, so no
// replacement is searched again, and the line is built once. `replaced`
// counts them; `lastIndex` is where the last replacement begins in the new
// line. Returns how the last search ended: NotFound at the line's end, or
// TooComplex.
Result ReplaceInLine(RegexSearch& regex, Paragraph& paragraph, const std::string& replacement, unsigned long& replaced,
                     uint32_t& lastIndex) {
    const char* data = paragraph.Data();
    const size_t length = paragraph.GetLength();
    std::string line;
    Result result = Result::Found;
    size_t copied = 0;  // bytes of the old line taken over or replaced
    try {
        line.reserve(length);
        while (result == Result::Found) {
            const size_t start = regex.MatchStart();
            const size_t end = regex.MatchEnd();
            line.append(data + copied, start - copied);
            lastIndex = static_cast<uint32_t>(line.size());
            regex.AppendReplacement(replacement, data, line);
            ++replaced;
            copied = end;
            size_t next = end;
            if (end == start) {
                if (end >= length) {
                    break;
                }
                next = RegexSearch::NextCharacter(data, length, end);
            }
            result = regex.Match(data, length, next);
        }
        line.append(data + copied, length - copied);
    } catch (const std::bad_alloc&) {
        throw MemoryException("Editor::Translate");
    }
    paragraph.SetText(line.data(), static_cast<uint32_t>(line.size()));
    return result == Result::Found ? Result::NotFound : result;
}

}  // namespace

bool Editor::CompilePattern() {
    std::string error;
    if (regex_.Compile(searchString_, settings_.caseSensitiveSearch_, error)) {
        return true;
    }
    ShowMessage("%s", error.c_str());
    GetCurrentBuffer().GetView().UpdateStatus();
    return false;
}

bool Editor::FindPattern(CommandTarget& target, bool again, bool caseSensitive) {
    std::string error;
    if (!regex_.Compile(searchString_, caseSensitive, error)) {
        ShowMessage("%s", error.c_str());
        return false;
    }
    uint32_t line = 0;
    Result result = FindFromCursor(regex_, target.GetCursor(), again, line);
    switch (result) {
    case Result::Found:
        ShowMatch(target.GetView(), target.GetCursor(), line, regex_.MatchStart());
        ShowMessage("Search completed.");
        return true;
    case Result::NotFound: ShowMessage("Search string not found."); return false;
    case Result::TooComplex: ShowMessage("Search stopped: %s.", regex_.StopReason().c_str()); return false;
    case Result::Cancelled: ShowMessage("%s", Cancelled); return false;
    }
    return false;
}

void Editor::ToggleRegularExpressions() {
    settings_.regularExpressionSearch_ = !settings_.regularExpressionSearch_;
    ShowMessage(settings_.regularExpressionSearch_ ? "Regular expressions on." : "Regular expressions off.");
}

void Editor::TranslatePattern(bool again) {
    EditorBuffer& buffer = GetCurrentBuffer();
    View& view = buffer.GetView();
    Cursor& cursor = buffer.GetCursor();
    Buffer& text = buffer.GetText();
    const std::string& replacement = translateString_;

    unsigned long found = 0;
    unsigned long changed = 0;
    // How the translation stopped early, when it did: the message to leave.
    std::string stopped;
    // The caret stands on a match that stays in the text (the first search of
    // Shift+F6, after "n") or right behind an empty one just replaced: the
    // next search begins one character further.
    bool step = again;
    std::string expanded;
    try {
        for (;;) {
            uint32_t line = 0;
            Result result = FindFromCursor(regex_, cursor, step, line);
            if (result != Result::Found) {
                if (result == Result::TooComplex) {
                    stopped = "Search stopped: " + regex_.StopReason() + ".";
                } else if (result == Result::Cancelled) {
                    ShowMessage("%s", Cancelled);
                }
                break;
            }
            ++found;
            const uint32_t start = static_cast<uint32_t>(regex_.MatchStart());
            const uint32_t end = static_cast<uint32_t>(regex_.MatchEnd());
            ShowMatch(view, cursor, line, start);
            const uint32_t column = cursor.IndexToColumn(line, start);
            unsigned char answer = AskChange(cursor.IndexToColumn(line, end) - column);

            if (answer == 0) {
                ShowMessage("%s", Cancelled);
                break;
            }
            if (answer == 'n' || answer == 'N') {
                step = true;
                continue;
            }
            if (answer == 'g' || answer == 'G') {
                uint32_t lastLine = line;
                uint32_t lastIndex = start;
                for (bool first = true;; first = false) {
                    unsigned long replaced = 0;
                    result = ReplaceInLine(regex_, text.GetParagraph(line), replacement, replaced, lastIndex);
                    text.SetModified(1);
                    changed += replaced;
                    // The match that led here was counted already.
                    found += first ? replaced - 1 : replaced;
                    lastLine = line;
                    if (result == Result::NotFound && line + 1 < text.GetCount()) {
                        result = regex_.Find(text, line + 1, 0, CancelTest(), line);
                    }
                    if (result != Result::Found) {
                        break;
                    }
                }
                if (result == Result::TooComplex) {
                    stopped = "Search stopped: " + regex_.StopReason() + ".";
                } else if (result == Result::Cancelled) {
                    ShowMessage("%s", Cancelled);
                }
                view.MoveTo(lastLine, cursor.IndexToColumn(lastLine, lastIndex));
                view.DrawAll();
                break;
            }

            // "y" and "o": this match only.
            const Paragraph& paragraph = text.GetParagraph(line);
            expanded.clear();
            regex_.AppendReplacement(replacement, paragraph.Data(), expanded);
            text.Replace(nullptr, end - start, expanded.data(), static_cast<uint32_t>(expanded.size()), line, start);
            ++changed;
            view.DrawCurrentLine();
            view.UpdateStatus();
            if (answer == 'o' || answer == 'O') {
                break;
            }
            const uint32_t after = start + static_cast<uint32_t>(expanded.size());
            if (view.MoveTo(line, cursor.IndexToColumn(line, after))) {
                view.DrawAll();
            }
            step = end == start;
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

    if (found == 0 && stopped.empty()) {
        ShowMessage("Pattern not found.");
    }
    if (changed > 0) {
        ShowMessage("Translation completed; %lu occurences changed.", changed);
    }
    if (!stopped.empty()) {
        ShowMessage("%s", stopped.c_str());
    }
    view.UpdateStatus();
}
