/*
 * Checks that a highlighter turns buffer text into style runs per line, on a first parse and after
 * edits. A test builds a Buffer, picks a language, calls Update to parse the text and then reads
 * runs with LineStyles, either directly or through the helpers StyleAt and Describe. Update also
 * returns the range of lines it counts as changed, which the tests check for being empty, wide
 * enough or unbounded. After an edit or a switch of settings the tests call Update again before
 * they read styles.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "syntax/Highlighter.h"
#include "text/Buffer.h"
#include "text/Paragraph.h"

namespace {

Buffer MakeBuffer(const std::string& text) {
    Buffer buffer;
    buffer.AppendText(text.data(), static_cast<uint32_t>(text.size()));
    return buffer;
}

// The style of byte `index` of `line`.
TextStyle StyleAt(Highlighter& h, uint32_t line, uint32_t index, uint32_t lines = 100) {
    // Runs are half-open: a run of 0-6 covers bytes 0 to 5. A byte in no run falls through to the
    // default style below, so callers can't tell a missing run from a default one.
    for (const StyleRun& run : h.LineStyles(line, 0, lines))
        if (index >= run.start && index < run.end)
            return run.style;
    return {};
}

// Every line's runs as text, "line: start-end colour/bold ...", to compare
// two parses of one text.
std::string Describe(Highlighter& h, const Buffer& buffer) {
    std::string out;
    // The window named is the whole buffer, so the text doesn't depend on which part of it was
    // asked for before.
    for (uint32_t line = 0; line < buffer.GetCount(); ++line) {
        out += std::to_string(line) + ":";
        for (const StyleRun& run : h.LineStyles(line, 0, buffer.GetCount() - 1))
            out += " " + std::to_string(run.start) + "-" + std::to_string(run.end) + "/" +
                   std::to_string(run.style.colour) + (run.style.bold ? "b" : "");
        out += "\n";
    }
    return out;
}

class HighlighterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so a build without grammars reports
        // these tests as skipped, not failed.
        if (!Highlighter::Available())
            GTEST_SKIP() << "built without grammars";
    }
};

// Terminal colour numbers; the bright variant of a colour is its number plus 8, as the colour map
// test relies on.
constexpr int Red = 1, Green = 2, Magenta = 5, Cyan = 6;

TEST_F(HighlighterTest, ColoursKeywordsStringsAndComments) {
    struct Case {
        const char* language;
        const char* text;
        uint32_t line;
        const char* word;  // first occurrence on the line
        int colour;
    };
    // The word is searched for as plain text, case included: in "int x = N;" the search for "N"
    // passes the small n of "int" and lands on byte 8.
    static const Case cases[] = {
        {"c", "int main(void) {\n    return puts(\"hi\"); /* done */\n}\n", 1, "return", Magenta},
        {"c", "int main(void) {\n    return puts(\"hi\"); /* done */\n}\n", 1, "hi", Green},
        {"c", "int main(void) {\n    return puts(\"hi\"); /* done */\n}\n", 1, "done", Cyan},
        {"c", "#define N 10\nint x = N;\n", 1, "N", Red},  // an upper-case name is a constant (#match?)
        {"python", "def f():\n    return 'x'  # note\n", 0, "def", Magenta},
        {"python", "def f():\n    return 'x'  # note\n", 1, "'x'", Green},
        {"python", "def f():\n    return 'x'  # note\n", 1, "# note", Cyan},
        {"cpp", "namespace k {\nauto s = \"t\"; // c\n}\n", 0, "namespace", Magenta},
        {"cpp", "namespace k {\nauto s = \"t\"; // c\n}\n", 1, "// c", Cyan},
        {"bash", "if true; then echo 'a'; fi # c\n", 0, "then", Magenta},
        {"rust", "fn main() { let s = \"x\"; } // c\n", 0, "let", Magenta},
        {"go", "package main\n// c\n", 1, "// c", Cyan},
        {"javascript", "const s = 'x'; // c\n", 0, "const", Magenta},
        {"typescript", "let n: number = 1; // c\n", 0, "// c", Cyan},
        {"lua", "local s = 'x' -- c\n", 0, "local", Magenta},
        {"json", "{\"a\": \"b\"}\n", 0, "\"b\"", Green},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + ": " + c.word);
        Buffer buffer = MakeBuffer(c.text);
        Highlighter h;
        h.SetLanguage(c.language);
        // The first parse has to report changed lines, otherwise a caller that redraws by this
        // range would leave the text uncoloured.
        EXPECT_FALSE(h.Update(buffer).Empty());
        ASSERT_TRUE(h.IsActive());
        const Paragraph& p = buffer.GetParagraph(c.line);
        std::string line(p.Data(), p.GetLength());
        size_t at = line.find(c.word);
        ASSERT_NE(at, std::string::npos);
        // Each byte of the word is checked, so a run that covers only part of it fails, with the
        // byte named.
        for (size_t i = at; i < at + std::strlen(c.word); ++i)
            EXPECT_EQ(StyleAt(h, c.line, static_cast<uint32_t>(i)).colour, c.colour) << "byte " << i;
    }
}

TEST_F(HighlighterTest, PlainWithoutLanguageOrWhenOff) {
    Buffer buffer = MakeBuffer("int x; // c\n");
    Highlighter none;
    EXPECT_TRUE(none.Update(buffer).Empty());
    EXPECT_TRUE(none.LineStyles(0, 0, 0).empty());

    Highlighter h;
    h.SetLanguage("c");
    h.Update(buffer);
    EXPECT_FALSE(h.LineStyles(0, 0, 0).empty());
    h.SetEnabled(false);
    // Switching off has to report a range too, since lines drawn in colour must be drawn again.
    // UINT32_MAX as the last line means down to the end, whatever the line count.
    LineRange range = h.Update(buffer);
    EXPECT_EQ(range.first, 0u);
    EXPECT_EQ(range.last, UINT32_MAX);  // everything back to plain
    EXPECT_FALSE(h.IsActive());
    EXPECT_TRUE(h.LineStyles(0, 0, 0).empty());
    // The language isn't set again here: it has to survive being switched off and on.
    h.SetEnabled(true);
    h.Update(buffer);
    EXPECT_FALSE(h.LineStyles(0, 0, 0).empty());
}

TEST_F(HighlighterTest, UnchangedTextIsNotParsedAgain) {
    Buffer buffer = MakeBuffer("int x;\nint y;\n");
    Highlighter h;
    h.SetLanguage("c");
    EXPECT_FALSE(h.Update(buffer).Empty());
    EXPECT_TRUE(h.Update(buffer).Empty());
    // A change of another text moves the change count; the comparison
    // finds nothing to do.
    Buffer other = MakeBuffer("x");
    other.InsertChar('y', 0, 0);
    EXPECT_TRUE(h.Update(buffer).Empty());
}

TEST_F(HighlighterTest, EditsGiveTheStylesOfAFreshParse) {
    // Each edit is made on the text, the highlighter updated incrementally,
    // and the result compared with a fresh parse of the new text.
    const std::string text =
        "int a = 1;\n"
        "int b = 2; // two\n"
        "char *s = \"str\";\n"
        "int c = 3; /* three */\n"
        "int d = 4;\n";
    struct Case {
        const char* name;
        void (*edit)(Buffer&);
        // Both bounds are one-sided: a wider range only costs extra work and passes, while a
        // narrower one would leave stale colours and fails.
        uint32_t firstChanged;  // the changed range starts at or above this line
        uint32_t lastChanged;   // and reaches at least this line
    };
    static const Case cases[] = {
        {"comment opened", [](Buffer& b) { b.InsertText("/*", 2, 1, 0); }, 1, 3},
        {"character typed", [](Buffer& b) { b.InsertChar('x', 3, 4); }, 3, 3},
        {"line split", [](Buffer& b) { b.SplitParagraph(2, 5); }, 2, 5},
        {"lines joined", [](Buffer& b) { b.JoinParagraph(0); }, 0, 3},
        {"line deleted", [](Buffer& b) { b.DeleteParagraph(4); }, 4, 4},
        {"last line end removed", [](Buffer& b) { b.GetParagraph(4).SetLineEnd(LineEndNone); }, 4, 4},
        {"quote removed", [](Buffer& b) { b.DeleteText(2, 10, 1); }, 2, 2},
        {"CR LF", [](Buffer& b) { b.GetParagraph(0).SetLineEnd(LineEndCRLF); }, 0, 0},
        {"everything cleared", [](Buffer& b) { b.Clear(); }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer buffer = MakeBuffer(text);
        Highlighter h;
        h.SetLanguage("c");
        h.Update(buffer);
        c.edit(buffer);
        // Line ends alone do not count as changed bytes: the whole text is
        // compared then.
        LineRange changed = h.Update(buffer, true);
        EXPECT_LE(changed.first, c.firstChanged);
        EXPECT_GE(changed.last, c.lastChanged);
        Highlighter fresh;
        fresh.SetLanguage("c");
        fresh.Update(buffer);
        EXPECT_EQ(Describe(h, buffer), Describe(fresh, buffer));
        // Describe lists runs but no line ends, so the parsed sizes are compared as well.
        EXPECT_EQ(h.ParsedSize(), fresh.ParsedSize());
    }
}

TEST_F(HighlighterTest, OpeningACommentRecoloursTheLinesBelow) {
    Buffer buffer = MakeBuffer("int a;\nint b;\nint c; /* c */\nint d;\n");
    Highlighter h;
    h.SetLanguage("c");
    h.Update(buffer);
    EXPECT_NE(StyleAt(h, 2, 0).colour, Cyan);
    buffer.InsertText("/*", 2, 0, 0);
    LineRange changed = h.Update(buffer);
    EXPECT_LE(changed.first, 0u);
    EXPECT_GE(changed.last, 2u);
    for (uint32_t line = 0; line < 3; ++line)
        EXPECT_EQ(StyleAt(h, line, 2).colour, Cyan) << "line " << line;
    EXPECT_NE(StyleAt(h, 3, 2).colour, Cyan);
}

TEST_F(HighlighterTest, TextAboveTheLimitIsPlainWithOneNotice) {
    Buffer buffer = MakeBuffer("int a; // 16 bytes\n");  // 19 bytes
    Highlighter h;
    h.SetLanguage("c");
    // The limit is inclusive: 19 bytes are still parsed, and the 20th turns highlighting off.
    h.SetLimit(19);
    h.Update(buffer);
    EXPECT_TRUE(h.IsActive());
    EXPECT_FALSE(h.TakeLimitNotice());

    buffer.InsertChar('x', 0, 0);  // 20 bytes
    LineRange changed = h.Update(buffer);
    EXPECT_FALSE(changed.Empty());
    EXPECT_FALSE(h.IsActive());
    EXPECT_TRUE(h.LineStyles(0, 0, 0).empty());
    EXPECT_TRUE(h.TakeLimitNotice());
    // Taking the notice clears it, so a second call returns false.
    EXPECT_FALSE(h.TakeLimitNotice());
    buffer.InsertChar('y', 0, 0);
    h.Update(buffer);
    EXPECT_FALSE(h.TakeLimitNotice());  // still too large: told once

    // Removes both typed characters, which brings the text back to 19 bytes; highlighting must
    // resume by itself. Byte 8 is the second slash of the comment.
    buffer.DeleteText(0, 0, 2);
    h.Update(buffer);
    EXPECT_TRUE(h.IsActive());
    EXPECT_EQ(StyleAt(h, 0, 8).colour, Cyan);
}

TEST_F(HighlighterTest, ColoursComeFromTheMapGiven) {
    Buffer buffer = MakeBuffer("return 1; // c\n");
    // The highlighter is given a pointer to this map, so the map is declared first and outlives
    // it.
    SyntaxColours colours;
    ASSERT_TRUE(colours.Set("comment", "bright red"));
    ASSERT_TRUE(colours.Set("keyword", "default"));
    Highlighter h;
    h.SetLanguage("c");
    h.SetColours(&colours);
    h.Update(buffer);
    EXPECT_TRUE(StyleAt(h, 0, 0).IsPlain());
    // Byte 11 is the second slash of "// c"; bright red is 1 + 8 = 9.
    EXPECT_EQ(StyleAt(h, 0, 11), (TextStyle{Red + 8, false}));
}

TEST_F(HighlighterTest, WindowOfStylesFollowsTheLinesAsked) {
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += i % 2 ? "// comment\n" : "int x;\n";
    Buffer buffer = MakeBuffer(text);
    Highlighter h;
    h.SetLanguage("c");
    h.Update(buffer);
    // A line outside the window last worked out, and one outside the window
    // named, still gets its styles.
    EXPECT_EQ(StyleAt(h, 1, 0, 10).colour, Cyan);
    EXPECT_EQ(h.LineStyles(299, 250, 299).size(), 1u);
    EXPECT_EQ(h.LineStyles(151, 0, 10).size(), 1u);
    EXPECT_TRUE(h.LineStyles(300, 0, 400).empty());  // below the text
}

TEST_F(HighlighterTest, ALongLineIsStyledInThePartAsked) {
    // One line of 12,000 bytes: a keyword at its start, a comment at its end.
    std::string line = "return f(" + std::string(12000, ' ') + "1); /* end */";
    Buffer buffer = MakeBuffer(line + "\nreturn 2;\n");
    Highlighter h;
    h.SetLanguage("c");
    h.Update(buffer);
    const uint32_t length = static_cast<uint32_t>(line.size());
    const uint32_t comment = length - 9;
    const std::vector<StyleRun>& start = h.LineStyles(0, 0, 1, 0, 100);
    ASSERT_FALSE(start.empty());
    EXPECT_EQ(start[0].start, 0u);
    EXPECT_EQ(start[0].end, 6u);
    EXPECT_EQ(start[0].style.colour, Magenta);
    EXPECT_LE(start.back().end, 100u) << "nothing beyond the part asked";
    // The part asked for reaches 50 bytes past the line's end; the last run must still stop at the
    // line's length.
    const std::vector<StyleRun>& end = h.LineStyles(0, 0, 1, length - 20, length + 50);
    ASSERT_FALSE(end.empty());
    EXPECT_EQ(end.back().start, comment);
    EXPECT_EQ(end.back().end, length);
    EXPECT_EQ(end.back().style.colour, Cyan);
    for (const StyleRun& run : end)
        EXPECT_GE(run.start, length - 20);
    // The short line beside it keeps its window styles.
    EXPECT_EQ(StyleAt(h, 1, 0, 1).colour, Magenta);
}

}  // namespace
