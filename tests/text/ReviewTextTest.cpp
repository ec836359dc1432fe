// The text model's fast paths held against plain step-by-step versions of
// the same rules: line search in both directions and with and without case,
// reading bytes into lines, inserting one text into another.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/Buffer.h"
#include "text/Cursor.h"
#include "text/Paragraph.h"
#include "text/TextTestSupport.h"

namespace {

using texttest::Lines;
using texttest::MakeBuffer;
using texttest::ReadInto;
using texttest::Text;

struct Random {
    uint32_t seed;
    uint32_t operator()(uint32_t n)
    {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    }
};

bool SameByte(char a, char b, bool caseSensitive)
{
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return caseSensitive ? a == b : fold(a) == fold(b);
}

// Every candidate tried in order, as the rules describe the search.
bool FindStepByStep(const std::string& line, const std::string& pattern, uint32_t start,
                    bool forward, bool caseSensitive, uint32_t& found)
{
    const uint32_t m = static_cast<uint32_t>(pattern.size());
    const uint32_t length = static_cast<uint32_t>(line.size());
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
    for (uint32_t p = start - m + 1; p-- > 0;)
        if (matchesAt(p))
            return found = p, true;
    return false;
}

TEST(ReviewTextTest, LineSearchAgreesWithTryingEveryCandidate)
{
    Random random{77};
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
                if (!forward && start > line.size())
                    continue;
                uint32_t expected = 12345;
                uint32_t found = 12345;
                bool expectFound = FindStepByStep(line, pattern, start, forward, caseSensitive, expected);
                ASSERT_EQ(paragraph.Find(pattern.data(), static_cast<uint32_t>(pattern.size()), start,
                                         forward, caseSensitive, found),
                          expectFound)
                    << "\"" << line << "\" \"" << pattern << "\" from " << start << " forward "
                    << forward << " case " << caseSensitive;
                ASSERT_EQ(found, expected);
            }
        }
    }
}

// Lines as the one-byte-at-a-time reading makes them: each LF ending a line,
// as CR LF (3) when a CR is right before it, else as LF (1), every other CR
// kept; the rest the unterminated last line.
std::string ReadStepByStep(const std::string& before, const std::string& bytes)
{
    std::vector<std::string> lines{before};
    std::vector<int> ends{0};
    for (char c : bytes) {
        if (c == '\n') {
            ends.back() = 1;
            if (!lines.back().empty() && lines.back().back() == '\r') {
                lines.back().pop_back();
                ends.back() = 3;
            }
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

TEST(ReviewTextTest, ReadAgreesWithTakingOneByteAtATime)
{
    Random random{5};
    const char alphabet[] = "ab\r\n\n\t";
    for (int round = 0; round < 400; ++round) {
        std::string bytes;
        for (uint32_t n = random(3) == 0 ? random(5000) : random(30); n > 0; --n)
            bytes += alphabet[random(sizeof alphabet - 1)];
        std::string before = random(2) ? "xy" : "";
        Buffer buffer = MakeBuffer(before);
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

}  // namespace
