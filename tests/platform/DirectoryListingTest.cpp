/*
 * Checks directory listings against a small tree built afresh for each fixture test: the order of
 * entries, the text filter, links and the report of a missing directory. The fixture makes the
 * tree in SetUp and hands its name, ending in "/", to ListDirectory; Names then reduces the result
 * to strings that compare in one step. Parent directories are checked apart from the tree, on
 * fixed paths and the real root.
 */
#include "platform/DirectoryListing.h"

#include "support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Names(const std::vector<DirectoryEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& entry : entries)
        names.push_back(entry.name);
    return names;
}

class DirectoryListingTest : public ::testing::Test, public ScratchDirectory {
protected:
    DirectoryListingTest() : ScratchDirectory("k-listing") {}
    void SetUp() override {
        fs::create_directories(root_ / "zeta");
        fs::create_directories(root_ / "alpha");
        for (const char* name : {"b.txt", "A.TXT", "notes.md", "c.Txt", "Makefile"})
            std::ofstream(root_ / name) << "x";
        named_ = root_.string() + "/";
    }

    // The base class is constructed before the members, so dir_ is ready to be copied here.
    const fs::path root_ = dir_;
    std::string named_;  // the directory's name with a trailing "/"
};

TEST_F(DirectoryListingTest, DirectoriesFirstThenFilesEachSorted) {
    auto listing = ListDirectory(named_, ListingFilter::All);
    ASSERT_TRUE(listing.has_value());
    // Upper case sorts before lower case, as in byte order: "Makefile" stands ahead of "b.txt".
    // "../" leads the directories.
    EXPECT_EQ(Names(*listing),
              (std::vector<std::string>{"../", "alpha/", "zeta/", "A.TXT", "Makefile", "b.txt", "c.Txt", "notes.md"}));
    EXPECT_TRUE((*listing)[1].isDirectory);
    EXPECT_FALSE((*listing)[3].isDirectory);
}

TEST_F(DirectoryListingTest, TextFilterMatchesWithoutRegardToCaseAndKeepsDirectories) {
    auto listing = ListDirectory(named_, ListingFilter::Text);
    ASSERT_TRUE(listing.has_value());
    // Both "A.TXT" and "c.Txt" pass, while "notes.md" and "Makefile" drop out.
    EXPECT_EQ(Names(*listing), (std::vector<std::string>{"../", "alpha/", "zeta/", "A.TXT", "b.txt", "c.Txt"}));
}

TEST_F(DirectoryListingTest, UnreadableDirectoryIsReportedNotThrown) {
    std::string error;
    EXPECT_FALSE(ListDirectory(named_ + "missing/", ListingFilter::All, &error).has_value());
    EXPECT_EQ(error, "No such file or directory");
}

TEST_F(DirectoryListingTest, ALinkIsListedAsWhatItLeadsTo) {
    fs::create_directory_symlink(root_ / "alpha", root_ / "to-alpha");
    fs::create_symlink(root_ / "b.txt", root_ / "to-b.txt");
    // The target "gone" is never made. Such a link is still listed, as a file without "/", whereas
    // the link to "alpha" sorts among the directories.
    fs::create_symlink(root_ / "gone", root_ / "dangling.txt");
    auto listing = ListDirectory(named_, ListingFilter::Text);
    ASSERT_TRUE(listing.has_value());
    EXPECT_EQ(Names(*listing), (std::vector<std::string>{"../", "alpha/", "to-alpha/", "zeta/", "A.TXT", "b.txt",
                                                         "c.Txt", "dangling.txt", "to-b.txt"}));
}

TEST(ParentDirectoryTest, Cases) {
    struct Case {
        const char* directory;
        const char* parent;
    };
    // The root is its own parent, so going up from it stays there.
    static const Case cases[] = {{"/a/b/", "/a/"}, {"/a/", "/"}, {"/", "/"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.directory);
        EXPECT_EQ(ParentDirectory(c.directory), c.parent);
    }
    auto root = ListDirectory("/", ListingFilter::All);
    ASSERT_TRUE(root.has_value());
    // Calling front on an empty vector is undefined, so the test stops here first.
    ASSERT_FALSE(root->empty());
    EXPECT_NE(root->front().name, "../") << "the root has no parent entry";
}

}  // namespace
