// Program entry: how the command line is taken when loading fails part way.
#include "shell/Entry.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "console/Console.h"
#include "console/HeadlessTerminal.h"
#include "editor/Editor.h"
#include "platform/Exception.h"
#include "text/Paragraph.h"

namespace {

namespace fs = std::filesystem;

class ReviewEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        dir_ = fs::temp_directory_path() / ("k-review-entry-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        BuildCharTables();
        SetTerminal(&terminal_);
        ConsoleOpen();
        editor_ = std::make_unique<Editor>((dir_ / "k.ini").string(), false);
    }
    void TearDown() override {
        editor_.reset();
        fs::remove_all(dir_);
        SetTerminal(nullptr);
    }

    std::string MakeFile(const std::string& name) {
        std::ofstream((dir_ / name).string()) << "x";
        return (dir_ / name).string();
    }

    fs::path dir_;
    HeadlessTerminal terminal_{80, 25};
    std::unique_ptr<Editor> editor_;
};

// A file that opens but cannot be read is refused with its reason and the
// loading goes on: the files and options after it are still handled.
TEST_F(ReviewEntryTest, AFileThatFailsToLoadIsRefusedAndTheRestStillLoad) {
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
    EXPECT_NO_THROW(LoadDocuments(*editor_, static_cast<int>(arguments.size()), argv.data(), -1, invalid));
    EXPECT_EQ(invalid, (std::vector<std::string>{"-x", "-y", "-z"}));
    ASSERT_EQ(editor_->BufferCount(), 3) << "no buffer for the unreadable file";
    EXPECT_STREQ(editor_->GetBuffer(2).GetName(), after.c_str());
    EXPECT_EQ(editor_->GetOpenRefusals(),
              (std::vector<std::string>{"Cannot open /proc/" + std::to_string(getpid()) +
                                        "/mem: Input/output error."}))
        << "named as the file system resolves it";
}

// A name is opened as the file it names: a name that looks like a pattern
// but is a file is that file, and ".." after a link is the parent of the
// link's target, as for cat(1).
TEST_F(ReviewEntryTest, ANameOpensTheFileTheFileSystemFindsUnderIt) {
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
    MakeFile("a1.txt");
    MakeFile("b1.txt");
    MakeFile("f.txt");
    MakeFile("real/f.txt");
    const fs::path old = fs::current_path();
    fs::current_path(dir_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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
