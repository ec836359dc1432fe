#include "views/FileChooser.h"

#include "console/Console.h"
#include "console/Display.h"
#include "console/HeadlessTerminal.h"
#include "console/Keyboard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A chooser on an 80 by 25 headless screen over a small directory tree:
//   root/sub/inner.txt, root/sub/deeper/, root/alpha.txt, root/beta.TXT, root/code.cpp
class FileChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetTerminal(&terminal_);
        ConsoleOpen();
        window_.SetArea(0, 0, 80, 24);
        root_ = fs::temp_directory_path() / ("k-chooser-" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "sub" / "deeper");
        for (const char* name : {"alpha.txt", "beta.TXT", "code.cpp", "sub/inner.txt"})
            std::ofstream(root_ / name) << "x";
        dir_ = root_.string() + "/";
    }
    void TearDown() override {
        fs::remove_all(root_);
        SetTerminal(nullptr);
    }

    // The name of the entry drawn in the block attribute (the selection).
    std::string SelectedRow() const {
        for (int y = 1; y < 24; ++y) {
            auto attributes = terminal_.RowAttributes(y);
            if (!attributes.empty() && attributes[0] == BlockAttributeValue()) {
                std::string row = terminal_.Row(y);
                row.erase(row.find_last_not_of(' ') + 1);
                return row.substr(2);
            }
        }
        return "<none>";
    }

    HeadlessTerminal terminal_{80, 25};
    Display window_;
    Keyboard keyboard_;
    fs::path root_;
    std::string dir_;
};

TEST_F(FileChooserTest, ListsTheTypedNamesDirectoryWithItsFilePartPreselected) {
    FileChooser chooser(window_, keyboard_);
    terminal_.PushBytes("\x1b");  // look, then cancel
    EXPECT_FALSE(chooser.Choose("File:", dir_ + "beta.TXT").has_value());
    EXPECT_EQ(chooser.GetDirectory(), dir_);
    ASSERT_EQ(chooser.GetEntries().size(), 5u);
    EXPECT_EQ(chooser.GetEntries()[chooser.GetSelected()].name, "beta.TXT");
    EXPECT_EQ(SelectedRow(), "beta.TXT");
    EXPECT_NE(terminal_.Row(0).find(dir_), std::string::npos) << "the directory is the header";
    EXPECT_EQ(terminal_.Row(24).substr(0, 5), "File:") << "the prompt titles the chooser";
}

TEST_F(FileChooserTest, EnterOnADirectoryEntersItAndOnAFileChoosesIt) {
    FileChooser chooser(window_, keyboard_);
    // sub/ is the entry after "../"; inside, deeper/ comes before inner.txt.
    terminal_.PushBytes(std::string("\x1b[B") + "\r" + "\x1b[B\x1b[B" + "\r");
    auto chosen = chooser.Choose("File:", dir_);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, dir_ + "sub/inner.txt");
}

TEST_F(FileChooserTest, ParentEntryGoesUpAndSelectsTheDirectoryLeft) {
    FileChooser chooser(window_, keyboard_);
    terminal_.PushBytes(std::string("\x1b[H") + "\r" + "\x1b");  // Home selects "../"
    EXPECT_FALSE(chooser.Choose("File:", dir_ + "sub/inner.txt").has_value());
    EXPECT_EQ(chooser.GetDirectory(), dir_);
    EXPECT_EQ(chooser.GetEntries()[chooser.GetSelected()].name, "sub/");
}

TEST_F(FileChooserTest, TabSwitchesToTheTextFilterAndTypingJumps) {
    FileChooser chooser(window_, keyboard_);
    terminal_.PushBytes("\tb\x1b");
    EXPECT_FALSE(chooser.Choose("File:", dir_).has_value());
    EXPECT_EQ(chooser.GetFilter(), ListingFilter::Text);
    std::vector<std::string> names;
    for (const auto& entry : chooser.GetEntries())
        names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{"../", "sub/", "alpha.txt", "beta.TXT"}));
    EXPECT_EQ(SelectedRow(), "beta.TXT");
}

TEST_F(FileChooserTest, ATypedLetterOfAnyScriptJumpsWithoutRegardToCase) {
    const fs::path names = root_ / "names";
    fs::create_directories(names);
    // The last name begins with a Latin-1 byte, which no typed letter means.
    for (const char* name : {"\xc3\xa9"
                             "clair.txt",
                             "\xc3\x89"
                             "mile.txt",
                             "\xe6\x97\xa5\xe8\xa8\x98.txt", "zeta.txt", "\xe9t\xe9.txt"})
        std::ofstream(names / name) << "x";
    struct Case {
        const char* typed;
        const char* selected;
    };
    static const Case cases[] = {
        {"\xe6\x97\xa5", "\xe6\x97\xa5\xe8\xa8\x98.txt"},  // 日
        {"Z", "zeta.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        FileChooser chooser(window_, keyboard_);
        terminal_.PushBytes(std::string(c.typed) + "\x1b");
        EXPECT_FALSE(chooser.Choose("File:", names.string() + "/").has_value());
        EXPECT_EQ(SelectedRow(), c.selected);
    }
    // É and é find the same two names, in turn, and the Latin-1 one never.
    std::vector<std::string> seen;
    for (const char* typed : {"\xc3\x89", "\xc3\x89\xc3\xa9", "\xc3\xa9\xc3\xa9\xc3\x89"}) {
        FileChooser chooser(window_, keyboard_);
        terminal_.PushBytes(std::string(typed) + "\x1b");
        EXPECT_FALSE(chooser.Choose("File:", names.string() + "/").has_value());
        seen.push_back(SelectedRow());
    }
    EXPECT_TRUE(seen[0] ==
                    "\xc3\xa9"
                    "clair.txt" ||
                seen[0] ==
                    "\xc3\x89"
                    "mile.txt")
        << seen[0];
    EXPECT_TRUE(seen[1] ==
                    "\xc3\xa9"
                    "clair.txt" ||
                seen[1] ==
                    "\xc3\x89"
                    "mile.txt")
        << seen[1];
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_EQ(seen[2], seen[0]);
}

TEST_F(FileChooserTest, UnreadableDirectoryIsAMessageNotACrash) {
    FileChooser chooser(window_, keyboard_);
    terminal_.PushBytes("\x1b");
    EXPECT_FALSE(chooser.Choose("File:", dir_ + "gone/name.txt").has_value());
    EXPECT_NE(terminal_.Row(24).find("Cannot read"), std::string::npos) << terminal_.Row(24);
    ASSERT_EQ(chooser.GetEntries().size(), 1u) << "only the way out is left";
    EXPECT_EQ(chooser.GetEntries()[0].name, "../");
}

TEST_F(FileChooserTest, ADeadTerminalEndsTheChooser) {
    FileChooser chooser(window_, keyboard_);
    // No input at all: the headless terminal reports a stop.
    EXPECT_FALSE(chooser.Choose("File:", dir_).has_value());
}

}  // namespace

// Mouse reports for the chooser, `milliseconds` apart from the one before.
class FileChooserMouseTest : public FileChooserTest {
protected:
    void Push(MouseAction action, int x, int y, uint64_t gap = 1000) {
        clock_ += gap;
        MouseEvent event;
        event.action = action;
        event.x = x;
        event.y = y;
        event.milliseconds = clock_;
        terminal_.PushInput(InputRecord::Mouse(event));
    }
    void Click(int y, uint64_t gap = 1000) {
        Push(MouseAction::Press, 4, y, gap);
        Push(MouseAction::Release, 4, y, 50);
    }
    uint64_t clock_ = 1000;
};

TEST_F(FileChooserMouseTest, AClickSelectsAndTheHeaderTheBottomLineAndEmptyRowsDoNothing) {
    // Rows: 0 the header, 1 "../", 2 "sub/", 3 alpha.txt, 4 beta.TXT, 5 code.cpp.
    FileChooser chooser(window_, keyboard_);
    Click(3);
    Click(0);
    Click(24);
    Click(12);
    terminal_.PushBytes("\x1b");
    EXPECT_FALSE(chooser.Choose("File:", dir_).has_value()) << "a click never chooses";
    EXPECT_EQ(chooser.GetEntries()[chooser.GetSelected()].name, "alpha.txt");
}

TEST_F(FileChooserMouseTest, ADoubleClickOpensADirectoryOrChoosesAFile) {
    FileChooser chooser(window_, keyboard_);
    Click(2);
    Click(2, 200);  // into sub/: "../", "deeper/", "inner.txt"
    Click(3, 200);  // a click on the new list starts afresh
    Click(3, 200);
    auto chosen = chooser.Choose("File:", dir_);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, dir_ + "sub/inner.txt");

    // Too slow for a double click: only selected.
    FileChooser slow(window_, keyboard_);
    Click(5);
    Click(5, 900);
    terminal_.PushBytes("\x1b");
    EXPECT_FALSE(slow.Choose("File:", dir_).has_value());
    EXPECT_EQ(slow.GetEntries()[slow.GetSelected()].name, "code.cpp");
}

TEST_F(FileChooserMouseTest, TheWheelMovesTheSelectionThreeEntries) {
    FileChooser chooser(window_, keyboard_);
    Push(MouseAction::WheelDown, 4, 4);
    Push(MouseAction::WheelDown, 4, 4);
    Push(MouseAction::WheelUp, 4, 4);
    terminal_.PushBytes("\x1b");
    EXPECT_FALSE(chooser.Choose("File:", dir_).has_value());
    EXPECT_EQ(chooser.GetEntries()[chooser.GetSelected()].name, "sub/");
}
