// Searching and translating through the dispatcher, answers typed as
// terminal bytes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "commands/CommandHistory.h"

namespace editortest {
namespace {

// Runs the editor's search and translate commands from the outside and checks the caret (as
// "row:column", both from zero), the message, the text and the input left unread. The usual path
// is to open a document in a newly started editor, queue the bytes that will answer the prompts,
// and then send the command key. The answers have to be queued first, because the command reads
// them while its key is being handled. Many cases run with undo on and off, and both ways must
// give the same result. The tests that call for particular strings set them straight in the editor
// instead of typing them.
class SearchTest : public EditorTest {
protected:
    // One document holding `text`; the session is never written, so that the
    // strings of one case do not reach the next through the INI file.
    void Open(const std::string& text, const std::string& ini = "") {
        // The INI text has to be on disk before the editor starts, since the settings and the
        // session strings are read from it then.
        WriteIni(ini);
        Start({{"a.txt", text}});
        editor_->SetSaveSettings(false);
    }

    // A null head counts as "nothing recorded". It looks at the current buffer, so ask it while
    // the document under test is the current one.
    bool HistoryEmpty() { return editor_->GetCurrentBuffer().GetHistory().GetHead() == nullptr; }
};

// Without this setting a search tells upper from lower case, which the cases with an empty INI
// rely on.
constexpr const char* CaseOff = "[Editor Session]\nCase Sensitive Search=0\n";
// With undo off a search leaves no step to take back, yet caret and message must come out as they
// do with undo on.
constexpr const char* UndoOff = "[Editor Settings]\nUndo Available=0\n";

TEST_F(SearchTest, SearchFindsForwardWithAndWithoutCase) {
    struct Case {
        const char* ini;
        const char* answer;  // typed at "Search: "
        bool again;          // a Shift+F5 after the search
        const char* position;
        const char* message;
    };
    const std::string text = "one two one\nTwo One\n";
    // In this text "one" stands at 0:0 and 0:8, "two" at 0:4, "Two" at 1:0 and "One" at 1:4. For
    // "two" the first search stops at 0:4; the second goes on to 1:0 with case off, but with case
    // on it finds nothing and leaves the caret at 0:4.
    static const Case cases[] = {
        {"", "one\r", false, "0:0", "Search completed."},        // the match under the caret counts
        {"", "one\r", true, "0:8", "Search completed."},         // Shift+F5 steps over it
        {"", "two\r", true, "0:4", "Search string not found."},  // "Two" differs in case
        {CaseOff, "two\r", true, "1:0", "Search completed."},
        {CaseOff, "ONE\r", true, "0:8", "Search completed."},
        {"", "Tw\t", false, "1:0", "Search completed."},  // Tab accepts as Enter does
        {"", "three\r", false, "0:0", "Search string not found."},
        {"", "one two one\r", true, "0:0", "Search string not found."},
        {"", "\r", false, "0:0", "No search string specified."},
        {"", "one\x1b", false, "0:0", "Command cancelled."},
        {UndoOff, "one\r", true, "0:8", "Search completed."},
        {UndoOff, "\r", false, "0:0", "No search string specified."},
        {UndoOff, "one\x1b", false, "0:0", "Command cancelled."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ini) + c.answer);
        Open(text, c.ini);
        Answer(c.answer);
        Key(CommandCode::Search);
        // When the search is repeated, the position and message checked below are those of the
        // second command.
        if (c.again) {
            Key(CommandCode::SearchAgain);
        }
        EXPECT_EQ(Position(), c.position);
        EXPECT_EQ(Message(), c.message);
        // Searching must not change the text, whether it finds, fails or is cancelled.
        EXPECT_EQ(CurrentText(), text);
    }
}

TEST_F(SearchTest, AgainWalksThroughEveryMatchAndStopsAtTheEnd) {
    for (const char* ini : {"", UndoOff}) {
        SCOPED_TRACE(ini);
        Open("ab ab\nxx\nab", ini);
        Answer("ab\r");
        Key(CommandCode::Search);
        struct Step {
            const char* position;
            const char* message;
        };
        // The first search already stands on the match at 0:0, so the steps begin with 0:3. The
        // failing step comes twice to show that a failure neither moves the caret nor makes the
        // next try start again from the top.
        static const Step steps[] = {
            {"0:3", "Search completed."},
            {"2:0", "Search completed."},
            {"2:0", "Search string not found."},
            {"2:0", "Search string not found."},
        };
        for (const Step& step : steps) {
            Key(CommandCode::SearchAgain);
            EXPECT_EQ(Position(), step.position);
            EXPECT_EQ(Message(), step.message);
        }
    }
}

TEST_F(SearchTest, TheAnswerIsKeptAsTheSearchStringAndOffersItNextTime) {
    Open("xx needle xx needle");
    Answer("needle\r");
    Key(CommandCode::Search);
    EXPECT_EQ(editor_->GetSearchString(), "needle");
    EXPECT_EQ(Position(), "0:3");
    // Enter on the offered answer searches for it again, from the caret.
    Answer("\r");
    Key(CommandCode::Search);
    EXPECT_EQ(Position(), "0:3");
    Key(CommandCode::SearchAgain);
    EXPECT_EQ(Position(), "0:13");
    // Escape keeps the string; an empty answer replaces it.
    Answer("zzz\x1b");
    Key(CommandCode::Search);
    EXPECT_EQ(editor_->GetSearchString(), "needle");
    // One 0x7f byte for each of the six letters of "needle", so that Enter then gives an empty
    // answer.
    Answer(std::string(6, '\x7f') + "\r");  // Backspace over the offered text
    Key(CommandCode::Search);
    EXPECT_EQ(editor_->GetSearchString(), "");
    EXPECT_EQ(Message(), "No search string specified.");
}

TEST_F(SearchTest, AnAnswerOfMoreThanEightyCharactersIsCut) {
    const std::string eighty(80, 'q');
    for (const std::string& typed : {eighty, eighty + "rr"}) {
        SCOPED_TRACE(typed.size());
        // The text holds all 82 characters, so an uncut string would also match at 0:2. Only the
        // check of the stored string proves the cut; the position shows that Enter still ended the
        // prompt after the surplus characters.
        Open("x " + eighty + "rr");
        Answer(typed + "\r");
        Key(CommandCode::Search);
        EXPECT_EQ(editor_->GetSearchString(), eighty);
        EXPECT_EQ(Position(), "0:2");
    }
}

TEST_F(SearchTest, WithUndoOnASearchIsAMoveThatUndoPutsBack) {
    std::string text;
    for (int i = 0; i < 60; ++i) {
        text += i == 50 ? "the target line\n" : "filler\n";
    }
    Open(text);
    // A start away from 0:0 lets the undo below prove that it restores the old caret and does not
    // merely go to the top.
    editor_->GetCurrentBuffer().GetView().MoveTo(3, 2);
    Answer("target\r");
    Key(CommandCode::Search);
    EXPECT_EQ(Position(), "50:4");
    // Text row 50 on screen row 12 means that the window now begins at text row 38.
    EXPECT_EQ(Row(12), "the target line") << "the window scrolled to the match and was redrawn";
    EXPECT_FALSE(HistoryEmpty());
    Key(CommandCode::Undo);
    EXPECT_EQ(Position(), "3:2");
    EXPECT_EQ(Row(3), "filler");
    Key(CommandCode::Redo);
    EXPECT_EQ(Position(), "50:4");

    // A search that finds nothing is still a step of the history.
    Key(CommandCode::SearchAgain);
    EXPECT_EQ(Message(), "Search string not found.");
    Key(CommandCode::Undo);
    EXPECT_EQ(Message(), "Undone.");
    // Had the failed search not been recorded, this undo would have taken back the first search
    // and put the caret on 3:2.
    EXPECT_EQ(Position(), "50:4");
}

TEST_F(SearchTest, WithUndoOnNothingIsRecordedWithoutASearchString) {
    Open("abc");
    Answer("\r");
    Key(CommandCode::Search);
    EXPECT_TRUE(HistoryEmpty()) << "an empty answer builds no command";
    Answer("\x1b");
    Key(CommandCode::Search);
    EXPECT_EQ(Message(), "Command cancelled.");
    EXPECT_TRUE(HistoryEmpty());
    // Shift+F5 asks nothing; with no string it reports so and records nothing.
    Key(CommandCode::SearchAgain);
    EXPECT_EQ(Message(), "No search string specified.");
    EXPECT_EQ(Position(), "0:0");
    EXPECT_TRUE(HistoryEmpty());
}

TEST_F(SearchTest, ARedoSearchesForTheStringAsItIsThen) {
    Open("aa bb aa bb");
    Answer("bb\r");
    Key(CommandCode::Search);
    EXPECT_EQ(Position(), "0:3");
    Key(CommandCode::Undo);
    // The getter returns a reference, so this writes into the editor's own string. The undo has
    // put the caret back on 0:0, where "aa" matches at once; a redo that remembered "bb" or its
    // position would end on 0:3.
    editor_->GetSearchString() = "aa";
    Key(CommandCode::Redo);
    EXPECT_EQ(Position(), "0:0");
}

TEST_F(SearchTest, CaseSensitivityIsFlippedByCtrlF5) {
    Open("Word word");
    editor_->GetSearchString() = "WORD";
    Key(CommandCode::SearchAgain);
    EXPECT_EQ(Message(), "Search string not found.");
    Key(CommandCode::ToggleCaseSensitivity);
    EXPECT_EQ(Message(), "Case sensitivity off.");
    Key(CommandCode::SearchAgain);
    // With case off "Word" at 0:0 matches as well, but it lies under the caret and is stepped
    // over, so "word" at 0:5 is the one found.
    EXPECT_EQ(Position(), "0:5");
    Key(CommandCode::ToggleCaseSensitivity);
    EXPECT_EQ(Message(), "Case sensitivity on.");
}

// ---------------------------------------------------------------- translate

struct TranslateCase {
    const char* text;
    const char* keys;  // the answers to the prompts and questions
    const char* result;
    // After a yes the caret goes behind the replacement, and then on to the next match if there is
    // one. After "g" or "o" it stays on the start of the last replacement. A match that is refused
    // or escaped from keeps the caret on it.
    const char* position;
    // Empty when every match was refused. Escape reports a cancelled command only if nothing was
    // changed before it; otherwise the count is reported.
    const char* message;
};

TEST_F(SearchTest, TranslateFollowsEachAnswer) {
    // The keys are the search string, Enter, the replacement, Enter, then one letter per question.
    // Take "a a a" with "nyn": 0:0 is refused, 0:2 becomes "bb", which pushes the last match from
    // 0:4 to 0:5, and that one is refused. The caret ends on 0:5 with one change. With "g" the
    // replacements start at 0:0, 0:3 and 0:6, hence the final 0:6.
    static const TranslateCase cases[] = {
        // a -> bb on "a a", yes twice
        {"a a", "a\rbb\ryy", "bb bb", "0:5", "Translation completed; 2 occurences changed."},
        {"a a a", "a\rbb\ryyy", "bb bb bb", "0:8", "Translation completed; 3 occurences changed."},
        {"a a a", "a\rbb\rnnn", "a a a", "0:4", ""},
        {"a a a", "a\rbb\rnyn", "a bb a", "0:5", "Translation completed; 1 occurences changed."},
        {"a a a", "a\rbb\rg", "bb bb bb", "0:6", "Translation completed; 3 occurences changed."},
        {"a a a", "a\rbb\rng", "a bb bb", "0:5", "Translation completed; 2 occurences changed."},
        {"a a a", "a\rbb\rG", "bb bb bb", "0:6", "Translation completed; 3 occurences changed."},
        {"a a a", "a\rbb\ro", "bb a a", "0:0", "Translation completed; 1 occurences changed."},
        {"a a a", "a\rbb\rnO", "a bb a", "0:2", "Translation completed; 1 occurences changed."},
        {"a a a", "a\rbb\rY\x1b", "bb a a", "0:3", "Translation completed; 1 occurences changed."},
        {"a a a", "a\rbb\r\x1b", "a a a", "0:0", "Command cancelled."},
        {"a a a", "a\rbb\rn\x1b", "a a a", "0:2", "Command cancelled."},
        // Letters that are not answers are ignored.
        {"a a", "a\rbb\rxzy\x1b", "bb a", "0:3", "Translation completed; 1 occurences changed."},
        // A match right after a replacement is offered too.
        {"aa", "a\rb\ryy", "bb", "0:2", "Translation completed; 2 occurences changed."},
        {"abab", "ab\rx\ryn", "xab", "0:1", "Translation completed; 1 occurences changed."},
        {"aa", "a\rb\rg", "bb", "0:1", "Translation completed; 2 occurences changed."},
        // The replacement holds the pattern: it is never searched again.
        {"a a", "a\raa\ryy", "aa aa", "0:5", "Translation completed; 2 occurences changed."},
        {"a a", "a\raa\rg", "aa aa", "0:3", "Translation completed; 2 occurences changed."},
        // An empty replacement deletes.
        {"aaa", "a\r\ryyy", "", "0:0", "Translation completed; 3 occurences changed."},
        {"xaaax", "a\r\rg", "xx", "0:1", "Translation completed; 3 occurences changed."},
        // Across lines, the caret ends on the last replacement.
        {"a\nb a\n\na\n", "a\rcc\rg", "cc\nb cc\n\ncc\n", "3:0", "Translation completed; 3 occurences changed."},
        {"a\nb a\n\na\n", "a\rcc\ryny", "cc\nb a\n\ncc\n", "3:2", "Translation completed; 2 occurences changed."},
        // No match at all, and the prompts cancelled.
        {"a a", "q\rbb\r", "a a", "0:0", "Pattern not found."},
        {"a a", "a\x1b", "a a", "0:0", "Command cancelled."},
        {"a a", "a\rbb\x1b", "a a", "0:0", "Command cancelled."},
        {"a a", "\r", "a a", "0:0", "No search string specified."},
    };
    for (const char* ini : {"", UndoOff}) {
        for (const TranslateCase& c : cases) {
            SCOPED_TRACE(std::string(ini) + c.text + " / " + c.keys);
            Open(c.text, ini);
            Answer(c.keys);
            Key(CommandCode::Translate);
            EXPECT_EQ(CurrentText(), c.result);
            EXPECT_EQ(Position(), c.position);
            EXPECT_EQ(Message(), c.message);
            EXPECT_EQ(terminal_.PendingInput(), 0u) << "every answer was asked for";
            // The modified flag must be set exactly when the text differs, so refusing or
            // cancelling leaves the document unmodified. This comparison works because no case
            // replaces a string with itself.
            EXPECT_EQ(editor_->GetCurrentBuffer().GetText().IsModified() != 0, std::string(c.text) != c.result);
        }
    }
}

TEST_F(SearchTest, TranslateAgainAsksNothingAndStepsOverTheMatchUnderTheCaret) {
    struct Case {
        const char* text;
        const char* keys;
        const char* result;
        const char* message;
    };
    // The caret starts on 0:0, so an "a" there is left alone: "aaa" becomes "abb", and a lone "a"
    // counts as not found. In "xa" the match lies ahead of the caret and is offered.
    static const Case cases[] = {
        {"aaa", "g", "abb", "Translation completed; 2 occurences changed."},
        {"aaa", "yy", "abb", "Translation completed; 2 occurences changed."},
        {"a", "", "a", "Pattern not found."},
        {"xa", "y", "xb", "Translation completed; 1 occurences changed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.keys);
        Open(c.text);
        // Both strings are set directly because this command prompts for neither; the queued keys
        // answer only the questions about matches.
        editor_->GetSearchString() = "a";
        editor_->GetTranslateString() = "b";
        Answer(c.keys);
        Key(CommandCode::TranslateAgain);
        EXPECT_EQ(CurrentText(), c.result);
        EXPECT_EQ(Message(), c.message);
        EXPECT_EQ(terminal_.PendingInput(), 0u);
    }
    // The strings set in the loop belonged to earlier editors and were never saved, so this one
    // starts without a search string.
    Open("a");
    Key(CommandCode::TranslateAgain);
    EXPECT_EQ(Message(), "No search string specified.");
}

TEST_F(SearchTest, TranslateKeepsItsStringsAndHonoursTheCaseSetting) {
    Open("Cat cat CAT", CaseOff);
    Answer("cat\rdog\rg");
    Key(CommandCode::Translate);
    // All three spellings match, and the replacement goes in as typed, without taking over the
    // capitals of the word it replaces.
    EXPECT_EQ(CurrentText(), "dog dog dog");
    EXPECT_EQ(editor_->GetSearchString(), "cat");
    EXPECT_EQ(editor_->GetTranslateString(), "dog");

    Open("Cat cat CAT");
    editor_->GetSearchString() = "cat";
    editor_->GetTranslateString() = "dog";
    // The offered answers are taken with Enter; Escape at the replacement
    // leaves it as it was.
    Answer("\r\rg");
    Key(CommandCode::Translate);
    // Case counts again here, so only the middle word matches.
    EXPECT_EQ(CurrentText(), "Cat dog CAT");
    Answer("\rbird\x1b");
    Key(CommandCode::Translate);
    EXPECT_EQ(editor_->GetTranslateString(), "dog");
}

TEST_F(SearchTest, TranslateEmptiesTheHistoryAndIsRefusedInTheHelpBuffer) {
    Open("a a");
    // Typing puts a step into the history, without which the empty history after the translation
    // would prove nothing.
    Type("x");
    Key(CommandCode::LineStart);
    ASSERT_FALSE(HistoryEmpty());
    Answer("a\rb\rg");
    Key(CommandCode::Translate);
    EXPECT_EQ(CurrentText(), "xb b");
    EXPECT_TRUE(HistoryEmpty());
    // Emptying the history also gives up the steps before the translation, so even the typed "x"
    // can no longer be undone.
    Key(CommandCode::Undo);
    EXPECT_EQ(Message(), "Cannot undo.");

    WriteIni("[Editor Settings]\nHelp File=" + MakeFile("k.hlp", "help a a") + "\n");
    Start({{"a.txt", "a"}});
    editor_->SetSaveSettings(false);
    Key(CommandCode::Help);
    Answer("a\rb\rg");
    // Counted after the answers are queued and before the key is sent, so a single byte read by a
    // prompt would show as a smaller number.
    size_t pending = terminal_.PendingInput();
    Key(CommandCode::Translate);
    EXPECT_EQ(HelpFileText(), "help a a");
    EXPECT_EQ(terminal_.PendingInput(), pending) << "no prompt was shown";
}

TEST_F(SearchTest, TheReplacementIsMeasuredAsTheScreenShowsIt) {
    // A replacement with a tab: the caret goes behind the replacement as it
    // is drawn, so the replacement's own "a" is not offered again.
    Open(" a a");
    editor_->GetSearchString() = "a";
    editor_->GetTranslateString() = "\ta";
    Answer("yy");
    Key(CommandCode::TranslateAgain);
    EXPECT_EQ(CurrentText(), " \ta \ta");
    EXPECT_EQ(Message(), "Translation completed; 2 occurences changed.");
    // With tab stops every 4 columns, the first replacement starts at column 1, its tab reaches
    // column 4 and its "a" ends at 5. The next match is then at column 6; its tab reaches 8 and
    // the caret ends on 9. Counting characters would put the caret on column 3 after the first
    // replacement, in front of the new "a".
    EXPECT_EQ(Position(), "0:9");
    EXPECT_EQ(terminal_.PendingInput(), 0u);
}

// A headless terminal that notes row 0's attributes whenever a key is read.
class ProbeTerminal : public HeadlessTerminal {
public:
    ProbeTerminal() : HeadlessTerminal(80, 25) {}
    // The attributes are taken before the key is handed over, so each entry shows the row as it
    // stood while the editor was waiting for that key.
    InputRecord ReadInput() override {
        seen_.push_back(RowAttributes(0));
        return HeadlessTerminal::ReadInput();
    }
    // One entry per key read, in order; within an entry the index is the screen column.
    std::vector<std::vector<uint16_t>> seen_;
};

TEST_F(SearchTest, TheMatchIsHighlightedOnlyWhileTheQuestionWaits) {
    ProbeTerminal probe;
    // The probe has to be in place before the editor starts, so that all drawing and reading goes
    // through it.
    SetTerminal(&probe);
    ConsoleOpen();
    Open("xx abc yy");
    // The bytes go to the probe itself, as it is the terminal now being read.
    probe.PushBytes("abc\rZ\ry");
    Key(CommandCode::Translate);
    EXPECT_EQ(probe.Row(0).substr(0, 7), "xx Z yy");
    ASSERT_EQ(probe.seen_.size(), 7u);  // 4 + 2 keys for the prompts, then the answer
    const uint16_t normal = NormalAttributeValue();
    const uint16_t highlight = HighlightAttributeValue();
    // If both attributes were equal, the checks below could not tell a highlighted cell from a
    // plain one.
    ASSERT_NE(normal, highlight);
    // Index 6 is the seventh read, the one waiting for "y".
    const std::vector<uint16_t>& asked = probe.seen_[6];
    // "abc" fills columns 3 to 5. Columns 2 and 6 are the spaces beside it, so both edges of the
    // highlight are checked.
    EXPECT_EQ(asked[2], normal);
    EXPECT_EQ(asked[3], highlight);
    EXPECT_EQ(asked[5], highlight);
    EXPECT_EQ(asked[6], normal);
    EXPECT_EQ(probe.RowAttributes(0)[3], normal) << "the highlight is removed after the answer";
    // The probe is a local object, so the editor drawing on it is destroyed first and the
    // fixture's terminal put back before the probe goes out of scope.
    editor_.reset();
    SetTerminal(&terminal_);
}

// Its speed is measured by bench_long_line_keys; here only the result counts.
TEST_F(SearchTest, GlobalTranslateOfManyMatchesChangesEveryOne) {
    struct Case {
        const char* name;
        std::string text;
    };
    std::string lines;
    std::string line;
    for (int i = 0; i < 100000; ++i) {
        lines += "one a\n";
        line += "a ";
    }
    // The order matters: the check after the loop looks at the document opened last, which must be
    // the one with a single line.
    const Case cases[] = {{"one per line", lines}, {"all on one line", line}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.text);
        Answer("a\rbb\rg");
        Key(CommandCode::Translate);
        EXPECT_EQ(Message(), "Translation completed; 100000 occurences changed.");
    }
    // Each of the 100000 pairs "a " has become "bb ", three characters, which makes 300000 in the
    // one line.
    EXPECT_EQ(editor_->GetCurrentBuffer().GetText().GetParagraph(0).GetLength(), 300000u);
}

}  // namespace
}  // namespace editortest
