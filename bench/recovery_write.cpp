// Key latency while a recovery file is written in the background, through
// the whole editor on a headless 80 by 25 screen: a document of lines of 80
// characters is loaded, then typed characters are timed as the main loop
// runs them (drawing included), first with no write running (the baseline),
// then while a forked child writes the document's recovery file. The key
// that starts a write also pays for the fork, timed on its own.
//
// K_BENCH_OWN_MAIN: this program has its own main().
//
// Usage: bench_recovery_write [megabytes...]  (default 1 and 100). Prints, per
// size, the median and slowest key in milliseconds without and during a
// write, the fork's time, the key that starts a write (fork plus key) and
// the write's duration, with each key figure as a ratio to the baseline
// median measured in the same run.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/Console.h"
#include "console/HeadlessTerminal.h"
#include "console/Terminal.h"
#include "editor/Editor.h"
#include "editor/EditorBuffer.h"
#include "editor/KeyCode.h"
#include "editor/RecoveryState.h"
#include "platform/RecoveryFile.h"
#include "text/Paragraph.h"
#include "KeyFigures.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Measure(const std::string& dir, size_t megabytes) {
    const std::string file = dir + "/doc.txt";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        const std::string line = std::string(79, 'w') + "\n";
        for (size_t written = 0; written < megabytes * 1000 * 1000; written += line.size())
            out << line;
    }
    HeadlessTerminal terminal(80, 25, 0x07);
    BuildCharTables();
    SetTerminal(&terminal);
    ConsoleOpen();
    {
        auto editor = std::make_unique<Editor>(dir + "/k.ini", false);
        editor->SetSaveSettings(false);
        editor->LoadFile(file.c_str(), false);
        EditorBuffer& buffer = editor->GetCurrentBuffer();
        buffer.Activate(true);
        auto key = [&](char c) {
            const Clock::time_point start = Clock::now();
            editor->Dispatch(MakeCharacterKey(static_cast<char32_t>(c)));
            terminal.Flush();
            return Since(start);
        };
        // Warm up: the first line gets storage of its own.
        for (int i = 0; i < 20; ++i)
            key('a');
        std::vector<double> baseline;
        for (int i = 0; i < 400; ++i)
            baseline.push_back(key('b'));

        RecoveryHeader header;
        header.path = file;
        header.process = getpid();
        const std::string text = FormatRecoveryHeader(header);
        RecoveryWriter writer;
        std::vector<double> forks;
        std::vector<double> starting;
        std::vector<double> during;
        std::vector<double> writes;
        const int rounds = megabytes >= 50 ? 5 : 20;
        for (int round = 0; round < rounds; ++round) {
            const Clock::time_point begin = Clock::now();
            if (!writer.Start(dir, "doc.rec", text, RecoveryBufferText(buffer.GetText()))) {
                std::perror("fork");
                break;
            }
            forks.push_back(Since(begin));
            starting.push_back(forks.back() + key('c'));
            RecoveryWriter::State state;
            while ((state = writer.Poll()) == RecoveryWriter::State::Running) {
                during.push_back(key('d'));
                // About a fast typist's pace, so the write is not starved
                // of its snapshot's pages by the copies typing makes.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            writes.push_back(Since(begin));
            if (state != RecoveryWriter::State::Done)
                std::fprintf(stderr, "write failed: %d\n", writer.Error());
        }
        const Figures base = Summary(baseline);
        const Figures fork = Summary(forks);
        const Figures start = Summary(starting);
        const Figures busy = Summary(during);
        const Figures write = Summary(writes);
        const double unit = base.median > 0 ? base.median : 1e-9;
        std::printf("%4zu MB | %-28s | %9.3f | %9.3f | %7.1f\n", megabytes, "key, no write (baseline)", base.median,
                    base.slowest, 1.0);
        std::printf("%4zu MB | %-28s | %9.3f | %9.3f | %7.1f  (%zu keys)\n", megabytes, "key during a write",
                    busy.median, busy.slowest, busy.median / unit, during.size());
        std::printf("%4zu MB | %-28s | %9.3f | %9.3f |\n", megabytes, "fork of the writer", fork.median, fork.slowest);
        std::printf("%4zu MB | %-28s | %9.3f | %9.3f | %7.1f\n", megabytes, "key that starts a write", start.median,
                    start.slowest, start.median / unit);
        std::printf("%4zu MB | %-28s | %9.3f | %9.3f |  (%d writes)\n", megabytes, "whole write (child)", write.median,
                    write.slowest, rounds);
    }
    ConsoleClose();
    SetTerminal(nullptr);
    fs::remove(file);
    fs::remove(dir + "/doc.rec");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<size_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    if (sizes.empty())
        sizes = {1, 100};
    const std::string dir = (fs::temp_directory_path() / ("k-bench-recovery-" + std::to_string(getpid()))).string();
    fs::create_directories(dir);
    std::printf("size    | %-28s | median ms | slowest ms | / base\n", "what");
    std::printf("--------|------------------------------|-----------|------------|-------\n");
    for (size_t megabytes : sizes) {
        if (megabytes > 0)
            Measure(dir, megabytes);
    }
    fs::remove_all(dir);
    return 0;
}
