// The renderer's output, played on a small terminal emulator: the screen it
// produces must equal the grid, and it must send only what changed.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/Glyphs.h"
#include "console/Renderer.h"
#include "platform/Utf8.h"

namespace {

// Understands exactly the sequences the renderer may send; anything else is
// a failure, as is any control byte on its own.
class Emulator {
public:
    // The cells start as "?", which differs from a blank, so a first frame that neither clears nor
    // draws a cell is noticed.
    Emulator(int width, int height) : width_(width), height_(height), cells_(width * height) {}

    // Splits the output into control sequences, CR, LF and single code points, and passes
    // sequences to Csi and characters to Print. The emulator's state lasts from one call to the
    // next, so each frame is played on top of the earlier ones.
    void Play(const std::string& out) {
        size_t i = 0;
        while (i < out.size()) {
            const unsigned char c = static_cast<unsigned char>(out[i]);
            if (c == 0x1B) {
                ASSERT_LT(i + 1, out.size());
                ASSERT_EQ('[', out[i + 1]) << "only CSI sequences expected at " << i;
                // The search starts after the '[' because that byte itself lies in the range 0x40
                // to 0x7E that ends a sequence.
                size_t end = i + 2;
                while (end < out.size() && !(out[end] >= 0x40 && out[end] <= 0x7E))
                    ++end;
                ASSERT_LT(end, out.size());
                Csi(out.substr(i, end - i + 1));
                i = end + 1;
            } else if (c == '\r') {
                x_ = 0;
                wrap_ = false;
                ++i;
            } else if (c == '\n') {
                // A real terminal would scroll here and shift every row, after which the
                // renderer's idea of the screen would no longer match.
                ASSERT_LT(y_ + 1, height_) << "line feed on the last row scrolls";
                ++y_;
                wrap_ = false;
                ++i;
            } else {
                ASSERT_GE(c, 0x20) << "raw control byte " << static_cast<int>(c) << " at " << i;
                uint32_t length = 0;
                // Decoding comes before the C1 check because U+0080 to U+009F arrive as two bytes,
                // neither of them below 0x20, so the raw control test above doesn't catch them.
                const char32_t code = utf8::Decode(out.data() + i, out.size() - i, length);
                ASSERT_FALSE(utf8::IsInvalidByte(code)) << "byte that is not UTF-8 at " << i;
                ASSERT_FALSE(code >= 0x80 && code < 0xA0) << "C1 control at " << i;
                Print(out.substr(i, length), code);
                i += length;
            }
        }
    }

    const std::string& Glyph(int x, int y) const { return cells_[y * width_ + x].glyph; }
    const std::string& Rendition(int x, int y) const { return cells_[y * width_ + x].rendition; }
    int X() const { return x_; }
    int Y() const { return y_; }
    bool Visible() const { return visible_; }
    int Shape() const { return shape_; }

private:
    struct EmulatedCell {
        std::string glyph = "?";
        std::string rendition;
    };

    // As a terminal that joins marks and ZWJ sequences into the character
    // before them; a wide character takes two cells, the second with the
    // glyph "", and writing over either half blanks the other.
    void Print(const std::string& glyph, char32_t code) {
        const int width = utf8::CodePointWidth(code);
        // For man, ZWJ, woman, the man is printed as a wide character, the ZWJ is appended to his
        // cell and sets joinNext_, and the woman is appended too and clears it. The cursor moves
        // only for the first. With no cell printed since the last control sequence, a mark has
        // nothing to join and takes a cell of its own.
        if ((width == 0 || joinNext_) && last_ >= 0) {
            cells_[last_].glyph += glyph;
            joinNext_ = code == 0x200D;
            return;
        }
        joinNext_ = false;
        // The wrap waits until another character is printed. Filling the bottom right cell is
        // therefore allowed, and only a character after it would scroll.
        if (wrap_) {
            ASSERT_LT(y_ + 1, height_) << "wrap on the last row scrolls";
            x_ = 0;
            ++y_;
            wrap_ = false;
        }
        ASSERT_TRUE(width < 2 || x_ + 1 < width_) << "wide character on the last column";
        const int at = y_ * width_ + x_;
        // An empty glyph marks the second half of a wide character, so writing here destroys the
        // first half to the left. This has to be tested before the cell is overwritten below.
        if (cells_[at].glyph.empty() && x_ > 0)
            cells_[at - 1].glyph = " ";
        // The first cell beyond those being written. If it is a second half, its first half is
        // about to be overwritten: a narrow character at column 3, over a wide one in 3 and 4,
        // blanks column 4. The width test keeps the look-ahead from reaching into the next row.
        const int after = at + (width == 2 ? 2 : 1);
        if (x_ + (width == 2 ? 2 : 1) < width_ && cells_[after].glyph.empty())
            cells_[after].glyph = " ";
        cells_[at] = {glyph, rendition_};
        last_ = at;
        if (width == 2)
            cells_[at + 1] = {"", rendition_};
        const int step = width == 2 ? 2 : 1;
        // After the last column the cursor stays on it and only the wrap is noted, so X() never
        // reports a column outside the screen.
        if (x_ + step == width_) {
            wrap_ = true;
            x_ = width_ - 1;
        } else {
            x_ += step;
        }
    }

    void Csi(const std::string& sequence) {
        const char final = sequence.back();
        // Drops ESC, '[' and the final byte: the eight bytes of ESC[13;41H leave "13;41".
        const std::string body = sequence.substr(2, sequence.size() - 3);
        std::vector<int> numbers;
        // Sequences starting with '?' are compared as text below and need no numbers.
        if (!body.empty() && body[0] != '?') {
            size_t k = 0;
            // The bound includes body.size() so that an empty parameter after a last semicolon is
            // read too, as 0. For "13;41" the loop reads 13 at k = 0 and 41 at k = 3, and then
            // stops with k = 6.
            while (k <= body.size()) {
                size_t semicolon = body.find(';', k);
                if (semicolon == std::string::npos)
                    semicolon = body.size();
                numbers.push_back(std::atoi(body.substr(k, semicolon - k).c_str()));
                k = semicolon + 1;
            }
        }
        // A missing parameter and a 0 both give the default, so a bare ESC[H goes to row 1, column
        // 1.
        auto number = [&](size_t index, int otherwise) {
            return index < numbers.size() && numbers[index] ? numbers[index] : otherwise;
        };
        // Every sequence, even a colour change, cancels a waiting wrap and ends joining. A
        // renderer that filled a row, changed colour and counted on the wrap would overwrite the
        // last column here, so it must position the cursor itself.
        wrap_ = false;
        last_ = -1;
        joinNext_ = false;
        switch (final) {
        case 'H':
            y_ = number(0, 1) - 1;
            x_ = number(1, 1) - 1;
            ASSERT_TRUE(x_ >= 0 && x_ < width_ && y_ >= 0 && y_ < height_) << sequence.substr(1);
            break;
        // Relative moves aren't clamped to the edge as a terminal would do it; leaving the screen
        // is a failure, since it means the renderer has lost track of the column.
        case 'C':
            x_ += number(0, 1);
            ASSERT_LT(x_, width_);
            break;
        case 'D':
            x_ -= number(0, 1);
            ASSERT_GE(x_, 0);
            break;
        // Only the full clear is accepted. It fills the cells with the current rendition, so the
        // colour set before the clear matters, and it leaves the cursor where it was.
        case 'J':
            ASSERT_EQ("2", body);
            for (EmulatedCell& cell : cells_)
                cell = {" ", rendition_};
            break;
        // The sequence replaces the old rendition as a whole instead of adding to it. That works
        // because the renderer's renditions start with a 0, which resets what came before, and it
        // lets cells be compared with AttributeSequence as plain text.
        case 'm': rendition_ = sequence; break;
        case 'l':
        case 'h':
            ASSERT_EQ("?25", body);
            visible_ = final == 'h';
            break;
        case 'q':
            // The space before the q is part of the cursor shape sequence; atoi stops at it, so "2
            // " gives 2.
            ASSERT_EQ(' ', body.back());
            shape_ = std::atoi(body.c_str());
            break;
        default: FAIL() << "unexpected sequence " << sequence.substr(1);
        }
    }

    int width_;
    int height_;
    std::vector<EmulatedCell> cells_;
    int x_ = 0;
    int y_ = 0;
    // Set while the cursor rests on the last column after a character was printed there.
    bool wrap_ = false;
    int last_ = -1;          // the cell printed last, for marks that join it
    bool joinNext_ = false;  // after a ZWJ
    bool visible_ = true;
    int shape_ = 0;
    std::string rendition_ = "\x1b[0m";
};

// The grid a caller hands to the renderer, starting as blanks in attribute 0x07. The tests change
// it in place between draws, as a program would.
struct Screen {
    int width;
    int height;
    std::vector<Cell> cells;
    CursorState cursor;

    Screen(int w, int h) : width(w), height(h), cells(static_cast<size_t>(w) * h, Cell{' ', 0x07}) {}
    Cell& At(int x, int y) { return cells[static_cast<size_t>(y) * width + x]; }
};

// Swaps foreground and background, the two halves of the low byte, and keeps the high byte: 0x1E
// becomes 0xE1.
uint16_t Reverse(uint16_t attribute) {
    return static_cast<uint16_t>((attribute & 0xFF00) | ((attribute & 0x0F) << 4) | ((attribute & 0xF0) >> 4));
}

// Works out from the grid alone what each cell should look like and compares that with the
// emulator. The grid may hold broken wide characters, so the expectation is adjusted on a copy of
// the cell, while the neighbours are read from the untouched grid.
void ExpectShows(const Emulator& emulator, Screen& screen, const Renderer& renderer, const Glyphs& glyphs) {
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x) {
            Cell cell = screen.At(x, y);
            // Half a wide character shows as a blank.
            if (cell.character == CellWideTail && (x == 0 || CellWidth(screen.At(x - 1, y).character) != 2))
                cell.character = ' ';
            // The opposite half: a wide character needs its second cell directly to the right,
            // which the last column can't offer.
            if (cell.character != CellWideTail && CellWidth(cell.character) == 2 &&
                (x + 1 == screen.width || screen.At(x + 1, y).character != CellWideTail))
                cell.character = ' ';
            // What is still a tail here has its first half beside it. The glyph must be empty, and
            // the colour is left to the first half's comparison.
            if (cell.character == CellWideTail) {
                ASSERT_EQ("", emulator.Glyph(x, y)) << x << "," << y;
                continue;
            }
            std::string expected = glyphs.CellText(cell.character);
            if (glyphs.Marked(cell.character) && CellWidth(cell.character) == 2)
                expected += " ";
            ASSERT_EQ(expected, emulator.Glyph(x, y)) << x << "," << y;
            // Cells that Glyphs marks are shown with their colours swapped.
            const uint16_t shown = glyphs.Marked(cell.character) ? Reverse(cell.attribute) : cell.attribute;
            ASSERT_EQ(renderer.AttributeSequence(shown), emulator.Rendition(x, y)) << x << "," << y;
        }
    EXPECT_EQ(screen.cursor.visible, emulator.Visible());
    // While the cursor is hidden its place and shape can't be seen, so the renderer is free to
    // leave them anywhere. When it is visible, sizes above 50 are shape 2, a steady block, and the
    // others shape 4, a steady underline.
    if (screen.cursor.visible) {
        EXPECT_EQ(screen.cursor.x, emulator.X());
        EXPECT_EQ(screen.cursor.y, emulator.Y());
        EXPECT_EQ(screen.cursor.size > 50 ? 2 : 4, emulator.Shape());
    }
}

// One renderer and one emulator live through all 200 frames, so a wrong belief about what is on
// the screen shows up in a later frame even if the current one looks right.
TEST(Renderer, RandomFramesArriveExactly) {
    const Glyphs glyphs(437);
    const int w = 17;
    const int h = 6;
    Renderer renderer(glyphs, w, h, 0x07);
    Emulator emulator(w, h);
    Screen screen(w, h);
    // The fixed seed makes each run draw the same frames, so the frame number in a failure is
    // enough to find it again.
    std::mt19937 random(7);
    const uint16_t attributes[] = {0x07,
                                   0x70,
                                   0xF0,
                                   0x1E,
                                   0x4F,
                                   StyledAttribute(0x07, 4, false),
                                   StyledAttribute(0x07, 13, true),
                                   StyledAttribute(0x07, -1, true)};
    int wide = 0;
    int cluster = 0;
    // Every kind of cell: ASCII and controls, bytes that are not UTF-8,
    // Latin and C1 code points, wide characters (their second cell written
    // with them, or broken by a later write), marks standing alone, and
    // clusters of several code points.
    const char32_t wideCell = CellForCharacter("\xe6\x97\xa5", wide);
    const char32_t clusterCell = CellForCharacter("e\xcc\x81", cluster);
    const char32_t emojiCell = CellForCharacter("\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9", wide);
    const char32_t kinds[] = {U'a', U'\u00e9', U'\u0085', U'\u0301', clusterCell, U'\u2591'};
    for (int frame = 0; frame < 200; ++frame) {
        SCOPED_TRACE(frame);
        // Every tenth frame, starting with the first, makes 17 * 6 = 102 random writes; the others
        // make 0 to 11, so some frames change nothing but perhaps the cursor.
        const int changes = frame % 10 == 0 ? w * h : static_cast<int>(random() % 12);
        for (int k = 0; k < changes; ++k) {
            const int x = static_cast<int>(random() % w);
            Cell& cell = screen.At(x, static_cast<int>(random() % h));
            const uint32_t pick = random() % 16;
            // Of 16 picks, 6 give ASCII including the control codes, 2 a byte from 0x80 to 0xFF
            // that isn't UTF-8, 4 one of the kinds above, 2 the wide character and 2 the emoji
            // cluster.
            cell.character = pick < 6    ? static_cast<char32_t>(random() % 128)
                             : pick < 8  ? utf8::InvalidBase + 0x80 + random() % 128
                             : pick < 12 ? kinds[random() % 6]
                             : pick < 14 ? wideCell
                                         : emojiCell;
            cell.attribute = attributes[random() % 8];
            // Three times in four a wide character gets its second cell, if the row has room. The
            // rest stay as lone halves, and later writes can split the complete ones.
            if (pick >= 12 && random() % 4 != 0 && x + 1 < w)
                (&cell)[1] = {CellWideTail, cell.attribute};
        }
        screen.cursor = {static_cast<int>(random() % w), static_cast<int>(random() % h), random() % 2 ? 100 : 25,
                         random() % 4 != 0};
        std::string out;
        renderer.Render(screen.cells, screen.cursor, out);
        emulator.Play(out);
        ASSERT_NO_FATAL_FAILURE(ExpectShows(emulator, screen, renderer, glyphs));
    }
}

TEST(Renderer, SendsOnlyWhatChanged) {
    const Glyphs glyphs(437);
    Renderer renderer(glyphs, 80, 25, 0x07);
    Screen screen(80, 25);
    // The letters shift by one in each row, so neighbouring cells differ both across and down. The
    // bottom row stays blank.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 80; ++x)
            screen.At(x, y).character = static_cast<char>('a' + (x + y) % 26);
    std::string first;
    renderer.Render(screen.cells, screen.cursor, first);
    EXPECT_GT(first.size(), 80u * 24);

    std::string again;
    renderer.Render(screen.cells, screen.cursor, again);
    EXPECT_EQ("", again) << "an identical draw sends nothing";

    screen.At(40, 12).character = 'Z';
    std::string one;
    renderer.Render(screen.cells, screen.cursor, one);
    // The limit leaves room for positioning, the one character and the cursor's way back, but not
    // for redrawing the row. Cell 40,12 is row 13, column 41 in the sequence, which counts from 1.
    EXPECT_LE(one.size(), 40u) << one.substr(1);
    EXPECT_NE(std::string::npos, one.find("\x1b[13;41HZ"));

    screen.cursor.x = 5;
    std::string moved;
    renderer.Render(screen.cells, screen.cursor, moved);
    // The draw before put the cursor back at column 0, so five columns to the right is all that is
    // needed.
    EXPECT_EQ("\x1b[5C", moved) << "a cursor move alone is one short sequence";

    screen.At(10, 3).attribute = 0x70;
    std::string colour;
    renderer.Render(screen.cells, screen.cursor, colour);
    EXPECT_NE(std::string::npos, colour.find("\x1b[0;7m"));
    EXPECT_LE(colour.size(), 50u);
}

// Lays out a highlighted line of code: "int" in columns 0 to 2, the number in column 8 and the
// comment in columns 11 to 14, with normal text between them.
TEST(Renderer, StylesAreSentOnlyWhereTheAttributeChanges) {
    const Glyphs glyphs(437);
    Renderer renderer(glyphs, 20, 2, 0x07);
    Screen screen(20, 2);
    const std::string text = "int x = 1; // c";
    for (size_t i = 0; i < text.size(); ++i)
        screen.At(static_cast<int>(i), 0).character = static_cast<unsigned char>(text[i]);
    const uint16_t type = StyledAttribute(0x07, 4, false);
    const uint16_t number = StyledAttribute(0x07, 1, false);
    const uint16_t comment = StyledAttribute(0x07, 6, false);
    for (int x = 0; x < 3; ++x)
        screen.At(x, 0).attribute = type;
    screen.At(8, 0).attribute = number;
    for (int x = 11; x < 15; ++x)
        screen.At(x, 0).attribute = comment;
    std::string out;
    renderer.Render(screen.cells, screen.cursor, out);
    EXPECT_NE(std::string::npos, out.find("\x1b[0;34mint")) << out;
    // The normal text after the number needs a rendition of its own, or "; " would come out red.
    EXPECT_NE(std::string::npos, out.find("\x1b[0;31m1\x1b[0m; \x1b[0;36m// c")) << out;
    // One rendition for each change of attribute: the clear, then type,
    // normal, number, normal, comment.
    size_t renditions = 0;
    // Renditions are recognised by their leading 0. Cursor positions count from 1 and so aren't
    // counted by mistake.
    for (size_t at = out.find("\x1b[0"); at != std::string::npos; at = out.find("\x1b[0", at + 1))
        ++renditions;
    EXPECT_EQ(6u, renditions) << out;

    // The same style again sends nothing; a new one only its own run.
    std::string again;
    renderer.Render(screen.cells, screen.cursor, again);
    EXPECT_EQ("", again);
    for (int x = 0; x < 3; ++x)
        screen.At(x, 0).attribute = StyledAttribute(0x07, 5, false);
    std::string changed;
    renderer.Render(screen.cells, screen.cursor, changed);
    // Only the three cells of "int" differ now, so the red of the number must not appear again.
    EXPECT_NE(std::string::npos, changed.find("\x1b[0;35mint")) << changed;
    EXPECT_EQ(std::string::npos, changed.find("\x1b[0;31m")) << changed;
}

TEST(Renderer, AttributesOfTheThreeKindsAndTheColours) {
    struct Case {
        uint16_t normal;
        uint16_t attribute;
        const char* sequence;
    };
    // Console colours have blue as 1 and red as 4, the terminal's numbers the reverse. In 0x1E the
    // foreground E is bright red plus green, 90 + 3 = 93, and the background 1 is blue, 44. Style
    // colours are already in the terminal's order: 1 is 31, and 12 is 8 + 4, so 94. A style colour
    // of -1 keeps the foreground and adds only bold.
    static const Case cases[] = {
        {0x07, 0x07, "\x1b[0m"},         // normal: the terminal's own colours
        {0x07, 0x70, "\x1b[0;7m"},       // block: reverse video
        {0x07, 0xF0, "\x1b[0;30;103m"},  // highlight
        {0x1F, 0x1F, "\x1b[0m"},
        {0x1F, 0xF1, "\x1b[0;7m"},      // with normal 0x1F the block and the highlight are one
        {0x07, 0x1E, "\x1b[0;93;44m"},  // yellow on blue
        {0x07, 0x4C, "\x1b[0;91;41m"},  // bright red on red
        {0x07, 0x02, "\x1b[0;32;40m"},
        // Text styles over the normal attribute: the foreground (and bold)
        // alone, on the terminal's own background.
        {0x07, StyledAttribute(0x07, 1, false), "\x1b[0;31m"},
        {0x07, StyledAttribute(0x07, 12, false), "\x1b[0;94m"},
        {0x07, StyledAttribute(0x07, -1, true), "\x1b[0;1m"},
        {0x07, StyledAttribute(0x07, 6, true), "\x1b[0;1;36m"},
        {0x1F, StyledAttribute(0x1F, 2, false), "\x1b[0;32m"},
        // The block and the highlight win over a style.
        {0x07, StyledAttribute(0x70, 1, true), "\x1b[0;7m"},
        {0x07, StyledAttribute(0xF0, 2, false), "\x1b[0;30;103m"},
    };
    const Glyphs glyphs(437);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        // The normal attribute is fixed at construction, and the same attribute can mean different
        // things under another one, so each case gets its own renderer.
        Renderer renderer(glyphs, 10, 2, c.normal);
        EXPECT_EQ(c.sequence, renderer.AttributeSequence(c.attribute));
    }
}

TEST(Renderer, InvalidateRedrawsEverything) {
    const Glyphs glyphs(437);
    Renderer renderer(glyphs, 5, 2, 0x07);
    Screen screen(5, 2);
    screen.At(1, 1).character = 'q';
    std::string out;
    renderer.Render(screen.cells, screen.cursor, out);
    // Without this call the second draw of an unchanged screen would send nothing. Afterwards the
    // renderer must assume that nothing it sent is still there, so it clears and draws again.
    renderer.Invalidate();
    std::string again;
    renderer.Render(screen.cells, screen.cursor, again);
    EXPECT_NE(std::string::npos, again.find("\x1b[2J"));
    EXPECT_NE(std::string::npos, again.find('q'));
}

}  // namespace
