// Saving never overwrites unasked: a file changed on disk since the buffer
// read or wrote it, and an existing file under a block or a new name, are
// asked about first. A save keeps the undo history, and the modified flag
// follows the file through undo and redo.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "FileCommandsFixture.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;

const std::string Esc = "\x1b";

class OverwriteQuestionsTest : public FileCommandsTest {
protected:
    bool Modified() { return editor_->GetCurrentBuffer().GetText().IsModified() != 0; }

    // Another program replaces the file: written to a new file and renamed
    // over it, so the inode differs even when the size does not.
    void Replace(const std::string& name, const std::string& contents) {
        std::string fresh = PathOf(name + ".new");
        std::ofstream(fresh, std::ios::binary) << contents;
        ASSERT_EQ(std::rename(fresh.c_str(), PathOf(name).c_str()), 0);
    }
    // Another program rewrites the file in place.
    void Rewrite(const std::string& name, const std::string& contents) {
        std::ofstream(PathOf(name), std::ios::binary | std::ios::trunc) << contents;
    }
};

// ---------------------------------------------------------------- the save point

TEST_F(OverwriteQuestionsTest, UndoBackToTheSavePointAndPastItFollowsTheFile) {
    Start({{"a.txt", "abc"}});
    Type("x");
    Key(CommandCode::WriteBuffer);
    EXPECT_EQ(Message(), "Write successful.");
    EXPECT_FALSE(Modified());
    Type("y");
    Key(CommandCode::CursorRight);  // movements do not change the text
    EXPECT_TRUE(Modified());

    Key(CommandCode::Undo);  // the movement
    Key(CommandCode::Undo);  // "y": back at what was written
    EXPECT_EQ(CurrentText(), "xabc");
    EXPECT_FALSE(Modified());
    EXPECT_EQ(Key(CommandCode::Exit), 1) << "nothing unsaved: no question";

    Key(CommandCode::Undo);  // "x": past the save point
    EXPECT_EQ(Message(), "Undone.") << "the save kept the history";
    EXPECT_EQ(CurrentText(), "abc");
    EXPECT_TRUE(Modified());
    Answer("n");
    EXPECT_EQ(Key(CommandCode::Exit), 0);
    EXPECT_EQ(Message(), "");

    Key(CommandCode::Redo);
    EXPECT_FALSE(Modified());
    Key(CommandCode::Redo);
    EXPECT_EQ(CurrentText(), "xyabc");
    EXPECT_TRUE(Modified());
    EXPECT_EQ(ReadFile(PathOf("a.txt")), "xabc");
}

TEST_F(OverwriteQuestionsTest, ASaveWithARedoTailAndANewEditAfterUndoingPastIt) {
    Start({{"a.txt", ""}});
    Type("ab");
    Key(CommandCode::Undo);  // "b" waits in the redo tail
    Key(CommandCode::WriteBuffer);
    EXPECT_EQ(ReadFile(PathOf("a.txt")), "a");
    EXPECT_FALSE(Modified());
    Key(CommandCode::Redo);
    EXPECT_TRUE(Modified());
    Key(CommandCode::Undo);
    EXPECT_FALSE(Modified());

    // Undone past the save point, a new edit drops the state written: no
    // undo comes back to it any more.
    Key(CommandCode::Undo);
    Type("z");
    Key(CommandCode::Undo);
    EXPECT_EQ(CurrentText(), "");
    EXPECT_TRUE(Modified());
    EXPECT_EQ(Key(CommandCode::Redo), 0);
    EXPECT_EQ(CurrentText(), "z");
    EXPECT_TRUE(Modified());
}

TEST_F(OverwriteQuestionsTest, ACopyIntoTheScrapIsNotAChangeOfTheText) {
    Start({{"a.txt", "line"}});
    Type("x");
    Key(CommandCode::CopyToScrap);
    Key(CommandCode::WriteBuffer);
    Key(CommandCode::Undo);  // the copy
    EXPECT_FALSE(Modified());
    Key(CommandCode::Redo);
    EXPECT_FALSE(Modified());
}

TEST_F(OverwriteQuestionsTest, TheSaveOnExitAndTheCloseQuestionKeepTheHistoryRight) {
    Start({{"a.txt", "a"}, {"b.txt", "b"}});
    Type("1");
    editor_->SelectBuffer(2);
    Type("2");
    // "w" in the exit question writes both.
    ASSERT_TRUE(editor_->SaveAll());
    EXPECT_FALSE(Modified());
    Key(CommandCode::Undo);
    EXPECT_TRUE(Modified());
    Key(CommandCode::Redo);
    EXPECT_FALSE(Modified());
}

// ---------------------------------------------------------------- changed on disk

TEST_F(OverwriteQuestionsTest, ASaveOfAFileChangedOnDiskAsksFirst) {
    struct Case {
        const char* name;
        bool replace;  // renamed over (same size) rather than rewritten
        std::string answer;
        bool written;
    };
    const Case cases[] = {
        {"rewritten, y", false, "y", true}, {"rewritten, n", false, "n", false}, {"rewritten, Esc", false, Esc, false},
        {"replaced, y", true, "y", true},   {"replaced, n", true, "n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start({{"a.txt", "old"}});
        Type("x");
        if (c.replace) {
            Replace("a.txt", "new");
        } else {
            Rewrite("a.txt", "other text");
        }
        const std::string theirs = ReadFile(PathOf("a.txt"));
        Answer(c.answer);
        Key(CommandCode::WriteBuffer);
        if (c.written) {
            EXPECT_EQ(ReadFile(PathOf("a.txt")), "xold");
            EXPECT_EQ(Message(), "Write successful.");
            EXPECT_FALSE(Modified());
        } else {
            EXPECT_EQ(ReadFile(PathOf("a.txt")), theirs);
            EXPECT_EQ(Message(), "Command cancelled.");
            EXPECT_TRUE(Modified());
        }
        EXPECT_EQ(Row(0), "xold");
        editor_->SetSaveSettings(false);
    }
}

TEST_F(OverwriteQuestionsTest, TheQuestionComesUntilTheFileIsWrittenThenNoMore) {
    Start({{"a.txt", "old"}});
    Type("x");
    Rewrite("a.txt", "other text");
    Answer("n");
    Key(CommandCode::WriteBuffer);
    Answer("y");
    Key(CommandCode::WriteBuffer);
    EXPECT_EQ(ReadFile(PathOf("a.txt")), "xold");
    Type("y");
    Key(CommandCode::WriteBuffer);  // no question: the file is ours again
    EXPECT_EQ(Message(), "Write successful.");
    EXPECT_EQ(ReadFile(PathOf("a.txt")), "xyold");
}

TEST_F(OverwriteQuestionsTest, ExitAndCloseAskBeforeOverwritingAChangedFile) {
    // Exit, "w": n keeps k running with the buffer unsaved and current.
    Start({{"a.txt", "a"}, {"b.txt", "b"}});
    Type("1");
    editor_->SelectBuffer(2);
    Rewrite("a.txt", "theirs");
    Answers({"w", "n"});
    EXPECT_EQ(Key(CommandCode::Exit), 0);
    EXPECT_EQ(editor_->GetCurrent(), 1) << "the buffer asked about is shown";
    EXPECT_EQ(ReadFile(PathOf("a.txt")), "theirs");
    EXPECT_TRUE(Modified());
    Answers({"w", "y"});
    EXPECT_EQ(Key(CommandCode::Exit), 1);
    EXPECT_EQ(ReadFile(PathOf("a.txt")), "1a");
    editor_->SetSaveSettings(false);

    // Close, "y": n keeps the buffer open.
    Start({{"a.txt", "a"}, {"b.txt", "b"}});
    editor_->SelectBuffer(2);
    Type("2");
    Rewrite("b.txt", "theirs");
    Answers({"y", "n"});
    Key(CommandCode::CloseBuffer);
    EXPECT_EQ(editor_->BufferCount(), 3);
    EXPECT_EQ(ReadFile(PathOf("b.txt")), "theirs");
    Answers({"y", "y"});
    Key(CommandCode::CloseBuffer);
    EXPECT_EQ(editor_->BufferCount(), 2);
    EXPECT_EQ(ReadFile(PathOf("b.txt")), "2b");
}

TEST_F(OverwriteQuestionsTest, TwoBuffersOfOneFileTheSecondSaveAsks) {
    Start({{"a.txt", "text"}});
    editor_->LoadFile(PathOf("a.txt").c_str(), false);
    Type("1");
    Key(CommandCode::WriteBuffer);
    EXPECT_EQ(Message(), "Write successful.");
    editor_->SelectBuffer(2);
    Type("2");
    Answer("n");
    Key(CommandCode::WriteBuffer);
    EXPECT_EQ(ReadFile(PathOf("a.txt")), "1text");
    Answer("y");
    Key(CommandCode::WriteBuffer);
    EXPECT_EQ(ReadFile(PathOf("a.txt")), "2text");
    editor_->SelectBuffer(1);
    Type("3");
    Answer("n");
    Key(CommandCode::WriteBuffer);
    EXPECT_EQ(Message(), "Command cancelled.") << "now the first buffer's file has changed";
}

// ---------------------------------------------------------------- file exists

TEST_F(OverwriteQuestionsTest, ABlockOrANewNameOntoAnExistingFileAsks) {
    struct Case {
        const char* name;
        bool block;
        const char* target;
        std::string answer;  // empty: no question expected
        const char* after;   // the target's contents afterwards
    };
    const Case cases[] = {
        {"block, y", true, "exists.txt", "y", "one\n"},
        {"block, n", true, "exists.txt", "n", "theirs"},
        {"block, Esc", true, "exists.txt", Esc, "theirs"},
        {"block, new file", true, "fresh.txt", "", "one\n"},
        {"unnamed, y", false, "exists.txt", "y", "one\ntwo"},
        {"unnamed, n", false, "exists.txt", "n", "theirs"},
        {"unnamed, new file", false, "fresh.txt", "", "one\ntwo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.block) {
            Start({{"doc.txt", "one\ntwo"}});
            Key(CommandCode::MarkLines);
        } else {
            Start();
            editor_->LoadInputStream(-1);
            editor_->GetCurrentBuffer().Activate(true);
            Type("one");
            Key(CommandCode::NewLine);
            Type("two");
        }
        fs::remove(PathOf("fresh.txt"));
        MakeFile("exists.txt", "theirs");
        Answer(PathOf(c.target) + "\r");
        if (!c.answer.empty()) {
            Answer(c.answer);
        }
        bool written = editor_->WriteCurrentBuffer();
        EXPECT_EQ(written, std::string(c.after) != "theirs");
        EXPECT_EQ(ReadFile(PathOf(c.target)), c.after);
        EXPECT_EQ(Message(), written ? "Write successful." : "Command cancelled.");
        if (!c.block) {
            const char* name = editor_->GetCurrentBuffer().GetText().GetName();
            EXPECT_EQ(std::string(name != nullptr ? name : ""), written ? PathOf(c.target) : "")
                << "a cancelled write leaves the text unnamed";
        }
        editor_->SetSaveSettings(false);
    }
}

TEST_F(OverwriteQuestionsTest, ABlockOverTheBuffersOwnFileMakesTheNextSaveAsk) {
    Start({{"doc.txt", "one\ntwo"}});
    Key(CommandCode::MarkLines);
    Answers({PathOf("doc.txt") + "\r", "y"});
    ASSERT_TRUE(editor_->WriteCurrentBuffer());
    EXPECT_EQ(ReadFile(PathOf("doc.txt")), "one\n");
    EXPECT_FALSE(editor_->GetCurrentBuffer().TakeDiskNotice()) << "no notice over the write's own message";
    Answer("n");
    Key(CommandCode::WriteBuffer);
    EXPECT_EQ(Message(), "Command cancelled.");
    EXPECT_EQ(ReadFile(PathOf("doc.txt")), "one\n");
}

}  // namespace
}  // namespace editortest
