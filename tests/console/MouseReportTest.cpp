// SGR mouse reports through the key decoder, and the click counter.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "console/Glyphs.h"
#include "console/KeyDecoder.h"
#include "console/MouseReport.h"

namespace {

// Joins the records through their stream operator and ends each with "; ". Two records therefore
// give two terminators, and no record at all gives the empty string, which a dropped report can be
// compared with.
std::string Describe(const std::vector<InputRecord>& records) {
    std::ostringstream out;
    for (const InputRecord& record : records)
        out << record << "; ";
    return out.str();
}

// Feeds the reads one after another, then lets the escape delay pass.
std::string Decode(const std::vector<std::string>& reads) {
    // The glyph table is built once and shared by the calls, but the decoder is new for each call,
    // so bytes left over from one case can't reach the next.
    static const Glyphs glyphs(437);
    KeyDecoder decoder(glyphs);
    std::vector<InputRecord> out;
    for (const std::string& read : reads)
        decoder.Feed(read, out);
    // The timeout comes only after the last read. An ESC at the end of an earlier read is thus
    // still waiting when the next read arrives.
    if (decoder.Pending())
        decoder.Timeout(out);
    return Describe(out);
}

TEST(MouseReport, EveryFormOfReport) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* records;
    };
    // The first number is a sum: the low two bits are the button, 4 is Shift, 8 Alt, 16 Ctrl, 32
    // motion and 64 the wheel. So 60 is 32+16+8+4 with button 0, a left drag with state
    // 010+008+002 = 01A, and 69 is 64+4+1, the wheel down with Shift. Columns and rows count from
    // 1 in the report and from 0 in the record.
    static const Case cases[] = {
        {"left press", "\x1b[<0;1;1M", "mouse press 0 at 0,0 state=000; "},
        {"middle press", "\x1b[<1;10;5M", "mouse press 1 at 9,4 state=000; "},
        {"right press", "\x1b[<2;80;25M", "mouse press 2 at 79,24 state=000; "},
        {"left release", "\x1b[<0;3;4m", "mouse release 0 at 2,3 state=000; "},
        {"drag with the left button", "\x1b[<32;7;2M", "mouse drag 0 at 6,1 state=000; "},
        {"drag with the right button", "\x1b[<34;7;2M", "mouse drag 2 at 6,1 state=000; "},
        {"wheel up and down", "\x1b[<64;5;5M\x1b[<65;5;5M",
         "mouse wheel-up 0 at 4,4 state=000; mouse wheel-down 0 at 4,4 state=000; "},
        {"wheel sideways", "\x1b[<66;1;1M\x1b[<67;1;1M",
         "mouse wheel-left 0 at 0,0 state=000; mouse wheel-right 0 at 0,0 state=000; "},
        {"shift", "\x1b[<4;2;2M", "mouse press 0 at 1,1 state=010; "},
        {"alt", "\x1b[<8;2;2M", "mouse press 0 at 1,1 state=002; "},
        {"ctrl", "\x1b[<16;2;2M", "mouse press 0 at 1,1 state=008; "},
        {"all three on a drag", "\x1b[<60;2;2M", "mouse drag 0 at 1,1 state=01A; "},
        {"shift with the wheel", "\x1b[<69;2;2M", "mouse wheel-down 0 at 1,1 state=010; "},
        {"ESC before the report is Alt", "\x1b\x1b[<0;2;2M", "mouse press 0 at 1,1 state=002; "},
        {"wide screens", "\x1b[<0;300;200M", "mouse press 0 at 299,199 state=000; "},
        {"between keys", "a\x1b[<0;2;3Mb",
         "key vk=41 ch=61 state=000; mouse press 0 at 1,2 state=000; key vk=42 ch=62 state=000; "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.records, Decode({c.bytes}));
    }
}

TEST(MouseReport, MalformedReportsAreDroppedWhole) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Limits are tested one step outside: 65536 is one too large, and 000001 has an acceptable
    // value but one digit too many. 35 is 32+3, motion where the button bits say that none is
    // held. In the X10 form the three bytes after the M belong to the report and must vanish with
    // it.
    static const Case cases[] = {
        {"two numbers", "\x1b[<0;5M"},
        {"four numbers", "\x1b[<0;5;5;5M"},
        {"empty number", "\x1b[<0;;5M"},
        {"column 0", "\x1b[<0;0;5M"},
        {"row 0", "\x1b[<0;5;0M"},
        {"beyond 65535", "\x1b[<0;65536;5M"},
        {"six digits", "\x1b[<0;000001;5M"},
        {"sub-parameter", "\x1b[<0:1;5;5M"},
        {"motion without a button", "\x1b[<35;5;5M"},
        {"extra buttons", "\x1b[<128;5;5M"},
        {"wheel release", "\x1b[<64;5;5m"},
        {"other final", "\x1b[<0;5;5u"},
        {"no parameters", "\x1b[<M"},
        {"over-long", "\x1b[<0;5;" + std::string(300, '5') + "M"},
        {"old urxvt form", "\x1b[32;5;5M"},
        {"old X10 form", std::string("\x1b[M") + " %%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The x shows where decoding resumes. A report given up too early would leak its remaining
        // bytes as keys before the x, and one that swallowed too much would lose the x.
        EXPECT_EQ("key vk=58 ch=78 state=000; ", Decode({c.bytes + "x"}));
    }
    // No final byte ever comes, so the record list is still empty after the timeout: the partial
    // report isn't turned into keys.
    EXPECT_EQ("", Decode({"\x1b[<0;5"})) << "cut off by the escape delay";
}

TEST(MouseReport, SplitAcrossReads) {
    const std::string report = "\x1b[<32;12;7M";
    // Every split point gives the same single record, and nothing is
    // pending in between.
    for (size_t cut = 1; cut < report.size(); ++cut) {
        // The first cut leaves a lone ESC in the first read, which must not be taken for the
        // Escape key; later cuts fall inside the numbers and just before the final M.
        SCOPED_TRACE(cut);
        EXPECT_EQ("mouse drag 0 at 11,6 state=000; ", Decode({report.substr(0, cut), report.substr(cut)}));
    }
    // The first read holds one whole report and the start of another, so completing the first must
    // not discard the bytes that follow it.
    EXPECT_EQ("mouse press 0 at 0,0 state=000; mouse release 0 at 0,0 state=000; ",
              Decode({"\x1b[<0;1;1M\x1b[<0", ";1;1m"}));
}

TEST(MouseReport, InsideAPasteItIsText) {
    static const Glyphs glyphs(437);
    KeyDecoder decoder(glyphs);
    std::vector<InputRecord> out;
    // The 200~ and 201~ sequences bracket the paste and are not part of its text. The report
    // between them stays as raw bytes, while the one after the closing bracket is decoded again.
    decoder.Feed("\x1b[200~a\x1b[<0;1;1Mb\x1b[201~\x1b[<0;2;1M", out);
    ASSERT_EQ(2u, out.size());
    EXPECT_EQ(InputKind::Paste, out[0].kind);
    EXPECT_EQ("a\x1b[<0;1;1Mb", out[0].text);
    EXPECT_EQ(InputKind::Mouse, out[1].kind);
}

TEST(MouseReport, ClickCounter) {
    auto press = [](int x, int y, uint64_t ms, MouseButton button = MouseButton::Left) {
        MouseEvent event;
        event.x = x;
        event.y = y;
        event.milliseconds = ms;
        event.button = button;
        return event;
    };
    struct Case {
        const char* name;
        std::vector<MouseEvent> presses;
        std::vector<int> counts;
    };
    // The limit is 500 ms, inclusive: 1000 to 1500 still counts as a double click, 1501 doesn't.
    // The count runs 1, 2, 3 and starts over, so the fourth press gives 1 although it comes only
    // 100 ms after the third. A time of 0 means unknown and never extends a run, and an earlier
    // time starts a new one.
    const Case cases[] = {
        {"single, double, triple, then again",
         {press(1, 1, 1000), press(1, 1, 1200), press(1, 1, 1400), press(1, 1, 1500)},
         {1, 2, 3, 1}},
        {"too slow", {press(1, 1, 1000), press(1, 1, 1501)}, {1, 1}},
        {"just in time", {press(1, 1, 1000), press(1, 1, 1500)}, {1, 2}},
        {"another cell", {press(1, 1, 1000), press(2, 1, 1100), press(2, 2, 1200)}, {1, 1, 1}},
        {"another button", {press(1, 1, 1000), press(1, 1, 1100, MouseButton::Right)}, {1, 1}},
        {"no time known", {press(1, 1, 0), press(1, 1, 0)}, {1, 1}},
        {"clock going back", {press(1, 1, 1000), press(1, 1, 900)}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClickCounter counter;
        std::vector<int> counts;
        for (const MouseEvent& event : c.presses)
            counts.push_back(counter.Press(event));
        EXPECT_EQ(c.counts, counts);
    }
    ClickCounter counter;
    counter.Press(press(1, 1, 1000));
    counter.Reset();
    // This press is 100 ms after the last one in the same cell and would count as 2 if Reset
    // hadn't forgotten it.
    EXPECT_EQ(1, counter.Press(press(1, 1, 1100)));
}

}  // namespace
