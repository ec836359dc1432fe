// Program entry: how the command line is taken when loading fails part way.
#include "shell/entry/Entry.h"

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

// A file that opens but cannot be read stops the loading with its error; the
// unknown options met before it are still there to be reported.
TEST_F(ReviewEntryTest, UnknownOptionsBeforeAFileThatFailsToLoadAreKept) {
    const std::string unreadable = "/proc/self/mem";  // opens, but reading at 0 fails
    std::string good = MakeFile("a.txt");
    std::vector<std::string> arguments = {"k", "-x", good, "-y", unreadable, "-z"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> invalid;
    EXPECT_THROW(LoadDocuments(*editor_, static_cast<int>(arguments.size()), argv.data(), -1, invalid),
                 FileException);
    EXPECT_EQ(invalid, (std::vector<std::string>{"-x", "-y"}));
    EXPECT_EQ(editor_->BufferCount(), 2) << "the unreadable file's buffer is removed again";
}

}  // namespace
