/*
 * Exercises file lookup and access against real files in a temporary folder. The fixture points
 * the static search roots at the folder's w directory, and tests add data paths on top of it. A
 * name is tried in the data paths from the last added to the first, then in the working directory.
 * AssetFile loads its data into memory on construction, whereas a File for reading only resolves
 * its name there and needs Open. The roots and the platform object are process-wide, so the
 * fixture resets them around its tests.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "qxc/file.h"
#include "qxc/folder_listing.h"
#include "qxc/io_exception.h"
#include "qxc/os_impl.h"
#include "qxc/testing/temp_folder.h"

using QXC::Testing::TempFolder;

namespace {

using QXC::AssetFile;
using QXC::File;

namespace fs = std::filesystem;

// Lays a working directory w/ with its files, sets the roots and a platform object for logs.
class QxcFile : public ::testing::Test {
protected:
    void SetUp() override {
        QXC::g_os = QXC::OSImpl::Create("");
        // Clearing also empties the working directory, so it has to come before the new one is
        // set.
        File::ClearDataPaths();
        File::SetWorkingDirectory(dir_.Root() + "w");
    }
    void TearDown() override {
        File::ClearDataPaths();
        QXC::OS::Release(&QXC::g_os);
    }

    // Returns the text without the closing zero that GetContents appends. A missing file yields an
    // empty string, which has no such zero to strip.
    std::string Read(const std::string& name) {
        AssetFile file(name, true);
        const std::string contents = file.GetContents();
        return contents.empty() ? std::string() : contents.substr(0, contents.size() - 1);
    }

    TempFolder dir_;
};

TEST_F(QxcFile, RootsKeepATrailingSlash) {
    struct Case { const char* in; const char* stored; };
    // A slash is added only where the text is not empty and does not end in one. A backslash does
    // not count, so the last case gains a slash after it.
    const Case cases[] = {{"wp", "wp/"}, {"wp/", "wp/"}, {"", ""}, {"wp\\", "wp\\/"}};
    for (const Case& c : cases) {
        File::SetWritePath(c.in);
        EXPECT_EQ(File::GetWritePath(), c.stored) << c.in;
    }
    File::AddDataPath("a");
    File::AddDataPath("b/");
    EXPECT_EQ(File::GetDataPathCount(), 2);
    // An entry is kept relative and comes back joined to the working directory.
    EXPECT_EQ(File::GetDataPath(1), dir_.Root() + "w/b/");
}

TEST_F(QxcFile, SearchTriesDataPathsFromTheLastThenTheWorkingDirectory) {
    File::AddDataPath("a");
    File::AddDataPath("b");
    struct Case { const char* name; std::vector<std::string> present; const char* expected; };
    const Case cases[] = {
        {"all present: b wins", {"w/b/x.txt", "w/a/x.txt", "w/x.txt"}, "w/b/x.txt"},
        {"a before the root", {"w/a/x.txt", "w/x.txt"}, "w/a/x.txt"},
        {"root last", {"w/x.txt"}, "w/x.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from an empty w, so files of the previous case cannot win the search.
        fs::remove_all(dir_.Path() / "w");
        for (const std::string& p : c.present) {
            // Each file contains its own path, so the text read tells which one was found.
            dir_.Write(p, p);
        }
        EXPECT_EQ(Read("x.txt"), c.expected);
    }
}

TEST_F(QxcFile, WithoutDataPathsOnlyTheWorkingDirectoryIsTried) {
    dir_.Write("w/x.txt", "root");
    EXPECT_EQ(Read("x.txt"), "root");
    EXPECT_TRUE(File::Exists("x.txt"));
    EXPECT_FALSE(File::Exists("y.txt"));
}

TEST_F(QxcFile, EmptyEntrySearchesEntryZero) {
    File::AddDataPath("a");
    File::AddDataPath("");
    dir_.Write("w/a/x.txt", "from a");
    dir_.Write("w/x.txt", "root");
    // The empty entry is tried first and stands for entry zero. Had it meant the working
    // directory, the text would be root.
    EXPECT_EQ(Read("x.txt"), "from a");
}

TEST_F(QxcFile, DataPathIndexOutOfRangeLogsAndUsesEntryZero) {
    File::AddDataPath("a");
    File::AddDataPath("b");
    ::testing::internal::CaptureStderr();
    // Two entries make 1 the highest index, so the request for 5 is logged and falls back to a.
    EXPECT_EQ(File::GetDataPath(5), dir_.Root() + "w/a/");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Log: Error: Not existing path (max: 1 req:5)\n");
}

TEST_F(QxcFile, AbsoluteEntryWarnsAndStaysBelowTheWorkingDirectory) {
    File::AddDataPath("/abs");
    ::testing::internal::CaptureStderr();
    // The entry is stored as /abs/ and appended to w/, which leaves the double slash. The warning
    // does not stop the join.
    EXPECT_EQ(File::GetDataPath(0), dir_.Root() + "w//abs/");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Log: Path is absolute!\n");
}

TEST_F(QxcFile, EmptySearchDirectoryThrowsUnlessSpared) {
    // This takes the working directory away too, so the empty entry added next leaves no directory
    // to search.
    File::ClearDataPaths();
    File::AddDataPath("");
    EXPECT_THROW(File("x.txt", File::kRead, File::kDataPaths, false), QXC::FileNotValidWorkingDirectoryException);
    File spared("x.txt", File::kRead, File::kDataPaths, true);
    EXPECT_EQ(spared.GetError(), File::kNotFound);
}

TEST_F(QxcFile, ClearDataPathsEmptiesAllRoots) {
    File::AddDataPath("a");
    File::SetWritePath("wp");
    File::ClearDataPaths();
    EXPECT_EQ(File::GetDataPathCount(), 0);
    EXPECT_EQ(File::GetWritePath(), "");
    EXPECT_EQ(File::GetDataPath(0), "");
}

TEST_F(QxcFile, MissingAssetFileReportsWithoutThrowing) {
    AssetFile file("missing.txt", false);
    EXPECT_EQ(file.GetError(), File::kNotFound);
    EXPECT_FALSE(file.Opened());
    // Without data there is not even the closing zero, so the string has length 0 and the buffer
    // is null.
    EXPECT_EQ(file.GetContents(), "");
    EXPECT_EQ(file.GetBuffer(), nullptr);
}

TEST_F(QxcFile, OpeningAMissingFileThrowsUnlessSpared) {
    // The last argument spares the caller the exception, and the failure is kept for GetError
    // instead. Open takes its own flag, so a spared construction can still be followed by a
    // throwing Open.
    File file("missing.txt", File::kRead, File::kWorkingDirectory, true);
    EXPECT_EQ(file.GetError(), File::kNotFound);
    try {
        file.Open(false);
        FAIL() << "no exception";
    } catch (const QXC::IOException& e) {
        EXPECT_EQ(std::string(e.what()), "The file does not exist=" + dir_.Root() + "w/missing.txt");
    }
    file.Open(true);
    EXPECT_EQ(file.GetError(), File::kNotFound);
}

TEST_F(QxcFile, EmptyPathThrowsEvenWhenSpared) {
    // An empty working directory joined with an empty name gives an empty path, a case the sparing
    // flag does not cover.
    File::ClearDataPaths();
    EXPECT_THROW(File("", File::kWrite, File::kWorkingDirectory, true), QXC::FileNotExistsException);
}

TEST_F(QxcFile, GetsAndEofFromMemory) {
    dir_.Write("w/abc.txt", "a\nbc");
    AssetFile two("abc.txt", false);
    char line[16];
    ASSERT_NE(two.Gets(line, sizeof line), nullptr);
    // The newline is kept, as with fgets. Two bytes are still unread after it, so Eof is false.
    EXPECT_STREQ(line, "a\n");
    EXPECT_FALSE(two.Eof());
    ASSERT_NE(two.Gets(line, sizeof line), nullptr);
    EXPECT_STREQ(line, "bc");
    EXPECT_TRUE(two.Eof());
    EXPECT_EQ(two.Gets(line, sizeof line), nullptr);

    dir_.Write("w/ab.txt", "a\nb");
    AssetFile one("ab.txt", false);
    ASSERT_NE(one.Gets(line, sizeof line), nullptr);
    EXPECT_TRUE(one.Eof());  // the b is left unread by a loop that tests Eof first

    AssetFile sizes("abc.txt", false);
    // The size includes the terminating zero: 0 leaves no room at all, and 1 gives an empty string
    // without consuming anything, so the third call still finds the a.
    EXPECT_EQ(sizes.Gets(line, 0), nullptr);
    ASSERT_NE(sizes.Gets(line, 1), nullptr);
    EXPECT_STREQ(line, "");
    ASSERT_NE(sizes.Gets(line, 2), nullptr);
    EXPECT_STREQ(line, "a");
}

TEST_F(QxcFile, ReadCountsWholeItemsOnly) {
    dir_.Write("w/six.bin", "abcdef");
    AssetFile file("six.bin", false);
    char buffer[8] = {};
    // The result counts items of the given size. Four of the six bytes make one item; the two left
    // over make none, though they are consumed as well.
    EXPECT_EQ(file.Read(buffer, 4, 1), 1u);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(file.Read(buffer, 4, 1), 0u);  // two bytes remained: copied, no whole item
    EXPECT_EQ(std::string(buffer, 2), "ef");
    EXPECT_EQ(file.Read(buffer, 1, 1), 0u);
    EXPECT_EQ(file.Read(buffer, 0, 5), 0u);
}

TEST_F(QxcFile, TellFollowsReadsInMemoryAndOnStreams) {
    dir_.Write("w/six.bin", "abcdef");
    AssetFile memory("six.bin", false);
    char buffer[8] = {};
    EXPECT_EQ(memory.Tell(), 0);
    memory.Read(buffer, 4, 1);
    EXPECT_EQ(memory.Tell(), 4);
    memory.Read(buffer, 4, 1);
    EXPECT_EQ(memory.Tell(), 6) << "a short read stops at the end";

    File stream("six.bin", File::kRead, File::kWorkingDirectory, false);
    EXPECT_EQ(stream.Tell(), -1) << "not open yet";
    stream.Open(false);
    stream.Read(buffer, 3, 1);
    EXPECT_EQ(stream.Tell(), 3);
}

TEST(QxcFileNames, SafeRelativeNames) {
    struct Case { const char* name; bool safe; };
    // A name is refused when it is empty, rooted, starts with a drive, or has a component that is
    // exactly two dots, with either kind of slash as separator. Dots within a longer component
    // pass, as in rock..lod.
    const Case cases[] = {
        {"meshes/rock", true},         {"meshes/rock..lod", true}, {"..hidden/x", true},   {"a/./b", true},
        {"", false},                   {"/etc/passwd", false},     {R"(\\server\x)", false}, {"C:/x", false},
        {"..", false},                 {"../x", false},            {"meshes/../../x", false}, {R"(meshes\..\x)", false},
        {"meshes/..", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(File::IsSafeRelativeName(c.name), c.safe) << '"' << c.name << '"';
    }
}

TEST_F(QxcFile, SeekInMemoryStaysInsideTheData) {
    dir_.Write("w/four.bin", "wxyz");
    AssetFile file("four.bin", false);
    struct Case { long offset; int origin; int result; };
    // For four bytes the positions 0 to 3 are valid, so the end itself, 4, is refused. Origins 0,
    // 1 and 2 count from the start, the current position and the end. The cases share one file, so
    // their order matters: -1 from the current position relies on the seek to 3 before it.
    const Case cases[] = {{4, 0, -1}, {3, 0, 0}, {-1, 1, 0}, {-1, 2, 0}, {0, 2, -1}, {-5, 2, -1}, {0, 7, -1}, {0, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(file.Seek(c.offset, c.origin), c.result) << c.offset << " from " << c.origin;
    }
    // Two back from the end at 4 is index 2, the y.
    file.Seek(-2, 2);
    char c = 0;
    file.Read(&c, 1, 1);
    EXPECT_EQ(c, 'y');
}

TEST_F(QxcFile, ContentsCarryATerminatingZero) {
    dir_.Write("w/three.txt", "abc");
    AssetFile memory("three.txt", false);
    const std::string fromMemory = memory.GetContents();
    // Three characters plus the closing zero, whereas GetLength counts the file's own bytes.
    EXPECT_EQ(fromMemory.size(), 4u);
    EXPECT_EQ(fromMemory.back(), '\0');
    EXPECT_EQ(memory.GetLength(), 3);

    File stream("three.txt", File::kRead, File::kWorkingDirectory, false);
    stream.Open(false);
    // Length 4 takes in the literal's own terminator, to match the zero that GetContents appends.
    EXPECT_EQ(stream.GetContents(), std::string("abc", 4));
    stream.Seek(0, 0);
    EXPECT_STREQ(stream.GetBuffer(), "abc");
}

TEST_F(QxcFile, WritingCreatesMissingFoldersBelowTheWritePath) {
    File::SetWritePath(dir_.Root() + "wp");
    ::testing::internal::CaptureStderr();
    {
        // A File for writing opens in its constructor, which also makes out and sub here. Leaving
        // the block closes the file, so the text can be read back below.
        File out("out/sub/r.txt", File::kWrite, File::kWritePath, false);
        ASSERT_TRUE(out.Opened());
        // The text counts as one item and not as five bytes; an empty string writes none.
        EXPECT_EQ(out.WriteString("hello"), 1u);
        EXPECT_EQ(out.WriteString(""), 0u);
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Log: Directory created.\n"), std::string::npos);
    std::ifstream in(dir_.Path() / "wp/out/sub/r.txt");
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "hello");

    // For writing and appending, this mode takes the name as a full path and does not go through
    // the data paths.
    File append(dir_.Root() + "wp/out/sub/r.txt", File::kAppend, File::kDataPaths, false);
    append.WriteString(" again");
    append.Close();
    std::ifstream again(dir_.Path() / "wp/out/sub/r.txt");
    std::getline(again, text);
    EXPECT_EQ(text, "hello again");
}

TEST_F(QxcFile, WorkingDirectoryIsReadBackWithItsSlash) {
    EXPECT_EQ(File::GetWorkingDirectory(), dir_.Root() + "w/");
    File::SetWorkingDirectory("data");
    EXPECT_EQ(File::GetWorkingDirectory(), "data/");
    File::ClearDataPaths();
    EXPECT_EQ(File::GetWorkingDirectory(), "");
}

TEST_F(QxcFile, PrintfWritesFormattedTextToTheStream) {
    const std::string path = dir_.Root() + "log.txt";
    {
        File out(path, File::kWrite, File::kDataPaths, false);
        ASSERT_NE(out.GetHandle(), nullptr);
        // Printf returns the characters written: 100% is 4, and run;1.50 with its newline is 9.
        EXPECT_EQ(out.Printf("%d%%", 100), 4);
        EXPECT_EQ(out.Printf("%s;%.2f\n", "run", 1.5), 9);
        // This goes through the same stream, so the text lands in order after the Printf output.
        std::fputs("raw", out.GetHandle());
        EXPECT_EQ(out.Printf("%s", ""), 0);
    }
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "100%run;1.50\nraw");

    // A file read into memory has no stream to write to.
    dir_.Write("w/in.txt", "x");
    AssetFile read("in.txt", true);
    ASSERT_TRUE(read.Opened());
    EXPECT_EQ(read.GetHandle(), nullptr);
    EXPECT_LT(read.Printf("x"), 0);
}

TEST_F(QxcFile, FileBeyondTheLengthRangeIsRefused) {
    const fs::path big = dir_.Path() / "w/big.bin";
    dir_.Write("w/big.bin", "");
    // Sparse: no blocks are written.
    ASSERT_EQ(truncate(big.c_str(), 3LL << 30), 0);
    // At 3221225472 bytes the file exceeds the signed 32-bit maximum of 2147483647, and it is
    // reported like a missing one.
    AssetFile file("big.bin", true);
    EXPECT_EQ(file.GetError(), File::kNotFound);
    EXPECT_FALSE(file.Opened());
}

TEST_F(QxcFile, FolderListingRulesOutOnlyNamesNoSearchedRootHolds) {
    File::AddDataPath("a");
    dir_.Write("w/a/meshes/lod/first", "1");
    dir_.Write("w/meshes/lod/second", "2");
    // The listing has to be taken after both files exist. It covers the data path and the working
    // directory together.
    const QXC::FolderListing listing("meshes/lod/");
    struct Case { const char* name; bool mayExist; bool exists; };
    const Case cases[] = {
        {"first", true, true}, {"second", true, true}, {"third", false, false},
        // Names below a subfolder and level-of-detail caches written while loading are always tried.
        {"sub/third", true, false}, {"third.lod", true, false},
    };
    for (const Case& c : cases) {
        // A true answer only means that the name has to be tried. A false one spares the search,
        // so Exists must agree with it.
        EXPECT_EQ(listing.MayContain(c.name), c.mayExist) << c.name;
        EXPECT_EQ(File::Exists(std::string("meshes/lod/") + c.name), c.exists) << c.name;
    }
    // A folder that is in none of the roots counts as empty, not as one that cannot be listed.
    EXPECT_FALSE(QXC::FolderListing("meshes/none/").MayContain("first"));
}

TEST_F(QxcFile, FolderListingTriesEverythingWhenARootCannotBeListed) {
    dir_.Write("w/meshes/lod/first", "1");
    // Root is not bound by the permission bits, so the check would prove nothing there.
    if (geteuid() != 0) {
        const std::string folder = (dir_.Path() / "w/meshes/lod").string();
        // Mode 0300 lets the owner enter the folder and write to it but not list it.
        ASSERT_EQ(chmod(folder.c_str(), 0300), 0);
        EXPECT_TRUE(QXC::FolderListing("meshes/lod/").MayContain("other"));
        // Gives the permissions back so that the temporary folder can be cleaned up.
        chmod(folder.c_str(), 0700);
    }
    // An empty data-path entry over an empty working directory: the search itself decides.
    File::ClearDataPaths();
    File::AddDataPath("");
    EXPECT_TRUE(QXC::FolderListing("meshes/lod/").MayContain("other"));
}

TEST_F(QxcFile, ReadingKeepsTheFoundFileForOpen) {
    dir_.Write("w/x.txt", "abc");
    File file("x.txt", File::kRead, File::kDataPaths, false);
    EXPECT_FALSE(file.Opened());
    // Removed after resolving: the file found is still the one read.
    fs::remove(dir_.Path() / "w/x.txt");
    file.Open(false);
    ASSERT_TRUE(file.Opened());
    EXPECT_EQ(file.GetLength(), 3);
    EXPECT_EQ(file.GetContents(), std::string("abc", 4));
    // Closing gives up the file that was kept, so the next Open looks for the path again and finds
    // it gone.
    file.Close();
    EXPECT_THROW(file.Open(false), QXC::FileNotExistsException);
}

} // namespace
