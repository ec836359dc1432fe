// Syntax colours through the real terminal: the colours tmux receives for
// a C file, and, with "Syntax=0" or for a file without a grammar, the very
// bytes k wrote before there were colours (recorded by script(1)).

#include <string>

#include "KRunFixture.h"
#include "syntax/Highlighter.h"

namespace {

const std::string CText = "int main(void) {\n    return 0; /* done */\n}\n";

class SyntaxE2ETest : public KRunFixture {
protected:
    SyntaxE2ETest() : KRunFixture("k-syntax") {}

    // Runs k on `name` (holding CText) under script(1) with the INI text
    // given, until its first screen is drawn; then leaves it. Returns what k
    // wrote to the terminal, without script's own first and last lines and
    // with the file's name taken out (the title carries it). The screen as
    // tmux shows it, attributes included, goes to `screen`.
    std::string Recorded(const std::string& name, const std::string& ini, std::string& screen) {
        Write("k.ini", ini);
        Write(name, CText);
        const std::string log = "out-" + name + ".log";
        std::filesystem::remove(Path("status"));  // of the run before
        Start("-q -f -e -c " + Tmux::Quote(std::string(K_BINARY) + " " + name) + " " + log, "",
              "TOVEK_INI=" + Path("k.ini"), "/usr/bin/script");
        EXPECT_TRUE(tmux_->WaitFor("Alt+H")) << tmux_->Capture();
        EXPECT_TRUE(tmux_->WaitForStable());
        screen = tmux_->Capture(true);
        Leave(false);
        std::string bytes = Read(log);
        const size_t first = bytes.find('\n');
        const size_t last = bytes.rfind("\nScript done");
        if (first == std::string::npos || last == std::string::npos || last < first)
            return bytes;
        bytes = bytes.substr(first + 1, last - first - 1);
        for (size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at))
            bytes.replace(at, name.size(), "NAME");
        return bytes;
    }
};

TEST_F(SyntaxE2ETest, ColoursReachTheTerminalAndSyntaxOffWritesTheBytesOfPlainText) {
    if (!Highlighter::Available())
        GTEST_SKIP() << "built without grammars";
    std::string plainScreen;
    const std::string plain = Recorded("x.t", "", plainScreen);
    ASSERT_NE(plain.find("return 0;"), std::string::npos) << plain;
    EXPECT_EQ(plainScreen.find("\x1b[3"), std::string::npos) << plainScreen;

    std::string offScreen;
    EXPECT_EQ(Recorded("x.c", "[Editor Settings]\nSyntax=0\n", offScreen), plain);
    EXPECT_EQ(offScreen, plainScreen);

    std::string colourScreen;
    const std::string coloured = Recorded("x.c", "", colourScreen);
    EXPECT_NE(coloured, plain);
    EXPECT_NE(colourScreen.find("\x1b[35mreturn"), std::string::npos) << colourScreen;
    EXPECT_NE(colourScreen.find("\x1b[36m/* done */"), std::string::npos) << colourScreen;
    EXPECT_NE(colourScreen.find("\x1b[34mint"), std::string::npos) << colourScreen;
}

TEST_F(SyntaxE2ETest, AParseThatWouldNotFitInMemoryLeavesTheTextPlainAndEditable) {
    if (!Highlighter::Available())
        GTEST_SKIP() << "built without grammars";
    const std::string binary = UnsanitizedBinary();
    if (binary.empty())
        GTEST_SKIP() << NoReleaseBinary;
    // 3 MB of C: the text fits in 60 MB of address space, its tree would not.
    std::string text;
    for (int i = 0; text.size() < (3u << 20); ++i)
        text += "int f" + std::to_string(i) + "(void) { return " + std::to_string(i) + "; /* c */ }\n";
    Write("big.c", text);
    Start("big.c", "ulimit -v 60000; ", "", binary);
    ASSERT_TRUE(tmux_->WaitFor("File too large for highlighting.", 20000)) << tmux_->Capture();
    tmux_->SendLiteral("x");
    ASSERT_TRUE(tmux_->WaitFor("xint f0")) << tmux_->Capture();
    EXPECT_EQ(tmux_->Row(0, true).find("\x1b[3"), std::string::npos) << "plain";
    tmux_->SendKeys({"M-w"});
    ASSERT_TRUE(tmux_->WaitFor("Write successful.")) << tmux_->Capture();
    EXPECT_EQ(Read("big.c"), "x" + text);
    Leave(false);

    // The same text read into a small coloured one.
    std::filesystem::remove(Path("status"));
    Write("small.c", "int small;\n");
    StartAndWait("small.c", "ulimit -v 60000; ", "", binary);
    EXPECT_NE(tmux_->Row(0, true).find("\x1b[34mint"), std::string::npos) << tmux_->Row(0, true);
    tmux_->SendKeys({"M-r"});
    ASSERT_TRUE(tmux_->WaitFor("File to read: ")) << tmux_->Capture();
    tmux_->SendLiteral("big.c");
    tmux_->SendKeys({"Enter"});
    ASSERT_TRUE(tmux_->WaitFor("File too large for highlighting.", 20000)) << tmux_->Capture();
    tmux_->SendKeys({"M-w"});
    ASSERT_TRUE(tmux_->WaitFor("Write successful.")) << tmux_->Capture();
    EXPECT_EQ(Read("small.c"), "x" + text + "int small;\n");
    Leave(false);
}

}  // namespace
