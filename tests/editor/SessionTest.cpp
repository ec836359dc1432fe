// The session as the editor writes it at its end and restores it at its start.
#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "platform/Exception.h"

namespace editortest {
namespace {

using SessionTest = EditorTest;

std::string Lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "line " + std::to_string(i) + "\n";
    }
    return text;
}

TEST_F(SessionTest, DocumentsPositionsAndTheCurrentOneComeBackAtTheNextStart) {
    Start({{"a.txt", Lines(100)}, {"b.txt", Lines(5)}});
    editor_->GetCurrentBuffer().GetView().MoveTo(70, 2);
    // Drawing scrolls the window to the caret, which settles the top line that is checked after
    // the restart.
    editor_->GetCurrentBuffer().GetView().DrawAll();
    editor_->SelectBuffer(2);
    editor_->GetCurrentBuffer().GetView().MoveTo(3, 4);
    editor_->GetSearchString() = "needle";
    // Destroying the editor is what writes the session, so the INI file can only be read after
    // this.
    editor_.reset();

    std::string ini = ReadFile(ini_);
    EXPECT_NE(ini.find("File0001=" + PathOf("a.txt")), std::string::npos) << ini;
    EXPECT_NE(ini.find("File0002=" + PathOf("b.txt")), std::string::npos) << ini;
    EXPECT_NE(ini.find("Default Buffer=2"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Search String=needle"), std::string::npos) << ini;

    editor_ = std::make_unique<Editor>(ini_, true);
    // Three buffers for two documents: place 0 of the ring is the buffer list.
    ASSERT_EQ(editor_->BufferCount(), 3);
    EXPECT_EQ(editor_->GetCurrent(), 2);
    EXPECT_EQ(editor_->GetSearchString(), "needle");
    uint32_t line, column, top, left;
    editor_->GetBufferPosition(1, line, column, top, left);
    EXPECT_EQ(line, 70u);
    EXPECT_EQ(column, 2u);
    // The window comes back with its caret: the top line is 70 - 12 = 58, twelve rows above the
    // caret.
    EXPECT_EQ(top, 58u);
    editor_->GetCurrentBuffer().Activate(true);
    EXPECT_EQ(Position(), "3:4");
}

TEST_F(SessionTest, TheInputStreamAndTheHelpBufferAreLeftOutSoLaterDocumentsSurvive) {
    Start({{"a.txt", "a"}});
    editor_->LoadInputStream(-1);
    int help = editor_->LoadFile(MakeFile("help.txt", "help").c_str(), false);
    // The file exists on disk, so it is the name "<help>" that keeps this buffer out of the
    // session, not a failed load.
    editor_->GetEditorBuffer(help).GetText().SetName("<help>");
    editor_->LoadFile(MakeFile("b.txt", "b").c_str(), false);
    // The ring is now a.txt 1, input stream 2, help 3, b.txt 4. With the two in the middle left
    // out, b.txt must come back as 2 and still be the current one.
    editor_->SelectBuffer(4);
    editor_.reset();

    editor_ = std::make_unique<Editor>(ini_, true);
    ASSERT_EQ(editor_->BufferCount(), 3);
    EXPECT_STREQ(editor_->GetBuffer(1).GetName(), PathOf("a.txt").c_str());
    EXPECT_STREQ(editor_->GetBuffer(2).GetName(), PathOf("b.txt").c_str());
    EXPECT_EQ(editor_->GetCurrent(), 2);
}

TEST_F(SessionTest, ADefaultBufferOutsideTheRestoredDocumentsIsBroughtInside) {
    struct Case {
        const char* value;
        int current;
    };
    // With two documents the valid places are 1 to 2: 0 (the buffer list) and -3 are raised to 1,
    // 7 is lowered to 2.
    static const Case cases[] = {{"0", 1}, {"2", 2}, {"7", 2}, {"-3", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        WriteIni("[Editor Session]\nFile0001=" + MakeFile("a.txt", "a") + "\nFile0002=" + MakeFile("b.txt", "b") +
                 "\nDefault Buffer=" + c.value + "\n");
        editor_ = std::make_unique<Editor>(ini_, true);
        EXPECT_EQ(editor_->BufferCount(), 3);
        EXPECT_EQ(editor_->GetCurrent(), c.current);
        // Keeps the editor's end from writing its own session over the INI file of the case.
        editor_->SetSaveSettings(false);
        editor_.reset();
    }
}

TEST_F(SessionTest, WithSavingSwitchedOffTheIniFileIsUntouched) {
    // The comment line and the CR LF ends make a rewrite show up even if the settings kept their
    // values.
    const std::string original = "; hand-written\r\n[Editor Settings]\r\nTab Width=8\r\n[Editor Session]\r\n";
    WriteIni(original);
    Start({{"a.txt", "a"}});
    editor_->SetSaveSettings(false);
    // A changed value, so that a save would have something new to write.
    editor_->GetSearchString() = "changed";
    editor_.reset();
    EXPECT_EQ(ReadFile(ini_), original);
}

TEST_F(SessionTest, ABadTabWidthStopsTheEditorBeingBuilt) {
    WriteIni("[Editor Settings]\nTab Width=0\n");
    try {
        // The constructor itself must throw; the message names the section and the key at fault.
        Editor editor(ini_, false);
        FAIL() << "no error";
    } catch (const InvalidParamException& error) {
        EXPECT_EQ(error.GetText(), "Settings::Load: Editor Settings/Tab Width");
    }
}

// A document whose name the INI file cannot hold (a line break in it) is left
// out of the session; the documents after it still come back.
TEST_F(SessionTest, ANameWithALineBreakDoesNotCostTheLaterDocumentsOfTheSession) {
    // Line feed and carriage return are tried separately, as either one alone must keep the name
    // out.
    for (const char* odd : {"line\nfeed", "carriage\rreturn"}) {
        SCOPED_TRACE(odd);
        Start({{"a.txt", "a"}, {odd, "odd"}, {"c.txt", "c"}});
        // c.txt is third here but second once the odd name is dropped, hence the current place 2
        // below.
        editor_->SelectBuffer(3);
        editor_.reset();

        editor_ = std::make_unique<Editor>(ini_, true);
        ASSERT_EQ(editor_->BufferCount(), 3) << ReadFile(ini_);
        EXPECT_STREQ(editor_->GetBuffer(1).GetName(), PathOf("a.txt").c_str());
        EXPECT_STREQ(editor_->GetBuffer(2).GetName(), PathOf("c.txt").c_str());
        EXPECT_EQ(editor_->GetCurrent(), 2) << "the current document keeps its place in the session";
        // The editor goes first, because its end writes the INI file again; removed after that,
        // the file cannot carry this session into the next name's pass.
        editor_.reset();
        fs::remove(ini_);
    }
}

}  // namespace
}  // namespace editortest
