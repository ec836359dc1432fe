#include "text/RegexSearch.h"

#include <gtest/gtest.h>

#include <string>

#include "TextTestSupport.h"

using texttest::MakeBuffer;

namespace {

// The first match as "[start,end)", "none", "complex" or "invalid".
std::string FirstMatch(const std::string& pattern, bool caseSensitive, const std::string& subject, size_t start = 0) {
    RegexSearch regex;
    std::string error;
    if (!regex.Compile(pattern, caseSensitive, error))
        return "invalid";
    switch (regex.Match(subject.data(), subject.size(), start)) {
    case RegexSearch::Result::Found:
        return "[" + std::to_string(regex.MatchStart()) + "," + std::to_string(regex.MatchEnd()) + ")";
    case RegexSearch::Result::TooComplex: return "complex";
    default: return "none";
    }
}

TEST(RegexSearchMatch, AnchorsClassesCaseAndBytes) {
    struct Case {
        const char* pattern;
        bool caseSensitive;
        const char* subject;
        size_t start;
        const char* expected;
    };
    static const Case cases[] = {
        // Anchors: the line's own start and end, whatever the start offset.
        {"^ab", true, "abab", 0, "[0,2)"},
        {"^ab", true, "abab", 1, "none"},
        {"ab$", true, "abab", 0, "[2,4)"},
        {"^$", true, "", 0, "[0,0)"},
        {"^$", true, "x", 0, "none"},
        {"\\bcat\\b", true, "concat cat", 0, "[7,10)"},
        {"(?<=x)y", true, "xy", 1, "[1,2)"},  // look-behind sees the line before the start
        // Classes, Unicode-aware.
        {"[0-9]+", true, "ab 1234 cd", 0, "[3,7)"},
        {"\\d{2}", true, "a1b22", 0, "[3,5)"},
        {"\\w+", true, "  h\xc3\xa9llo!", 0, "[2,8)"},
        {"[[:alpha:]]+", true, "12ab3", 0, "[2,4)"},
        {"[^a-z ]", true, "ab cD", 0, "[4,5)"},
        {"h.llo", true, "h\xc3\xa9llo", 0, "[0,6)"},  // . is one character, two bytes
        // Case: with the rule off, for every script.
        {"Needle", true, "a needle", 0, "none"},
        {"Needle", false, "a needle", 0, "[2,8)"},
        {"\xce\xa3\xce\x9f\xce\xa6\xce\x99\xce\x91", false, "x \xcf\x83\xce\xbf\xcf\x86\xce\xb9\xce\xb1", 0,
         "[2,12)"},  // ΣΟΦΙΑ finds σοφια
        {"\xce\xa3\xce\x9f\xce\xa6\xce\x99\xce\x91", true, "\xcf\x83\xce\xbf\xcf\x86\xce\xb9\xce\xb1", 0, "none"},
        {"\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82", false, "\xd0\x9f\xd0\xa0\xd0\x98\xd0\x92\xd0\x95\xd0\xa2!",
         0, "[0,12)"},                                // привет finds ПРИВЕТ
        {"\xd1\x88", false, "\xd0\xa8", 0, "[0,2)"},  // ш finds Ш: another lead byte
        {"ok", false, "O\xe2\x84\xaa", 0, "[0,4)"},   // k finds the Kelvin sign
        {"ab[0-9]Z", false, "xAB1z", 0, "[1,5)"},
        // Plain text at the start of a pattern is looked for first; it
        // must not be taken as required where it is not.
        {"KPN[A-Z]+", true, "KPFIRST KPNEEDLE", 0, "[8,16)"},
        {"KPN[A-Z]+", true, "KPNEEDLE", 1, "none"},
        {"abc", true, "ab", 0, "none"},
        {"ab|cd", true, "xcd", 0, "[1,3)"},
        {"abc?", true, "xab", 0, "[1,3)"},
        {"abc*", true, "xab", 0, "[1,3)"},
        {"abc{0,1}d", true, "abd", 0, "[0,3)"},
        {"x\xc3\xa9?", true, "x", 0, "[0,1)"},
        {"\xc3\xa9t\xc3\xa9", true, "l'\xc3\xa9t\xc3\xa9", 0, "[2,7)"},
        {"AbC d", false, "x aBc D", 0, "[2,7)"},
        {"ask", false, "A\xc5\xbfK", 0, "[0,4)"},  // s finds the long s caseless
        {"(?i)abc", true, "xABC", 0, "[1,4)"},     // case switched off inside the pattern
        {"x(?i)needle", true, "xNEEDLE", 0, "[0,7)"},
        {"\\Gab", true, "xab", 0, "none"},  // anchored at the start given
        {"\\Gab", true, "xab", 1, "[1,3)"},
        // Empty matches.
        {"x*", true, "abc", 0, "[0,0)"},
        {"x*", true, "abc", 3, "[3,3)"},
        {"x*", true, "abc", 4, "none"},
        // Bytes that are not UTF-8 never match and never stop the search.
        {"abc", true,
         "\xff\xfe"
         "abc",
         0, "[2,5)"},
        {"a.c", true,
         "a\xff"
         "c",
         0, "none"},
        {"\\x{ff}", true, "\xff", 0, "none"},
        {"\\x{ff}", true, "\xc3\xbf", 0, "[0,2)"},
        {"b+", true,
         "\xe2\x82"
         "bb\xc0\xaf",
         0, "[2,4)"},
        {".", true, "\xed\xa0\x80z", 0, "[3,4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " in " + c.subject);
        EXPECT_EQ(FirstMatch(c.pattern, c.caseSensitive, c.subject, c.start), c.expected);
    }
}

TEST(RegexSearchCompile, AnInvalidPatternGivesTheReasonAndTheOffset) {
    struct Case {
        const char* pattern;
        const char* error;
    };
    static const Case cases[] = {
        {"(abc", "Invalid pattern at 4: missing closing parenthesis."},
        {"ab[cd", "Invalid pattern at 5: missing terminating ] for character class."},
        {"*a", "Invalid pattern at 0: quantifier does not follow a repeatable item."},
        {"a{3,1}", "Invalid pattern at 5: numbers out of order in {} quantifier."},
        {"ab\xff", "Invalid pattern at 2: UTF-8 error: illegal byte (0xfe or 0xff)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        RegexSearch regex;
        std::string error;
        ASSERT_TRUE(regex.Compile("ok", true, error));
        EXPECT_FALSE(regex.Compile(c.pattern, true, error));
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(regex.IsCompiled()) << "the pattern before must not be used any more";
        EXPECT_EQ(regex.Match("ok", 2, 0), RegexSearch::Result::NotFound);
    }
}

TEST(RegexSearchCompile, TheCompiledPatternIsKeptUntilThePatternOrTheCaseRuleChanges) {
    RegexSearch regex;
    std::string error;
    ASSERT_TRUE(regex.Compile("a(b)", true, error));
    ASSERT_EQ(regex.Match("xab", 3, 0), RegexSearch::Result::Found);
    // The same pattern again keeps the match data: nothing was compiled.
    ASSERT_TRUE(regex.Compile("a(b)", true, error));
    EXPECT_EQ(regex.MatchStart(), 1u);
    EXPECT_EQ(regex.Match("xAB", 3, 0), RegexSearch::Result::NotFound);
    ASSERT_TRUE(regex.Compile("a(b)", false, error));
    EXPECT_EQ(regex.Match("xAB", 3, 0), RegexSearch::Result::Found);
}

TEST(RegexSearchMatch, CatastrophicBacktrackingStopsAtTheLimit) {
    const std::string line = std::string(40, 'a') + "!b";
    struct Case {
        const char* pattern;
        RegexSearch::Result onShortLine;  // "aab": quick either way
    };
    static const Case cases[] = {
        {"(a+)+$", RegexSearch::Result::NotFound},
        {"(a|aa)+$", RegexSearch::Result::NotFound},
        {"(a+)+b", RegexSearch::Result::Found},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        RegexSearch regex;
        std::string error;
        ASSERT_TRUE(regex.Compile(c.pattern, true, error));
        EXPECT_EQ(regex.Match(line.data(), line.size(), 0), RegexSearch::Result::TooComplex);
        EXPECT_EQ(regex.StopReason(), "pattern too complex");
        EXPECT_EQ(regex.Match("aab", 3, 0), c.onShortLine);
    }
}

TEST(RegexSearchReplacement, GroupsDollarsAndLiterals) {
    struct Case {
        const char* pattern;
        const char* subject;
        const char* replacement;
        const char* expected;
    };
    static const Case cases[] = {
        {"(\\w+)=(\\w+)", "key=value", "$2=$1", "value=key"},
        {"(\\w+)=(\\w+)", "key=value", "[$0]", "[key=value]"},
        {"(?<k>\\w+)=(?<v>\\w+)", "key=value", "${v}:${k}", "value:key"},
        {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "abcdefghij", "${10}$9$1", "jia"},
        {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "abcdefghij", "$10", "a0"},
        {"(a)", "a", "$$1 costs $$", "$1 costs $"},
        {"(a)", "a", "$2 ${2} ${x} ${} $x $", "$2 ${2} ${x} ${} $x $"},  // not groups here: literal
        {"(a)", "a", "${1", "${1"},
        {"(a)|(b)", "b", "<$1|$2>", "<|b>"},  // a group that took no part is empty
        {"x", "x", "\xce\xb1$0\xce\xb2", "\xce\xb1x\xce\xb2"},
        {"x", "x", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " -> " + c.replacement);
        RegexSearch regex;
        std::string error;
        ASSERT_TRUE(regex.Compile(c.pattern, true, error)) << error;
        const std::string subject = c.subject;
        ASSERT_EQ(regex.Match(subject.data(), subject.size(), 0), RegexSearch::Result::Found);
        std::string out = "<<";
        regex.AppendReplacement(c.replacement, subject.data(), out);
        EXPECT_EQ(out, std::string("<<") + c.expected);
    }
}

TEST(RegexSearchFind, FindsForwardLineByLineAndAsksTheCancelTest) {
    Buffer text = MakeBuffer("one\ntwo ab\n\nab three\n");
    RegexSearch regex;
    std::string error;
    ASSERT_TRUE(regex.Compile("ab|^$", true, error));
    struct Case {
        uint32_t line;
        uint32_t index;
        const char* expected;  // "line:start-end" or "none"
    };
    static const Case cases[] = {
        {0, 0, "1:4-6"}, {1, 4, "1:4-6"}, {1, 5, "2:0-0"},
        {2, 1, "3:0-2"}, {3, 1, "4:0-0"},  // the empty last line after the final line end
        {4, 1, "none"},  {9, 0, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + ":" + std::to_string(c.index));
        uint32_t found = 0;
        RegexSearch::Result result = regex.Find(text, c.line, c.index, nullptr, found);
        std::string got = result != RegexSearch::Result::Found
                              ? "none"
                              : std::to_string(found) + ":" + std::to_string(regex.MatchStart()) + "-" +
                                    std::to_string(regex.MatchEnd());
        EXPECT_EQ(got, c.expected);
    }

    // A long text: the cancel test is asked on the way and can end it.
    std::string many;
    for (int i = 0; i < 20000; ++i)
        many += "filler line\n";
    Buffer big = MakeBuffer(many + "the end\n");
    ASSERT_TRUE(regex.Compile("end", true, error));
    int asked = 0;
    uint32_t found = 0;
    EXPECT_EQ(regex.Find(
                  big, 0, 0, [&] { return ++asked == 3; }, found),
              RegexSearch::Result::Cancelled);
    EXPECT_EQ(asked, 3);
    asked = 0;
    EXPECT_EQ(regex.Find(
                  big, 0, 0, [&] { return ++asked < 0; }, found),
              RegexSearch::Result::Found);
    EXPECT_EQ(found, 20000u);
    EXPECT_GE(asked, 4);
}

TEST(RegexSearchCharacters, NextCharacterStepsOverOneSequenceOrOneBadByte) {
    struct Case {
        const char* text;
        size_t next;
    };
    static const Case cases[] = {
        {"ab", 1},
        {"\xc3\xa9x", 2},
        {"\xe2\x82\xac", 3},
        {"\xf0\x9f\x98\x80", 4},
        {"\xff"
         "a",
         1},
        {"\xe2\x82", 1},
        {"\xc0\xaf", 1},
        {"\xed\xa0\x80", 1},
        {"\xf4\x90\x80\x80", 1},
        {"\x80\x80", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        EXPECT_EQ(RegexSearch::NextCharacter(text.data(), text.size(), 0), c.next);
    }
}

}  // namespace
