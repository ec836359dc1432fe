// Switching, closing and the buffer list.
#include <gtest/gtest.h>

#include "EditorFixture.h"

namespace editortest {
namespace {

using BufferRingTest = EditorTest;

TEST_F(BufferRingTest, WithOneDocumentSwitchingAndClosingOnlySayWhy) {
    Start({{"a.txt", "abc"}});
    struct Case {
        CommandCode code;
        const char* message;
    };
    static const Case cases[] = {
        {CommandCode::NextBuffer, "No other buffers."},
        {CommandCode::PreviousBuffer, "No other buffers."},
        {CommandCode::CloseBuffer, "You cannot delete last buffer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Key(c.code);
        EXPECT_EQ(Message(), c.message);
        EXPECT_EQ(editor_->BufferCount(), 2);
        EXPECT_EQ(editor_->GetCurrent(), 1);
    }
}

TEST_F(BufferRingTest, NextAndPreviousWrapAroundTheDocumentsAndNeverReachTheList) {
    Start({{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}});
    struct Case {
        CommandCode code;
        int current;
    };
    static const Case cases[] = {
        {CommandCode::NextBuffer, 2},     {CommandCode::NextBuffer, 3},     {CommandCode::NextBuffer, 1},
        {CommandCode::PreviousBuffer, 3}, {CommandCode::PreviousBuffer, 2}, {CommandCode::PreviousBuffer, 1},
    };
    int step = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(step++);
        int before = editor_->GetCurrent();
        Key(c.code);
        EXPECT_EQ(editor_->GetCurrent(), c.current);
        EXPECT_EQ(editor_->GetPrevious(), before);
        // The new buffer is shown and named in the message line and title.
        EXPECT_EQ(Row(0), std::string(1, "abc"[c.current - 1]));
        EXPECT_EQ(Message(), PathOf(std::string(1, "abc"[c.current - 1]) + ".txt"));
        EXPECT_EQ(terminal_.GetTitle(), Message());
    }
}

TEST_F(BufferRingTest, ClosingTheFirstDocumentShowsTheLastAndAnyOtherTheOneBefore) {
    struct Case {
        int close;
        const char* expected;  // the name of the document shown afterwards
    };
    static const Case cases[] = {{1, "c.txt"}, {2, "a.txt"}, {3, "b.txt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.close);
        Start({{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}});
        editor_->SelectBuffer(c.close);
        Key(CommandCode::CloseBuffer);
        EXPECT_EQ(editor_->BufferCount(), 3);
        EXPECT_EQ(CurrentName(), c.expected);
        EXPECT_EQ(editor_->GetPrevious(), -1);
    }
}

TEST_F(BufferRingTest, ClosingAModifiedDocumentAsksFirst) {
    struct Case {
        const char* answer;
        bool closed;
        const char* file;  // the file's contents afterwards
        const char* message;
    };
    static const Case cases[] = {
        {"\x1b", false, "a", "Command cancelled."},
        {"n", true, "a", nullptr},
        {"N", true, "a", nullptr},
        {"y", true, "Xa", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Start({{"a.txt", "a"}, {"b.txt", "b"}});
        Type("X");
        Answer(c.answer);
        Key(CommandCode::CloseBuffer);
        EXPECT_EQ(editor_->BufferCount(), c.closed ? 2 : 3);
        EXPECT_EQ(CurrentName(), c.closed ? "b.txt" : "a.txt");
        EXPECT_EQ(ReadFile(PathOf("a.txt")), c.file);
        if (c.message != nullptr) {
            EXPECT_EQ(Message(), c.message);
        }
    }
}

TEST_F(BufferRingTest, AnsweringYesWithABlockMarkedWritesTheWholeDocument) {
    Start({{"a.txt", "one\ntwo"}, {"b.txt", "b"}});
    Type("X");
    Key(CommandCode::MarkLines);
    Answer("y");
    Key(CommandCode::CloseBuffer);
    EXPECT_EQ(editor_->BufferCount(), 2);
    EXPECT_EQ(ReadFile(PathOf("a.txt")), "Xone\ntwo");
}

TEST_F(BufferRingTest, AnsweringYesForADocumentThatCannotBeWrittenKeepsItOpen) {
    Start({{"a.txt", "a"}});
    int input = editor_->LoadInputStream(-1);  // an unreadable descriptor gives an empty text
    editor_->SelectBuffer(input);
    Type("X");
    Answer("y");  // the name prompt, if any, then sees no more keys and is cancelled
    Key(CommandCode::CloseBuffer);
    EXPECT_EQ(editor_->BufferCount(), 3);
    EXPECT_EQ(editor_->GetCurrent(), input);
    EXPECT_EQ(CurrentText(), "X");
}

TEST_F(BufferRingTest, TheBufferListNamesEveryDocumentAndStartsOnTheCurrentOne) {
    Start({{"a.txt", "a"}, {"b.txt", "b"}});
    int input = editor_->LoadInputStream(-1);
    editor_->SelectBuffer(2);
    Type("X");
    // While the list is shown: look at it, then leave with Escape.
    Answer("\x1b");
    Key(CommandCode::BufferList);

    std::string expected = "   1 " + PathOf("a.txt") + "\n" + "   2 " + PathOf("b.txt") + "*\n" +
                           "   3 <input stream>\n";
    EXPECT_EQ(TextOf(editor_->GetBuffer(0)), expected);
    EXPECT_FALSE(editor_->GetBuffer(0).IsModified());
    EXPECT_EQ(input, 3);
    EXPECT_EQ(editor_->GetCurrent(), 2) << "Escape returns to the document";
    EXPECT_EQ(editor_->GetPrevious(), 2);
}

TEST_F(BufferRingTest, EnterInTheListChoosesTheLineAndOnTheLastLineGoesBack) {
    struct Case {
        const char* keys;  // typed while the list is shown
        int current;
    };
    static const Case cases[] = {
        {"\r", 2},              // the list starts on the current document's line
        {"\x1b[A\r", 1},        // up one line
        {"\x1b[B\r", 3},        // down one line
        {"\x1b[B\x1b[B\r", 2},  // the empty last line: back to the old one
        {"\x1bx\x1b[A\r", 1},   // Alt+X does nothing in the list
        {"abc\x1b[A\r", 1},     // typing is refused: the list is read-only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Start({{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}});
        editor_->SelectBuffer(2);
        Answer(c.keys);
        Key(CommandCode::BufferList);
        EXPECT_EQ(editor_->GetCurrent(), c.current);
        EXPECT_EQ(Row(0), std::string(1, "abc"[c.current - 1]));
        EXPECT_EQ(TextOf(editor_->GetBuffer(0)).find("abc"), std::string::npos);
        EXPECT_EQ(editor_->GetCurrentBuffer().GetHistory().GetHead(), nullptr);
        EXPECT_EQ(editor_->GetEditorBuffer(0).GetHistory().GetHead(), nullptr)
            << "the list's history is emptied when it ends";
    }
}

TEST_F(BufferRingTest, PositionsOfHiddenBuffersComeFromTheirSavedWindowPlace) {
    std::string lines;
    for (int i = 0; i < 100; ++i) {
        lines += "line " + std::to_string(i) + "\n";
    }
    Start({{"a.txt", lines}, {"b.txt", "b"}});
    editor_->SetBufferPosition(1, 60, 3, 50, 0);
    uint32_t line, column, top, left;
    editor_->GetBufferPosition(1, line, column, top, left);
    EXPECT_EQ(line, 60u);
    EXPECT_EQ(column, 3u);
    EXPECT_EQ(top, 50u);
    EXPECT_EQ(left, 0u);

    editor_->SelectBuffer(1);  // shown: the position is the view's
    EXPECT_EQ(Position(), "60:3");
    EXPECT_EQ(Row(10), "line 60");
    editor_->GetBufferPosition(1, line, column, top, left);
    EXPECT_EQ(line, 60u);

    // Numbers that would put the caret outside the window are brought inside.
    editor_->SetBufferPosition(2, 5, 200, 90, 0);
    editor_->SelectBuffer(2);
    EXPECT_EQ(Position(), "5:200");
}

// A name may hold any byte but the slash and NUL; each document still gets
// exactly one line in the list, so Enter on a line chooses that document.
TEST_F(BufferRingTest, TheBufferListKeepsOneLinePerDocumentWhateverTheNames) {
    struct Case {
        const char* keys;  // typed while the list is shown
        int current;
    };
    static const Case cases[] = {
        {"\r", 1},                    // the line of the name with a line feed
        {"\x1b[B\r", 2},              // the line below it is the next document
        {"\x1b[B\x1b[B\r", 3},        // and the one below that the third
        {"\x1b[B\x1b[B\x1b[B\r", 1},  // the empty last line: back to the old one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Start({{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}});
        editor_->GetEditorBuffer(1).GetText().SetName(PathOf("line\nfeed").c_str());
        editor_->SelectBuffer(1);
        Answer(c.keys);
        Key(CommandCode::BufferList);
        const Buffer& list = editor_->GetBuffer(0);
        EXPECT_EQ(list.GetCount(), 4u) << TextOf(list);
        EXPECT_EQ(TextOf(list),
                  "   1 " + PathOf("line\nfeed") + "\n   2 " + PathOf("b.txt") + "\n   3 " + PathOf("c.txt") + "\n");
        EXPECT_EQ(editor_->GetCurrent(), c.current);
        EXPECT_EQ(Row(0), std::string(1, "abc"[c.current - 1]));
    }
}

}  // namespace
}  // namespace editortest
