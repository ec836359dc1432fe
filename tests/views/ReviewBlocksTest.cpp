// Block operations held against what reaches the user: the files a block is
// written to, the caret and the messages they leave.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "views/ViewFixture.h"

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class ReviewBlocksTest : public ViewFixture {
protected:
    ReviewBlocksTest()
    {
        char pattern[] = "/tmp/k-reviewblocks-XXXXXX";
        const char* made = mkdtemp(pattern);
        directory_ = made ? made : "";
    }
    ~ReviewBlocksTest() override
    {
        if (view_.GetMark())
            view_.Unassociate(*view_.GetMark());
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }

    void MarkBlock(BlockKind kind, Pos anchor, Pos caret)
    {
        view_.MoveTo(anchor.line, anchor.column);
        view_.ToggleMark(mark_, kind);
        view_.MoveTo(caret.line, caret.column);
    }

    std::string Message() const
    {
        std::string row = terminal_->Row(ScreenHeight - 1).substr(0, Display::MessageWidth);
        row.erase(row.find_last_not_of(' ') + 1);
        return row;
    }

    std::string directory_;
    Mark mark_;
};

// A column block written to a file: one line per row, whether or not the row
// reached its line's end; the text itself is left as it was.
TEST_F(ReviewBlocksTest, AColumnBlockIsWrittenOneRowALine)
{
    struct Case {
        const char* name;
        Pos anchor;
        Pos caret;
        const char* file;
    };
    static const Case cases[] = {
        {"rows inside their lines", {0, 1}, {2, 2}, "bc\nfg\nj"},
        {"rows past their line ends", {0, 3}, {1, 5}, "d\nh"},
        {"rows below the text", {2, 1}, {4, 1}, "j\n\n"},
        {"one row", {1, 0}, {1, 1}, "ef"},
    };
    ASSERT_FALSE(directory_.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load("abcd\nefgh\nij");
        MarkBlock(BlockKind::Columns, c.anchor, c.caret);
        std::string path = directory_ + "/block.txt";
        EXPECT_TRUE(view_.WriteMark(path));
        EXPECT_EQ(Message(), "Write successful.");
        EXPECT_EQ(ReadFile(path), c.file);
        EXPECT_FALSE(view_.HasMark());
        EXPECT_EQ(Text(), "abcd\nefgh\nij");
    }
}

}  // namespace
