// The prompt line: text, number and choice questions answered with keys
// from the headless console, and what they leave on the bottom row.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "console/Keyboard.h"
#include "console/VirtualKeys.h"
#include "platform/Exception.h"
#include "views/LineEditor.h"
#include "views/ViewFixture.h"

namespace {

// Builds the key record for one typed character. The key code is the upper-cased character, since
// Windows gives letter keys the codes of the capital letters, while the character part keeps its
// case: 'a' has key code 0x41 and character 0x61. Punctuation passes its own code as the key code,
// so '!' has 0x21 in both parts.
InputRecord Char(char c) {
    // toupper is defined only for unsigned char values and EOF, so a byte above 0x7F in a signed
    // char has to be converted first.
    return InputRecord::Key(static_cast<uint16_t>(std::toupper(static_cast<unsigned char>(c))),
                            static_cast<unsigned char>(c));
}

// Enter, Escape, Tab and Backspace carry the control character a console sends along with the key
// code.
const InputRecord Enter = InputRecord::Key(VK_RETURN, 0x0D);
const InputRecord Escape = InputRecord::Key(VK_ESCAPE, 0x1B);
const InputRecord TabKey = InputRecord::Key(VK_TAB, 0x09);
const InputRecord BackspaceKey = InputRecord::Key(VK_BACK, 0x08);
// From here on the keys have character 0, so the editor can tell them apart only by their key
// code.
const InputRecord Home = InputRecord::Key(VK_HOME, 0);
const InputRecord End = InputRecord::Key(VK_END, 0);
const InputRecord Left = InputRecord::Key(VK_LEFT, 0);
const InputRecord Right = InputRecord::Key(VK_RIGHT, 0);
const InputRecord Del = InputRecord::Key(VK_DELETE, 0);
const InputRecord PageDown = InputRecord::Key(VK_NEXT, 0);

// Keys typing `text`, one per character.
std::vector<InputRecord> Typed(const std::string& text) {
    std::vector<InputRecord> keys;
    // One record a byte: text in UTF-8 beyond ASCII would arrive as several separate characters,
    // so the tests type ASCII and set other text with SetText.
    for (char c : text)
        keys.push_back(Char(c));
    return keys;
}

// Joins key sequences so that a table row can be read from left to right. Both sides must be
// vectors, which is why single keys appear as std::vector{Enter}.
std::vector<InputRecord> operator+(std::vector<InputRecord> keys, const std::vector<InputRecord>& more) {
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

// Keeps the low byte of what Run returns. In these tests 38 stands for Enter, 40 for Esc or a
// stop, and 41 for Tab. Choice questions are compared by the whole value instead.
unsigned Command(unsigned key) {
    return key & 0xFF;
}

class LineEditorTest : public ViewFixture {
protected:
    // Queues the keys and runs the question; once they are used up the
    // headless terminal reports a stop.
    unsigned RunWith(LineEditor& editor, const std::vector<InputRecord>& keys) {
        // The whole sequence is queued first because Run does not return until the question has
        // ended.
        for (const InputRecord& key : keys)
            terminal_->PushInput(key);
        return editor.Run();
    }

    // Rows count from 0, so the last one is ScreenHeight - 1.
    std::string BottomRow() const { return terminal_->Row(ScreenHeight - 1); }
};

TEST_F(LineEditorTest, EditingKeys) {
    struct Case {
        const char* name;
        const char* initial;
        std::vector<InputRecord> keys;
        const char* answer;
        unsigned command;
    };
    // The caret starts after the initial text. With "abc", two Lefts put it between 'a' and 'b',
    // so Backspace takes the 'a' and leaves "bc". The paste stops at its line feed and drops the
    // tab and the 0x01, so "ab" gains only "cdxy". Tab and Esc both end the input, but only Esc
    // empties the field.
    const Case cases[] = {
        {"typing and Enter", "", Typed("abc") + std::vector{Enter}, "abc", 38},
        {"typing goes on at the end of the initial text", "hello", Typed("!") + std::vector{Enter}, "hello!", 38},
        {"Home and End", "",
         Typed("abc") + std::vector{Home} + Typed("X") + std::vector{End} + Typed("Y") + std::vector{Enter}, "XabcY",
         38},
        {"Left and Backspace", "abc", {Left, Left, BackspaceKey, Enter}, "bc", 38},
        {"Backspace at the start does nothing", "abc", {Home, BackspaceKey, Enter}, "abc", 38},
        {"Del at the start", "abc", {Home, Del, Enter}, "bc", 38},
        {"Right and Del", "abc", {Home, Right, Del, Enter}, "ac", 38},
        {"Tab ends the input and keeps it", "abc", {TabKey}, "abc", 41},
        {"Esc ends the input and empties it", "", Typed("abc") + std::vector{Escape}, "", 40},
        {"keys the field does not handle are ignored", "ab", {PageDown, Enter}, "ab", 38},
        {"a paste types its first line without control characters",
         "ab",
         {InputRecord::Paste("cd\tx\x01y\nsecond line"), Enter},
         "abcdxy",
         38},
        {"a resize changes nothing", "ab", {InputRecord::Of(InputKind::Resize), Enter}, "ab", 38},
        {"a stop ends the input as Esc does", "ab", Typed("c"), "", 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new editor for each case: SetText with an empty string keeps the old text, so a reused
        // field would still hold the previous answer.
        LineEditor editor("Search: ");
        editor.SetText(c.initial);
        unsigned key = RunWith(editor, c.keys);
        EXPECT_EQ(Command(key), c.command);
        EXPECT_EQ(editor.GetText(), c.answer);
        // Every queued key must have been read. The terminal is shared by the cases, and a
        // leftover key would be taken as input by the next one.
        EXPECT_EQ(terminal_->PendingInput(), 0u);
    }
}

TEST_F(LineEditorTest, CorrectionKeys) {
    // Ctrl with a letter yields the letter's place in the alphabet as its character: U is the 21st
    // letter, hence 0x15.
    const InputRecord ctrlU = InputRecord::Key('U', 0x15, LEFT_CTRL_PRESSED);
    const InputRecord ctrlK = InputRecord::Key('K', 0x0B, LEFT_CTRL_PRESSED);
    const InputRecord ctrlW = InputRecord::Key('W', 0x17, LEFT_CTRL_PRESSED);
    const InputRecord ctrlA = InputRecord::Key('A', 0x01, LEFT_CTRL_PRESSED);
    const InputRecord ctrlE = InputRecord::Key('E', 0x05, LEFT_CTRL_PRESSED);
    struct Case {
        const char* name;
        const char* initial;
        std::vector<InputRecord> keys;
        const char* answer;
    };
    // Ctrl+W first passes over blanks left of the caret, then deletes back to the blank before the
    // word, which stays: "hello world  " becomes "hello ". Two Lefts in "hello world" put the
    // caret after "wor", so only those letters go and "hello ld" remains. Caret steps and
    // deletions go by whole characters, not bytes: one Left passes all three bytes of the last
    // wide character, and the combining mark goes with its word.
    const Case cases[] = {
        {"Ctrl+U empties the field", "hello world", std::vector{ctrlU} + Typed("x") + std::vector{Enter}, "x"},
        {"Ctrl+U empties it from the middle too", "hello world", {Left, Left, Left, ctrlU, Enter}, ""},
        {"Ctrl+K deletes to the end", "hello world", {Home, Right, Right, Right, Right, Right, ctrlK, Enter}, "hello"},
        {"Ctrl+K at the end does nothing", "hello", {ctrlK, Enter}, "hello"},
        {"Ctrl+W deletes the word before the caret", "hello world", {ctrlW, Enter}, "hello "},
        {"Ctrl+W takes the blanks before the caret with the word", "hello world  ", {ctrlW, Enter}, "hello "},
        {"Ctrl+W twice", "hello world", {ctrlW, ctrlW, Enter}, ""},
        {"Ctrl+W inside a word keeps what follows", "hello world", {Left, Left, ctrlW, Enter}, "hello ld"},
        {"Ctrl+W at the start does nothing", "hello", {Home, ctrlW, Enter}, "hello"},
        // Words of several bytes a character, wide ones too.
        {"Ctrl+W over a non-ASCII word", "caf\xc3\xa9 w\xc3\xb6rld", {ctrlW, Enter}, "caf\xc3\xa9 "},
        {"Ctrl+W twice over non-ASCII words", "\xce\xb1\xce\xb2 \xd0\xb4\xd0\xb0  ", {ctrlW, ctrlW, Enter}, ""},
        {"Ctrl+W over wide characters", "x \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", {ctrlW, Enter}, "x "},
        {"Ctrl+W inside a wide word keeps what follows",
         "x \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
         {Left, ctrlW, Enter},
         "x \xe8\xaa\x9e"},
        {"Ctrl+W over a letter with a combining mark", "a e\xcc\x81t\xc3\xa9", {ctrlW, Enter}, "a "},
        {"Ctrl+A and Ctrl+E", "abc",
         std::vector{ctrlA} + Typed("X") + std::vector{ctrlE} + Typed("Y") + std::vector{Enter}, "XabcY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineEditor editor("File: ");
        editor.SetText(c.initial);
        EXPECT_EQ(Command(RunWith(editor, c.keys)), 38u);
        EXPECT_EQ(editor.GetText(), c.answer);
    }

    // A number field has them too; a choice takes none of them as an answer.
    LineEditorNumber number("Go to line: ");
    // Ctrl+U has to remove the 12 before the 3 is typed; otherwise the answer would be 123.
    number.SetText("12");
    EXPECT_EQ(Command(RunWith(number, std::vector{ctrlU} + Typed("3") + std::vector{Enter})), 38u);
    EXPECT_EQ(number.GetText(), "3");
    LineEditorChoice choice("Save [yn]? ", "yn");
    // The three control keys must neither end the question nor count as letters, so the result is
    // that of the 'y' typed after them.
    unsigned key = RunWith(choice, std::vector{ctrlU, ctrlW, ctrlA} + Typed("y"));
    EXPECT_EQ(key, PromptEnd::Character(U'y'));
}

TEST_F(LineEditorTest, NumberFieldsTakeOnlyDigits) {
    struct Case {
        const char* name;
        std::vector<InputRecord> keys;
        const char* answer;
        unsigned command;
    };
    // Unlike the plain text field, a number field keeps its digits on Esc or a stop and does not
    // end on Tab. The caller has to look at the command, not at an empty text, to notice a
    // cancelled question. In the editing case Left puts the caret between 2 and 3, so Backspace
    // turns 123 into 13.
    const Case cases[] = {
        {"letters are ignored, digits go in", Typed("1a2-3") + std::vector{Enter}, "123", 38},
        {"Esc keeps the digits", Typed("42") + std::vector{Escape}, "42", 40},
        {"Tab is ignored", Typed("5") + std::vector{TabKey} + Typed("6") + std::vector{Enter}, "56", 38},
        {"editing keys work", Typed("123") + std::vector{Left, BackspaceKey, Enter}, "13", 38},
        {"a paste types the digits of its first line", {InputRecord::Paste("12ab34\n56"), Enter}, "1234", 38},
        {"a stop ends the input as Esc does", Typed("7"), "7", 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineEditorNumber editor("Go to line: ");
        unsigned key = RunWith(editor, c.keys);
        EXPECT_EQ(Command(key), c.command);
        EXPECT_EQ(editor.GetText(), c.answer);
    }
}

TEST_F(LineEditorTest, ChoiceEndsOnAnAnswerLetterOrEsc) {
    struct Case {
        const char* name;
        std::vector<InputRecord> keys;
        unsigned key;
    };
    // A letter of the set ends the question at once, with no Enter. In the third case 'x', 'a',
    // Enter, Tab, Home and even a pasted "y" are passed over, and only the typed 'n' answers.
    const Case cases[] = {
        {"a letter of the set", Typed("y"), PromptEnd::Character('y')},
        {"letters are case-sensitive bytes", Typed("N"), PromptEnd::Character('N')},
        {"other letters and keys are ignored",
         Typed("xa") + std::vector{Enter, TabKey, Home, InputRecord::Paste("y")} + Typed("n"),
         PromptEnd::Character('n')},
        {"Esc", Typed("q") + std::vector{Escape}, 40},
        {"a stop ends the question as Esc does", Typed("q"), 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineEditorChoice editor("Buffer has not been saved.  Save [yn]? ", "ynYN");
        unsigned key = RunWith(editor, c.keys);
        EXPECT_EQ(key, c.key);
        // The answer is carried by the returned key alone; the text stays empty.
        EXPECT_EQ(editor.GetText(), "");
    }
}

TEST_F(LineEditorTest, ChoiceHasAOneColumnField) {
    const char* prompt = "Change [Yes|No|Global|One]? ";
    LineEditorChoice editor(prompt, "yngoYNGO");
    // The prompt is 28 columns long and the field adds one, giving 29.
    EXPECT_EQ(editor.GetTotalWidth(), static_cast<int>(std::string(prompt).size()) + 1);
    RunWith(editor, Typed("g"));
    // The column after the prompt is still blank, so the answering letter is not drawn.
    EXPECT_EQ(BottomRow().substr(0, 29), std::string(prompt) + " ");
}

TEST_F(LineEditorTest, PromptAndFieldOnTheBottomRow) {
    Load("");  // the status field shows "Line: 1" from column 50
    // Column 50 counted from 1 is index 49 here. The status is saved before the editor draws, to
    // be compared afterwards.
    std::string status = BottomRow().substr(49);
    LineEditor editor("File: ");
    editor.SetText("abc");
    RunWith(editor, {Enter});
    std::string row = BottomRow();
    // "File: abc" takes 9 columns and the other 40 up to the status field must be blank.
    EXPECT_EQ(row.substr(0, 49), std::string("File: abc") + std::string(40, ' '));
    EXPECT_EQ(row.substr(49), status);
    int x = 0, y = 0;
    terminal_->GetCursorPosition(x, y);
    // The caret rests just after the text: 6 columns of prompt and 3 of answer.
    EXPECT_EQ(x, 9);
    EXPECT_EQ(y, ScreenHeight - 1);
}

TEST_F(LineEditorTest, ALongAnswerScrollsInsideTheField) {
    Load("");
    std::string status = BottomRow().substr(49);
    std::string answer;
    // Sixty letters cannot fit in the 43 columns between the prompt and the status field, so the
    // field has to scroll.
    for (int i = 0; i < 60; ++i)
        answer += static_cast<char>('a' + i % 26);
    LineEditor editor("File: ");
    RunWith(editor, Typed(answer) + std::vector{Enter});
    EXPECT_EQ(editor.GetText(), answer);
    std::string row = BottomRow();
    EXPECT_EQ(row.substr(0, 6), "File: ");
    EXPECT_EQ(row.substr(49), status);
    // The end of the answer is in view, with the caret right of it.
    EXPECT_NE(row.substr(6, 43).find(answer.substr(50)), std::string::npos) << row;
    int x = 0, y = 0;
    terminal_->GetCursorPosition(x, y);
    EXPECT_LT(x, 49);
    // The cell left of the caret holds the last letter typed, here 'h', since 59 % 26 is 7.
    EXPECT_EQ(row[x - 1], answer.back());
}

TEST_F(LineEditorTest, APromptWiderThanTheMessageFieldStillAsks) {
    // Sixty columns of prompt leave no room before the status field at column 49. Only the answer
    // is checked, not how the row looks.
    std::string prompt(60, 'p');
    LineEditor editor(prompt.c_str());
    EXPECT_EQ(Command(RunWith(editor, Typed("ab") + std::vector{Enter})), 38u);
    EXPECT_EQ(editor.GetText(), "ab");
}

TEST_F(LineEditorTest, ASecondRunShowsTheTextTypedSoFar) {
    LineEditor editor("File: ");
    EXPECT_EQ(Command(RunWith(editor, Typed("ab") + std::vector{TabKey})), 41u);
    // The message overwrites the prompt row between the runs, so the second Run has to draw the
    // prompt and "ab" again, and the 'c' must go in after them.
    display_.ShowMessage("completions...");
    EXPECT_EQ(Command(RunWith(editor, Typed("c") + std::vector{Enter})), 38u);
    EXPECT_EQ(editor.GetText(), "abc");
    EXPECT_EQ(BottomRow().substr(0, 9), "File: abc");
}

TEST_F(LineEditorTest, GetTextCopiesAtMostSizeMinusOne) {
    LineEditor editor("Search: ");
    editor.SetText("abcdefghijklmnopqrstuvwxy");  // 25 characters
    struct Case {
        unsigned size;
        const char* text;
    };
    // The size counts the terminating zero: 20 leaves room for 19 characters, 26 is the smallest
    // that holds all 25, and 1 has room for the zero only.
    static const Case cases[] = {
        {20, "abcdefghijklmnopqrs"},
        {26, "abcdefghijklmnopqrstuvwxy"},
        {81, "abcdefghijklmnopqrstuvwxy"},
        {1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        char destination[100];
        // The filler shows which bytes were written.
        std::fill(std::begin(destination), std::end(destination), '#');
        editor.GetText(destination, c.size);
        EXPECT_STREQ(destination, c.text);
        // This is the first byte beyond the given size and must keep its filler. The largest size,
        // 81, stays inside the array of 100.
        EXPECT_EQ(destination[c.size], '#');
    }
    char untouched = '#';
    // With size 0 not even the terminating zero may be written.
    editor.GetText(&untouched, 0);
    EXPECT_EQ(untouched, '#');
}

TEST_F(LineEditorTest, SetTextWithAnEmptyTextKeepsTheField) {
    LineEditor editor("Search: ");
    editor.SetText("kept");
    // An empty or null text means no new text, so it cannot be used to clear a field.
    editor.SetText("");
    editor.SetText(nullptr);
    EXPECT_EQ(editor.GetText(), "kept");
    editor.SetText("new");
    EXPECT_EQ(editor.GetText(), "new");
}

TEST_F(LineEditorTest, SetPromptReplacesThePrompt) {
    // A null prompt is accepted here as long as a real one is set before the question runs.
    LineEditor editor(nullptr);
    editor.SetPrompt("Replacement: ");
    editor.SetText("x");
    RunWith(editor, {Enter});
    // Drawing the prompt places the field right after it.
    EXPECT_EQ(BottomRow().substr(0, 14), "Replacement: x");
}

TEST_F(LineEditorTest, UnassociateWithAnotherDisplayFails) {
    LineEditorBuffer buffer;
    Display mine;
    Display other;
    buffer.Associate(mine);
    // Caught by hand rather than with EXPECT_THROW, because the text of the exception is checked
    // too.
    try {
        buffer.Unassociate(other);
        FAIL() << "no exception";
    } catch (const InvalidParamException& error) {
        EXPECT_EQ(error.GetText(), "LineEditorBuffer::Unassociate");
    }
    // The refused call must leave the existing association as it was.
    EXPECT_EQ(mine.GetOwner(), &buffer.GetView());
    buffer.Unassociate(mine);
    EXPECT_EQ(mine.GetOwner(), nullptr);
}

}  // namespace
