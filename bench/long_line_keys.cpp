// Time per key on one 20 MB line, through the whole editor on a headless
// 80 by 25 screen: moving right and left, typing a character and Backspace,
// at the start, in the middle and at the end of the line. Each key is
// dispatched as the main loop dispatches it (undo on, the window redrawn as
// the key requires), and timed on its own.
//
// K_BENCH_OWN_MAIN: this program has its own main().
//
// Usage: bench_long_line_keys [megabytes] [keys]  (default 20 MB, 25 keys of
// each kind at each place). Prints the median and the slowest key of each
// kind in milliseconds; the first key typed into the line is included, since
// it is the one that gives the line storage of its own.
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

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Figures {
    double median = 0;
    double slowest = 0;
};

Figures Summary(std::vector<double> times)
{
    Figures f;
    if (times.empty())
        return f;
    std::sort(times.begin(), times.end());
    f.median = times[times.size() / 2];
    f.slowest = times.back();
    return f;
}

// The same words the long test line of the side-by-side run is made of:
// lowercase syllables and blanks, no tabs.
std::string LongLine(size_t bytes)
{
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

class Session {
public:
    Session(const std::string& dir, const std::string& file) : terminal_(80, 25, 0x07)
    {
        BuildCharTables();
        SetTerminal(&terminal_);
        ConsoleOpen();
        editor_ = std::make_unique<Editor>(dir + "/k.ini", false);
        editor_->SetSaveSettings(false);
        editor_->LoadFile(file.c_str(), false);
        editor_->GetCurrentBuffer().Activate(true);
    }

    ~Session()
    {
        editor_.reset();
        ConsoleClose();
        SetTerminal(nullptr);
    }

    // One key as the main loop runs it, drawing included; milliseconds.
    double Key(unsigned key)
    {
        Clock::time_point start = Clock::now();
        editor_->Dispatch(key);
        terminal_.Flush();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }

    // Bytes the next question reads from the terminal.
    void Answer(const std::string& bytes) { terminal_.PushBytes(bytes); }

    std::string Message() const { return terminal_.Row(24).substr(0, 49); }

    // Puts the caret on `column` of the first line and redraws.
    void Place(uint32_t column)
    {
        View& view = editor_->GetCurrentBuffer().GetView();
        view.MoveTo(0, column);
        view.DrawAll();
        view.UpdateStatus();
    }

    uint32_t Column()
    {
        uint32_t line = 0;
        uint32_t column = 0;
        editor_->GetCurrentBuffer().GetView().GetPosition(line, column);
        return column;
    }

    uint32_t Length() { return editor_->GetCurrentBuffer().GetText().GetParagraph(0).GetLength(); }

private:
    HeadlessTerminal terminal_;
    std::unique_ptr<Editor> editor_;
};

}  // namespace

int main(int argc, char** argv)
{
    size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20;
    int keys = argc > 2 ? std::atoi(argv[2]) : 25;
    if (megabytes == 0 || keys <= 0) {
        std::fprintf(stderr, "usage: bench_long_line_keys [megabytes] [keys]\n");
        return 2;
    }
    std::string dir = (fs::temp_directory_path() / ("k-bench-keys-" + std::to_string(getpid()))).string();
    fs::create_directories(dir);
    std::string file = dir + "/line.txt";
    std::ofstream(file, std::ios::binary) << LongLine(megabytes * 1000 * 1000);

    double worst = 0;
    {
        Session session(dir, file);
        uint32_t length = session.Length();
        std::printf("one line of %u bytes, %d keys of each kind at each place; ms per key\n\n",
                    length, keys);
        std::printf("%-8s | %-12s | %8s | %8s\n", "place", "key", "median", "slowest");
        std::printf("---------|--------------|----------|---------\n");
        struct Place {
            const char* name;
            uint32_t column;
        };
        const Place places[] = {{"start", 0}, {"middle", length / 2}, {"end", length}};
        for (const Place& place : places) {
            session.Place(place.column);
            std::vector<double> right, left, typed, back;
            for (int i = 0; i < keys; ++i)
                right.push_back(session.Key(MakeKey(CommandCode::CursorRight)));
            for (int i = 0; i < keys; ++i)
                left.push_back(session.Key(MakeKey(CommandCode::CursorLeft)));
            for (int i = 0; i < keys; ++i)
                typed.push_back(session.Key(MakeCharacterKey('x')));
            for (int i = 0; i < keys; ++i)
                back.push_back(session.Key(MakeKey(CommandCode::Backspace)));
            if (session.Length() != length)
                std::fprintf(stderr, "the line's length changed: %u\n", session.Length());
            const std::pair<const char*, std::vector<double>*> rows[] = {
                {"Right", &right}, {"Left", &left}, {"type x", &typed}, {"Backspace", &back}};
            for (const auto& [name, times] : rows) {
                Figures f = Summary(*times);
                worst = std::max(worst, f.slowest);
                std::printf("%-8s | %-12s | %8.3f | %8.3f\n", place.name, name, f.median, f.slowest);
            }
        }
    }
    std::printf("\nslowest key: %.3f ms (goal: 20 ms)\n", worst);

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
