#include "commands/CommandHistory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>

#include "commands/Command.h"
#include "commands/CommandTarget.h"
#include "text/Buffer.h"

namespace {

// A target with a real text; the commands here touch nothing else.
class FakeTarget : public CommandTarget {
public:
    View& GetView() override { std::abort(); }
    Buffer& GetText() override { return text_; }
    Cursor& GetCursor() override { std::abort(); }
    Mark& GetMark() override { std::abort(); }

    Buffer text_;
    int value_ = 0;        // what the commands change
    std::set<int> alive_;  // ids of commands not yet deleted
    std::string log_;      // "d1 u1 ..." in call order
};

// Adds its amount to the target's value; the text counts as modified once
// anything was done. Do or Undo can be made to fail or to throw.
class AddCommand : public CommandEdit {
public:
    AddCommand(FakeTarget& target, int id, int amount) : CommandEdit(target), fake_(target), id_(id), amount_(amount) {
        fake_.alive_.insert(id_);
    }
    ~AddCommand() override { fake_.alive_.erase(id_); }

    bool Do() override {
        fake_.log_ += "d" + std::to_string(id_) + " ";
        if (throwInDo_)
            throw std::runtime_error("no memory");
        if (!doResult_)
            return false;
        fake_.value_ += amount_;
        fake_.text_.SetModified(1);
        return true;
    }
    bool Undo() override {
        fake_.log_ += "u" + std::to_string(id_) + " ";
        if (!undoResult_)
            return false;
        fake_.value_ -= amount_;
        return CommandEdit::Undo();
    }

    FakeTarget& fake_;
    int id_;
    int amount_;
    bool doResult_ = true;
    bool undoResult_ = true;
    bool throwInDo_ = false;
};

int IdOf(Command* command) {
    return command == nullptr ? 0 : static_cast<AddCommand*>(command)->id_;
}

// The ids from head to tail.
std::string ListOf(const CommandHistory& history) {
    std::string list;
    for (size_t i = 0; i < history.GetCount(); ++i)
        list += std::to_string(IdOf(history.GetCommand(i)));
    if (history.GetCount() > 0) {
        EXPECT_EQ(history.GetHead(), history.GetCommand(0));
    }
    return list;
}

// Runs a script of steps, each a word:
//   xN   execute command N (adding N), expecting true
//   fN   execute command N whose Do returns false (the history deletes it)
//   u r  Undo / Redo expecting true;  u- r-  expecting false
struct Case {
    const char* script;
    int value;         // the target's value afterwards
    const char* list;  // ids in the history, head first
    int current;       // id of the current command, 0 for none
    const char* log;   // Do/Undo calls of the whole script
};

void RunScript(const Case& c) {
    FakeTarget target;
    CommandHistory history;
    std::istringstream words(c.script);
    std::string word;
    while (words >> word) {
        SCOPED_TRACE(word);
        if (word[0] == 'x' || word[0] == 'f') {
            int id = std::stoi(word.substr(1));
            auto command = std::make_unique<AddCommand>(target, id, id);
            command->doResult_ = word[0] == 'x';
            bool executed = history.Execute(std::move(command));
            EXPECT_EQ(executed, word[0] == 'x');
        } else if (word == "u" || word == "u-") {
            EXPECT_EQ(history.Undo(), word == "u");
        } else if (word == "r" || word == "r-") {
            EXPECT_EQ(history.Redo(), word == "r");
        } else {
            FAIL() << "bad script word";
        }
    }
    EXPECT_EQ(target.value_, c.value);
    EXPECT_EQ(ListOf(history), c.list);
    EXPECT_EQ(IdOf(history.GetCurrent()), c.current);
    EXPECT_EQ(target.log_, c.log);
    // Exactly the listed commands are alive: the discarded ones were deleted.
    EXPECT_EQ(target.alive_.size(), std::string(c.list).size());
}

TEST(CommandHistoryTest, Scripts) {
    static const Case cases[] = {
        {"u- r-", 0, "", 0, ""},
        {"x1 x2", 3, "12", 2, "d1 d2 "},
        {"x1 x2 u u u- r", 1, "12", 1, "d1 d2 u2 u1 d1 "},
        {"x1 x2 u u r r r-", 3, "12", 2, "d1 d2 u2 u1 d1 d2 "},
        // A new command drops the undone one; nothing is left to redo.
        {"x1 x2 u x4 r-", 5, "14", 4, "d1 d2 u2 d4 "},
        // Everything undone: the new command replaces the whole list.
        {"x1 x2 u u x4 u r", 4, "4", 4, "d1 d2 u2 u1 d4 u4 d4 "},
        // A command that does nothing is not recorded, but the redo tail is gone.
        {"x1 x2 u f4 r-", 1, "1", 1, "d1 d2 u2 d4 "},
        {"x1 u f4 r-", 0, "", 0, "d1 u1 d4 "},
        {"f1 u- r-", 0, "", 0, "d1 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        RunScript(c);
    }
}

TEST(CommandHistoryTest, FailingUndoStaysCurrent) {
    FakeTarget target;
    CommandHistory history;
    ASSERT_TRUE(history.Execute(std::make_unique<AddCommand>(target, 1, 1)));
    auto owned = std::make_unique<AddCommand>(target, 2, 2);
    AddCommand* stuck = owned.get();
    stuck->undoResult_ = false;
    ASSERT_TRUE(history.Execute(std::move(owned)));

    EXPECT_FALSE(history.Undo());
    EXPECT_FALSE(history.Undo());
    EXPECT_EQ(history.GetCurrent(), stuck);
    EXPECT_EQ(target.log_, "d1 d2 u2 u2 ");
    EXPECT_EQ(target.value_, 3);

    stuck->undoResult_ = true;
    EXPECT_TRUE(history.Undo());
    EXPECT_EQ(IdOf(history.GetCurrent()), 1);
}

TEST(CommandHistoryTest, FailingRedoChangesNothing) {
    FakeTarget target;
    CommandHistory history;
    auto owned = std::make_unique<AddCommand>(target, 1, 1);
    AddCommand* command = owned.get();
    ASSERT_TRUE(history.Execute(std::move(owned)));
    ASSERT_TRUE(history.Undo());
    command->doResult_ = false;
    EXPECT_FALSE(history.Redo());
    EXPECT_EQ(history.GetCurrent(), nullptr);
    EXPECT_EQ(history.GetHead(), command);
    command->doResult_ = true;
    EXPECT_TRUE(history.Redo());
    EXPECT_EQ(history.GetCurrent(), command);
}

TEST(CommandHistoryTest, ErrorInDoDeletesTheCommandAndKeepsTheList) {
    FakeTarget target;
    CommandHistory history;
    ASSERT_TRUE(history.Execute(std::make_unique<AddCommand>(target, 1, 1)));
    ASSERT_TRUE(history.Execute(std::make_unique<AddCommand>(target, 2, 2)));
    ASSERT_TRUE(history.Undo());

    auto failing = std::make_unique<AddCommand>(target, 3, 3);
    failing->throwInDo_ = true;
    EXPECT_THROW(history.Execute(std::move(failing)), std::runtime_error);
    // The redo tail went before the command ran; the command is not kept.
    EXPECT_EQ(ListOf(history), "1");
    EXPECT_EQ(IdOf(history.GetCurrent()), 1);
    EXPECT_EQ(target.alive_, (std::set<int>{1}));
}

TEST(CommandHistoryTest, ClearAndDestructionDeleteEveryCommand) {
    FakeTarget target;
    {
        CommandHistory history;
        for (int id = 1; id <= 3; ++id)
            ASSERT_TRUE(history.Execute(std::make_unique<AddCommand>(target, id, id)));
        ASSERT_TRUE(history.Undo());
        history.Clear();
        EXPECT_TRUE(target.alive_.empty());
        EXPECT_FALSE(history.Undo());
        EXPECT_FALSE(history.Redo());

        ASSERT_TRUE(history.Execute(std::make_unique<AddCommand>(target, 4, 4)));
        ASSERT_TRUE(history.Execute(std::make_unique<AddCommand>(target, 5, 5)));
        ASSERT_TRUE(history.Undo());  // one in effect, one in the redo tail
    }
    EXPECT_TRUE(target.alive_.empty());
}

// Undoing the changes made since the text was last unmodified makes it
// unmodified again; undoing changes on an already modified text leaves it so.
TEST(CommandHistoryTest, UndoRestoresTheModifiedFlag) {
    FakeTarget target;
    CommandHistory history;
    ASSERT_EQ(target.text_.IsModified(), 0);
    ASSERT_TRUE(history.Execute(std::make_unique<AddCommand>(target, 1, 1)));
    ASSERT_TRUE(history.Execute(std::make_unique<AddCommand>(target, 2, 2)));
    EXPECT_NE(target.text_.IsModified(), 0);

    ASSERT_TRUE(history.Undo());
    EXPECT_NE(target.text_.IsModified(), 0) << "command 2 was made on a modified text";
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(target.text_.IsModified(), 0);

    // Redo and undo again: the flag taken at construction still holds.
    ASSERT_TRUE(history.Redo());
    EXPECT_NE(target.text_.IsModified(), 0);
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(target.text_.IsModified(), 0);
}

TEST(CommandHistoryTest, CommandEditOwnUndo) {
    struct Plain : CommandEdit {
        using CommandEdit::CommandEdit;
        bool Do() override { return true; }
    };
    FakeTarget target;
    Plain onClean(target);
    EXPECT_FALSE(onClean.WasModified());
    target.text_.SetModified(1);
    Plain onModified(target);
    EXPECT_TRUE(onModified.WasModified());

    EXPECT_TRUE(onModified.Undo());
    EXPECT_NE(target.text_.IsModified(), 0);
    EXPECT_TRUE(onClean.Undo());
    EXPECT_EQ(target.text_.IsModified(), 0);
}

TEST(CommandHistoryTest, ASavePointMakesTheFlagFollowTheTextAsWritten) {
    // A movement (no edit) and a copy-like edit that changes no text sit
    // among the changes; the amounts are distinct powers of two, so each
    // value names one state of the text.
    struct Move : Command {
        using Command::Command;
        bool Do() override { return true; }
        bool Undo() override { return true; }
    };
    struct Unchanging : CommandEdit {
        using CommandEdit::CommandEdit;
        bool Do() override { return true; }
        bool ChangesText() const override { return false; }
    };
    FakeTarget target;
    CommandHistory history;
    ASSERT_TRUE(history.Execute(std::make_unique<AddCommand>(target, 1, 1)));
    ASSERT_TRUE(history.Execute(std::make_unique<Move>(target)));
    ASSERT_TRUE(history.Execute(std::make_unique<AddCommand>(target, 2, 2)));
    ASSERT_TRUE(history.Execute(std::make_unique<AddCommand>(target, 3, 4)));
    ASSERT_TRUE(history.Execute(std::make_unique<Unchanging>(target)));
    ASSERT_TRUE(history.Execute(std::make_unique<AddCommand>(target, 4, 8)));
    ASSERT_TRUE(history.Undo());  // 8 waits in the redo tail
    target.text_.SetModified(0);  // written now, as 7
    history.MarkSaved();
    const int saved = target.value_;
    ASSERT_EQ(saved, 7);

    auto check = [&](const char* step) {
        EXPECT_EQ(target.text_.IsModified() != 0, target.value_ != saved) << step << " at " << target.value_;
    };
    while (history.Undo())
        check("undo");
    EXPECT_EQ(target.value_, 0);
    while (history.Redo())
        check("redo");
    EXPECT_EQ(target.value_, 15);
    ASSERT_TRUE(history.Undo());
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(target.value_, 7);
    EXPECT_EQ(target.text_.IsModified(), 0) << "the unchanging edit leaves the text as written";
}

}  // namespace
