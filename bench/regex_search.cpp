// Regular-expression search against k's plain search, on the same text in
// the same run: a literal needle, patterns with character classes and
// anchors, and one without any literal, each searched from the start of the
// text to its one match near the end.
//
// K_BENCH_OWN_MAIN: this program has its own main().
//
// Usage: bench_regex_search [runs] [BIG LONG]  (best of `runs`, default 5).
// BIG is a text of many lines, LONG a file of one long line; without them a
// text of about 100 MB in 2,000,000 lines and one 20 MB line are made in a
// temporary directory, both ending in "KPLASTMARK KPNEEDLE KPLASTMARK zz KPEOF".

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "text/Buffer.h"
#include "text/ByteStream.h"
#include "text/RegexSearch.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const Ending = "KPLASTMARK KPNEEDLE KPLASTMARK zz KPEOF";

// Random lower-case words of 1 to 5 syllables.
std::string Words(std::mt19937& random, size_t bytes, bool lines) {
    static const char consonants[] = "bcdfghjklmnprstvwyz";
    static const char vowels[] = "aeiou";
    std::string text;
    text.reserve(bytes + 64);
    size_t lineLength = 0;
    size_t lineTarget = 10 + random() % 80;
    while (text.size() < bytes) {
        for (int s = 1 + static_cast<int>(random() % 4); s > 0; --s) {
            text += consonants[random() % 19];
            text += vowels[random() % 5];
        }
        lineLength += 3;
        if (lines && lineLength >= lineTarget) {
            text += '\n';
            lineLength = 0;
            lineTarget = 10 + random() % 80;
        } else {
            text += ' ';
        }
    }
    return text;
}

bool Load(Buffer& buffer, const std::string& path) {
    InputStream stream(path);
    if (!stream.IsOpen())
        return false;
    buffer.Read(stream);
    return buffer.GetCount() > 0;
}

// The best of `runs` timings of `search`, in milliseconds; `found` must be
// the line it reports every time.
double Best(int runs, const std::function<bool(uint32_t&)>& search, uint32_t expectedLine, bool& ok) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        uint32_t line = 0;
        Clock::time_point start = Clock::now();
        bool found = search(line);
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!found || line != expectedLine)
            ok = false;
        if (ms < best)
            best = ms;
    }
    return best;
}

struct Row {
    const char* text;
    const char* pattern;
    bool caseSensitive;
    const char* plain;  // the plain search it is measured against
    double target;      // at most this many times the plain search; 0: none
};

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    if (runs < 1)
        runs = 1;
    std::string bigPath;
    std::string longPath;
    std::string dir;
    if (argc > 3) {
        bigPath = argv[2];
        longPath = argv[3];
    } else {
        const char* tmp = std::getenv("TMPDIR");
        dir = std::string(tmp ? tmp : "/tmp") + "/k-bench-regex-" + std::to_string(getpid());
        std::string command = "mkdir -p '" + dir + "'";
        if (std::system(command.c_str()) != 0)
            return 1;
        std::printf("making test files in %s ...\n", dir.c_str());
        std::mt19937 random(20261226);
        bigPath = dir + "/big.txt";
        longPath = dir + "/long.txt";
        std::ofstream(bigPath, std::ios::binary) << Words(random, 100'000'000, true) << Ending << '\n';
        std::ofstream(longPath, std::ios::binary) << Words(random, 20'000'000, false) << Ending;
    }

    Buffer big;
    Buffer longLine;
    if (!Load(big, bigPath) || !Load(longLine, longPath)) {
        std::fprintf(stderr, "cannot read %s or %s\n", bigPath.c_str(), longPath.c_str());
        return 1;
    }
    // Where the needle is: the plain search's answer is the reference.
    uint32_t bigLine = 0;
    uint32_t longLineNumber = 0;
    uint32_t index = 0;
    if (!big.Find("KPNEEDLE", 8, 0, 0, true, true, bigLine, index) ||
        !longLine.Find("KPNEEDLE", 8, 0, 0, true, true, longLineNumber, index)) {
        std::fprintf(stderr, "no KPNEEDLE in the texts\n");
        return 1;
    }

    static const Row rows[] = {
        {"big", "KPNEEDLE", true, "KPNEEDLE", 1.5},
        {"big", "KPN[A-Z]+\\b", true, "KPNEEDLE", 3.0},
        {"big", "[A-Z]{2}NEEDLE [A-Z]+ zz KPEOF$", true, "KPNEEDLE", 3.0},
        {"big", "kpneedle", false, "kpneedle", 0},
        {"big", "^[a-z]+ [0-9]", true, "KPNEEDLE", 0},
        {"long", "KPNEEDLE", true, "KPNEEDLE", 2.0},
        {"long", "KPN[A-Z]+\\b", true, "KPNEEDLE", 2.0},
        {"long", "[A-Z]{2}NEEDLE [A-Z]+ zz KPEOF$", true, "KPNEEDLE", 2.0},
        // A class of Unicode properties first: the JIT tries every position.
        {"long", "[[:upper:]]{2}NEEDLE", true, "KPNEEDLE", 0},
    };

    std::printf("best of %d runs, ms; ratio = regex / plain, both in this run\n\n", runs);
    std::printf(
        "| text | pattern | plain ms | regex ms | ratio | target | compiling ms |\n"
        "|---|---|---:|---:|---:|---|---:|\n");
    bool allOk = true;
    for (const Row& row : rows) {
        const Buffer& text = std::string(row.text) == "big" ? big : longLine;
        const uint32_t expected = &text == &big ? bigLine : longLineNumber;
        const std::string plainNeedle = row.plain;
        bool ok = true;
        double plain = Best(
            runs,
            [&](uint32_t& line) {
                uint32_t at = 0;
                return text.Find(plainNeedle.data(), static_cast<uint32_t>(plainNeedle.size()), 0, 0, true,
                                 row.caseSensitive, line, at);
            },
            expected, ok);
        // The editor compiles once per search string; the search itself is
        // timed with the compiled pattern, the compiling (with the JIT) apart.
        RegexSearch engine;
        std::string error;
        if (!engine.Compile(row.pattern, row.caseSensitive, error)) {
            std::fprintf(stderr, "%s: %s\n", row.pattern, error.c_str());
            return 1;
        }
        const bool found = row.plain == row.pattern || std::string(row.pattern) != "^[a-z]+ [0-9]";
        double regex = Best(
            runs,
            [&](uint32_t& line) {
                bool hit = engine.Find(text, 0, 0, nullptr, line) == RegexSearch::Result::Found;
                if (!found) {
                    line = expected;  // this one finds nothing: it measures the whole text
                    return !hit;
                }
                return hit;
            },
            expected, ok);
        double compile = Best(
            runs,
            [&](uint32_t& line) {
                RegexSearch fresh;
                line = expected;
                return fresh.Compile(row.pattern, row.caseSensitive, error);
            },
            expected, ok);
        allOk = allOk && ok;
        char target[32] = "-";
        if (row.target > 0)
            std::snprintf(target, sizeof target, "<= %.1f: %s", row.target,
                          regex / plain <= row.target ? "met" : "MISSED");
        std::printf("| %s | `%s`%s | %.2f | %.2f | %.2f | %s | %.3f |\n", row.text, row.pattern,
                    row.caseSensitive ? "" : " (caseless)", plain, regex, regex / plain, ok ? target : "WRONG RESULT",
                    compile);
    }
    if (!dir.empty()) {
        std::string command = "rm -rf '" + dir + "'";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "could not remove %s\n", dir.c_str());
    }
    return allOk ? 0 : 1;
}
