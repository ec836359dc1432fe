// A small program on the real terminal layer for the end-to-end tests: it
// takes the screen over, draws glyphs and attributes, and lists every input
// record it reads until the q key, a stop, or the end of its input.
//
//   term_probe          the screen test
//   term_probe flood    also redraws the whole screen after every record
//
// The keys ! $ and # end it abnormally: abort(), an uncaught exception and
// the signal of an invalid memory access.

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/ScreenGrid.h"
#include "console/TtyTerminal.h"

namespace {

void Put(Terminal& terminal, int x, int y, const std::string& text, uint16_t attribute) {
    terminal.WriteCharacters(x, y, text.data(), static_cast<int>(text.size()));
    terminal.FillAttributes(x, y, attribute, static_cast<int>(text.size()));
}

void PutCells(Terminal& terminal, int x, int y, const std::u32string& cells, uint16_t attribute) {
    terminal.WriteCells(x, y, cells.data(), static_cast<int>(cells.size()));
    terminal.FillAttributes(x, y, attribute, static_cast<int>(cells.size()));
}

std::string Describe(const InputRecord& r) {
    char text[160];
    switch (r.kind) {
    case InputKind::Key:
        std::snprintf(text, sizeof text, "key vk=%02X ch=%02X st=%03X", r.virtualKey,
                      static_cast<unsigned>(r.character), r.controlKeyState);
        return text;
    case InputKind::Paste: {
        std::string line = "paste " + std::to_string(r.text.size()) + ":";
        for (char c : r.text) {
            std::snprintf(text, sizeof text, " %02X", static_cast<unsigned char>(c));
            line += text;
        }
        return line.substr(0, 78);
    }
    case InputKind::Resize: return "resize";
    case InputKind::Stop: return "stop";
    case InputKind::Mouse:
        std::snprintf(text, sizeof text, "mouse %d button %d at %d,%d st=%03X", static_cast<int>(r.mouse.action),
                      static_cast<int>(r.mouse.button), r.mouse.x, r.mouse.y, r.mouse.state);
        return text;
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    const bool flood = argc > 1 && std::strcmp(argv[1], "flood") == 0;
    TerminalOpenError error;
    std::unique_ptr<TtyTerminal> terminal = TtyTerminal::Open(error, 437);
    if (!terminal) {
        std::fprintf(stderr, "%s failed, error code %d.\n", error.function.c_str(), error.error);
        return 3;
    }
    SetTerminal(terminal.get());
    terminal->SetTitle("probe \x1b]2;evil\x07title");
    terminal->EnterScreen();
    Put(*terminal, 0, 0, "K-PROBE " + std::to_string(terminal->Width()) + "x" + std::to_string(terminal->Height()),
        0x07);
    // Controls as glyphs, characters as themselves, a wide one over two
    // cells, a C1 control and a byte that is not UTF-8 marked.
    PutCells(*terminal, 0, 1,
             std::u32string(U"glyphs:\x01\x02\u2502\u2500\u2588\u00e9\x1b\x07\x0d\u65e5") + CellWideTail + U'\u009b' +
                 char32_t{0x110000 + 0xE9} + U'x',
             0x07);
    Put(*terminal, 0, 2, "block", 0x70);
    Put(*terminal, 6, 2, "highlight", 0xF0);
    Put(*terminal, 16, 2, "colour", 0x1E);
    Put(*terminal, 0, 3, "pid " + std::to_string(getpid()), 0x07);
    terminal->SetResizeEvents(true);
    terminal->SetMouseReports(true);
    terminal->SetCursorInfo(100, true);
    terminal->SetCursorPosition(0, 4);

    std::vector<std::string> lines;
    for (;;) {
        const InputRecord record = terminal->ReadInput();
        if (record.kind == InputKind::Stop)
            break;
        if (record.kind == InputKind::Key && record.character == 'q' && record.controlKeyState == 0)
            break;
        if (record.kind == InputKind::Key && record.character == '!')
            std::abort();
        if (record.kind == InputKind::Key && record.character == '$')
            throw std::runtime_error("uncaught");
        if (record.kind == InputKind::Key && record.character == '#')
            raise(SIGSEGV);
        lines.push_back(std::to_string(lines.size() + 1) + ": " + Describe(record));
        const int first = lines.size() > 18 ? static_cast<int>(lines.size()) - 18 : 0;
        for (int i = first; i < static_cast<int>(lines.size()); ++i) {
            terminal->FillCharacters(0, 5 + i - first, ' ', terminal->Width());
            Put(*terminal, 0, 5 + i - first, lines[i], 0x07);
        }
        if (flood) {
            const char c = static_cast<char>('A' + lines.size() % 26);
            for (int y = 0; y < terminal->Height() - 1; ++y)
                terminal->FillCharacters(40, y, c, terminal->Width() - 40);
        }
    }
    terminal->LeaveScreen();
    terminal->Close();
    SetTerminal(nullptr);
    std::printf("probe done\n");
    return 0;
}
