// Randomized round trips through the undo history: random command sequences
// on small texts are undone one by one, each undo having to give back the
// exact state from before its command (text bytes, modified flag, caret,
// window, mode, block and scrap), and then redone, which must give the text
// the sequence made. A failure prints its seed and the shortest failing
// sequence found by dropping steps.

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "CommandFixture.h"
#include "commands/BlockCommands.h"
#include "commands/EditCommands.h"
#include "commands/MoveCommands.h"
#include "platform/Utf8.h"

namespace {

using commandtest::ConsoleSession;
using commandtest::EditSession;
using commandtest::Options;

const char* const Texts[] = {
    "",
    "abc",
    "abc\n",
    "one two\n\tthree\n\n    four five\n",
    "\tx\n  \n\t\tdeep\nlast",
    "a\n\nb\n   \n\n",
    "if (x) {\n    y = 1;\n\tz = 2;\n}\n",
    "line one\nline two\nline three\nline four\nline five\nline six\nline seven\nline eight",
    "a line that runs past the right edge\n\tand\ttabs\tfar\tout\tto\tthe right\n",
    // Multi-byte characters: combining marks, several scripts, and bytes
    // that are not UTF-8, which must come back exactly as they were.
    "na\u00efve caf\u00e9 \u2014 \u03b1\u03b2\u03b3\n\t\u0434\u0430 e\u0301\u0302x\n  \u00e9\u00e9\n",
    "\xC3 lone\xFF\xFE\tbad \xE6\x97 cut\n\x80\u00e9\xC3\n",
    // From here on: wide characters (CJK, emoji, a ZWJ sequence).
    "e\u0301\u0302x\t\u4e2d\u6587\t\U0001F469\u200D\U0001F4BB!\n  \u00e9\u00e9\n",
    "\u65e5\u672c\u8a9e\u65e5\u672c\u8a9e\u65e5\u672c\u8a9e\u65e5\u672c\u8a9e\u65e5\u672c\u8a9e\u65e5\u672c"
    "\u8a9e\u65e5\u672c\u8a9e past the edge\n\u0391\u0392\n",
    "\x80\u65e5\xC3\n\u6587 \u00e9\n",
};

const char* const Scraps[] = {"", "p\tq", "p\nq\n", "r\ns", "\n", "\u00e9\u03b1\n\xC3x",
                              // wide
                              "\u65e5\U0001F600"};

// What a character key may type; the last two are wide.
const char* const Typed[] = {"x", "y", " ", "z", "\u00e9", "\u20ac", "\u0301", "\u65e5", "\U0001F600"};

// Which texts, scraps and typed characters a run draws from: the first so
// many of each table.
struct Mix {
    int texts, scraps, typed;
};
const Mix Everything{static_cast<int>(std::size(Texts)), static_cast<int>(std::size(Scraps)),
                     static_cast<int>(std::size(Typed))};
const Mix NoWideCharacters{Everything.texts - 3, Everything.scraps - 1, Everything.typed - 2};

enum class Op {
    Up,
    Down,
    Left,
    Right,
    PageUp,
    PageDown,
    Home,
    End,
    WindowTop,
    WindowBottom,
    BufferStart,
    BufferEnd,
    WordLeft,
    WordRight,
    ToggleInsert,
    Type,
    Enter,
    Backspace,
    Delete,
    Tab,
    DeleteLine,
    DeleteToEnd,
    MarkCharacters,
    MarkLines,
    MarkColumns,
    Copy,
    Cut,
    Paste,
    Count
};

const char* const OpNames[] = {
    "Up",    "Down",      "Left",         "Right",       "PgUp",      "PgDn",     "Home",
    "End",   "WindowTop", "WindowBottom", "BufferStart", "BufferEnd", "WordLeft", "WordRight",
    "Alt+I", "Type",      "Enter",        "Backspace",   "Del",       "Tab",      "Alt+D",
    "Alt+K", "Alt+M",     "Alt+L",        "Alt+C",       "Copy",      "Cut",      "Paste",
};

struct Step {
    Op op;
    std::string character;  // Type: one character, possibly several bytes
    bool flag;              // WindowTop, WindowBottom: repeated
};

struct Scenario {
    int text = 0;
    int scrap = 0;
    BlockKind scrapKind = BlockKind::None;
    Options options;
    bool modified = false;
    uint32_t line = 0;  // where the caret starts
    uint32_t column = 0;
    std::vector<Step> steps;
};

// Shows line ends and tabs as escapes and bytes that are not UTF-8 as \xNN,
// so that a failure report is readable and safe to print.
std::string Escape(std::string_view bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size();) {
        uint32_t size = 0;
        const char32_t c = utf8::Decode(bytes.data() + i, bytes.size() - i, size);
        if (c == '\n' || c == '\r' || c == '\t') {
            out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
        } else if (utf8::IsInvalidByte(c) || c < 0x20 || c == 0x7F) {
            char hex[5];
            snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(bytes[i]));
            out += hex;
        } else {
            out.append(bytes.substr(i, size));
        }
        i += size;
    }
    return out;
}

std::string Describe(const Scenario& s) {
    std::ostringstream out;
    out << "text " << s.text << " ('" << Escape(Texts[s.text]) << "'), caret (" << s.line << ", " << s.column
        << "), scrap " << s.scrap << " kind " << static_cast<int>(s.scrapKind) << ", tab width " << s.options.tabWidth
        << (s.options.useTabs ? ", tabs" : ", blanks") << (s.options.expandTabs ? ", expanded" : ", not expanded")
        << (s.options.autoIndent ? ", auto-indent" : "") << (s.modified ? ", modified" : "") << "\n  steps:";
    for (const Step& step : s.steps) {
        out << ' ' << OpNames[static_cast<int>(step.op)];
        if (step.op == Op::Type)
            out << "('" << (step.character == " " ? std::string("blank") : Escape(step.character)) << "')";
        if ((step.op == Op::WindowTop || step.op == Op::WindowBottom) && step.flag)
            out << "(repeated)";
    }
    return out.str();
}

// Everything an undo must give back.
struct State {
    std::string bytes;
    bool modified;
    uint32_t line, column, topLine, leftColumn;
    bool insertMode;
    bool marked;
    BlockKind markKind;
    uint32_t anchorLine, anchorColumn;
    std::string scrap;
    BlockKind scrapKind;

    bool operator==(const State&) const = default;
};

State Capture(EditSession& s) {
    State state{};
    View& view = s.GetView();
    state.bytes = commandtest::Bytes(s.GetText());
    state.modified = s.Modified();
    view.GetPosition(state.line, state.column);
    state.topLine = view.GetTopLine();
    state.leftColumn = view.GetLeftColumn();
    state.insertMode = view.IsInsertMode();
    state.marked = view.HasMark();
    if (state.marked) {
        state.markKind = s.GetMark().GetType();
        state.anchorLine = s.GetMark().GetAnchorLine();
        state.anchorColumn = s.GetMark().GetAnchorColumn();
    }
    state.scrap = commandtest::Bytes(s.GetScrap());
    state.scrapKind = s.GetScrapType();
    return state;
}

std::string Show(const State& state) {
    std::ostringstream out;
    out << '"' << Escape(state.bytes) << "\" modified " << state.modified << " at (" << state.line << ", "
        << state.column << ") window (" << state.topLine << ", " << state.leftColumn << ") "
        << (state.insertMode ? "insert" : "overwrite");
    if (state.marked)
        out << " block " << static_cast<int>(state.markKind) << " from (" << state.anchorLine << ", "
            << state.anchorColumn << ")";
    out << " scrap kind " << static_cast<int>(state.scrapKind) << " \"" << Escape(state.scrap) << '"';
    return out.str();
}

// Builds the command a key makes, as the dispatcher does; none when the
// dispatcher would build none (Tab with a block marked shifts it directly)
// or when the paste could not be undone (a column scrap).
std::unique_ptr<Command> MakeCommand(EditSession& s, const Step& step) {
    View& view = s.GetView();
    switch (step.op) {
    case Op::Up: return std::make_unique<CommandCursorUp>(s);
    case Op::Down: return std::make_unique<CommandCursorDown>(s);
    case Op::Left: return std::make_unique<CommandCursorLeft>(s);
    case Op::Right: return std::make_unique<CommandCursorRight>(s);
    case Op::PageUp: return std::make_unique<CommandPageUp>(s);
    case Op::PageDown: return std::make_unique<CommandPageDown>(s);
    case Op::Home: return std::make_unique<CommandLineStart>(s);
    case Op::End: return std::make_unique<CommandLineEnd>(s);
    case Op::WindowTop: return std::make_unique<CommandWindowTop>(s, step.flag);
    case Op::WindowBottom: return std::make_unique<CommandWindowBottom>(s, step.flag);
    case Op::BufferStart: return std::make_unique<CommandBufferStart>(s);
    case Op::BufferEnd: return std::make_unique<CommandBufferEnd>(s);
    case Op::WordLeft: return std::make_unique<CommandWordLeft>(s);
    case Op::WordRight: return std::make_unique<CommandWordRight>(s);
    case Op::ToggleInsert: return std::make_unique<CommandToggleInsertMode>(s);
    case Op::Type: return std::make_unique<CommandInsertChar>(s, step.character);
    case Op::Enter: return std::make_unique<CommandNewLine>(s);
    case Op::Backspace: return std::make_unique<CommandBackspace>(s);
    case Op::Delete:
        if (view.HasMark())
            return std::make_unique<CommandDeleteBlock>(s, s.GetMark());
        return std::make_unique<CommandDeleteChar>(s);
    case Op::Tab:
        if (view.HasMark())
            return nullptr;
        return std::make_unique<CommandTab>(s);
    case Op::DeleteLine: return std::make_unique<CommandDeleteLine>(s);
    case Op::DeleteToEnd: return std::make_unique<CommandDeleteToEndOfLine>(s);
    case Op::MarkCharacters: return std::make_unique<CommandToggleMark>(s, s.GetMark(), BlockKind::Characters);
    case Op::MarkLines: return std::make_unique<CommandToggleMark>(s, s.GetMark(), BlockKind::Lines);
    case Op::MarkColumns: return std::make_unique<CommandToggleMark>(s, s.GetMark(), BlockKind::Columns);
    case Op::Copy: return std::make_unique<CommandCopy>(s, s, s.GetScrap(), s.GetMark());
    case Op::Cut: return std::make_unique<CommandCut>(s, s, s.GetScrap(), s.GetMark());
    case Op::Paste:
        if (s.GetScrapType() == BlockKind::Columns && !s.GetScrap().IsEmpty())
            return nullptr;
        return std::make_unique<CommandPaste>(s, s, s.GetScrap(), s.GetMark(), s.GetOptions().tabWidth,
                                              s.GetOptions().expandTabs);
    case Op::Count: break;
    }
    return nullptr;
}

// Runs a scenario; an empty result means it held, otherwise what went wrong.
std::string RunScenario(const Scenario& scenario) {
    EditSession s(Texts[scenario.text], scenario.options);
    s.SetScrap(Scraps[scenario.scrap], scenario.scrapKind);
    s.GetText().SetModified(scenario.modified ? 1 : 0);
    s.MoveTo(scenario.line, scenario.column);

    const std::string original = commandtest::WrittenBytes(s.GetText());
    std::vector<State> before;  // the state before each recorded command
    std::vector<size_t> stepOf;
    for (size_t i = 0; i < scenario.steps.size(); ++i) {
        std::unique_ptr<Command> command = MakeCommand(s, scenario.steps[i]);
        if (!command)
            continue;
        const State state = Capture(s);
        if (s.Run(std::move(command))) {
            before.push_back(state);
            stepOf.push_back(i);
        } else if (!(Capture(s) == state)) {
            return "step " + std::to_string(i + 1) + " failed but changed the state: " + Show(state) + " became " +
                   Show(Capture(s));
        }
    }
    const std::string after = commandtest::WrittenBytes(s.GetText());
    const State end = Capture(s);

    for (size_t k = before.size(); k-- > 0;) {
        if (!s.Undo())
            return "undo of step " + std::to_string(stepOf[k] + 1) + " refused";
        const State now = Capture(s);
        if (!(now == before[k]))
            return "undo of step " + std::to_string(stepOf[k] + 1) + " (" +
                   OpNames[static_cast<int>(scenario.steps[stepOf[k]].op)] + ")\n  expected " + Show(before[k]) +
                   "\n  got      " + Show(now);
    }
    if (s.Undo())
        return "an undo beyond the first command succeeded";
    if (commandtest::WrittenBytes(s.GetText()) != original)
        return "the written text differs from the original after undoing everything";
    if (s.Modified() != scenario.modified)
        return "the modified flag differs after undoing everything";

    for (size_t k = 0; k < before.size(); ++k) {
        if (!s.Redo())
            return "redo of step " + std::to_string(stepOf[k] + 1) + " refused";
    }
    if (s.Redo())
        return "a redo beyond the last command succeeded";
    if (commandtest::WrittenBytes(s.GetText()) != after)
        return "the written text after redoing everything differs from the text after the sequence";
    const State redone = Capture(s);
    if (!(redone == end))
        return "the state after redoing everything differs\n  expected " + Show(end) + "\n  got      " + Show(redone);
    return "";
}

Scenario RandomScenario(std::mt19937& random, const Mix& mix) {
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    Scenario s;
    s.text = pick(mix.texts);
    s.scrap = pick(mix.scraps);
    s.scrapKind = pick(2) ? BlockKind::Characters : BlockKind::Lines;
    s.options.tabWidth = pick(2) ? 4 : 3;
    s.options.useTabs = pick(2) != 0;
    s.options.expandTabs = pick(4) != 0;
    s.options.autoIndent = pick(2) != 0;
    s.modified = pick(4) == 0;
    s.line = static_cast<uint32_t>(pick(10));
    s.column = static_cast<uint32_t>(pick(12));
    const int length = 1 + pick(14);
    for (int i = 0; i < length; ++i) {
        Step step{static_cast<Op>(pick(static_cast<int>(Op::Count))), Typed[pick(mix.typed)], pick(2) != 0};
        s.steps.push_back(step);
    }
    return s;
}

// Drops steps one at a time while the scenario still fails.
Scenario Shrink(Scenario failing) {
    bool shorter = true;
    while (shorter) {
        shorter = false;
        for (size_t i = 0; i < failing.steps.size(); ++i) {
            Scenario candidate = failing;
            candidate.steps.erase(candidate.steps.begin() + static_cast<long>(i));
            if (!RunScenario(candidate).empty()) {
                failing = candidate;
                shorter = true;
                break;
            }
        }
    }
    return failing;
}

// A scenario that never ends (a movement looping in the view) cannot be
// shrunk; the alarm reports its seed and ends the program instead.
char hangReport[1024];

void ReportHang(int) {
    const ssize_t ignored = write(2, hangReport, strlen(hangReport));
    (void)ignored;
    _exit(1);
}

class HangGuard {
public:
    HangGuard(uint32_t seed, const Scenario& scenario) {
        snprintf(hangReport, sizeof hangReport, "seed %u (K_UNDO_SEED=%u K_UNDO_RUNS=1) did not end:\n  %s\n", seed,
                 seed, Describe(scenario).c_str());
        signal(SIGALRM, ReportHang);
        alarm(20);
    }
    ~HangGuard() { alarm(0); }
};

uint32_t BaseSeed() {
    if (const char* seed = std::getenv("K_UNDO_SEED"))
        return static_cast<uint32_t>(std::strtoul(seed, nullptr, 10));
    return 20261222;
}

void RunRandomScenarios(const Mix& mix, int defaultRuns) {
    ConsoleSession console;
    const uint32_t base = BaseSeed();
    const int runs = std::getenv("K_UNDO_RUNS") ? std::atoi(std::getenv("K_UNDO_RUNS")) : defaultRuns;
    int failures = 0;
    for (int run = 0; run < runs && failures < 3; ++run) {
        const uint32_t seed = base + static_cast<uint32_t>(run);
        std::mt19937 random(seed);
        const Scenario scenario = RandomScenario(random, mix);
        // For a crash, which no shrinking can report: the scenario about to run.
        if (std::getenv("K_UNDO_TRACE"))
            fprintf(stderr, "seed %u: %s\n", seed, Describe(scenario).c_str());
        const HangGuard guard(seed, scenario);
        const std::string problem = RunScenario(scenario);
        if (problem.empty())
            continue;
        ++failures;
        const Scenario shortest = Shrink(scenario);
        ADD_FAILURE() << "seed " << seed << " (K_UNDO_SEED=" << seed << " K_UNDO_RUNS=1): " << RunScenario(shortest)
                      << "\n  " << Describe(shortest);
    }
}

// ASCII texts and multi-byte ones without wide characters: several
// scripts, combining marks, typed multi-byte characters, invalid bytes.
TEST(UndoRoundTripTest, RandomSequencesUndoAndRedoExactly) {
    RunRandomScenarios(NoWideCharacters, 3000);
}

// Wide characters, emoji and ZWJ sequences in the mix: Up or Down scrolling
// the window and a line cut must leave the caret on a character's first column.
TEST(UndoRoundTripTest, WithWideCharacters) {
    RunRandomScenarios(Everything, 3000);
}

}  // namespace
