// Recovery files on the headless editor: which left files are offered when a
// document opens and what each answer does, files of an earlier process with
// this process's id, read-only documents and unnamed texts.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "editor/EditorFixture.h"
#include "platform/RecoveryFile.h"

namespace editortest {
namespace {

class EditorRecoveryTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        Editor::UseRecoveryFiles(true);
        WriteIni("[Editor Settings]\nRecovery Interval=1\n");
    }
    void TearDown() override {
        EditorTest::TearDown();
        Editor::UseRecoveryFiles(false);
    }

    fs::path Directory() const { return dir_ / "state" / "k" / "recovery"; }

    // A process id that is no longer running.
    static long long DeadProcess() {
        const pid_t child = fork();
        if (child == 0) {
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return child;
    }

    // A recovery file as an editor of `process` would have left it.
    // With `sameFile` the header records the file as it is now.
    std::string Plant(const std::string& path, const std::string& text, long long process, unsigned serial = 0,
                      bool sameFile = false) {
        fs::create_directories(Directory());
        RecoveryHeader header;
        header.path = path;
        struct stat info;
        if (sameFile && stat(path.c_str(), &info) == 0) {
            header.fileExisted = true;
            header.fileSize = info.st_size;
            header.fileSeconds = info.st_mtim.tv_sec;
            header.fileNanoseconds = info.st_mtim.tv_nsec;
        }
        header.written = std::time(nullptr) - 60;
        header.process = process;
        const std::string name = RecoveryFileName(path, process, serial);
        support::WriteFile((Directory() / name).string(),
                           FormatRecoveryHeader(header) + "text size: " + std::to_string(text.size()) + "\n\n" + text);
        return name;
    }

    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(Directory(), error)) {
            const std::string name = entry.path().filename().string();
            if (name[0] != '.') {
                names.push_back(name);  // no temporaries
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The text after a recovery file's header.
    std::string TextIn(const std::string& name) const {
        const std::string all = ReadFile((Directory() / name).string());
        return all.substr(all.find("\n\n") + 2);
    }
};

TEST_F(EditorRecoveryTest, AnOpenedFileIsAskedOnlyWhenTheTextDiffersAndEachAnswerActs) {
    struct Case {
        const char* recovered;
        const char* answer;
        const char* text;  // the buffer's text afterwards
        bool modified;
        size_t files;  // recovery files afterwards
    };
    static const Case cases[] = {
        {"file\n", "", "file\n", false, 0},  // the same text: removed, nothing asked
        {"other\nlines\r\n", "y", "other\nlines\n", true, 1},
        {"other\n", "n", "file\n", false, 1},
        {"other\n", "d", "file\n", false, 0},
        {"other\n", "\x1b", "file\n", false, 1},  // Esc keeps it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.recovered) + " " + c.answer);
        fs::remove_all(Directory());
        const std::string path = MakeFile("a.txt", "file\n");
        const std::string left = Plant(path, c.recovered, DeadProcess());
        Start();
        Answer(c.answer);
        const int place = editor_->LoadFile(path.c_str(), false);
        ASSERT_GT(place, 0);
        const Buffer& text = editor_->GetEditorBuffer(place).GetText();
        EXPECT_EQ(TextOf(text), c.text);
        EXPECT_EQ(text.IsModified() != 0, c.modified);
        EXPECT_EQ(Files().size(), c.files);
        EXPECT_EQ(ReadFile(path), "file\n");
        if (c.answer == std::string("y")) {
            // The file is this editor's now: it goes with the buffer.
            ASSERT_EQ(Files().size(), 1u);
            EXPECT_NE(Files()[0], left);
            EXPECT_EQ(RecoveryNameProcess(Files()[0]), getpid());
            EXPECT_EQ(TextIn(Files()[0]), c.recovered);
            editor_->RemoveBuffer(place);
            EXPECT_TRUE(Files().empty());
        }
        editor_.reset();
    }
}

TEST_F(EditorRecoveryTest, AFileOfAnEarlierProcessWithThisIdIsNeverOverwritten) {
    const std::string path = MakeFile("a.txt", "file\n");
    // Left by a process that had this id before, for another document.
    const std::string earlier = Plant("/elsewhere/a.txt", "earlier work\n", getpid());
    const std::string same = RecoveryFileName(path, getpid(), 0);
    Plant(path, "mine before\n", getpid());  // and one for this very document
    Answer("n");
    Start({{"a.txt", "file\n"}});
    ASSERT_EQ(Files().size(), 2u);
    Type("X");
    editor_->CheckRecovery();
    // The interval is a second; then the write runs in the background.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    std::string mine;
    for (int i = 0; i < 500 && mine.empty(); ++i) {
        editor_->CheckRecovery();
        for (const std::string& name : Files()) {
            if (name != same && name != earlier) {
                mine = name;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(mine.empty());
    EXPECT_EQ(TextIn(mine), "Xfile\n");
    EXPECT_EQ(RecoveryNameProcess(mine), getpid());
    EXPECT_EQ(TextIn(earlier), "earlier work\n");
    EXPECT_EQ(TextIn(same), "mine before\n");
    // A normal exit takes only this editor's own file.
    editor_->RemoveRecoveryFiles();
    EXPECT_EQ(Files(), (std::vector<std::string>{std::min(earlier, same), std::max(earlier, same)}));
}

TEST_F(EditorRecoveryTest, RecoveredTextOfAnOlderFileAsksBeforeItIsSaved) {
    for (const bool sameFile : {true, false}) {
        SCOPED_TRACE(sameFile ? "the file as it was" : "the file changed since");
        fs::remove_all(Directory());
        const std::string path = MakeFile("a.txt", "file\n");
        Plant(path, "recovered\n", DeadProcess(), 0, sameFile);
        Start();
        Answer("y");
        const int place = editor_->LoadFile(path.c_str(), false);
        ASSERT_GT(place, 0);
        EditorBuffer& buffer = editor_->GetEditorBuffer(place);
        EXPECT_EQ(TextOf(buffer.GetText()), "recovered\n");
        EXPECT_EQ(buffer.DiskChanged(), !sameFile);
        EXPECT_EQ(buffer.TakeDiskNotice(), !sameFile);
        editor_.reset();
    }
}

TEST_F(EditorRecoveryTest, AReadOnlyDocumentIsNotAsked) {
    const std::string path = MakeFile("a.txt", "file\n");
    const std::string left = Plant(path, "other\n", DeadProcess());
    Start();
    Answer("d");
    const int place = editor_->LoadFile(path.c_str(), true);
    ASSERT_GT(place, 0);
    EXPECT_EQ(TextOf(editor_->GetEditorBuffer(place).GetText()), "file\n");
    EXPECT_EQ(Files(), std::vector<std::string>{left});
}

TEST_F(EditorRecoveryTest, UnnamedTextsComeBackInBuffersOfTheirOwnAndEmptyOnesGo) {
    Plant("", "lost words\n", DeadProcess(), 0);
    Plant("", "", DeadProcess(), 1);
    // An editor still running: a process of this program.
    const pid_t running = fork();
    if (running == 0) {
        pause();
        _exit(0);
    }
    const std::string live = Plant("", "still being written\n", running, 2);
    Start({{"other.txt", "other\n"}});
    const int before = editor_->BufferCount();
    editor_->RecoverUnnamedTexts();
    ASSERT_EQ(editor_->BufferCount(), before + 1);
    const Buffer& text = editor_->GetEditorBuffer(before).GetText();
    EXPECT_EQ(TextOf(text), "lost words\n");
    EXPECT_TRUE(text.IsModified());
    EXPECT_STREQ(text.GetName(), "");
    // The recovered text's file is now this editor's, the empty one is gone,
    // the one whose writer is alive is left alone.
    const std::vector<std::string> files = Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_NE(std::find(files.begin(), files.end(), live), files.end());
    editor_->RemoveRecoveryFiles();
    EXPECT_EQ(Files(), std::vector<std::string>{live});
    kill(running, SIGKILL);
    int status = 0;
    waitpid(running, &status, 0);
}

}  // namespace
}  // namespace editortest
