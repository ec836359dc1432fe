// The View's costs on a headless 80 by 25 console: redrawing a full window
// of long lines, typing at the end of a 1 MB line, and paging through a
// 2,000,000-line text from top to bottom. Each reports a time per operation.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "console/Console.h"
#include "console/Display.h"
#include "console/HeadlessTerminal.h"
#include "console/ScreenCursor.h"
#include "console/Terminal.h"
#include "text/Buffer.h"
#include "text/Cursor.h"
#include "views/StatusView.h"
#include "views/View.h"

namespace {

// A View wired as an editor buffer wires it, on a headless console.
class Bench {
public:
    explicit Bench(const std::string& text) : terminal_(80, 25, 0x07), cursor_(text_) {
        SetTerminal(&terminal_);
        ConsoleOpen();
        text_.AppendText(text.data(), static_cast<uint32_t>(text.size()));
        display_.SetArea(0, 0, 80, 24);
        status_.Set(50, 24, 30, 1);
        view_.Set(80, 24, 0, 0);
        view_.Associate(status_);
        view_.Associate(text_);
        view_.Associate(cursor_);
        view_.Associate(screenCursor_);
        view_.Associate(display_);
        status_.Associate(display_);
        view_.SetOptions(4, false, true, true);
        view_.DrawAll();
    }

    ~Bench() {
        status_.Unassociate(display_);
        view_.Unassociate(display_);
        view_.Unassociate(screenCursor_);
        view_.Unassociate(cursor_);
        view_.Unassociate(text_);
        view_.Unassociate(status_);
        ConsoleClose();
        SetTerminal(nullptr);
    }

    View& GetView() { return view_; }
    Buffer& GetText() { return text_; }

private:
    HeadlessTerminal terminal_;
    Buffer text_;
    Cursor cursor_;
    ScreenCursor screenCursor_;
    Display display_;
    StatusView status_;
    View view_;
};

// `lines` lines of `length` characters each, words and tabs mixed.
std::string LongLines(uint32_t lines, uint32_t length) {
    std::string line;
    while (line.size() < length)
        line += "word\tmore words ";
    line.resize(length);
    std::string text;
    for (uint32_t i = 0; i < lines; ++i) {
        text += line;
        text += '\n';
    }
    return text;
}

// A full window of 10,000-column lines, seen from the given left column.
void BM_DrawAllLongLines(benchmark::State& state) {
    Bench bench(LongLines(24, 10000));
    View& view = bench.GetView();
    view.SetLeftColumn(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state)
        view.DrawAll();
    state.SetItemsProcessed(state.iterations());
    state.counters["per_DrawAll"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DrawAllLongLines)->Arg(0)->Arg(9000)->Unit(benchmark::kMicrosecond);

// Typing at the end of a line of 1 MB (it grows by one byte each time).
void BM_InsertCharAtEndOfMegabyteLine(benchmark::State& state) {
    const uint32_t length = 1 << 20;
    Bench bench(std::string(length, 'a'));
    View& view = bench.GetView();
    view.MoveTo(0, length);
    view.DrawAll();
    for (auto _ : state)
        view.InsertChar('x', true);
    state.SetItemsProcessed(state.iterations());
    state.counters["per_InsertChar"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_InsertCharAtEndOfMegabyteLine)->Unit(benchmark::kMicrosecond);

// PageDown from the first line until the last line is at the top, in a text
// of 2,000,000 short lines.
void BM_PageDownThroughTwoMillionLines(benchmark::State& state) {
    std::string text;
    text.reserve(2000000 * 12);
    for (uint32_t i = 0; i < 2000000; ++i) {
        text += "line ";
        text += std::to_string(i);
        text += '\n';
    }
    Bench bench(text);
    text.clear();
    View& view = bench.GetView();
    const uint32_t last = bench.GetText().GetCount() - 1;
    int64_t pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        view.MoveTo(0, 0);
        view.SetTopLine(0);
        view.SetWindowPosition(0, 0);
        state.ResumeTiming();
        while (view.GetTopLine() < last) {
            view.PageDown();
            ++pages;
        }
    }
    state.SetItemsProcessed(pages);
    state.counters["PageDowns"] = static_cast<double>(pages) / static_cast<double>(state.iterations());
    state.counters["per_PageDown"] = benchmark::Counter(static_cast<double>(pages),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PageDownThroughTwoMillionLines)->Unit(benchmark::kMillisecond);

}  // namespace
