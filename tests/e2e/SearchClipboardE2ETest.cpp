// Search, translate and the clipboard through tmux: the prompts and the
// question on screen, tmux's paste buffer as the clipboard peer of Ctrl+Ins
// and Shift+Ins, and a bracketed paste of the terminal arriving as text.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "support/ScratchDirectory.h"
#include "support/Tmux.h"

namespace {

namespace fs = std::filesystem;

class SearchClipboardE2ETest : public ::testing::Test, protected ScratchDirectory {
protected:
    SearchClipboardE2ETest() : ScratchDirectory("k-e2e-search") {}
    void SetUp() override { Write("k.ini", ""); }

    // Starts k on `arguments` in the test's directory with its own INI file.
    // Inside tmux, TMUX names this test's server, so tmux's paste buffer is
    // the clipboard; no X or Wayland display is offered, and the clipboard
    // file (the last resort) lies in the test's directory.
    void Start(const std::string& arguments) {
        std::string command = "cd " + Tmux::Quote(dir_.string()) + " && env -u DISPLAY -u WAYLAND_DISPLAY " +
                              Tmux::Quote("XDG_STATE_HOME=" + Path("state")) + " " +
                              Tmux::Quote("TOVEK.INI=" + Path("k.ini")) + " " + Tmux::Quote(K_BINARY) + " " +
                              arguments + "; echo K-ENDED; exec sleep 120";
        tmux_ = std::make_unique<Tmux>(command);
        ASSERT_TRUE(tmux_->Started());
        ASSERT_TRUE(tmux_->WaitForEither("Alt+H", "New file.")) << tmux_->Capture();
    }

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

TEST_F(SearchClipboardE2ETest, SearchAndTranslateOnScreen) {
    Write("doc.txt", "alpha beta\ngamma Beta\nbeta end\n");
    Start("doc.txt");

    tmux_->SendKeys({"F5"});
    ASSERT_TRUE(tmux_->WaitFor("Search: ")) << tmux_->Capture();
    tmux_->SendLiteral("beta");
    tmux_->SendKeys({"Enter"});
    ASSERT_TRUE(tmux_->WaitFor("Search completed.")) << tmux_->Capture();
    // Shift+F5 goes on without asking; "Beta" differs in case.
    tmux_->SendKeys({"S-F5"});
    ASSERT_TRUE(tmux_->WaitForStable());
    tmux_->SendLiteral("|");
    ASSERT_TRUE(tmux_->WaitFor("|beta end")) << tmux_->Capture();
    tmux_->SendKeys({"BSpace", "S-F5"});
    ASSERT_TRUE(tmux_->WaitFor("Search string not found.")) << tmux_->Capture();

    // Translate from the top: the offered search string, a replacement, and
    // the question with the match highlighted.
    tmux_->SendKeys({"C-PPage", "F6"});
    ASSERT_TRUE(tmux_->WaitFor("Search: beta")) << tmux_->Capture();
    tmux_->SendKeys({"Enter"});
    ASSERT_TRUE(tmux_->WaitFor("Replacement: ")) << tmux_->Capture();
    tmux_->SendLiteral("XY");
    tmux_->SendKeys({"Enter"});
    ASSERT_TRUE(tmux_->WaitFor("Change [Yes|No|Global|One]? ")) << tmux_->Capture();
    const std::string asked = tmux_->Row(0, true);
    EXPECT_NE(asked.find("mbeta"), std::string::npos) << "the match has attributes of its own: " << asked;
    tmux_->SendLiteral("n");
    ASSERT_TRUE(tmux_->WaitForStable());
    tmux_->SendLiteral("y");
    ASSERT_TRUE(tmux_->WaitFor("Translation completed; 1 occurences changed.")) << tmux_->Capture();
    EXPECT_EQ(tmux_->Row(0).substr(0, 10), "alpha beta");
    EXPECT_EQ(tmux_->Row(2).substr(0, 6), "XY end");
    EXPECT_EQ(tmux_->Row(0, true).find("mbeta"), std::string::npos) << "the highlight is gone";

    // Case off (Ctrl+F5), then everything at once with Shift+F6 and "g".
    tmux_->SendKeys({"C-F5"});
    ASSERT_TRUE(tmux_->WaitFor("Case sensitivity off.")) << tmux_->Capture();
    tmux_->SendKeys({"C-PPage", "S-F6"});
    ASSERT_TRUE(tmux_->WaitFor("Change [Yes|No|Global|One]? ")) << tmux_->Capture();
    tmux_->SendLiteral("g");
    ASSERT_TRUE(tmux_->WaitFor("Translation completed; 2 occurences changed.")) << tmux_->Capture();
    EXPECT_EQ(tmux_->Row(0).substr(0, 8), "alpha XY");
    EXPECT_EQ(tmux_->Row(1).substr(0, 8), "gamma XY");

    tmux_->SendKeys({"M-w"});
    ASSERT_TRUE(tmux_->WaitFor("Write successful.")) << tmux_->Capture();
    EXPECT_EQ(Read("doc.txt"), "alpha XY\ngamma XY\nXY end\n");
    Leave(false);
}

TEST_F(SearchClipboardE2ETest, CtrlInsAndShiftInsGoThroughTmuxsPasteBuffer) {
    Write("doc.txt", "first line\nsecond \xc3\xa9t\xc3\xa9\n");
    Start("doc.txt");
    ASSERT_TRUE(tmux_->WaitForStable());

    // Ctrl+Ins copies the caret's line into tmux's buffer, its UTF-8 as it is.
    tmux_->SendKeys({"Down", "C-IC"});
    ASSERT_TRUE(tmux_->WaitForStable());
    EXPECT_EQ(tmux_->Run("show-buffer"), "second \xc3\xa9t\xc3\xa9\n");

    // Shift+Ins pastes what another program put there.
    tmux_->Run("set-buffer " + Tmux::Quote("from tmux \xc3\xa9\r\nnext"));
    tmux_->SendKeys({"Up", "S-IC"});
    ASSERT_TRUE(tmux_->WaitFor("Scrap inserted.")) << tmux_->Capture();
    EXPECT_EQ(tmux_->Row(0), "from tmux \xc3\xa9");
    EXPECT_EQ(tmux_->Row(1).substr(0, 14), "nextfirst line");
    tmux_->SendKeys({"M-w"});
    ASSERT_TRUE(tmux_->WaitFor("Write successful.")) << tmux_->Capture();
    EXPECT_EQ(Read("doc.txt"), "from tmux \xc3\xa9\nnextfirst line\nsecond \xc3\xa9t\xc3\xa9\n");
    EXPECT_FALSE(fs::exists(Path("state/k/clipboard"))) << "tmux took the copy";
    Leave(false);
}

TEST_F(SearchClipboardE2ETest, ABracketedPasteArrivesAsTextNotAsCommands) {
    Start("doc.txt");
    ASSERT_TRUE(tmux_->WaitForStable());
    // Alt+X, F5 and Enter as bytes inside the paste; tmux sends the line
    // feeds as carriage returns.
    tmux_->Paste("one \x1bx two\n  \x1b[15~three");
    ASSERT_TRUE(tmux_->WaitFor("three")) << tmux_->Capture();
    EXPECT_FALSE(tmux_->WaitFor("K-ENDED", 300)) << "Alt+X inside the paste did not end k";
    EXPECT_EQ(tmux_->Capture().find("Search: "), std::string::npos);
    EXPECT_EQ(tmux_->Capture().find("Exit [ynw]?"), std::string::npos);
    tmux_->SendKeys({"M-w"});
    ASSERT_TRUE(tmux_->WaitFor("Write successful.")) << tmux_->Capture();
    EXPECT_EQ(Read("doc.txt"), "one \x1bx two\n  \x1b[15~three");

    // In a prompt, the paste types its first line.
    tmux_->SendKeys({"C-PPage", "F5"});
    ASSERT_TRUE(tmux_->WaitFor("Search: ")) << tmux_->Capture();
    tmux_->Paste("two\nlost");
    ASSERT_TRUE(tmux_->WaitFor("Search: two")) << tmux_->Capture();
    tmux_->SendKeys({"Enter"});
    ASSERT_TRUE(tmux_->WaitFor("Search completed.")) << tmux_->Capture();
    Leave(false);
}

}  // namespace
