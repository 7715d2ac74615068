// Whole synchronisations: selection, clean-up, refusals and the target folder's boundary.

#include <gtest/gtest.h>

#include "test_support.h"

namespace fs = std::filesystem;

namespace filemirror::testing {
namespace {

// Runs connect, check and sync against a served file set, then reads the target tree, folders
// outside it and the server's request log to see what was touched. The check compares the manifest
// with the disk, and one following sync uses that result to fetch and to delete. Sync depends on
// the latest connect having succeeded, and a failed one leaves the target as it was. Tests that
// need the counts of a step call the three steps themselves, and the others use mirrorOnce.
class SyncTest : public ::testing::Test {
protected:
    // Both modes publish below /m/, so a second call in one test replaces the served manifest
    // while the target folder keeps its files.
    std::unique_ptr<FileMirror> mirrorOf(const std::vector<TestFile>& files, bool stream = false) {
        const std::string source = stream ? publishStream(server, "/m/", files) : publishPerFile(server, "/m/", files);
        return makeMirror(source, target.path());
    }

    HttpFixture server;
    TempDir target;
};

TEST_F(SyncTest, CleanUpDeletesUnlistedFilesAndStalePartialsButKeepsFolders) {
    writeFile(target / "old.txt", "gone soon");
    writeFile(target / "dir/nested/unlisted.bin", "gone soon");
    // Named like a partial download: the target name plus the md5 of the content it was to become.
    // That digest is not the one of "alpha", so the partial belongs to no current entry and has to
    // go.
    writeFile(target / ("a.txt." + md5Hex("an older alpha")), "an older al");
    auto mirror = mirrorOf({{"a.txt", "alpha"}, {"dir/b.txt", "beta"}});
    EXPECT_EQ(mirrorOnce(*mirror).code, 0);
    EXPECT_EQ(listTree(target.path()), (std::vector<std::string>{"a.txt", "dir/b.txt"}));
    // listTree reports regular files only, so the emptied folder needs a check of its own.
    EXPECT_TRUE(fs::is_directory(target / "dir/nested"));
}

TEST_F(SyncTest, SkippedDirectoriesAreNeitherFetchedNorCleanedWhereListed) {
    writeFile(target / "keep/listed.txt", "local edit");
    writeFile(target / "keep/unlisted.txt", "stray");
    // Three cases meet here: a listed file below the skipped folder, whose local edit must
    // survive, an entry with exactly the folder's name, which is skipped as well, and "a", which
    // alone makes up the counts of 1 file and 1 byte.
    auto mirror = mirrorOf({{"keep/listed.txt", "server copy"}, {"keep", "file named like the folder"}, {"a", "a"}});
    mirror->addSkippedDirectory("keep");
    ASSERT_EQ(mirror->connect().status.code, 0);
    const SyncInfo checked = mirror->checkLocalFiles();
    EXPECT_EQ(checked.filesToFetch, 1);
    EXPECT_EQ(checked.totalBytes, 1) << "skipped entries count nowhere";
    EXPECT_EQ(mirror->sync().code, 0);
    // Skipping protects what the manifest lists: keep/unlisted.txt is deleted although it lies in
    // the skipped folder.
    EXPECT_EQ(listTree(target.path()), (std::vector<std::string>{"a", "keep/listed.txt"}));
    EXPECT_EQ(readFile(target / "keep/listed.txt"), "local edit");
    EXPECT_TRUE(server.requestsFor("/m/content/keep/listed.txt").empty());
}

TEST_F(SyncTest, AcceptedPropertiesSelectEntries) {
    writeFile(target / "de.txt", "deutsch");
    // An entry without properties is selected in any case. The local de.txt matches its entry
    // exactly, so only the property can keep it out of the counts, and it is then deleted like an
    // unlisted file.
    auto mirror = mirrorOf({{"plain.txt", "plain"}, {"en.txt", "english", "en"}, {"de.txt", "deutsch", "de"}});
    mirror->addProperty("en");
    // Adding the same property twice must change nothing.
    mirror->addProperty("en");
    ASSERT_EQ(mirror->connect().status.code, 0);
    const SyncInfo checked = mirror->checkLocalFiles();
    EXPECT_EQ(checked.filesToFetch, 2);
    EXPECT_EQ(checked.upToDateFiles, 0) << "an entry whose properties are not accepted is not counted";
    EXPECT_EQ(mirror->sync().code, 0);
    EXPECT_EQ(listTree(target.path()), (std::vector<std::string>{"en.txt", "plain.txt"}));
}

TEST_F(SyncTest, SecondSyncWithoutANewCheckFetchesAgain) {
    auto mirror = mirrorOf({{"a.txt", "alpha"}});
    ASSERT_EQ(mirrorOnce(*mirror).code, 0);
    EXPECT_EQ(mirror->sync().code, 0);
    // One request for each sync: the first sync uses up the result of the check, so the second
    // does not know that a.txt is current.
    EXPECT_EQ(server.requestsFor("/m/content/a.txt").size(), 2u);
}

TEST_F(SyncTest, RefusesWithoutASuccessfulConnect) {
    writeFile(target / "precious.txt", "keep me");
    auto fresh = mirrorOf({{"a.txt", "alpha"}});
    const SyncStatus never = fresh->sync();
    EXPECT_EQ(never.code, -1);
    EXPECT_EQ(never.message, "not connected");

    auto mirror = mirrorOf({{"a.txt", "alpha"}});
    ASSERT_EQ(mirror->connect().status.code, 0);
    // The second connect fails after a good one, which must also discard the earlier manifest.
    // Acting on either list would delete precious.txt, because neither names it.
    server.serve("/m/manifest.json", R"({"version": 9, "files": {"required": []}})");
    EXPECT_EQ(mirror->connect().status.message, "Version mismatch.");
    const SyncInfo checked = mirror->checkLocalFiles();
    EXPECT_EQ(checked.status.message, "Version mismatch.");
    EXPECT_EQ(checked.filesToFetch, 0);
    const SyncStatus refused = mirror->sync();
    EXPECT_EQ(refused.code, -1);
    EXPECT_EQ(refused.message, "not connected");
    EXPECT_EQ(listTree(target.path()), std::vector<std::string>{"precious.txt"});
}

TEST_F(SyncTest, UnsafeEntriesAreNeverActedOn) {
    TempDir outside;
    writeFile(outside / "x", "outside");
    // Both scratch folders have the same parent, so this relative path really reaches x from the
    // target. An unchanged x then shows a refusal and not a path that led nowhere.
    const fs::path escape = fs::path("..") / outside.path().filename() / "x";
    const std::string upper = "D41D8CD98F00B204E9800998ECF8427E";
    writeFile(target / "upper.txt", "kept as it is");
    // The first two entries leave the target, by ".." and by an absolute path. The next three have
    // a "." part, an empty part and a backslash, which JSON writes as two. upper.txt has its md5
    // in capitals, and ok.txt is the only entry to act on.
    const std::string manifest =
        R"({"version": 4, "files": {"required": [)"
        R"({"path": ")" + escape.native() + R"(", "md5": ")" + md5Hex("evil") + R"(", "size": 4},)"
        R"({"path": ")" + (outside / "x").native() + R"(", "md5": ")" + md5Hex("evil") + R"(", "size": 4},)"
        R"({"path": "a/./b", "md5": ")" + md5Hex("evil") + R"(", "size": 4},)"
        R"({"path": "a//b", "md5": ")" + md5Hex("evil") + R"(", "size": 4},)"
        R"({"path": "back\\slash", "md5": ")" + md5Hex("evil") + R"(", "size": 4},)"
        R"({"path": "upper.txt", "md5": ")" + upper + R"(", "size": 0},)"
        R"({"path": "ok.txt", "md5": ")" + md5Hex("fine") + R"(", "size": 4}]}})";
    server.serve("/m/manifest.json", manifest);
    server.serve("/m/content/ok.txt", "fine");
    auto mirror = makeMirror(server.url("/m/manifest.json"), target.path());
    const SyncInfo connected = mirror->connect();
    ASSERT_EQ(connected.status.code, 0) << connected.status.message;
    EXPECT_EQ(connected.filesToFetch, 7);
    // Six entries of 4 bytes and one of 0.
    EXPECT_EQ(connected.totalBytes, 24) << "unsafe entries keep their place in the totals";

    // The second mirror syncs without a check, so the refusal cannot depend on checkLocalFiles
    // having run.
    auto unchecked = makeMirror(server.url("/m/manifest.json"), target.path());
    ASSERT_EQ(unchecked->connect().status.code, 0);
    EXPECT_EQ(unchecked->sync().code, 0) << "without a check only the safe entry is fetched";
    EXPECT_EQ(server.requests().size(), 3u) << "two manifests and ok.txt";

    const SyncInfo checked = mirror->checkLocalFiles();
    // The other mirror has already written ok.txt, which is now the one file up to date. The
    // refused entries count neither as current nor as due.
    EXPECT_EQ(checked.filesToFetch, 0);
    EXPECT_EQ(checked.upToDateFiles, 1);
    EXPECT_EQ(mirror->sync().code, 0);
    EXPECT_EQ(readFile(outside / "x"), "outside");
    EXPECT_EQ(listTree(outside.path()), std::vector<std::string>{"x"});
    EXPECT_EQ(listTree(target.path()), (std::vector<std::string>{"ok.txt", "upper.txt"}));
    // A refused entry still counts as listed, so clean-up spares the file although its content and
    // size do not match.
    EXPECT_EQ(readFile(target / "upper.txt"), "kept as it is");
}

TEST_F(SyncTest, WritesNeverFollowASymlinkedFolder) {
    for (bool stream : {false, true}) {
        TempDir outside;
        // A folder of its own for each mode, so the second round starts without traces of the
        // first.
        TempDir folder;
        writeFile(outside / "x", "outside");
        fs::create_directory_symlink(outside.path(), folder / "link");
        // link/x exists behind the link with other content, and link/new/y would need a new folder
        // there, so both replacing and creating are covered.
        const std::string source = stream ? publishStream(server, "/s/", {{"link/x", "evil"}, {"link/new/y", "evil"}})
                                          : publishPerFile(server, "/p/", {{"link/x", "evil"}, {"link/new/y", "evil"}});
        auto mirror = makeMirror(source, folder.path());
        const SyncStatus status = mirrorOnce(*mirror);
        EXPECT_EQ(status.code, -1) << stream;
        EXPECT_EQ(status.message, "refusing to follow the symbolic link " + (folder / "link").native()) << stream;
        EXPECT_EQ(readFile(outside / "x"), "outside") << stream;
        EXPECT_EQ(listTree(outside.path()), std::vector<std::string>{"x"}) << stream;
    }
}

TEST_F(SyncTest, CleanUpAndReplacementsLeaveLinkedFilesAlone) {
    for (bool stream : {false, true}) {
        TempDir outside;
        TempDir folder;
        writeFile(outside / "kept/other", "outside");
        writeFile(outside / "y", "outside");
        // Neither dirlink nor filelink is in the manifest, and clean-up must neither enter the
        // first nor delete either. ok.txt is listed, so there the link itself has to give way to a
        // real file.
        fs::create_directory_symlink(outside / "kept", folder / "dirlink");
        fs::create_symlink(outside / "y", folder / "filelink");
        fs::create_symlink(outside / "y", folder / "ok.txt");
        const std::string source =
            stream ? publishStream(server, "/s/", {{"ok.txt", "fine"}}) : publishPerFile(server, "/p/", {{"ok.txt", "fine"}});
        auto mirror = makeMirror(source, folder.path());
        ASSERT_EQ(mirror->connect().status.code, 0);
        mirror->checkLocalFiles();
        EXPECT_EQ(mirror->sync().code, 0) << stream;
        EXPECT_EQ(readFile(outside / "y"), "outside") << stream;
        EXPECT_EQ(readFile(outside / "kept/other"), "outside") << stream;
        // readFile follows links, so the content alone would not show whether the link was
        // replaced. Writing through it would have changed y.
        EXPECT_FALSE(fs::is_symlink(folder / "ok.txt")) << stream;
        EXPECT_EQ(readFile(folder / "ok.txt"), "fine") << stream;
        EXPECT_TRUE(fs::is_symlink(folder / "dirlink")) << stream;
        EXPECT_TRUE(fs::is_symlink(folder / "filelink")) << stream;
    }
}

TEST_F(SyncTest, CreatesAMissingTargetFolder) {
    const fs::path nested = target / "not/yet";
    const std::string source = publishPerFile(server, "/m/", {{"a.txt", "alpha"}});
    auto mirror = makeMirror(source, nested);
    // Two folder levels are missing at this point, and the factory must still return a mirror.
    // ASSERT ends the test before a null pointer is used.
    ASSERT_NE(mirror, nullptr);
    EXPECT_EQ(mirrorOnce(*mirror).code, 0);
    EXPECT_EQ(readFile(nested / "a.txt"), "alpha");
}

} // namespace
} // namespace filemirror::testing
