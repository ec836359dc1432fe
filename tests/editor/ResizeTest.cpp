// Resizing the terminal while the editor runs: the main loop, a prompt, a
// question, the buffer list and the file chooser lay everything out again
// for the new size and draw the screen afresh, the caret on its text
// position, the message kept, the text and its history untouched.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/EditorFixture.h"

namespace editortest {
namespace {

// The screen as the program left it at one moment.
struct Screen {
    int width = 0;
    int height = 0;
    std::vector<std::string> rows;  // trailing blanks dropped
    int cursorX = 0;
    int cursorY = 0;

    std::string Row(int y) const { return y >= 0 && y < height ? rows[static_cast<size_t>(y)] : "<none>"; }
    std::string Bottom() const { return Row(height - 1); }
};

std::string Trimmed(std::string row) {
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

// A headless terminal that remembers the screen each time the program comes
// back for input after a resize: what a resize drew, before the next key.
class ProbeTerminal : public HeadlessTerminal {
public:
    ProbeTerminal() : HeadlessTerminal(80, 25) {}

    InputRecord ReadInput() override {
        if (lastWasResize_) {
            shots_.push_back(Now());
        }
        InputRecord record = HeadlessTerminal::ReadInput();
        lastWasResize_ = record.kind == InputKind::Resize;
        return record;
    }

    Screen Now() const {
        Screen screen;
        screen.width = Width();
        screen.height = Height();
        for (int y = 0; y < Height(); ++y) {
            screen.rows.push_back(Trimmed(Row(y)));
        }
        screen.cursorX = CursorX();
        screen.cursorY = CursorY();
        return screen;
    }

    // For a resize the test handled itself: no shot of it is wanted.
    void SkipShot() { lastWasResize_ = false; }

    std::vector<Screen> shots_;

private:
    bool lastWasResize_ = false;
};

// A file of 100 lines, "line 1" to "line 100"; line 3 (index 2) is 150
// columns of letters, ten of each, for horizontal scrolling.
std::string HundredLines() {
    std::string text;
    for (int i = 1; i <= 100; ++i) {
        if (i == 3) {
            for (int column = 0; column < 150; ++column) {
                text += static_cast<char>('a' + column / 10);
            }
        } else {
            text += "line " + std::to_string(i);
        }
        text += '\n';
    }
    return text;
}

std::string Pad(std::string text, size_t width) {
    text.resize(std::max(text.size(), width), ' ');
    return text;
}

class ResizeTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        SetTerminal(&probe_);
        ConsoleOpen();
        KeyboardOpen();
    }
    void TearDown() override {
        KeyboardClose();
        EditorTest::TearDown();
    }

    // A resize read by the main loop.
    void Resize(int width, int height) {
        probe_.PushResize(width, height);
        ASSERT_EQ(ReadKeyPress().kind, KeyPress::Kind::Resize);
        const unsigned key = KeyResize;
        if (editor_ != nullptr) {
            editor_->Dispatch(key);
        } else {
            ConsoleResize();
        }
        probe_.SkipShot();
    }

    // The status field of the live screen, as the status view formats it.
    std::string Status() const {
        return Trimmed(probe_.Row(ConsoleHeight() - 1).substr(static_cast<size_t>(StatusFieldColumn())));
    }
    std::string ScreenMessage() const {
        return Trimmed(probe_.Row(ConsoleHeight() - 1).substr(0, static_cast<size_t>(MessageFieldWidth())));
    }
    static std::string StatusOf(int line, int column) {
        char text[64];
        std::snprintf(text, sizeof text, "Line: %-4d Col: %-4d", line, column);
        return Trimmed(text);
    }

    void Feed(const std::string& bytes) { probe_.PushBytes(bytes); }

    ProbeTerminal probe_;
};

TEST_F(ResizeTest, TheMainLoopKeepsTheWindowOriginAndTheCaretOrScrollsToIt) {
    struct Case {
        const char* name;
        uint32_t line, column;  // where the caret is put before the resize
        int width, height;
        uint32_t top, left;     // the window after it
        int row, windowColumn;  // the caret's place in it
        const char* caretRow;   // the start of the caret's screen row
    };
    static const Case cases[] = {
        {"larger, caret kept", 19, 5, 100, 40, 0, 0, 19, 5, "line 20"},
        {"smaller, caret still inside", 3, 5, 60, 10, 0, 0, 3, 5, "line 4"},
        {"lower, caret below the window", 19, 5, 60, 10, 15, 0, 4, 5, "line 20"},
        {"narrower, caret right of the window", 2, 70, 40, 25, 0, 50, 2, 20,
         "ffffffffffgggggggggghhhhhhhhhhiiiiiiiiii"},
        {"scrolled window, larger", 60, 0, 100, 40, 48, 0, 12, 0, "line 61"},
        {"scrolled window, lower", 60, 0, 80, 10, 56, 0, 4, 0, "line 61"},
        {"the same size", 60, 3, 80, 25, 48, 0, 12, 3, "line 61"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor_.reset();
        Resize(80, 25);
        Start({{"a.txt", HundredLines()}});
        View& view = editor_->GetCurrentBuffer().GetView();
        view.MoveTo(c.line, c.column);
        view.DrawAll();
        view.UpdateStatus();
        editor_->ShowMessage("A message kept over the resize");

        Resize(c.width, c.height);

        EXPECT_EQ(ConsoleWidth(), c.width);
        EXPECT_EQ(ConsoleHeight(), c.height);
        EXPECT_EQ(view.GetWidth(), static_cast<uint32_t>(c.width));
        EXPECT_EQ(view.GetHeight(), static_cast<uint32_t>(c.height - 1));
        EXPECT_EQ(view.GetTopLine(), c.top);
        EXPECT_EQ(view.GetLeftColumn(), c.left);
        EXPECT_EQ(Position(), std::to_string(c.line) + ":" + std::to_string(c.column));
        Screen screen = probe_.Now();
        EXPECT_EQ(screen.cursorY, c.row);
        EXPECT_EQ(screen.cursorX, c.windowColumn);
        EXPECT_EQ(screen.Row(c.row).substr(0, std::string(c.caretRow).size()), c.caretRow);
        EXPECT_LE(screen.Row(c.row).size(), static_cast<size_t>(c.width));
        // Every text row is drawn, from the window's top line on.
        for (int y = 0; c.left == 0 && y < c.height - 1; ++y) {
            EXPECT_EQ(screen.Row(y).substr(0, 4), y + c.top == 2 ? "aaaa" : "line") << "row " << y;
        }
        EXPECT_EQ(Status(), StatusOf(static_cast<int>(c.line) + 1, static_cast<int>(c.column) + 1));
        EXPECT_EQ(
            ScreenMessage(),
            Trimmed(std::string("A message kept over the resize").substr(0, static_cast<size_t>(MessageFieldWidth()))));
    }
}

TEST_F(ResizeTest, NothingInTheTextOrItsHistoryChanges) {
    Start({{"a.txt", "one\ntwo\nthree\n"}, {"b.txt", "other\n"}});
    Type("xy");
    const std::string typed = CurrentText();
    ASSERT_EQ(typed, "xyone\ntwo\nthree\n");
    for (int i = 0; i < 3; ++i) {
        Resize(40 + 20 * i, 6 + 10 * i);
    }
    Resize(20, 1);
    Resize(80, 25);
    EXPECT_EQ(CurrentText(), typed);
    EXPECT_TRUE(editor_->GetCurrentBuffer().GetText().IsModified());
    EXPECT_EQ(TextOf(editor_->GetEditorBuffer(2).GetText()), "other\n");
    EXPECT_FALSE(editor_->GetEditorBuffer(2).GetText().IsModified());
    // The typing is still what Undo takes back, and Redo brings it again.
    Key(CommandCode::Undo);
    EXPECT_NE(CurrentText(), typed);
    Key(CommandCode::Undo);
    EXPECT_EQ(CurrentText(), "one\ntwo\nthree\n");
    Key(CommandCode::Redo);
    Key(CommandCode::Redo);
    EXPECT_EQ(CurrentText(), typed);
}

TEST_F(ResizeTest, APromptOrAQuestionIsDrawnAgainOnTheNewBottomLine) {
    const std::string longName = "abcdefghijklmnopqrstuvwxyz0123";
    struct Case {
        const char* name;
        CommandCode command;
        bool modifyFirst;
        std::string before;  // bytes typed before the resize
        int width, height;
        std::string after;   // bytes typed after it
        std::string bottom;  // the bottom row the resize drew
        int cursorX;         // the caret on it
        std::string finalName;
        std::string finalPosition;
    };
    const Case cases[] = {
        {"a number", CommandCode::GoToLine, false, "1", 60, 12, "5\r", Pad("Go to line: 1", 30) + "Line: 1    Col: 1",
         13, "a.txt", "14:0"},
        // The field shrinks to what is left of the message field and
        // scrolls to keep the caret at the end of the answer in view.
        {"a file name in a narrow window", CommandCode::EditFile, false, longName, 40, 6, "\x1b",
         Pad("File: 23", 10) + "Line: 1    Col: 1", 8, "a.txt", "0:0"},
        {"a one-key question", CommandCode::CloseBuffer, true, "", 100, 30, "n",
         Pad("Buffer has not been saved.  Save [yn]?", 70) + "Line: 1    Col: 2", 39, "b.txt", "0:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor_.reset();
        Resize(80, 25);
        probe_.shots_.clear();
        Start({{"a.txt", HundredLines()}, {"b.txt", "bee\n"}});
        if (c.modifyFirst) {
            Type("z");
        }
        Feed(c.before);
        probe_.PushResize(c.width, c.height);
        Feed(c.after);
        Key(c.command);

        ASSERT_EQ(probe_.shots_.size(), 1u);
        const Screen& shot = probe_.shots_[0];
        EXPECT_EQ(shot.width, c.width);
        EXPECT_EQ(shot.height, c.height);
        EXPECT_EQ(shot.Bottom(), c.bottom);
        EXPECT_EQ(shot.cursorY, c.height - 1);
        EXPECT_EQ(shot.cursorX, c.cursorX);
        // Behind the prompt the buffer is drawn for the new size.
        EXPECT_EQ(shot.Row(0).substr(0, 6), c.modifyFirst ? "zline " : "line 1");
        EXPECT_EQ(shot.Row(c.height - 2).substr(0, 5), "line ");

        EXPECT_EQ(CurrentName(), c.finalName);
        EXPECT_EQ(Position(), c.finalPosition);
        View& view = editor_->GetCurrentBuffer().GetView();
        EXPECT_EQ(view.GetHeight(), static_cast<uint32_t>(c.height - 1));
        Screen now = probe_.Now();
        int row = 0;
        int column = 0;
        view.GetWindowPosition(row, column);
        EXPECT_EQ(now.cursorY, row);
        EXPECT_EQ(now.cursorX, column);
        EXPECT_EQ(Status(), StatusOf(row + static_cast<int>(view.GetTopLine()) + 1, column + 1));
    }
}

TEST_F(ResizeTest, TheBufferListFollowsTheSizeAndEveryBufferTakesIt) {
    Start({{"a.txt", "alpha\n"}, {"b.txt", "bravo\n"}, {"c.txt", "charlie\n"}});
    probe_.PushResize(50, 6);
    Feed("\x1b[B\r");  // down to b.txt, choose it
    Key(CommandCode::BufferList);

    ASSERT_EQ(probe_.shots_.size(), 1u);
    const Screen& shot = probe_.shots_[0];
    EXPECT_EQ(shot.width, 50);
    EXPECT_EQ(shot.Row(0), "   1 " + PathOf("a.txt"));
    EXPECT_EQ(shot.Row(2), "   3 " + PathOf("c.txt"));
    EXPECT_EQ(shot.Row(3), "");
    EXPECT_EQ(shot.Bottom(), Pad("<buffer list>", 20) + "Line: 1    Col: 1");
    EXPECT_EQ(shot.cursorX, 0);
    EXPECT_EQ(shot.cursorY, 0);

    EXPECT_EQ(CurrentName(), "b.txt");
    EXPECT_EQ(probe_.Now().Row(0), "bravo");
    EXPECT_EQ(Status(), "Line: 1    Col: 1");
    for (int place = 0; place < editor_->BufferCount(); ++place) {
        SCOPED_TRACE(place);
        EXPECT_EQ(editor_->GetEditorBuffer(place).GetView().GetWidth(), 50u);
        EXPECT_EQ(editor_->GetEditorBuffer(place).GetView().GetHeight(), 5u);
    }
    // A buffer shown later draws its status in the new place.
    Key(CommandCode::NextBuffer);
    EXPECT_EQ(CurrentName(), "c.txt");
    EXPECT_EQ(Status(), "Line: 1    Col: 1");
    EXPECT_EQ(probe_.Now().Row(0), "charlie");
}

TEST_F(ResizeTest, TheFileChooserIsDrawnForTheNewSize) {
    Start({{"a.txt", "alpha\n"}, {"b.txt", "bravo\n"}});
    Feed(dir_.string() + "/zz\t");
    probe_.PushResize(70, 8);
    Feed("\x1b");  // leaves the chooser
    probe_.PushResize(60, 9);
    Feed("\x1b");  // cancels the prompt
    Key(CommandCode::EditFile);

    ASSERT_EQ(probe_.shots_.size(), 2u);
    const Screen& chooser = probe_.shots_[0];
    EXPECT_EQ(chooser.width, 70);
    EXPECT_EQ(chooser.Row(0).substr(0, dir_.string().size() + 1), dir_.string() + "/");
    EXPECT_EQ(chooser.Row(1), "  ../");
    EXPECT_EQ(chooser.Row(2), "  a.txt");
    EXPECT_EQ(chooser.Row(3), "  b.txt");
    EXPECT_EQ(chooser.Bottom().substr(0, 6), "File: ") << "the prompt titles the chooser";
    // Back in the prompt, which the second resize drew again.
    const Screen& prompt = probe_.shots_[1];
    EXPECT_EQ(prompt.height, 9);
    EXPECT_EQ(prompt.Row(0), "alpha");
    EXPECT_EQ(prompt.Bottom().substr(0, 6), "File: ");
    EXPECT_EQ(prompt.cursorY, 8);

    EXPECT_EQ(ScreenMessage(), std::string("Command cancelled.").substr(0, 30));
    EXPECT_EQ(CurrentName(), "a.txt");
    EXPECT_EQ(probe_.Now().Row(0), "alpha");
}

TEST_F(ResizeTest, ATinyWindowShowsWhatFitsAndComesBackWhole) {
    Start({{"a.txt", HundredLines()}});
    editor_->ShowMessage("Kept");
    struct Step {
        int width, height;
        const char* bottom;  // the bottom row after the resize
    };
    static const Step steps[] = {
        {20, 1, "Kept"},  // no text window: the message has the line
        {30, 2, "Kept"},  // one text row; no status field beside the message
        {10, 3, "Kept"},
        {31, 2, "KLine: 1    Col: 1"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.width) + "x" + std::to_string(step.height));
        Resize(step.width, step.height);
        EXPECT_EQ(probe_.Now().Bottom(), std::string(step.bottom).substr(0, static_cast<size_t>(step.width)));
        // Keys work in a window this small.
        for (CommandCode code :
             {CommandCode::CursorDown, CommandCode::PageDown, CommandCode::PageUp, CommandCode::CursorRight,
              CommandCode::WindowBottom, CommandCode::CursorUp, CommandCode::LineEnd, CommandCode::BufferStart}) {
            Key(code);
        }
        editor_->ShowMessage("Kept");
    }
    // A prompt in a one-row window.
    Resize(15, 1);
    Feed("7\r");
    Key(CommandCode::GoToLine);
    EXPECT_EQ(Position(), "6:0");
    Type("q");

    Resize(80, 25);
    View& view = editor_->GetCurrentBuffer().GetView();
    EXPECT_EQ(view.GetHeight(), 24u);
    EXPECT_EQ(Position(), "6:1");
    Screen screen = probe_.Now();
    int row = 0;
    int column = 0;
    view.GetWindowPosition(row, column);
    EXPECT_EQ(screen.cursorY, row);
    EXPECT_EQ(screen.cursorX, column);
    EXPECT_EQ(screen.Row(row), "qline 7");
    for (int y = 0; y < 24; ++y) {
        EXPECT_FALSE(screen.Row(y).empty()) << "row " << y;
    }
    EXPECT_EQ(Status(), "Line: 7    Col: 2");
}

}  // namespace
}  // namespace editortest
