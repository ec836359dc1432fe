// Time per key on one 20 MB line, through the whole editor on a headless
// 80 by 25 screen: moving right and left, typing a character and Backspace,
// at the start, in the middle and at the end of the line. Each key is
// dispatched as the main loop dispatches it (undo on, the window redrawn as
// the key requires), and timed on its own.
//
// K_BENCH_OWN_MAIN: this program has its own main().
//
// Usage: bench_long_line_keys [megabytes] [keys] [seconds]  (default 20 MB,
// 25 keys of each kind at each place, 10 seconds per kind). Prints the median
// and the slowest key of each kind in milliseconds; the first key typed into
// the line is included, since it is the one that gives the line storage of
// its own. A kind whose keys together pass the seconds stops there and says
// how many keys it timed.
//
// Two lines are measured: one of ASCII words, and one of the same length in
// which about a third of the words are accented Latin, Greek, CJK or emoji.
// Each also gets Up and Down onto it from a short line below.
//
// Then a translate answered with "g" that changes 100,000 occurrences, once
// on 100,000 lines and once on a single line, timed from the key to the end
// of the drawing.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/Console.h"
#include "console/HeadlessTerminal.h"
#include "console/Keyboard.h"
#include "console/Terminal.h"
#include "editor/Editor.h"
#include "editor/EditorBuffer.h"
#include "text/Buffer.h"
#include "text/Cursor.h"
#include "text/Paragraph.h"
#include "views/View.h"
#include "KeyFigures.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The same words the long test line of the side-by-side run is made of:
// lowercase syllables and blanks, no tabs.
std::string LongLine(size_t bytes) {
    static const char* const syllables[] = {"ba", "ce", "di", "fo", "gu", "ha", "je",
                                            "li", "mo", "nu", "pa", "re", "si", "to"};
    std::string line;
    line.reserve(bytes + 16);
    uint64_t state = 0x9E3779B97F4A7C15ull;
    while (line.size() < bytes) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        int n = 1 + static_cast<int>(state % 4);
        for (int i = 0; i < n; ++i)
            line += syllables[(state >> (8 + 4 * i)) % 14];
        line += ' ';
    }
    line.resize(bytes);
    return line;
}

// The same length with about a third of the words beyond ASCII: accented
// Latin (precomposed and with a combining mark), Greek, CJK and emoji. Cut
// at a word's end, so the line is valid UTF-8.
std::string MixedLine(size_t bytes) {
    static const char* const syllables[] = {"ba", "ce", "di", "fo", "gu", "ha", "je",
                                            "li", "mo", "nu", "pa", "re", "si", "to"};
    static const char* const words[] = {"caf\u00e9",           "na\u00efve",
                                        "e\u0301t\u00e9",      "\u03bb\u03cc\u03b3\u03bf\u03c2",
                                        "\u03b1\u03b2\u03b3",  "\u65e5\u672c\u8a9e",
                                        "\u6f22\u5b57",        "\U0001F600",
                                        "\U0001F44D\U0001F3FD"};
    std::string line;
    line.reserve(bytes + 32);
    uint64_t state = 0x9E3779B97F4A7C15ull;
    while (true) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::string word;
        if (state % 3 == 0) {
            word = words[(state >> 8) % 9];
        } else {
            int n = 1 + static_cast<int>((state >> 2) % 4);
            for (int i = 0; i < n; ++i)
                word += syllables[(state >> (8 + 4 * i)) % 14];
        }
        word += ' ';
        if (line.size() + word.size() > bytes)
            break;
        line += word;
    }
    line.append(bytes - line.size(), ' ');
    return line;
}

class Session {
public:
    Session(const std::string& dir, const std::string& file) : terminal_(80, 25, 0x07) {
        BuildCharTables();
        SetTerminal(&terminal_);
        ConsoleOpen();
        editor_ = std::make_unique<Editor>(dir + "/k.ini", false);
        editor_->SetSaveSettings(false);
        editor_->LoadFile(file.c_str(), false);
        editor_->GetCurrentBuffer().Activate(true);
    }

    ~Session() {
        editor_.reset();
        ConsoleClose();
        SetTerminal(nullptr);
    }

    // One key as the main loop runs it, drawing included; milliseconds.
    double Key(unsigned key) {
        Clock::time_point start = Clock::now();
        editor_->Dispatch(key);
        terminal_.Flush();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }

    // Bytes the next question reads from the terminal.
    void Answer(const std::string& bytes) { terminal_.PushBytes(bytes); }

    std::string Message() const { return terminal_.Row(24).substr(0, 49); }

    // Puts the caret on `column` of the first line and redraws.
    void Place(uint32_t column) {
        View& view = editor_->GetCurrentBuffer().GetView();
        view.MoveTo(0, column);
        view.DrawAll();
        view.UpdateStatus();
    }

    uint32_t Column() {
        uint32_t line = 0;
        uint32_t column = 0;
        editor_->GetCurrentBuffer().GetView().GetPosition(line, column);
        return column;
    }

    uint32_t Length() { return editor_->GetCurrentBuffer().GetText().GetParagraph(0).GetLength(); }

    uint32_t Width() { return editor_->GetCurrentBuffer().GetCursor().GetLineWidth(0); }

private:
    HeadlessTerminal terminal_;
    std::unique_ptr<Editor> editor_;
};

// Times `keys` presses of `key`, stopping early once they took `seconds`.
std::vector<double> Press(Session& session, unsigned key, int keys, double seconds) {
    std::vector<double> times;
    double total = 0;
    for (int i = 0; i < keys && total < seconds * 1000; ++i) {
        times.push_back(session.Key(key));
        total += times.back();
    }
    return times;
}

// Prints one row; a kind cut short shows how many keys it timed.
void Row(const char* place, const char* key, const std::vector<double>& times, int keys, double& worst) {
    Figures f = Summary(times);
    worst = std::max(worst, f.slowest);
    std::printf("%-8s | %-12s | %8.3f | %8.3f", place, key, f.median, f.slowest);
    if (static_cast<int>(times.size()) < keys)
        std::printf("  (only %zu keys: > %.0f ms in all)", times.size(), f.median * times.size());
    std::printf("\n");
}

// The key table for the first line of `file`, which has a short second line
// for Up and Down; returns the slowest key.
double MeasureLine(const std::string& dir, const std::string& file, const char* title, int keys, double seconds) {
    double worst = 0;
    Session session(dir, file);
    uint32_t length = session.Length();
    uint32_t width = session.Width();
    std::printf("%s: one line of %u bytes, %u columns, %d keys of each kind at each place; ms per key\n\n", title,
                length, width, keys);
    std::printf("%-8s | %-12s | %8s | %8s\n", "place", "key", "median", "slowest");
    std::printf("---------|--------------|----------|---------\n");
    struct Place {
        const char* name;
        uint32_t column;
    };
    const Place places[] = {{"start", 0}, {"middle", width / 2}, {"end", width}};
    for (const Place& place : places) {
        session.Place(place.column);
        // Right at the end of the line would leave it for the short line.
        std::vector<double> right;
        if (place.column < width)
            right = Press(session, MakeKey(CommandCode::CursorRight), keys, seconds);
        std::vector<double> left = Press(session, MakeKey(CommandCode::CursorLeft), keys, seconds);
        for (size_t i = right.size(); i < left.size(); ++i)
            session.Key(MakeKey(CommandCode::CursorRight));
        for (size_t i = left.size(); i < right.size(); ++i)
            session.Key(MakeKey(CommandCode::CursorLeft));
        std::vector<double> typed = Press(session, MakeCharacterKey('x'), keys, seconds);
        std::vector<double> back;
        for (size_t i = 0; i < typed.size(); ++i)
            back.push_back(session.Key(MakeKey(CommandCode::Backspace)));
        if (session.Length() != length)
            std::fprintf(stderr, "the line's length changed: %u\n", session.Length());
        // Down to the short line and Up again onto the long one, whose
        // column the caret keeps.
        session.Place(place.column);
        std::vector<double> down, up;
        double total = 0;
        for (int i = 0; i < keys && total < seconds * 1000; ++i) {
            down.push_back(session.Key(MakeKey(CommandCode::CursorDown)));
            up.push_back(session.Key(MakeKey(CommandCode::CursorUp)));
            total += down.back() + up.back();
        }
        if (place.column < width)
            Row(place.name, "Right", right, keys, worst);
        Row(place.name, "Left", left, keys, worst);
        Row(place.name, "type x", typed, keys, worst);
        Row(place.name, "Backspace", back, keys, worst);
        Row(place.name, "Down off", down, keys, worst);
        Row(place.name, "Up onto", up, keys, worst);
    }
    std::printf("\nslowest key (%s): %.3f ms (goal: 20 ms)\n\n", title, worst);
    return worst;
}

}  // namespace

int main(int argc, char** argv) {
    size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20;
    int keys = argc > 2 ? std::atoi(argv[2]) : 25;
    double seconds = argc > 3 ? std::atof(argv[3]) : 10;
    if (megabytes == 0 || keys <= 0 || seconds <= 0) {
        std::fprintf(stderr, "usage: bench_long_line_keys [megabytes] [keys] [seconds]\n");
        return 2;
    }
    std::string dir = (fs::temp_directory_path() / ("k-bench-keys-" + std::to_string(getpid()))).string();
    fs::create_directories(dir);
    std::string file = dir + "/line.txt";
    const size_t bytes = megabytes * 1000 * 1000;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << LongLine(bytes) << "\nshort line\n";
    MeasureLine(dir, file, "ASCII", keys, seconds);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << MixedLine(bytes) << "\nshort line\n";
    MeasureLine(dir, file, "mixed UTF-8", keys, seconds);

    std::printf("\ntranslate, answered \"g\", 100,000 occurrences | ms\n");
    std::printf("-----------------------------------------------|---------\n");
    for (bool oneLine : {false, true}) {
        std::string text;
        for (int i = 0; i < 100000; ++i)
            text += oneLine ? "some words NEEDLE more words " : "some words NEEDLE more words\n";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        Session session(dir, file);
        session.Answer("NEEDLE\rpin\rg");
        double ms = session.Key(MakeKey(CommandCode::Translate));
        std::printf("%-46s | %8.3f\n", oneLine ? "on one line" : "on 100,000 lines", ms);
        std::string message = session.Message();
        if (message.find("100000") == std::string::npos)
            std::fprintf(stderr, "unexpected message: %s\n", message.c_str());
    }
    fs::remove_all(dir);
    return 0;
}
