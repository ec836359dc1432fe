// Screens of arbitrary cells and attributes through the renderer, frame
// after frame, in every code page the console may use: what would be sent to
// the terminal must hold no control but the renderer's own sequences.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "console/Glyphs.h"
#include "console/Renderer.h"
#include "console/ScreenGrid.h"
#include "editor/SoakFixture.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "RendererFuzz: %s\n", what.c_str());
    std::abort();
}

const Glyphs& GlyphsOf(int which) {
    static const int pages[] = {437, 850, 1252, 866};
    static std::unique_ptr<Glyphs> glyphs[4];
    if (!glyphs[which])
        glyphs[which] = std::make_unique<Glyphs>(pages[which]);
    return *glyphs[which];
}

// Any cell value: ASCII and controls, code points of every plane, bytes that
// are not UTF-8, wide characters' second columns, clusters made from the
// input and numbers that name no cluster.
char32_t NextCell(FuzzedDataProvider& input) {
    switch (input.ConsumeIntegralInRange(0, 4)) {
    case 0: return static_cast<unsigned char>(input.ConsumeIntegral<char>()) & 0x7F;
    case 1: return CellWideTail;
    case 2: {
        int width = 0;
        return CellForCharacter(input.ConsumeRandomLengthString(12), width);
    }
    default: return input.ConsumeIntegralInRange<char32_t>(0, CellClusterBase + 0x10000);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const Glyphs& glyphs = GlyphsOf(input.ConsumeIntegralInRange(0, 3));
    const int width = input.ConsumeIntegralInRange(1, 100);
    const int height = input.ConsumeIntegralInRange(1, 40);
    const uint16_t normal = input.ConsumeIntegral<uint16_t>();
    Renderer renderer(glyphs, width, height, normal);
    renderer.SetCursorShapes(input.ConsumeBool());

    std::vector<Cell> cells(static_cast<size_t>(width * height), Cell{' ', normal});
    for (int frame = 0; frame < 4 && input.remaining_bytes() > 0; ++frame) {
        // Runs of changed cells at random places.
        for (int run = input.ConsumeIntegralInRange(0, 8); run > 0; --run) {
            size_t at = input.ConsumeIntegralInRange<size_t>(0, cells.size() - 1);
            const uint16_t attribute = input.ConsumeBool() ? normal : input.ConsumeIntegral<uint16_t>();
            for (size_t n = input.ConsumeIntegralInRange<size_t>(1, 40); n > 0 && at < cells.size(); --n, ++at)
                cells[at] = Cell{NextCell(input), attribute};
        }
        if (input.ConsumeIntegralInRange(0, 7) == 0)
            renderer.Invalidate();
        CursorState cursor;
        cursor.x = input.ConsumeIntegralInRange(0, width - 1);
        cursor.y = input.ConsumeIntegralInRange(0, height - 1);
        cursor.size = input.ConsumeIntegralInRange(1, 100);
        cursor.visible = input.ConsumeBool();
        std::string out;
        renderer.Render(cells, cursor, out);
        std::string fault = soak::CheckTerminalBytes(out);
        if (!fault.empty())
            Fail(fault);
    }
    return 0;
}
