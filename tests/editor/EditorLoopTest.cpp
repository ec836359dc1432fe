// The main loop, its error handling, the exit question and the dumps.
#include <stdexcept>

#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "platform/Exception.h"

namespace editortest {
namespace {

using LoopTest = EditorTest;

// The Alt+X bytes are queued before Run starts, so the loop shows the version line, reads this
// single key and returns. Nothing is modified, so no exit question overwrites the message field.
// The expected text is cut to 49 characters because Message() reads only that many columns.
TEST_F(LoopTest, RunShowsTheVersionLineAndNamesTheDocumentInTheTitle) {
    Start({{"a.txt", "abc"}});
    Answer("\x1bx");  // Alt+X
    editor_->Run();
    EXPECT_EQ(Message(), std::string(Editor::VersionText()).substr(0, 49));
    EXPECT_EQ(Message().rfind("k " K_VERSION, 0), 0u);
    EXPECT_EQ(terminal_.GetTitle(), PathOf("a.txt"));
    EXPECT_EQ(Row(0), "abc");
}

TEST_F(LoopTest, TheInputStreamIsTitledAsSuch) {
    Start();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "one\r\ntwo\n", 9), 9);
    // With the write end closed, a reader that reads to the end of input gets its end instead of
    // waiting for more. The nine bytes fit in the pipe, so writing them before anything reads does
    // not block.
    close(fds[1]);
    editor_->LoadInputStream(fds[0]);
    close(fds[0]);
    EXPECT_EQ(CurrentText(), "one\ntwo\n");
    // Loading the stream must not count as an edit, or the Alt+X below would ask about saving and
    // find no answer queued.
    EXPECT_FALSE(editor_->GetCurrentBuffer().GetText().IsModified());
    Answer("\x1bx");
    editor_->Run();
    EXPECT_EQ(terminal_.GetTitle(), "<input stream>");
}

TEST_F(LoopTest, ExitWithoutModifiedDocumentsEndsAtOnce) {
    Start({{"a.txt", "a"}, {"b.txt", "b"}});
    // Exit returns 1 when the editor is to end and 0 when it stays.
    EXPECT_EQ(Key(CommandCode::Exit), 1);
}

TEST_F(LoopTest, ExitWithModifiedDocumentsAsksWithTheirCount) {
    struct Case {
        const char* answer;
        int result;
        const char* message;  // what the message line shows afterwards
        bool written;
    };
    static const Case cases[] = {
        {"y", 1, "2 buffer has not been saved.  Exit [ynw]?", false},
        {"Y", 1, "2 buffer has not been saved.  Exit [ynw]?", false},
        {"n", 0, "", false},
        {"\x1b", 0, "Command cancelled.", false},
        {"w", 1, "", true},
        {"W", 1, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each case writes all three files afresh and builds a new editor, so what a "w" case
        // saved does not reach the next one. Two of the three documents are then edited, which
        // gives the 2 in the question, while c.txt stays as it was.
        Start({{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}});
        Type("1");
        Key(CommandCode::NextBuffer);
        Type("2");
        Answer(c.answer);
        EXPECT_EQ(Key(CommandCode::Exit), c.result);
        EXPECT_EQ(Message(), c.message);
        EXPECT_EQ(ReadFile(PathOf("a.txt")), c.written ? "1a" : "a");
        EXPECT_EQ(ReadFile(PathOf("b.txt")), c.written ? "2b" : "b");
        EXPECT_EQ(ReadFile(PathOf("c.txt")), "c");
        EXPECT_EQ(Row(0), "2b") << "the document is shown again";
    }
}

TEST_F(LoopTest, ExitWithAnUnnamedModifiedDocumentAndWriteStaysInTheEditor) {
    Start({{"a.txt", "a"}});
    // Descriptor -1 has nothing to read, so this adds an empty buffer without a file name, at
    // place 2 behind a.txt. A "w" answer has no file to write its text to, so Exit returns 0 and
    // the buffer remains.
    editor_->LoadInputStream(-1);
    editor_->SelectBuffer(2);
    Type("x");
    Answer("w");
    EXPECT_EQ(Key(CommandCode::Exit), 0);
    EXPECT_EQ(editor_->BufferCount(), 3);
}

// An editor whose Alt+V fails in a chosen way after the version line of the
// loop's start has been shown.
class FailingEditor : public Editor {
public:
    using Editor::Editor;
    // The count rises before the choice is made, so the call at the loop's start reaches the real
    // version line and every later call throws out of the command into Run.
    void ShowVersion() override {
        if (calls_++ == 0) {
            Editor::ShowVersion();
        } else if (failWithOwnError_) {
            throw MemoryException("Paragraph::InsertText");
        } else {
            throw std::runtime_error("broken");
        }
    }
    // Set this before Run: true throws one of the editor's exception types, false a standard
    // exception that the loop does not survive.
    bool failWithOwnError_ = true;

private:
    int calls_ = 0;
};

TEST_F(LoopTest, AnErrorOfTheEditorsTypesIsShownAndTheLoopGoesOn) {
    FailingEditor editor(ini_, false);
    editor.LoadFile(MakeFile("a.txt", "abc").c_str(), false);
    Answer("\x1bv");   // Alt+V fails
    Answer("\x1b[C");  // the next key works
    // Failing again after the cursor key makes the error message the last one shown before the
    // exit, while column 1 proves that the key between the two failures was carried out.
    Answer("\x1bv");
    Answer("\x1bx");  // Alt+X leaves at once: nothing is modified
    editor.Run();
    EXPECT_EQ(Message(), "Out of memory.") << "a plain sentence, not the operation's name";
    uint32_t line = 0, column = 0;
    editor.GetCurrentBuffer().GetView().GetPosition(line, column);
    EXPECT_EQ(column, 1u);
    EXPECT_FALSE(fs::exists(PathOf("a.txt!")));
    // An editor can write its settings to the INI file when it is destroyed, so saving is turned
    // off before the local editor goes out of scope.
    editor.SetSaveSettings(false);
}

TEST_F(LoopTest, AnyOtherFailureDumpsEveryDocumentButHelpAndLeaves) {
    std::string help = MakeFile("k.hlp", "help");
    WriteIni("[Editor Settings]\nHelp File=" + help + "\n");
    FailingEditor editor(ini_, false);
    editor.failWithOwnError_ = false;
    editor.LoadFile(MakeFile("a.txt", "a").c_str(), false);
    editor.LoadFile(MakeFile("b.txt", "b").c_str(), false);
    // Opening help first makes sure that a help buffer exists when the dump runs. Otherwise the
    // checks that no help dump was written would prove nothing.
    Answer("\x1bh");  // Alt+H: the help buffer
    Answer("\x1bn");  // back to a document
    Answer("q");
    Answer("\x1bv");
    EXPECT_THROW(editor.Run(), EditorEmergency);
    EXPECT_EQ(ReadFile(PathOf("a.txt!")), "qa");
    EXPECT_EQ(ReadFile(PathOf("b.txt!")), "b") << "unmodified documents too";
    EXPECT_FALSE(fs::exists(help + "!"));
    EXPECT_FALSE(fs::exists(PathOf("<help>!")));
    EXPECT_EQ(Row(0), "") << "the screen was cleared";
    editor.SetSaveSettings(false);
}

TEST_F(LoopTest, AStopOfTheTerminalDumpsOnlyTheModifiedDocuments) {
    Start({{"a.txt", "a"}, {"b.txt", "b"}});
    Answer("x");
    // The queue then runs dry, which the headless terminal reports as a stop.
    EXPECT_THROW(editor_->Run(), EditorStop);
    EXPECT_EQ(ReadFile(PathOf("a.txt!")), "xa");
    EXPECT_FALSE(fs::exists(PathOf("b.txt!")));
    EXPECT_EQ(ReadFile(PathOf("a.txt")), "a") << "the file itself is not touched";
}

TEST_F(LoopTest, AStopDuringAQuestionCancelsItAndThenEndsTheLoop) {
    Start({{"a.txt", "a"}, {"b.txt", "b"}});
    // The edit makes Alt+X ask. The question finds the queue empty and is cancelled, then the
    // loop's next read meets the same stop, which ends Run after the dump.
    Type("x");
    Answer("\x1bx");  // Alt+X asks; the answer never comes
    EXPECT_THROW(editor_->Run(), EditorStop);
    EXPECT_EQ(ReadFile(PathOf("a.txt!")), "xa");
}

}  // namespace
}  // namespace editortest
