// Journey: the help buffer and back; opening files with Alt+E by Tab
// completion and through the file chooser.
#include "JourneyFixture.h"

namespace journey {
namespace {

class JourneyHelpTest : public JourneyTest {
protected:
    void SetUp() override {
        JourneyTest::SetUp();
        Write("doc.txt", "the document\n");
        Write("unique-name.txt", "unique text\n");
        Write("notes.md", "notes\n");
        fs::create_directories(dir_ / "sub");
        Write("sub/inner.txt", "the inner file\n");
    }
};

TEST_F(JourneyHelpTest, HelpAndBack) {
    Start("doc.txt");
    Keys({"M-h"});
    // The keys in force come first, then the help text.
    EXPECT_TRUE(Shows("KEYS IN FORCE"));
    EXPECT_TRUE(Shows("Alt+G                  GoToLine"));
    EXPECT_TRUE(Says("<help>"));
    EXPECT_EQ(Title(), "<help>");
    // The help is read-only, and says so; it scrolls like any text.
    Type("x");
    EXPECT_TRUE(Says("Buffer is read-only."));
    Keys({"NPage"});
    EXPECT_TRUE(At(25, 1));
    EXPECT_EQ(Screen().find("xk - a full"), std::string::npos);
    // Esc closes it and shows the document it was opened from.
    Keys({"Escape"});
    EXPECT_TRUE(Says(Path("doc.txt")));
    EXPECT_EQ(Row(0), "the document");
    EXPECT_EQ(Title(), Path("doc.txt"));
    Keys({"M-b"});
    EXPECT_TRUE(Shows("   1 " + Path("doc.txt")));
    EXPECT_EQ(Screen().find("<help>"), std::string::npos);
    Keys({"Escape"});
    EXPECT_TRUE(Shows("the document"));
    EXPECT_EQ(Exit(), 0);
}

TEST_F(JourneyHelpTest, EditFileByCompletionAndByTheChooser) {
    Start("doc.txt");
    // Tab completes a unique beginning to the full path.
    Keys({"M-e"});
    EXPECT_TRUE(Shows("File: "));
    Type("uni");
    Keys({"Tab"});
    EXPECT_TRUE(Shows("File: " + Path("unique-name.txt")));
    Keys({"Enter"});
    EXPECT_TRUE(Says(Path("unique-name.txt")));
    EXPECT_EQ(Row(0), "unique text");
    EXPECT_EQ(Title(), Path("unique-name.txt"));

    // With no unique match Tab opens the chooser: directories first.
    Keys({"M-e"});
    EXPECT_TRUE(Shows("File: "));
    Keys({"Tab"});
    EXPECT_TRUE(Shows(dir_.string() + "/  [All: *]"));
    EXPECT_EQ(Row(1), "  ../");
    EXPECT_EQ(Row(2), "  sub/");
    EXPECT_TRUE(Shows("  notes.md"));
    // Tab switches to text files only, and back.
    Keys({"Tab"});
    EXPECT_TRUE(Shows("[Text: *.TXT]"));
    EXPECT_EQ(Screen().find("notes.md"), std::string::npos);
    Keys({"Tab"});
    EXPECT_TRUE(Shows("[All: *]"));
    // Esc leaves the chooser for the prompt, Esc again cancels.
    Keys({"Escape"});
    EXPECT_TRUE(Shows("unique text"));
    EXPECT_TRUE(Shows("File: "));
    Keys({"Escape"});
    EXPECT_TRUE(Says("Command cancelled."));

    // A letter jumps, Enter enters the directory and chooses the file.
    Keys({"M-e"});
    EXPECT_TRUE(Shows("File: "));
    Keys({"Tab"});
    EXPECT_TRUE(Shows("[All: *]"));
    Type("s");
    Keys({"Enter"});
    EXPECT_TRUE(Shows(dir_.string() + "/sub/  [All: *]"));
    Type("i");
    Keys({"Enter"});
    EXPECT_TRUE(Shows("File: " + Path("sub/inner.txt")));
    Keys({"Enter"});
    EXPECT_TRUE(Says(Path("sub/inner.txt")));
    EXPECT_EQ(Row(0), "the inner file");

    Keys({"M-b"});
    EXPECT_TRUE(Shows("   3 " + Path("sub/inner.txt")));
    EXPECT_EQ(Row(1), "   2 " + Path("unique-name.txt"));
    Keys({"Escape"});
    EXPECT_TRUE(Shows("the inner file"));
    EXPECT_EQ(Exit(), 0);
}

}  // namespace
}  // namespace journey
