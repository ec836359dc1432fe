// Journey: the familiar keys of other editors, keys bound in the INI file,
// the help buffer that lists them, and the prompt's correction keys.
#include "JourneyFixture.h"

namespace journey {
namespace {

class JourneyKeysTest : public JourneyTest {
protected:
    void SetUp() override {
        JourneyTest::SetUp();
        Write("doc.txt", "the document\n");
    }
};

TEST_F(JourneyKeysTest, FamiliarKeysWriteSearchAndQuit) {
    Write("k.ini", "[Editor Settings]\nFamiliar Keys=1\n");
    Start("doc.txt");
    Type("new ");
    // Ctrl+S reaches k (no flow control) and writes the file.
    Keys({"C-s"});
    EXPECT_TRUE(Says("Write successful."));
    EXPECT_EQ(Read("doc.txt"), "new the document\n");
    // Ctrl+F asks for a search, F3 searches again.
    Keys({"C-f"});
    EXPECT_TRUE(Shows("Search: "));
    Type("doc");
    Keys({"Enter"});
    EXPECT_TRUE(Says("Search completed."));
    // F1 shows the help with the keys in force.
    Keys({"F1"});
    EXPECT_TRUE(Says("<help>"));
    EXPECT_TRUE(Shows("Alt+G, Ctrl+G          GoToLine"));
    Keys({"Escape"});
    EXPECT_TRUE(Says(Path("doc.txt")));
    // Ctrl+Q leaves as Alt+X does: nothing is unsaved.
    Keys({"C-q"});
    EXPECT_EQ(ExitStatus(), 0);
    EXPECT_TRUE(TerminalIsSane());
}

TEST_F(JourneyKeysTest, KeysBoundInTheIniFile) {
    Write("k.ini", "[Key Bindings]\nAlt+J=WriteBuffer\nAlt+W=None\nCtrl+T=Sav\n");
    Launch launch;
    launch.arguments = "doc.txt";
    launch.waitForVersion = false;
    Start(launch);
    // The line k could not use is named at the start.
    EXPECT_TRUE(Says("Key Bindings: unknown command 'Sav'."));
    Type("more ");
    Keys({"M-w"});  // unbound: nothing happens
    EXPECT_TRUE(Shows("more the document"));
    EXPECT_EQ(Read("doc.txt"), "the document\n");
    Keys({"M-j"});
    EXPECT_TRUE(Says("Write successful."));
    EXPECT_EQ(Read("doc.txt"), "more the document\n");
    EXPECT_EQ(Exit(), 0);
}

TEST_F(JourneyKeysTest, PromptCorrectionKeys) {
    Write("other.txt", "other text\n");
    Start("doc.txt");
    Keys({"M-e"});
    EXPECT_TRUE(Shows("File: "));
    Type("some wrong words");
    Keys({"C-w"});
    EXPECT_TRUE(Shows("File: some wrong "));
    Keys({"C-u"});
    Type("other.txt");
    Keys({"C-a"});
    Type("./");
    Keys({"C-e", "Enter"});
    EXPECT_TRUE(Says(Path("other.txt")));
    EXPECT_EQ(Row(0), "other text");
    EXPECT_EQ(Exit(), 0);
}

TEST_F(JourneyKeysTest, ReadOnlyBuffersSayWhyNothingHappens) {
    Start("-readonly doc.txt");
    Type("x");
    EXPECT_TRUE(Says("Buffer is read-only."));
    EXPECT_EQ(Row(0), "the document");
    EXPECT_EQ(Exit(), 0);
}

}  // namespace
}  // namespace journey
