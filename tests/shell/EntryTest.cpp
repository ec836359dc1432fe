/*
 * Tests what happens between the command line and a running editor: choosing the ini file, making
 * its folder, sorting arguments into options and files, and loading those files or redirected
 * input. The tests for choosing and counting call plain functions without an editor. The others
 * call StartEditor first, then pass arguments to LoadDocuments and read the outcome from the
 * editor's buffers, its list of refusals or the bottom row of a headless terminal. Files live in a
 * scratch directory, apart from one under /proc.
 */
#include "shell/Entry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "console/Console.h"
#include "console/HeadlessTerminal.h"
#include "editor/Editor.h"
#include "platform/Exception.h"
#include "text/Paragraph.h"
#include "support/ScratchDirectory.h"

namespace {

namespace fs = std::filesystem;

// The terminal is installed only by the tests that start an editor.
class EntryTest : public ::testing::Test, public ScratchDirectory {
protected:
    EntryTest() : ScratchDirectory("k-entry") {}
    void TearDown() override {
        // The editor goes while its terminal is still installed, and the terminal pointer is
        // cleared before the fixture destroys terminal_.
        editor_.reset();
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        SetTerminal(nullptr);
    }

    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
    std::string MakeFile(const std::string& name, const std::string& contents = "x") {
        std::ofstream(PathOf(name)) << contents;
        return PathOf(name);
    }

    Editor& StartEditor() {
        BuildCharTables();
        // The terminal has to be installed before the console opens on it, and the editor is built
        // last, on top of both. Its ini path lies in the scratch directory, so the user's own
        // settings are not used.
        SetTerminal(&terminal_);
        ConsoleOpen();
        editor_ = std::make_unique<Editor>(PathOf("k.ini"), false);
        return *editor_;
    }

    // Runs LoadDocuments over the arguments (the program's name first).
    std::vector<std::string> Load(std::vector<std::string> arguments, int inputFd = -1) {
        // The name goes in before any pointer is taken, because inserting moves the strings and
        // would leave earlier pointers dangling. The vector is a copy, so the pointers stay good
        // for the whole call.
        arguments.insert(arguments.begin(), "k");
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        // As for main, a null pointer ends the array and is not part of the count passed on.
        argv.push_back(nullptr);
        return LoadDocuments(*editor_, static_cast<int>(arguments.size()), argv.data(), inputFd);
    }

    std::string Names() const {
        std::string names;
        // Place 0 is not a loaded document: after one file is loaded BufferCount() is 2 and the
        // file is at place 1.
        for (int place = 1; place < editor_->BufferCount(); ++place) {
            const Buffer& text = editor_->GetBuffer(place);
            names += (names.empty() ? "" : " ") + fs::path(text.GetName()).filename().string();
            if (editor_->GetEditorBuffer(place).IsReadOnly()) {
                names += "(ro)";
            }
        }
        return names;
    }

    std::string Message() const {
        std::string row = terminal_.Row(24).substr(0, 49);
        // On a blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole string is
        // erased and the message is empty.
        row.erase(row.find_last_not_of(' ') + 1);
        return row;
    }

    // Declared before editor_, so it is destroyed after it.
    HeadlessTerminal terminal_{80, 25};
    std::unique_ptr<Editor> editor_;
};

TEST_F(EntryTest, TheIniFileIsChosenFromTheEnvironmentBesideTheProgramOrInTheUsersConfiguration) {
    std::string named = MakeFile("named.ini");
    std::string other = MakeFile("other.ini");
    // Program directories end in a slash, since the expected ini path is the directory with
    // "k.ini" put directly behind it.
    std::string program = PathOf("bin") + "/";
    fs::create_directories(program);
    std::string locked = PathOf("locked") + "/";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    std::string lockedWithIni = PathOf("lockedini") + "/";
    fs::create_directories(lockedWithIni);
    MakeFile("lockedini/k.ini");
    // The file is created first, because without the write permission an ordinary user could no
    // longer add it.
    fs::permissions(lockedWithIni, fs::perms::owner_read | fs::perms::owner_exec);
    bool rootUser = geteuid() == 0;  // root may write anywhere

    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        std::string programDirectory;
        std::string expected;
    };
    // Another user's k.ini beside a shared program.
    std::string shared = PathOf("shared") + "/";
    fs::create_directories(shared);
    MakeFile("shared/k.ini");
    // Giving a file to another user normally takes root, so the case is added only when the change
    // of owner really succeeded.
    const bool othersIni = rootUser && chown((shared + "k.ini").c_str(), 65534, 65534) == 0;
    // This is the expected fallback, made from HOME. The file does not exist, so the choice cannot
    // depend on finding it there.
    const std::string user = "/home/u/.config/k/k.ini";
    std::vector<Case> cases = {
        {"TOVEK.INI names a file", {{"TOVEK.INI", named}, {"TOVEK_INI", other}}, program, named},
        {"TOVEK_INI when TOVEK.INI is not set", {{"TOVEK_INI", other}}, program, other},
        {"a missing file", {{"TOVEK.INI", PathOf("none.ini")}, {"HOME", "/home/u"}}, program, user},
        {"too long a name", {{"TOVEK.INI", std::string(5000, 'a')}, {"HOME", "/home/u"}}, program, user},
        {"a directory", {{"TOVEK.INI", program}, {"HOME", "/home/u"}}, program, user},
        // A writable program directory without a k.ini is not used (it may be
        // a shared copy that root runs).
        {"nothing set", {{"HOME", "/home/u"}}, program, user},
        {"the user's own k.ini beside the program", {{"HOME", "/home/u"}}, lockedWithIni, lockedWithIni + "k.ini"},
        {"read-only program directory", {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/cfg"}}, locked, "/cfg/k/k.ini"},
        {"read-only program directory, no XDG", {{"HOME", "/home/u"}}, locked, user},
        {"relative XDG is ignored", {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "cfg"}}, locked, user},
        {"no program directory", {{"HOME", "/home/u"}}, "", user},
    };
    if (othersIni) {
        cases.push_back({"another user's k.ini beside the program", {{"HOME", "/home/u"}}, shared, user});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Works like getenv, with null for a name that is not set. The returned pointer belongs to
        // the case's map, which stays unchanged during the call.
        auto lookup = [&c](const char* name) -> const char* {
            auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        };
        EXPECT_EQ(ChooseIniPath(lookup, c.programDirectory), c.expected);
    }
}

TEST_F(EntryTest, TheIniFilesFolderIsMadeWhenMissing) {
    std::string ini = PathOf("config/k/k.ini");
    // Both config and config/k are missing at this point, so more than one level has to be made.
    EXPECT_TRUE(MakeParentDirectories(ini));
    EXPECT_TRUE(fs::is_directory(PathOf("config/k")));
    EXPECT_TRUE(MakeParentDirectories(ini)) << "again, when it exists";
    MakeFile("plain");
    // "plain" is an ordinary file, so no directory can be made below it and the call must report
    // failure.
    EXPECT_FALSE(MakeParentDirectories(PathOf("plain/k/k.ini")));
}

TEST_F(EntryTest, OnlyArgumentsThatDoNotStartWithADashAreFiles) {
    std::vector<std::string> arguments = {"k", "a.txt", "-readonly", "-x", "b", "-"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    // Only a.txt and b count. The program's name is skipped, and a lone "-" is taken as an option.
    // This array has no null at its end, so the count must go by the number passed.
    EXPECT_EQ(CountFileArguments(static_cast<int>(argv.size()), argv.data()), 2);
    EXPECT_EQ(CountFileArguments(1, argv.data()), 0);
}

TEST_F(EntryTest, ReadOnlyOptionsApplyToTheFilesAfterThem) {
    StartEditor();
    MakeFile("a.txt");
    MakeFile("b.txt");
    MakeFile("c.txt");
    // A switch holds until the next one: -readonly covers b.txt only, because -noreadonly comes
    // before c.txt. Options are matched with their case, so -READONLY is returned as invalid along
    // with -q.
    auto invalid = Load(
        {PathOf("a.txt"), "-readonly", PathOf("b.txt"), "-noreadonly", PathOf("c.txt"), "-READONLY", "-q"});
    EXPECT_EQ(Names(), "a.txt b.txt(ro) c.txt");
    EXPECT_EQ(invalid, (std::vector<std::string>{"-READONLY", "-q"}));
    EXPECT_TRUE(editor_->GetSaveSettings());
    Load({"-nosavesettings"});
    EXPECT_FALSE(editor_->GetSaveSettings());
}

TEST_F(EntryTest, PatternsLoadEveryMatchingFileAndPlainNamesMayNameNewFiles) {
    StartEditor();
    MakeFile("one.c");
    MakeFile("two.c");
    MakeFile("three.h");
    fs::create_directories(PathOf("dir.c"));
    Load({PathOf("*.c"), PathOf("new.txt"), PathOf("dir.c"), PathOf("*.none")});
    // The directory matches the pattern but is not loaded, and named alone it
    // is matched by itself and yields nothing; "*.none" is an acceptable new name.
    EXPECT_EQ(Names(), "one.c two.c new.txt *.none");
    // The two matches of "*.c" take places 1 and 2, so the new file, which need not exist, comes
    // third under its full path.
    EXPECT_STREQ(editor_->GetBuffer(3).GetName(), PathOf("new.txt").c_str());
}

TEST_F(EntryTest, AnUnacceptableNameIsReportedAndSkipped) {
    StartEditor();
    MakeFile("a.txt");
    Load({PathOf("missing/x.txt"), PathOf("a.txt")});
    EXPECT_EQ(Names(), "a.txt");
    // The bad name is loaded alone this time, so no later file can replace the message. The
    // expected text is cut to 49 characters just as Message() cuts the row.
    Load({PathOf("missing/y.txt")});
    EXPECT_EQ(Message(), ("Invalid file name '" + PathOf("missing/y.txt") + "'...").substr(0, 49));
}

TEST_F(EntryTest, RedirectedInputIsLoadedAndTheCommandLineIgnored) {
    StartEditor();
    MakeFile("a.txt");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The text is 5 + 2 + 4 = 11 bytes, which a pipe holds without a reader, so this write cannot
    // block.
    ASSERT_EQ(write(fds[1], "piped\r\ntext", 11), 11);
    // Loading reads up to the end of the input, which comes only after the last write end is
    // closed.
    close(fds[1]);
    auto invalid = Load({PathOf("a.txt"), "-nosavesettings", "-bad"}, fds[0]);
    close(fds[0]);
    ASSERT_EQ(editor_->BufferCount(), 2);
    EXPECT_STREQ(editor_->GetBuffer(1).GetName(), "");
    // The \r\n counts as one line break, which leaves the two lines "piped" and "text".
    EXPECT_EQ(editor_->GetBuffer(1).GetCount(), 2u);
    EXPECT_FALSE(editor_->GetBuffer(1).IsModified());
    // Even -bad is not reported, since the arguments are passed over when input is redirected.
    EXPECT_TRUE(invalid.empty());
    EXPECT_FALSE(editor_->GetSaveSettings()) << "-nosavesettings still keeps the saved session";
}

// A file that opens but cannot be read is refused with its reason and the
// loading goes on: the files and options after it are still handled.
TEST_F(EntryTest, AFileThatFailsToLoadIsRefusedAndTheRestStillLoad) {
    StartEditor();
    const std::string unreadable = "/proc/self/mem";  // opens, but reading at 0 fails
    std::string good = MakeFile("a.txt");
    std::string after = MakeFile("b.txt");
    std::vector<std::string> arguments = {"k", "-x", good, "-y", unreadable, "-z", after};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> invalid;
    // This form adds the invalid options to the caller's list instead of returning one.
    EXPECT_NO_THROW(LoadDocuments(*editor_, static_cast<int>(arguments.size()), argv.data(), -1, invalid));
    // There is an unknown option before, between and after the files, so the full list proves that
    // the walk went on past the unreadable one.
    EXPECT_EQ(invalid, (std::vector<std::string>{"-x", "-y", "-z"}));
    ASSERT_EQ(editor_->BufferCount(), 3) << "no buffer for the unreadable file";
    EXPECT_STREQ(editor_->GetBuffer(2).GetName(), after.c_str());
    // /proc/self is a link to the directory of the running process, so the refusal shows the
    // process number in its place.
    EXPECT_EQ(editor_->GetOpenRefusals(),
              (std::vector<std::string>{"Cannot open /proc/" + std::to_string(getpid()) + "/mem: Input/output error."}))
        << "named as the file system resolves it";
}

// A name is opened as the file it names: a name that looks like a pattern
// but is a file is that file, and ".." after a link is the parent of the
// link's target, as for cat(1).
TEST_F(EntryTest, ANameOpensTheFileTheFileSystemFindsUnderIt) {
    StartEditor();
    struct Case {
        const char* name;
        const char* argument;  // relative to the test's directory
        const char* opened;    // relative to the test's directory
    };
    static const Case cases[] = {
        {"a pattern that is a file's name", "a[1].txt", "a[1].txt"},
        {"a pattern matching no file of its name", "b[1].txt", "b1.txt"},
        {"dot-dot after a link", "link/../f.txt", "real/f.txt"},
    };
    fs::create_directories(dir_ / "real" / "inner");
    fs::create_directory_symlink(dir_ / "real" / "inner", dir_ / "link");
    MakeFile("a[1].txt");
    // This is what "a[1].txt" would match as a pattern, so opening it would show that the literal
    // name was not tried first.
    MakeFile("a1.txt");
    MakeFile("b1.txt");
    // Here the target's parent is real, so link/../f.txt means real/f.txt. Shortening the name as
    // mere text would give this f.txt instead.
    MakeFile("f.txt");
    MakeFile("real/f.txt");
    const fs::path old = fs::current_path();
    // The arguments are relative, so they are resolved against this directory; the old one is put
    // back after the loop.
    fs::current_path(dir_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new editor for each case keeps earlier files out, so the opened file is always at
        // place 1.
        editor_ = std::make_unique<Editor>((dir_ / "k.ini").string(), false);
        editor_->SetSaveSettings(false);
        std::vector<std::string> arguments = {"k", c.argument};
        std::vector<char*> argv = {arguments[0].data(), arguments[1].data(), nullptr};
        LoadDocuments(*editor_, 2, argv.data(), -1);
        ASSERT_EQ(editor_->BufferCount(), 2);
        EXPECT_EQ(editor_->GetBuffer(1).GetName(), (dir_ / c.opened).string());
    }
    fs::current_path(old);
}

}  // namespace
