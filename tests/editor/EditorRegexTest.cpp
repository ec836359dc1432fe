// Search and translate with regular expressions through the dispatcher,
// answers typed as terminal bytes.
#include <string>

#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "commands/CommandHistory.h"
#include "console/VirtualKeys.h"

namespace editortest {
namespace {

// Drives regular expression search and translation through whole commands: an INI text sets the
// modes, one document is loaded, the typed pattern, replacement and answers are queued as terminal
// bytes, and a dispatched command consumes them. The outcome is read from the buffer's text, the
// caret's position and the message field. The INI text has to be written before the editor is
// built, and the answers queued before the command runs, since a question that finds the queue
// empty gets a stop. Table rows run on a fresh editor, so they do not depend on each other.
constexpr const char* RegexOn = "[Editor Session]\nRegular Expression Search=1\n";
constexpr const char* RegexCaseOff = "[Editor Session]\nRegular Expression Search=1\nCase Sensitive Search=0\n";
// Rows with undo off repeat kinds of search that also run with it on, because the result must not
// depend on whether a history is kept.
constexpr const char* RegexUndoOff =
    "[Editor Settings]\nUndo Available=0\n[Editor Session]\nRegular Expression Search=1\n";

// A message as the 49-column message field shows it.
std::string Field(const std::string& message) {
    std::string field = message.substr(0, 49);
    // The cut can end in a blank, which Message() drops as well. "Invalid pattern at 5: numbers
    // out of order in {} quantifier." is cut after the blank behind "{}", leaving 48 characters.
    // For an empty or blank text find_last_not_of gives npos, and npos + 1 is 0, so everything is
    // erased.
    field.erase(field.find_last_not_of(' ') + 1);
    return field;
}

class EditorRegexTest : public EditorTest {
protected:
    // The INI file is written first because Start builds the editor that reads it. Saving is then
    // turned off so that this editor does not write its settings back when it is destroyed or
    // replaced.
    void Open(const std::string& text, const std::string& ini = RegexOn) {
        WriteIni(ini);
        Start({{"a.txt", text}});
        editor_->SetSaveSettings(false);
    }
};

TEST_F(EditorRegexTest, CtrlF6TogglesAndTheSessionKeepsIt) {
    WriteIni("");
    Start({{"a.txt", "ab"}});
    EXPECT_FALSE(editor_->GetSettings().regularExpressionSearch_);
    // This edit gives Undo something to take back. If the toggle were recorded in the history,
    // Undo would meet the toggle first.
    Type("x");
    Key(CommandCode::ToggleRegularExpressions);
    EXPECT_EQ(Message(), "Regular expressions on.");
    Key(CommandCode::Undo);
    EXPECT_EQ(Message(), "Undone.") << "the toggle leaves the history alone";
    Key(CommandCode::ToggleRegularExpressions);
    EXPECT_EQ(Message(), "Regular expressions off.");
    Key(CommandCode::ToggleRegularExpressions);
    // Three toggles leave the mode on. Destroying the editor with saving enabled is what writes
    // the session setting that is looked for in the INI file.
    editor_->SetSaveSettings(true);
    editor_.reset();
    EXPECT_NE(ReadFile(ini_).find("Regular Expression Search=1"), std::string::npos) << ReadFile(ini_);

    // Off, the same string is plain text again.
    Open("a|b a", "[Editor Session]\nRegular Expression Search=0\n");
    // SearchAgain starts beyond the caret, so it passes the literal "a|b" at 0:0 and finds no
    // second one. Read as a pattern, the same string would have matched the later "a".
    editor_->GetSearchString() = "a|b";
    Key(CommandCode::SearchAgain);
    EXPECT_EQ(Message(), "Search string not found.");
    // A bare Enter accepts the search string already set. Search also tries the caret's own
    // position, so this time the text at 0:0 is found.
    Answer("\r");
    Key(CommandCode::Search);
    EXPECT_EQ(Position(), "0:0");
    EXPECT_EQ(Message(), "Search completed.");
}

TEST_F(EditorRegexTest, SearchFindsPatterns) {
    struct Case {
        const char* ini;
        const char* text;
        const char* answer;  // typed at "Search (regex): "
        int again;           // Shift+F5 presses after the search
        const char* position;
        const char* message;
    };
    // The position is where the last successful search left the caret; a failed one does not move
    // it. In "one two\nthree", "t[wh]" finds "tw" at 0:4, then "th" at 1:0, and a third try stays
    // at 1:0. For "x*" in "ab\nc" the empty matches are 0:0, 0:1, 0:2, 1:0 and 1:1, so the fifth
    // repeat fails. A byte that is not UTF-8 takes one column and is not matched by ".", which is
    // why "w.rd" skips the broken word at column 7 and stops at 12.
    static const Case cases[] = {
        {RegexOn, "one two\nthree", "t[wh]", 0, "0:4", "Search completed."},
        {RegexOn, "one two\nthree", "t[wh]", 1, "1:0", "Search completed."},
        {RegexOn, "one two\nthree", "t[wh]", 2, "1:0", "Search string not found."},
        {RegexOn, "ab\nb", "^b", 0, "1:0", "Search completed."},
        {RegexOn, "ba\nab", "a$", 1, "0:1", "Search string not found."},
        {RegexOn, "x 12 345", "\\d{3}", 0, "0:5", "Search completed."},
        {RegexOn, "Word word", "word", 0, "0:5", "Search completed."},
        {RegexCaseOff, "Word word", "WORD", 1, "0:5", "Search completed."},
        {RegexUndoOff, "one two\nthree", "t[wh]", 1, "1:0", "Search completed."},
        // Empty matches: each Shift+F5 goes one character on.
        {RegexOn, "ab\nc", "x*", 0, "0:0", "Search completed."},
        {RegexOn, "ab\nc", "x*", 2, "0:2", "Search completed."},
        {RegexOn, "ab\nc", "x*", 3, "1:0", "Search completed."},
        {RegexOn, "ab\nc", "x*", 5, "1:1", "Search string not found."},
        {RegexOn, "ab\n\ncd", "^$", 0, "1:0", "Search completed."},
        // A pattern that does not compile, or that would take too long.
        {RegexOn, "(ab)", "(ab", 0, "0:0", "Invalid pattern at 3: missing closing parenthesis."},
        {RegexUndoOff, "(ab)", "a{2,1}", 0, "0:0", "Invalid pattern at 5: numbers out of order in {} quantifier."},
        {RegexOn, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!", "(a+)+$", 0, "0:0",
         "Search stopped: pattern too complex."},
        {RegexUndoOff, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!", "(a|aa)+$", 0, "0:0",
         "Search stopped: pattern too complex."},
        // Bytes that are not UTF-8 are passed over.
        {RegexOn, "\xff\xfe\xc3(x) w\xe9rd word", "w.rd", 0, "0:12", "Search completed."},
        {RegexOn, "\x80\x80", ".", 0, "0:0", "Search string not found."},
        {RegexOn, "x", "\r", 0, "0:0", "No search string specified."},
        {RegexOn, "x", "x\x1b", 0, "0:0", "Command cancelled."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.answer + " / " + std::to_string(c.again));
        Open(c.text, c.ini);
        // Enter is added to finish the prompt, except where the row already ends it with its own
        // Enter or Esc. A byte after Esc could also be read together with it as an Alt key, as
        // "\x1bx" is Alt+X.
        Answer(c.answer + std::string(c.answer[0] == '\r' || std::string(c.answer).back() == '\x1b' ? "" : "\r"));
        Key(CommandCode::Search);
        for (int i = 0; i < c.again; ++i) {
            Key(CommandCode::SearchAgain);
        }
        EXPECT_EQ(Position(), c.position);
        EXPECT_EQ(Message(), Field(c.message));
        EXPECT_EQ(CurrentText(), c.text);
    }
}

TEST_F(EditorRegexTest, CaselessMatchingCoversGreekAndCyrillic) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* position;
    };
    // Each pattern differs in case from its text, so the sensitive run must fail and the caseless
    // one succeed; the second row also puts a range through case folding. The words start at
    // column 2 or 3 because SearchAgain would step over a match at 0:0.
    static const Case cases[] = {
        {"- \xcf\x83\xce\xbf\xcf\x86\xce\xb9\xce\xb1", "\xce\xa3\xce\x9f\xce\xa6\xce\x99\xce\x91", "0:2"},  // ΣΟΦΙΑ
        {"-- \xd0\x9f\xd0\xa0\xd0\x98\xd0\x92\xd0\x95\xd0\xa2", "\xd0\xbf\xd1\x80\xd0\xb8[\xd0\xb2-\xd0\xb3]", "0:3"},
        {"x \xd0\xa8\xd0\xba\xd0\xbe\xd0\xbb\xd0\xb0", "\xd1\x88\xd0\x9a\xd0\x9e", "0:2"},  // шКО finds Шко
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        for (const char* ini : {RegexOn, RegexCaseOff}) {
            Open(c.text, ini);
            editor_->GetSearchString() = c.pattern;
            Key(CommandCode::SearchAgain);
            // This compares pointers, not text. It works because the loop takes its values from
            // the two constants themselves; an equal string written out in the list might not
            // compare equal.
            const bool caseless = ini == RegexCaseOff;
            EXPECT_EQ(Position(), caseless ? c.position : "0:0");
            EXPECT_EQ(Message(), caseless ? "Search completed." : "Search string not found.");
        }
    }
}

struct TranslateCase {
    const char* ini;
    const char* text;
    // The first Enter ends the pattern and the second the replacement; the answers that follow are
    // single keys without Enter. "a\r-\rny" would search "a", offer "-", decline the first match
    // and accept the second. Two Enters in a row give an empty replacement.
    const char* keys;  // the pattern, the replacement and the answers
    const char* result;
    const char* position;
    const char* message;
};

// Patterns typed at the prompt as UTF-8 terminal bytes: a character class,
// "." and a quantifier take whole characters, and the caret lands on the
// match's display column (after wide characters, two columns each).
TEST_F(EditorRegexTest, TypedUtf8PatternsMatchWholeCharacters) {
    struct Case {
        const char* ini;
        const char* text;
        const char* answer;  // typed at "Search (regex): "
        int again;
        const char* position;
        const char* message;
    };
    // Columns count display width, not bytes or characters. The two wide characters before " caf"
    // fill columns 0 to 3 and the blank column 4, so the match starts at 0:5. Quantifiers count
    // characters: three of them take nine bytes, yet "^.{4}" finds nothing. Empty matches around a
    // wide and a narrow character fall at columns 0, 2 and 3, then the search ends.
    static const Case cases[] = {
        {RegexOn, "\xe6\x97\xa5\xe6\x9c\xac caf\xc3\xa9", "caf.$", 0, "0:5", "Search completed."},  // 日本 café
        {RegexOn, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "\xe6\x9c\xac.", 0, "0:2", "Search completed."},  // 本.
        {RegexOn, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "^.{3}$", 0, "0:0", "Search completed."},
        {RegexOn, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "^.{4}", 0, "0:0", "Search string not found."},
        {RegexOn, "a\xe2\x82\xac b\xe2\x82\xac", "[\xe2\x82\xac\xc3\xa9]", 1, "0:4", "Search completed."},  // [€é]
        {RegexOn, "x \xce\xb1\xce\xb2\xce\xb3 \xd0\xb4", "\\w+", 1, "0:2", "Search completed."},  // αβγ is a word
        {RegexCaseOff, "\xe6\x97\xa5 \xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89", 0, "0:3",
         "Search completed."},  // ÉTÉ finds été
        {RegexOn, "\xe6\x97\xa5 \xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89", 0, "0:0", "Search string not found."},
        // A combining mark belongs to the character before it: "e" alone
        // does not match the start of "é" written as e + U+0301.
        {RegexOn, "e\xcc\x81 e!", "e\\b", 0, "0:2", "Search completed."},
        // Empty matches step a whole character, never into one.
        {RegexOn, "\xe6\x97\xa5\xc3\xa9", "x*", 1, "0:2", "Search completed."},
        {RegexOn, "\xe6\x97\xa5\xc3\xa9", "x*", 2, "0:3", "Search completed."},
        {RegexOn, "\xe6\x97\xa5\xc3\xa9", "x*", 3, "0:3", "Search string not found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.answer + " / " + std::to_string(c.again));
        Open(c.text, c.ini);
        Answer(c.answer + std::string("\r"));
        Key(CommandCode::Search);
        for (int i = 0; i < c.again; ++i) {
            Key(CommandCode::SearchAgain);
        }
        EXPECT_EQ(editor_->GetSearchString(), c.answer) << "the pattern is kept as typed";
        EXPECT_EQ(Position(), c.position);
        EXPECT_EQ(Message(), Field(c.message));
        EXPECT_EQ(CurrentText(), c.text);
    }
}

// Translating with typed UTF-8 patterns and replacements: groups carry
// whole characters, an empty match never splits one, and bytes that are
// not UTF-8 come through unchanged.
TEST_F(EditorRegexTest, TypedUtf8TranslateKeepsEveryCharacterWhole) {
    // After "g" the caret is at the start of the last replacement, measured in the new text. In
    // the second row "x*" matches before, between and after the two characters. The three dashes
    // then stand at columns 0, 3 and 5, because the wide character fills two.
    static const TranslateCase cases[] = {
        {RegexOn, "\xe6\x97\xa5=\xc3\xa9 b=\xe2\x82\xac", "(.)=(.)\r$2\xe2\x86\x92$1\rg",  // $2→$1
         "\xc3\xa9\xe2\x86\x92\xe6\x97\xa5 \xe2\x82\xac\xe2\x86\x92"
         "b",
         "0:5", "Translation completed; 2 occurences changed."},
        {RegexOn, "\xe6\x97\xa5\xc3\xa9", "x*\r-\rg", "-\xe6\x97\xa5-\xc3\xa9-", "0:5",
         "Translation completed; 3 occurences changed."},
        {RegexOn, "\xff\xe6\x97\xa5\xfe\xe6\x97\xa5", "\xe6\x97\xa5\r\xce\xb1\rg", "\xff\xce\xb1\xfe\xce\xb1", "0:3",
         "Translation completed; 2 occurences changed."},
        {RegexCaseOff, "\xd0\x9f\xd0\xb8\xd1\x80 \xd0\xbf\xd0\x98\xd0\xa0", "\xd0\xbf\xd0\xb8\xd1\x80\r\xe6\x97\xa5\rg",
         "\xe6\x97\xa5 \xe6\x97\xa5", "0:3", "Translation completed; 2 occurences changed."},  // пир in both cases
        // The e of e + U+0301 is no match of its own: only the lone one is replaced.
        {RegexOn, "e\xcc\x81 e", "e\rE\rg", "e\xcc\x81 E", "0:2", "Translation completed; 1 occurences changed."},
    };
    for (const TranslateCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.keys);
        Open(c.text, c.ini);
        Answer(c.keys);
        Key(CommandCode::Translate);
        EXPECT_EQ(CurrentText(), c.result);
        EXPECT_EQ(Position(), c.position);
        EXPECT_EQ(Message(), Field(c.message));
        EXPECT_EQ(terminal_.PendingInput(), 0u);
    }
}

TEST_F(EditorRegexTest, WithUndoOnASearchIsUndoneAndRedoneAsAPattern) {
    Open("ab\nxy12\n");
    Answer("[0-9]+\r");
    Key(CommandCode::Search);
    EXPECT_EQ(Position(), "1:2");
    Key(CommandCode::Undo);
    EXPECT_EQ(Position(), "0:0");
    // Redo has to search with the pattern again. Taken as plain text, "[0-9]+" does not occur in
    // the document and the caret would stay at 0:0.
    Key(CommandCode::Redo);
    EXPECT_EQ(Position(), "1:2");
}

TEST_F(EditorRegexTest, TranslateFollowsEachAnswerAndExpandsGroups) {
    // The final caret tells how the command ended. Accepting the last match with "y" leaves it
    // behind the replacement, 0:7 in "1:a 2:b", while "g" and "o" leave it at the start of the
    // last replacement. Declining the last match or pressing Esc leaves it on the match being
    // asked about. Empty matches count as changes too: "a*" in "baaac" matches before "b", at
    // "aaa", before "c" and at the end, giving four. Groups that do not exist, such as $9 and
    // ${x}, stay in the text as written, and $$ gives one dollar sign.
    static const TranslateCase cases[] = {
        {RegexOn, "a=1 b=2", "(\\w)=(\\d)\r$2:$1\ryy", "1:a 2:b", "0:7",
         "Translation completed; 2 occurences changed."},
        {RegexOn, "a=1 b=2", "(\\w)=(\\d)\r$2:$1\rny", "a=1 2:b", "0:7",
         "Translation completed; 1 occurences changed."},
        {RegexOn, "a=1 b=2", "(\\w)=(\\d)\r$2:$1\rnn", "a=1 b=2", "0:4", ""},
        {RegexOn, "a=1 b=2", "(\\w)=(\\d)\r$2:$1\ro", "1:a b=2", "0:0", "Translation completed; 1 occurences changed."},
        {RegexOn, "a=1 b=2", "(\\w)=(\\d)\r$2:$1\rg", "1:a 2:b", "0:4", "Translation completed; 2 occurences changed."},
        {RegexOn, "a=1 b=2", "(\\w)=(\\d)\r$2:$1\ry\x1b", "1:a b=2", "0:4",
         "Translation completed; 1 occurences changed."},
        {RegexOn, "a=1 b=2", "(\\w)=(\\d)\r$2:$1\r\x1b", "a=1 b=2", "0:0", "Command cancelled."},
        {RegexOn, "k=v", "(?<key>\\w)=(?<val>\\w)\r${val}=${key} $$ $9 ${x}\ry", "v=k $ $9 ${x}", "0:13",
         "Translation completed; 1 occurences changed."},
        // Anchors hold at each line's own start and end.
        {RegexOn, "1 a\n22 b 3\nc\n", "^(\\d+)\r[$1]\rg", "[1] a\n[22] b 3\nc\n", "1:0",
         "Translation completed; 2 occurences changed."},
        {RegexOn, "ab\ncd\n", "$\r;\rg", "ab;\ncd;\n;", "2:0", "Translation completed; 3 occurences changed."},
        {RegexOn, "aaa", "^a\rb\rg", "baa", "0:0", "Translation completed; 1 occurences changed."},
        // Empty matches are passed over by one character.
        {RegexOn, "ab\ncd", "x*\r-\rg", "-a-b-\n-c-d-", "1:4", "Translation completed; 6 occurences changed."},
        {RegexOn, "ab", "x*\r-\ryyy", "-a-b-", "0:5", "Translation completed; 3 occurences changed."},
        {RegexOn, "ab", "x*\r-\rnny", "ab-", "0:3", "Translation completed; 1 occurences changed."},
        {RegexOn, "baaac", "a*\rX\rg", "XbXXcX", "0:5", "Translation completed; 4 occurences changed."},
        {RegexOn, "a b", " *\r\rg", "ab", "0:2", "Translation completed; 4 occurences changed."},
        // The replacement is never searched again.
        {RegexOn, "a a", "a\r$0$0\ryy", "aa aa", "0:5", "Translation completed; 2 occurences changed."},
        // Case, nothing found, and a pattern that does not compile: the
        // replacement is not asked for and nothing changes.
        {RegexCaseOff, "Ab aB", "ab\r-\rg", "- -", "0:2", "Translation completed; 2 occurences changed."},
        {RegexOn, "Ab aB", "ab\r-\r", "Ab aB", "0:0", "Pattern not found."},
        {RegexOn, "a(b", "(b\r", "a(b", "0:0", "Invalid pattern at 2: missing closing parenthesis."},
        {RegexOn, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!", "(a+)+$\rx\r",
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!", "0:0", "Search stopped: pattern too complex."},
        {RegexOn,
         "\xff"
         "ab\xfe"
         "ab",
         "b\rc\rg",
         "\xff"
         "ac\xfe"
         "ac",
         "0:5", "Translation completed; 2 occurences changed."},
    };
    // The whole table runs twice, with undo at its default and with it off, and has to give
    // identical results. The settings section goes in front of the row's own session section.
    for (const char* extra : {"", "[Editor Settings]\nUndo Available=0\n"}) {
        for (const TranslateCase& c : cases) {
            SCOPED_TRACE(std::string(extra) + c.text + " / " + c.keys);
            Open(c.text, std::string(extra) + c.ini);
            Answer(c.keys);
            Key(CommandCode::Translate);
            EXPECT_EQ(CurrentText(), c.result);
            EXPECT_EQ(Position(), c.position);
            EXPECT_EQ(Message(), Field(c.message));
            EXPECT_EQ(terminal_.PendingInput(), 0u) << "every answer was asked for";
            // The modified flag is expected exactly when the text changed. This suits these rows
            // because every replacement they make alters the text; a row that replaces a match
            // with itself would have a count but no visible difference.
            EXPECT_EQ(editor_->GetCurrentBuffer().GetText().IsModified() != 0, std::string(c.text) != c.result);
        }
    }
}

TEST_F(EditorRegexTest, TranslateAgainStepsOverTheMatchUnderTheCaret) {
    // The caret starts on "a1", which is stepped over, so the first question is about "a2". "y"
    // turns that into "<2>", and Esc at the next question leaves the caret on "a3" at column 7.
    Open("a1 a2 a3");
    editor_->GetSearchString() = "a(\\d)";
    editor_->GetTranslateString() = "<$1>";
    Answer("y\x1b");
    Key(CommandCode::TranslateAgain);
    EXPECT_EQ(CurrentText(), "a1 <2> a3");
    EXPECT_EQ(Position(), "0:7");
    // Back on "a1", the command skips it a second time, so even "g" changes only "a3".
    editor_->GetCurrentBuffer().GetView().MoveTo(0, 0);
    Answer("g");
    Key(CommandCode::TranslateAgain);
    EXPECT_EQ(CurrentText(), "a1 <2> <3>");
    EXPECT_EQ(terminal_.PendingInput(), 0u);
}

TEST_F(EditorRegexTest, EscStopsALongSearch) {
    std::string text(1, '\n');
    for (int i = 0; i < 100000; ++i) {
        text += "filler line\n";
    }
    text += "target\n";
    for (const char* ini : {RegexOn, RegexUndoOff}) {
        SCOPED_TRACE(ini);
        Open(text, ini);
        editor_->GetSearchString() = "tar.et";
        // The command runs to its end inside Key, so the Esc has to be waiting beforehand.
        terminal_.PushKey(VK_ESCAPE, 0x1B);
        Key(CommandCode::SearchAgain);
        EXPECT_EQ(Message(), "Command cancelled.");
        EXPECT_EQ(Position(), "0:0");
        EXPECT_EQ(terminal_.PendingInput(), 0u) << "the Esc was taken";
        // With the Esc used up, the same search reaches the target. This shows that the first one
        // was stopped and had not simply failed to match.
        Key(CommandCode::SearchAgain);
        EXPECT_EQ(Message(), "Search completed.");
        EXPECT_EQ(Position(), "100001:0");
    }

    // Esc during a global translation: what was replaced stays.
    Open("target\n" + text);
    // The Esc is queued after the answers, so the prompts do not take it and it reaches the
    // running translation. By then "g" has replaced the target on the first line, which gives the
    // count of 1.
    Answer("tar(g)et\r$1\rg");
    terminal_.PushKey(VK_ESCAPE, 0x1B);
    Key(CommandCode::Translate);
    EXPECT_EQ(Message(), "Translation completed; 1 occurences changed.");
    // These are the replaced word, the end of its line and the empty line that follows. The last
    // seven characters, checked next, show that the target at the far end was not reached.
    EXPECT_EQ(CurrentText().substr(0, 3), "g\n\n");
    EXPECT_EQ(CurrentText().substr(CurrentText().size() - 7), "target\n");
}

}  // namespace
}  // namespace editortest
