// The scrap exchanged with the system clipboard (through the clipboard file
// and through a fake helper program), the help buffer, the version line and
// text pasted into the terminal.
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "commands/CommandHistory.h"

namespace editortest {
namespace {

// An environment variable set or unset for one test and put back after it.
class EnvironmentSetting {
public:
    // Remembers the old value before changing the variable; a null value removes the variable
    // instead of setting it to an empty string.
    EnvironmentSetting(const char* name, const char* value) : name_(name) {
        // The value is copied into a string because the pointer from getenv may no longer hold
        // once setenv or unsetenv has run. old_ stays empty if the variable did not exist, which
        // is not the same as an existing but empty one.
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // An empty old_ means the variable was not there before, so it is removed again. Settings of
    // the same variable can be nested as long as the inner one ends first.
    ~EnvironmentSetting() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers here pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Fixture that cuts the editor off from the clipboard of the machine running the tests. With the
// display and tmux variables unset and the state directory inside the test's own, a copy ends up
// in a file the test can read, unless a test sets DISPLAY and supplies a fake helper.
class ClipboardTest : public EditorTest {
protected:
    // The base SetUp comes first because the paths below are built from dir_. The variables are
    // set before a test calls Open, so an editor started there already sees them.
    void SetUp() override {
        EditorTest::SetUp();
        fs::create_directories(dir_ / "bin");
        state_.emplace("XDG_STATE_HOME", (dir_ / "state").c_str());
        display_.emplace("DISPLAY", nullptr);
        wayland_.emplace("WAYLAND_DISPLAY", nullptr);
        tmux_.emplace("TMUX", nullptr);
        const char* path = std::getenv("PATH");
        // The old PATH stays behind the test's bin directory, so the fake scripts still find cat
        // while a fake xclip hides an installed one. The new value is built as a separate string
        // before the constructor overwrites the variable that path points into.
        path_.emplace("PATH", ((dir_ / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")).c_str());
    }
    // The editor is destroyed while the test environment still holds, then the variables are put
    // back in the reverse order of SetUp, and the base class finishes last. Resetting the
    // optionals here keeps the settings from lasting until the fixture object itself is destroyed.
    void TearDown() override {
        editor_.reset();
        path_.reset();
        tmux_.reset();
        wayland_.reset();
        display_.reset();
        state_.reset();
        EditorTest::TearDown();
    }

    // Starts an editor on one document, a.txt, with the saving of settings switched off. Some
    // tests call it repeatedly, so each case begins with a fresh text.
    void Open(const std::string& text) {
        Start({{"a.txt", text}});
        editor_->SetSaveSettings(false);
    }

    std::string ClipboardFile() const { return (dir_ / "state" / "k" / "clipboard").string(); }

    // Stands in for another program filling the clipboard. The directories may not exist before
    // the first copy, and the temporary stream is closed at the end of its statement, so the whole
    // text is in the file before the editor reads it. Former contents are replaced.
    void SetClipboardFile(const std::string& utf8) {
        fs::create_directories(dir_ / "state" / "k");
        std::ofstream(ClipboardFile(), std::ios::binary) << utf8;
    }

    // A helper program in the test's own bin directory, first in PATH.
    void FakeProgram(const std::string& name, const std::string& body) {
        // The stream is a temporary, so the script is complete and closed before it gets its
        // execute permission; a file still open for writing could fail to start.
        fs::path path = dir_ / "bin" / name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(path, fs::perms::owner_all);
    }

    std::string ScrapText() { return TextOf(editor_->GetScrap()); }

    // Text pasted into the terminal, read as the main loop reads it.
    void TerminalPaste(const std::string& text) {
        // A paste takes two steps: ReadKey reports it as the key code KeyPaste, and Dispatch of
        // that code puts the text in. The ASSERT leaves only this helper, so a failure there does
        // not stop the calling test.
        terminal_.PushInput(InputRecord::Paste(text));
        unsigned key = editor_->ReadKey();
        ASSERT_EQ(key, KeyPaste);
        EXPECT_EQ(editor_->Dispatch(key), 0);
    }

    // A null head means that no command has been recorded; the paste tests use this to show that a
    // paste leaves no entry.
    bool HistoryEmpty() { return editor_->GetCurrentBuffer().GetHistory().GetHead() == nullptr; }

    std::optional<EnvironmentSetting> state_, display_, wayland_, tmux_, path_;
};

// ---------------------------------------------------------------- the clipboard

TEST_F(ClipboardTest, CtrlInsPutsTheBlockOrTheLineOnTheClipboardAsUtf8) {
    struct Case {
        const char* name;
        const char* keys;  // marking and moving before Ctrl+Ins (terminal bytes)
        const char* clipboard;
    };
    // Character blocks include the character under the caret. In the third case the mark is set at
    // column 1 of "first" and the caret moves to column 4, which gives "irst"; in the fourth the
    // block runs from column 3 to column 3 of the next line and ends in "seco".
    static const Case cases[] = {
        {"the caret's line", "\x1b[B", "second \xc3\xa9t\xc3\xa9\n"},
        {"a line block of two lines", "\x1bl\x1b[B", "first\tline\nsecond \xc3\xa9t\xc3\xa9\n"},
        {"a character block inside a line", "\x1b[C\x1bm\x1b[C\x1b[C\x1b[C", "irst"},
        {"a character block across a line end", "\x1b[C\x1b[C\x1b[C\x1bm\x1b[B", "st\tline\nseco"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file written by the case before, so a copy that writes nothing cannot pass
        // on old contents.
        fs::remove_all(dir_ / "state");
        Open("first\tline\nsecond \xc3\xa9t\xc3\xa9\nthird\n");
        Answer(c.keys);
        // Runs the queued keys through the same read and dispatch steps as typed input until none
        // is left, so the block is complete before the copy.
        while (terminal_.PendingInput() > 0) {
            editor_->Dispatch(editor_->ReadKey());
        }
        Key(CommandCode::CopyToClipboard);
        EXPECT_EQ(ReadFile(ClipboardFile()), c.clipboard);
        EXPECT_EQ(CurrentText(), "first\tline\nsecond \xc3\xa9t\xc3\xa9\nthird\n");
    }
}

TEST_F(ClipboardTest, ShiftInsPastesTheClipboardAsCharacters) {
    struct Case {
        const char* name;
        std::string clipboard;  // UTF-8
        const char* scrap;      // code page 437
        const char* text;       // "XY" after the paste between X and Y
        const char* position;
    };
    // Positions are line:column, counted from an insertion at 0:1. The wide case gives 1 + 2 + 1 =
    // 4, as only the first of its two characters is double width. In the tab case the tab starts
    // at column 2 and reaches the stop at 4, so the caret ends at 5 after the b. The zero byte
    // case passes its length 5, because the string would otherwise stop at the zero by itself.
    const Case cases[] = {
        {"one line", "abc", "abc", "XabcY", "0:4"},
        {"Windows line ends", "ab\r\ncd\r\n", "ab\ncd\n", "Xab\ncd\nY", "2:0"},
        {"Unix line ends, no last one", "ab\ncd", "ab\ncd", "Xab\ncdY", "1:2"},
        {"a lone carriage return is a character", "a\rb", "a\rb", "Xa\rbY", "0:4"},
        {"letters beyond ASCII", "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9", "X\xc3\xa9t\xc3\xa9Y", "0:4"},
        {"wide characters take two columns", "\xe6\x97\xa5\xe2\x82\xac", "\xe6\x97\xa5\xe2\x82\xac",
         "X\xe6\x97\xa5\xe2\x82\xacY", "0:4"},
        {"bytes that are not UTF-8 are kept",
         "a\xe9"
         "b",
         "a\xe9"
         "b",
         "Xa\xe9"
         "bY",
         "0:4"},
        {"the text ends at a zero byte", std::string("ab\0cd", 5), "ab", "XabY", "0:3"},
        {"tabs stay", "a\tb", "a\tb", "Xa\tbY", "0:5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open("XY");
        SetClipboardFile(c.clipboard);
        Key(CommandCode::CursorRight);
        Key(CommandCode::PasteFromClipboard);
        EXPECT_EQ(ScrapText(), c.scrap);
        // The kind is Characters even when the text ends in a line break, so the paste splits the
        // line at the caret instead of going in as whole lines.
        EXPECT_EQ(editor_->GetScrapType(), BlockKind::Characters);
        EXPECT_EQ(CurrentText(), c.text);
        EXPECT_EQ(Position(), c.position);
        EXPECT_TRUE(HistoryEmpty());
    }
}

TEST_F(ClipboardTest, CopyAndPasteRoundTripBetweenSessions) {
    // Ending the first editor below discards its scrap, so the second one can only get the text
    // from the clipboard file.
    Open("one\ntw\xc3\xa9\n");
    Key(CommandCode::MarkLines);
    Key(CommandCode::CursorDown);
    Key(CommandCode::CopyToClipboard);
    EXPECT_EQ(ReadFile(ClipboardFile()), "one\ntw\xc3\xa9\n");

    // Another editor (another session) pastes it.
    editor_.reset();
    Open("");
    Key(CommandCode::PasteFromClipboard);
    EXPECT_EQ(CurrentText(), "one\ntw\xc3\xa9\n");
}

TEST_F(ClipboardTest, AnEmptyOrUnreadableClipboardLeavesTheScrapAsItWas) {
    Open("keep\nrest");
    Key(CommandCode::CopyToScrap);  // the scrap holds "keep" as a line
    ASSERT_EQ(ScrapText(), "keep\n");
    Key(CommandCode::CursorDown);
    // No clipboard file exists yet, so fetching fails. The text checked below has gained just one
    // "keep", which comes from the command that follows and not from this direct call.
    editor_->PasteFromClipboard();
    EXPECT_EQ(Message(), "Cannot get clipboard data.");
    Key(CommandCode::PasteFromClipboard);
    EXPECT_EQ(ScrapText(), "keep\n");
    EXPECT_EQ(CurrentText(), "keep\nkeep\nrest") << "the former scrap is pasted, as characters";
    EXPECT_EQ(Message(), "Cannot get clipboard data.") << "the failure stays shown after the paste";

    // An empty clipboard empties the scrap; nothing is pasted.
    SetClipboardFile("");
    // A file that exists but is empty counts as a successful read, unlike the missing file above:
    // it replaces the scrap with nothing, and the message is about the scrap and not the
    // clipboard.
    Key(CommandCode::PasteFromClipboard);
    EXPECT_EQ(ScrapText(), "");
    EXPECT_EQ(Message(), "No scrap to insert.");
    EXPECT_EQ(CurrentText(), "keep\nkeep\nrest");
}

TEST_F(ClipboardTest, ACopyThatNoProviderTakesIsReported) {
    // The state directory cannot be made: a file stands where it would go.
    std::ofstream((dir_ / "state").string()) << "x";
    Open("text");
    // With no block marked the caret's line is copied. It reaches the scrap even though the
    // clipboard cannot take it, so a failed copy can still be pasted inside the editor.
    Key(CommandCode::CopyToClipboard);
    EXPECT_EQ(Message(), "Cannot set clipboard data.");
    EXPECT_EQ(ScrapText(), "text") << "the scrap got the line all the same";
}

TEST_F(ClipboardTest, AFakeXclipIsUsedWhenDisplayIsSet) {
    // Overrides the unset DISPLAY of the fixture for this test only; it is undone when the test
    // body ends, before TearDown restores the outer value.
    EnvironmentSetting display("DISPLAY", ":99");
    const std::string data = (dir_ / "xclip.data").string();
    const std::string args = (dir_ / "xclip.args").string();
    // The script appends its arguments to a log, then stores its input for -in or prints the
    // stored data for -out. Appending keeps both calls, in order, for the check at the end.
    FakeProgram("xclip", "echo \"$@\" >> '" + args +
                             "'\n"
                             "case \"$*\" in *-in*) cat > '" +
                             data + "' ;; *-out*) cat '" + data + "' ;; esac");
    Open("a\xc3\xa9\nb\n");
    Key(CommandCode::MarkLines);
    Key(CommandCode::CursorDown);
    Key(CommandCode::CopyToClipboard);
    EXPECT_EQ(ReadFile(data), "a\xc3\xa9\nb\n");
    EXPECT_FALSE(fs::exists(ClipboardFile())) << "the file is only the last resort";

    // Changing the data behind the editor's back shows that the paste asks the helper again and
    // does not reuse the scrap left by the copy. The CR LF also has to become a single line break.
    std::ofstream(data, std::ios::binary) << "from\r\nX11";
    Key(CommandCode::BufferEnd);
    Key(CommandCode::PasteFromClipboard);
    EXPECT_EQ(CurrentText(), "a\xc3\xa9\nb\nfrom\nX11");
    EXPECT_EQ(ReadFile(args), "-selection clipboard -in\n-selection clipboard -out\n");
}

TEST_F(ClipboardTest, AFailingProviderFallsBackToTheFile) {
    EnvironmentSetting display("DISPLAY", ":99");
    FakeProgram("xclip", "exit 1");
    // xsel is faked as well, so that an installed one cannot take over after xclip fails. Copy and
    // paste must both pass the failing helpers and reach the file.
    FakeProgram("xsel", "exit 1");
    Open("text\n");
    Key(CommandCode::CopyToClipboard);
    EXPECT_EQ(ReadFile(ClipboardFile()), "text\n");
    Key(CommandCode::PasteFromClipboard);
    EXPECT_EQ(CurrentText(), "text\ntext\n");
}

// ---------------------------------------------------------------- help and version

TEST_F(ClipboardTest, HelpThatCannotBeReadIsNotFoundAndHelpFromHelpKeepsTheWayBack) {
    // A directory stands where the help file should be: the path exists but cannot be read as a
    // file. The count of 2 below is the buffer list and a.txt, so no empty help buffer was left
    // behind.
    fs::create_directories(dir_ / "help.d");
    WriteIni("[Editor Settings]\nHelp File=" + (dir_ / "help.d").string() + "\n");
    Open("a");
    Key(CommandCode::Help);
    EXPECT_EQ(Message(), "Help file not found.");
    EXPECT_EQ(editor_->BufferCount(), 2);
    EXPECT_EQ(editor_->FindHelpBuffer(), -1);

    WriteIni("[Editor Settings]\nHelp File=" + MakeFile("k.hlp", "Help\n") + "\n");
    // Starts again so that the new settings take effect. The list is buffer 0 and the documents
    // are 1 and 2, which makes the help buffer number 3.
    Start({{"a.txt", "a"}, {"b.txt", "b"}});
    editor_->SetSaveSettings(false);
    editor_->SelectBuffer(2);
    Key(CommandCode::Help);
    EXPECT_EQ(editor_->FindHelpBuffer(), 3);
    EXPECT_EQ(editor_->GetPrevious(), 2);
    Key(CommandCode::Help);  // already shown: the way back stays
    EXPECT_EQ(editor_->GetPrevious(), 2);
    EXPECT_FALSE(editor_->GetCurrentBuffer().GetText().IsModified());
    // Escape closes the help buffer and goes back to the remembered one. Had the second Help
    // command overwritten that with the help buffer's own number, there would be no document to
    // return to.
    Key(CommandCode::Escape);
    EXPECT_EQ(CurrentName(), "b.txt");
    EXPECT_EQ(editor_->FindHelpBuffer(), -1);
}

TEST_F(ClipboardTest, AltVShowsTheVersionLine) {
    Open("a");
    Key(CommandCode::ShowVersion);
    // Only the first 49 characters are expected in the message line; substr returns the whole text
    // if it is shorter.
    EXPECT_EQ(Message(), std::string(Editor::VersionText()).substr(0, 49));
}

// ---------------------------------------------------------------- terminal paste

TEST_F(ClipboardTest, ATerminalPasteGoesInAtTheCaretAsCharacters) {
    struct Case {
        const char* name;
        const char* pasted;
        const char* text;  // pasted into "XY" between X and Y
        const char* position;
    };
    static const Case cases[] = {
        {"one line", "abc", "XabcY", "0:4"},
        {"carriage returns end lines", "ab\rcd", "Xab\ncdY", "1:2"},
        {"so do CR LF pairs and line feeds", "a\r\nb\nc\r\rd", "Xa\nb\nc\n\ndY", "4:1"},
        {"a final line break", "ab\r", "Xab\nY", "1:0"},
        {"keys are only text", "\x1bx\x01", "X\x1bx\x01Y", "0:4"},
        {"tabs stay tabs", "\tb", "X\tbY", "0:5"},
    };
    for (bool undo : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(undo ? "undo on, " : "undo off, ") + c.name);
            // Written before Open so that the editor started there reads it. The empty text also
            // clears the setting left by an earlier pass.
            WriteIni(undo ? "" : "[Editor Settings]\nUndo Available=0\n");
            Open("XY");
            Key(CommandCode::CursorRight);
            TerminalPaste(c.pasted);
            EXPECT_EQ(CurrentText(), c.text);
            EXPECT_EQ(Position(), c.position);
            EXPECT_TRUE(HistoryEmpty());
            EXPECT_EQ(editor_->GetScrap().GetCount(), 0u) << "the scrap is not touched";
        }
    }
}

TEST_F(ClipboardTest, TheClipboardGetsLfLinesAndPastedLinesTakeTheDocumentsLineEnds) {
    Open("one\r\ntwo\r\n");
    Key(CommandCode::MarkLines);
    Key(CommandCode::CursorDown);
    Key(CommandCode::CopyToClipboard);
    EXPECT_EQ(ReadFile(ClipboardFile()), "one\ntwo\n");
    // The scrap keeps the lines as they were copied.
    EXPECT_EQ(editor_->GetScrap().GetParagraph(0).GetLineEnd(), LineEndCRLF);

    SetClipboardFile("x\ny\r\nz");
    // The copy left the caret at the start of "two". The last pasted piece, z, has no line break
    // of its own, so it joins that line as "ztwo", while x and y are written with the CR LF of the
    // document.
    Key(CommandCode::PasteFromClipboard);
    EXPECT_TRUE(editor_->WriteCurrentBuffer());
    EXPECT_EQ(ReadFile(PathOf("a.txt")), "one\r\nx\r\ny\r\nztwo\r\n");
}

TEST_F(ClipboardTest, ATerminalPasteKeepsTheScrapAndIsNotIndented) {
    Open("    indented\n");
    Key(CommandCode::CopyToScrap);
    Key(CommandCode::LineEnd);
    TerminalPaste("1\r2");
    // The paste goes in at the end of the indented line, and the 2 starts at column 0. The line
    // end of the old line now follows the 2.
    EXPECT_EQ(CurrentText(), "    indented1\n2\n");
    EXPECT_EQ(ScrapText(), "    indented\n");
    EXPECT_EQ(editor_->GetScrapType(), BlockKind::Lines);
    Key(CommandCode::Undo);
    EXPECT_EQ(Message(), "Cannot undo.");

    // Beyond the end of the text, the text is filled out to the caret first.
    editor_->GetCurrentBuffer().GetView().MoveTo(3, 2);
    TerminalPaste("z");
    EXPECT_EQ(CurrentText(), "    indented1\n2\n\n  z");
}

TEST_F(ClipboardTest, ATerminalPasteIsRefusedInAReadOnlyBufferAndTypesOneLineIntoAPrompt) {
    WriteIni("[Editor Settings]\nHelp File=" + MakeFile("k.hlp", "Help") + "\n");
    Open("text");
    Key(CommandCode::Help);
    TerminalPaste("pasted");
    EXPECT_EQ(HelpFileText(), "Help");
    // Text left waiting here could turn up in a later paste, so a refused paste must use it up
    // too.
    EXPECT_TRUE(TakePastedText().empty()) << "the text was taken and dropped";
    Key(CommandCode::Escape);

    // In a prompt the first line of the paste is typed into the field.
    terminal_.PushInput(InputRecord::Paste("ex\rignored"));
    // Queued after the paste, this Enter confirms the prompt. The search then finds "ex" at column
    // 1 of "text".
    Answer("\r");
    Key(CommandCode::Search);
    EXPECT_EQ(editor_->GetSearchString(), "ex");
    EXPECT_EQ(Position(), "0:1");
    EXPECT_EQ(CurrentText(), "text");
}

TEST_F(ClipboardTest, ABracketedPasteFromTheTerminalArrivesAsText) {
    Open("");
    // As a terminal sends it: line breaks as CR, between the paste brackets.
    Answer("\x1b[200~one\rtwo\x1b[201~");
    // Unlike TerminalPaste, which pushes a ready record, this starts from raw terminal bytes, so
    // the recognition of the brackets is covered as well.
    unsigned key = editor_->ReadKey();
    ASSERT_EQ(key, KeyPaste);
    EXPECT_EQ(editor_->Dispatch(key), 0);
    EXPECT_EQ(CurrentText(), "one\ntwo");
    EXPECT_EQ(editor_->BufferCount(), 2);
}

// Ctrl+Ins of a column block: inside the lines its rows carry no line ends
// of their own, yet on the clipboard each row is a line of its own.
TEST_F(ClipboardTest, ColumnBlockOnTheClipboardKeepsItsRowsApart) {
    struct Case {
        const char* name;
        // Where a c follows the escape byte the literal is split in two, because c is a hex digit
        // and would otherwise become part of the \x1b escape.
        const char* keys;  // terminal bytes: moves, Alt+C, moves
        const char* clipboard;
    };
    // Columns are inclusive and a short row gives what it has. The first case covers columns 1 to
    // 2, so "ij" adds only "j". The second covers 2 to 4, where "ij" has nothing: its row is
    // empty, and the final line break is the one that separates it from "gh". In the third case,
    // columns 3 to 5 give "d" and "h" with a break between them only.
    static const Case cases[] = {
        {"rows inside their lines",
         "\x1b[C\x1b"
         "c\x1b[B\x1b[B\x1b[C",
         "bc\nfg\nj"},
        {"rows reaching past short lines",
         "\x1b[C\x1b[C\x1b"
         "c\x1b[B\x1b[B\x1b[C\x1b[C",
         "cd\ngh\n"},
        {"rows reaching past their line ends: no line break after the last",
         "\x1b[C\x1b[C\x1b[C\x1b"
         "c\x1b[B\x1b[C\x1b[C",
         "d\nh"},
        {"one row",
         "\x1b[C\x1b"
         "c\x1b[C",
         "bc"},
        {"a line block keeps its line ends", "\x1bl\x1b[B", "abcd\nefgh\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case without a clipboard file, so the text checked below must come from this
        // case's copy.
        fs::remove_all(dir_ / "state");
        Start({{"a.txt", "abcd\nefgh\nij"}});
        Answer(c.keys);
        while (terminal_.PendingInput() > 0) {
            editor_->Dispatch(editor_->ReadKey());
        }
        Key(CommandCode::CopyToClipboard);
        EXPECT_EQ(ReadFile((dir_ / "state" / "k" / "clipboard").string()), c.clipboard);
        EXPECT_EQ(CurrentText(), "abcd\nefgh\nij");
    }
}

}  // namespace
}  // namespace editortest
