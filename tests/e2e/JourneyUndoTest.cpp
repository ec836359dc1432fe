// Journey: a run of edits, moves and block commands, undone one step at a
// time back to the file as loaded and redone again; each step must bring
// back the screen (text, block, status and caret) it had before.
#include <chrono>
#include <thread>

#include "JourneyFixture.h"

namespace journey {
namespace {

class JourneyUndoTest : public JourneyTest {
protected:
    // What one step must restore: the text window with its attributes, the
    // status field and the caret's cell.
    std::string Snapshot() const {
        const std::string screen = tmux_->Capture(true);
        std::string window;
        size_t start = 0;
        for (int y = 0; y < 24 && start < screen.size(); ++y) {
            size_t end = screen.find('\n', start);
            if (end == std::string::npos)
                end = screen.size();
            window += screen.substr(start, end - start) + "\n";
            start = end + 1;
        }
        const auto [x, y] = Cursor();
        return window + Status() + "\ncaret " + std::to_string(x) + "," + std::to_string(y);
    }
    // Waits until the snapshot is the wanted one.
    ::testing::AssertionResult Becomes(const std::string& wanted, int timeoutMs = 10000) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        std::string now;
        do {
            now = Snapshot();
            if (now == wanted)
                return ::testing::AssertionSuccess();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < end);
        return ::testing::AssertionFailure() << "wanted:\n" << wanted << "\nseen:\n" << now;
    }
    // Waits until the snapshot differs from `before` and then holds still.
    std::string Changed(const std::string& before) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(5000);
        while (Snapshot() == before && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Settle();
        return Snapshot();
    }
};

TEST_F(JourneyUndoTest, EveryStepUndoneAndRedone) {
    const std::string loaded = "first line\n    second line\nthird\n";
    Write("u.txt", loaded);
    Start("u.txt");
    struct Step {
        const char* key;
        bool literal;  // typed text, not a key name
        bool visible;  // changes the window, the status or the caret
    };
    static const Step steps[] = {
        {"a", true, true},      {"b", true, true},     {"Right", false, true},  {"Right", false, true},
        {"Enter", false, true}, {"M-m", false, true},  {"Right", false, true},  {"Right", false, true},
        {"KP-", false, true},   {"Down", false, true}, {"M-d", false, true},    {"Up", false, true},
        {"IC", false, true},    {"M-k", false, true},  {"Tab", false, true},    {"BSpace", false, true},
        {"M-l", false, true},   {"KP+", false, true},  {"C-PgDn", false, true}, {"IC", false, true},
        {"M-i", false, false},  {"Z", true, true},     {"M-i", false, false},   {"Left", false, true},
        {"DC", false, true},    {"M-g", false, true},
    };
    std::vector<std::string> before;
    std::string now = Snapshot();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        before.push_back(now);
        if (step.literal) {
            Type(step.key);
        } else {
            Keys({step.key});
        }
        if (std::string(step.key) == "M-g") {
            // Go to line asks for the number first.
            ASSERT_TRUE(Shows("Go to line: "));
            Type("2");
            Keys({"Enter"});
            ASSERT_TRUE(At(2, 1));
        }
        if (step.visible) {
            now = Changed(now);
            EXPECT_NE(now, before.back()) << "the step changed nothing on screen";
        } else {
            Settle();
            now = Snapshot();
        }
    }
    const std::string edited = now;
    Keys({"M-f"});
    ASSERT_TRUE(Says(Path("u.txt") + "*"));

    // Alt+U (and keypad *) undo one step each, back to the loaded file.
    for (size_t i = before.size(); i-- > 0;) {
        SCOPED_TRACE("undo of step " + std::to_string(i) + " " + steps[i].key);
        Keys({i % 3 == 0 ? "KP*" : "M-u"});
        EXPECT_TRUE(Becomes(before[i]));
        EXPECT_TRUE(Says("Undone."));
    }
    Keys({"M-u"});
    EXPECT_TRUE(Says("Cannot undo."));
    Keys({"M-f"});
    EXPECT_TRUE(Says(Path("u.txt"))) << "no longer modified";

    // Ctrl+Y redoes them all.
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE("redo of step " + std::to_string(i) + " " + steps[i].key);
        Keys({"C-y"});
        EXPECT_TRUE(Becomes(i + 1 < before.size() ? before[i + 1] : edited));
        EXPECT_TRUE(Says("Redone."));
    }
    Keys({"C-y"});
    EXPECT_TRUE(Says("Cannot redo."));

    // A command carried out directly (Ctrl+F5) empties the history.
    Keys({"C-F5"});
    EXPECT_TRUE(Says("Case sensitivity off."));
    Keys({"M-u"});
    EXPECT_TRUE(Says("Cannot undo."));
    EXPECT_EQ(Exit('y'), 0);
    EXPECT_EQ(Read("u.txt"), loaded);
}

TEST_F(JourneyUndoTest, UndoSwitchedOff) {
    Write("u.txt", "text\n");
    Write("k.ini", "[Editor Settings]\nUndo Available=0\n");
    Start("u.txt");
    Type("x");
    EXPECT_TRUE(Shows("xtext"));
    for (const char* key : {"M-u", "C-y", "KP*"}) {
        SCOPED_TRACE(key);
        Keys({"M-v"});
        EXPECT_TRUE(Says(version_));
        Keys({key});
        EXPECT_TRUE(Says("Undo/redo is not available."));
    }
    EXPECT_EQ(Row(0), "xtext");
    Keys({"M-w"});
    EXPECT_TRUE(Says("Write successful."));
    EXPECT_EQ(Read("u.txt"), "xtext\n");
    EXPECT_EQ(Exit(), 0);
}

}  // namespace
}  // namespace journey
