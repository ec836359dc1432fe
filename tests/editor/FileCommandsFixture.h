#pragma once
// What the file-command tests add to the editor fixture: an editor that
// records each offer of the file chooser (its title, the typed name, and the
// screen as it stood), the caret placed from a marker in the text, a working
// directory of the test's own, and a forked child with a file-size limit in
// which writes fail part way.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "support/Marked.h"

namespace editortest {

// An Editor whose file chooser can be watched, and skipped: with `silent`
// set it answers "nothing chosen" at once, as a cancelled chooser would.
class ProbeEditor : public Editor {
public:
    ProbeEditor(const std::string& iniPath, HeadlessTerminal& terminal) : Editor(iniPath, false), terminal_(terminal) {}

    bool SelectFile(const char* prompt, std::string& name) override {
        Offer offer{prompt, name, Trimmed(terminal_.Row(24)), Trimmed(terminal_.Row(0))};
        offers.push_back(offer);
        if (silent) {
            GetCurrentBuffer().Activate(true);
            return false;
        }
        return Editor::SelectFile(prompt, name);
    }

    struct Offer {
        std::string title;
        std::string typed;
        std::string bottomRow;  // the prompt line when Tab was pressed
        std::string firstRow;   // the text window's first row then
    };
    std::vector<Offer> offers;
    bool silent = false;

private:
    static std::string Trimmed(std::string row) {
        row.erase(row.find_last_not_of(' ') + 1);
        return row;
    }

    HeadlessTerminal& terminal_;
};

class FileCommandsTest : public EditorTest {
protected:
    void TearDown() override {
        if (!oldDirectory_.empty()) {
            EXPECT_EQ(chdir(oldDirectory_.c_str()), 0);
        }
        EditorTest::TearDown();
    }

    // As EditorTest::Start, with the probing editor.
    ProbeEditor& Start(std::initializer_list<std::pair<std::string, std::string>> files = {}) {
        editor_ = std::make_unique<ProbeEditor>(ini_, terminal_);
        for (const auto& [name, contents] : files) {
            editor_->LoadFile(MakeFile(name, contents).c_str(), false);
        }
        if (editor_->BufferCount() > 1) {
            editor_->GetCurrentBuffer().Activate(true);
        }
        return Probe();
    }

    ProbeEditor& Probe() { return static_cast<ProbeEditor&>(*editor_); }

    // Relative names typed in the prompts are then taken in the test's
    // directory; TearDown goes back.
    void EnterTestDirectory() {
        if (oldDirectory_.empty()) {
            oldDirectory_ = fs::current_path().string();
        }
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }

    // Each piece is pushed on its own, so that a lone "\x1b" is the Esc key.
    void Answers(std::initializer_list<std::string> pieces) {
        for (const std::string& piece : pieces) {
            Answer(piece);
        }
    }

    // Puts the current buffer's caret on the '|' of `marked` (a line of the
    // text as shown, no tabs before the marker) and returns the text without
    // it: "ab|c" -> "abc" with the caret at 0:2.
    static std::string Unmarked(const std::string& marked, uint32_t& line, uint32_t& column) {
        const support::Marked decoded = support::Unmark(marked);
        line = decoded.caret.value().line;
        column = decoded.caret.value().column;
        return decoded.text;
    }

    void PlaceCaret(uint32_t line, uint32_t column) {
        View& view = editor_->GetCurrentBuffer().GetView();
        view.MoveTo(line, column);
        view.DrawAll();
    }

    // Runs `body` in a forked child whose files may not grow beyond `limit`
    // bytes, with SIGXFSZ ignored so that a write past the limit fails with
    // EFBIG instead of ending the process. The child's failed expectations
    // are printed by it and reported here through its exit status.
    static void WithFileSizeLimit(rlim_t limit, const std::function<void()>& body) {
        fflush(stdout);
        fflush(stderr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit size = {limit, limit};
            if (setrlimit(RLIMIT_FSIZE, &size) != 0) {
                _exit(2);
            }
            body();
            fflush(stdout);
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the child ended by a signal: " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's expectations failed (see its output above)";
    }

private:
    std::string oldDirectory_;
};

}  // namespace editortest
