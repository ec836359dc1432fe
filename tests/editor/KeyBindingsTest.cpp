// Key names, the "Key Bindings" section and "Familiar Keys", and the keys
// the help buffer lists.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "EditorFixture.h"
#include "editor/CommandTable.h"
#include "editor/KeyBindings.h"

namespace editortest {
namespace {

using Code = CommandCode;

// Each text is parsed, and an accepted one is written back with KeyName and parsed again. Parsing
// is looser than writing: "ctrl+s" comes back as "Ctrl+S" and "Ctrl+-" as "Ctrl+minus", so the
// third field holds the one spelling KeyName gives.
TEST(KeyNames, ParsedAndWrittenBack) {
    struct Case {
        const char* text;
        std::optional<KeyChord> chord;
        // Null in the rejected rows, where it is not read: the comparison with KeyName runs only
        // when a chord was parsed.
        const char* name;  // as KeyName writes it
    };
    const Case cases[] = {
        {"Ctrl+S", KeyChord{Key::Ctrl, 'S'}, "Ctrl+S"},
        {"ctrl+s", KeyChord{Key::Ctrl, 'S'}, "Ctrl+S"},
        {"Alt+J", KeyChord{Key::Alt, 'J'}, "Alt+J"},
        {"Alt+7", KeyChord{Key::Alt, '7'}, "Alt+7"},
        {"F1", KeyChord{Key::None, Key::F1}, "F1"},
        {"Shift+F12", KeyChord{Key::Shift, Key::F12}, "Shift+F12"},
        {"Shift+Tab", KeyChord{Key::Shift, Key::Tab}, "Shift+Tab"},
        {"Ctrl+PgDn", KeyChord{Key::Ctrl, Key::PgDn}, "Ctrl+PgDn"},
        {"Home", KeyChord{Key::None, Key::Home}, "Home"},
        {"Del", KeyChord{Key::None, Key::Del}, "Del"},
        {"Esc", KeyChord{Key::None, Key::Esc}, "Esc"},
        {"Enter", KeyChord{Key::None, Key::Enter}, "Enter"},
        {"Backspace", KeyChord{Key::None, Key::Backspace}, "Backspace"},
        {"keypad *", KeyChord{Key::None, Key::KeypadStar}, "keypad *"},
        {"Keypad +", KeyChord{Key::None, Key::KeypadPlus}, "keypad +"},
        {"Alt+minus", KeyChord{Key::Alt, Key::Minus}, "Alt+minus"},
        {"Ctrl+-", KeyChord{Key::Ctrl, Key::Minus}, "Ctrl+minus"},
        {"Alt+[", KeyChord{Key::Alt, VK_OEM_4}, "Alt+["},
        {"Ctrl+Space", KeyChord{Key::Ctrl, Key::Space}, "Ctrl+Space"},
        // Keys that would type a character, or that no key press can give.
        {"S", std::nullopt, nullptr},
        {"Space", std::nullopt, nullptr},
        {"Shift+A", std::nullopt, nullptr},
        {"Shift+Enter", std::nullopt, nullptr},
        {"Ctrl+Shift+S", std::nullopt, nullptr},
        {"Alt+!", std::nullopt, nullptr},
        {"Ctrl+Foo", std::nullopt, nullptr},
        {"F13", std::nullopt, nullptr},
        {"Ctrl+", std::nullopt, nullptr},
        {"", std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<KeyChord> chord = ParseKeyName(c.text);
        // An assertion that ends the test, because the block below dereferences c.chord after
        // testing just the parsed one; past this line both are set or both are empty.
        ASSERT_EQ(chord.has_value(), c.chord.has_value());
        if (chord) {
            EXPECT_EQ(chord->modifier, c.chord->modifier);
            EXPECT_EQ(chord->key, c.chord->key);
            EXPECT_EQ(KeyName(*chord), c.name);
            EXPECT_EQ(ParseKeyName(KeyName(*chord)), chord) << "the name reads back";
        }
    }
    // Every default and familiar key has a name that reads back.
    for (const std::vector<KeyBinding>* table : {&DefaultKeyBindings, &FamiliarKeyBindings}) {
        // The tables themselves are walked, so a row added to either is checked here without
        // touching this test.
        for (const KeyBinding& row : *table) {
            const KeyChord chord{row.modifier, row.key};
            EXPECT_EQ(ParseKeyName(KeyName(chord)), chord) << KeyName(chord);
        }
    }
}

TEST(KeyBindingLines, BindUnbindAndProblems) {
    KeyBindings bindings;
    // The lines are taken in order on top of the defaults, and a bad one is skipped without
    // stopping those after it, as the last line, Alt+O, shows.
    const std::vector<std::string> problems = bindings.Apply({
        {"Ctrl+S", "WriteBuffer"},     // a free key
        {"F5", "help"},                // a default key, command names in any case
        {"Alt+J", "Sav"},              // unknown command: skipped
        {"Ctrl+Foo", "Undo"},          // unknown key: skipped
        {"Alt+U", "None"},             // unbound
        {"ctrl+s", "Exit"},            // the same key again: skipped
        {"Alt+Q", "InsertCharacter"},  // typing is no command to bind
        {"Alt+O", "EditFile"},
    });
    // Problems come back in line order and quote the text as the section has it. The duplicate is
    // found by key, not by spelling: 'ctrl+s' collides with the earlier "Ctrl+S", and the first
    // binding is kept.
    EXPECT_EQ(problems, (std::vector<std::string>{"unknown command 'Sav'", "unknown key 'Ctrl+Foo'",
                                                  "duplicate key 'ctrl+s'", "unknown command 'InsertCharacter'"}));
    EXPECT_EQ(bindings.Find({Key::Ctrl, 'S'}), Code::WriteBuffer);
    EXPECT_EQ(bindings.Find({Key::None, Key::F5}), Code::Help);
    EXPECT_EQ(bindings.Find({Key::Alt, 'J'}), std::nullopt);
    EXPECT_EQ(bindings.Find({Key::Alt, 'U'}), std::nullopt);
    EXPECT_EQ(bindings.Find({Key::Alt, 'Q'}), std::nullopt);
    EXPECT_EQ(bindings.Find({Key::Alt, 'O'}), Code::EditFile);
    // The other keys of a command stay: undo on keypad *, search on Alt+S.
    EXPECT_EQ(bindings.KeysOf(Code::Undo), (std::vector<KeyChord>{{Key::None, Key::KeypadStar}}));
    // The whole list is compared, so a key taken from a command must also be gone from KeysOf, not
    // merely answer differently in Find.
    EXPECT_EQ(bindings.KeysOf(Code::Search), (std::vector<KeyChord>{{Key::Alt, 'S'}}));
}

TEST(KeyBindingLines, FamiliarKeysGoOnFreeKeysAndTheSectionWins) {
    KeyBindings bindings;
    bindings.Reset(true);
    // Spelled out instead of read from FamiliarKeyBindings, so a familiar key that is dropped or
    // given another command fails here.
    const std::pair<KeyChord, Code> familiar[] = {
        {{Key::Ctrl, 'S'}, Code::WriteBuffer},     {{Key::Ctrl, 'Q'}, Code::Exit},
        {{Key::Ctrl, 'F'}, Code::Search},          {{Key::Ctrl, 'G'}, Code::GoToLine},
        {{Key::Ctrl, 'O'}, Code::EditFile},        {{Key::Ctrl, 'Z'}, Code::Undo},
        {{Key::Ctrl, 'R'}, Code::InsertFile},      {{Key::None, Key::F1}, Code::Help},
        {{Key::None, Key::F3}, Code::SearchAgain},
    };
    for (const auto& [chord, command] : familiar) {
        SCOPED_TRACE(KeyName(chord));
        EXPECT_EQ(bindings.Find(chord), command);
        // A fresh KeyBindings holds the defaults alone, so an empty answer shows that the familiar
        // key takes no default key's place.
        EXPECT_EQ(KeyBindings().Find(chord), std::nullopt) << "not without the setting";
    }
    // The defaults stay as they are.
    for (const KeyBinding& row : DefaultKeyBindings) {
        EXPECT_EQ(bindings.Find({row.modifier, row.key}), row.command);
    }
    // Rebinding a familiar key is no duplicate; that problem is for a key named twice within the
    // section. An empty result means both lines were accepted.
    EXPECT_TRUE(bindings.Apply({{"Ctrl+S", "Search"}, {"F1", "None"}}).empty());
    EXPECT_EQ(bindings.Find({Key::Ctrl, 'S'}), Code::Search);
    EXPECT_EQ(bindings.Find({Key::None, Key::F1}), std::nullopt);
    // Starting again forgets the section.
    bindings.Reset(false);
    // Ctrl+S does not fall back to WriteBuffer either, since false leaves out the familiar keys
    // along with the section.
    EXPECT_EQ(bindings.Find({Key::Ctrl, 'S'}), std::nullopt);
}

class KeyBindingsEditorTest : public EditorTest {};

TEST_F(KeyBindingsEditorTest, TheIniBindsKeysAndNamesItsBadLinesOnceAtTheStart) {
    // The ini must be written before Start creates the editor. Its section adds a key, removes a
    // familiar one and has one bad line, Ctrl+T.
    WriteIni("[Editor Settings]\nFamiliar Keys=1\n[Key Bindings]\nAlt+J=WriteBuffer\nCtrl+S=None\nCtrl+T=Sav\n");
    Start({{"a.txt", "text"}});
    Answer("\x1bj");  // Alt+J
    // A control key arrives as its letter's low five bits: 'S' is 0x53, giving 0x13, and 'Q' is
    // 0x51, giving 0x11.
    Answer("\x13");   // Ctrl+S: unbound again
    Answer("\x11");   // Ctrl+Q: familiar
    EXPECT_EQ(editor_->ReadKey(), MakeKey(Code::WriteBuffer));
    // Three keys were queued but two reads empty the queue: ReadKey passes over an unbound key and
    // goes on to the next one.
    EXPECT_EQ(editor_->ReadKey(), MakeKey(Code::Exit)) << "Ctrl+S is swallowed";

    // Alt+X is queued before Run because it is what makes Run return.
    Answer("\x1bx");
    editor_->Run();
    EXPECT_EQ(Message(), "Key Bindings: unknown command 'Sav'.");
    Answer("\x1bx");
    editor_->Run();
    // rfind with position 0 can match only at the start, so this tests a prefix: the second Run
    // shows the version line in place of the problem.
    EXPECT_EQ(Message().rfind("k " K_VERSION, 0), 0u) << "named once only";
}

TEST_F(KeyBindingsEditorTest, SeveralBadLinesAreCounted) {
    // Three lines but two problems: a skipped line does not claim its key, so "Alt+J=Undo" is no
    // duplicate of the bad "Alt+J=Sav" before it.
    WriteIni("[Key Bindings]\nCtrl+Foo=Undo\nAlt+J=Sav\nAlt+J=Undo\n");
    Start({{"a.txt", "text"}});
    Answer("\x1bx");
    editor_->Run();
    // The first problem is named in full and the rest are only counted.
    EXPECT_EQ(Message(), "Key Bindings: unknown key 'Ctrl+Foo'. (1 more)");
}

TEST_F(KeyBindingsEditorTest, TheHelpBufferListsTheKeysInForceBeforeTheHelpFile) {
    MakeFile("k.hlp", "HELP FILE TEXT\n");
    WriteIni("[Editor Settings]\nHelp File=" + PathOf("k.hlp") +
             "\nFamiliar Keys=1\n[Key Bindings]\nAlt+J=Redo\nAlt+R=None\n");
    Start({{"a.txt", "text"}});
    Key(Code::Help);
    // A reference, so the last check reads the buffer as it is after the attempted edits, while
    // `text` keeps the contents from before them.
    const Buffer& help = editor_->GetCurrentBuffer().GetText();
    const std::string text = TextOf(help);
    EXPECT_FALSE(help.IsModified());
    // One line per command: its keys, its name and its help text.
    for (const CommandRow& row : CommandTable()) {
        // The added space ends the name, so "Search" is not found merely because "SearchAgain" is
        // listed.
        EXPECT_NE(text.find(std::string(row.name) + " "), std::string::npos) << row.name;
        EXPECT_NE(text.find(row.help), std::string::npos) << row.name;
    }
    // The leading newline ties the match to a line's start, so the key list must be complete and
    // in this order, with added keys after the defaults. The runs of spaces are exact too, so a
    // change to the key column's width fails here.
    EXPECT_NE(text.find("\nCtrl+Y, Alt+J          Redo "), std::string::npos);
    EXPECT_NE(text.find("\nAlt+W, Ctrl+S          WriteBuffer "), std::string::npos);
    // These three keys take 23 characters, and one space must still part them from the name.
    EXPECT_NE(text.find("\nAlt+U, keypad *, Ctrl+Z Undo "), std::string::npos);
    EXPECT_NE(text.find("\nCtrl+R                 InsertFile "), std::string::npos) << "Alt+R unbound";
    // Within 80 columns.
    size_t start = 0;
    // Each length leaves out the newline: in "ab\ncd\n" the lines run from 0 to 2 and from 3 to 5,
    // both 2 long. Bytes are counted, not screen columns.
    for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start)) {
        EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    }
    // The help file follows the generated lines.
    EXPECT_NE(text.find("\n\nHELP FILE TEXT\n"), std::string::npos);
    // The help text is 14 characters and a newline, 15 in all, so its last occurrence must end the
    // buffer.
    EXPECT_EQ(text.rfind("HELP FILE TEXT\n"), text.size() - 15);
    // It is read-only, and says so.
    Type("x");
    // A typed character and an editing command are both tried; the message is checked after the
    // second, and the comparison of the text covers both.
    Key(Code::DeleteLine);
    EXPECT_EQ(Message(), "Buffer is read-only.");
    EXPECT_EQ(TextOf(help), text);
}

}  // namespace
}  // namespace editortest
