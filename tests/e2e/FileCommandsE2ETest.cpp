// The file commands through tmux: the bytes of a written file, inserting a
// file, the file chooser opened with Tab, and a save under a file-size limit.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "support/ScratchDirectory.h"
#include "support/Tmux.h"

namespace {

namespace fs = std::filesystem;

class FileCommandsE2ETest : public ::testing::Test, protected ScratchDirectory {
protected:
    FileCommandsE2ETest() : ScratchDirectory("k-e2e-files") {}
    void SetUp() override { Write("k.ini", ""); }

    // Starts k in the test's directory on its own INI file with `arguments`
    // (quoted for sh); `limits` are sh commands run just before k replaces
    // the shell. Waits for the version line. The shell lingers after k has
    // ended: the screen of a pane that has died is not kept reliably.
    void Start(const std::string& arguments, const std::string& limits = "") {
        std::string k = "sh -c '" + limits + "exec \"$0\" \"$@\"' " + Tmux::Quote(K_BINARY) + " " + arguments;
        // TOVEK_INI, not TOVEK.INI: sh drops names with a dot from what it passes on.
        std::string command = "cd " + Tmux::Quote(dir_.string()) + " && env " +
                              Tmux::Quote("TOVEK_INI=" + Path("k.ini")) + " " + k + "; echo K-ENDED; exec sleep 120";
        tmux_ = std::make_unique<Tmux>(command);
        ASSERT_TRUE(tmux_->Started());
        ASSERT_TRUE(tmux_->WaitFor("Alt+H")) << tmux_->Capture();
    }

    // Leaves k, answering "y" when it asks about unsaved documents.
    void Leave(bool unsaved) {
        tmux_->SendKeys({"M-x"});
        if (unsaved) {
            ASSERT_TRUE(tmux_->WaitFor("Exit [ynw]?")) << tmux_->Capture();
            tmux_->SendLiteral("y");
        }
        EXPECT_TRUE(tmux_->WaitFor("K-ENDED")) << tmux_->Capture();
    }

    std::unique_ptr<Tmux> tmux_;
};

TEST_F(FileCommandsE2ETest, WrittenFilesKeepTheirLineEndsNewOnesTakeLf) {
    Write("a.txt", "first\nsecond");
    Start("a.txt new.txt");
    tmux_->SendLiteral("X");
    tmux_->SendKeys({"M-w"});
    ASSERT_TRUE(tmux_->WaitFor("Write successful.")) << tmux_->Capture();
    EXPECT_EQ(Read("a.txt"), "Xfirst\nsecond");

    // The second document names a file that does not exist yet.
    tmux_->SendKeys({"M-n"});
    ASSERT_TRUE(tmux_->WaitFor(Path("new.txt").substr(0, 40))) << tmux_->Capture();
    tmux_->SendLiteral("one");
    tmux_->SendKeys({"Enter"});
    tmux_->SendLiteral("two");
    tmux_->SendKeys({"Enter", "M-w"});
    ASSERT_TRUE(tmux_->WaitFor("Write successful.")) << tmux_->Capture();
    EXPECT_EQ(Read("new.txt"), "one\ntwo\n");
    Leave(false);
}

TEST_F(FileCommandsE2ETest, InsertFilePutsTheFileAtTheCaret) {
    Write("doc.txt", "abcdef\nlast");
    Write("in.txt", "one\ntwo\nthree");
    Start("doc.txt");
    tmux_->SendKeys({"Right", "Right", "Right", "M-r"});
    ASSERT_TRUE(tmux_->WaitFor("File to read: ")) << tmux_->Capture();
    tmux_->SendLiteral("in.txt");
    tmux_->SendKeys({"Enter"});
    ASSERT_TRUE(tmux_->WaitFor("File read.")) << tmux_->Capture();
    EXPECT_EQ(tmux_->Row(0).substr(0, 6), "abcone");
    EXPECT_EQ(tmux_->Row(1).substr(0, 3), "two");
    EXPECT_EQ(tmux_->Row(2).substr(0, 8), "threedef");
    EXPECT_EQ(tmux_->Row(3).substr(0, 4), "last");
    // The caret stands right after the inserted text.
    tmux_->SendLiteral("|");
    ASSERT_TRUE(tmux_->WaitFor("three|def")) << tmux_->Capture();

    tmux_->SendKeys({"M-r"});
    ASSERT_TRUE(tmux_->WaitFor("File to read: ")) << tmux_->Capture();
    tmux_->SendLiteral("missing.txt");
    tmux_->SendKeys({"Enter"});
    EXPECT_TRUE(tmux_->WaitFor("File not found.")) << tmux_->Capture();
    Leave(true);
    EXPECT_EQ(Read("doc.txt"), "abcdef\nlast");
}

TEST_F(FileCommandsE2ETest, TheChooserOpensWithTabEntersADirectoryAndChoosesAFile) {
    Write("doc.txt", "the document");
    Write("other.txt", "");
    fs::create_directories(dir_ / "sub");
    Write("sub/inner.txt", "the inner file");
    Start("doc.txt");
    tmux_->SendKeys({"M-e"});
    ASSERT_TRUE(tmux_->WaitFor("File: ")) << tmux_->Capture();
    // Several entries begin with "": no completion, the chooser lists them.
    tmux_->SendKeys({"Tab"});
    ASSERT_TRUE(tmux_->WaitFor("[All: *]")) << tmux_->Capture();
    EXPECT_EQ(tmux_->Row(0).substr(0, dir_.string().size() + 1), dir_.string() + "/");
    EXPECT_TRUE(tmux_->WaitFor("  sub/")) << tmux_->Capture();
    EXPECT_TRUE(tmux_->WaitFor("  doc.txt")) << tmux_->Capture();
    EXPECT_NE(tmux_->Row(24).find("File:"), std::string::npos) << tmux_->Capture();

    tmux_->SendLiteral("s");
    tmux_->SendKeys({"Enter"});
    ASSERT_TRUE(tmux_->WaitFor(dir_.string() + "/sub/  [All")) << tmux_->Capture();
    tmux_->SendKeys({"Down", "Enter"});
    // Back in the prompt, over the document, with the chosen path.
    ASSERT_TRUE(tmux_->WaitFor("the document")) << tmux_->Capture();
    EXPECT_NE(tmux_->Row(24).find("inner.txt"), std::string::npos) << tmux_->Capture();
    EXPECT_EQ(tmux_->Row(24).substr(0, 6), "File: ");
    tmux_->SendKeys({"Enter"});
    ASSERT_TRUE(tmux_->WaitFor("the inner file")) << tmux_->Capture();
    Leave(false);
}

TEST_F(FileCommandsE2ETest, AFileNameWithControlBytesNeverReachesTheTerminalAsASequence) {
    // ESC [4m would underline everything after it; k itself never underlines.
    const std::string name = "u\x1b[4mx.txt";
    Write(name, "text");
    Start(Tmux::Quote(name));
    tmux_->SendKeys({"M-f"});  // the name in the message line and the title
    ASSERT_TRUE(tmux_->WaitForStable());
    tmux_->SendLiteral("X");
    tmux_->SendKeys({"M-w"});
    ASSERT_TRUE(tmux_->WaitFor("Write successful.")) << tmux_->Capture();
    tmux_->SendKeys({"M-e"});
    ASSERT_TRUE(tmux_->WaitFor("File: ")) << tmux_->Capture();
    tmux_->SendKeys({"Tab"});  // the chooser lists the name
    ASSERT_TRUE(tmux_->WaitFor("[All: *]")) << tmux_->Capture();
    ASSERT_TRUE(tmux_->WaitForStable());
    EXPECT_EQ(tmux_->Capture(true).find("\x1b[4m"), std::string::npos) << tmux_->Capture(true);
    EXPECT_EQ(tmux_->Display("#{pane_title}").find('\x1b'), std::string::npos);
    tmux_->SendKeys({"Escape"});
    tmux_->SendKeys({"Escape"});
    ASSERT_TRUE(tmux_->WaitFor("Command cancelled.")) << tmux_->Capture();
    Leave(false);
    EXPECT_EQ(Read(name), "Xtext");
}

TEST_F(FileCommandsE2ETest, ASaveBeyondTheFileSizeLimitFailsAndKeepsTheOldFile) {
    std::string old;
    for (int i = 0; i < 4000; ++i) {
        old += "line " + std::to_string(i) + "\n";
    }
    Write("big.txt", old);
    // 8 blocks are 4 or 8 KB, depending on the shell: far less than the text.
    Start("big.txt", "ulimit -f 8; trap \"\" XFSZ; ");
    tmux_->SendLiteral("X");
    tmux_->SendKeys({"M-w"});
    ASSERT_TRUE(tmux_->WaitFor("Write failed!")) << tmux_->Capture();
    EXPECT_TRUE(Read("big.txt") == old) << "the old contents, byte for byte";

    // Leaving with "w" tries again, fails the same way, and does not leave.
    tmux_->SendKeys({"M-f"});
    ASSERT_TRUE(tmux_->WaitFor("big.txt*")) << "still modified: " << tmux_->Capture();
    tmux_->SendKeys({"M-x"});
    ASSERT_TRUE(tmux_->WaitFor("Exit [ynw]?")) << tmux_->Capture();
    tmux_->SendLiteral("w");
    ASSERT_TRUE(tmux_->WaitFor("Write failed!")) << tmux_->Capture();
    ASSERT_TRUE(tmux_->WaitForStable());
    EXPECT_EQ(tmux_->Capture().find("K-ENDED"), std::string::npos) << "k is still running";
    EXPECT_TRUE(Read("big.txt") == old);
    for (const auto& entry : fs::directory_iterator(dir_)) {
        std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "big.txt" || name == "k.ini") << "left behind: " << name;
    }
    Leave(true);
}

}  // namespace
