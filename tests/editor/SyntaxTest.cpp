// Syntax colours on the editor's screen: the languages' keywords, strings
// and comments, recolouring after edits, the block and the search
// highlight over colours, the size limit, and plain drawing with "Syntax=0"
// or without a grammar.

#include <string>

#include "console/ScreenGrid.h"
#include "editor/EditorFixture.h"
#include "syntax/Highlighter.h"

namespace editortest {
namespace {

using Code = CommandCode;

// Each test opens small texts and compares what reaches the terminal's rows, so language choice,
// parsing and drawing are checked together. Colours turns a row's attributes into one character
// per column, so an expected string can be laid under the row's text.
class SyntaxTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // A skip raised in SetUp keeps the test body from running, so a build without grammars
        // reports these tests as skipped, not failed.
        if (!Highlighter::Available())
            GTEST_SKIP() << "built without grammars";
    }

    // A row's cells as letters: a blank for the normal attribute, a colour's letter
    // (k r g y b m c w; upper case for the bright ones) for a syntax
    // colour, '*' for bold alone, '#' the block and '!' the highlight
    // attribute. Trailing normal cells are dropped.
    std::string Colours(int y) const {
        std::string out;
        for (uint16_t attribute : terminal_.RowAttributes(y)) {
            // The style bits are masked off so that the rest can be compared with whole values.
            // Block and highlight are tested before the colour, so a syntax colour left in a
            // marked cell still reads as '#' or '!'.
            const uint16_t base = attribute & ~StyleMask;
            if (base == 0x70) {
                out += '#';
            } else if (base != 0x07) {
                out += '!';
            } else if (attribute & StyleColour) {
                // Bits 8 to 11 hold the colour: the low three choose the letter, the fourth makes
                // it bright. Colour 9 gives 9 & 7 = 1, 'r', and 'r' - 32 is 'R'. A cell both
                // coloured and bold gets its letter, as bold is tested last.
                const int colour = (attribute >> 8) & 0x0F;
                const char letter = "krgybmcw"[colour & 7];
                out += colour & 8 ? static_cast<char>(letter - 32) : letter;
            } else {
                out += attribute & StyleBold ? '*' : ' ';
            }
        }
        // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so everything
        // is erased and a plain row equals "".
        out.erase(out.find_last_not_of(' ') + 1);
        return out;
    }

    // Every row's text and colours, for a failure's message.
    std::string Screen() const {
        std::string out;
        for (int y = 0; y < 24; ++y)
            out += Row(y) + "\n" + Colours(y) + "\n";
        return out;
    }
};

TEST_F(SyntaxTest, KeywordsStringsAndCommentsOfCPythonAndMarkdown) {
    struct Case {
        const char* name;
        const char* text;
        int row;
        const char* colours;
    };
    // The strings line up with the row's columns. In the first case four blanks of indent precede
    // "return" (six m), then come "puts" in bold, the string with its quotes (four g), three plain
    // cells for ");" and the space, and the ten cells of the comment.
    static const Case cases[] = {
        {"a.c", "int main(void) {\n    return puts(\"hi\"); /* done */\n}\n", 1, "    mmmmmm **** gggg   cccccccccc"},
        {"a.c", "#include <stdio.h>\n", 0, "mmmmmmmm ggggggggg"},
        {"b.py", "def f(x):\n    return 'x' if x else None  # note\n", 1, "    mmmmmm ggg mm   mmmm rrrr  cccccc"},
        {"b.py", "def f(x):\n", 0, "mmm *"},
        {"c.md", "# Title\n\ntext\n\n    indented code\n\n- item\n", 0, "m bbbbb"},
        {"c.md", "# Title\n\ntext\n\n    indented code\n\n- item\n", 4, "ggggggggggggggggg"},
        {"c.md", "# Title\n\ntext\n\n    indented code\n\n- item\n", 6, "mm"},
        // Paragraphs and headings are parsed in Markdown's inline grammar:
        // code spans, strong text and links (their delimiters plain).
        {"c.md", "Some `code` and **strong** [k](https://k.org).\n", 0, "      gggg        ******    c  bbbbbbbbbbbbb"},
        {"c.md", "## A `span`\n", 0, "mm bb gggg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " row " + std::to_string(c.row));
        Start({{c.name, c.text}});
        editor_->GetCurrentBuffer().GetView().DrawAll();
        EXPECT_EQ(Colours(c.row), c.colours) << Screen();
        editor_.reset();
    }
}

TEST_F(SyntaxTest, TypingACommentOpenerRecoloursTheRowsBelowAndUndoRestoresThem) {
    Start({{"a.c", "int a;\nint b;\nint c; /* c */\nint d;\n"}});
    editor_->GetCurrentBuffer().GetView().DrawAll();
    const std::string before = Screen();
    EXPECT_EQ(Colours(1), "bbb");
    Type("/");
    Type("*");
    // The colours are read only after NoticeSyntax, which follows the edits here and again after
    // the undos.
    editor_->NoticeSyntax();
    EXPECT_EQ(Row(0), "/*int a;");
    EXPECT_EQ(Colours(0), "cccccccc") << Screen();
    EXPECT_EQ(Colours(1), "cccccc") << Screen();
    EXPECT_EQ(Colours(2), "cccccccccccccc") << Screen();
    EXPECT_EQ(Colours(3), "bbb") << "the comment ends on the row above";
    Key(Code::Undo);
    Key(Code::Undo);
    editor_->NoticeSyntax();
    // Comparing whole screens catches a row left in comment colour as well as text that was not
    // restored.
    EXPECT_EQ(Screen(), before);
}

TEST_F(SyntaxTest, TheBlockAndTheSearchHighlightWinOverColours) {
    Start({{"a.c", "return 1; // one\nreturn 2;\n"}});
    EditorBuffer& buffer = editor_->GetCurrentBuffer();
    buffer.GetView().DrawAll();
    Key(Code::MarkLines);
    // A line block covers the full 80 columns, not just the 16 characters of text.
    EXPECT_EQ(Colours(0), std::string(80, '#')) << Screen();
    EXPECT_EQ(Colours(1), "mmmmmm r");
    Key(Code::MarkLines);
    EXPECT_EQ(Colours(0), "mmmmmm r  cccccc") << "the colours come back with the block gone";
    // The highlight is set at the cursor, so the move to row 1, column 0 comes first; length 6
    // then covers "return" and leaves the number its colour.
    buffer.GetView().MoveTo(1, 0);
    buffer.GetView().SetHighlight(6);
    buffer.GetView().DrawAll();
    EXPECT_EQ(Colours(1), "!!!!!! r");
    buffer.GetView().ClearHighlight();
    buffer.GetView().DrawAll();
    EXPECT_EQ(Colours(1), "mmmmmm r");
}

TEST_F(SyntaxTest, AboveTheLimitTheTextIsPlainWithOneMessage) {
    WriteIni("[Editor Settings]\nSyntax Limit=19\n");
    // The limit is inclusive: 18 characters and the newline make 19 bytes and are still coloured,
    // while the typed "x" makes 20 and turns colours off.
    Start({{"a.c", "int a; // 12345678\n"}});  // 19 bytes
    editor_->NoticeSyntax();
    EXPECT_EQ(Colours(0), "bbb    ccccccccccc");
    Type("x");
    editor_->NoticeSyntax();
    EXPECT_EQ(Message(), "File too large for highlighting.");
    EXPECT_EQ(Colours(0), "") << Screen();
    // The message field is emptied so that a second message at 21 bytes would be seen.
    editor_->ShowMessage("%s", "");
    Type("y");
    editor_->NoticeSyntax();
    EXPECT_EQ(Message(), "") << "said once";
    // Two deletions bring the text from 21 bytes back to 19, exactly the limit.
    Key(Code::Backspace);
    Key(Code::Backspace);
    editor_->NoticeSyntax();
    EXPECT_EQ(Colours(0), "bbb    ccccccccccc") << "highlighted again below the limit";
}

TEST_F(SyntaxTest, WithSyntaxOffOrWithoutAGrammarTheScreenIsPlain) {
    const std::string text = "int main(void) {\n    return 0; /* done */\n}\n";
    // Runs one fixed series of edits under the given settings and file name and returns the
    // characters and attributes of rows 0 to 23, so that runs can be compared cell by cell.
    auto screenOf = [&](const std::string& ini, const std::string& name) {
        WriteIni(ini);
        Start({{name, text}});
        EditorBuffer& buffer = editor_->GetCurrentBuffer();
        buffer.GetView().DrawAll();
        Key(Code::CursorDown);
        Type("x");
        // The character block puts a reversed attribute on the screen, so the comparison covers
        // more than normal cells. Its 0x70 lies outside StyleMask and passes the check below.
        Key(Code::MarkCharacters);
        Key(Code::CursorRight);
        editor_->NoticeSyntax();
        std::vector<Cell> cells;
        for (int y = 0; y < 24; ++y) {
            const std::string row = terminal_.Row(y);
            const std::vector<uint16_t> attributes = terminal_.RowAttributes(y);
            for (size_t x = 0; x < attributes.size(); ++x) {
                EXPECT_EQ(attributes[x] & StyleMask, 0) << name << " " << x << "," << y;
                // A row's text may be shorter than its attributes; the missing cells count as
                // blanks.
                cells.push_back({static_cast<char32_t>(x < row.size() ? row[x] : ' '), attributes[x]});
            }
        }
        editor_.reset();
        return cells;
    };
    const std::vector<Cell> plain = screenOf("", "a.txt");
    EXPECT_EQ(screenOf("[Editor Settings]\nSyntax=0\n", "a.c"), plain);
    EXPECT_EQ(screenOf("[Editor Settings]\nSyntax=0\n", "a.txt"), plain);
}

TEST_F(SyntaxTest, ColoursComeFromTheSettingsAndBadOnesAreNamedAtTheStart) {
    WriteIni("[Syntax Colours]\nkeyword=bright red\ncomment = default\nstring=purple\n");
    Start({{"a.c", "return \"s\"; // c\n"}});
    editor_->GetCurrentBuffer().GetView().DrawAll();
    // The comment set to "default" reads as plain cells, which Colours trims, and the string keeps
    // its usual green because "purple" is refused.
    EXPECT_EQ(Colours(0), "RRRRRR ggg");
    // The message is read after Run returns, so the queued keys have to make it end.
    Answer("\x1bx");
    editor_->Run();
    EXPECT_EQ(Message(), "Syntax Colours: string=purple is not a colour.");
}

TEST_F(SyntaxTest, ALongLineIsColouredWhereTheWindowShowsIt) {
    // A line of 6,000 bytes: the window shows its start, then its end.
    const std::string line = "return f(" + std::string(6000, ' ') + "1); /* end */";
    Start({{"a.c", line + "\n"}});
    editor_->GetCurrentBuffer().GetView().DrawAll();
    EXPECT_EQ(Colours(0), "mmmmmm *") << Screen();
    Key(Code::LineEnd);
    editor_->NoticeSyntax();
    const std::string row = Row(0);
    const std::string colours = Colours(0);
    const size_t comment = row.find("/* end */");
    // Without this stop a missing comment would leave npos as the offset, and substr would throw
    // instead of showing the screen.
    ASSERT_NE(comment, std::string::npos) << Screen();
    EXPECT_EQ(colours.substr(comment), "ccccccccc") << Screen();
    // The four cells before the comment are "1", ")", ";" and a blank, so only the first has a
    // colour.
    EXPECT_EQ(colours.substr(comment - 4, 4), "r   ") << Screen();
}

// The text stays the same throughout; only the buffer's name changes, and NoticeSyntax after each
// SetName brings the language up to date.
TEST_F(SyntaxTest, TheLanguageFollowsTheNameAndTheFirstLine) {
    Start({{"script", "#!/bin/sh\nif true; then :; fi\n"}});
    EditorBuffer& buffer = editor_->GetCurrentBuffer();
    buffer.GetView().DrawAll();
    const std::string bash = "mm ****  mmmm *  mm";
    EXPECT_EQ(Colours(1), bash) << Screen();
    // A name without a grammar leaves the "#!" line to decide; one with a
    // grammar decides itself.
    buffer.GetText().SetName(PathOf("notes.txt").c_str());
    editor_->NoticeSyntax();
    EXPECT_EQ(buffer.GetHighlighter().GetLanguage(), "bash");
    EXPECT_EQ(Colours(1), bash);
    buffer.GetText().SetName(PathOf("notes.py").c_str());
    editor_->NoticeSyntax();
    EXPECT_EQ(buffer.GetHighlighter().GetLanguage(), "python");
    // Row 1 is shell code, so Python's grammar must colour it differently; this shows that the
    // screen was redrawn and not just the language name replaced.
    EXPECT_NE(Colours(1), bash) << Screen();
    EXPECT_EQ(Colours(0), "ccccccccc") << "a comment in Python too";
}

}  // namespace
}  // namespace editortest
