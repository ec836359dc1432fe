// File, search and clipboard commands held against what a user sees: where
// the caret lands, which message stays, what reaches the files.

#include <string>

#include "FileCommandsFixture.h"

namespace editortest {
namespace {

class ReviewFileSearchTest : public FileCommandsTest {};

// A file of one line inserted in mid-line: the caret goes right after the
// inserted text, measured where it lands (a tab there is narrower than at a
// line's start).
TEST_F(ReviewFileSearchTest, InsertFileOfOneLineLeavesTheCaretRightAfterIt) {
    struct Case {
        const char* name;
        const char* before;  // '|' marks the caret
        const char* file;
        const char* after;
        const char* position;
    };
    static const Case cases[] = {
        {"a tab that is narrower where it lands", "ab|cd", "\tx", "ab\txcd", "0:5"},
        {"a tab right after the caret's column", "abcd|ef", "x\ty", "abcdx\tyef", "0:9"},
        {"no tab: the file's width", "ab|cd", "xyz", "abxyzcd", "0:5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t line = 0;
        uint32_t column = 0;
        std::string before = Unmarked(c.before, line, column);
        Start({{"doc.txt", before}});
        MakeFile("in.txt", c.file);
        PlaceCaret(line, column);
        Answer(PathOf("in.txt") + "\r");
        Key(CommandCode::InsertFile);
        EXPECT_EQ(Message(), "File read.");
        EXPECT_EQ(CurrentText(), c.after);
        EXPECT_EQ(Position(), c.position);
    }
}

// Ctrl+Ins of a column block: inside the lines its rows carry no line ends
// of their own, yet on the clipboard each row is a line of its own.
TEST_F(ReviewFileSearchTest, ColumnBlockOnTheClipboardKeepsItsRowsApart) {
    struct Case {
        const char* name;
        const char* keys;  // terminal bytes: moves, Alt+C, moves
        const char* clipboard;
    };
    static const Case cases[] = {
        {"rows inside their lines", "\x1b[C\x1b" "c\x1b[B\x1b[B\x1b[C", "bc\nfg\nj"},
        {"rows reaching past short lines", "\x1b[C\x1b[C\x1b" "c\x1b[B\x1b[B\x1b[C\x1b[C", "cd\ngh\n"},
        {"rows reaching past their line ends: no line break after the last",
         "\x1b[C\x1b[C\x1b[C\x1b" "c\x1b[B\x1b[C\x1b[C", "d\nh"},
        {"one row", "\x1b[C\x1b" "c\x1b[C", "bc"},
        {"a line block keeps its line ends", "\x1bl\x1b[B", "abcd\nefgh\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ / "state");
        Start({{"a.txt", "abcd\nefgh\nij"}});
        Answer(c.keys);
        while (terminal_.PendingInput() > 0) {
            editor_->Dispatch(editor_->ReadKey());
        }
        Key(CommandCode::CopyToClipboard);
        EXPECT_EQ(ReadFile((dir_ / "state" / "k" / "clipboard").string()), c.clipboard);
        EXPECT_EQ(CurrentText(), "abcd\nefgh\nij");
    }
}

// Exit with "w" while an unnamed document has a block marked: the name asked
// for is the whole document's, and the whole document is written under it.
TEST_F(ReviewFileSearchTest, ExitWithWriteWritesAnUnnamedDocumentWholeEvenWithABlock) {
    Start({{"a.txt", "a"}});
    int input = editor_->LoadInputStream(-1);
    editor_->SelectBuffer(input);
    Type("one");
    Key(CommandCode::NewLine);
    Type("two");
    Key(CommandCode::MarkCharacters);
    Key(CommandCode::CursorLeft);
    Probe().silent = true;
    Answer("w");
    Answer("\t");
    Answer(PathOf("doc.txt") + "\r");
    EXPECT_EQ(Key(CommandCode::Exit), 1);
    ASSERT_EQ(Probe().offers.size(), 1u);
    EXPECT_EQ(Probe().offers[0].bottomRow.substr(0, 15), "Write to file: ");
    EXPECT_EQ(ReadFile(PathOf("doc.txt")), "one\ntwo");
    EXPECT_FALSE(editor_->GetCurrentBuffer().GetText().IsModified());
}

}  // namespace
}  // namespace editortest
