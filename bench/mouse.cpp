// The cost of the mouse against the keys it stands in for: decoding SGR
// mouse reports against decoding cursor key sequences, and one drag report
// (the caret follows the pointer, the marked block is redrawn) against one
// Right key with a block marked, through the whole editor on a headless
// 200 by 60 screen over a text of 10,000 lines.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "console/Console.h"
#include "console/Glyphs.h"
#include "console/HeadlessTerminal.h"
#include "console/KeyDecoder.h"
#include "console/Keyboard.h"
#include "editor/Editor.h"
#include "views/View.h"

namespace {

namespace fs = std::filesystem;

// 1000 sequences of each kind, as one read.
std::string Reports() {
    std::string bytes;
    for (int i = 0; i < 1000; ++i)
        bytes += "\x1b[<32;" + std::to_string(1 + i % 200) + ";" + std::to_string(1 + i % 60) + "M";
    return bytes;
}
std::string CursorKeys() {
    std::string bytes;
    for (int i = 0; i < 1000; ++i)
        bytes += i % 2 ? "\x1b[1;5C" : "\x1b[1;2D";
    return bytes;
}

void Decode(benchmark::State& state, const std::string& bytes) {
    static const Glyphs glyphs(437);
    std::vector<InputRecord> out;
    out.reserve(1000);
    for (auto _ : state) {
        KeyDecoder decoder(glyphs);
        out.clear();
        decoder.Feed(bytes, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_DecodeMouseReports(benchmark::State& state) {
    Decode(state, Reports());
}
void BM_DecodeCursorKeys(benchmark::State& state) {
    Decode(state, CursorKeys());
}
BENCHMARK(BM_DecodeMouseReports);
BENCHMARK(BM_DecodeCursorKeys);

// An editor over 10,000 lines of 150 characters with a block marked from
// the first line, the caret in the middle of the window.
struct Session {
    HeadlessTerminal terminal{200, 60};
    fs::path file;
    std::unique_ptr<Editor> editor;

    Session() {
        BuildCharTables();
        SetTerminal(&terminal);
        ConsoleOpen();
        file = fs::temp_directory_path() / ("k-bench-mouse-" + std::to_string(getpid()));
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < 10000; ++i)
            out << std::string(150, static_cast<char>('a' + i % 26)) << "\n";
        out.close();
        editor = std::make_unique<Editor>("", false);
        editor->SetSaveSettings(false);
        editor->LoadFile(file.c_str(), false);
        editor->GetCurrentBuffer().Activate(true);
        editor->Dispatch(MakeKey(CommandCode::MarkCharacters));
        editor->GetCurrentBuffer().GetView().MoveTo(30, 50);
    }
    ~Session() {
        editor.reset();
        fs::remove(file);
        SetTerminal(nullptr);
    }
};

void BM_DragReport(benchmark::State& state) {
    Session session;
    MouseEvent press;
    press.x = 50;
    press.y = 30;
    session.terminal.PushInput(InputRecord::Mouse(press));
    session.editor->Dispatch(session.editor->ReadKey());
    int step = 0;
    for (auto _ : state) {
        MouseEvent drag;
        drag.action = MouseAction::Drag;
        drag.x = 50 + step % 40;
        drag.y = 10 + step % 40;
        ++step;
        session.terminal.PushInput(InputRecord::Mouse(drag));
        session.editor->Dispatch(session.editor->ReadKey());
    }
}

void BM_RightKeyWithABlock(benchmark::State& state) {
    Session session;
    int step = 0;
    for (auto _ : state) {
        session.editor->Dispatch(MakeKey(++step % 80 < 40 ? CommandCode::CursorRight : CommandCode::CursorLeft));
    }
}
BENCHMARK(BM_DragReport);
BENCHMARK(BM_RightKeyWithABlock);

}  // namespace
