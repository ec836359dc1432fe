// Journey: several files from one wildcard, around the ring of buffers, the
// buffer list, closing a modified buffer and leaving with unsaved work.
#include "JourneyFixture.h"

namespace journey {
namespace {

class JourneyFilesTest : public JourneyTest {
protected:
    void SetUp() override {
        JourneyTest::SetUp();
        Write("a.txt", "alpha\n");
        Write("b.txt", "bravo\n");
        Write("c.txt", "charlie\n");
        Write("notes.md", "not matched\n");
    }
    // The buffer list's line of a document.
    std::string Listed(int place, const std::string& name, bool modified = false) const {
        char number[16];
        std::snprintf(number, sizeof number, "%4d ", place);
        return number + Path(name) + (modified ? "*" : "");
    }
};

TEST_F(JourneyFilesTest, AroundTheRingTheListAndClosing) {
    Start("'*.txt'");
    EXPECT_EQ(Row(0), "alpha");
    EXPECT_EQ(Title(), Path("a.txt"));

    // Alt+N and Alt+minus go round, showing each name.
    struct Step {
        const char* key;
        const char* name;
        const char* text;
    };
    static const Step steps[] = {
        {"M-n", "b.txt", "bravo"},   {"M-n", "c.txt", "charlie"}, {"M-n", "a.txt", "alpha"},
        {"M--", "c.txt", "charlie"}, {"M--", "b.txt", "bravo"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.key) + " to " + step.name);
        Keys({step.key});
        EXPECT_TRUE(Says(Path(step.name)));
        EXPECT_EQ(Row(0), step.text);
        EXPECT_EQ(Title(), Path(step.name));
    }

    // The list stars the modified buffer and starts on the current one.
    Type("X");
    EXPECT_TRUE(Shows("Xbravo"));
    Keys({"M-b"});
    EXPECT_TRUE(Shows(Listed(3, "c.txt")));
    EXPECT_EQ(Row(0), Listed(1, "a.txt"));
    EXPECT_EQ(Row(1), Listed(2, "b.txt", true));
    EXPECT_EQ(Row(2), Listed(3, "c.txt"));
    EXPECT_EQ(Screen().find("notes.md"), std::string::npos);
    EXPECT_TRUE(At(2, 1));
    // Typing is refused in the list; Enter on a line chooses that buffer.
    Type("q");
    Keys({"Up"});
    EXPECT_TRUE(At(1, 1));
    EXPECT_EQ(Row(0), Listed(1, "a.txt"));
    Keys({"Enter"});
    EXPECT_TRUE(Says(Path("a.txt")));
    EXPECT_EQ(Row(0), "alpha");
    // Esc in the list goes back to the buffer it was opened from.
    Keys({"M-b"});
    EXPECT_TRUE(Shows(Listed(3, "c.txt")));
    Keys({"Down", "Escape"});
    EXPECT_TRUE(Shows("alpha"));
    EXPECT_EQ(Row(0), "alpha");

    // Closing the modified buffer asks; Esc keeps it, "n" closes unwritten.
    Keys({"M-n"});
    EXPECT_TRUE(Says(Path("b.txt") + "*"));
    Keys({"C-_"});
    EXPECT_TRUE(Shows("Buffer has not been saved.  Save [yn]? "));
    Keys({"Escape"});
    EXPECT_TRUE(Says("Command cancelled."));
    EXPECT_EQ(Row(0), "Xbravo");
    Keys({"C-_"});
    EXPECT_TRUE(Shows("Buffer has not been saved.  Save [yn]? "));
    Type("n");
    EXPECT_TRUE(Says(Path("a.txt")));
    EXPECT_EQ(Row(0), "alpha");
    EXPECT_EQ(Read("b.txt"), "bravo\n");

    // "y" writes the buffer, then closes it.
    Keys({"M-n"});
    EXPECT_TRUE(Says(Path("c.txt")));
    Type("Y");
    Keys({"C-_"});
    EXPECT_TRUE(Shows("Buffer has not been saved.  Save [yn]? "));
    Type("y");
    EXPECT_TRUE(Says(Path("a.txt")));
    EXPECT_EQ(Read("c.txt"), "Ycharlie\n");
    Keys({"M-n"});
    EXPECT_TRUE(Says("No other buffers."));
    Keys({"C-_"});
    EXPECT_TRUE(Says("You cannot delete last buffer."));
    EXPECT_EQ(Exit(), 0);
    EXPECT_EQ(Read("a.txt"), "alpha\n");
}

TEST_F(JourneyFilesTest, TheExitQuestionAndEachAnswer) {
    Start("a.txt b.txt c.txt");
    Type("1");
    Keys({"M-n"});
    EXPECT_TRUE(Says(Path("b.txt")));
    Keys({"M-n"});
    EXPECT_TRUE(Says(Path("c.txt")));
    Type("3");
    EXPECT_TRUE(Shows("3charlie"));

    // Esc and "n" stay; "w" writes every modified document and leaves.
    Keys({"M-x"});
    EXPECT_TRUE(Shows("2 buffer has not been saved.  Exit [ynw]? "));
    Keys({"Escape"});
    EXPECT_TRUE(Says("Command cancelled."));
    Keys({"M-x"});
    EXPECT_TRUE(Shows("2 buffer has not been saved.  Exit [ynw]? "));
    Type("n");
    EXPECT_TRUE(Says(""));
    EXPECT_TRUE(Running());
    Type("+");
    EXPECT_TRUE(Shows("3+charlie"));
    EXPECT_EQ(Exit('w'), 0);
    EXPECT_EQ(Read("a.txt"), "1alpha\n");
    EXPECT_EQ(Read("b.txt"), "bravo\n");
    EXPECT_EQ(Read("c.txt"), "3+charlie\n");

    // "y" leaves without writing.
    Start("a.txt b.txt");
    Type("2");
    EXPECT_TRUE(Shows("21alpha"));
    EXPECT_EQ(Exit('y'), 0);
    EXPECT_EQ(Read("a.txt"), "1alpha\n");
}

TEST_F(JourneyFilesTest, CtrlMinusAsTheKeyItself) {
    // Ctrl+minus has no control byte: tmux sends it as CSI 45;5u (the
    // other journeys send Ctrl+_, the byte terminals without it send).
    Start("a.txt b.txt");
    Keys({"C--"});
    EXPECT_TRUE(Says(Path("b.txt")));
    EXPECT_EQ(Row(0), "bravo");
    Keys({"C--"});
    EXPECT_TRUE(Says("You cannot delete last buffer."));
    Keys({"C-y"});
    EXPECT_TRUE(Says("Cannot redo."));
    Keys({"M-b"});
    EXPECT_TRUE(Shows(Listed(1, "b.txt")));
    EXPECT_EQ(Row(1), "");
    Keys({"Escape"});
    EXPECT_TRUE(Shows("bravo"));
    EXPECT_EQ(Exit(), 0);
}

}  // namespace
}  // namespace journey
