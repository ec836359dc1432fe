// Syntax highlighting's costs through the whole editor on a headless 80 by
// 25 screen: opening a 10 MB C file with highlighting off and on (until the
// first window is drawn in its colours), the bare tree-sitter parse of the
// same text, and a key typed (and taken back with Backspace) in the middle
// of a 1 MB C file, reparse and redraw included. The parse reports the
// memory its tree takes per byte of source ("tree_bytes_per_byte", counted
// by an allocator handed to tree-sitter).
//
// The figures to compare, all from one run: open highlighted against open
// plain plus the parse (ratio: highlighted / (plain + parse)), and the key
// with highlighting on against off.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "console/Console.h"
#include "console/HeadlessTerminal.h"
#include "editor/Editor.h"
#include "editor/KeyCode.h"
#include "syntax/Highlighter.h"

#if K_SYNTAX
#include <tree_sitter/api.h>

#include "syntax/GrammarTable.h"
#endif

namespace {

namespace fs = std::filesystem;

#if K_SYNTAX
// Live bytes allocated through tree-sitter, as the C library counts its
// blocks (so that a block tree-sitter hands out for the caller to free()
// stays an ordinary one).
std::atomic<int64_t> treeBytes{0};

void* CountedMalloc(size_t size) {
    void* block = std::malloc(size);
    if (block)
        treeBytes += static_cast<int64_t>(malloc_usable_size(block));
    return block;
}

void* CountedCalloc(size_t count, size_t size) {
    void* block = std::calloc(count, size);
    if (block)
        treeBytes += static_cast<int64_t>(malloc_usable_size(block));
    return block;
}

void CountedFree(void* block) {
    if (block)
        treeBytes -= static_cast<int64_t>(malloc_usable_size(block));
    std::free(block);
}

void* CountedRealloc(void* block, size_t size) {
    const int64_t old = block ? static_cast<int64_t>(malloc_usable_size(block)) : 0;
    void* grown = std::realloc(block, size);
    if (grown)
        treeBytes += static_cast<int64_t>(malloc_usable_size(grown)) - old;
    return grown;
}

// Before anything of tree-sitter is made.
const bool allocatorSet = [] {
    ts_set_allocator(CountedMalloc, CountedCalloc, CountedRealloc, CountedFree);
    return true;
}();
#endif

// A C text of about `bytes` bytes: functions with comments, strings,
// numbers, loops and conditions.
std::string CText(size_t bytes) {
    std::string text = "#include <stdio.h>\n#include <string.h>\n\n";
    for (int n = 0; text.size() < bytes; ++n) {
        const std::string id = std::to_string(n);
        text += "/* Counts the line ends of part " + id +
                " of the input. */\n"
                "static int count_" +
                id +
                "(const char *name, int count) {\n"
                "    int total = 0;\n"
                "    for (int i = 0; i < count; ++i) {\n"
                "        if (name[i] == '\\n') // a line end\n"
                "            total += 2;\n"
                "        else\n"
                "            total += i * " +
                id +
                ";\n"
                "    }\n"
                "    printf(\"part %d: %d\\n\", " +
                id +
                ", total);\n"
                "    return total;\n"
                "}\n\n";
    }
    return text;
}

// A scratch directory with an INI file and a C file of the size asked for.
class Files {
public:
    Files() {
        char pattern[] = "/tmp/k-bench-syntax-XXXXXX";
        dir_ = mkdtemp(pattern);
        std::ofstream(dir_ + "/on.ini") << "[Editor Settings]\nSyntax=1\n";
        std::ofstream(dir_ + "/off.ini") << "[Editor Settings]\nSyntax=0\n";
    }
    ~Files() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    // The file "NAME.c" holding about `bytes` of C.
    std::string File(size_t bytes) {
        const std::string path = dir_ + "/text" + std::to_string(bytes) + ".c";
        if (!fs::exists(path))
            std::ofstream(path, std::ios::binary) << CText(bytes);
        return path;
    }
    std::string Ini(bool on) const { return dir_ + (on ? "/on.ini" : "/off.ini"); }

private:
    std::string dir_;
};

Files& TheFiles() {
    static Files files;
    return files;
}

class Session {
public:
    Session(const std::string& ini, const std::string& file) : terminal_(80, 25, 0x07) {
        BuildCharTables();
        SetTerminal(&terminal_);
        ConsoleOpen();
        editor_ = std::make_unique<Editor>(ini, false);
        editor_->SetSaveSettings(false);
        editor_->LoadFile(file.c_str(), false);
        editor_->GetCurrentBuffer().Activate(true);
        editor_->NoticeSyntax();
    }
    ~Session() {
        editor_.reset();
        ConsoleClose();
        SetTerminal(nullptr);
    }
    Editor& GetEditor() { return *editor_; }
    HeadlessTerminal& Terminal() { return terminal_; }

private:
    HeadlessTerminal terminal_;
    std::unique_ptr<Editor> editor_;
};

void Open(benchmark::State& state, bool highlighted) {
    const std::string file = TheFiles().File(10u << 20);
    for (auto _ : state) {
        Session session(TheFiles().Ini(highlighted), file);
        benchmark::DoNotOptimize(session.Terminal().Row(0));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(file)));
}

void BM_Open10MBCPlain(benchmark::State& state) {
    Open(state, false);
}
void BM_Open10MBCHighlighted(benchmark::State& state) {
    if (!Highlighter::Available()) {
        state.SkipWithError("built without grammars");
        return;
    }
    Open(state, true);
}

void BM_Parse10MBC(benchmark::State& state) {
#if K_SYNTAX
    const std::string text = CText(10u << 20);
    const TSLanguage* language = nullptr;
    for (const GrammarEntry* entry = GrammarTable; entry->name; ++entry)
        if (std::strcmp(entry->name, "c") == 0)
            language = entry->language();
    TSParser* parser = ts_parser_new();
    ts_parser_set_language(parser, language);
    double perByte = 0;
    for (auto _ : state) {
        const int64_t before = treeBytes;
        TSTree* tree = ts_parser_parse_string(parser, nullptr, text.data(), static_cast<uint32_t>(text.size()));
        perByte = static_cast<double>(treeBytes - before) / static_cast<double>(text.size());
        ts_tree_delete(tree);
    }
    ts_parser_delete(parser);
    state.counters["tree_bytes_per_byte"] = perByte;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
#else
    state.SkipWithError("built without grammars");
#endif
}

// One key typed in the middle of a 1 MB C file and one Backspace, each as
// the main loop runs it (dispatch, then the colours brought up to date);
// an iteration is the two keys.
void Key(benchmark::State& state, bool highlighted) {
    Session session(TheFiles().Ini(highlighted), TheFiles().File(1u << 20));
    Editor& editor = session.GetEditor();
    View& view = editor.GetCurrentBuffer().GetView();
    const uint32_t middle = editor.GetCurrentBuffer().GetText().GetCount() / 2;
    view.MoveTo(middle + 4, 8);  // inside a function's body
    view.DrawAll();
    editor.NoticeSyntax();
    for (auto _ : state) {
        editor.Dispatch(MakeCharacterKey('x'));
        editor.NoticeSyntax();
        editor.Dispatch(MakeKey(CommandCode::Backspace));
        editor.NoticeSyntax();
    }
    // Two keys an iteration: items per second counts keys.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2);
}

void BM_KeyIn1MBCPlain(benchmark::State& state) {
    Key(state, false);
}
void BM_KeyIn1MBCHighlighted(benchmark::State& state) {
    if (!Highlighter::Available()) {
        state.SkipWithError("built without grammars");
        return;
    }
    Key(state, true);
}

}  // namespace

BENCHMARK(BM_Open10MBCPlain)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Open10MBCHighlighted)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Parse10MBC)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_KeyIn1MBCPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyIn1MBCHighlighted)->Unit(benchmark::kMillisecond);
