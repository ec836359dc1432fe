// Files come back from the text model byte for byte, and the lines the
// editor makes take the text's own line ends.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/LineEndCorpus.h"
#include "text/Buffer.h"
#include "text/Paragraph.h"
#include "TextTestSupport.h"

using texttest::Lines;
using texttest::ReadInto;
using texttest::Written;

namespace {

// A buffer as an editor buffer holds a file: one empty line, then the file.
Buffer Loaded(const std::string& bytes, int defaultLineEnd = LineEndLF) {
    Buffer buffer;
    buffer.SetDefaultLineEnd(defaultLineEnd);
    buffer.AppendParagraph(Paragraph());
    ReadInto(buffer, bytes);
    // Cleared last, because the steps above change the buffer; the corpus test relies on starting
    // from 0 to show that writing does not mark the text as modified.
    buffer.SetModified(0);
    return buffer;
}

}  // namespace

TEST(LineEndsTest, EveryFileOfTheCorpusIsWrittenBackAsItWasRead) {
    for (const corpus::File& file : corpus::LineEndFiles()) {
        SCOPED_TRACE(file.name);
        Buffer buffer = Loaded(file.bytes);
        EXPECT_TRUE(Written(buffer) == file.bytes);
        EXPECT_EQ(buffer.IsModified(), 0);

        // One character typed at the start of the middle line: exactly that
        // byte differs.
        unsigned line = 0;
        // The same place in two forms: the returned value is its byte offset in the file, and line
        // is its index in the buffer. The insertion below uses the index, the expected bytes use
        // the offset.
        size_t at = corpus::MiddleLineStart(file.bytes, line);
        buffer.InsertChar('Z', line, 0);
        std::string expected = file.bytes;
        expected.insert(at, "Z");
        EXPECT_TRUE(Written(buffer) == expected);
    }
}

TEST(LineEndsTest, LinesTheEditorMakesTakeTheTextsStyle) {
    struct Case {
        const char* name;
        std::string bytes;
        int defaultLineEnd;
        std::function<void(Buffer&)> change;
        std::string lines;
    };
    // In the expected strings each line is followed by its line end marker in brackets: 0 for
    // none, 1 for LF, 3 for CR LF. A split gives the new end to the head, while the tail keeps
    // what the line had: splitting "ef" in the mixed text gives e[3], from the first line, and
    // f[0].
    const Case cases[] = {
        {"a split in an LF text", "ab\ncd", LineEndCRLF, [](Buffer& b) { b.SplitParagraph(1, 1); }, "ab[1]c[1]d[0]"},
        {"a split in a CR LF text", "ab\r\ncd", LineEndLF, [](Buffer& b) { b.SplitParagraph(1, 1); }, "ab[3]c[3]d[0]"},
        {"the first terminated line decides in a mixed text", "ab\r\ncd\nef", LineEndLF,
         [](Buffer& b) { b.SplitParagraph(2, 1); }, "ab[3]cd[1]e[3]f[0]"},
        {"the tail keeps the old line end", "ab\ncd\r\nef", LineEndLF, [](Buffer& b) { b.SplitParagraph(1, 1); },
         "ab[1]c[1]d[3]ef[0]"},
        {"no terminated line yet: the default", "abc", LineEndCRLF, [](Buffer& b) { b.SplitParagraph(0, 1); },
         "a[3]bc[0]"},
        {"an empty text: the default", "", LineEndCRLF, [](Buffer& b) { b.SplitParagraph(0, 0); }, "[3][0]"},
        {"a join takes the lower line's end", "ab\ncd\r\nef", LineEndLF, [](Buffer& b) { b.JoinParagraph(0); },
         "abcd[3]ef[0]"},
        {"inserted lines keep their own", "ab\ncd", LineEndLF,
         [](Buffer& b) {
             // The inserted "1" follows the "a" and brings its CR LF. The "2" has no end of its
             // own, so it runs into the rest of the split line and takes that line's LF: "2b[1]".
             Buffer source = Loaded("1\r\n2");
             b.InsertBuffer(source, 0, 1);
         },
         "a1[3]2b[1]cd[0]"},
        {"all terminated lines restyled", "a\nb\r\nc", LineEndLF, [](Buffer& b) { b.SetLineEnds(LineEndCRLF); },
         "a[3]b[3]c[0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Where the text has a style of its own to follow, the split cases mostly pass the other
        // style as default, so wrongly using the default would show.
        Buffer buffer = Loaded(c.bytes, c.defaultLineEnd);
        c.change(buffer);
        EXPECT_EQ(Lines(buffer), c.lines);
    }
}

TEST(LineEndsTest, TheDefaultLineEndIsLfUnlessCrLfAndTravelsWithCopies) {
    Buffer buffer;
    EXPECT_EQ(buffer.GetDefaultLineEnd(), LineEndLF);
    EXPECT_EQ(buffer.GetNewLineEnd(), LineEndLF);
    // A value that is neither of the two line ends is stored as LF rather than kept or refused.
    buffer.SetDefaultLineEnd(7);
    EXPECT_EQ(buffer.GetDefaultLineEnd(), LineEndLF);
    buffer.SetDefaultLineEnd(LineEndCRLF);
    // Each buffer is made from the one before, with CR LF as the value to carry, since a lost
    // setting would fall back to LF. None of them holds a line, so GetNewLineEnd can only answer
    // with the default.
    Buffer copy(buffer);
    EXPECT_EQ(copy.GetNewLineEnd(), LineEndCRLF);
    Buffer moved(std::move(copy));
    EXPECT_EQ(moved.GetNewLineEnd(), LineEndCRLF);
    Buffer assigned;
    assigned = moved;
    EXPECT_EQ(assigned.GetDefaultLineEnd(), LineEndCRLF);
}
