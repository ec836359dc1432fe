// Line ends through the editor: a file keeps each line's own, lines made by
// editing take the document's, the "Line Ends" setting serves documents that
// have none yet, and undo gives a line end back exactly.
#include <unistd.h>

#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "FileCommandsFixture.h"

namespace editortest {
namespace {

class LineEndsEditorTest : public FileCommandsTest {
public:
    // For the edits of a case table.
    using EditorTest::Key;
    using EditorTest::Type;
    using FileCommandsTest::PlaceCaret;

protected:
    // The current document written to its file, and that file's bytes.
    std::string Saved() {
        EXPECT_TRUE(editor_->WriteCurrentBuffer());
        return ReadFile(editor_->GetCurrentBuffer().GetText().GetName());
    }
};

TEST_F(LineEndsEditorTest, EditsKeepTheLinesLineEndsAndNewLinesTakeTheDocuments) {
    struct Case {
        const char* name;
        const char* setting;  // the value of "Line Ends"; null: no such key
        std::string file;
        std::function<void(LineEndsEditorTest&)> edit;
        std::string saved;
    };
    const Case cases[] = {
        {"Enter in a CR LF file", "LF", "ab\r\ncd\r\n",
         [](LineEndsEditorTest& t) {
             t.PlaceCaret(0, 1);
             t.Key(CommandCode::NewLine);
         },
         "a\r\nb\r\ncd\r\n"},
        {"Enter in an LF file", "CRLF", "ab\ncd\n",
         [](LineEndsEditorTest& t) {
             t.PlaceCaret(1, 2);
             t.Key(CommandCode::NewLine);
         },
         "ab\ncd\n\n"},
        {"Enter in a mixed file takes the first line's", nullptr, "crlf\r\nlf\n",
         [](LineEndsEditorTest& t) {
             t.PlaceCaret(1, 1);
             t.Key(CommandCode::NewLine);
         },
         "crlf\r\nl\r\nf\n"},
        {"typing below a CR LF text fills in CR LF lines", "LF", "top\r\n",
         [](LineEndsEditorTest& t) {
             t.PlaceCaret(3, 0);
             t.Type("x");
         },
         "top\r\n\r\n\r\nx"},
        {"a new file takes the setting", "CRLF", "",
         [](LineEndsEditorTest& t) {
             t.Type("one");
             t.Key(CommandCode::NewLine);
             t.Type("two");
         },
         "one\r\ntwo"},
        {"the setting in any case", "crlf", "", [](LineEndsEditorTest& t) { t.Key(CommandCode::NewLine); }, "\r\n"},
        {"no setting: LF", nullptr, "", [](LineEndsEditorTest& t) { t.Key(CommandCode::NewLine); }, "\n"},
        {"an unknown setting: LF", "CR", "last line",
         [](LineEndsEditorTest& t) {
             t.Key(CommandCode::LineEnd);
             t.Key(CommandCode::NewLine);
         },
         "last line\n"},
        {"a lone CR stays a character", "LF", "a\rb\r\n",
         [](LineEndsEditorTest& t) {
             t.PlaceCaret(0, 3);
             t.Type("c");
         },
         "a\rbc\r\n"},
        {"a line copied and pasted into a CR LF file", "LF", "one\r\ntwo\r\n",
         [](LineEndsEditorTest& t) {
             t.Key(CommandCode::CopyToScrap);
             t.PlaceCaret(2, 0);
             t.Key(CommandCode::PasteScrap);
         },
         "one\r\ntwo\r\none\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteIni(c.setting ? std::string("[Editor Settings]\nLine Ends=") + c.setting + "\n" : "");
        Start({{"doc.txt", c.file}});
        c.edit(*this);
        EXPECT_TRUE(Saved() == c.saved) << ReadFile(PathOf("doc.txt"));
    }
}

TEST_F(LineEndsEditorTest, PastedAndInsertedLinesTakeTheTargetsLineEnds) {
    // A block copied from a CR LF document and pasted into an LF one.
    Start({{"crlf.txt", "alpha\r\nbeta\r\ngamma"}, {"lf.txt", "one\ntwo\n"}});
    editor_->SelectBuffer(1);
    Key(CommandCode::MarkLines);
    Key(CommandCode::CursorDown);
    Key(CommandCode::CopyToScrap);
    editor_->SelectBuffer(2);
    PlaceCaret(1, 0);
    Key(CommandCode::PasteScrap);
    EXPECT_EQ(Saved(), "one\nalpha\nbeta\ntwo\n");
    // The scrap keeps its own: pasted back into its document it is CR LF.
    editor_->SelectBuffer(1);
    PlaceCaret(2, 0);
    Key(CommandCode::PasteScrap);
    EXPECT_EQ(Saved(), "alpha\r\nbeta\r\nalpha\r\nbeta\r\ngamma");

    // A CR LF file inserted into the LF document.
    MakeFile("in.txt", "x\r\ny\r\n");
    editor_->SelectBuffer(2);
    PlaceCaret(0, 0);
    Answer(PathOf("in.txt") + "\r");
    Key(CommandCode::InsertFile);
    EXPECT_EQ(Message(), "File read.");
    EXPECT_EQ(Saved(), "x\ny\none\nalpha\nbeta\ntwo\n");
}

TEST_F(LineEndsEditorTest, AColumnBlockWrittenWithAltWEndsItsRowsAsTheTextDoes) {
    Start({{"doc.txt", "abcd\r\nefgh\r\nij"}});
    PlaceCaret(0, 1);
    Key(CommandCode::MarkColumns);
    PlaceCaret(3, 2);  // down to a row below the text
    Answer(PathOf("block.txt") + "\r");
    EXPECT_TRUE(editor_->WriteCurrentBuffer());
    EXPECT_EQ(ReadFile(PathOf("block.txt")), "bc\r\nfg\r\nj\r\n");
    EXPECT_EQ(ReadFile(PathOf("doc.txt")), "abcd\r\nefgh\r\nij");
}

TEST_F(LineEndsEditorTest, UndoGivesBackTheLineEndItTookAway) {
    // The second line's CR LF differs from the document's style (LF).
    const std::string file = "lf\ncrlf\r\nlast\n";
    Start({{"doc.txt", file}});
    PlaceCaret(1, 4);
    Key(CommandCode::Delete);  // joins "crlf" and "last"
    Key(CommandCode::Undo);
    EXPECT_EQ(Saved(), file);
    // Redo and undo again.
    Key(CommandCode::Redo);
    EXPECT_EQ(Saved(), "lf\ncrlflast\n");
    Key(CommandCode::Undo);
    EXPECT_EQ(Saved(), file);
}

TEST_F(LineEndsEditorTest, StandardInputKeepsItsLineEndsAndItsCarriageReturns) {
    WriteIni("[Editor Settings]\nLine Ends=CRLF\n");
    Start();
    struct Case {
        const char* name;
        std::string input;
        std::string saved;  // after a new line typed at the end
    };
    const Case cases[] = {
        {"mixed", "a\r\nb\nc\rd", "a\r\nb\nc\rd\r\n"},
        {"without a newline: the setting", "one line", "one line\r\n"},
        {"LF first", "x\ny\r\n", "x\ny\r\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::thread writer([&] {
            EXPECT_EQ(write(fds[1], c.input.data(), c.input.size()), static_cast<ssize_t>(c.input.size()));
            close(fds[1]);
        });
        int input = editor_->LoadInputStream(fds[0]);
        writer.join();
        close(fds[0]);
        editor_->SelectBuffer(input);
        EXPECT_FALSE(editor_->GetCurrentBuffer().GetText().IsModified());
        Key(CommandCode::BufferEnd);
        Key(CommandCode::NewLine);
        const std::string out = PathOf(std::string("out-") + std::to_string(input) + ".txt");
        Answer(out + "\r");
        EXPECT_TRUE(editor_->WriteCurrentBuffer());
        EXPECT_TRUE(ReadFile(out) == c.saved) << ReadFile(out);
    }
}

}  // namespace
}  // namespace editortest
