// Opening, inserting and writing files, the name prompts with completion and
// the file chooser on Tab, writing everything on exit, and writes that fail
// part way.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "FileCommandsFixture.h"

namespace editortest {
namespace {

// Kept as a string so that it can stand in the answer lists next to typed names.
const std::string Esc = "\x1b";

// The message line holds 49 characters, so an expected text with a path of the test directory in
// it is cut the same way before it is compared.
std::string Cut(const std::string& message) {
    return message.substr(0, 49);
}

// ---------------------------------------------------------------- Alt+E

TEST_F(FileCommandsTest, EditFileOpensANewCurrentBufferOrRejectsTheName) {
    struct Case {
        const char* typed;   // after the test directory and "/"; null: nothing typed
        const char* opened;  // the full path's file part; null: nothing opened
        const char* text;
    };
    // The name is resolved before it is used: "sub/../a.txt" gives a buffer named after a.txt
    // itself. A missing file is fine as long as its directory exists, which is why "new.txt" opens
    // and "nodir/x.txt" does not.
    static const Case cases[] = {
        {"a.txt", "a.txt", "alpha\n"},
        {"new.txt", "new.txt", ""},            // a file that does not exist yet
        {"b.txt", "b.txt", "beta"},            // already open: opened again
        {"sub/../a.txt", "a.txt", "alpha\n"},  // made a full path
        {"sub", nullptr, nullptr},             // a directory
        {"nodir/x.txt", nullptr, nullptr},     // in a directory that does not exist
        {nullptr, nullptr, nullptr},           // the empty name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed != nullptr ? c.typed : "(empty)");
        Start({{"b.txt", "beta"}});
        MakeFile("a.txt", "alpha\n");
        fs::create_directories(dir_ / "sub");
        if (c.typed != nullptr) {
            Answer(PathOf(c.typed));
        }
        // Enter is queued apart from the name, so the empty-name case is this key alone.
        Answer("\r");
        Key(CommandCode::EditFile);

        if (c.opened == nullptr) {
            EXPECT_EQ(Message(), "Invalid file name.");
            EXPECT_EQ(editor_->BufferCount(), 2);
            EXPECT_EQ(editor_->GetCurrent(), 1);
            EXPECT_EQ(Row(0), "beta");
            continue;
        }
        std::string path = PathOf(c.opened);
        // Stops the test on a wrong count, since the checks below all look at the newly opened
        // buffer.
        ASSERT_EQ(editor_->BufferCount(), 3);
        EXPECT_EQ(editor_->GetCurrent(), 2);
        EXPECT_EQ(editor_->GetPrevious(), -1) << "previous is not changed";
        const Buffer& text = editor_->GetCurrentBuffer().GetText();
        EXPECT_STREQ(text.GetName(), path.c_str());
        EXPECT_FALSE(text.IsModified());
        EXPECT_FALSE(editor_->GetCurrentBuffer().IsReadOnly());
        EXPECT_EQ(CurrentText(), c.text);
        // Row 0 shows the text up to its first line break: "alpha" for "alpha\n". Without a break
        // find gives npos and the whole text is expected, as for "beta".
        EXPECT_EQ(Row(0), std::string(c.text).substr(0, std::string(c.text).find('\n')));
        if (std::string(c.opened) == "new.txt") {
            EXPECT_EQ(Message(), "New file.") << "a name that does not exist yet is said so";
        } else {
            EXPECT_EQ(Message(), Cut(path)) << "the new buffer's name is shown";
        }
        EXPECT_EQ(terminal_.GetTitle(), path);
        EXPECT_FALSE(fs::exists(PathOf("new.txt"))) << "opening creates nothing";
    }
}

// Unlike a name that does not exist yet, a file that is there but fails to open or read must not
// become an empty buffer, which a later write would store over it.
TEST_F(FileCommandsTest, EditFileRefusesAFileThatIsThereButCannotBeRead) {
    struct Case {
        const char* name;
        std::string path;
        const char* reason;
    };
    const std::string loop = PathOf("loop");
    const std::string mem = "/proc/" + std::to_string(getpid()) + "/mem";  // opens, reading at 0 fails
    const Case cases[] = {
        {"a link to itself", loop, "Too many levels of symbolic links"},
        {"a read error", mem, "Input/output error"},
    };
    // The target is relative to the link's own directory, so the link leads back to itself and
    // opening it fails with the system's error for too many links.
    fs::create_symlink("loop", loop);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start({{"b.txt", "beta"}});
        Answers({c.path, "\r"});
        Key(CommandCode::EditFile);
        std::string shown = Cut("Cannot open " + c.path + ": " + c.reason + ".");
        // The cut may fall right after a blank, and Message gives the text without trailing
        // blanks.
        shown.erase(shown.find_last_not_of(' ') + 1);
        EXPECT_EQ(Message(), shown);
        EXPECT_EQ(editor_->BufferCount(), 2) << "no buffer under the name";
        EXPECT_EQ(editor_->GetCurrent(), 1);
        EXPECT_EQ(Row(0), "beta");
    }
    // The refused attempt must not have replaced the link with a regular file.
    EXPECT_TRUE(fs::is_symlink(loop));
}

// The name is complete when Escape arrives, so this shows that only Enter accepts it.
TEST_F(FileCommandsTest, EscapeInTheFilePromptChangesNothing) {
    Start({{"b.txt", "beta"}});
    Answers({PathOf("b.txt"), Esc});
    Key(CommandCode::EditFile);
    EXPECT_EQ(Message(), "Command cancelled.");
    EXPECT_EQ(editor_->BufferCount(), 2);
    EXPECT_EQ(Row(0), "beta");
}

// Opening a missing name gives the buffer that name, so the write needs no prompt, and the empty
// offer list shows that no chooser came up either.
TEST_F(FileCommandsTest, ANewFileOpenedByNameIsCreatedByTheFirstWrite) {
    Start({{"b.txt", "beta"}});
    Answer(PathOf("new.txt") + "\r");
    Key(CommandCode::EditFile);
    Type("hi");
    Key(CommandCode::WriteBuffer);  // no name is asked: a question would see no keys and cancel
    EXPECT_EQ(Message(), "Write successful.");
    EXPECT_EQ(ReadFile(PathOf("new.txt")), "hi");
    EXPECT_TRUE(Probe().offers.empty());
}

// Alt plus a letter arrives as Escape followed by the letter. In the answer for Alt+E the literal
// is split in two because a hex escape takes in every hex digit that follows, and e is one:
// "\x1be" would be a single escape.
TEST_F(FileCommandsTest, EditFileWhileTheBufferListIsShownOpensTheFileThere) {
    Start({{"a.txt", "a"}});
    MakeFile("c.txt", "c");
    // In the list: Alt+E and the name; the list's loop goes on with the new
    // document current and ends with Alt+X.
    Answer(
        "\x1b"
        "e");
    Answer(PathOf("c.txt") + "\r");
    Answer(
        "\x1b"
        "x");
    Key(CommandCode::BufferList);
    ASSERT_EQ(editor_->BufferCount(), 3);
    EXPECT_STREQ(editor_->GetBuffer(2).GetName(), PathOf("c.txt").c_str());
    EXPECT_EQ(TextOf(editor_->GetBuffer(2)), "c");
    EXPECT_EQ(editor_->GetCurrent(), 1) << "the document shown before the list comes back";
    EXPECT_EQ(Row(0), "a");
}

// ---------------------------------------------------------------- completion and the chooser

TEST_F(FileCommandsTest, TabCompletesAUniqueNameAndOtherwiseOffersTheChooser) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;  // after Alt+E, each pushed on its own
        const char* opened;             // relative to the test directory
        int offers;                     // chooser offers
        const char* typed;              // the name the chooser was offered
    };
    const Case cases[] = {
        {"one match", {"al\t\r"}, "alpha.txt", 0, nullptr},
        {"a directory, then inside it", {"su\tin\t\r"}, "sub/inner.txt", 0, nullptr},
        {"several: the first match is preselected", {"be\t", "\r", "\r"}, "beta1.txt", 1, "be"},
        {"none: the chooser is cancelled and typing goes on", {"zz\t", Esc, "x\r"}, "zzx", 1, "zz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start({{"alpha.txt", "A"}, {"beta1.txt", "B1"}, {"beta2.txt", "B2"}});
        fs::create_directories(dir_ / "sub");
        MakeFile("sub/inner.txt", "I");
        // The names typed here are relative, so the test directory has to be the current one for
        // them to match.
        EnterTestDirectory();
        for (const std::string& piece : c.keys) {
            Answer(piece);
        }
        Key(CommandCode::EditFile);
        EXPECT_STREQ(editor_->GetCurrentBuffer().GetText().GetName(), PathOf(c.opened).c_str());
        // Has to stop the test on a mismatch, because offers[0] is read below.
        ASSERT_EQ(Probe().offers.size(), static_cast<size_t>(c.offers));
        if (c.offers > 0) {
            EXPECT_EQ(Probe().offers[0].title, "File:");
            EXPECT_EQ(Probe().offers[0].typed, c.typed);
            EXPECT_EQ(Probe().offers[0].bottomRow.substr(0, 8), std::string("File: ") + c.typed);
        }
    }
}

TEST_F(FileCommandsTest, TheChooserEntersADirectoryAndItsChoiceIsInserted) {
    Start({{"a.txt", "[]"}});
    fs::create_directories(dir_ / "sub");
    MakeFile("sub/inner.txt", "inner");
    PlaceCaret(0, 1);
    // The test directory: "../", "sub/", "a.txt"; "s" jumps to "sub/".
    Answers({dir_.string() + "/\t", "s\r", "\x1b[B\r", "\r"});
    Key(CommandCode::InsertFile);
    ASSERT_EQ(Probe().offers.size(), 1u);
    EXPECT_EQ(Probe().offers[0].title, "File to read:");
    EXPECT_EQ(CurrentText(), "[inner]");
    EXPECT_EQ(Message(), "File read.");
    EXPECT_EQ(Row(0), "[inner]") << "the buffer is shown again, not the listing";
}

// ---------------------------------------------------------------- Alt+R

TEST_F(FileCommandsTest, InsertFilePutsTheFileAtTheCaretAndMovesAfterIt) {
    struct Case {
        const char* name;
        const char* before;  // '|' marks the caret
        const char* file;
        const char* after;
        const char* position;
    };
    // After three lines the caret is on the third, behind "three": 2:5. If the file ends with a
    // break, "def" starts a line of its own and the caret stands before it at 3:0. A tab reaches
    // the next multiple of 4, so "\tz" ends in column 5. A caret beyond the text has the gap
    // filled first, with blanks or empty lines: column 5 after "ab" gives three blanks and then
    // the x.
    static const Case cases[] = {
        {"three lines, the last unterminated", "abc|def", "one\ntwo\nthree", "abcone\ntwo\nthreedef", "2:5"},
        {"ending with a line break", "abc|def", "one\ntwo\nthree\n", "abcone\ntwo\nthree\ndef", "3:0"},
        {"one line", "abc|def", "xy", "abcxydef", "0:5"},
        {"a tab in the last line", "ab|", "1\n\tz", "ab1\n\tz", "1:5"},
        {"right of the line's end", "ab   |", "x", "ab   x", "0:6"},
        {"below the last line", "ab\n\n|", "x", "ab\n\nx", "2:1"},
        {"an empty file", "abc|def", "", "abcdef", "0:3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t line = 0;
        uint32_t column = 0;
        // Unmarked returns the text without the '|' and stores the line and column where it stood.
        std::string before = Unmarked(c.before, line, column);
        // Trailing blanks and empty lines of the marker are not in the file:
        // the caret stands beyond the text there.
        std::string stored = before;
        while (!stored.empty() && (stored.back() == ' ' || stored.back() == '\n')) {
            stored.pop_back();
        }
        Start({{"doc.txt", stored}});
        MakeFile("in.txt", c.file);
        PlaceCaret(line, column);
        Answer(PathOf("in.txt") + "\r");
        Key(CommandCode::InsertFile);
        EXPECT_EQ(Message(), "File read.");
        EXPECT_EQ(CurrentText(), c.after);
        EXPECT_EQ(Position(), c.position);
        // Only the empty file at a caret within the text changes nothing, so that is the one row
        // expected to stay unmodified. If the caret lies beyond the text, stored and before
        // differ.
        EXPECT_EQ(editor_->GetCurrentBuffer().GetText().IsModified() != 0,
                  std::string(c.file) != "" || stored != before);
        // Inserting a file is made directly on the text and leaves no history entry.
        EXPECT_EQ(editor_->GetCurrentBuffer().GetHistory().GetHead(), nullptr);
    }
}

// A missing file and an unsuitable one give different messages: a directory is reported as a
// failed read, but a device without an end as not found, because reading it would never finish.
// All cases must be settled before the text is touched.
TEST_F(FileCommandsTest, InsertFileThatCannotBeReadChangesNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> answers;
        std::string message;
    };
    const Case cases[] = {
        {"a missing file", {PathOf("missing.txt") + "\r"}, "File not found."},
        {"a directory", {PathOf("sub") + "\r"}, Cut("Reading file '" + PathOf("sub") + "' failed.")},
        {"the empty name", {"\r"}, "File not found."},
        {"a device that never ends", {"/dev/zero\r"}, "File not found."},
        {"Escape", {PathOf("x"), Esc}, "Command cancelled."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start({{"doc.txt", "abc"}});
        fs::create_directories(dir_ / "sub");
        PlaceCaret(0, 5);  // beyond the end: nothing may be filled out
        for (const std::string& answer : c.answers) {
            Answer(answer);
        }
        Key(CommandCode::InsertFile);
        EXPECT_EQ(Message(), c.message);
        EXPECT_EQ(CurrentText(), "abc");
        EXPECT_FALSE(editor_->GetCurrentBuffer().GetText().IsModified());
        EXPECT_EQ(Row(0), "abc");
    }
}

// Opening a pipe for reading normally waits for a writer, which would freeze the editor. Here it
// has to count as an empty file: the insert succeeds and adds nothing.
TEST_F(FileCommandsTest, InsertingANamedPipeThatNobodyWritesToDoesNotHang) {
    Start({{"doc.txt", "abc"}});
    ASSERT_EQ(mkfifo(PathOf("pipe").c_str(), 0600), 0);
    Answer(PathOf("pipe") + "\r");
    Key(CommandCode::InsertFile);
    EXPECT_EQ(Message(), "File read.");
    EXPECT_EQ(CurrentText(), "abc");
}

// The conversion is made on the way into the text: the buffer itself holds the other byte, not
// just the screen.
TEST_F(FileCommandsTest, InsertFileConvertsCharactersWhenTheSettingSaysSo) {
    WriteIni("[Editor Settings]\nDisplay Char Conversion=1\n");
    Start({{"doc.txt", ""}});
    MakeFile("in.txt", "caf\xE9");  // e acute in the file code page
    Answer(PathOf("in.txt") + "\r");
    Key(CommandCode::InsertFile);
    EXPECT_EQ(CurrentText(), "caf\x82");  // and in the console's
}

// ---------------------------------------------------------------- Alt+W

TEST_F(FileCommandsTest, WriteNamedBufferKeepsItsLineEndsWithoutAsking) {
    Start({{"a.txt", "a\r\nb\n"}});
    Type("x");
    EXPECT_TRUE(editor_->WriteCurrentBuffer());
    EXPECT_EQ(Message(), "Write successful.");
    EXPECT_EQ(ReadFile(PathOf("a.txt")), "xa\r\nb\n");
    EXPECT_FALSE(editor_->GetCurrentBuffer().GetText().IsModified());
}

// A buffer filled from the input stream has no file name, so writing has to ask for one. The name
// is taken over only when the write succeeds; after a refusal the buffer is still shown as "<input
// stream>" and stays modified, so that it can be written again.
TEST_F(FileCommandsTest, WriteUnnamedBufferAsksForAName) {
    struct Case {
        const char* name;
        std::vector<std::string> answers;
        bool written;
        const char* message;
    };
    const Case cases[] = {
        {"a new file", {PathOf("out.txt") + "\r"}, true, "Write successful."},
        {"a directory", {PathOf("sub") + "\r"}, false, "Invalid file name."},
        {"the empty name", {"\r"}, false, "Invalid file name."},
        {"Escape", {PathOf("out.txt"), Esc}, false, "Command cancelled."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start({{"a.txt", "a"}});
        fs::create_directories(dir_ / "sub");
        // The cases share one directory and the first one creates this file; it must be gone
        // before the others check that nothing was written.
        fs::remove(PathOf("out.txt"));
        int input = editor_->LoadInputStream(-1);
        editor_->SelectBuffer(input);
        Type("hi");
        for (const std::string& answer : c.answers) {
            Answer(answer);
        }
        EXPECT_EQ(editor_->WriteCurrentBuffer(), c.written);
        EXPECT_EQ(Message(), c.message);
        const Buffer& text = editor_->GetCurrentBuffer().GetText();
        if (c.written) {
            EXPECT_EQ(ReadFile(PathOf("out.txt")), "hi");
            EXPECT_STREQ(text.GetName(), PathOf("out.txt").c_str());
            EXPECT_EQ(terminal_.GetTitle(), PathOf("out.txt"));
            EXPECT_FALSE(text.IsModified());
        } else {
            EXPECT_FALSE(fs::exists(PathOf("out.txt")));
            EXPECT_EQ(editor_->GetFileName(), "<input stream>");
            EXPECT_TRUE(text.IsModified());
        }
        // The prompt and its messages must leave the document on the screen.
        EXPECT_EQ(Row(0), "hi");
    }
}

// "ou" fits just out_existing.txt, so completing it as the open prompt does would aim the write at
// a file the user never named. The chooser is offered instead, and the typed name is used as it
// stands.
TEST_F(FileCommandsTest, TabInTheWritePromptOffersTheChooserWithoutCompleting) {
    Start({{"a.txt", "a"}});
    MakeFile("out_existing.txt", "old");
    int input = editor_->LoadInputStream(-1);
    editor_->SelectBuffer(input);
    Type("hi");
    // With this set the offer is recorded but takes no key and leaves the typed name alone, so the
    // next Enter goes to the prompt.
    Probe().silent = true;
    Answers({PathOf("ou") + "\t", "\r"});
    EXPECT_TRUE(editor_->WriteCurrentBuffer());
    ASSERT_EQ(Probe().offers.size(), 1u);
    EXPECT_EQ(Probe().offers[0].title, "Write to file:");
    EXPECT_EQ(Probe().offers[0].typed, PathOf("ou"));
    EXPECT_EQ(Probe().offers[0].bottomRow.substr(0, 15), "Write to file: ");
    EXPECT_EQ(ReadFile(PathOf("ou")), "hi");
    EXPECT_EQ(ReadFile(PathOf("out_existing.txt")), "old");
}

// While a block is marked, a write concerns the block and not the document: it always needs a name
// of its own, and a.txt, the buffer's name and its modified flag stay as they were.
TEST_F(FileCommandsTest, WriteBlockAsksEvenForANamedBufferAndLeavesItModified) {
    Start({{"a.txt", "abc\ndef\nghi"}});
    Type("X");
    Key(CommandCode::LineStart);
    Key(CommandCode::MarkLines);
    Key(CommandCode::CursorDown);
    Probe().silent = true;
    // The Tab is there to record the offer with its title and prompt; the name follows as a second
    // answer.
    Answers({"\t", PathOf("block.txt") + "\r"});
    EXPECT_TRUE(editor_->WriteCurrentBuffer());
    ASSERT_EQ(Probe().offers.size(), 1u);
    EXPECT_EQ(Probe().offers[0].title, "Write block as:");
    EXPECT_EQ(Probe().offers[0].bottomRow.substr(0, 16), "Write block as: ");
    EXPECT_EQ(Message(), "Write successful.");
    EXPECT_EQ(ReadFile(PathOf("block.txt")), "Xabc\ndef\n");
    EXPECT_EQ(ReadFile(PathOf("a.txt")), "abc\ndef\nghi");
    const Buffer& text = editor_->GetCurrentBuffer().GetText();
    EXPECT_STREQ(text.GetName(), PathOf("a.txt").c_str());
    EXPECT_TRUE(text.IsModified());
}

// Answering "y" promises that the text is stored before the buffer goes. If the name prompt is
// cancelled or the name refused, the close has to be given up too, or the typed text would be
// lost.
TEST_F(FileCommandsTest, ClosingAModifiedUnnamedBufferKeepsItUnlessItWasWritten) {
    struct Case {
        const char* name;
        std::vector<std::string> answers;  // after "y"
        bool closed;
    };
    const Case cases[] = {
        {"Escape at the name", {Esc}, false},
        {"a rejected name", {PathOf("sub") + "\r"}, false},
        {"a good name", {PathOf("kept.txt") + "\r"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start({{"a.txt", "a"}});
        fs::create_directories(dir_ / "sub");
        int input = editor_->LoadInputStream(-1);
        editor_->SelectBuffer(input);
        Type("X");
        Answer("y");
        for (const std::string& answer : c.answers) {
            Answer(answer);
        }
        Key(CommandCode::CloseBuffer);
        // The buffer list, a.txt and the unnamed buffer make 3, and a completed close leaves 2.
        EXPECT_EQ(editor_->BufferCount(), c.closed ? 2 : 3);
        if (c.closed) {
            EXPECT_EQ(ReadFile(PathOf("kept.txt")), "X");
        } else {
            EXPECT_EQ(editor_->GetCurrent(), input);
            EXPECT_EQ(CurrentText(), "X");
        }
    }
}

// ---------------------------------------------------------------- writing everything on exit

TEST_F(FileCommandsTest, ExitWithWriteAsksForTheNameOfAnUnnamedBuffer) {
    struct Case {
        const char* name;
        std::vector<std::string> answers;  // at "Write to file: "
        int exits;
    };
    const Case cases[] = {
        {"a name", {"\t", PathOf("in.txt") + "\r"}, 1},
        {"Escape", {"\t", Esc}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start({{"a.txt", "a"}, {"b.txt", "b"}});
        int readOnly = editor_->LoadFile(MakeFile("r.txt", "r").c_str(), true);
        // Marks the read-only buffer as modified by force; otherwise it would be passed over
        // simply for being unchanged, and the check on r.txt would prove nothing.
        editor_->GetEditorBuffer(readOnly).GetText().SetModified(1);
        int input = editor_->LoadInputStream(-1);
        Type("A");  // a.txt, the current buffer
        editor_->SelectBuffer(input);
        Type("I");
        // Leaves a.txt current when Exit is pressed, so that the unnamed buffer can only be on the
        // screen because the exit itself selected it.
        editor_->SelectBuffer(1);
        Probe().silent = true;
        Answer("w");
        for (const std::string& answer : c.answers) {
            Answer(answer);
        }
        EXPECT_EQ(Key(CommandCode::Exit), c.exits);

        ASSERT_EQ(Probe().offers.size(), 1u);
        EXPECT_EQ(Probe().offers[0].bottomRow.substr(0, 15), "Write to file: ");
        EXPECT_EQ(Probe().offers[0].firstRow, "I") << "the unnamed buffer is shown while its name is asked";
        EXPECT_EQ(ReadFile(PathOf("a.txt")), "Aa") << "written before the unnamed one";
        EXPECT_EQ(ReadFile(PathOf("b.txt")), "b");
        EXPECT_EQ(ReadFile(PathOf("r.txt")), "r") << "read-only buffers are skipped";
        // The unnamed buffer stays current in both cases, so after a cancel the user sees the
        // document that still needs a name.
        EXPECT_EQ(editor_->GetCurrent(), input);
        if (c.exits == 1) {
            EXPECT_EQ(ReadFile(PathOf("in.txt")), "I");
        } else {
            EXPECT_EQ(Message(), "Command cancelled.");
            EXPECT_TRUE(editor_->GetCurrentBuffer().GetText().IsModified());
            EXPECT_EQ(Row(0), "I");
        }
    }
}

// ---------------------------------------------------------------- writes that fail part way

// A text well beyond the file-size limit of the children below.
std::string LargeText() {
    std::string text;
    for (int i = 0; i < 4000; ++i) {
        text += "line " + std::to_string(i) + "\n";
    }
    return text;
}

// LargeText makes 38890 bytes: 10 lines of 7 bytes, 90 of 8, 900 of 9 and 3000 of 10. The write
// therefore gets started and breaks off after about a tenth, while small files such as b.txt stay
// well within the limit.
constexpr rlim_t Limit = 4096;

// The old file may be replaced only once the new contents are complete; a write straight into
// a.txt would have cut it to the first 4096 bytes.
TEST_F(FileCommandsTest, AWriteThatFailsPartWayKeepsTheOldFileAndTheBufferModified) {
    const std::string old = LargeText();
    // Has to come before the limit is set, since a.txt itself is larger than the limit allows.
    Start({{"a.txt", old}});
    WithFileSizeLimit(Limit, [&] {
        Type("X");
        EXPECT_FALSE(editor_->WriteCurrentBuffer());
        EXPECT_EQ(Message(), "Write failed! File too large.");
        EXPECT_TRUE(editor_->GetCurrentBuffer().GetText().IsModified());
        // Compared as a plain condition, so that a mismatch does not print both texts of almost
        // 39000 bytes.
        EXPECT_TRUE(ReadFile(PathOf("a.txt")) == old) << "the old contents, byte for byte";
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        // A directory is listed in no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"a.txt"})) << "no temporary file is left behind";
    });
}

// Buffer 2 is current, but the buffers are written in their own order and a.txt comes first. Its
// failure ends the round: b.txt would fit within the limit and still must not be written, and Exit
// returns 0 so that both edits stay in the editor.
TEST_F(FileCommandsTest, ExitWithWriteThatFailsPartWayDoesNotExit) {
    const std::string old = LargeText();
    Start({{"a.txt", old}, {"b.txt", "b"}});
    WithFileSizeLimit(Limit, [&] {
        Type("X");
        editor_->SelectBuffer(2);
        Type("Y");
        Answer("w");
        EXPECT_EQ(Key(CommandCode::Exit), 0);
        EXPECT_EQ(Message(), "Write failed! File too large.");
        EXPECT_TRUE(ReadFile(PathOf("a.txt")) == old);
        EXPECT_TRUE(editor_->GetEditorBuffer(1).GetText().IsModified());
        EXPECT_EQ(ReadFile(PathOf("b.txt")), "b") << "the writes stop at the first failure";
        EXPECT_TRUE(editor_->GetEditorBuffer(2).GetText().IsModified());
    });
}

TEST_F(FileCommandsTest, WritingABlockOrANewNameThatFailsPartWayReportsIt) {
    const std::string old = LargeText();
    Start({{"a.txt", old}});
    MakeFile("target.txt", "target");
    WithFileSizeLimit(Limit, [&] {
        // Marking from the first line to the end of the buffer makes the block as large as the
        // document, well over the limit.
        Key(CommandCode::MarkLines);
        Key(CommandCode::BufferEnd);
        // The target exists, so the name is followed by a "y" that agrees to overwriting it. Even
        // then the old contents may go only when the new ones are fully written.
        Answers({PathOf("target.txt") + "\r", "y"});
        EXPECT_FALSE(editor_->WriteCurrentBuffer());
        EXPECT_EQ(Message(), "Write failed! File too large.");
        EXPECT_EQ(ReadFile(PathOf("target.txt")), "target");
    });
}

// A file of one line inserted in mid-line: the caret goes right after the
// inserted text, measured where it lands (a tab there is narrower than at a
// line's start).
TEST_F(FileCommandsTest, InsertFileOfOneLineLeavesTheCaretRightAfterIt) {
    struct Case {
        const char* name;
        const char* before;  // '|' marks the caret
        const char* file;
        const char* after;
        const char* position;
    };
    // The caret's column plus the file's own width is not enough. "\tx" is 5 wide at a line's
    // start, which would give 2 + 5 = 7, but from column 2 the tab only reaches 4 and x ends at 5.
    // In the second row x ends at 5, the tab goes on to 8 and y ends at 9. Without a tab the sum
    // holds: 2 + 3 = 5.
    static const Case cases[] = {
        {"a tab that is narrower where it lands", "ab|cd", "\tx", "ab\txcd", "0:5"},
        {"a tab right after the caret's column", "abcd|ef", "x\ty", "abcdx\tyef", "0:9"},
        {"no tab: the file's width", "ab|cd", "xyz", "abxyzcd", "0:5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t line = 0;
        uint32_t column = 0;
        std::string before = Unmarked(c.before, line, column);
        Start({{"doc.txt", before}});
        MakeFile("in.txt", c.file);
        PlaceCaret(line, column);
        Answer(PathOf("in.txt") + "\r");
        Key(CommandCode::InsertFile);
        EXPECT_EQ(Message(), "File read.");
        EXPECT_EQ(CurrentText(), c.after);
        EXPECT_EQ(Position(), c.position);
    }
}

// Exit with "w" while an unnamed document has a block marked: the name asked
// for is the whole document's, and the whole document is written under it.
TEST_F(FileCommandsTest, ExitWithWriteWritesAnUnnamedDocumentWholeEvenWithABlock) {
    Start({{"a.txt", "a"}});
    int input = editor_->LoadInputStream(-1);
    editor_->SelectBuffer(input);
    Type("one");
    Key(CommandCode::NewLine);
    Type("two");
    // From here a block is marked, for which a plain write would ask "Write block as: " and store
    // that part alone. On exit this would lose the rest of the text, so the prompt has to be the
    // one for the document.
    Key(CommandCode::MarkCharacters);
    Key(CommandCode::CursorLeft);
    Probe().silent = true;
    Answer("w");
    Answer("\t");
    Answer(PathOf("doc.txt") + "\r");
    EXPECT_EQ(Key(CommandCode::Exit), 1);
    ASSERT_EQ(Probe().offers.size(), 1u);
    EXPECT_EQ(Probe().offers[0].bottomRow.substr(0, 15), "Write to file: ");
    EXPECT_EQ(ReadFile(PathOf("doc.txt")), "one\ntwo");
    // The whole text is on disk, so the flag is cleared, which writing a block does not do.
    EXPECT_FALSE(editor_->GetCurrentBuffer().GetText().IsModified());
}

}  // namespace
}  // namespace editortest
