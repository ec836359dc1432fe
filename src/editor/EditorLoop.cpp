// The main loop with its error handling, and the questions asked in the
// message line.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>

#include "console/Console.h"
#include "editor/CommandGoToLine.h"
#include "editor/DiskState.h"
#include "editor/Editor.h"
#include "editor/KeyCode.h"
#include "platform/Exception.h"
#include "views/LineEditor.h"
#include "views/View.h"

namespace {

// Memory held back while editing and given up when memory runs out, so that
// the questions, the writes and the exit that come next can still be made.
constexpr size_t ReserveSize = 4u << 20;
void* reserve = nullptr;

// Takes the reserve again once twice its size is free, so that holding it
// leaves room for the next operation.
void TakeReserve() {
    if (reserve != nullptr) {
        return;
    }
    void* probe = std::malloc(2 * ReserveSize);
    if (probe == nullptr) {
        return;
    }
    std::free(probe);
    reserve = std::malloc(ReserveSize);
}

void ReleaseReserve() {
    std::free(reserve);
    reserve = nullptr;
}

}  // namespace

unsigned Editor::Run() {
    GetCurrentBuffer().Activate(true);
    running_ = true;
    if (!openRefusals_.empty()) {
        // A file the user named was left out: that matters more than the version.
        ShowMessage("%s", openRefusals_.back().c_str());
    } else if (!startNote_.empty()) {
        ShowMessage("%s", startNote_.c_str());
    } else if (current_ != 0 && IsNewFile(GetCurrentBuffer())) {
        ShowMessage("New file.");
    } else if (current_ != 0) {
        ShowVersion();
    } else {
        ShowFileName();
    }
    SetTitle(GetFileName());
    // Lines of "Key Bindings" that were skipped are named once (a file
    // refused at the start is named first).
    if (!keyBindingProblems_.empty() && openRefusals_.empty()) {
        std::string problems = keyBindingProblems_.front();
        if (keyBindingProblems_.size() > 1) {
            problems += " (" + std::to_string(keyBindingProblems_.size() - 1) + " more)";
        }
        ShowMessage("%s", problems.c_str());
        keyBindingProblems_.clear();
    }

    for (;;) {
        try {
            TakeReserve();
            NoticeDiskChange();
            NoticeSyntax();
            waitingForKey_ = true;
            CheckRecovery();
            PlanIdle();
            unsigned key = ReadKey();
            waitingForKey_ = false;
            if (key == KeyStop) {
                // The terminal hung up, was told to terminate, or its input
                // ended: keep the work and leave.
                stopDumps_ = DumpDocuments(true);
                throw EditorStop{};
            }
            if (Dispatch(key) != 0) {
                return key;
            }
        } catch (const Exception& error) {
            // Whatever the failed operation did stays; the next key works.
            if (dynamic_cast<const MemoryException*>(&error) != nullptr) {
                ReleaseReserve();
            }
            ShowMessage("%s", UserMessage(error).c_str());
        } catch (const std::bad_alloc&) {
            // Memory ran out where no operation named it: the same as a
            // memory error, not a reason to end.
            ReleaseReserve();
            ShowMessage("Out of memory.");
        } catch (const EditorStop&) {
            throw;
        } catch (const EditorEmergency&) {
            throw;  // from the buffer list's loop, which has dumped already
        } catch (...) {
            const std::string what = CurrentExceptionText();
            ClearScreen();
            DumpDocuments(false);
            throw EditorEmergency{what};
        }
    }
}

unsigned Editor::ReadKey() {
    for (;;) {
        const KeyPress press = keyboard_.ReadKey();
        if (const std::optional<unsigned> key = keyBindings_.Translate(press)) {
            return *key;
        }
        // A key that is not bound and types no character: swallowed.
    }
}

bool Editor::IsNewFile(EditorBuffer& buffer) {
    const char* name = buffer.GetText().GetName();
    return name != nullptr && *name != '\0' && !buffer.GetText().IsModified() && !DiskState::Of(name).exists;
}

void Editor::NoticeSyntax() {
    EditorBuffer& buffer = GetCurrentBuffer();
    buffer.GetView().UpdateSyntax();
    if (buffer.GetHighlighter().TakeLimitNotice()) {
        ShowMessage("File too large for highlighting.");
    }
}

void Editor::NoticeDiskChange() {
    if (current_ != 0 && GetCurrentBuffer().TakeDiskNotice()) {
        ShowMessage("File changed on disk.");
    }
}

unsigned char Editor::AskChoice(const char* prompt, const char* letters) {
    LineEditorChoice question(prompt, letters);
    unsigned key = question.Run();
    if (KeyCommand(key) != CommandCode::InsertCharacter) {
        return 0;
    }
    return KeyCharacter(key);
}

uint32_t Editor::AskLineNumber(const char* prompt) {
    EditorBuffer& buffer = GetCurrentBuffer();
    buffer.Activate(false);
    std::string answer;
    unsigned key;
    {
        LineEditorNumber question(prompt);
        key = question.Run();
        answer = question.GetText();
    }
    buffer.Activate(true);
    if (KeyCommand(key) == CommandCode::Escape) {
        ShowMessage("Command cancelled.");
        buffer.GetView().UpdateStatus();
        return 0;
    }
    if (answer.empty()) {
        // Enter on an empty field names no line; nothing moves.
        ShowMessage("Invalid line number.");
        buffer.GetView().UpdateStatus();
        return 0;
    }
    answer = answer.substr(0, 19);
    uint64_t number = std::strtoull(answer.c_str(), nullptr, 10);
    uint64_t lines = buffer.GetText().GetCount();
    if (number == 0) {
        number = 1;
    }
    if (number > lines) {
        number = lines > 0 ? lines : 1;
    }
    return static_cast<uint32_t>(number);
}

bool CommandGoToLine::Do() {
    CommandMove::Do();
    View& view = target_.GetView();
    if (view.MoveTo(line_ - 1, 0)) {
        view.DrawAll();
    }
    view.UpdateStatus();
    return true;
}
