/*
 * Checks a single document buffer: loading, hiding and showing, writing to disk, running commands
 * and its tie to the display. Some tests take the buffer from the fixture's editor, others build
 * one themselves to get a text without a name or with an unusable one. Text is changed directly
 * through GetText, past the command history, so the modified flag can be checked on its own. A
 * write clears that flag only when it succeeds; failures arrive as exceptions and leave it set.
 */
#include "editor/EditorBuffer.h"

#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "commands/Command.h"
#include "platform/Exception.h"

namespace editortest {
namespace {

using EditorBufferTest = EditorTest;

// A text has at least one paragraph, even when empty. A file that does not exist yet gives an
// empty, unmodified buffer that already carries its full path, and "\r\n" in a file counts as one
// line break.
TEST_F(EditorBufferTest, NewBufferHasOneEmptyLineAndLoadedDocumentsAreNotModified) {
    EditorBuffer fresh(false);
    EXPECT_EQ(fresh.GetText().GetCount(), 1u);
    EXPECT_EQ(fresh.GetText().GetParagraph(0).GetLength(), 0u);

    Editor& editor = Start({{"a.txt", "abc\r\ndef"}});
    int missing = editor.LoadFile(PathOf("new.txt").c_str(), false);
    EXPECT_FALSE(editor.GetBuffer(0).IsModified()) << "the buffer list";
    EXPECT_FALSE(editor.GetBuffer(1).IsModified());
    EXPECT_EQ(TextOf(editor.GetBuffer(1)), "abc\ndef");
    EXPECT_FALSE(editor.GetBuffer(missing).IsModified());
    EXPECT_EQ(TextOf(editor.GetBuffer(missing)), "");
    EXPECT_STREQ(editor.GetBuffer(missing).GetName(), PathOf("new.txt").c_str());
}

TEST_F(EditorBufferTest, HidingAndShowingPutsTheCaretBackAndRedrawsTheWindow) {
    Start({{"a.txt", "first\nsecond\nthird\n"}});
    EditorBuffer& buffer = editor_->GetCurrentBuffer();
    buffer.GetView().MoveTo(2, 3);
    buffer.Activate(false);
    // A prompt moves the console cursor and overwrites the screen.
    terminal_.FillCharacters(0, 0, '#', 80 * 24);
    terminal_.SetCursorPosition(10, 24);
    buffer.Activate(true);

    EXPECT_EQ(Row(0), "first");
    EXPECT_EQ(Row(2), "third");
    EXPECT_EQ(Row(10), "");
    int x = 0;
    int y = 0;
    terminal_.GetCursorPosition(x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(Position(), "2:3");
}

TEST_F(EditorBufferTest, WriteWithoutANameFailsAndKeepsTheTextModified) {
    Start();
    EditorBuffer buffer(false);
    buffer.GetText().InsertChar('x', 0, 0);
    try {
        buffer.Write();
        // FAIL returns from the test and throws nothing, so the handler below cannot swallow it.
        FAIL() << "no error";
    } catch (const FileException& error) {
        EXPECT_EQ(error.GetText(), "EditorBuffer::Write");
    }
    EXPECT_TRUE(buffer.GetText().IsModified());
}

TEST_F(EditorBufferTest, WriteStoresTheTextsBytesAndClearsTheModifiedFlag) {
    Editor& editor = Start({{"a.txt", "one\ntwo"}});
    EditorBuffer& buffer = editor.GetCurrentBuffer();
    buffer.GetText().InsertChar('X', 1, 0);
    buffer.Write();
    EXPECT_EQ(ReadFile(PathOf("a.txt")), "one\nXtwo");
    EXPECT_FALSE(buffer.GetText().IsModified());
}

// The missing directory makes the write fail although the buffer has a name, and the write must
// not create the path.
TEST_F(EditorBufferTest, AFailedWriteLeavesTheTextModifiedAndReportsTheFileError) {
    Start();
    EditorBuffer buffer(false);
    std::string path = PathOf("no-such-dir/a.txt");
    buffer.GetText().SetName(path.c_str());
    buffer.GetText().InsertChar('x', 0, 0);
    EXPECT_THROW(buffer.Write(), FileException);
    EXPECT_TRUE(buffer.GetText().IsModified());
    EXPECT_FALSE(fs::exists(path));
}

// A command that refuses to be done and reports its destruction.
class RefusingCommand : public Command {
public:
    RefusingCommand(CommandTarget& target, bool& destroyed) : Command(target), destroyed_(destroyed) {}
    ~RefusingCommand() override { destroyed_ = true; }
    bool Do() override { return false; }
    bool Undo() override { return true; }

private:
    // Refers to a flag of the test, which has to outlive the command because the destructor sets
    // it.
    bool& destroyed_;
};

// ExecuteCommand takes ownership, so a command whose Do returns false must be destroyed before the
// call returns; the flag is read right after it. Nothing may reach the history, or a later Undo
// would take back a change never made.
TEST_F(EditorBufferTest, ACommandThatFailsIsDeletedAndNotRecorded) {
    Start({{"a.txt", "abc"}});
    EditorBuffer& buffer = editor_->GetCurrentBuffer();
    bool destroyed = false;
    EXPECT_FALSE(buffer.ExecuteCommand(std::make_unique<RefusingCommand>(buffer, destroyed)));
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(buffer.GetHistory().GetHead(), nullptr);
    EXPECT_FALSE(buffer.Undo());
}

// The failed call must also leave the buffer's real display attached.
TEST_F(EditorBufferTest, DetachingARegionThatIsNotAttachedFails) {
    Start({{"a.txt", "abc"}});
    Display other;
    EXPECT_THROW(editor_->GetCurrentBuffer().Unassociate(other), InvalidParamException);
    EXPECT_EQ(editor_->GetCurrentBuffer().GetDisplay(), &editor_->GetDisplay());
}

}  // namespace
}  // namespace editortest
