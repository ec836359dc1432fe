// Journey: UTF-8 text through a real terminal: typed characters and a paste
// stored exactly, the caret on the right cell after wide characters, and a
// wide character scrolled into view at the window's right edge.
#include "JourneyFixture.h"

namespace journey {
namespace {

class JourneyUtf8Test : public JourneyTest {};

TEST_F(JourneyUtf8Test, TypedAndPastedCharactersAreSavedAsUtf8) {
    Write("u.txt", "");
    Start("u.txt");
    Type("\xC3\xA9\xE6\x97\xA5\xE2\x82\xAC");  // é日€
    EXPECT_TRUE(Shows("\xC3\xA9\xE6\x97\xA5\xE2\x82\xAC"));
    Settle();
    // é one column, 日 two, € one: the caret stands on column 4.
    EXPECT_EQ(Cursor(), (std::pair<int, int>{4, 0}));
    EXPECT_NE(Status().find("Col: 5"), std::string::npos) << Status();
    tmux_->Paste(" caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_TRUE(Shows("\xC3\xA9\xE6\x97\xA5\xE2\x82\xAC caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"));
    Keys({"BSpace"});  // the whole 本
    Keys({"M-w"});
    EXPECT_TRUE(Says("Write successful."));
    EXPECT_EQ(Read("u.txt"), "\xC3\xA9\xE6\x97\xA5\xE2\x82\xAC caf\xC3\xA9 \xE6\x97\xA5");
    EXPECT_EQ(Exit(), 0);
}

TEST_F(JourneyUtf8Test, AWideCharacterAtTheRightEdgeScrollsIntoViewWhole) {
    // Column 79 is the window's last; the wide character there does not fit.
    Write("w.txt", std::string(79, 'x') +
                       "\xE6\x97\xA5"
                       "z\n");
    Start("w.txt");
    EXPECT_EQ(Row(0), std::string(79, 'x'));
    Keys({"End"});
    Settle();
    const std::string row = Row(0);
    EXPECT_NE(row.find("\xE6\x97\xA5z"), std::string::npos) << Screen();
    Keys({"Left", "Left"});
    Settle();
    // Over z onto 日: the caret on its first cell (only ASCII stands before
    // it, so the cell is the byte offset in the row).
    const auto [x, y] = Cursor();
    EXPECT_EQ(y, 0);
    EXPECT_EQ(Row(0).substr(static_cast<size_t>(x), 3), "\xE6\x97\xA5") << Screen();
    EXPECT_EQ(Exit(), 0);
}

}  // namespace
}  // namespace journey
