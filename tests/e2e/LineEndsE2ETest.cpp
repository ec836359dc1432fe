// Files opened and saved through the real program come back byte for byte,
// whatever their line ends; one character typed changes exactly that byte.
#include <string>

#include "JourneyFixture.h"
#include "support/LineEndCorpus.h"

namespace journey {
namespace {

class LineEndsE2ETest : public JourneyTest, public ::testing::WithParamInterface<size_t> {
protected:
    corpus::File File() const { return corpus::LineEndFiles().at(GetParam()); }
};

TEST_P(LineEndsE2ETest, OpenedAndSavedTheFileIsUnchanged) {
    const corpus::File file = File();
    Write("f.txt", file.bytes);

    // Opened, the text counts as unmodified: Alt+X leaves without a question.
    Start("f.txt");
    EXPECT_EQ(Exit(), 0);

    Start("f.txt");
    Keys({"M-w"});
    ASSERT_TRUE(Says("Write successful."));
    EXPECT_TRUE(Read("f.txt") == file.bytes) << "the file changed on a save without an edit";

    // One character at the start of the middle line.
    Keys({"M-v"});
    ASSERT_TRUE(Says(version_));
    unsigned line = 0;
    const size_t at = corpus::MiddleLineStart(file.bytes, line);
    Keys({"M-g"});
    ASSERT_TRUE(Shows("Go to line: "));
    Type(std::to_string(line + 1));
    Keys({"Enter"});
    ASSERT_TRUE(At(static_cast<int>(line) + 1, 1));
    Type("Z");
    ASSERT_TRUE(At(static_cast<int>(line) + 1, 2));
    Keys({"M-w"});
    ASSERT_TRUE(Says("Write successful."));
    std::string expected = file.bytes;
    expected.insert(at, "Z");
    EXPECT_TRUE(Read("f.txt") == expected) << "more changed than the one character typed";
    EXPECT_EQ(Exit(), 0);
}

std::string CaseName(const ::testing::TestParamInfo<size_t>& info) {
    std::string name;
    for (const char* c = corpus::LineEndFiles().at(info.param).name; *c != 0; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, LineEndsE2ETest, ::testing::Range<size_t>(0, corpus::LineEndFiles().size()), CaseName);

}  // namespace
}  // namespace journey
