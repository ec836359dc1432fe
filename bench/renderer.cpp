// Renderer cost: bytes sent and time taken for a change of the whole
// 80 by 25 screen and for a change of one character, with their ratio.
// Has its own main(): K_BENCH_OWN_MAIN.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "console/Glyphs.h"
#include "console/Renderer.h"

namespace {

constexpr int width = 80;
constexpr int height = 25;

struct Result {
    double bytes;        // per frame
    double nanoseconds;  // per frame
};

// A page of text such as an editor shows, with a marked block and a status line.
std::vector<Cell> Page(int seed) {
    std::vector<Cell> cells(static_cast<size_t>(width) * height, Cell{' ', 0x07});
    for (int y = 0; y < height - 1; ++y) {
        const int length = 20 + (y * 7 + seed) % 55;
        for (int x = 0; x < length; ++x)
            cells[static_cast<size_t>(y) * width + x].character = static_cast<char>('!' + (x * 3 + y + seed) % 90);
    }
    for (int x = 10; x < 30; ++x)
        cells[5 * width + x].attribute = 0x70;
    return cells;
}

template <typename Change>
Result Measure(int frames, Change change) {
    const Glyphs glyphs(437);
    Renderer renderer(glyphs, width, height, 0x07);
    std::vector<Cell> cells = Page(0);
    std::string out;
    renderer.Render(cells, CursorState{}, out);  // the first, complete draw is not counted
    size_t bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < frames; ++frame) {
        change(cells, frame);
        out.clear();
        renderer.Render(cells, CursorState{frame % width, 3, 100, true}, out);
        bytes += out.size();
    }
    const auto elapsed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    return {static_cast<double>(bytes) / frames, elapsed / frames};
}

}  // namespace

int main() {
    const std::vector<Cell> pages[2] = {Page(1), Page(2)};
    const Result full = Measure(2000, [&](std::vector<Cell>& cells, int frame) { cells = pages[frame % 2]; });
    const Result one = Measure(200000, [](std::vector<Cell>& cells, int frame) {
        cells[12 * width + 40].character = frame % 2 ? 'x' : 'y';
    });
    const Result none = Measure(200000, [](std::vector<Cell>&, int) {});
    std::printf("%-28s %12s %14s\n", "change", "bytes/frame", "time/frame");
    std::printf("%-28s %12.1f %11.1f us\n", "full screen (80x25)", full.bytes, full.nanoseconds / 1000);
    std::printf("%-28s %12.1f %11.1f us\n", "one character", one.bytes, one.nanoseconds / 1000);
    std::printf("%-28s %12.1f %11.1f us\n", "nothing (cursor moves only)", none.bytes, none.nanoseconds / 1000);
    std::printf("ratio full/one: %.1f x bytes, %.1f x time\n", full.bytes / one.bytes,
                full.nanoseconds / one.nanoseconds);
    return 0;
}
