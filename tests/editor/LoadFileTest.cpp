#include "EditorFixture.h"

#include <filesystem>

namespace {

using editortest::EditorTest;

// A directory can be opened for reading on Linux but holds no text: it must
// load like a file that cannot be opened, not stop a session restore.
TEST_F(EditorTest, LoadingADirectoryGivesAnEmptyNamedBuffer) {
    Editor& editor = Start();
    std::filesystem::create_directories(PathOf("folder"));
    int place = editor.LoadFile(PathOf("folder").c_str(), false);
    ASSERT_GT(place, 0);
    const Buffer& text = editor.GetBuffer(place);
    EXPECT_STREQ(text.GetName(), PathOf("folder").c_str());
    EXPECT_EQ(TextOf(text), "");
    EXPECT_FALSE(text.IsModified());
}

}  // namespace
