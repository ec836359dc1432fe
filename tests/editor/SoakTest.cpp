// Random keys through the headless editor with three documents open: after
// every key each Cursor lies inside its text and agrees with its view
// position, and the caret lies inside the window. Every key is preceded by
// an answer for whatever question it may ask. K_SOAK_KEYS sets the number of
// keys (default 100000), K_SOAK_SEED the random seed (default 1).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "SoakFixture.h"
#include "platform/Exception.h"

namespace editortest {
namespace {

unsigned long EnvironmentNumber(const char* name, unsigned long otherwise) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return otherwise;
    return std::strtoul(text, nullptr, 10);
}

// Answers for every kind of question: choices, confirmations of each
// occurrence, line numbers, search strings, file names in the working
// directory (never a path, never Tab: nothing leaves the test's directory),
// and line editing inside the prompt.
const char* const answers[] = {
    "",
    "\x1b",
    "y",
    "n",
    "w",
    "Y",
    "N",
    "\r",
    "1\r",
    "7\r",
    "99999\r",
    "0\r",
    "abc\r",
    "e\r",
    "a\r",
    "line\r",
    "e\rE\rg",
    "a\rbb\ryny\x1b",
    "e\r\rg",
    "l\rL\ryynn",
    "a.txt\r",
    "b.txt\r",
    "new.txt\r",
    "x\x08\x08zz\r",
    "\x1b[D\x1b[3~q\r",
    "g",
    "ny",
};

// Texts that exercise tabs, long lines, scrolling and empty lines.
std::string Document(int which) {
    std::string text;
    switch (which % 3) {
    case 0:
        for (int i = 0; i < 60; ++i)
            text += "line " + std::to_string(i) + (i % 7 == 0 ? "\twith\ttabs" : "") + "\n";
        break;
    case 1: text = std::string(200, 'x') + "\n\n\t\t\tindented\n" + std::string(90, ' ') + "end"; break;
    default: text = "short\r\nlines\r\n\r\nab\tc\td\te\n"; break;
    }
    return text;
}

class SoakTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // No clipboard helper is started, and the clipboard file stays in
        // the test's directory; names typed into questions land there too.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("TMUX");
        setenv("XDG_STATE_HOME", dir_.c_str(), 1);
        char* cwd = getcwd(nullptr, 0);
        oldDirectory_ = cwd != nullptr ? cwd : ".";
        std::free(cwd);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    void TearDown() override {
        editor_.reset();
        ASSERT_EQ(chdir(oldDirectory_.c_str()), 0);
        EditorTest::TearDown();
    }

    // Documents open, the help buffer not counted.
    int Documents() {
        int help = editor_->FindHelpBuffer();
        return editor_->BufferCount() - 1 - (help > 0 ? 1 : 0);
    }

    void Soak(HeadlessTerminal& screen, unsigned long keys);

    std::string oldDirectory_;
};

// The soak on `screen`, which must be the current terminal.
void SoakTest::Soak(HeadlessTerminal& screen, unsigned long keys) {
    const unsigned long seed = EnvironmentNumber("K_SOAK_SEED", 1);
    const unsigned long report = std::max(1ul, EnvironmentNumber("K_SOAK_REPORT", 100000));
    Start({{"a.txt", Document(0)}, {"b.txt", Document(1)}, {"c.txt", Document(2)}});
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    std::deque<std::string> recent;  // the last keys, for the failure message
    int reopened = 0;
    unsigned long errors = 0;

    for (unsigned long step = 0; step < keys; ++step) {
        unsigned key = 0;
        std::string answer;
        const unsigned roll = random() % 100;
        if (roll < 45) {
            // Printable ASCII mostly, sometimes a byte of the upper half.
            unsigned char c = static_cast<unsigned char>(random() % 8 == 0 ? 128 + random() % 128 : 32 + random() % 95);
            key = MakeCharacterKey(c);
        } else {
            key = MakeKey(static_cast<CommandCode>(1 + random() % (CommandCount - 1)));
            if (KeyCommand(key) == CommandCode::BufferList) {
                // The list runs a loop of its own until Enter picks a buffer.
                static const char* const moves[] = {"\x1b[A", "\x1b[B", "\x1b[6~", "\x1b[5~", "x"};
                for (unsigned i = random() % 4; i > 0; --i)
                    answer += moves[random() % std::size(moves)];
                answer += "\r";
            } else {
                answer = answers[random() % std::size(answers)];
            }
            screen.PushBytes(answer);
        }
        recent.push_back(std::to_string(key & 0xFF) + "/" + std::to_string(key >> 8) +
                         (answer.empty() ? "" : " answered"));
        if (recent.size() > 20)
            recent.pop_front();

        try {
            editor_->Dispatch(key);
        } catch (const Exception&) {
            // The main loop shows these and goes on; so does the soak.
            ++errors;
        } catch (const EditorEmergency& emergency) {
            FAIL() << screen.Width() << "x" << screen.Height() << ", seed " << seed << ", key " << step
                   << ": unexpected failure " << emergency.what;
        } catch (const EditorStop&) {
            FAIL() << screen.Width() << "x" << screen.Height() << ", seed " << seed << ", key " << step
                   << ": a loop ran out of keys";
        }
        while (screen.PendingInput() > 0)
            screen.ReadInput();

        std::string fault = soak::CheckEditor(*editor_);
        if (!fault.empty()) {
            std::string keysText;
            for (const std::string& k : recent)
                keysText += " " + k;
            FAIL() << screen.Width() << "x" << screen.Height() << ", seed " << seed << ", key " << step << ": " << fault
                   << "\nlast keys (command/character):" << keysText;
        }

        if ((step + 1) % report == 0) {
            size_t lines = 0;
            for (int place = 1; place < editor_->BufferCount(); ++place)
                lines += editor_->GetEditorBuffer(place).GetText().GetCount();
            std::fprintf(stderr, "soak: %lu keys, %d buffers, %zu lines, %lu errors shown\n", step + 1,
                         editor_->BufferCount(), lines, errors);
        }

        // Three documents stay open: extra ones (opened by the keys) and
        // ones grown large are closed, unsaved, through the editor's own
        // command; a closed one is replaced by a fresh one.
        for (int place = editor_->BufferCount() - 1; place >= 1; --place) {
            const bool help = place == editor_->FindHelpBuffer();
            const bool large = editor_->GetEditorBuffer(place).GetText().GetCount() > 3000;
            if ((Documents() > 3 && !help) || large) {
                editor_->SelectBuffer(place);
                screen.PushBytes("n");
                Key(CommandCode::CloseBuffer);
                while (screen.PendingInput() > 0)
                    screen.ReadInput();
                fault = soak::CheckEditor(*editor_);
                ASSERT_EQ(fault, "") << screen.Width() << "x" << screen.Height() << ", seed " << seed << ", key "
                                     << step << ", after closing a buffer";
            }
        }
        while (Documents() < 3) {
            std::string name = "reopened" + std::to_string(reopened) + ".txt";
            editor_->LoadFile(MakeFile(name, Document(reopened++)).c_str(), false);
        }
    }
    editor_->SetSaveSettings(false);
    editor_.reset();
}

TEST_F(SoakTest, RandomKeysKeepEveryCursorInsideItsTextAndWithItsView) {
    Soak(terminal_, EnvironmentNumber("K_SOAK_KEYS", 100000));
}

// Windows narrower than the message and status fields, and of few rows.
TEST_F(SoakTest, RandomKeysInSmallWindows) {
    for (auto [width, height] : {std::pair{20, 4}, std::pair{40, 10}, std::pair{80, 2}, std::pair{1, 3}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        HeadlessTerminal small(width, height);
        SetTerminal(&small);
        ConsoleOpen();
        Soak(small, EnvironmentNumber("K_SOAK_KEYS", 100000) / 10);
        SetTerminal(&terminal_);
        ConsoleOpen();
        if (HasFatalFailure())
            return;
    }
}

// Faults the random keys found, each as a fixed case.

TEST_F(SoakTest, CursorDownOnTheLastLineOfAOneRowWindowLeavesTheCursorWithTheCaret) {
    // A terminal of two rows: one row of text above the message line.
    HeadlessTerminal small(80, 2);
    SetTerminal(&small);
    ConsoleOpen();
    {
        Editor editor(ini_, false);
        editor.LoadFile(MakeFile("a.txt", "abc").c_str(), false);
        editor.GetCurrentBuffer().Activate(true);
        editor.Dispatch(MakeKey(CommandCode::CursorRight));
        editor.Dispatch(MakeKey(CommandCode::CursorDown));
        EXPECT_EQ(soak::CheckEditor(editor), "");
        editor.Dispatch(MakeCharacterKey('X'));
        EXPECT_EQ(TextOf(editor.GetCurrentBuffer().GetText()), "aXbc") << "typed where the caret is";
        editor.SetSaveSettings(false);
    }
    SetTerminal(&terminal_);
    ConsoleOpen();
}

// A NUL byte of a text (a binary file) is a character like any other: the
// View reports a deleted NUL as 0, which the Backspace and Delete commands
// take for "nothing deleted", so their undo leaves it out and the undo steps
// after it act on a line that is one byte short.
TEST_F(SoakTest, BackspaceOverANulByteIsUndoneExactly) {
    Start({{"a.txt", std::string("\0", 1)}});
    Key(CommandCode::LineEnd);
    Type("a");
    Key(CommandCode::CursorLeft);
    Key(CommandCode::Backspace);
    EXPECT_EQ(CurrentText(), "a");
    Key(CommandCode::Undo);
    EXPECT_EQ(CurrentText(), std::string("\0a", 2));
    Key(CommandCode::Undo);
    Key(CommandCode::Undo);  // the typed 'a': past the line's end when the NUL is missing
    EXPECT_EQ(CurrentText(), std::string("\0", 1));
    editor_->SetSaveSettings(false);
}

TEST_F(SoakTest, DeleteOfANulByteIsUndoneExactly) {
    Start({{"a.txt", std::string("\0b", 2)}});
    Key(CommandCode::Delete);
    EXPECT_EQ(CurrentText(), "b");
    Key(CommandCode::Undo);
    EXPECT_EQ(CurrentText(), std::string("\0b", 2));
    editor_->SetSaveSettings(false);
}

}  // namespace
}  // namespace editortest
