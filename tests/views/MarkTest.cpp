// Marked blocks: their shape on each line, what they copy and what deleting
// them leaves, measured against a View on the headless console.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Exception.h"
#include "views/ViewFixture.h"

namespace {

// A line's text, followed by "\n" when it is terminated.
std::string LineOf(const Paragraph& paragraph) {
    // A std::string must not be built from a null pointer, so a paragraph without data is read
    // from an empty literal instead; its length has to be 0 then.
    std::string line(paragraph.Data() ? paragraph.Data() : "", paragraph.GetLength());
    // Any kind of line end becomes "\n". The comparisons tell terminated lines from unterminated
    // ones, but not one kind of line end from another.
    if (paragraph.GetLineEnd() != LineEndNone)
        line += '\n';
    return line;
}

// A text emptied by a deletion still has one line, so it comes out as a single empty string rather
// than as an empty list.
std::vector<std::string> LinesOf(const Buffer& buffer) {
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < buffer.GetCount(); ++i)
        lines.push_back(LineOf(buffer.GetParagraph(i)));
    return lines;
}

// Names the kind in failure traces. There is no default label, so a compiler can warn when a new
// kind is not handled.
const char* KindName(BlockKind kind) {
    switch (kind) {
    case BlockKind::Characters: return "characters";
    case BlockKind::Lines: return "lines";
    case BlockKind::Columns: return "columns";
    case BlockKind::None: break;
    }
    return "none";
}

class MarkTest : public ViewFixture {
protected:
    // mark_ is destroyed before the base class with its view_. Detaching it here, while both still
    // exist, keeps the view from holding a pointer to a dead mark when a test ends with a block
    // still marked.
    ~MarkTest() override {
        if (view_.GetMark())
            view_.Unassociate(*view_.GetMark());
    }

    // Marks a block of `kind` from `anchor` with the caret at `caret`.
    void MarkBlock(BlockKind kind, Pos anchor, Pos caret) {
        // The order matters: ToggleMark takes the caret's place as the anchor, and the block then
        // stretches to wherever the caret goes. The caret may end up before the anchor or beyond
        // the text.
        view_.MoveTo(anchor.line, anchor.column);
        view_.ToggleMark(mark_, kind);
        view_.MoveTo(caret.line, caret.column);
    }

    Mark mark_;
};

// Line 1 is 6 columns long and terminated; line 2 is the unterminated last line.
const char* const ThreeLines = "0123456789\nabcdef\nxyz";

// One block and what must come of it. Lines and columns count from 0, and anchor and caret may
// come in either order.
struct ShapeCase {
    const char* name;
    const char* text;
    BlockKind kind;
    Pos anchor;
    Pos caret;
    std::vector<std::string> copy;   // CopyTo, line by line
    std::vector<std::string> after;  // the text after Delete
    // How many of the block's lines lie below the last line of the text.
    uint32_t beyond;                 // CountLinesBeyondEnd
};

// Both ends belong to the block, and a line's end sits in the column after its last character:
// column 6 for "abcdef". Deleting that end joins the next line on. A start right of the line end
// is padded, so {0, 12} leaves two blanks after "0123456789" before "cdef". Blocks of lines or
// characters that reach the end of the text leave the remaining last line unterminated. Column
// blocks copy a line end they reach, but deleting them leaves it in place: "abc\n" with columns 2
// to 4 copies "c\n" and keeps "ab\n".
const ShapeCase shapeCases[] = {
    {"one character: both ends included, no line end",
     ThreeLines,
     BlockKind::Characters,
     {1, 2},
     {1, 2},
     {"c"},
     {"0123456789\n", "abdef\n", "xyz"},
     0},
    {"caret before the anchor is the earlier end",
     ThreeLines,
     BlockKind::Characters,
     {2, 1},
     {0, 3},
     {"3456789\n", "abcdef\n", "xy"},
     {"012z"},
     0},
    {"end past the line end takes the line end and joins",
     ThreeLines,
     BlockKind::Characters,
     {1, 2},
     {1, 9},
     {"cdef\n"},
     {"0123456789\n", "abxyz"},
     0},
    {"end exactly at the line end takes the line end",
     ThreeLines,
     BlockKind::Characters,
     {1, 6},
     {1, 6},
     {"\n"},
     {"0123456789\n", "abcdefxyz"},
     0},
    {"last line's end reached by a block over lines",
     ThreeLines,
     BlockKind::Characters,
     {0, 8},
     {1, 7},
     {"89\n", "abcdef\n"},
     {"01234567xyz"},
     0},
    {"a block in the last line keeps its missing line end",
     ThreeLines,
     BlockKind::Characters,
     {2, 1},
     {2, 8},
     {"yz"},
     {"0123456789\n", "abcdef\n", "x"},
     0},
    {"start right of the line end: the rest lands at the start column",
     ThreeLines,
     BlockKind::Characters,
     {0, 12},
     {1, 1},
     {"\n", "ab"},
     {"0123456789  cdef\n", "xyz"},
     0},
    {"both ends right of the line end: only the line end goes",
     ThreeLines,
     BlockKind::Characters,
     {1, 8},
     {1, 9},
     {"\n"},
     {"0123456789\n", "abcdef  xyz"},
     0},
    {"end below the text: empty lines with line ends",
     ThreeLines,
     BlockKind::Characters,
     {1, 2},
     {4, 3},
     {"cdef\n", "xyz", "\n", "\n"},
     {"0123456789\n", "ab"},
     2},
    {"start below the text",
     ThreeLines,
     BlockKind::Characters,
     {4, 0},
     {3, 5},
     {"\n", "\n"},
     {"0123456789\n", "abcdef\n", "xyz"},
     2},
    {"a block starting inside a tab takes the tab; the rest stays at the start column",
     "a\tb\ncd",
     BlockKind::Characters,
     {0, 2},
     {1, 0},
     {"\tb\n", "c"},
     {"a d"},
     0},
    {"lines: whole lines with their line ends",
     ThreeLines,
     BlockKind::Lines,
     {0, 7},
     {1, 2},
     {"0123456789\n", "abcdef\n"},
     {"xyz"},
     0},
    {"lines reaching two lines below the text",
     ThreeLines,
     BlockKind::Lines,
     {1, 0},
     {4, 0},
     {"abcdef\n", "xyz", "\n", "\n"},
     {"0123456789"},
     2},
    {"lines covering a one-line text leave one empty line",
     "only",
     BlockKind::Lines,
     {0, 1},
     {0, 3},
     {"only"},
     {""},
     0},
    {"columns: anchor right of the caret; short and empty lines",
     "0123456789\nabc\n\nwxyz",
     BlockKind::Columns,
     {0, 4},
     {3, 2},
     {"234", "c\n", "\n", "yz"},
     {"0156789\n", "ab\n", "\n", "wx"},
     0},
    {"columns: a line ending left of the block gives only its line end",
     "0123456789\nab\nz",
     BlockKind::Columns,
     {0, 5},
     {1, 6},
     {"56", "\n"},
     {"01234789\n", "ab\n", "z"},
     0},
    {"columns: the unterminated last line gives an empty line",
     "0123456789\nab",
     BlockKind::Columns,
     {0, 5},
     {1, 6},
     {"56", ""},
     {"01234789\n", "ab"},
     0},
    {"columns below the text",
     ThreeLines,
     BlockKind::Columns,
     {1, 1},
     {3, 2},
     {"bc", "yz", "\n"},
     {"0123456789\n", "adef\n", "x"},
     1},
};

TEST_F(MarkTest, CopyDeleteAndCountBeyondEnd) {
    for (const ShapeCase& c : shapeCases) {
        SCOPED_TRACE(c.name);
        Load(c.text);
        MarkBlock(c.kind, c.anchor, c.caret);
        // Counted before Delete, which changes the lines the block is measured against.
        EXPECT_EQ(mark_.CountLinesBeyondEnd(), c.beyond);

        Buffer copy;
        // Copying must come before deleting, since the mark holds only positions and reads the
        // characters from the text.
        mark_.CopyTo(copy);
        EXPECT_EQ(LinesOf(copy), c.copy);

        mark_.Delete();
        EXPECT_EQ(LinesOf(text_), c.after);
        // Turns the block off again, because MarkBlock in the next round relies on its own
        // ToggleMark call to begin a new one.
        view_.ToggleMark(mark_, c.kind);
    }
}

// Deleting many lines moves the lines after them up once; the result must be
// that of deleting them one at a time.
TEST_F(MarkTest, DeletingManyLines) {
    auto lines = [](uint32_t from, uint32_t to) {  // "line from" .. "line to - 1", terminated
        std::vector<std::string> result;
        for (uint32_t i = from; i < to; ++i)
            result.push_back("line " + std::to_string(i) + "\n");
        return result;
    };
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Takes the line end off the last line, as the loaded text and what deletions leave have none
    // there. The list must not be empty and its last line must be terminated.
    auto unterminatedEnd = [](std::vector<std::string> a) {
        a.back().pop_back();
        return a;
    };
    struct Case {
        const char* name;
        BlockKind kind;
        Pos anchor;
        Pos caret;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"lines in the middle",
         BlockKind::Lines,
         {10, 3},
         {109, 0},
         unterminatedEnd(join(lines(0, 10), lines(110, 200)))},
        {"lines up to the end", BlockKind::Lines, {199, 0}, {100, 2}, unterminatedEnd(lines(0, 100))},
        {"lines past the end", BlockKind::Lines, {120, 0}, {230, 2}, unterminatedEnd(lines(0, 120))},
        {"every line", BlockKind::Lines, {0, 0}, {199, 0}, {""}},
        {"characters over many lines",
         BlockKind::Characters,
         {10, 2},
         {150, 5},
         unterminatedEnd(join(join(lines(0, 10), {"li50\n"}), lines(151, 200)))},
        {"characters to below the text",
         BlockKind::Characters,
         {180, 4},
         {250, 0},
         unterminatedEnd(join(lines(0, 180), {"line\n"}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh text for each case, since the one before has been cut down.
        Load(NumberedLines(200));
        MarkBlock(c.kind, c.anchor, c.caret);
        mark_.Delete();
        EXPECT_EQ(LinesOf(text_), c.after);
        // Loading starts a new text, so the flag seen here comes from the deletion.
        EXPECT_EQ(text_.IsModified(), 1);
        view_.ToggleMark(mark_, c.kind);
    }
}

TEST_F(MarkTest, CopyToAppendsToWhatTheBufferHolds) {
    Load(ThreeLines);
    MarkBlock(BlockKind::Lines, {2, 0}, {2, 0});
    Buffer copy;
    // The buffer's last line has no line end, which makes it the case where appended text could
    // run on from it.
    FillBuffer(copy, "kept");
    mark_.CopyTo(copy);
    // The copied line starts a line of its own: the result is two lines, not "keptxyz".
    EXPECT_EQ(LinesOf(copy), (std::vector<std::string>{"kept", "xyz"}));
}

TEST_F(MarkTest, LineRangeAndExtents) {
    struct Case {
        BlockKind kind;
        Pos anchor;
        Pos caret;
        uint32_t line;
        // Pos serves as a plain pair here and in the next two fields: its line holds the first
        // value and its column the last.
        Pos range;    // first and last line
        Pos display;  // GetDisplayExtent: first and last column
        Pos extent;   // GetLineExtent
    };
    // Line lengths 10, 6, 3; drawing reaches one column past the window.
    static const Case cases[] = {
        {BlockKind::Characters, {0, 3}, {2, 1}, 0, {0, 2}, {3, 80}, {3, 10}},
        {BlockKind::Characters, {0, 3}, {2, 1}, 1, {0, 2}, {0, 80}, {0, 6}},
        {BlockKind::Characters, {0, 3}, {2, 1}, 2, {0, 2}, {0, 1}, {0, 1}},
        {BlockKind::Characters, {2, 1}, {0, 3}, 0, {0, 2}, {3, 80}, {3, 10}},
        {BlockKind::Lines, {2, 1}, {1, 30}, 1, {1, 2}, {0, 80}, {0, 6}},
        {BlockKind::Columns, {0, 30}, {2, 12}, 1, {0, 2}, {12, 30}, {12, 30}},
        {BlockKind::Columns, {1, 12}, {5, 30}, 5, {1, 5}, {12, 30}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << KindName(c.kind) << " " << c.anchor << " " << c.caret << " line " << c.line);
        Load(ThreeLines);
        MarkBlock(c.kind, c.anchor, c.caret);
        Pos range, display, extent;
        // The results come back through reference parameters, first value and then last.
        mark_.GetLineRange(range.line, range.column);
        mark_.GetDisplayExtent(c.line, display.line, display.column);
        mark_.GetLineExtent(c.line, extent.line, extent.column);
        EXPECT_EQ(range, c.range);
        EXPECT_EQ(display, c.display);
        EXPECT_EQ(extent, c.extent);
        view_.ToggleMark(mark_, c.kind);
    }
}

TEST_F(MarkTest, DisplayExtentReachesPastAScrolledWindow) {
    Load(NumberedLines(10));
    // The block starts as one character; the window moves that follow carry the caret, and with it
    // the block's end, to another line.
    MarkBlock(BlockKind::Characters, {0, 3}, {0, 3});
    view_.SetLeftColumn(10);
    view_.SetWindowPosition(2, 5);
    // Left column 10 plus window column 5 puts the caret at column 15. The extents below make
    // sense only from there, so the test stops if this fails.
    ASSERT_EQ(ViewPos(), (Pos{2, 15}));
    Pos display;
    mark_.GetDisplayExtent(1, display.line, display.column);
    EXPECT_EQ(display, (Pos{0, 90}));
    mark_.GetDisplayExtent(2, display.line, display.column);
    EXPECT_EQ(display, (Pos{0, 15}));
}

TEST_F(MarkTest, Contains) {
    struct Case {
        BlockKind kind;
        Pos anchor;
        Pos caret;
        Pos probe;
        bool inside;
    };
    static const Case cases[] = {
        {BlockKind::Characters, {1, 2}, {2, 1}, {1, 1}, false}, {BlockKind::Characters, {1, 2}, {2, 1}, {1, 2}, true},
        {BlockKind::Characters, {1, 2}, {2, 1}, {1, 6}, true},  // the line end
        {BlockKind::Characters, {1, 2}, {2, 1}, {1, 7}, false}, {BlockKind::Characters, {1, 2}, {2, 1}, {2, 1}, true},
        {BlockKind::Characters, {1, 2}, {2, 1}, {2, 2}, false}, {BlockKind::Characters, {1, 2}, {2, 1}, {0, 5}, false},
        {BlockKind::Lines, {1, 2}, {2, 1}, {2, 40}, true},      {BlockKind::Lines, {1, 2}, {2, 1}, {0, 0}, false},
        {BlockKind::Columns, {0, 4}, {2, 2}, {1, 2}, true},     {BlockKind::Columns, {0, 4}, {2, 2}, {1, 4}, true},
        {BlockKind::Columns, {0, 4}, {2, 2}, {1, 5}, false},    {BlockKind::Columns, {0, 4}, {2, 2}, {1, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << KindName(c.kind) << " probe " << c.probe);
        Load(ThreeLines);
        MarkBlock(c.kind, c.anchor, c.caret);
        EXPECT_EQ(mark_.Contains(c.probe.line, c.probe.column), c.inside);
        view_.ToggleMark(mark_, c.kind);
    }
    // A mark that was never attached to a view has no block, so it contains nothing.
    Mark none;
    EXPECT_FALSE(none.Contains(0, 0));
}

TEST_F(MarkTest, TheBlockFollowsTheCaret) {
    Load(ThreeLines);
    MarkBlock(BlockKind::Characters, {0, 2}, {0, 4});
    Buffer copy;
    mark_.CopyTo(copy);
    EXPECT_EQ(LinesOf(copy), (std::vector<std::string>{"234"}));

    // The caret crosses to the left of the anchor. The anchor's own character, the '2', stays in
    // the block, now as its last one.
    view_.MoveTo(0, 0);
    // CopyTo appends, so without this the first copy would still stand before the second.
    copy.Clear();
    mark_.CopyTo(copy);
    EXPECT_EQ(LinesOf(copy), (std::vector<std::string>{"012"}));
}

TEST_F(MarkTest, ColumnsMeasureTabsAsTheViewDoes) {
    // "\tab": the tab covers columns 0 to 3 when expanded, column 0 otherwise.
    struct Case {
        bool expandTabs;
        const char* copy;
    };
    // The block covers columns 1 to 4. Expanded, the tab reaches into it and is taken whole, and
    // 'a' is in column 4. Not expanded, 'a' and 'b' are in columns 1 and 2 and the line end in
    // column 3.
    static const Case cases[] = {
        {true, "\ta"},
        {false, "ab\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expandTabs ? "expanded" : "not expanded");
        // The tab settings come before the block is marked, as they decide which column each
        // character is in.
        Options(4, false, c.expandTabs);
        Load("\tab\nx");
        MarkBlock(BlockKind::Columns, {0, 1}, {0, 4});
        Paragraph part;
        mark_.CopyLinePart(part, 0);
        EXPECT_EQ(LineOf(part), c.copy);
        view_.ToggleMark(mark_, BlockKind::Columns);
    }
}

TEST_F(MarkTest, DeleteLinePartLeavesLinesBelowTheTextAlone) {
    Load(ThreeLines);
    MarkBlock(BlockKind::Lines, {1, 0}, {5, 0});
    mark_.DeleteLinePart(5);
    EXPECT_EQ(Text(), ThreeLines);
    mark_.DeleteLinePart(1);
    EXPECT_EQ(Text(), "0123456789\nxyz");
}

TEST_F(MarkTest, UnassociateWithAnotherViewFails) {
    View other;
    // Attaches the mark directly, without marking a block, so that only the association is tested.
    mark_.Associate(view_);
    try {
        mark_.Unassociate(other);
        FAIL() << "no exception";
    } catch (const InvalidParamException& error) {
        EXPECT_EQ(error.GetText(), "");
    }
    // The refused call must not detach the mark from the view it really belongs to.
    EXPECT_EQ(mark_.GetView(), &view_);
    mark_.Unassociate(view_);
    EXPECT_EQ(mark_.GetView(), nullptr);
}

TEST_F(MarkTest, CopyKeepsTheFourValues) {
    Load(ThreeLines);
    MarkBlock(BlockKind::Columns, {2, 7}, {0, 1});
    // The copy takes over kind, anchor line, anchor column and view. The anchor is kept as it was
    // set, at {2, 7}, and not swapped with the caret that lies before it.
    Mark saved = mark_;
    EXPECT_EQ(saved.GetType(), BlockKind::Columns);
    EXPECT_EQ(saved.GetAnchorLine(), 2u);
    EXPECT_EQ(saved.GetAnchorColumn(), 7u);
    EXPECT_EQ(saved.GetView(), &view_);
}

}  // namespace
