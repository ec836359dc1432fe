// What each key code does, with undo on and off.
#include <gtest/gtest.h>

#include "editor/CommandTable.h"

#include "EditorFixture.h"

namespace editortest {
namespace {

using DispatchTest = EditorTest;

std::string Lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += (i > 0 ? "\n" : "") + std::string("line ") + std::to_string(i);
    }
    return text;
}

// Moves and typed characters share one history here, one entry for each: typing "ab" and one
// CursorLeft make three entries. Every step checks message, text and caret together, as a move
// changes only the caret.
TEST_F(DispatchTest, UndoStepsBackThroughMovesAndTypingAndRedoStepsForward) {
    Start({{"a.txt", ""}});
    Type("ab");
    Key(CommandCode::CursorLeft);
    EXPECT_EQ(Position(), "0:1");

    struct Step {
        CommandCode code;
        const char* message;
        const char* text;
        const char* position;
    };
    // The first undo takes back the move alone: the text stays "ab" and the caret goes from 0:1 to
    // 0:2. The next two remove b and then a, and the fourth finds nothing left. The redos run the
    // same way forward, so the third repeats the move and ends at 0:1, not at 0:2.
    static const Step steps[] = {
        {CommandCode::Undo, "Undone.", "ab", "0:2"}, {CommandCode::Undo, "Undone.", "a", "0:1"},
        {CommandCode::Undo, "Undone.", "", "0:0"},   {CommandCode::Undo, "Cannot undo.", "", "0:0"},
        {CommandCode::Redo, "Redone.", "a", "0:1"},  {CommandCode::Redo, "Redone.", "ab", "0:2"},
        {CommandCode::Redo, "Redone.", "ab", "0:1"}, {CommandCode::Redo, "Cannot redo.", "ab", "0:1"},
    };
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(index++);
        Key(step.code);
        EXPECT_EQ(Message(), step.message);
        EXPECT_EQ(CurrentText(), step.text);
        EXPECT_EQ(Position(), step.position);
    }
    // All three entries are done again at this point, so the text differs from the file. Undoing
    // them must clear the flag as well: it follows the way back to the loaded text and does not
    // just record that an edit once happened.
    EXPECT_TRUE(editor_->GetCurrentBuffer().GetText().IsModified());
    Key(CommandCode::Undo);
    Key(CommandCode::Undo);
    Key(CommandCode::Undo);
    EXPECT_FALSE(editor_->GetCurrentBuffer().GetText().IsModified()) << "back to the text as loaded";
}

// A null history head shows that typing recorded nothing. The message also differs from the
// "Cannot undo." of an empty history, so that the user can tell a setting from having nothing to
// undo.
TEST_F(DispatchTest, WithUndoOffEditsAreDirectAndUndoIsNotAvailable) {
    WriteIni("[Editor Settings]\nUndo Available=0\n");
    Start({{"a.txt", ""}});
    Type("ab");
    EXPECT_EQ(CurrentText(), "ab");
    EXPECT_EQ(editor_->GetCurrentBuffer().GetHistory().GetHead(), nullptr);
    for (CommandCode code : {CommandCode::Undo, CommandCode::Redo}) {
        Key(code);
        EXPECT_EQ(Message(), "Undo/redo is not available.");
        EXPECT_EQ(CurrentText(), "ab");
    }
}

// The typed "x" leaves an entry that could be undone, so "Cannot undo." after the key proves that
// the key emptied the history. Without that typing the check would pass for any key.
TEST_F(DispatchTest, DirectChangesEmptyTheHistory) {
    struct Case {
        CommandCode code;
        const char* name;
    };
    static const Case cases[] = {
        {CommandCode::ToggleCaseSensitivity, "Ctrl+F5"},
        {CommandCode::WindowsCopy, "Ctrl+C, Windows style off"},
        {CommandCode::WindowsCut, "Ctrl+X, Windows style off"},
        {CommandCode::WindowsPaste, "Ctrl+V, Windows style off"},
        {CommandCode::Translate, "Alt+T"},
        {CommandCode::PasteFromClipboard, "Shift+Ins"},
        {CommandCode::CopyToClipboard, "Ctrl+Ins"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start({{"a.txt", "text"}});
        Key(CommandCode::CopyToScrap);  // something in the scrap for the pastes
        Type("x");
        std::string before = CurrentText();
        Key(c.code);
        Key(CommandCode::Undo);
        EXPECT_EQ(Message(), "Cannot undo.");
        // The text is compared for these three codes only. The others in the table may change it,
        // as a paste does, but a Windows key with its style off must leave the text alone although
        // it still empties the history.
        if (c.code == CommandCode::WindowsCopy || c.code == CommandCode::WindowsCut ||
            c.code == CommandCode::WindowsPaste) {
            EXPECT_EQ(CurrentText(), before) << "nothing else happens";
        }
    }
}

// The counterpart of DirectChangesEmptyTheHistory: the "x" typed before the loop must still be
// undoable after all five keys. Escape belongs in the list because the current buffer is a plain
// document and not the help buffer, which it would close.
TEST_F(DispatchTest, KeysWithoutAnActionChangeNothingAndKeepTheHistory) {
    Start({{"a.txt", "text"}});
    Type("x");
    // Numbers no command has (the keys of Alt+A, Alt+Z and Ctrl+Z once had them).
    for (CommandCode code : {static_cast<CommandCode>(1), static_cast<CommandCode>(71), static_cast<CommandCode>(72),
                             CommandCode::Escape, CommandCode::ShiftTab}) {
        SCOPED_TRACE(static_cast<int>(code));
        EXPECT_EQ(Key(code), 0);
        EXPECT_EQ(CurrentText(), "xtext");
    }
    Key(CommandCode::Undo);
    EXPECT_EQ(Message(), "Undone.");
    EXPECT_EQ(CurrentText(), "text");
}

// With two documents the second NextBuffer comes round to a.txt again and does not stop at the
// buffer list. The undo in b.txt must find nothing, although a.txt has an entry waiting.
TEST_F(DispatchTest, SwitchingBuffersLeavesEachHistoryAlone) {
    Start({{"a.txt", "a"}, {"b.txt", "b"}});
    Type("x");
    Key(CommandCode::NextBuffer);
    Key(CommandCode::Undo);
    EXPECT_EQ(Message(), "Cannot undo.");
    Key(CommandCode::NextBuffer);
    Key(CommandCode::Undo);
    EXPECT_EQ(Message(), "Undone.");
    EXPECT_EQ(CurrentText(), "a");
}

TEST_F(DispatchTest, HomeAndEndRepeatedReachTheWindowEdgeAndThenTheTextEdge) {
    struct Case {
        std::vector<CommandCode> keys;
        const char* position;
    };
    const CommandCode home = CommandCode::LineStart;
    const CommandCode end = CommandCode::LineEnd;
    const std::vector<Case> cases = {
        {{home}, "50:0"},
        {{home, home}, "38:0"},
        {{home, home, home}, "0:0"},
        {{home, CommandCode::CursorDown, home}, "51:0"},
        {{CommandCode::WindowTop}, "38:3"},
        {{end}, "50:7"},
        {{end, end}, "61:7"},
        {{end, end, end}, "99:7"},
        {{end, home, end}, "50:7"},
        {{CommandCode::WindowBottom}, "61:3"},
    };
    // Moves are history entries when undo is on and are made directly when it is off, so each key
    // sequence has to give the same position both ways.
    for (bool undo : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(undo ? "undo on, " : "undo off, ") + c.position);
            WriteIni(undo ? "" : "[Editor Settings]\nUndo Available=0\n");
            Start({{"a.txt", Lines(100)}});
            editor_->GetCurrentBuffer().GetView().MoveTo(50, 3);
            for (CommandCode key : c.keys) {
                Key(key);
            }
            EXPECT_EQ(Position(), c.position);
            editor_->SetSaveSettings(false);
        }
    }
}

// The editor is built by hand here because the file has to be loaded with the read-only argument
// set.
TEST_F(DispatchTest, ReadOnlyBuffersRefuseEveryEditAndSaySo) {
    for (bool undo : {true, false}) {
        SCOPED_TRACE(undo ? "undo on" : "undo off");
        WriteIni(undo ? "" : "[Editor Settings]\nUndo Available=0\n");
        editor_ = std::make_unique<Editor>(ini_, false);
        editor_->LoadFile(MakeFile("a.txt", "one\ntwo").c_str(), true);
        editor_->GetCurrentBuffer().Activate(true);
        // Puts a known text in the message line, so that a refusal left over from an earlier key
        // cannot pass for a new one.
        editor_->ShowMessage("before");
        Type("x");
        EXPECT_EQ(Message(), "Buffer is read-only.");
        // No answers are queued, so for the commands that prompt, such as InsertFile and
        // WriteBuffer, the refusal has to come before the question; a prompt without keys would
        // end as cancelled. Each code must be in the command table, since the trace below
        // dereferences what FindCommand returns.
        for (CommandCode code : {CommandCode::NewLine, CommandCode::Backspace, CommandCode::Delete, CommandCode::Tab,
                                 CommandCode::ShiftTab, CommandCode::DeleteLine, CommandCode::DeleteToEndOfLine,
                                 CommandCode::CutToScrap, CommandCode::PasteScrap, CommandCode::WindowsCut,
                                 CommandCode::WindowsPaste, CommandCode::PasteFromClipboard, CommandCode::Translate,
                                 CommandCode::TranslateAgain, CommandCode::InsertFile, CommandCode::WriteBuffer}) {
            SCOPED_TRACE(FindCommand(code)->name);
            editor_->ShowMessage("before");
            Key(code);
            EXPECT_EQ(Message(), "Buffer is read-only.");
        }
        EXPECT_EQ(CurrentText(), "one\ntwo");
        EXPECT_FALSE(editor_->GetCurrentBuffer().GetText().IsModified());
        editor_->ShowMessage("before");
        Key(CommandCode::CursorRight);
        EXPECT_EQ(Position(), "0:1") << "moving is allowed";
        EXPECT_EQ(Message(), "before");
        editor_->SetSaveSettings(false);
    }
}

TEST_F(DispatchTest, CaseSensitivityFlipsAndSaysSo) {
    Start({{"a.txt", "a"}});
    EXPECT_TRUE(editor_->GetSettings().caseSensitiveSearch_);
    Key(CommandCode::ToggleCaseSensitivity);
    EXPECT_EQ(Message(), "Case sensitivity off.");
    Key(CommandCode::ToggleCaseSensitivity);
    EXPECT_EQ(Message(), "Case sensitivity on.");
}

TEST_F(DispatchTest, GoToLineTakesTheNumberWithinTheDocument) {
    struct Case {
        const char* answer;
        const char* position;
        const char* message;
    };
    static const Case cases[] = {
        {"3\r", "2:0", ""},
        {"0\r", "0:0", ""},
        {"\r", "50:3", "Invalid line number."},
        {"999\r", "99:0", ""},
        {"99999999999999999999999\r", "99:0", ""},
        {"\x1b", "50:3", "Command cancelled."},
    };
    for (bool undo : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(undo ? "undo on, " : "undo off, ") + c.answer);
            WriteIni(undo ? "" : "[Editor Settings]\nUndo Available=0\n");
            Start({{"a.txt", Lines(100)}});
            editor_->GetCurrentBuffer().GetView().MoveTo(50, 3);
            // Answers are queued before the key, because the prompt reads them while Key is still
            // running.
            Answer(c.answer);
            Key(CommandCode::GoToLine);
            EXPECT_EQ(Position(), c.position);
            EXPECT_EQ(Message(), c.message);
            editor_->SetSaveSettings(false);
        }
    }
}

TEST_F(DispatchTest, GoToLineWithUndoOnIsUndoneToWhereItStarted) {
    Start({{"a.txt", Lines(100)}});
    editor_->GetCurrentBuffer().GetView().MoveTo(50, 3);
    Answer("80\r");
    Key(CommandCode::GoToLine);
    EXPECT_EQ(Position(), "79:0");
    EXPECT_EQ(Row(12), "line 79");
    Key(CommandCode::Undo);
    EXPECT_EQ(Position(), "50:3");
    EXPECT_EQ(Message(), "Undone.");
}

// Buffer 0 is the buffer list and the documents are 1 and 2, so help becomes buffer 3 of 4. Help
// is first opened from b.txt, but NextBuffer leads to a.txt and Help is pressed again there;
// Escape must return to a.txt, the place of the latest press.
TEST_F(DispatchTest, TheHelpBufferIsReadOnlyOpenedOnceAndClosedWithEscape) {
    std::string help = MakeFile("k.hlp", "Help text");
    WriteIni("[Editor Settings]\nHelp File=" + help + "\n");
    Start({{"a.txt", "a"}, {"b.txt", "b"}});
    editor_->SelectBuffer(2);
    Key(CommandCode::Help);
    EXPECT_EQ(editor_->BufferCount(), 4);
    EXPECT_STREQ(editor_->GetCurrentBuffer().GetText().GetName(), "<help>");
    // Searching backwards from position 0 can match only at the start of the row, so this tests
    // for a prefix. The buffer starts with the key list, and HelpFileText gives the part taken
    // from the file.
    EXPECT_EQ(Row(0).rfind("KEYS IN FORCE", 0), 0u);
    EXPECT_EQ(HelpFileText(), "Help text");
    Type("x");
    EXPECT_EQ(HelpFileText(), "Help text");
    Key(CommandCode::NextBuffer);
    Key(CommandCode::Help);
    EXPECT_EQ(editor_->BufferCount(), 4) << "no second help buffer";
    EXPECT_EQ(editor_->GetCurrent(), 3);
    Key(CommandCode::Escape);
    EXPECT_EQ(editor_->BufferCount(), 3);
    EXPECT_EQ(CurrentName(), "a.txt") << "back to where help was opened";
    EXPECT_EQ(Row(0), "a");
}

TEST_F(DispatchTest, AMissingHelpFileIsReported) {
    WriteIni("[Editor Settings]\nHelp File=" + PathOf("none.hlp") + "\n");
    Start({{"a.txt", "a"}});
    Key(CommandCode::Help);
    EXPECT_EQ(Message(), "Help file not found.");
    EXPECT_EQ(editor_->BufferCount(), 2);
}

// The "%s" in the name would be replaced if the name were ever used as a format string. The
// message holds at most 49 characters, star included, while the title carries the whole path.
TEST_F(DispatchTest, TheFileNameIsShownAsPlainTextWithAStarWhenModified) {
    Start({{"100%s.txt", "a"}});
    Key(CommandCode::ShowFileName);
    EXPECT_EQ(Message(), PathOf("100%s.txt").substr(0, 49));
    EXPECT_EQ(terminal_.GetTitle(), PathOf("100%s.txt"));
    Type("x");
    Key(CommandCode::ShowFileName);
    EXPECT_EQ(Message(), (PathOf("100%s.txt") + "*").substr(0, 49));
}

}  // namespace
}  // namespace editortest
