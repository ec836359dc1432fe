// Journey: saving without surprises. Another program rewrites a file that k
// has open, two buffers hold one file, a block goes onto an existing file,
// undo walks back over a save; every refusal says why, a wide terminal shows
// a long message whole, and --help and --version answer without a terminal.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "JourneyFixture.h"

namespace journey {
namespace {

class JourneySavingTest : public JourneyTest {};

TEST_F(JourneySavingTest, ASaveAfterAnotherProgramRewroteTheFileAsks) {
    for (const char* answer : {"n", "y"}) {
        SCOPED_TRACE(answer);
        Write("a.txt", "mine\n");
        Start("a.txt");
        Type("x");
        Write("a.txt", "theirs, longer\n");
        Keys({"M-w"});
        ASSERT_TRUE(Shows("File changed on disk. Overwrite [yn]?"));
        Type(answer);
        if (std::string(answer) == "y") {
            EXPECT_TRUE(Says("Write successful."));
            EXPECT_EQ(Read("a.txt"), "xmine\n");
            EXPECT_EQ(Exit(), 0) << "saved: no exit question";
        } else {
            EXPECT_TRUE(Says("Command cancelled."));
            EXPECT_EQ(Read("a.txt"), "theirs, longer\n");
            EXPECT_EQ(Exit('y'), 0) << "still modified: the exit asks";
            EXPECT_EQ(Read("a.txt"), "theirs, longer\n");
        }
    }
}

TEST_F(JourneySavingTest, AChangeOnDiskIsSaidOnceWhenTheBufferIsShown) {
    Write("a.txt", "first\n");
    Write("b.txt", "second\n");
    Start("a.txt b.txt");
    Write("a.txt", "changed elsewhere\n");
    Keys({"Right"});
    EXPECT_TRUE(Says("File changed on disk."));
    Keys({"M-v"});
    EXPECT_TRUE(Says(version_));
    Keys({"Right"});
    Settle();
    EXPECT_EQ(Message(), version_) << "said once, not at every key";

    // Changed while another buffer is shown: said when it is shown again.
    Keys({"M-n"});
    ASSERT_TRUE(Shows("second"));
    Write("a.txt", "changed once more\n");
    Keys({"M-n"});
    EXPECT_TRUE(Says("File changed on disk."));
    EXPECT_EQ(Row(0), "first") << "the text is not reloaded";
    EXPECT_EQ(Exit(), 0);
}

// A text of several megabytes, which k opens straight from the file's pages.
std::string LargeText() {
    std::string text;
    for (int i = 0; text.size() < (6u << 20); ++i)
        text += "line " + std::to_string(i) + " of a large text\n";
    return text + "the last line\n";
}

TEST_F(JourneySavingTest, ALargeFileRewrittenByAnotherProgramStaysWholeInK) {
    // k opens a large file without copying it; another program replacing or
    // cutting the file must neither wait long for k nor take the text away:
    // k still shows its end and saves it back byte for byte.
    // Right after the open k still reads the file's own pages; after a
    // quiet moment it has its own copy, and even a writer that will not wait
    // (coreutils' truncate opens without blocking) goes through at once.
    struct Case {
        const char* command;
        int quietMs;
    };
    static const Case cases[] = {
        {"printf 'theirs\\n' > big.txt", 0},
        {"perl -e 'truncate q(big.txt), 0 or die'", 0},
        {"truncate -s 0 big.txt", 3000},
    };
    for (const Case& c : cases) {
        const char* command = c.command;
        SCOPED_TRACE(command);
        const std::string text = LargeText();
        Write("big.txt", text);
        Start("big.txt");
        ASSERT_TRUE(Shows("line 0 of a large text"));
        std::this_thread::sleep_for(std::chrono::milliseconds(c.quietMs));
        const auto start = std::chrono::steady_clock::now();
        const std::string run = "cd '" + dir_.string() + "' && timeout 30 sh -c " + Tmux::Quote(command);
        EXPECT_EQ(std::system(run.c_str()), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "the writer was kept waiting";
        Keys({"C-PageDown"});
        EXPECT_TRUE(Shows("the last line"));
        Keys({"M-w"});
        ASSERT_TRUE(Shows("File changed on disk. Overwrite [yn]?"));
        Type("y");
        EXPECT_TRUE(Says("Write successful."));
        EXPECT_TRUE(Read("big.txt") == text) << "the text k wrote back is not the one it read";
        EXPECT_EQ(Exit(), 0);
    }
}

TEST_F(JourneySavingTest, ALargeFileWithTwoNamesIsSavedInPlace) {
    // A second link keeps the save from renaming: k writes over the file it
    // has open from the file's own pages, and must not wait for itself.
    const std::string text = LargeText();
    Write("big.txt", text);
    fs::create_hard_link(Path("big.txt"), Path("other-name.txt"));
    Start("big.txt");
    ASSERT_TRUE(Shows("line 0 of a large text"));
    Type("X");
    const auto start = std::chrono::steady_clock::now();
    Keys({"M-w"});
    EXPECT_TRUE(Says("Write successful."));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(Read("big.txt") == "X" + text);
    EXPECT_TRUE(Read("other-name.txt") == "X" + text);
    Keys({"C-PageDown"});
    EXPECT_TRUE(Shows("the last line"));
    EXPECT_EQ(Exit(), 0);
}

TEST_F(JourneySavingTest, TwoBuffersOfOneFileTheSecondSaveAsks) {
    Write("a.txt", "text\n");
    Start("a.txt a.txt");
    Type("1");
    Keys({"M-w"});
    EXPECT_TRUE(Says("Write successful."));
    Keys({"M-n"});
    ASSERT_TRUE(Shows("File changed on disk."));
    Type("2");
    Keys({"M-w"});
    ASSERT_TRUE(Shows("File changed on disk. Overwrite [yn]?"));
    Type("y");
    EXPECT_TRUE(Says("Write successful."));
    EXPECT_EQ(Read("a.txt"), "2text\n");
    EXPECT_EQ(Exit(), 0);
}

TEST_F(JourneySavingTest, ABlockWrittenOntoAnExistingFileAsks) {
    Write("a.txt", "one\ntwo\n");
    Write("b.txt", "keep me\n");
    Start("a.txt");
    Keys({"M-l", "M-w"});
    ASSERT_TRUE(Shows("Write block as: "));
    Type("b.txt");
    Keys({"Enter"});
    ASSERT_TRUE(Shows("File exists. Overwrite [yn]?"));
    Type("n");
    EXPECT_TRUE(Says("Command cancelled."));
    EXPECT_EQ(Read("b.txt"), "keep me\n");

    // The block stays marked for another try.
    Keys({"M-w"});
    ASSERT_TRUE(Shows("Write block as: "));
    Type("b.txt");
    Keys({"Enter"});
    ASSERT_TRUE(Shows("File exists. Overwrite [yn]?"));
    Type("y");
    EXPECT_TRUE(Says("Write successful."));
    EXPECT_EQ(Read("b.txt"), "one\n");
    EXPECT_EQ(Read("a.txt"), "one\ntwo\n");
    EXPECT_EQ(Exit(), 0);
}

TEST_F(JourneySavingTest, UndoBackToTheSavePointAndPastIt) {
    Write("a.txt", "abc\n");
    Start("a.txt");
    const std::string path = Path("a.txt");
    Type("x");
    Keys({"M-w"});
    ASSERT_TRUE(Says("Write successful."));
    Type("y");
    Keys({"M-u", "M-f"});
    EXPECT_TRUE(Says(path)) << "back at what was written: not modified";
    Keys({"M-u", "M-f"});
    EXPECT_TRUE(Says(path + "*")) << "past the save point: modified";
    EXPECT_EQ(Row(0), "abc");
    Keys({"M-x"});
    ASSERT_TRUE(Shows("1 buffer has not been saved.  Exit [ynw]? "));
    Type("n");
    Keys({"C-y", "M-f"});
    EXPECT_TRUE(Says(path));
    EXPECT_EQ(Row(0), "xabc");
    EXPECT_EQ(Exit(), 0) << "the file holds the text: no question";
    EXPECT_EQ(Read("a.txt"), "xabc\n");
}

TEST_F(JourneySavingTest, RefusalsSayWhy) {
    fs::create_directories(Path("dir"));
    Write("dir/a.txt", "text\n");
    Write("b.txt", "one\ntwo\n");
    Start("dir/a.txt b.txt");
    Type("x");
    fs::remove_all(Path("dir"));
    Keys({"M-w"});
    EXPECT_TRUE(Says("Write failed! No such file or directory."));

    Keys({"M-n", "M-g"});
    ASSERT_TRUE(Shows("Go to line: "));
    Keys({"Enter"});
    EXPECT_TRUE(Says("Invalid line number."));
    EXPECT_TRUE(At(1, 1));
    Keys({"M-g"});
    ASSERT_TRUE(Shows("Go to line: "));
    Type("99");
    Keys({"Enter"});
    EXPECT_TRUE(At(3, 1)) << "past the end: the last line";

    Keys({"M-e"});
    ASSERT_TRUE(Shows("File: "));
    Type("fresh.txt");
    Keys({"Enter"});
    EXPECT_TRUE(Says("New file."));
    EXPECT_FALSE(Exists("fresh.txt"));
    EXPECT_EQ(Exit('y'), 0);
}

TEST_F(JourneySavingTest, AnIniFileThatCannotBeWrittenIsReportedAtExit) {
    Write("a.txt", "text\n");
    Start("a.txt");
    fs::remove(Path("k.ini"));
    fs::create_directories(Path("k.ini"));
    EXPECT_EQ(Exit(), 0);
    EXPECT_EQ(Read("err"), "Cannot write " + Path("k.ini") + ": Is a directory.\n");
}

TEST_F(JourneySavingTest, AWideTerminalShowsALongMessageWhole) {
    // A path of about 80 characters: cut to 49 on 80 columns, whole on 120.
    const std::string folder = "a-folder-with-a-rather-long-name-to-make-the-path-long";
    fs::create_directories(Path(folder));
    Write(folder + "/file.txt", "text\n");
    const std::string path = Path(folder + "/file.txt");
    ASSERT_GT(path.size(), 49u);
    ASSERT_LE(path.size(), 90u);
    Launch launch;
    launch.arguments = folder + "/file.txt";
    launch.width = 120;
    Start(launch);
    Keys({"M-f"});
    const std::string wanted = path + std::string(90 - path.size(), ' ') + "Line: 1    Col: 1";
    EXPECT_TRUE(Shows(wanted)) << "the message field reaches the status field";
    Keys({"M-g"});
    ASSERT_TRUE(Shows("Go to line: "));
    Keys({"Escape"});
    EXPECT_TRUE(Says("Command cancelled."));
    EXPECT_EQ(Exit(), 0);
}

TEST_F(JourneySavingTest, HelpAndVersionAnswerWithoutATerminal) {
    const std::string home = Path("home");
    fs::create_directories(home);
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        // No terminal at all: a new session, standard input from /dev/null,
        // no INI file named and an empty home.
        const std::string command = "cd " + Tmux::Quote(dir_.string()) + " && env -i " + Tmux::Quote("HOME=" + home) +
                                    " setsid " + Tmux::Quote(K_BINARY) + " " + option +
                                    " a.txt </dev/null >out 2>err; echo $? >status";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(Read("status"), "0\n");
        EXPECT_EQ(Read("err"), "");
        const std::string out = Read("out");
        if (std::string(option) == "--help") {
            EXPECT_EQ(out.rfind("usage: " K_BINARY
                                " [-readonly] [-noreadonly] [-nosavesettings] [--help] [--version] FILE...\n",
                                0),
                      0u)
                << out;
            for (const char* part : {"-nosavesettings", "--version", "Alt+W", "Alt+X", "Alt+U"}) {
                EXPECT_NE(out.find(part), std::string::npos) << part;
            }
        } else {
            EXPECT_EQ(out, "k " K_VERSION "\n");
        }
        EXPECT_TRUE(fs::is_empty(home)) << "no INI file was made";
        EXPECT_FALSE(Exists("a.txt"));
    }
}

}  // namespace
}  // namespace journey
