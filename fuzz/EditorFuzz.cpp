// The whole editor on a headless terminal, driven by the fuzzer: key codes
// of every command, typed characters, mouse reports and raw terminal bytes,
// each command preceded by answer bytes for whatever it may ask (names,
// numbers, choices, the buffer list's and the file chooser's keys). After every key each
// buffer's Cursor must lie inside its text and agree with its view, and the
// current buffer's parse must hold its text.
//
// The editor opens and writes files by whatever name the input types, and
// its file chooser and name completion reach any directory. So the process
// first locks itself into its working directory with chroot (in a user
// namespace of its own when it is not root), and refuses to run otherwise.
// The corpus must then be given as a path relative to that directory and
// the artifact prefix as an absolute path inside it (scripts/fuzz does so).
// K_FUZZ_JAIL marks this target for scripts/fuzz.

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "console/Console.h"
#include "console/HeadlessTerminal.h"
#include "console/Keyboard.h"
#include "editor/Editor.h"
#include "editor/SoakFixture.h"
#include "platform/Exception.h"
#include "text/Cursor.h"
#include "text/Paragraph.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "EditorFuzz: %s\n", what.c_str());
    std::abort();
}

void Confine() {
    // The sanitizers' leak check reads /proc: a private mount namespace
    // gives the jail one of its own when that is allowed.
    if (unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0) {
        mkdir("proc", 0555);
        mount("proc", "proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr);
    }
    if (chroot(".") != 0) {
        if (errno != EPERM || unshare(CLONE_NEWUSER) != 0 || chroot(".") != 0) {
            // Skipped (scripts/fuzz reads 77 so), never run unconfined.
            std::fprintf(stderr, "EditorFuzz: cannot lock itself into its directory (%s); not run\n",
                         std::strerror(errno));
            std::exit(77);
        }
    }
    mkdir("/files", 0755);
}

HeadlessTerminal* terminal = nullptr;

// The window sizes the input chooses among: the usual one, narrower than
// the message and status fields together, and a few rows only.
HeadlessTerminal* TerminalOfSize(int which) {
    static const int sizes[][2] = {{80, 25}, {132, 43}, {40, 10}, {20, 4}, {79, 2}, {1, 2}};
    static HeadlessTerminal* terminals[std::size(sizes)] = {};
    which %= static_cast<int>(std::size(sizes));
    if (terminals[which] == nullptr)
        terminals[which] = new HeadlessTerminal(sizes[which][0], sizes[which][1]);
    return terminals[which];
}

// Reads input bytes one at a time; 0 once they are used up.
struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t Next() { return at < size ? data[at++] : 0; }
    std::string Take(size_t count) {
        std::string bytes;
        while (count-- > 0 && More())
            bytes += static_cast<char>(Next());
        return bytes;
    }
};

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void Drain() {
    while (terminal->PendingInput() > 0)
        terminal->ReadInput();
}

// With K_FUZZ_TRACE set, each key and the current line before it go to
// standard error, for reading a finding.
void Trace(Editor& editor, unsigned key) {
    static const bool on = std::getenv("K_FUZZ_TRACE") != nullptr;
    if (!on)
        return;
    EditorBuffer& buffer = editor.GetCurrentBuffer();
    uint32_t line = 0;
    uint32_t column = 0;
    buffer.GetView().GetPosition(line, column);
    const Cursor& cursor = buffer.GetCursor();
    std::fprintf(stderr, "key %u/%u in buffer %d: view %u:%u, cursor %u:%u (index %u)", key & 0xFF, key >> 8,
                 editor.GetCurrent(), line, column, cursor.GetLine(), cursor.GetColumn(), cursor.GetIndex());
    if (cursor.GetLine() < buffer.GetText().GetCount()) {
        const Paragraph& text = buffer.GetText().GetParagraph(cursor.GetLine());
        std::fprintf(stderr, ", tab %u%s, line of %u bytes, %u columns:", cursor.GetTabWidth(),
                     cursor.GetExpandTabs() ? " expanded" : "", text.GetLength(), cursor.GetCurrentLineWidth());
        for (uint32_t i = 0; i < text.GetLength(); ++i)
            std::fprintf(stderr, " %02x", static_cast<unsigned char>(text.GetChar(i)));
    }
    std::fprintf(stderr, "\n");
}

// Carries out one key as the main loop does; false when the input should end.
bool DispatchKey(Editor& editor, unsigned key) {
    Trace(editor, key);
    try {
        editor.Dispatch(key);
        editor.NoticeSyntax();
    } catch (const Exception&) {
        // The main loop shows these and goes on.
    } catch (const EditorStop&) {
        // A loop of its own (the buffer list) ran out of keys: the terminal
        // has ended, and so does this input.
        return false;
    } catch (const EditorEmergency& emergency) {
        Fail("unexpected failure: " + emergency.what);
    }
    std::string fault = soak::CheckEditor(editor);
    if (!fault.empty())
        Fail(fault);
    // The parse the colours come from holds the text as it stands.
    EditorBuffer& buffer = editor.GetCurrentBuffer();
    if (buffer.GetHighlighter().IsActive()) {
        const Buffer& text = buffer.GetText();
        uint64_t bytes = 0;
        for (uint32_t line = 0; line < text.GetCount(); ++line) {
            const Paragraph& p = text.GetParagraph(line);
            bytes += p.GetLength() + (p.GetLineEnd() == LineEndCRLF ? 2 : p.GetLineEnd() == LineEndLF ? 1 : 0);
        }
        if (buffer.GetHighlighter().ParsedSize() != bytes)
            Fail("the parse holds " + std::to_string(buffer.GetHighlighter().ParsedSize()) + " bytes, the text " +
                 std::to_string(bytes));
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Confine();
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("TMUX");
    setenv("XDG_STATE_HOME", "/files", 1);
    setenv("HOME", "/files", 1);
    BuildCharTables();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input input{data, size};
    uint64_t mouseClock = 0;
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator("/files", ignored))
        fs::remove_all(entry.path(), ignored);
    if (chdir("/files") != 0)
        Fail("no /files");

    // The window's size from the first byte, options from the second,
    // three documents from the next ones.
    HeadlessTerminal* sized = TerminalOfSize(input.Next());
    if (sized != terminal) {
        terminal = sized;
        SetTerminal(terminal);
        ConsoleOpen();
    }
    Drain();
    const uint8_t options = input.Next();
    WriteFile("k.ini", std::string("[Editor Settings]\n") + "Undo Available=" + ((options & 1) ? "0" : "1") +
                           "\nUse Tabs=" + ((options & 2) ? "1" : "0") + "\nExpand Tabs=" +
                           ((options & 4) ? "0" : "1") + "\nAuto Indent=" + ((options & 8) ? "0" : "1") +
                           "\nWindows Style Scrap Commands=" + ((options & 16) ? "1" : "0") +
                           "\nTab Width=" + std::to_string(1 + ((options >> 5) & 7)) + "\nHelp File=/files/k.hlp\n");
    WriteFile("k.hlp", "Help\n\tkeys\n");
    {
        Editor editor("/files/k.ini", false);
        // Every document has a grammar (Markdown's with its inline one), so
        // that the parsers and the highlight queries run on whatever the
        // input makes of them; the help and the buffer list stay plain.
        for (const char* name : {"a.c", "b.md", "c.py"}) {
            std::string text = input.Take(input.Next() % 64);
            WriteFile(name, text);
            editor.LoadFile((std::string("/files/") + name).c_str(), false);
        }
        editor.GetCurrentBuffer().Activate(true);

        bool going = true;
        for (int step = 0; step < 400 && going && input.More(); ++step) {
            const uint8_t op = input.Next();
            if (op == 0) {
                // Command 0 is a typed character; it carries one: ASCII,
                // Latin letters, combining marks, wide and emoji characters.
                uint8_t c = input.Next();
                char32_t code = c < 32 ? c + 32 : c;
                if (c >= 0xF0)
                    code = (c & 1 ? 0x4E00 : 0x1F600) + input.Next();
                else if (c >= 0xE0)
                    code = 0x0300 + (c & 0x0F);
                going = DispatchKey(editor, MakeCharacterKey(code));
            } else if (op < CommandCount) {
                // A command, with the bytes that answer its questions.
                terminal->PushBytes(input.Take(input.Next() % 16));
                going = DispatchKey(editor, MakeKey(static_cast<CommandCode>(op)));
            } else if (op >= 176 && op < 192) {
                // A mouse report: action, button and modifiers, then the cell
                // (reaching past the screen); clicks come 100 ms apart, so
                // repeated ones count as double and triple clicks.
                const uint8_t kind = input.Next();
                MouseEvent event;
                event.action = static_cast<MouseAction>(kind % 7);
                event.button = static_cast<MouseButton>((kind / 7) % 3);
                event.state = ((kind & 0x40) ? SHIFT_PRESSED : 0) | ((kind & 0x80) ? LEFT_ALT_PRESSED : 0) |
                              ((op & 1) ? LEFT_CTRL_PRESSED : 0);
                event.x = input.Next();
                event.y = input.Next() % 40;
                mouseClock += 100;
                event.milliseconds = mouseClock;
                terminal->PushInput(InputRecord::Mouse(event));
                going = DispatchKey(editor, editor.ReadKey());
            } else if (op < 192) {
                uint8_t c = input.Next();
                going = DispatchKey(editor, MakeCharacterKey(c < 32 ? c + 32 : c));
            } else {
                // Raw terminal bytes, read as the main loop reads them.
                terminal->PushBytes(input.Take(op - 191));
                while (going && terminal->PendingInput() > 0) {
                    unsigned key = editor.ReadKey();
                    if (key == KeyPaste || key == KeyResize || key == KeyMouse || (key & 0xFF) < CommandCount)
                        going = DispatchKey(editor, key);
                }
            }
            Drain();
        }
        editor.SetSaveSettings(false);
    }
    Drain();
    if (chdir("/") != 0)
        Fail("no /");
    return 0;
}
