/*
 * Checks a single line of text as a run of bytes with a separate line end marker: how it stores,
 * edits, searches, replaces and writes them, and how the console (OEM) and file (ANSI) tables
 * convert them. Most tests walk a table of cases, build a fresh line for each and compare the
 * bytes read back; written output goes through a temporary file first. The conversion tables are
 * shared by the whole process, so tests that depend on them hold a guard that rebuilds the
 * defaults before and after. The search is checked against fixed cases and then against a plain
 * search on random lines.
 */
#include "text/Paragraph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Exception.h"
#include "text/ByteStream.h"
#include "TextTestSupport.h"

using texttest::Random;
using texttest::TempFile;
using texttest::Text;

namespace {

// The length is passed along with the bytes, so the text does not depend on a terminating zero.
// The line end is a marker beside the text and never counts in its length.
Paragraph Make(const std::string& text, int lineEnd = LineEndNone) {
    Paragraph p;
    p.SetText(text.data(), static_cast<uint32_t>(text.size()));
    p.SetLineEnd(lineEnd);
    return p;
}

std::string WriteOut(const Paragraph& p, bool convert) {
    TempFile file;
    {
        // The inner block ends the stream's life before the file is read back. The stream collects
        // output in blocks, so a short line may not be in the file until then.
        OutputStream stream(file.Path());
        p.Write(stream, convert);
    }
    return file.Contents();
}

// Rebuilds the default tables when a test changed them.
struct DefaultTables {
    // Building on entry makes the test independent of what ran before it; building again in the
    // destructor restores the defaults even when a failed assertion leaves the test early.
    DefaultTables() { BuildCharTables(); }
    ~DefaultTables() { BuildCharTables(); }
};

}  // namespace

TEST(ParagraphTest, FreshParagraphOwnsNothingAndWritesNothing) {
    Paragraph p;
    EXPECT_EQ(p.GetLength(), 0u);
    EXPECT_EQ(p.GetCapacity(), 0u);
    EXPECT_EQ(p.Data(), nullptr);
    EXPECT_EQ(p.GetLineEnd(), 0);
    EXPECT_EQ(WriteOut(p, false), "");

    // The marker needs no storage: a line without any text still writes its terminator.
    p.SetLineEnd(LineEndCRLF);
    EXPECT_EQ(WriteOut(p, false), "\r\n");
    p.SetLineEnd(LineEndLF);
    EXPECT_EQ(WriteOut(p, false), "\n");
}

TEST(ParagraphTest, StorageIsExactFitAndNeverShrinks) {
    struct Case {
        const char* name;
        uint32_t reserve;  // Alloc before SetText; 0 for none
        const char* text;
        const char* insert;
        uint32_t position;
        const char* expected;
        uint32_t capacity;
    };
    // Capacity grows to exactly the new length and only when the room runs out: "abc" plus "de"
    // needs 5, so an unreserved line ends at 5, while one with 10 reserved stays at 10.
    static const Case cases[] = {
        {"append at the end grows exactly", 0, "abc", "de", 3, "abcde", 5},
        {"insert in the middle grows exactly", 0, "abc", "de", 1, "adebc", 5},
        {"insert at the start", 0, "abc", "x", 0, "xabc", 4},
        {"spare room is used, not grown", 10, "abc", "de", 1, "adebc", 10},
        {"filling the room exactly does not grow", 5, "abc", "de", 3, "abcde", 5},
        {"into an empty paragraph", 0, "", "xyz", 0, "xyz", 3},
        {"nothing inserted", 0, "abc", "", 2, "abc", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Paragraph p;
        // With 0 the call is left out, so SetText alone decides the first capacity.
        if (c.reserve > 0)
            p.Alloc(c.reserve);
        p.SetText(c.text, static_cast<uint32_t>(strlen(c.text)));
        // The result is the length of the whole line after the insertion, not the number of bytes
        // inserted.
        uint32_t length = p.InsertText(c.insert, static_cast<uint32_t>(strlen(c.insert)), c.position);
        EXPECT_EQ(Text(p), c.expected);
        EXPECT_EQ(length, strlen(c.expected));
        EXPECT_EQ(p.GetCapacity(), c.capacity);
    }

    Paragraph p = Make("abcdef");
    // Shorter text reuses the 6 bytes already held; only the 8 bytes set next force a larger
    // block.
    p.SetText("xy", 2);
    EXPECT_EQ(Text(p), "xy");
    EXPECT_EQ(p.GetCapacity(), 6u);
    p.SetText("abcdefgh", 8);
    EXPECT_EQ(p.GetCapacity(), 8u);
    // The arguments are a position and a count, and the result is the length that remains: taking
    // 5 bytes from position 2 of "abcdefgh" removes "cdefg" and leaves the 3 bytes "abh".
    EXPECT_EQ(p.DeleteText(2, 5), 3u);
    EXPECT_EQ(Text(p), "abh");
    EXPECT_EQ(p.GetCapacity(), 8u);
    // The steps give "bh", "bZh" and "bZh!", all within the 8 bytes already held.
    p.DeleteChar(0);
    p.InsertChar('Z', 1);
    p.AppendChar('!');
    EXPECT_EQ(Text(p), "bZh!");
    EXPECT_EQ(p.GetCapacity(), 8u);
}

TEST(ParagraphTest, InsertingItsOwnTextIsSafe) {
    // Growing and not growing, the source lies inside the line itself.
    Paragraph grown = Make("abc");
    // The line has no spare room, so it must grow from 3 to 6 bytes while its old storage is still
    // the source. Letting go of that storage before copying from it would lose the inserted text.
    grown.InsertText(grown.Data(), 3, 1);
    EXPECT_EQ(Text(grown), "aabcbc");

    Paragraph roomy;
    roomy.Alloc(20);
    roomy.SetText("abcd", 4);
    // Here the line stays in place, and opening a gap of 2 at the start moves the source bytes
    // "bc" themselves. Copying from the old address after the move would insert the wrong bytes.
    roomy.InsertText(roomy.Data() + 1, 2, 0);
    EXPECT_EQ(Text(roomy), "bcabcd");
    // Source and target overlap within one block, so the bytes have to be moved as an overlapping
    // range.
    roomy.SetText(roomy.Data() + 2, 3);
    EXPECT_EQ(Text(roomy), "abc");
}

TEST(ParagraphTest, CopiesKeepTheLineEndRangesDoNot) {
    Paragraph source = Make("hello", LineEndCRLF);
    Paragraph copy(source);
    EXPECT_EQ(Text(copy), "hello");
    EXPECT_EQ(copy.GetLineEnd(), LineEndCRLF);
    EXPECT_EQ(copy.GetCapacity(), 5u);
    // The copy has storage of its own, so editing one line cannot change the other.
    EXPECT_NE(copy.Data(), source.Data());

    Paragraph assigned = Make("x", LineEndLF);
    assigned = source;
    EXPECT_EQ(Text(assigned), "hello");
    EXPECT_EQ(assigned.GetLineEnd(), LineEndCRLF);
    // Assigning a line to itself must not release the text before it is copied.
    assigned = assigned;
    EXPECT_EQ(Text(assigned), "hello");

    struct Case {
        uint32_t first, last;
        const char* expected;
    };
    // Both bounds are inclusive, so 1..3 gives three bytes. A range whose end lies before its
    // start is empty. For 0..UINT32_MAX the count last - first + 1 wraps to 0 in 32 bits, and the
    // result is empty too, not the whole line.
    static const Case cases[] = {
        {0, 4, "hello"}, {1, 3, "ell"}, {4, 4, "o"}, {2, 1, ""}, {0, UINT32_MAX, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        // The target starts with longer text and a line end so that leftovers would show. Unlike
        // SetText, CopyRange does not keep the larger storage: the capacity must match the copied
        // range.
        Paragraph range = Make("old text", LineEndCRLF);
        source.CopyRange(range, c.first, c.last);
        EXPECT_EQ(Text(range), c.expected);
        EXPECT_EQ(range.GetLineEnd(), 0);
        EXPECT_EQ(range.GetCapacity(), strlen(c.expected));
    }

    Paragraph self = Make("abcdef", LineEndCRLF);
    // Source and target are the same line, so the range has to be taken before the old text is
    // given up.
    self.CopyRange(self, 1, 3);
    EXPECT_EQ(Text(self), "bcd");
    EXPECT_EQ(self.GetLineEnd(), 0);

    Paragraph moved(std::move(copy));
    EXPECT_EQ(Text(moved), "hello");
    // Moving hands the text over and leaves the source as an empty line.
    EXPECT_EQ(copy.GetLength(), 0u);
}

TEST(ParagraphTest, LineEndMarkers) {
    struct Case {
        int set, expected;
    };
    // Only 0 and 3 are kept as they are; every other value here, even a negative one, becomes the
    // LF marker 1.
    static const Case cases[] = {{0, 0}, {1, 1}, {3, 3}, {2, 1}, {4, 1}, {-1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        Paragraph p;
        p.SetLineEnd(c.set);
        EXPECT_EQ(p.GetLineEnd(), c.expected);
    }
    Paragraph p = Make("ab", LineEndLF);
    // Free drops the line end together with the storage, so the line writes nothing afterwards.
    p.Free();
    EXPECT_EQ(p.GetLineEnd(), 0);
    EXPECT_EQ(p.GetCapacity(), 0u);
}

TEST(ParagraphTest, Find) {
    struct Case {
        const char* text;
        const char* pattern;
        uint32_t start;
        bool forward;
        bool caseSensitive;
        bool found;
        uint32_t at;
    };
    // Forward, start is the first position tried. Backward, it bounds the end of the match: in
    // "abcabc" from 5, the match at 3 would end at 6 and is passed over for the one at 0.
    static const Case cases[] = {
        {"abcabc", "abc", 0, true, true, true, 0},
        {"abcabc", "abc", 1, true, true, true, 3},
        {"abcabc", "abc", 3, true, true, true, 3},   // start = length - m still matches
        {"abcabc", "abc", 4, true, true, false, 0},  // start = length - m + 1
        {"abcabc", "abd", 0, true, true, false, 0},
        {"abcabc", "abc", 6, false, true, true, 3},
        {"abcabc", "abc", 5, false, true, true, 0},   // a match must end at or before start
        {"abcabc", "abc", 3, false, true, true, 0},   // start = m: only position 0
        {"abcabc", "abc", 2, false, true, false, 0},  // start < m
        {"Hello WORLD", "world", 0, true, false, true, 6},
        {"Hello WORLD", "world", 0, true, true, false, 0},
        {"\x82t\x82", "\x90", 0, true, false, false, 0},  // accented letters are not folded
        {"x[Y]", "[y]", 0, true, false, true, 1},
        {"", "a", 0, true, false, false, 0},
        {"abc", "c", 99, false, true, true, 2},  // backward from beyond the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.pattern + " from " + std::to_string(c.start));
        Paragraph p = Make(c.text);
        uint32_t found = 12345;
        EXPECT_EQ(p.Find(c.pattern, static_cast<uint32_t>(strlen(c.pattern)), c.start, c.forward, c.caseSensitive,
                         found),
                  c.found);
        // A failed search must leave the caller's variable alone, so the value set beforehand has
        // to survive; the position in the table counts only for a hit.
        EXPECT_EQ(found, c.found ? c.at : 12345u);
    }
}

TEST(ParagraphTest, CompareBytesFoldsOnlyAsciiLetters) {
    struct Case {
        const char* a;
        const char* b;
        bool caseSensitive;
        bool equal;
    };
    // The characters @ and [ stand directly before and after the capitals, ` and { around the
    // small letters, so a range test that is off by one would fold them.
    static const Case cases[] = {
        {"AbC", "aBc", false, true},
        {"AbC", "aBc", true, false},
        {"abc", "abc", true, true},
        {"\x84", "\x8e", false, false},  // a with diaeresis and its capital
        {"@[`{", "@[`{", false, true},
        // 0x5B and 0x7B differ by the case bit but are no letters.
        {"[", "{", false, false},
        {"@", "`", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        // One length serves both strings, so the two strings of a case must be equally long.
        EXPECT_EQ(CompareBytes(c.a, c.b, static_cast<uint32_t>(strlen(c.a)), c.caseSensitive) == 0, c.equal);
    }
    // With a length of 0 nothing is compared, and even different strings count as equal.
    EXPECT_EQ(CompareBytes("x", "y", 0, true), 0);
}

TEST(ParagraphTest, ReplaceAll) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* replacement;
        uint32_t start;
        bool forward;
        const char* expected;
    };
    // In the second case the search starts at "b", so the dash at 1 stays and only the one at 3
    // goes: "a-bc". In "aaa" each of the three letters is doubled once, giving six; searching the
    // replacement again would never end.
    static const Case cases[] = {
        {"a-b-c", "-", "+", 0, true, "a+b+c"},  {"a-b-c", "-", "", 2, true, "a-bc"},
        {"aaa", "a", "aa", 0, true, "aaaaaa"},  // never rescans its own replacement
        {"xAx", "a", "bb", 0, true, "xbbx"},    {"a-b-c", "-", "+", 5, false, "a+b+c"},
        {"aaa", "a", "aa", 3, false, "aaaaaa"},  // backward, too, ends
        {"abc", "", "x", 0, true, "abc"},        // an empty pattern replaces nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + c.pattern + " -> " + c.replacement);
        Paragraph p = Make(c.text);
        // The last argument turns case sensitivity off, which is why "a" also replaces the "A" in
        // "xAx".
        p.ReplaceAll(c.pattern, static_cast<uint32_t>(strlen(c.pattern)), c.replacement,
                     static_cast<uint32_t>(strlen(c.replacement)), c.start, c.forward, false);
        EXPECT_EQ(Text(p), c.expected);
    }
}

TEST(ParagraphTest, WriteConvertsTheTextNotTheTerminator) {
    // The expected bytes hold only for the default pages, so the tables are rebuilt before the
    // first conversion.
    DefaultTables tables;
    Paragraph p = Make("caf\x82\t\x84", LineEndCRLF);  // OEM e-acute, tab, a-diaeresis
    EXPECT_EQ(WriteOut(p, false), "caf\x82\t\x84\r\n");
    EXPECT_EQ(WriteOut(p, true), "caf\xe9\t\xe4\r\n");
    p.SetLineEnd(LineEndLF);
    EXPECT_EQ(WriteOut(p, true), "caf\xe9\t\xe4\n");
    // A CR inside the line is text, converted as any byte is.
    Paragraph cr = Make("a\rb", LineEndCRLF);
    EXPECT_EQ(WriteOut(cr, true), "a\rb\r\n");

    // Longer than the pieces the conversion works in.
    Paragraph longLine = Make(std::string(10001, '\x82'), LineEndCRLF);
    // Comparing the whole output catches a byte lost, doubled or left unconverted where two pieces
    // meet.
    EXPECT_TRUE(WriteOut(longLine, true) == std::string(10001, '\xe9') + "\r\n");
}

TEST(ParagraphTest, WriteToAFailingStreamRaises) {
    // A line larger than the stream's block reaches the device inside Write.
    std::string big(OutputStream::BlockSize + 10, 'x');
    Paragraph p = Make(big, LineEndLF);
    // On Linux this device opens normally but fails every write for lack of space, so the error
    // comes from writing and not from opening.
    OutputStream stream(std::string("/dev/full"));
    ASSERT_TRUE(stream.IsOpen());
    try {
        p.Write(stream, false);
        FAIL() << "no error";
    } catch (const FileException& e) {
        // The text names the operation that failed, so the error must be raised by Write itself
        // and not later when the stream is closed.
        EXPECT_EQ(e.GetText(), "Paragraph::Write");
    }
}

TEST(ParagraphTest, AllocBeyondTheLimitRaises) {
    Paragraph p = Make("keep");
    try {
        p.Alloc(1u << 30);
        FAIL() << "no error";
    } catch (const MemoryException& e) {
        EXPECT_EQ(e.GetText(), "Paragraph::Alloc");
    }
    // The old text does not survive a failed Alloc: the line is empty afterwards, not still
    // "keep".
    EXPECT_EQ(p.GetLength(), 0u);
    // Asking for no room leaves the line without storage, with a null data pointer as in a fresh
    // one.
    p.Alloc(0);
    EXPECT_EQ(p.Data(), nullptr);
    EXPECT_EQ(p.GetCapacity(), 0u);
}

TEST(CharTablesTest, DefaultPages) {
    DefaultTables tables;
    struct Case {
        unsigned char ansi;
        unsigned char oem;
    };
    // File to console: 127..144 and 147..159 kept, the rest converted.
    static const Case toOem[] = {
        {127, 127},   {128, 128},   {144, 144},   {147, 147},  {150, 150},   {159, 159},
        {126, 126},   {145, '\''},  {146, '\''},  {160, 0xff}, {0xe9, 0x82}, {0xc4, 0x8e},
        {'\t', '\t'}, {'\n', '\n'}, {'\r', '\r'}, {'A', 'A'},  {0xc0, 0xc0},  // no single-byte fit: kept
    };
    for (const Case& c : toOem) {
        SCOPED_TRACE(int(c.ansi));
        char b = static_cast<char>(c.ansi);
        // The conversion works in place and returns the number of bytes it handled.
        EXPECT_EQ(AnsiToOem(&b, 1), 1u);
        EXPECT_EQ(static_cast<unsigned char>(b), c.oem);
    }
    // The way back needs its own table because the first mapping is not one to one: 0x82 is kept
    // as it is and 0xe9 also becomes 0x82, yet 0x82 turns back only into 0xe9.
    static const Case toAnsi[] = {
        {0xe9, 0x82}, {0xe4, 0x84}, {0xc4, 0x8e}, {0xa0, 0xff}, {'x', 'x'}, {'\n', '\n'},
    };
    for (const Case& c : toAnsi) {
        SCOPED_TRACE(int(c.oem));
        EXPECT_EQ(static_cast<unsigned char>(OemToAnsi(static_cast<char>(c.oem))), c.ansi);
    }
    char run[] = "\xe9t\xe9";
    // Only 2 of the 3 bytes are passed, so the last 0xe9 must stay as it was.
    AnsiToOem(run, 2);
    EXPECT_EQ(std::string(run), "\x82t\xe9");
}

TEST(CharTablesTest, OtherAndUnknownPages) {
    DefaultTables tables;
    // The console page comes first, the file page second.
    BuildCharTables(866, 1251);  // Cyrillic: capital A is 0xC0 in the file page, 0x80 on the console
    char b = static_cast<char>(0xc0);
    AnsiToOem(&b, 1);
    EXPECT_EQ(static_cast<unsigned char>(b), 0x80);
    EXPECT_EQ(static_cast<unsigned char>(OemToAnsi(static_cast<char>(0x80))), 0xc0);

    // The Cyrillic tables are still in force here, so getting the default mapping back shows that
    // unknown pages cause a rebuild and do not just leave the tables alone.
    BuildCharTables(123456, -5);  // both unknown: the defaults
    b = static_cast<char>(0xe9);
    AnsiToOem(&b, 1);
    EXPECT_EQ(static_cast<unsigned char>(b), 0x82);
    EXPECT_EQ(static_cast<unsigned char>(OemToAnsi(static_cast<char>(0x82))), 0xe9);
}

namespace {

bool SameByte(char a, char b, bool caseSensitive) {
    // Adding 32 turns a capital into its small letter, 'A' (65) into 'a' (97). All other bytes,
    // accented letters included, pass unchanged.
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return caseSensitive ? a == b : fold(a) == fold(b);
}

// Every candidate tried in order, as the rules describe the search.
bool FindStepByStep(const std::string& line, const std::string& pattern, uint32_t start, bool forward,
                    bool caseSensitive, uint32_t& found) {
    const uint32_t m = static_cast<uint32_t>(pattern.size());
    const uint32_t length = static_cast<uint32_t>(line.size());
    // Reads m bytes from p without a bounds check, so both loops below may only offer positions
    // where p + m stays within the line.
    auto matchesAt = [&](uint32_t p) {
        for (uint32_t i = 0; i < m; ++i)
            if (!SameByte(line[p + i], pattern[i], caseSensitive))
                return false;
        return true;
    };
    if (forward) {
        if (start + m > length)
            return false;
        for (uint32_t p = start; p + m <= length; ++p)
            if (matchesAt(p))
                return found = p, true;
        return false;
    }
    if (start < m)
        return false;
    // The test lowers p before the body runs, so the first candidate is start - m and the last is
    // 0, with no unsigned wrap. With start 5 and m 3, p begins at 3 and the positions tried are 2,
    // 1 and 0. This stays inside the line only if start is not beyond its end.
    for (uint32_t p = start - m + 1; p-- > 0;)
        if (matchesAt(p))
            return found = p, true;
    return false;
}

}  // namespace

TEST(ParagraphTest, LineSearchAgreesWithTryingEveryCandidate) {
    Random random{77};
    // Few letters, in both cases, and patterns of one to three bytes make hits and near misses
    // frequent. The size less one keeps the terminating zero out of the choice.
    const char alphabet[] = "aAbB\x82\x90 \t";
    for (int round = 0; round < 3000; ++round) {
        std::string line;
        for (uint32_t n = random(40); n > 0; --n)
            line += alphabet[random(sizeof alphabet - 1)];
        std::string pattern;
        for (uint32_t n = 1 + random(3); n > 0; --n)
            pattern += alphabet[random(sizeof alphabet - 1)];
        Paragraph paragraph;
        paragraph.SetText(line.data(), static_cast<uint32_t>(line.size()));
        const uint32_t start = random(static_cast<uint32_t>(line.size()) + 2);
        for (bool forward : {true, false}) {
            for (bool caseSensitive : {true, false}) {
                // The step by step search would read past the line from such a start; the fixed
                // cases cover a backward search from beyond the end.
                if (!forward && start > line.size())
                    continue;
                uint32_t expected = 12345;
                uint32_t found = 12345;
                bool expectFound = FindStepByStep(line, pattern, start, forward, caseSensitive, expected);
                ASSERT_EQ(paragraph.Find(pattern.data(), static_cast<uint32_t>(pattern.size()), start, forward,
                                         caseSensitive, found),
                          expectFound)
                    << "\"" << line << "\" \"" << pattern << "\" from " << start << " forward " << forward << " case "
                    << caseSensitive;
                // Both variables begin with the same value, so this also checks that a failed
                // search did not write a position.
                ASSERT_EQ(found, expected);
            }
        }
    }
}
