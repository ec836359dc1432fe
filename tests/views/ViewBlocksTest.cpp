// The View's block and scrap operations on the headless console: marking,
// cut, copy, paste and delete in the three block kinds, writing files, and
// the round trip of a block through the scrap.

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "views/ViewFixture.h"
#include "support/Files.h"
#include "support/ScratchDirectory.h"

namespace {

std::string LineOf(const Paragraph& paragraph) {
    std::string line(paragraph.Data() ? paragraph.Data() : "", paragraph.GetLength());
    if (paragraph.GetLineEnd() != LineEndNone)
        line += '\n';
    return line;
}

// Each line of a buffer, followed by "\n" when it is terminated.
std::vector<std::string> LinesOf(const Buffer& buffer) {
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < buffer.GetCount(); ++i)
        lines.push_back(LineOf(buffer.GetParagraph(i)));
    return lines;
}

// The same with the blanks at the end of every line taken off.
std::vector<std::string> TrimmedLinesOf(const Buffer& buffer) {
    std::vector<std::string> lines = LinesOf(buffer);
    for (std::string& line : lines) {
        bool terminated = !line.empty() && line.back() == '\n';
        if (terminated)
            line.pop_back();
        line.erase(line.find_last_not_of(' ') + 1);
        if (terminated)
            line += '\n';
    }
    return lines;
}

// A buffer of the given lines; a line ending in "\n" is terminated.
void SetLines(Buffer& buffer, const std::vector<std::string>& lines) {
    buffer.Clear();
    for (const std::string& line : lines) {
        Paragraph paragraph;
        bool terminated = !line.empty() && line.back() == '\n';
        uint32_t length = static_cast<uint32_t>(line.size() - (terminated ? 1 : 0));
        paragraph.SetText(line.data(), length);
        paragraph.SetLineEnd(terminated ? LineEndLF : LineEndNone);
        buffer.AppendParagraph(paragraph);
    }
}

const char* KindName(BlockKind kind) {
    switch (kind) {
    case BlockKind::Characters: return "characters";
    case BlockKind::Lines: return "lines";
    case BlockKind::Columns: return "columns";
    case BlockKind::None: break;
    }
    return "none";
}

using support::ReadFile;

class ViewBlocksTest : public ViewFixture {
protected:
    ~ViewBlocksTest() override {
        if (view_.GetMark())
            view_.Unassociate(*view_.GetMark());
    }

    void MarkBlock(BlockKind kind, Pos anchor, Pos caret) {
        view_.MoveTo(anchor.line, anchor.column);
        view_.ToggleMark(mark_, kind);
        view_.MoveTo(caret.line, caret.column);
    }

    // The message field: the first 49 columns of the bottom row, trimmed.
    std::string Message() const {
        std::string row = terminal_->Row(ScreenHeight - 1).substr(0, Display::MessageWidth);
        row.erase(row.find_last_not_of(' ') + 1);
        return row;
    }

    Mark mark_;
    Buffer scrap_;
};

TEST_F(ViewBlocksTest, ToggleMarkStartsAndEndsABlockAtTheViewPosition) {
    Load("abc\nd|ef\nghi");
    view_.ToggleMark(mark_, BlockKind::Characters);
    ASSERT_TRUE(view_.HasMark());
    EXPECT_EQ(mark_.GetType(), BlockKind::Characters);
    EXPECT_EQ(mark_.GetAnchorLine(), 1u);
    EXPECT_EQ(mark_.GetAnchorColumn(), 1u);
    EXPECT_TRUE(RowIs(1, "def", ".B"));

    view_.CursorDown();
    EXPECT_TRUE(RowIs(1, "def", "." + std::string(79, 'B')));
    EXPECT_TRUE(RowIs(2, "ghi", "BB"));

    view_.ToggleMark(mark_, BlockKind::Lines);  // the kind is not used to end a block
    EXPECT_FALSE(view_.HasMark());
    EXPECT_EQ(mark_.GetType(), BlockKind::None);
    EXPECT_EQ(mark_.GetView(), nullptr);
    EXPECT_TRUE(RowIs(1, "def", ""));
    EXPECT_TRUE(RowIs(2, "ghi", ""));
    EXPECT_EQ(Text(), "abc\ndef\nghi");
}

TEST_F(ViewBlocksTest, ABlockMayStartBelowTheText) {
    Load("abc");
    view_.MoveTo(5, 3);
    view_.ToggleMark(mark_, BlockKind::Lines);
    EXPECT_EQ(mark_.GetAnchorLine(), 5u);
    EXPECT_EQ(mark_.GetAnchorColumn(), 3u);
    EXPECT_TRUE(RowIs(5, "", std::string(80, 'B')));
    EXPECT_TRUE(RowIs(4, "", ""));
    EXPECT_EQ(Text(), "abc");
}

TEST_F(ViewBlocksTest, EndingABlockWithAnotherMarkFails) {
    Load("abc");
    view_.ToggleMark(mark_, BlockKind::Characters);
    Mark other;
    try {
        view_.ToggleMark(other, BlockKind::Characters);
        FAIL() << "no exception";
    } catch (const InvalidParamException& error) {
        EXPECT_EQ(error.GetText(), "View::Unassociate");
    }
    EXPECT_EQ(view_.GetMark(), &mark_);
    EXPECT_EQ(mark_.GetType(), BlockKind::Characters);
}

TEST_F(ViewBlocksTest, CutCharactersOverLinesAndPasteThemAtALineStart) {
    Load("zero\none\nabcdef\nmiddle\nxyzw\nend");
    MarkBlock(BlockKind::Characters, {2, 3}, {4, 1});
    view_.CutBlock(scrap_);
    EXPECT_EQ(Text(), "zero\none\nabczw\nend");
    EXPECT_EQ(ViewPos(), (Pos{2, 3}));
    EXPECT_EQ(CursorPos(), (Pos{2, 3}));
    EXPECT_EQ(LinesOf(scrap_), (std::vector<std::string>{"def\n", "middle\n", "xy"}));
    EXPECT_FALSE(view_.HasMark());
    EXPECT_EQ(mark_.GetType(), BlockKind::None);
    EXPECT_EQ(Message(), "Block deleted to scrap.");
    EXPECT_EQ(Status(), "Line: 3    Col: 4");
    EXPECT_TRUE(RowIs(2, "abczw", ""));
    EXPECT_TRUE(RowIs(3, "end"));
    EXPECT_TRUE(RowIs(4, ""));

    Load("xy");
    EXPECT_EQ(view_.Paste(scrap_, BlockKind::Characters), 0u);
    EXPECT_EQ(Text(), "def\nmiddle\nxyxy");
    EXPECT_EQ(ViewPos(), (Pos{2, 2}));
    EXPECT_EQ(Message(), "Scrap inserted.");
    EXPECT_EQ(Status(), "Line: 3    Col: 3");
    EXPECT_TRUE(RowIs(0, "def"));
    EXPECT_TRUE(RowIs(2, "xyxy"));
    // Pasting leaves the scrap as it was.
    EXPECT_EQ(LinesOf(scrap_), (std::vector<std::string>{"def\n", "middle\n", "xy"}));
}

TEST_F(ViewBlocksTest, PasteCharactersOnOneLineAndRightOfTheLineEnd) {
    struct Case {
        const char* text;  // with the caret
        Pos caret;         // the view position, when it is right of the line end
        std::vector<std::string> scrap;
        uint32_t filled;
        const char* after;
        Pos end;
    };
    static const Case cases[] = {
        {"ab|cd", {0, 2}, {"XY"}, 0, "abXYcd", {0, 4}},
        {"ab|cd", {0, 2}, {"XY\n"}, 0, "abXY\ncd", {0, 4}},  // a line end splits the line
        {"ab", {0, 5}, {"XY"}, 3, "ab   XY", {0, 7}},
        {"ab", {2, 1}, {"XY"}, 3, "ab\n\n XY", {2, 3}},
        // The end is measured where the text lands: the tab is 3 columns wide there.
        {"a|\tb", {0, 1}, {"\tZ"}, 0, "a\tZ\tb", {0, 5}},
        {"ab", {0, 2}, {"X\n", "\tZ"}, 0, "abX\n\tZ", {1, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Load(c.text);
        view_.MoveTo(c.caret.line, c.caret.column);
        SetLines(scrap_, c.scrap);
        EXPECT_EQ(view_.Paste(scrap_, BlockKind::Characters), c.filled);
        EXPECT_EQ(Text(), c.after);
        EXPECT_EQ(ViewPos(), c.end);
    }
}

TEST_F(ViewBlocksTest, PasteLinesGoesBeforeTheViewLine) {
    Load(NumberedLines(8));
    view_.MoveTo(5, 7);
    SetLines(scrap_, {"A\n", "B\n"});
    EXPECT_EQ(view_.Paste(scrap_, BlockKind::Lines), 0u);
    EXPECT_EQ(Text(), "line 0\nline 1\nline 2\nline 3\nline 4\nA\nB\nline 5\nline 6\nline 7");
    EXPECT_EQ(ViewPos(), (Pos{7, 7}));
    EXPECT_TRUE(RowIs(5, "A"));
    EXPECT_TRUE(RowIs(7, "line 5"));
    EXPECT_EQ(Status(), "Line: 8    Col: 8");
}

TEST_F(ViewBlocksTest, PasteLinesBelowTheTextAppendsLinesFirst) {
    Load("a");
    view_.MoveTo(2, 4);
    SetLines(scrap_, {"X\n"});
    EXPECT_EQ(view_.Paste(scrap_, BlockKind::Lines), 2u);
    EXPECT_EQ(LinesOf(text_), (std::vector<std::string>{"a\n", "\n", "X\n", ""}));
    EXPECT_EQ(ViewPos(), (Pos{3, 4}));
}

TEST_F(ViewBlocksTest, ALineScrapFromTheLastLineStaysALineOfItsOwn) {
    // The last line has no line end; as a line scrap it still goes in as a
    // whole line and does not join the line it is pasted before.
    Load("first\nsecond\nlast");
    view_.MoveTo(2, 0);
    view_.CopyLine(scrap_);
    EXPECT_EQ(LinesOf(scrap_), (std::vector<std::string>{"last"}));
    view_.MoveTo(0, 0);
    view_.Paste(scrap_, BlockKind::Lines);
    EXPECT_EQ(LinesOf(text_), (std::vector<std::string>{"last\n", "first\n", "second\n", "last"}));
    EXPECT_EQ(LinesOf(scrap_), (std::vector<std::string>{"last"}));

    // Cut from the end and pasted back below the text, it is the last line again.
    view_.MoveTo(3, 0);
    view_.CutLine(scrap_);
    view_.Paste(scrap_, BlockKind::Lines);
    EXPECT_EQ(LinesOf(text_), (std::vector<std::string>{"last\n", "first\n", "second\n", "last"}));
}

TEST_F(ViewBlocksTest, ABlockReachingBelowTheTextPastesWithEveryLineEnded) {
    // The copy holds the unterminated last line with empty lines after it;
    // the text it is pasted into must not get a line without a line end
    // followed by more lines.
    for (BlockKind kind : {BlockKind::Characters, BlockKind::Lines}) {
        SCOPED_TRACE(KindName(kind));
        Load("ab\ncd");
        MarkBlock(kind, {1, 0}, {2, 0});
        view_.CopyBlock(scrap_);
        ASSERT_EQ(LinesOf(scrap_), (std::vector<std::string>{"cd", "\n"}));
        view_.MoveTo(0, 0);
        view_.Paste(scrap_, kind);
        std::vector<std::string> lines = LinesOf(text_);
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            EXPECT_EQ(lines[i].back(), '\n') << "line " << i;
        EXPECT_EQ(BufferText(text_), "cd\n\nab\ncd");
        EXPECT_EQ(LinesOf(scrap_), (std::vector<std::string>{"cd", "\n"}));
    }
}

TEST_F(ViewBlocksTest, PasteColumnsFillsEachLine) {
    Load("0123456789ab\n0123456789ab\nabcd");
    view_.MoveTo(1, 10);
    SetLines(scrap_, {"XY", "XY", "XY\n"});
    // The filling reported is that of the last line: one line and ten blanks.
    EXPECT_EQ(view_.Paste(scrap_, BlockKind::Columns), 11u);
    EXPECT_EQ(Text(), "0123456789ab\n0123456789XYab\nabcd      XY\n          XY");
    EXPECT_EQ(ViewPos(), (Pos{4, 10}));
    EXPECT_EQ(Message(), "Scrap inserted.");
    EXPECT_TRUE(RowIs(3, "          XY"));
}

TEST_F(ViewBlocksTest, PasteColumnsKeepsTabsInOrder) {
    struct Case {
        bool expandTabs;
        Pos caret;
        const char* after;
    };
    static const Case cases[] = {
        {true, {0, 0}, "\tX\tYab\n\tX\tYcd"},
        {true, {0, 1}, "a\tX\tYb\nc\tX\tYd"},
        {false, {0, 1}, "a\tX\tYb\nc\tX\tYd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.expandTabs ? "expanded at " : "not expanded at ") << c.caret);
        Options(4, false, c.expandTabs);
        Load("ab\ncd");
        view_.MoveTo(c.caret.line, c.caret.column);
        SetLines(scrap_, {"\tX\tY", "\tX\tY"});
        view_.Paste(scrap_, BlockKind::Columns);
        EXPECT_EQ(Text(), c.after);
    }
}

TEST_F(ViewBlocksTest, PasteInsertsInOverwriteModeToo) {
    for (BlockKind kind : {BlockKind::Characters, BlockKind::Columns}) {
        SCOPED_TRACE(KindName(kind));
        Load("ab|cd");
        if (view_.IsInsertMode())
            view_.ToggleInsertMode();
        SetLines(scrap_, {"XY"});
        view_.Paste(scrap_, kind);
        EXPECT_EQ(Text(), "abXYcd");
        view_.ToggleInsertMode();
    }
}

TEST_F(ViewBlocksTest, PasteOfAnEmptyScrapChangesNothing) {
    Load("ab|c");
    for (BlockKind kind : {BlockKind::Characters, BlockKind::Lines, BlockKind::Columns}) {
        SCOPED_TRACE(KindName(kind));
        scrap_.Clear();
        EXPECT_EQ(view_.Paste(scrap_, kind), 0u);
        EXPECT_EQ(Text(), "abc");
        EXPECT_EQ(text_.IsModified(), 0);
        EXPECT_EQ(Message(), "No scrap to insert.");
    }
}

TEST_F(ViewBlocksTest, CopyAndCutTheCaretLine) {
    struct Case {
        const char* name;
        const char* text;
        Pos caret;
        bool cut;
        std::vector<std::string> scrap;
        const char* after;
        const char* message;
    };
    static const Case cases[] = {
        {"copy a middle line with its line end", "a\nb\nc", {1, 0}, false, {"b\n"}, "a\nb\nc", "Line copied to scrap."},
        {"copy two lines below the text copies the last line",
         "a\nb\nc",
         {4, 3},
         false,
         {"c"},
         "a\nb\nc",
         "Line copied to scrap."},
        {"cut a middle line", "a\nb\nc", {1, 0}, true, {"b\n"}, "a\nc", "Line cut to scrap."},
        {"cut below the text empties the scrap", "a\nb\nc", {4, 0}, true, {}, "a\nb\nc", "Line cut to scrap."},
        {"cut the only line copies it and keeps it", "only", {0, 2}, true, {"only"}, "only", "Line cut to scrap."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.text);
        view_.MoveTo(c.caret.line, c.caret.column);
        SetLines(scrap_, {"old\n", "scrap"});
        if (c.cut)
            view_.CutLine(scrap_);
        else
            view_.CopyLine(scrap_);
        EXPECT_EQ(LinesOf(scrap_), c.scrap);
        EXPECT_EQ(Text(), c.after);
        EXPECT_EQ(Message(), c.message);
    }
}

TEST_F(ViewBlocksTest, CopyBlockEndsTheBlockAndLeavesTheCaret) {
    Load("abc\ndef");
    MarkBlock(BlockKind::Columns, {0, 2}, {1, 1});
    SetLines(scrap_, {"old"});
    view_.CopyBlock(scrap_);
    EXPECT_EQ(LinesOf(scrap_), (std::vector<std::string>{"bc", "ef"}));
    EXPECT_EQ(Text(), "abc\ndef");
    EXPECT_EQ(ViewPos(), (Pos{1, 1}));
    EXPECT_FALSE(view_.HasMark());
    EXPECT_EQ(mark_.GetType(), BlockKind::None);
    EXPECT_EQ(Message(), "Block copied to scrap.");
    EXPECT_TRUE(RowIs(0, "abc", ""));
    EXPECT_EQ(text_.IsModified(), 0);
}

TEST_F(ViewBlocksTest, DeleteBlockPutsTheCaretAtItsStart) {
    struct Case {
        BlockKind kind;
        Pos anchor;
        Pos caret;
        const char* after;
        Pos end;
    };
    static const Case cases[] = {
        {BlockKind::Characters, {1, 4}, {0, 1}, "aghi", {0, 1}},
        {BlockKind::Characters, {0, 1}, {1, 1}, "af\nghi", {0, 1}},
        {BlockKind::Lines, {2, 2}, {1, 1}, "abc", {1, 0}},
        {BlockKind::Columns, {0, 2}, {2, 1}, "a\nd\ng", {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(KindName(c.kind));
        Load("abc\ndef\nghi");
        MarkBlock(c.kind, c.anchor, c.caret);
        SetLines(scrap_, {"kept"});
        view_.DeleteBlock();
        EXPECT_EQ(Text(), c.after);
        EXPECT_EQ(ViewPos(), c.end);
        EXPECT_FALSE(view_.HasMark());
        EXPECT_EQ(Message(), "Block deleted.");
        EXPECT_EQ(LinesOf(scrap_), (std::vector<std::string>{"kept"}));
        EXPECT_EQ(text_.IsModified(), 1);
    }
}

TEST_F(ViewBlocksTest, BlockOperationsWithoutABlockDoNothing) {
    Load("ab|c");
    SetLines(scrap_, {"kept"});
    view_.CutBlock(scrap_);
    view_.CopyBlock(scrap_);
    view_.DeleteBlock();
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(LinesOf(scrap_), (std::vector<std::string>{"kept"}));
    EXPECT_EQ(Message(), "");
    EXPECT_EQ(ViewPos(), (Pos{0, 2}));
}

// A block marked from any position to any position, cut (copied and deleted)
// and pasted back where it began in the same kind, leaves the text as it was.
// Blocks that start right of a line's end, or columns over short lines,
// leave blanks where the text was filled out to the block.
TEST_F(ViewBlocksTest, ABlockCutAndPastedBackRestoresTheText) {
    static const char* const texts[] = {
        "0123456789\nabcdef\n\nxyz",    // unterminated last line
        "0123456789\nabcdef\n\nxyz\n",  // ending with a line end
    };
    static const Pos positions[] = {
        {0, 0}, {0, 4}, {0, 9}, {0, 10}, {0, 13}, {1, 3}, {1, 6}, {1, 8},
        {2, 0}, {2, 2}, {3, 1}, {3, 3},  {4, 0},  {5, 2}, {6, 7},
    };
    for (const char* text : texts) {
        for (BlockKind kind : {BlockKind::Characters, BlockKind::Lines, BlockKind::Columns}) {
            for (const Pos& anchor : positions) {
                for (const Pos& caret : positions) {
                    SCOPED_TRACE(testing::Message() << KindName(kind) << " from " << anchor << " to " << caret
                                                    << " in \"" << text << "\"");
                    Load(text);
                    std::vector<std::string> before = LinesOf(text_);
                    uint32_t count = text_.GetCount();
                    auto lengthOf = [&](uint32_t line) { return line < count ? view_.GetLineLength(line) : 0; };
                    MarkBlock(kind, anchor, caret);

                    // Whether pasting back has to fill the text out to the block.
                    Pos start = anchor;
                    if (caret.line < anchor.line || (caret.line == anchor.line && caret.column < anchor.column))
                        start = caret;
                    bool mayFill = false;
                    if (kind == BlockKind::Characters)
                        mayFill = start.line < count && start.column > lengthOf(start.line);
                    if (kind == BlockKind::Columns) {
                        uint32_t first = std::min(anchor.column, caret.column);
                        for (uint32_t line = std::min(anchor.line, caret.line);
                             line <= std::max(anchor.line, caret.line) && line < count; ++line)
                            mayFill = mayFill || lengthOf(line) < first;
                    }

                    // What the block commands do: drop the copies of lines below the text.
                    uint32_t beyond = mark_.CountLinesBeyondEnd();
                    view_.CutBlock(scrap_);
                    ASSERT_GE(scrap_.GetCount(), beyond);
                    for (uint32_t i = 0; i < beyond; ++i)
                        scrap_.DeleteParagraph(scrap_.GetCount() - 1);
                    if (!scrap_.IsEmpty())
                        view_.Paste(scrap_, kind);

                    if (mayFill)
                        EXPECT_EQ(TrimmedLinesOf(text_), before);
                    else
                        EXPECT_EQ(LinesOf(text_), before);
                    if (HasFailure())
                        return;
                }
            }
        }
    }
}

// The other way round: a block copied, pasted where it began and then marked
// and deleted again leaves the text as it was. Column blocks are left out: a
// column block deletes the rest of every line it reaches past, so the copy of
// a ragged block cannot be marked again by the same corners; so are character
// blocks ending at or past the end of the text.
TEST_F(ViewBlocksTest, ABlockCopiedPastedAndDeletedRestoresTheText) {
    static const char* const text = "0123456789\nabcdef\n\nxyz";
    static const Pos positions[] = {
        {0, 0}, {0, 4}, {0, 9}, {0, 10}, {0, 13}, {1, 3}, {1, 6}, {1, 8}, {2, 0}, {2, 2}, {3, 1}, {3, 3},
    };
    for (BlockKind kind : {BlockKind::Characters, BlockKind::Lines}) {
        for (const Pos& anchor : positions) {
            for (const Pos& caret : positions) {
                SCOPED_TRACE(testing::Message() << KindName(kind) << " from " << anchor << " to " << caret);
                // An end at or past the end of the unterminated last line
                // covers nothing there, but the pasted copy puts text there.
                Pos end = anchor;
                if (caret.line > anchor.line || (caret.line == anchor.line && caret.column > anchor.column))
                    end = caret;
                if (kind == BlockKind::Characters && end.line == 3 && end.column >= 3)
                    continue;
                Load(text);
                std::vector<std::string> before = LinesOf(text_);
                MarkBlock(kind, anchor, caret);
                uint32_t first = 0, last = 0, startColumn = 0, lastColumn = 0;
                mark_.GetLineRange(first, last);
                mark_.GetLineExtent(first, startColumn, lastColumn);
                view_.CopyBlock(scrap_);
                view_.MoveTo(first, startColumn);
                view_.Paste(scrap_, kind);
                MarkBlock(kind, anchor, caret);
                view_.DeleteBlock();
                EXPECT_EQ(TrimmedLinesOf(text_), before);
                if (HasFailure())
                    return;
            }
        }
    }
}

class ViewWriteTest : public ViewBlocksTest, public ScratchDirectory {
protected:
    ViewWriteTest() : ScratchDirectory("k-viewblocks") {}
};

TEST_F(ViewWriteTest, WriteSavesTheTextAndClearsTheModifiedFlag) {
    std::string path = Path("out.txt");
    {
        std::ofstream old(path, std::ios::binary);
        old << "old contents";
    }
    Load("one\ntwo");
    text_.SetName(path.c_str());
    text_.SetModified(1);
    EXPECT_TRUE(view_.Write());
    EXPECT_EQ(ReadFile(path), "one\ntwo");
    EXPECT_EQ(text_.IsModified(), 0);
    EXPECT_EQ(Message(), "Write successful.");

    // A text that is not modified is written all the same.
    FillBuffer(text_, "three\n");
    EXPECT_TRUE(view_.Write());
    EXPECT_EQ(ReadFile(path), "three\n");
    EXPECT_EQ(Message(), "Write successful.");
}

TEST_F(ViewWriteTest, AFailedWriteKeepsTheModifiedFlag) {
    Load("text");
    text_.SetModified(1);
    std::string path = Path("missing/out.txt");
    text_.SetName(path.c_str());
    EXPECT_FALSE(view_.Write());
    EXPECT_EQ(Message(), "Write failed! No such file or directory.");
    EXPECT_EQ(text_.IsModified(), 1);

    // Without a name there is no system reason to give.
    text_.SetName(nullptr);
    EXPECT_FALSE(view_.Write());
    EXPECT_EQ(Message(), "Write failed!");
}

TEST_F(ViewWriteTest, AFailedWriteLeavesTheOldFile) {
    std::string path = Path("kept.txt");
    {
        std::ofstream old(path, std::ios::binary);
        old << "old contents";
    }
    Load(std::string(20000, 'x'));
    text_.SetName(path.c_str());
    text_.SetModified(1);

    // Writes past 4 KiB fail, as on a full disk.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool written = view_.Write();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(Message(), "Write failed! File too large.");
    EXPECT_EQ(text_.IsModified(), 1);
    EXPECT_EQ(ReadFile(path), "old contents");
    // Nothing half-written is left beside it.
    auto entries = std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator());
    EXPECT_EQ(entries, 1);
}

TEST_F(ViewWriteTest, WriteMarkWritesTheBlockAndEndsIt) {
    Load("one\ntwo\nthree");
    text_.SetModified(1);
    text_.SetConvert(false);
    MarkBlock(BlockKind::Characters, {0, 1}, {1, 1});
    std::string path = Path("block.txt");
    EXPECT_TRUE(view_.WriteMark(path));
    EXPECT_EQ(ReadFile(path), "ne\ntw");
    EXPECT_EQ(Message(), "Write successful.");
    EXPECT_FALSE(view_.HasMark());
    EXPECT_EQ(Text(), "one\ntwo\nthree");
    EXPECT_EQ(text_.IsModified(), 1);
}

TEST_F(ViewWriteTest, WriteMarkToABadNameFailsAndEndsTheBlock) {
    Load("one\ntwo");
    MarkBlock(BlockKind::Lines, {0, 0}, {0, 0});
    EXPECT_FALSE(view_.WriteMark(Path("missing/block.txt")));
    EXPECT_EQ(Message(), "Write failed! No such file or directory.");
    EXPECT_FALSE(view_.HasMark());
    EXPECT_EQ(Text(), "one\ntwo");
}

// A column block written to a file: one line per row, whether or not the row
// reached its line's end; the text itself is left as it was.
TEST_F(ViewWriteTest, AColumnBlockIsWrittenOneRowALine) {
    struct Case {
        const char* name;
        Pos anchor;
        Pos caret;
        const char* file;
    };
    static const Case cases[] = {
        {"rows inside their lines", {0, 1}, {2, 2}, "bc\nfg\nj"},
        {"rows past their line ends", {0, 3}, {1, 5}, "d\nh"},
        {"rows below the text", {2, 1}, {4, 1}, "j\n\n"},
        {"one row", {1, 0}, {1, 1}, "ef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load("abcd\nefgh\nij");
        MarkBlock(BlockKind::Columns, c.anchor, c.caret);
        std::string path = Path("block.txt");
        EXPECT_TRUE(view_.WriteMark(path));
        EXPECT_EQ(Message(), "Write successful.");
        EXPECT_EQ(ReadFile(path), c.file);
        EXPECT_FALSE(view_.HasMark());
        EXPECT_EQ(Text(), "abcd\nefgh\nij");
    }
}

}  // namespace
