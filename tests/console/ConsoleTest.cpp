// The console layer following the terminal's size: the headless grid takes a
// new size when the resize is read, ConsoleResize measures again and keeps
// the message, and the saved screen comes back after a resize without
// reading or writing outside either size.

#include <string>

#include <gtest/gtest.h>

#include "console/Console.h"
#include "console/Display.h"
#include "console/HeadlessTerminal.h"
#include "console/Keyboard.h"
#include "console/ScreenCursor.h"

namespace {

std::string Trimmed(std::string row) {
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

class ConsoleResizeTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetTerminal(&terminal_);
        ConsoleOpen();
        KeyboardOpen();
    }
    void TearDown() override {
        SetResizeHook(nullptr);
        KeyboardClose();
        ConsoleClose();
        SetTerminal(nullptr);
    }

    HeadlessTerminal terminal_{80, 25};
};

TEST_F(ConsoleResizeTest, TheGridKeepsWhatFitsAndTheCursorStaysOnIt) {
    terminal_.WriteCharacters(0, 0, "top-left", 8);
    terminal_.WriteCharacters(70, 24, "corner", 6);
    terminal_.SetCursorPosition(79, 24);
    terminal_.PushResize(40, 10);
    // The size is taken when the record is read, the grid follows on request.
    EXPECT_EQ(terminal_.Width(), 80);
    ASSERT_EQ(ReadKeyPress().kind, KeyPress::Kind::Resize);
    EXPECT_EQ(terminal_.Width(), 80);
    EXPECT_TRUE(terminal_.UpdateSize());
    EXPECT_FALSE(terminal_.UpdateSize());
    EXPECT_EQ(terminal_.Width(), 40);
    EXPECT_EQ(terminal_.Height(), 10);
    EXPECT_EQ(Trimmed(terminal_.Row(0)), "top-left");
    EXPECT_EQ(terminal_.CursorX(), 39);
    EXPECT_EQ(terminal_.CursorY(), 9);

    terminal_.PushResize(90, 30);
    ASSERT_EQ(ReadKeyPress().kind, KeyPress::Kind::Resize);
    EXPECT_TRUE(terminal_.UpdateSize());
    EXPECT_EQ(Trimmed(terminal_.Row(0)), "top-left");
    EXPECT_EQ(Trimmed(terminal_.Row(24)), "");  // gone with the smaller size
    EXPECT_EQ(terminal_.RowAttributes(29)[89], 0x07);
}

TEST_F(ConsoleResizeTest, AResizeNotAskedForStillChangesTheWindowButIsNotReported) {
    KeyboardClose();
    terminal_.PushResize(50, 12);
    terminal_.PushBytes("a");
    EXPECT_EQ(ReadKeyPress().character, U'a');
    EXPECT_TRUE(terminal_.UpdateSize());
    EXPECT_EQ(terminal_.Width(), 50);
}

TEST_F(ConsoleResizeTest, ConsoleResizeMeasuresKeepsTheMessageAndCallsTheHook) {
    Display window;
    window.SetArea(0, 0, 80, 24);
    window.WriteLine("text", 4, 3, 0);
    window.ShowMessage("A message of some length, kept over the resize!");
    int calls = 0;
    SetResizeHook([&] { ++calls; });

    struct Case {
        int width, height;
        int messageWidth, statusWidth, statusColumn;
        const char* message;
    };
    static const Case cases[] = {
        // Wider than 80 columns: the message field reaches the status field.
        {100, 40, 70, 30, 70, "A message of some length, kept over the resize!"},
        {60, 10, 30, 30, 30, "A message of some length, kept"},
        // Too narrow for both fields: the message takes the line.
        {20, 3, 20, 0, 20, "A message of some le"},
        {31, 1, 1, 30, 1, "A"},
        {80, 25, 49, 30, 50, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        terminal_.PushResize(c.width, c.height);
        ASSERT_EQ(ReadKeyPress().kind, KeyPress::Kind::Resize);
        ConsoleResize();
        EXPECT_EQ(ConsoleWidth(), c.width);
        EXPECT_EQ(ConsoleHeight(), c.height);
        EXPECT_EQ(MessageFieldWidth(), c.messageWidth);
        EXPECT_EQ(StatusFieldWidth(), c.statusWidth);
        EXPECT_EQ(StatusFieldColumn(), c.statusColumn);
        EXPECT_EQ(Trimmed(terminal_.Row(c.height - 1)), c.message);
        // Everything else is cleared for the hook to draw.
        if (c.height > 3) {
            EXPECT_EQ(Trimmed(terminal_.Row(3)), "");
        }
    }
    EXPECT_EQ(calls, 5);
}

TEST_F(ConsoleResizeTest, TheSavedScreenComesBackInWhatFitsAfterAResize) {
    struct Case {
        int width, height;
    };
    // Smaller, then larger than the saved screen; EndScreen must stay inside
    // both (the sanitizer sees any step outside).
    static const Case cases[] = {{30, 5}, {120, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        HeadlessTerminal other(80, 25);
        SetTerminal(&other);
        ConsoleOpen();
        KeyboardOpen();
        for (int row = 0; row < 25; ++row) {
            std::string text = "row " + std::to_string(row);
            other.WriteCharacters(0, row, text.data(), static_cast<int>(text.size()));
        }
        other.WriteCharacters(75, 2, "right", 5);
        BeginScreen();
        other.PushResize(c.width, c.height);
        ASSERT_EQ(ReadKeyPress().kind, KeyPress::Kind::Resize);
        ConsoleResize();
        EndScreen();
        EXPECT_EQ(Trimmed(other.Row(1)), "row 1");
        EXPECT_EQ(Trimmed(other.Row(c.height - 1)), c.height >= 25 ? "" : "row " + std::to_string(c.height - 1));
        EXPECT_EQ(Trimmed(other.Row(2)), c.width >= 80 ? "row 2" + std::string(70, ' ') + "right" : "row 2");
        SetTerminal(&terminal_);
        ConsoleOpen();
    }
}

// Everything the console keeps is in its object: a second one on its own
// terminal neither reads nor changes the program's console.
TEST_F(ConsoleResizeTest, AConsoleOfItsOwnKeepsItsStateApart) {
    HeadlessTerminal otherTerminal(40, 10, 0x1F);
    Console other;
    EXPECT_EQ(other.GetTerminal(), nullptr);
    EXPECT_THROW(other.Open(), ConsoleOpenError);
    other.SetTerminal(&otherTerminal);
    other.Open();
    EXPECT_EQ(other.Width(), 40);
    EXPECT_EQ(other.MessageFieldWidth(), 10);
    EXPECT_EQ(other.BlockAttributeValue(), 0xF1);
    EXPECT_EQ(ConsoleWidth(), 80);
    EXPECT_EQ(BlockAttributeValue(), 0x70);
    EXPECT_EQ(GetTerminal(), &terminal_);

    int otherCalls = 0;
    int ownCalls = 0;
    other.SetResizeHook([&] { ++otherCalls; });
    SetResizeHook([&] { ++ownCalls; });
    Display display(other);
    display.SetArea(0, 0, 40, 9);
    display.WriteLine("other", 5, 0, 1);
    display.ShowMessage("a message too long for ten");
    ScreenCursor cursor(other);
    cursor.SetPosition(3, 7);
    EXPECT_EQ(Trimmed(otherTerminal.Row(0)), "other");
    EXPECT_EQ(otherTerminal.RowAttributes(0)[0], 0xF1);
    EXPECT_EQ(Trimmed(otherTerminal.Row(9)), "a message");  // cut at ten columns
    EXPECT_EQ(otherTerminal.CursorX(), 7);
    EXPECT_EQ(Trimmed(terminal_.Row(0)), "");
    EXPECT_EQ(terminal_.CursorX(), 0);

    // The saved screen and the cursor state are the object's too.
    other.BeginScreen();
    BeginScreen();
    otherTerminal.SetResizeEvents(true);
    otherTerminal.PushResize(30, 5);
    ASSERT_EQ(otherTerminal.ReadInput().kind, InputKind::Resize);
    other.Resize();
    EXPECT_EQ(other.Height(), 5);
    EXPECT_EQ(ConsoleHeight(), 25);
    EXPECT_EQ(otherCalls, 1);
    EXPECT_EQ(ownCalls, 0);
    other.EndScreen();
    EXPECT_EQ(Trimmed(otherTerminal.Row(0)), "other");
    EXPECT_EQ(Trimmed(terminal_.Row(0)), "");
    EndScreen();
    other.Close();
}

}  // namespace
