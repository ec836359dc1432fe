/*
 * Exercises the text buffer: reading bytes into lines and writing them back, editing, searching,
 * copying and dumping to disk. Most tests are tables whose cases each run on a fresh buffer and
 * are compared with a string that shows every line followed by its line end in brackets: 0 for
 * none, 1 for LF, 3 for CR LF. Lines that were read have no paragraph record until one is asked
 * for, so tests look with Peeked before they call Lines, which asks for them. The dump tests work
 * in a scratch directory, and put back the current directory or environment variable they change.
 */
#include "text/Buffer.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Exception.h"
#include "platform/MappedFile.h"
#include "text/ByteStream.h"
#include "TextTestSupport.h"
#include "support/ScratchDirectory.h"

using texttest::Lines;
using texttest::MakeBuffer;
using texttest::Random;
using texttest::ReadInto;
using texttest::TempFile;
using texttest::Text;
using texttest::Written;

namespace {

// What reading `bytes` must give, built the plain way: each LF ends a line,
// with the CR right before it as part of its line end.
std::string ExpectedLines(const Buffer& start, const std::string& bytes) {
    std::string lines = Lines(start);
    if (bytes.empty())
        return lines;
    // The last line of `start` goes on with the bytes.
    std::string line;
    if (!start.IsEmpty()) {
        line = Text(start.GetParagraph(start.GetCount() - 1));
        // Cuts the open last line off again so that it can grow: for a start of "head" this leaves
        // `lines` empty and `line` as "head". The search includes "[0]", so the last line of
        // `start` must have no line end.
        lines.erase(lines.rfind(line + "[0]"));
    }
    for (char c : bytes) {
        if (c != '\n') {
            line += c;
            continue;
        }
        // Only the one CR next to the LF belongs to the line end: "a\r\r\n" gives "a\r[3]".
        // Because `line` may begin with text from `start`, a CR that ended that text pairs with an
        // LF that comes first in the bytes.
        const bool crlf = !line.empty() && line.back() == '\r';
        if (crlf)
            line.pop_back();
        lines += line + (crlf ? "[3]" : "[1]");
        line.clear();
    }
    return lines + line + "[0]";
}

// Reads `bytes` from a pipe fed in uneven pieces.
void ReadThroughPipe(Buffer& buffer, const std::string& bytes) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The writing needs its own thread: a pipe holds a limited amount, so writing everything
    // before the first read would block for good. Closing the write end when done is what lets
    // Read see the end of the input.
    std::thread writer([&] {
        size_t done = 0;
        // The pieces grow as 1, 4, 13, 40, 121 and so on, and the remainder keeps them at 100003
        // bytes or fewer. Their edges thus fall at irregular places in the lines.
        for (size_t piece = 1; done < bytes.size(); piece = piece * 3 % 100003 + 1) {
            ssize_t n = ::write(fds[1], bytes.data() + done, std::min(piece, bytes.size() - done));
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        ::close(fds[1]);
    });
    InputStream stream(fds[0]);
    buffer.Read(stream);
    writer.join();
    ::close(fds[0]);
}

// Lines in the format of Lines, looked at without asking for any line's
// paragraph: lines read keep no record until they are asked for.
std::string Peeked(const Buffer& buffer) {
    std::string out;
    for (uint32_t i = 0; i < buffer.GetCount(); ++i)
        out += std::string(buffer.GetLineText(i)) + "[" + std::to_string(buffer.GetLineEnd(i)) + "]";
    return out;
}

// The bytes that lines in the format of Lines are written as.
std::string BytesOf(const std::string& lines) {
    std::string out;
    // Takes one "text[d]" at a time: `open` is the bracket, the digit follows it, and open + 3 is
    // where the next line starts. "two[3]" gives "two\r\n", and "[0]" adds nothing. The text of a
    // line must not contain a '[' itself.
    for (size_t at = 0; at < lines.size();) {
        const size_t open = lines.find('[', at);
        out.append(lines, at, open - at);
        const char end = lines[open + 1];
        out += end == '3' ? "\r\n" : end == '1' ? "\n" : "";
        at = open + 3;
    }
    return out;
}

// Makes a single line to put into a buffer. Without a second argument it has no line end, like the
// last line of a text that does not end in a newline.
Paragraph Line(const std::string& text, int lineEnd = LineEndNone) {
    Paragraph p;
    p.SetText(text.data(), static_cast<uint32_t>(text.size()));
    p.SetLineEnd(lineEnd);
    return p;
}

}  // namespace

TEST(BufferTest, ReadKeepsEveryLineEndAndEveryCarriageReturn) {
    struct Case {
        const char* name;
        bool startWithEmptyLine;  // an editor buffer's single empty line
        std::string bytes;
        std::string lines;
        std::string writtenBack;
        // What IsModified gives after the read: 0 if there were no bytes to add, else 1.
        int modified;
    };
    // An empty file adds no line, so a buffer without lines stays without any, while one that
    // began with an empty line still shows "[0]". A text that ends in a newline has an empty line
    // after it: "abc\n" is "abc[1][0]". The row with the NUL byte gives its lengths, 5 and 10,
    // because a string made from the literal alone would end at the NUL.
    static const Case cases[] = {
        {"CR LF", true, "a\r\nb", "a[3]b[0]", "a\r\nb", 1},
        {"final newline", true, "abc\n", "abc[1][0]", "abc\n", 1},
        {"empty file", true, "", "[0]", "", 0},
        {"empty file, empty buffer", false, "", "", "", 0},
        {"only carriage returns", false, "\r\r\r", "\r\r\r[0]", "\r\r\r", 1},
        {"a lone CR is a character", true, "a\rb", "a\rb[0]", "a\rb", 1},
        {"CR as separator", true, "a\rb\rc\r", "a\rb\rc\r[0]", "a\rb\rc\r", 1},
        {"CR CR LF", true, "a\r\r\nb", "a\r[3]b[0]", "a\r\r\nb", 1},
        {"LF CR", true, "a\n\rb", "a[1]\rb[0]", "a\n\rb", 1},
        {"newline only", false, "\n", "[1][0]", "\n", 1},
        {"empty lines, mixed", true, "\n\r\n\n", "[1][3][1][0]", "\n\r\n\n", 1},
        {"NUL and tab bytes", true, std::string("a\0\tb\n", 5), std::string("a\0\tb[1][0]", 10),
         std::string("a\0\tb\n", 5), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer buffer;
        if (c.startWithEmptyLine) {
            buffer.AppendParagraph(Paragraph());
            // Clears the flag after the setup, so that it tells of the read alone.
            buffer.SetModified(0);
        }
        ReadInto(buffer, c.bytes);
        EXPECT_EQ(Lines(buffer), c.lines);
        EXPECT_EQ(buffer.IsModified(), c.modified);
        EXPECT_EQ(Written(buffer), c.writtenBack);
    }
}

TEST(BufferTest, ReadAppendsToWhatTheBufferHolds) {
    struct Case {
        const char* name;
        std::function<void(Buffer&)> setUp;
        std::string bytes;
        std::string lines;
    };
    // The bytes go on in the last line, even if that line already has a line end: "x[1]" and "y"
    // give "xy[1]", with the marker still at the end. A CR left as text by one read becomes part
    // of a CR LF when the next read starts with the LF, so "b\r" and "\nc" give "b[3]c[0]".
    const Case cases[] = {
        {"continues an unterminated line", [](Buffer& b) { b.AppendText("one\ntwo", 7); }, "three\nfour",
         "one[1]twothree[1]four[0]"},
        {"a terminated last line keeps its marker at the end",
         [](Buffer& b) { b.AppendParagraph(Line("x", LineEndLF)); }, "y", "xy[1]"},
        {"an empty last line with spare room",
         [](Buffer& b) {
             // Added and deleted again, the six bytes leave a line that is empty but has held
             // text, unlike a new one.
             b.AppendText("abcdef", 6);
             b.GetParagraph(0).DeleteText(0, 6);
         },
         "new\nline", "new[1]line[0]"},
        {"twice", [](Buffer& b) { ReadInto(b, "a\nb"); }, "c\nd\n", "a[1]bc[1]d[1][0]"},
        {"a CR that ended the text and the LF that starts the read", [](Buffer& b) { ReadInto(b, "a\nb\r"); }, "\nc",
         "a[1]b[3]c[0]"},
        {"after deletions left records to reuse",
         [](Buffer& b) {
             // Forty appended lines make 41 with the empty one at the end. Deleting from the front
             // until one is left keeps that empty line, which the read then continues with "p".
             for (int i = 0; i < 40; ++i)
                 b.AppendText("gone\n", 5);
             while (b.GetCount() > 1)
                 b.DeleteParagraph(0);
         },
         "p\nq\nr\ns", "p[1]q[1]r[1]s[0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer buffer;
        c.setUp(buffer);
        ReadInto(buffer, c.bytes);
        // Peeked has to come first: once Lines has asked for every paragraph, the lines are no
        // longer in the state the read left them in.
        EXPECT_EQ(Peeked(buffer), c.lines);
        EXPECT_EQ(Lines(buffer), c.lines);
    }
}

TEST(BufferTest, ReadOfLargeInputsAcrossBlocks) {
    // Lines of every length up to a few thousand bytes, CR LF, LF and lone
    // CRs mixed,
    // a line of several blocks in the middle and one at the end: the block
    // boundaries fall inside lines, inside CR LF pairs and between them.
    std::string bytes;
    // 7919 and 1500 share no factor, so the 3000 rounds give each length from 0 to 1499 twice, in
    // a scattered order: 0, 419, 838, 1257, 176.
    for (int i = 0; i < 3000; ++i) {
        bytes.append(static_cast<size_t>((i * 7919) % 1500), static_cast<char>('a' + i % 26));
        // Lone CRs inside lines, and CRs before the line end's own.
        if (i % 7 == 0)
            bytes += i % 2 == 0 ? "\rx" : "\r";
        // The CR added above can meet this line end. For i = 7 the "\r" and the "\n" become a CR
        // LF, and for i = 21 the bytes are "\r\r\n", of which the first CR stays in the text.
        bytes += (i % 3 == 0) ? "\r\n" : "\n";
    }
    bytes.append(3 << 20, 'L');
    bytes += "\r\nafter the long line\n";
    for (int i = 0; i < 500; ++i)
        bytes += "short " + std::to_string(i) + "\r\n";
    bytes.append(5 << 20, 'E');

    // A file is read into one block of its size; a pipe, whose size is not
    // known, in blocks that lines in progress move between.
    struct Case {
        const char* name;
        bool startWithLine;
        bool throughPipe;
    };
    static const Case cases[] = {
        {"file into an empty buffer", false, false},
        {"file after existing text", true, false},
        {"pipe into an empty buffer", false, true},
        {"pipe after existing text", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer start;
        if (c.startWithLine)
            start.AppendText("head", 4);
        // The read goes into a copy, because ExpectedLines needs `start` as it was.
        Buffer buffer(start);
        if (c.throughPipe)
            ReadThroughPipe(buffer, bytes);
        else
            ReadInto(buffer, bytes);
        // Written back, the bytes are those read, before any line and
        // after every line was asked for.
        const std::string expected = ExpectedLines(start, bytes);
        // With EXPECT_TRUE a failure does not print the two texts, which are over ten million
        // bytes each.
        EXPECT_TRUE(Written(buffer) == (c.startWithLine ? "head" + bytes : bytes));
        EXPECT_TRUE(Peeked(buffer) == expected);
        EXPECT_TRUE(Lines(buffer) == expected);
        // The 3000 mixed lines, the long one, the one after it, the 500 short ones and the
        // unterminated end. "head" adds no line, as the first line read continues it.
        EXPECT_EQ(buffer.GetCount(), 3000u + 1 + 1 + 500 + 1);
        EXPECT_EQ(buffer.GetParagraph(buffer.GetCount() - 1).GetLength(), 5u << 20);
        EXPECT_TRUE(Written(buffer) == (c.startWithLine ? "head" + bytes : bytes));
    }
}

TEST(BufferTest, ReadOfALargeFileFromItsMapping) {
    // A large file is mapped and its line feeds are found by several cores
    // at once: wherever the parts' edges fall (inside lines, CR LF pairs,
    // runs of empty lines), the lines are those a plain read gives.
    auto randomLines = [] {
        std::string bytes;
        Random random{7};
        while (bytes.size() < (5u << 20)) {
            bytes.append(random(200), static_cast<char>('a' + random(26)));
            // 0 adds a lone CR, which ends no line, so the next run of letters goes on in the same
            // one. 1 to 3 add CR LF and higher numbers LF.
            const uint32_t end = random(10);
            bytes += end == 0 ? "\r" : end < 4 ? "\r\n" : "\n";
        }
        return bytes;
    };
    auto blockLines = [] {
        // Each line feed the last byte of a 64-byte stretch.
        std::string bytes;
        while (bytes.size() < (5u << 20))
            bytes += std::string(63, 'b') + "\n";
        return bytes;
    };
    auto longBetweenShort = [] {
        std::string bytes;
        for (int i = 0; bytes.size() < (1u << 20); ++i)
            bytes += "short " + std::to_string(i) + "\n";
        // This one line takes up 3 of the 5 MiB, so a part of the search can lie wholly inside it
        // and find no line feed at all.
        bytes.append(3u << 20, 'L');
        bytes += "\r\n";
        for (int i = 0; bytes.size() < (5u << 20); ++i)
            bytes += "after " + std::to_string(i) + "\r\n";
        // The CR at the very end has no LF after it and must stay in the text of the last line.
        return bytes + "no line end\r";
    };
    struct Case {
        const char* name;
        std::function<std::string()> make;
        bool mapped;  // a text that starts with a very long line is read
    };
    const Case cases[] = {
        {"only line feeds", [] { return std::string((4u << 20) + 100, '\n'); }, true},
        {"random lines, LF, CR LF and lone CR", randomLines, true},
        {"one line without a line end", [] { return std::string(5u << 20, 'x'); }, false},
        {"line feeds at the ends of 64-byte stretches", blockLines, true},
        {"a long line between short ones", longBetweenShort, true},
    };
    // Without file leases every text is read, which must give the same.
    bool leases = false;
    {
        TempFile probe(std::string(5u << 20, '\n'));
        InputStream stream(probe.Path());
        size_t size = 0;
        // A null result means that no mapping could be had here, and the checks for one below are
        // then left out. A mapping that was made belongs to the caller, who has to unmap it.
        if (char* bytes = stream.MapRest(size)) {
            leases = true;
            mapped_file::Unmap(bytes);
        }
    }
    for (const Case& c : cases) {
        const std::string bytes = c.make();
        for (bool afterText : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (afterText ? ", after existing text" : ""));
            Buffer buffer;
            if (afterText)
                buffer.AppendText("head", 4);
            TempFile file(bytes);
            InputStream stream(file.Path());
            buffer.Read(stream);
            if (!afterText && leases) {
                EXPECT_EQ(mapped_file::IsShared(buffer.GetLineText(0).data()), c.mapped);
            }
            // Line by line against the bytes, the plain way (too many lines
            // for the bracket format).
            const std::string whole = afterText ? "head" + bytes : bytes;
            uint32_t line = 0;
            size_t mismatches = 0;
            // Walks the text from one LF to the next and moves a CR right before the LF into the
            // line end. The stretch after the last LF is compared too, even when it is empty,
            // since "a\n" makes two lines. The loop leaves `line` at the number of the last line,
            // which is why the count must be one more.
            for (size_t at = 0;; ++line) {
                const size_t lf = whole.find('\n', at);
                size_t end = lf == std::string::npos ? whole.size() : lf;
                int lineEnd = lf == std::string::npos ? LineEndNone : LineEndLF;
                if (lineEnd == LineEndLF && end > at && whole[end - 1] == '\r') {
                    --end;
                    lineEnd = LineEndCRLF;
                }
                // The count is tested first, so a buffer with too few lines adds mismatches and is
                // not asked for lines it does not have.
                if (line >= buffer.GetCount() ||
                    buffer.GetLineText(line) != std::string_view(whole).substr(at, end - at) ||
                    buffer.GetLineEnd(line) != lineEnd)
                    ++mismatches;
                if (lf == std::string::npos)
                    break;
                at = lf + 1;
            }
            EXPECT_EQ(mismatches, 0u);
            EXPECT_EQ(buffer.GetCount(), line + 1);
            EXPECT_TRUE(Written(buffer) == whole);
            // Limits the unused room in the line array to half the number of lines plus ten: a
            // text of one line may have a capacity of at most 11.
            EXPECT_LE(buffer.GetCapacity(), buffer.GetCount() + buffer.GetCount() / 2 + 10);
        }
    }
}

TEST(BufferTest, LinesNotYetAskedForStayWholeAroundEdits) {
    // A line read and not asked for finds its end from the line after it:
    // each edit beside such lines must leave them as they were.
    const std::string bytes = "one\ntwo\r\n\nfour\nfive\r\nsix";
    struct Case {
        const char* name;
        std::function<void(Buffer&)> edit;
        std::string lines;
    };
    // The lines are numbered from 0, "one", to 5, "six", with the empty line at 2. A join keeps
    // the line end of the second line, so "one[1]" and "two[3]" become "onetwo[3]". A split gives
    // the first half an LF and leaves the old line end with the second.
    const Case cases[] = {
        {"nothing", [](Buffer&) {}, "one[1]two[3][1]four[1]five[3]six[0]"},
        {"a line in the middle deleted", [](Buffer& b) { b.DeleteParagraph(2); }, "one[1]two[3]four[1]five[3]six[0]"},
        {"two lines in a row deleted",
         [](Buffer& b) {
             // The same number twice: after the first deletion the empty line has moved up from 2
             // to 1.
             b.DeleteParagraph(1);
             b.DeleteParagraph(1);
         },
         "one[1]four[1]five[3]six[0]"},
        {"the first and the last line deleted",
         [](Buffer& b) {
             b.DeleteParagraph(5);
             b.DeleteParagraph(0);
         },
         "two[3][1]four[1]five[3]"},
        {"a line inserted", [](Buffer& b) { b.InsertParagraph(Line("new", LineEndLF), 1); },
         "one[1]new[1]two[3][1]four[1]five[3]six[0]"},
        {"a line inserted and deleted again",
         [](Buffer& b) {
             b.InsertParagraph(Line("new", LineEndLF), 1);
             b.DeleteParagraph(1);
         },
         "one[1]two[3][1]four[1]five[3]six[0]"},
        {"lines joined", [](Buffer& b) { b.JoinParagraph(0); }, "onetwo[3][1]four[1]five[3]six[0]"},
        {"a line split", [](Buffer& b) { b.SplitParagraph(3, 2); }, "one[1]two[3][1]fo[1]ur[1]five[3]six[0]"},
        {"a line replaced", [](Buffer& b) { b.SetParagraph(Line("x", LineEndCRLF), 2); },
         "one[1]two[3]x[3]four[1]five[3]six[0]"},
        {"bytes deleted and inserted",
         [](Buffer& b) {
             b.DeleteText(1, 0, 2);
             b.InsertText("X", 1, 4, 0);
         },
         "one[1]o[3][1]four[1]Xfive[3]six[0]"},
        {"a text inserted", [](Buffer& b) { b.InsertBuffer(MakeBuffer("a\nb"), 1, 1); },
         "one[1]ta[1]bwo[3][1]four[1]five[3]six[0]"},
        {"the line ends changed", [](Buffer& b) { b.SetLineEnds(LineEndLF); }, "one[1]two[1][1]four[1]five[1]six[0]"},
        {"more read after an unterminated end", [](Buffer& b) { ReadInto(b, "seven\r\n"); },
         "one[1]two[3][1]four[1]five[3]sixseven[3][0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer buffer;
        ReadInto(buffer, bytes);
        c.edit(buffer);
        EXPECT_EQ(Peeked(buffer), c.lines);
        EXPECT_EQ(Written(buffer), BytesOf(c.lines));
        std::string found;
        uint32_t line = 0;
        uint32_t index = 0;
        // Collects the first "o" of each line as line:index, going on at the start of the line
        // after each match. Unedited, the text gives "0:0 1:2 3:1 ". The walk ends when Find
        // fails, which it also does when `from` is past the last line.
        for (uint32_t from = 0; buffer.Find("o", 1, from, 0, true, true, line, index); from = line + 1)
            found += std::to_string(line) + ":" + std::to_string(index) + " ";
        std::string expected;
        uint32_t number = 0;
        for (size_t at = 0, end; (end = c.lines.find('[', at)) != std::string::npos; at = end + 3, ++number) {
            // The search may run on into a later line or find nothing. An "o" behind the bracket
            // is not this line's, and npos is larger than any `end`, so one comparison rules out
            // both.
            const size_t o = c.lines.find('o', at);
            if (o < end)
                expected += std::to_string(number) + ":" + std::to_string(o - at) + " ";
        }
        EXPECT_EQ(found, expected);
        EXPECT_EQ(Lines(buffer), c.lines);
    }
}

TEST(BufferTest, LinesReadAreEditedInPlaceAndGrowExactly) {
    Buffer buffer;
    ReadInto(buffer, "hello\nworld\n");
    Paragraph& hello = buffer.GetParagraph(0);
    EXPECT_EQ(hello.GetCapacity(), 0u);  // still in the read block

    // Neither change makes the line longer: "hello" becomes "Jello" and then "Jell" within the
    // bytes it has in the read block. The capacity therefore stays 0, which means no storage of
    // its own.
    hello.SetChar('J', 0);
    hello.DeleteText(4, 1);
    EXPECT_EQ(Text(hello), "Jell");
    EXPECT_EQ(hello.GetCapacity(), 0u);
    // Six bytes no longer fit in the five that the line had in the block, where "world" comes
    // after it. The line moves to storage of its own, of exactly the 6 bytes needed.
    hello.AppendText("y!", 2);
    EXPECT_EQ(Text(hello), "Jelly!");
    EXPECT_EQ(hello.GetCapacity(), 6u);
    EXPECT_EQ(Text(buffer.GetParagraph(1)), "world");  // the neighbour is untouched

    // Copies leave the block behind: they outlive the buffer they came from.
    Paragraph copied(buffer.GetParagraph(1));
    Buffer copy(buffer);
    Paragraph moved(std::move(buffer.GetParagraph(1)));
    buffer.Clear();
    EXPECT_EQ(Text(copied), "world");
    EXPECT_EQ(Text(moved), "world");
    // A capacity of 5 shows that the copy holds its own bytes, just as many as "world" has.
    EXPECT_EQ(copied.GetCapacity(), 5u);
    EXPECT_EQ(Lines(copy), "Jelly![1]world[1][0]");
    EXPECT_EQ(copy.GetParagraph(1).GetCapacity(), 5u);
}

TEST(BufferTest, ReadConvertsWhenAsked) {
    // The tables must be built before anything is converted.
    BuildCharTables();
    Buffer buffer;
    buffer.SetConvert(true);
    // Bytes are converted once on the way in and once on the way out. 0xe9 becomes 0x82 in the
    // buffer and is written as 0xe9 again. The way back is not exact for every byte: 0x91 and 0x92
    // both become a plain quote and stay one, and 0x81 is kept by the read but written as 0xfc.
    ReadInto(buffer, "caf\xe9\r\n\x91q\x92\n\x81");
    EXPECT_EQ(Lines(buffer), "caf\x82[3]'q'[1]\x81[0]");
    EXPECT_EQ(Written(buffer), "caf\xe9\r\n'q'\n\xfc");  // 0x81 is u-diaeresis on the console
    // With conversion off, the buffer writes the bytes it holds, which shows that the earlier
    // write did not change them.
    buffer.SetConvert(false);
    EXPECT_EQ(Written(buffer), "caf\x82\r\n'q'\n\x81");
}

TEST(BufferTest, StreamErrors) {
    // Reading a directory fails on the first read.
    Buffer buffer;
    // One empty line to start with, so that the check after the failed read can tell that nothing
    // was added or lost.
    buffer.AppendParagraph(Paragraph());
    InputStream directory(std::string("/tmp"));
    ASSERT_TRUE(directory.IsOpen());
    try {
        buffer.Read(directory);
        FAIL() << "no error";
    } catch (const FileException& e) {
        EXPECT_EQ(e.GetText(), "Buffer::Read");
    }
    EXPECT_EQ(Lines(buffer), "[0]");

    Buffer text = MakeBuffer("a\nb");
    // Every write to this device fails as if the disk were full. The error text names the
    // paragraph's Write, which Buffer::Write lets through.
    OutputStream full(std::string("/dev/full"));
    try {
        text.Write(full);
        FAIL() << "no error";
    } catch (const FileException& e) {
        EXPECT_EQ(e.GetText(), "Paragraph::Write");
    }
}

TEST(BufferTest, LineArrayGrowsGeometricallyFromTen) {
    Buffer buffer;
    EXPECT_EQ(buffer.GetCapacity(), 0u);
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 70; ++i) {
        buffer.InsertParagraph(Line(std::to_string(i)), 0);
        if (capacities.empty() || capacities.back() != buffer.GetCapacity())
            capacities.push_back(buffer.GetCapacity());
    }
    // Each step adds half the capacity, rounded down, but at least 10: 10 + 10 = 20, 20 + 10 = 30,
    // 30 + 15 = 45, 45 + 22 = 67, 67 + 33 = 100.
    EXPECT_EQ(capacities, (std::vector<uint32_t>{10, 20, 30, 45, 67, 100}));
    EXPECT_EQ(Text(buffer.GetParagraph(0)), "69");
    EXPECT_EQ(Text(buffer.GetParagraph(69)), "0");
    Buffer copy(buffer);
    // A copy takes over the capacity and not just the 70 lines, while Clear gives the whole array
    // back.
    EXPECT_EQ(copy.GetCapacity(), 100u);
    buffer.Clear();
    EXPECT_EQ(buffer.GetCapacity(), 0u);

    // Read takes room for every line a piece may hold, and keeps the size
    // the array would have grown to.
    Buffer read;
    // 69 line feeds and the unterminated rest make 70 lines. The step of 67 is too small for them,
    // so the capacity has to be the next one, 100.
    ReadInto(read, std::string(69, '\n') + std::string(5000, 'x'));
    EXPECT_EQ(read.GetCount(), 70u);
    EXPECT_EQ(read.GetCapacity(), 100u);
}

TEST(BufferTest, ParagraphReferencesSurviveOtherLinesChanging) {
    Buffer buffer = MakeBuffer("keep\nother");
    // This reference is held through all the changes below, so the line's record must stay at its
    // address while the array around it grows and shifts.
    Paragraph& keep = buffer.GetParagraph(0);
    for (int i = 0; i < 1000; ++i)
        buffer.InsertParagraph(keep, 0);  // a line of its own copied into it
    buffer.DeleteParagraph(0);
    buffer.SplitParagraph(1, 1);
    ReadInto(buffer, "more\nlines\n");
    ASSERT_EQ(&buffer.GetParagraph(1000), &keep);
    EXPECT_EQ(Text(keep), "keep");

    // Moving the buffer hands over the records themselves, so the reference is still good. The
    // source is left without lines and without a name.
    Buffer moved(std::move(buffer));
    EXPECT_EQ(&moved.GetParagraph(1000), &keep);
    EXPECT_TRUE(buffer.IsEmpty());
    EXPECT_EQ(buffer.GetName(), nullptr);
}

TEST(BufferTest, ModifiedFlag) {
    struct Case {
        const char* name;
        std::function<void(Buffer&)> change;
        int modified;
    };
    // Replacing a character or a whole line, changing a line through its reference, and Clear all
    // leave the flag alone, so a caller that wants it set must call SetModified. The other edits
    // set it, AppendText even when it is given no bytes.
    const Case cases[] = {
        {"SetChar", [](Buffer& b) { b.SetChar('x', 0, 0); }, 0},
        {"SetParagraph", [](Buffer& b) { b.SetParagraph(Line("new"), 1); }, 0},
        {"change through the paragraph", [](Buffer& b) { b.GetParagraph(0).AppendChar('x'); }, 0},
        {"Clear", [](Buffer& b) { b.Clear(); }, 0},
        {"InsertChar", [](Buffer& b) { b.InsertChar('x', 0, 1); }, 1},
        {"DeleteChar", [](Buffer& b) { b.DeleteChar(0, 1); }, 1},
        {"AppendChar", [](Buffer& b) { b.AppendChar('x'); }, 1},
        {"AppendText", [](Buffer& b) { b.AppendText("", 0); }, 1},
        {"InsertParagraph", [](Buffer& b) { b.InsertParagraph(Paragraph(), 0); }, 1},
        {"DeleteParagraph", [](Buffer& b) { b.DeleteParagraph(0); }, 1},
        {"SplitParagraph", [](Buffer& b) { b.SplitParagraph(0, 1); }, 1},
        {"JoinParagraph", [](Buffer& b) { b.JoinParagraph(0); }, 1},
        {"Replace", [](Buffer& b) { b.Replace("b", 1, "x", 1, 0, 1); }, 1},
        {"InsertBuffer", [](Buffer& b) { b.InsertBuffer(MakeBuffer("x"), 0, 0); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer buffer = MakeBuffer("abc\ndef");
        c.change(buffer);
        EXPECT_EQ(buffer.IsModified(), c.modified);
    }
}

TEST(BufferTest, AppendCharAndAppendText) {
    struct Case {
        const char* text;
        std::string lines;
    };
    // Appending splits at LF only and leaves a CR in the text, so "b\r\n" is "b\r[1]" here where a
    // read would give "b[3]".
    static const Case cases[] = {
        {"", "[0]"},
        {"abc", "abc[0]"},
        {"abc\n", "abc[1][0]"},
        {"a\nb\r\nc", "a[1]b\r[1]c[0]"},  // CR means nothing here
        {"\n\n", "[1][1][0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Buffer byText;
        byText.AppendText(c.text, static_cast<uint32_t>(strlen(c.text)));
        EXPECT_EQ(Lines(byText), c.lines);
        Buffer byChar;
        for (const char* p = c.text; *p != 0; ++p)
            byChar.AppendChar(*p);
        // AppendText makes a line even from an empty text, but a loop over no characters never
        // calls AppendChar, so the empty case has nothing to compare.
        if (*c.text != 0) {
            EXPECT_EQ(Lines(byChar), c.lines);
        }
    }
}

TEST(BufferTest, SplitAndJoin) {
    struct Case {
        const char* name;
        std::function<void(Buffer&)> change;
        std::string lines;
    };
    // The part before the index keeps its place and gets an LF; the rest becomes the next line
    // with the old line end. An index past the end, such as 9 in the two bytes of "cd", splits at
    // the end and leaves an empty line.
    const Case cases[] = {
        {"split at 0", [](Buffer& b) { b.SplitParagraph(1, 0); }, "ab[1][1]cd[0]"},
        {"split in the middle", [](Buffer& b) { b.SplitParagraph(1, 1); }, "ab[1]c[1]d[0]"},
        {"split at the end", [](Buffer& b) { b.SplitParagraph(0, 2); }, "ab[1][1]cd[0]"},
        {"split beyond the end", [](Buffer& b) { b.SplitParagraph(1, 9); }, "ab[1]cd[1][0]"},
        {"join", [](Buffer& b) { b.JoinParagraph(0); }, "abcd[0]"},
        {"join an empty unterminated last line",
         [](Buffer& b) {
             // Gives "ab[1]cd[1][0]". Joining the empty last line to "cd" takes the line end away
             // again, because the joined line has that of the second.
             b.AppendChar('\n');
             b.JoinParagraph(1);
         },
         "ab[1]cd[0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer buffer = MakeBuffer("ab\ncd");
        c.change(buffer);
        EXPECT_EQ(Lines(buffer), c.lines);
    }

    // The tail of a split takes exactly its bytes.
    Buffer buffer = MakeBuffer("abcdef");
    buffer.SplitParagraph(0, 2);
    EXPECT_EQ(buffer.GetParagraph(1).GetCapacity(), 4u);
}

TEST(BufferTest, InsertBuffer) {
    struct Case {
        const char* name;
        const char* target;
        uint32_t line, index;
        const char* source;
        std::string lines;
    };
    // The target line is split at the index, and its tail goes behind the last line of the source.
    // "12\n" has an empty last line, so "cd" lands on a line of its own: "ab12[1]cd[1]". "12" has
    // only the one line, and the result is "ab12cd[1]".
    static const Case cases[] = {
        {"one unterminated line into the middle", "abcd\nxy", 0, 2, "12", "ab12cd[1]xy[0]"},
        {"a terminated source", "abcd\nxy", 0, 2, "12\n", "ab12[1]cd[1]xy[0]"},
        {"several lines", "abcd", 0, 1, "1\n2\n3", "a1[1]2[1]3bcd[0]"},
        {"at the start", "abcd", 0, 0, "1\n", "1[1]abcd[0]"},
        {"at the end of the text", "ab\ncd", 1, 2, "x\ny", "ab[1]cdx[1]y[0]"},
        {"an empty line source", "ab", 0, 1, "", "ab[0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer buffer = MakeBuffer(c.target);
        Buffer source = MakeBuffer(c.source);
        buffer.InsertBuffer(source, c.line, c.index);
        EXPECT_EQ(Lines(buffer), c.lines);
        // The source must come out as it went in, so it is compared with one made anew.
        EXPECT_EQ(Lines(source), Lines(MakeBuffer(c.source)));
    }

    // A source whose last line is terminated (a block of whole lines).
    Buffer lines;
    // Here the source is a single line with an LF and no empty line after it, unlike a buffer made
    // from "12\n". The tail "cd" must still start a new line, giving the same result.
    lines.AppendParagraph(Line("12", LineEndLF));
    Buffer target = MakeBuffer("abcd\nxy");
    target.InsertBuffer(lines, 0, 2);
    EXPECT_EQ(Lines(target), "ab12[1]cd[1]xy[0]");

    Buffer self = MakeBuffer("ab\ncd");
    // Source and target are the same buffer, so the lines to insert must be those from before the
    // split. "cd" opens at 1 to take in "ab[1]cd", which gives "cab[1]cdd".
    self.InsertBuffer(self, 1, 1);
    EXPECT_EQ(Lines(self), "ab[1]cab[1]cdd[0]");

    Buffer none = MakeBuffer("ab");
    // A buffer with no lines at all, as opposed to one with a single empty line, must leave the
    // target as it was.
    none.InsertBuffer(Buffer(), 0, 1);
    EXPECT_EQ(Lines(none), "ab[0]");
}

TEST(BufferTest, Find) {
    struct Case {
        const char* name;
        uint32_t line, start;
        bool forward;
        const char* pattern;
        bool found;
        uint32_t foundLine, foundIndex;
    };
    // A forward search also takes a match that begins at `start`. A backward one does not: from
    // index 1 of "fan and" it passes over the "an" there and goes up to the last one in "banana",
    // at 3. In either direction the search ends at the edge of the text.
    static const Case cases[] = {
        {"same line", 0, 0, true, "an", true, 0, 1},
        {"following line", 0, 5, true, "an", true, 2, 1},
        {"never wraps", 2, 5, true, "an", false, 0, 0},
        {"past the last match on the last line", 3, 1, true, "fan", false, 0, 0},
        {"line beyond the text", 9, 0, true, "an", false, 0, 0},
        {"case folded", 0, 0, true, "BAN", true, 0, 0},
        {"backward on the same line", 2, 6, false, "an", true, 2, 4},
        {"backward into earlier lines", 2, 1, false, "an", true, 0, 3},
        {"backward stops at line 0", 1, 2, false, "zz", false, 0, 0},
    };
    // Made line by line, and read from a file (lines without records).
    Buffer made = MakeBuffer("banana\nxyz\nfan and\nf");
    Buffer read;
    ReadInto(read, "banana\nxyz\nfan and\nf");
    for (Buffer* buffer : {&made, &read}) {
        SCOPED_TRACE(buffer == &made ? "made" : "read");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // 77 is not a result of any case, so it shows that a failed search leaves both outputs
            // untouched.
            uint32_t line = 77, index = 77;
            EXPECT_EQ(buffer->Find(c.pattern, static_cast<uint32_t>(strlen(c.pattern)), c.line, c.start, c.forward,
                                   false, line, index),
                      c.found);
            EXPECT_EQ(line, c.found ? c.foundLine : 77u);
            EXPECT_EQ(index, c.found ? c.foundIndex : 77u);
        }
    }

    // A match lies inside one line: never across a line feed, nor over the
    // CR of a CR LF; a lone CR is text.
    static const Case lineEnds[] = {
        {"the CR of a CR LF", 0, 0, true, "b\r", false, 0, 0},
        {"a lone CR", 1, 0, true, "e\r", true, 3, 0},
        {"across a line feed", 0, 0, true, "d\nx", false, 0, 0},
        {"case folded in a later line", 1, 0, true, "ab", true, 2, 1},
        {"the next line", 0, 1, true, "cd", true, 1, 0},
    };
    Buffer crlf;
    ReadInto(crlf, "ab\r\ncd\nxAB\r\ne\rf\n");
    for (const Case& c : lineEnds) {
        SCOPED_TRACE(c.name);
        uint32_t line = 77, index = 77;
        EXPECT_EQ(crlf.Find(c.pattern, static_cast<uint32_t>(strlen(c.pattern)), c.line, c.start, c.forward, false,
                            line, index),
                  c.found);
        EXPECT_EQ(line, c.found ? c.foundLine : 77u);
        EXPECT_EQ(index, c.found ? c.foundIndex : 77u);
    }
}

TEST(BufferTest, Replace) {
    struct Case {
        const char* replacement;
        const char* expected;
    };
    // The replacements are longer than "bc", empty, and shorter, so the "d" after them has to move
    // right once and left twice.
    static const Case cases[] = {{"XYZ", "aXYZd"}, {"", "ad"}, {"Q", "aQd"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replacement);
        Buffer buffer = MakeBuffer("abcd");
        buffer.Replace("bc", 2, c.replacement, static_cast<uint32_t>(strlen(c.replacement)), 0, 1);
        EXPECT_EQ(Text(buffer.GetParagraph(0)), c.expected);
    }
}

TEST(BufferTest, CopyAssignAndName) {
    Buffer source = MakeBuffer("one\ntwo");
    source.SetName("/tmp/file.txt");
    source.SetConvert(true);
    source.SetModified(1);

    Buffer copy(source);
    EXPECT_EQ(Lines(copy), Lines(source));
    EXPECT_STREQ(copy.GetName(), "/tmp/file.txt");
    // The copy has a name of its own, not a pointer to the source's, so renaming one buffer cannot
    // change the other.
    EXPECT_NE(copy.GetName(), source.GetName());
    EXPECT_TRUE(copy.GetConvert());
    EXPECT_EQ(copy.IsModified(), 1);
    EXPECT_NE(&copy.GetParagraph(0), &source.GetParagraph(0));

    Buffer assigned = MakeBuffer("old\nlines\nhere");
    assigned.SetName("old");
    assigned = source;
    EXPECT_EQ(Lines(assigned), Lines(source));
    EXPECT_STREQ(assigned.GetName(), "/tmp/file.txt");
    // Assigning a buffer to itself must not drop the lines it is about to copy.
    assigned = assigned;
    EXPECT_EQ(Lines(assigned), Lines(source));

    source.SetName(nullptr);
    EXPECT_EQ(source.GetName(), nullptr);
    source.SetName(copy.GetName());
    EXPECT_STREQ(source.GetName(), "/tmp/file.txt");
    source.SetName(source.GetName());  // its own name: copied before the old one goes
    EXPECT_STREQ(source.GetName(), "/tmp/file.txt");
    source.SetName("");
    ASSERT_NE(source.GetName(), nullptr) << "an empty name is still a name";
    EXPECT_STREQ(source.GetName(), "");
    source.SetName(copy.GetName());

    // Clear keeps everything but the lines.
    copy.Clear();
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_STREQ(copy.GetName(), "/tmp/file.txt");
    EXPECT_EQ(copy.IsModified(), 1);
    EXPECT_TRUE(copy.GetConvert());
}

// Gives the dump tests a directory to write in. The base class sets up `dir_` before the members
// are initialised, which is what lets root_ take its path from it.
class DumpTest : public ::testing::Test, public ScratchDirectory {
protected:
    DumpTest() : ScratchDirectory("k-dump-test") {}

    // Unlike ScratchDirectory::Read, tells a missing file from an empty one.
    std::string Read(const std::string& path) {
        std::string out;
        FILE* f = fopen(path.c_str(), "rb");
        if (f == nullptr)
            return "<missing>";
        // An int, because a char could not tell EOF from the byte 0xff.
        int c;
        while ((c = fgetc(f)) != EOF)
            out += static_cast<char>(c);
        fclose(f);
        return out;
    }
    const std::string root_ = dir_.string();
};

TEST_F(DumpTest, WritesTheTextUnconvertedBesideTheFileAndPrintsNothing) {
    BuildCharTables();
    Buffer buffer = MakeBuffer("caf\x82\nend");
    buffer.GetParagraph(0).SetLineEnd(LineEndCRLF);
    buffer.SetConvert(true);
    std::string path = root_ + "/doc.txt";
    buffer.SetName(path.c_str());
    testing::internal::CaptureStderr();
    const Buffer::DumpResult result = buffer.Dump();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.file, path + "!");
    EXPECT_EQ(Read(path + "!"), "caf\x82\r\nend");

    // An unnamed text goes to "!" in the current directory.
    char cwd[4096];
    // The current directory is shared by the whole process, so it is saved here and put back at
    // the end for the tests that follow.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(root_.c_str()), 0);
    Buffer unnamed = MakeBuffer("x");
    EXPECT_TRUE(unnamed.Dump().ok);
    EXPECT_EQ(Read(root_ + "/!"), "x");
    ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(DumpTest, NeverOverwritesAnEarlierDumpNorFollowsAPlantedLink) {
    // Someone who can write the directory plants "doc!" pointing elsewhere;
    // "doc!1" is an earlier dump.
    const std::string victim = root_ + "/victim";
    {
        FILE* f = fopen(victim.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fputs("precious", f);
        fclose(f);
    }
    const std::string path = root_ + "/doc";
    ASSERT_EQ(symlink(victim.c_str(), (path + "!").c_str()), 0);
    {
        FILE* f = fopen((path + "!1").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fputs("earlier dump", f);
        fclose(f);
    }
    Buffer buffer = MakeBuffer("text\n");
    buffer.SetName(path.c_str());
    // "doc!" is taken by the link and "doc!1" by the older dump, so the first goes to "doc!2".
    // That name is then taken as well, and the second goes to "doc!3". Writing through the link
    // would show up as a changed victim file.
    const Buffer::DumpResult first = buffer.Dump();
    const Buffer::DumpResult second = buffer.Dump();
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.file, path + "!2");
    EXPECT_EQ(second.file, path + "!3");
    EXPECT_EQ(Read(path + "!2"), "text\n");
    EXPECT_EQ(Read(path + "!3"), "text\n");
    EXPECT_EQ(Read(victim), "precious");
    EXPECT_EQ(Read(path + "!1"), "earlier dump");
}

TEST_F(DumpTest, TakesThePermissionBitsOfTheFile) {
    struct Case {
        const char* name;
        mode_t original;  // 0: no file on disk
        mode_t expected;
    };
    // The dump of a text with no file on disk can be read and written by its owner only. Each case
    // has its own name, so "!" is still free for it and no number is added.
    const Case cases[] = {{"private", 0600, 0600}, {"shared", 0644, 0644}, {"group", 0640, 0640}, {"new", 0, 0600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = root_ + "/" + c.name;
        if (c.original != 0) {
            FILE* f = fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            fclose(f);
            // Set with chmod, since the mode of a newly created file depends on the process's
            // umask.
            ASSERT_EQ(chmod(path.c_str(), c.original), 0);
        }
        Buffer buffer = MakeBuffer("secret");
        buffer.SetName(path.c_str());
        ASSERT_TRUE(buffer.Dump().ok);
        struct stat st;
        ASSERT_EQ(stat((path + "!").c_str(), &st), 0);
        // st_mode also holds the file type, which the mask removes.
        EXPECT_EQ(st.st_mode & 0777, c.expected);
    }
}

// Sets XDG_STATE_HOME for one test and puts the old value back.
class StateHome {
public:
    explicit StateHome(const std::string& value) {
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may no longer be good after it.
        const char* old = getenv("XDG_STATE_HOME");
        had_ = old != nullptr;
        old_ = had_ ? old : "";
        setenv("XDG_STATE_HOME", value.c_str(), 1);
    }
    ~StateHome() {
        // A variable that was not set has to be removed again, as one set to an empty string is
        // not the same. The value in old_ is empty in both cases, so had_ keeps them apart.
        if (had_)
            setenv("XDG_STATE_HOME", old_.c_str(), 1);
        else
            unsetenv("XDG_STATE_HOME");
    }

private:
    bool had_ = false;
    std::string old_;
};

TEST_F(DumpTest, ADirectoryThatTakesNoFileSendsTheDumpToTheStateDirectory) {
    StateHome state(root_ + "/state");
    // A document in a directory that does not exist stands for one the
    // user cannot write: the dump still finds a place.
    const std::string path = root_ + "/gone/report.txt";
    Buffer buffer = MakeBuffer("kept\n");
    buffer.SetName(path.c_str());
    const Buffer::DumpResult result = buffer.Dump();
    EXPECT_TRUE(result.ok);
    // A match at position 0 means that the path starts with this text. What stands between the "-"
    // and the final "!" is left open. The test does not create the state directory, so the dump
    // has to.
    EXPECT_EQ(result.file.rfind(root_ + "/state/k/report.txt-", 0), 0u) << result.file;
    EXPECT_EQ(result.file.back(), '!');
    EXPECT_EQ(Read(result.file), "kept\n");
}

TEST_F(DumpTest, NowhereToWriteIsAFailureWithItsReason) {
    // A file stands where the state directory would be made.
    ASSERT_EQ(system(("touch '" + root_ + "/file'").c_str()), 0);
    // A path that leads through a plain file cannot be made into a directory, so the second place
    // fails as well.
    StateHome state(root_ + "/file/state");
    Buffer buffer = MakeBuffer("some text\n");
    buffer.SetName((root_ + "/missing/doc").c_str());
    Buffer::DumpResult result;
    EXPECT_NO_THROW(result = buffer.Dump());
    EXPECT_FALSE(result.ok);
    // Both places fail, and the error reported is that of the first: the directory "missing" does
    // not exist. The one from the state directory would be about a file in the way.
    EXPECT_EQ(result.error, ENOENT) << "the reason beside the document";
}

namespace {

// Lines as the one-byte-at-a-time reading makes them: each LF ending a line,
// as CR LF (3) when a CR is right before it, else as LF (1), every other CR
// kept; the rest the unterminated last line.
std::string ReadStepByStep(const std::string& before, const std::string& bytes) {
    // The last entries of `lines` and `ends` are the line still open, and the two grow together.
    // `before` goes in as one such line, so it must not contain an LF.
    std::vector<std::string> lines{before};
    std::vector<int> ends{0};
    for (char c : bytes) {
        if (c == '\n') {
            ends.back() = 1;
            if (!lines.back().empty() && lines.back().back() == '\r') {
                lines.back().pop_back();
                ends.back() = 3;
            }
            // A new open line starts after every LF, so a text that ends in one has an empty last
            // line, "[0]".
            lines.emplace_back();
            ends.push_back(0);
        } else {
            lines.back() += c;
        }
    }
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
        out += lines[i] + "[" + std::to_string(ends[i]) + "]";
    return out;
}

}  // namespace

TEST(BufferTest, ReadAgreesWithTakingOneByteAtATime) {
    Random random{5};
    // LF is listed twice, which makes it come up more often and gives short and empty lines as
    // well as CR LF pairs. Indexing by sizeof minus one leaves out the NUL that ends the array.
    const char alphabet[] = "ab\r\n\n\t";
    for (int round = 0; round < 400; ++round) {
        std::string bytes;
        // The length is drawn once at the start, most often a short one, and now and then one of
        // up to thousands of bytes.
        for (uint32_t n = random(3) == 0 ? random(5000) : random(30); n > 0; --n)
            bytes += alphabet[random(sizeof alphabet - 1)];
        std::string before = random(2) ? "xy" : "";
        Buffer buffer = MakeBuffer(before);
        // The plain version has one line even for an empty `before`. Without this, a round with no
        // bytes would leave the buffer with no lines, and the two would differ.
        if (buffer.IsEmpty())
            buffer.AppendParagraph(Paragraph());
        ReadInto(buffer, bytes);
        ASSERT_EQ(Lines(buffer), ReadStepByStep(before, bytes)) << "bytes " << bytes.size();
        // Lines read stay editable one by one: changing one leaves the
        // others as read.
        if (buffer.GetCount() > 1) {
            std::string second = Text(buffer.GetParagraph(1));
            buffer.InsertChar('Z', 0, 0);
            buffer.DeleteChar(0, 0);
            ASSERT_EQ(Text(buffer.GetParagraph(1)), second);
        }
    }
}
