// What the key bindings cost per key: 1000 key presses of the key table
// (Alt letters, Ctrl keys, cursor and function keys, typed characters) read
// from a headless terminal as they are (the baseline), and read and turned
// into key codes through the default bindings and through bindings with the
// familiar keys and a section of twenty more lines.

#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "console/HeadlessTerminal.h"
#include "console/Keyboard.h"
#include "editor/KeyBindings.h"

namespace {

std::vector<InputRecord> Presses() {
    const InputRecord kinds[] = {
        InputRecord::Key('X', 'x', LEFT_ALT_PRESSED),
        InputRecord::Key('Y', 0x19, LEFT_CTRL_PRESSED),
        InputRecord::Key(VK_RIGHT, 0),
        InputRecord::Key(VK_F5, 0, SHIFT_PRESSED),
        InputRecord::Key('A', 'a'),
        InputRecord::Key(VK_SUBTRACT, '-'),
        InputRecord::Key('J', 'j', LEFT_ALT_PRESSED),
        InputRecord::Key(VK_DOWN, 0, SHIFT_PRESSED),
    };
    std::vector<InputRecord> presses;
    for (int i = 0; i < 1000; ++i)
        presses.push_back(kinds[i % 8]);
    return presses;
}

void Read(benchmark::State& state, const KeyBindings* bindings) {
    HeadlessTerminal terminal(80, 25);
    SetTerminal(&terminal);
    const std::vector<InputRecord> presses = Presses();
    for (auto _ : state) {
        state.PauseTiming();
        for (const InputRecord& press : presses)
            terminal.PushInput(press);
        state.ResumeTiming();
        unsigned sum = 0;
        for (size_t i = 0; i < presses.size(); ++i) {
            const KeyPress press = ReadKeyPress();
            if (bindings != nullptr)
                sum += bindings->Translate(press).value_or(0);
            else
                sum += press.key;
        }
        benchmark::DoNotOptimize(sum);
    }
    SetTerminal(nullptr);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(presses.size()));
}

void BM_ReadPresses(benchmark::State& state) {
    Read(state, nullptr);
}
void BM_ReadThroughDefaultBindings(benchmark::State& state) {
    static const KeyBindings bindings;
    Read(state, &bindings);
}
void BM_ReadThroughFamiliarAndSectionBindings(benchmark::State& state) {
    static const KeyBindings bindings = [] {
        KeyBindings made;
        made.Reset(true);
        std::vector<std::pair<std::string, std::string>> lines;
        for (char c = 'A'; c < 'A' + 20; ++c) {
            std::string name = "Ctrl+Alt+";  // unknown keys: skipped
            name.push_back(c);
            lines.push_back({name, "None"});
        }
        for (const char* key : {"F7", "F8", "F9", "F10", "F11", "F12"})
            lines.push_back({key, "Help"});
        made.Apply(lines);
        return made;
    }();
    Read(state, &bindings);
}
BENCHMARK(BM_ReadPresses);
BENCHMARK(BM_ReadThroughDefaultBindings);
BENCHMARK(BM_ReadThroughFamiliarAndSectionBindings);

}  // namespace
