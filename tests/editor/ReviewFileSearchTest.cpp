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

}  // namespace
}  // namespace editortest
