// INI files with absurd values: huge and negative numbers, numbers that wrap
// around, very long strings, binary bytes, positions far outside the text,
// devices and named pipes as documents or as the INI file itself, and the
// largest session. Each is read without harm: the tab width's error where
// the value is out of range, otherwise a default, a wrapped number or a cut
// string, and an editor that goes on editing and writes a session it can
// read again.
#include <sys/stat.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "config/Ini.h"
#include "platform/Exception.h"
#include "platform/SafeSave.h"

namespace editortest {
namespace {

using FaultsTest = EditorTest;

// Some typing, a tab, a new line, a search, undo and the help key: the
// paths that use the options. It starts at the top of the text, since typing
// at a position far below the text fills the text out to it.
void Exercise(Editor& editor) {
    editor.Dispatch(MakeKey(CommandCode::BufferStart));
    for (unsigned char c : std::string("ab\tc")) {
        editor.Dispatch(MakeCharacterKey(c));
    }
    editor.Dispatch(MakeKey(CommandCode::NewLine));
    editor.Dispatch(MakeKey(CommandCode::Tab));
    editor.Dispatch(MakeKey(CommandCode::Undo));
    editor.Dispatch(MakeKey(CommandCode::SearchAgain));
    editor.Dispatch(MakeKey(CommandCode::Help));
    editor.Dispatch(MakeKey(CommandCode::Escape));
    editor.Dispatch(MakeKey(CommandCode::BufferEnd));
    editor.Dispatch(MakeKey(CommandCode::LineEnd));
}

TEST_F(FaultsTest, TabWidthsOutOfRangeAreRefusedEvenWhenTheyWrapIntoIt) {
    static const char* const values[] = {
        "4294967297",            // 2^32 + 1: wraps to 1
        "4294967300",            // wraps to 4
        "-4294967295",           // wraps to 1
        "99999999999999999999",  // beyond every integer type
        "-1",
        "2147483648",
        "0",
        "\x01\xff",  // no number: 0
    };
    for (const char* value : values) {
        SCOPED_TRACE(value);
        WriteIni(std::string("[Editor Settings]\nTab Width=") + value + "\n");
        try {
            Editor editor(ini_, false);
            ADD_FAILURE() << "accepted, tab width " << editor.GetSettings().tabWidth_;
        } catch (const InvalidParamException& error) {
            EXPECT_EQ(error.GetText(), "Settings::Load: Editor Settings/Tab Width");
        }
    }
}

TEST_F(FaultsTest, AbsurdOptionsAreReadWithoutHarm) {
    const std::string huge(100'000, '9');
    const std::string binary("\x00\x01\x1b[2J\x07\xff\xfe\x80\r", 10);
    struct Case {
        const char* name;
        std::string settings;  // the lines of "Editor Settings"
    };
    const Case cases[] = {
        {"huge numbers", "Use Tabs=" + huge + "\nExpand Tabs=" + huge + "\nAuto Indent=" + huge +
                             "\nUndo Available=" + huge + "\nShow Pointer Char=" + huge +
                             "\nWindows Style Scrap Commands=" + huge + "\nDisplay Char Conversion=" + huge},
        {"negative numbers",
         "Use Tabs=-1\nExpand Tabs=-2147483648\nAuto Indent=-7\nDisplay Char Conversion=-1\n"
         "Undo Available=-1\nShow Pointer Char=-9999999999"},
        {"numbers that wrap",
         "Tab Width=8\nUse Tabs=4294967296\nUndo Available=4294967296\n"
         "Console Code Page=4294967733\nFile Code Page=-4294966044"},
        {"absurd code pages", "Console Code Page=-5\nFile Code Page=2147483647"},
        {"binary values", "Use Tabs=" + binary + "\nHelp File=" + binary},
        {"a long help file name", "Help File=/" + std::string(100'000, 'h')},
        {"a long key and a line without an equals sign",
         std::string(100'000, 'k') + "=1\n" + std::string(100'000, '=') + "\n" + std::string(100'000, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteIni("[Editor Settings]\n" + c.settings + "\n");
        Editor& editor = Start({{"doc.txt", "line\n\tindented\n"}});
        const Settings& settings = editor.GetSettings();
        EXPECT_GE(settings.tabWidth_, 1);
        EXPECT_LE(settings.tabWidth_, 80);
        EXPECT_LT(settings.helpFile_.size(), 4096u);
        Exercise(editor);
        EXPECT_FALSE(CurrentText().empty());
        editor_.reset();
    }
}

TEST_F(FaultsTest, AbsurdSessionValuesAreReadWithoutHarm) {
    const std::string doc = MakeFile("doc.txt", "one\ntwo\nthree\n");
    struct Case {
        const char* name;
        std::string session;  // the lines of "Editor Session"
        int buffers;          // editor buffers after the restore, the list included
    };
    const Case cases[] = {
        {"positions of eight digits", "File0001=" + doc + "\nFile0001 Pos=99999999 99999999 99999999 99999999", 2},
        {"positions too long to be numbers",
         "File0001=" + doc + "\nFile0001 Pos=" + std::string(100'000, '7') + " 1 1 1", 2},
        {"binary positions", "File0001=" + doc + "\nFile0001 Pos=" + std::string("\x01\x00\xff 2 3 4", 9), 2},
        {"a huge default buffer", "File0001=" + doc + "\nDefault Buffer=4294967296", 2},
        {"a negative default buffer", "File0001=" + doc + "\nDefault Buffer=-2147483648", 2},
        // Too long to open: skipped, and the next file still comes.
        {"a file name of 100,000 characters", "File0001=" + PathOf(std::string(100'000, 'n')) + "\nFile0002=" + doc, 2},
        {"a file name of binary bytes", "File0001=" + PathOf(std::string("\x1b]0;x\x07\x01\xff", 8)), 2},
        {"huge search strings",
         "File0001=" + doc + "\nSearch String=" + std::string(100'000, 's') +
             "\nTranslate String=" + std::string(100'000, 't') + "\nCase Sensitive Search=" + std::string(100'000, '9'),
         2},
        {"binary search strings",
         "File0001=" + doc + "\nSearch String=" + std::string("\x00\x1b[6n\x07\xff", 7) + "\nTranslate String=\x1b", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteIni("[Editor Session]\n" + c.session + "\n");
        editor_ = std::make_unique<Editor>(ini_, true);
        ASSERT_EQ(editor_->BufferCount(), c.buffers);
        EXPECT_GE(editor_->GetCurrent(), 1);
        EXPECT_LT(editor_->GetCurrent(), editor_->BufferCount());
        EXPECT_LE(editor_->GetSearchString().size(), 80u);
        EXPECT_LE(editor_->GetTranslateString().size(), 80u);
        editor_->GetCurrentBuffer().Activate(true);
        Exercise(*editor_);
        editor_.reset();

        // The session written at the end reads back the same way.
        editor_ = std::make_unique<Editor>(ini_, true);
        EXPECT_EQ(editor_->BufferCount(), c.buffers);
        editor_->SetSaveSettings(false);
        editor_.reset();
        fs::remove(PathOf("doc.txt!"));
    }
}

TEST_F(FaultsTest, DevicesAndPipesInTheIniFileNeitherHangNorFillTheMemory) {
    // A named pipe nobody writes to would block the opening for ever;
    // /dev/zero would be read until the memory ran out.
    const std::string pipe = PathOf("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string doc = MakeFile("doc.txt", "text\n");
    WriteIni("[Editor Settings]\nHelp File=/dev/zero\n[Editor Session]\nFile0001=/dev/zero\nFile0002=" + pipe +
             "\nFile0003=/dev/urandom\nFile0004=" + doc + "\nDefault Buffer=4\n");
    editor_ = std::make_unique<Editor>(ini_, true);
    ASSERT_EQ(editor_->BufferCount(), 5);
    for (int place = 1; place <= 3; ++place) {
        SCOPED_TRACE(editor_->GetBuffer(place).GetName());
        EXPECT_EQ(TextOf(editor_->GetBuffer(place)), "");
    }
    EXPECT_EQ(TextOf(editor_->GetBuffer(4)), "text\n");
    EXPECT_EQ(editor_->GetCurrent(), 4);
    editor_->GetCurrentBuffer().Activate(true);
    Key(CommandCode::Help);
    EXPECT_EQ(HelpFileText(), "") << "the help buffer";
    editor_->SetSaveSettings(false);
}

TEST_F(FaultsTest, AnIniFileThatIsADeviceOrAPipeReadsAsEmptyAndIsWrittenWithoutWaiting) {
    const std::string pipe = PathOf("ini-pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string doc = MakeFile("doc.txt", "text\n");
    for (const std::string& ini : {pipe, std::string("/dev/zero"), std::string("/dev/null")}) {
        SCOPED_TRACE(ini);
        // Built, used and destroyed, which writes the session.
        editor_ = std::make_unique<Editor>(ini, true);
        EXPECT_EQ(editor_->BufferCount(), 1);
        EXPECT_EQ(editor_->GetSettings().tabWidth_, 4);
        editor_->LoadFile(doc.c_str(), false);
        editor_.reset();
    }
    // Nobody reads the pipe: the write fails at once.
    EXPECT_FALSE(SaveFileSafely(pipe, [](int) { return true; }));
}

TEST_F(FaultsTest, ALargeSessionIsRestoredAndSaved) {
    // The most files a session holds, none of them there: each becomes an
    // empty named buffer.
    std::string session = "[Editor Session]\n";
    for (int i = 1; i < 9999; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "File%04d", i);
        std::string name = std::to_string(i);
        name.insert(0, 1, 'f');
        session.append(key).append("=").append(PathOf(name)).append("\n");
        session.append(key).append(" Pos=1 2 0 0\n");
    }
    WriteIni(session);
    // Its speed is a benchmark's business: no clock here, on a busy machine.
    editor_ = std::make_unique<Editor>(ini_, true);
    EXPECT_EQ(editor_->BufferCount(), 9999);
    editor_.reset();
    const std::string written = ReadFile(ini_);
    EXPECT_NE(written.find("File9998=" + PathOf("f9998")), std::string::npos);
}

// The INI file keeps an index of the section it last looked in; lookups
// after every kind of change must still find the first matching entry.
TEST_F(FaultsTest, IniLookupsStayRightAcrossChanges) {
    IniFile ini;
    ini.SetText("[A]\nk=1\nK=2\n\n[B]\ny=b\n");
    EXPECT_EQ(ini.GetString("a", "K").value_or("-"), "1");
    ASSERT_TRUE(ini.SetString("A", "new", "n"));
    EXPECT_EQ(ini.GetString("B", "y").value_or("-"), "b");
    ASSERT_TRUE(ini.SetString("B", "z", "zz"));
    ASSERT_TRUE(ini.SetString("A", "other", "o"));
    EXPECT_EQ(ini.GetString("A", "new").value_or("-"), "n");
    EXPECT_EQ(ini.GetString("A", "other").value_or("-"), "o");
    EXPECT_EQ(ini.GetString("B", "z").value_or("-"), "zz");
    ASSERT_TRUE(ini.DeleteKey("A", "k"));
    EXPECT_EQ(ini.GetString("A", "k").value_or("-"), "2");
    ASSERT_TRUE(ini.SetString("C", "c", "3"));
    ASSERT_TRUE(ini.SetString("C", "d", "4"));
    ASSERT_TRUE(ini.DeleteSection("B"));
    EXPECT_FALSE(ini.GetString("B", "y"));
    EXPECT_EQ(ini.GetString("C", "d").value_or("-"), "4");
    EXPECT_EQ(ini.GetText(), "[A]\nK=2\nnew=n\nother=o\n\n[C]\nc=3\nd=4\n");
}

}  // namespace
}  // namespace editortest
