// Files in an 8-bit code page ("File Encoding"): read into UTF-8, written
// back in the page, and never written half when the page cannot hold a
// character.

#include <gtest/gtest.h>

#include "EditorFixture.h"

namespace {

using editortest::EditorTest;

class FileEncodingTest : public EditorTest {};

TEST_F(FileEncodingTest, AFileInACodePageIsEditedAsUtf8AndSavedInItsPage) {
    WriteIni("[Editor Settings]\nFile Encoding=1252\n");
    Start({{"latin.txt", "caf\xE9 \x80\r\nna\xEFve\r\n"}});
    EXPECT_EQ(CurrentText(), "caf\xC3\xA9 \xE2\x82\xAC\nna\xC3\xAFve\n");
    EXPECT_EQ(Row(0), "caf\xC3\xA9 \xE2\x82\xAC");
    Key(CommandCode::LineEnd);
    Type("\xC3\xBC");  // ü is in the page
    Key(CommandCode::WriteBuffer);
    EXPECT_EQ(Message(), "Write successful.");
    EXPECT_EQ(ReadFile(PathOf("latin.txt")), "caf\xE9 \x80\xFC\r\nna\xEFve\r\n");
}

TEST_F(FileEncodingTest, ACharacterThePageCannotHoldKeepsTheOldFileAndNamesTheLine) {
    WriteIni("[Editor Settings]\nFile Encoding=1252\n");
    const std::string before = "one\r\ntwo\r\n";
    Start({{"latin.txt", before}});
    Key(CommandCode::CursorDown);
    Type("\xE6\x97\xA5");  // 日
    Key(CommandCode::WriteBuffer);
    EXPECT_EQ(Message(), "Cannot write line 2 in code page 1252.");
    EXPECT_EQ(ReadFile(PathOf("latin.txt")), before);
    EXPECT_NE(editor_->GetCurrentBuffer().GetText().IsModified(), 0);
}

TEST_F(FileEncodingTest, UnderUtf8EveryByteIsKeptAsItIs) {
    // The default: a Latin-1 byte stays one byte, typed text is UTF-8.
    Start({{"mixed.txt", "caf\xE9\r\n"}});
    Key(CommandCode::LineEnd);
    Type("\xC3\xA9\xE6\x97\xA5\xE2\x82\xAC");
    Key(CommandCode::WriteBuffer);
    EXPECT_EQ(ReadFile(PathOf("mixed.txt")), "caf\xE9\xC3\xA9\xE6\x97\xA5\xE2\x82\xAC\r\n");
}

}  // namespace
