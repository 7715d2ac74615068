// Listing a folder's files and subfolders by flags and pattern.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dx11tests/list_directory.h"
#include "qxc/testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

// A folder with two files and two subfolders (one holding a file of its own).
class ListDirectoryTest : public ::testing::Test {
protected:
    // export_a is created explicitly because nothing is written into it; export_b comes with its
    // inner file.
    void SetUp() override {
        fs::create_directories(folder_.Path() / "export_a");
        folder_.Write("export_b/inner.txt", "x");
        folder_.Write("scene.json", "{}");
        folder_.Write("notes.txt", "n");
    }
    // The tests append patterns and names directly to this string, so it has to end in a
    // separator.
    std::string folder() const { return folder_.Root(); }

    QXC::Testing::TempFolder folder_;
};

TEST_F(ListDirectoryTest, FlagsChooseFilesDirectoriesOrBoth) {
    struct Case {
        unsigned flags;
        std::vector<std::string> expected;
    };
    // The last case shows that matching entries are still dropped when neither flag is set.
    const Case cases[] = {
        {QXC::kListFiles, {"scene.json", "notes.txt"}},
        {QXC::kListDirectories, {".", "..", "export_a", "export_b"}},
        {QXC::kListFiles | QXC::kListDirectories, {".", "..", "export_a", "export_b", "scene.json", "notes.txt"}},
        {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        std::vector<std::string> names;
        EXPECT_EQ(QXC::ListDirectory(names, c.flags, folder().c_str(), "*"), 1);
        // The order of readdir is unspecified, so the comparison ignores it.
        EXPECT_THAT(names, UnorderedElementsAreArray(c.expected));
    }
}

TEST_F(ListDirectoryTest, NamesAreAppendedBehindTheOnesAlreadyListed) {
    std::vector<std::string> names = {"kept"};
    QXC::ListDirectory(names, QXC::kListFiles, folder().c_str(), "*");
    // An ASSERT, because the lines below index the list and step past its first element, which
    // would be undefined on an empty list.
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "kept");
    EXPECT_THAT(std::vector<std::string>(names.begin() + 1, names.end()), UnorderedElementsAre("scene.json", "notes.txt"));
}

TEST_F(ListDirectoryTest, PatternIsJoinedWithoutASeparatorAndMatchedInItsFolder) {
    std::vector<std::string> names;
    QXC::ListDirectory(names, QXC::kListFiles, folder().c_str(), "*.txt");
    EXPECT_THAT(names, UnorderedElementsAre("notes.txt"));

    names.clear();
    QXC::ListDirectory(names, QXC::kListFiles, (folder() + "export_").c_str(), "b/*");
    EXPECT_THAT(names, UnorderedElementsAre("inner.txt"));

    // Without a pattern the directory itself is the search path: its own entry in its parent.
    names.clear();
    // The last segment, "export_a", becomes the mask and the temporary folder is the one searched,
    // so exactly one name matches.
    QXC::ListDirectory(names, QXC::kListDirectories, (folder() + "export_a").c_str(), nullptr);
    EXPECT_THAT(names, UnorderedElementsAre("export_a"));
    names.clear();
    // This path ends in a separator, which leaves an empty mask and therefore no names.
    QXC::ListDirectory(names, QXC::kListDirectories, folder().c_str(), nullptr);
    EXPECT_TRUE(names.empty());
}

TEST_F(ListDirectoryTest, MissingFolderOrNoMatchLeavesTheListAlone) {
    std::vector<std::string> names = {"kept"};
    // The folder cannot be opened, yet the result is still 1: callers can't tell a missing folder
    // from an empty match by the return value.
    EXPECT_EQ(QXC::ListDirectory(names, QXC::kListFiles | QXC::kListDirectories, (folder() + "missing/").c_str(), "*"), 1);
    EXPECT_EQ(QXC::ListDirectory(names, QXC::kListFiles, folder().c_str(), "*.png"), 1);
    // scene.json is a regular file, so opening it as a folder fails in the same way as a missing
    // one.
    EXPECT_EQ(QXC::ListDirectory(names, QXC::kListFiles, (folder() + "scene.json/").c_str(), "*"), 1);
    EXPECT_EQ(names, std::vector<std::string>{"kept"});
}

} // namespace
