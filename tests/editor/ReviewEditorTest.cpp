// Editor behaviours checked against their intended rules: the buffer list,
// the ring, dispatch and go-to-line.
#include <gtest/gtest.h>

#include "EditorFixture.h"

namespace editortest {
namespace {

using ReviewEditorTest = EditorTest;

// A name may hold any byte but the slash and NUL; each document still gets
// exactly one line in the list, so Enter on a line chooses that document.
TEST_F(ReviewEditorTest, TheBufferListKeepsOneLinePerDocumentWhateverTheNames) {
    struct Case {
        const char* keys;  // typed while the list is shown
        int current;
    };
    static const Case cases[] = {
        {"\r", 1},              // the line of the name with a line feed
        {"\x1b[B\r", 2},        // the line below it is the next document
        {"\x1b[B\x1b[B\r", 3},  // and the one below that the third
        {"\x1b[B\x1b[B\x1b[B\r", 1},  // the empty last line: back to the old one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Start({{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}});
        editor_->GetEditorBuffer(1).GetText().SetName(PathOf("line\nfeed").c_str());
        editor_->SelectBuffer(1);
        Answer(c.keys);
        Key(CommandCode::BufferList);
        const Buffer& list = editor_->GetBuffer(0);
        EXPECT_EQ(list.GetCount(), 4u) << TextOf(list);
        EXPECT_EQ(TextOf(list), "   1 " + PathOf("line\nfeed") + "\n   2 " + PathOf("b.txt") + "\n   3 " +
                                    PathOf("c.txt") + "\n");
        EXPECT_EQ(editor_->GetCurrent(), c.current);
        EXPECT_EQ(Row(0), std::string(1, "abc"[c.current - 1]));
    }
}

// A document whose name the INI file cannot hold (a line break in it) is left
// out of the session; the documents after it still come back.
TEST_F(ReviewEditorTest, ANameWithALineBreakDoesNotCostTheLaterDocumentsOfTheSession) {
    for (const char* odd : {"line\nfeed", "carriage\rreturn"}) {
        SCOPED_TRACE(odd);
        Start({{"a.txt", "a"}, {odd, "odd"}, {"c.txt", "c"}});
        editor_->SelectBuffer(3);
        editor_.reset();

        editor_ = std::make_unique<Editor>(ini_, true);
        ASSERT_EQ(editor_->BufferCount(), 3) << ReadFile(ini_);
        EXPECT_STREQ(editor_->GetBuffer(1).GetName(), PathOf("a.txt").c_str());
        EXPECT_STREQ(editor_->GetBuffer(2).GetName(), PathOf("c.txt").c_str());
        EXPECT_EQ(editor_->GetCurrent(), 2) << "the current document keeps its place in the session";
        editor_.reset();
        fs::remove(ini_);
    }
}

}  // namespace
}  // namespace editortest
