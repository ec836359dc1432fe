// Resizing the terminal window under k through tmux: with a file open the
// text window and the status field follow the new size and the caret stays
// on its line; with a prompt open the prompt comes back on the new bottom
// line and takes the rest of the answer.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/ScratchDirectory.h"
#include "support/Tmux.h"

namespace {

namespace fs = std::filesystem;

class ResizeE2ETest : public ::testing::Test, public ScratchDirectory {
protected:
    ResizeE2ETest() : ScratchDirectory("k-e2e-resize") {}
    void SetUp() override {
        std::ofstream(dir_ / "k.ini") << "";
        std::ofstream lines(dir_ / "lines.txt");
        for (int i = 1; i <= 60; ++i) {
            lines << "line " << i << "\n";
        }
    }
    void TearDown() override { tmux_.reset(); }

    // Starts k on lines.txt and waits for the version line.
    void Start() {
        std::string command = "sleep 0.2; cd " + Tmux::Quote(dir_.string()) + " && env " +
                              Tmux::Quote("TOVEK.INI=" + (dir_ / "k.ini").string()) + " " + Tmux::Quote(K_BINARY) +
                              " lines.txt; echo K-ENDED; exec sleep 120";
        tmux_ = std::make_unique<Tmux>(command);
        ASSERT_TRUE(tmux_->Started());
        ASSERT_TRUE(tmux_->WaitFor("Alt+H")) << tmux_->Capture();
    }

    // Resizes the window and waits until row `y` starts with `text` and the
    // screen has settled.
    void ResizeTo(int width, int height, int y, const std::string& text) {
        tmux_->Run("resize-window -x " + std::to_string(width) + " -y " + std::to_string(height));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (tmux_->Row(y).compare(0, text.size(), text) != 0 && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_EQ(tmux_->Row(y).substr(0, text.size()), text) << tmux_->Capture();
        ASSERT_TRUE(tmux_->WaitForStable());
    }

    int Lines() const {
        const std::string screen = tmux_->Capture();
        int count = 0;
        for (char c : screen) {
            count += c == '\n';
        }
        return count;
    }
    std::string Cursor() const { return tmux_->Display("#{cursor_x},#{cursor_y}"); }

    std::unique_ptr<Tmux> tmux_;
};

TEST_F(ResizeE2ETest, TheOpenFileFollowsTheWindowAndKeepsItsCaret) {
    Start();
    tmux_->SendKeys({"M-g"});
    ASSERT_TRUE(tmux_->WaitFor("Go to line:"));
    tmux_->SendLiteral("20");
    tmux_->SendKeys({"Enter"});
    ASSERT_TRUE(tmux_->WaitFor("Line: 20")) << tmux_->Capture();
    ASSERT_TRUE(tmux_->WaitForStable());
    ASSERT_EQ(Cursor(), "0,19");

    // Larger: nothing moves, the status field goes to the new right edge.
    ResizeTo(100, 40, 39, std::string(70, ' ') + "Line: 20");
    EXPECT_EQ(Lines(), 40);
    EXPECT_EQ(tmux_->Row(0), "line 1");
    EXPECT_EQ(tmux_->Row(19), "line 20");
    EXPECT_EQ(tmux_->Row(40 - 2), "line 39");
    EXPECT_EQ(Cursor(), "0,19");

    // Lower than the caret's row: the window scrolls to centre it.
    ResizeTo(60, 10, 0, "line 16");
    EXPECT_EQ(tmux_->Row(4), "line 20");
    EXPECT_EQ(tmux_->Row(9).substr(30, 8), "Line: 20");
    EXPECT_EQ(Cursor(), "0,4");

    // A window too small for anything but the bottom line, and back: with
    // no text row the caret's line became the top line.
    ResizeTo(20, 1, 0, "");
    EXPECT_EQ(Lines(), 1);
    ResizeTo(80, 25, 0, "line 20");
    EXPECT_EQ(tmux_->Row(23), "line 43");
    EXPECT_EQ(tmux_->Row(24).substr(50, 8), "Line: 20");
    EXPECT_EQ(Cursor(), "0,0");

    tmux_->SendKeys({"M-x"});
    EXPECT_TRUE(tmux_->WaitFor("K-ENDED")) << tmux_->Capture();
}

TEST_F(ResizeE2ETest, AnOpenPromptMovesToTheNewBottomLineAndGoesOn) {
    Start();
    tmux_->SendKeys({"M-g"});
    ASSERT_TRUE(tmux_->WaitFor("Go to line:"));
    tmux_->SendLiteral("3");
    ASSERT_TRUE(tmux_->WaitFor("Go to line: 3"));

    ResizeTo(50, 8, 7, "Go to line: 3");
    EXPECT_EQ(tmux_->Row(0), "line 1");
    EXPECT_EQ(Cursor(), "13,7");
    // The rest of the answer goes into the same prompt.
    tmux_->SendLiteral("0");
    tmux_->SendKeys({"Enter"});
    ASSERT_TRUE(tmux_->WaitFor("Line: 30")) << tmux_->Capture();
    ASSERT_TRUE(tmux_->WaitForStable());
    EXPECT_EQ(tmux_->Row(3), "line 30");
    EXPECT_EQ(Cursor(), "0,3");

    tmux_->SendKeys({"M-x"});
    EXPECT_TRUE(tmux_->WaitFor("K-ENDED")) << tmux_->Capture();
}

}  // namespace
