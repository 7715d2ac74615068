// The encrypted results file: creation, keys, conversion of a plain file and its interruptions.

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>

#include "DamagedFile.h"
#include "DatabaseFixture.h"
#include "PlainConversion.h"
#include "database/CommunityDataGateway.h"
#include "database/DatabaseException.h"

namespace {

namespace fs = std::filesystem;

// "<path>.damaged-" followed by eight digits, "-" and six digits.
bool isDamagedName(const std::string& name, const std::string& path) {
    const std::string prefix = path + ".damaged-";
    // substr raises when its start lies past the end, so the start is capped. A name shorter than
    // the prefix then gives an empty stamp, which fails the length check: 8 digits, a dash and 6
    // digits make 15.
    const std::string stamp = name.substr(std::min(prefix.size(), name.size()));
    if (name.rfind(prefix, 0) != 0 || stamp.size() != 15 || stamp[8] != '-') {
        return false;
    }
    for (std::size_t i = 0; i < stamp.size(); ++i) {
        if (i != 8 && (stamp[i] < '0' || stamp[i] > '9')) {
            return false;
        }
    }
    return true;
}

// Tests write with fill(), reopen the folder through a gateway and check with expectFilled(). The
// two belong together: a change to what is stored must be followed in the expected counts.
class EncryptionTest : public ::testing::Test {
protected:
    std::string resultsPath() const { return folder.file("results.sqlite"); }
    std::string copyPath() const { return folder.file("encrypted.sqlite"); }

    // Two sessions of one and two results, written without a key by the plain gateway.
    void writePlainDatabase() {
        // The gateway is local, so it is gone before a test opens the same file through another
        // one.
        DataGateway plain;
        plain.open(folder.path());
        fill(plain);
    }

    static void fill(DataGateway& gateway) {
        gateway.storeSession(makeSession(1000, "Default"));
        gateway.storeSession(makeSession(2000, "Windowed", false));
        gateway.storeResult(makeSession(1000), makeGroup({{"gl_a", 1.5}}));
        gateway.storeResult(makeSession(2000), makeGroup({{"gl_b", 2.5}, {"gl_c", 3.5}}, "Windowed"));
        gateway.storeTestSelection("gl_a", true);
    }

    // Everything fill() stored is readable through the gateway.
    static void expectFilled(DataGateway& gateway) {
        const std::vector<Session> sessions = gateway.loadSessions();
        ASSERT_EQ(sessions.size(), 2u);
        // Sessions come latest id first, and the unfinished session 2000 is listed as well.
        EXPECT_EQ(sessions[0].getId(), 2000);
        EXPECT_EQ(sessions[0].getConfiguration(), "Windowed");
        EXPECT_EQ(gateway.loadResults(1000).size(), 1u);
        EXPECT_EQ(gateway.loadResults(2000).size(), 2u);
        // Three different tests have results, so three best results come back, across both
        // configurations.
        EXPECT_EQ(gateway.loadBestResults().size(), 3u);
        EXPECT_EQ(gateway.loadTestSelections().size(), 1u);
        EXPECT_EQ(gateway.getMetadata("version", -1), 4);
    }

    // A plain SQLite file begins with the text "SQLite format 3", while SQLCipher puts a random
    // salt there, so six bytes tell the two apart. A missing file gives no bytes and is not plain
    // either.
    bool isPlain(const std::string& path) const { return readHeader(path, 6) == "SQLite"; }

    TemporaryFolder folder;
};

TEST_F(EncryptionTest, NewDatabaseIsEncryptedWithTheDefaultKey) {
    {
        // The inner scope ends the gateway before the file is examined from outside.
        CommunityDataGateway gateway;
        gateway.open(folder.path());
        fill(gateway);
    }
    ASSERT_TRUE(fs::exists(resultsPath()));
    EXPECT_NE(readHeader(resultsPath(), 13), "SQLite format");
    EXPECT_FALSE(fs::exists(copyPath()));

    // The shell opens the file independently of the gateway, which shows that the key is an
    // ordinary SQLCipher passphrase. The doubled backslash leaves \n for the shell's printf to
    // turn into a line end.
    const ShellOutput keyed = runShell(resultsPath(), "PRAGMA key = 'marbletov';\\n.tables\\n");
    EXPECT_EQ(keyed.status, 0) << keyed.text;
    for (const char* table : {"Metadata", "Results", "ServerMessages", "Sessions", "TestSelections"}) {
        EXPECT_NE(keyed.text.find(table), std::string::npos) << keyed.text;
    }
    // The counterpart: without the key the shell must fail, and for the reason given in its
    // message rather than some other one.
    const ShellOutput unkeyed = runShell(resultsPath(), ".tables\\n");
    EXPECT_NE(unkeyed.status, 0);
    EXPECT_NE(unkeyed.text.find("file is encrypted or is not a database"), std::string::npos) << unkeyed.text;

    CommunityDataGateway reopened;
    reopened.open(folder.path());
    expectFilled(reopened);
}

// A file of another key is set aside, not lost: under its name again it opens with its key.
TEST_F(EncryptionTest, WrongKeySetsTheFileAsideForItsOwnKey) {
    {
        CommunityDataGateway gateway;
        gateway.open(folder.path());
        fill(gateway);
    }
    // Reads up to 1 << 20 = 1048576 bytes, a bound meant to take in the whole file, for the byte
    // comparison after the move.
    const std::string written = readHeader(resultsPath(), 1 << 20);
    std::string moved;
    {
        CommunityDataGateway other("another key");
        other.open(folder.path());
        // Copied out because the gateway ends with this scope while the path is needed afterwards.
        moved = other.damagedFileMovedTo();
        EXPECT_TRUE(other.loadSessions().empty());
    }
    ASSERT_FALSE(moved.empty());
    EXPECT_EQ(readHeader(moved, 1 << 20), written);
    EXPECT_TRUE(opensWithKey(resultsPath(), "another key"));

    // Puts the first file back in place of the store just created under the other key. That
    // gateway has already ended.
    fs::rename(moved, resultsPath());
    CommunityDataGateway own;
    own.open(folder.path());
    EXPECT_EQ(own.damagedFileMovedTo(), "");
    expectFilled(own);
}

TEST_F(EncryptionTest, KeySettingChoosesThePassphrase) {
    {
        // The quotes in this key would end a SQL string literal early if the key were put into a
        // statement without escaping.
        CommunityDataGateway gateway("s3cret 'quoted'");
        gateway.open(folder.path());
        fill(gateway);
    }
    EXPECT_FALSE(opensWithKey(resultsPath(), CommunityDataGateway::kDefaultKey));
    CommunityDataGateway gateway("s3cret 'quoted'");
    gateway.open(folder.path());
    expectFilled(gateway);
}

TEST_F(EncryptionTest, EncryptedFileOpensWithoutConversion) {
    // A temporary gateway creates the file and ends with this line; the second one below finds it
    // already encrypted.
    CommunityDataGateway().open(folder.path());
    // SQLCipher keeps its 16-byte salt unencrypted at the start of the file, so it can be compared
    // without the key.
    const std::string salt = readHeader(resultsPath(), 16);
    CommunityDataGateway().open(folder.path());
    // A conversion would have written a new file with a new salt.
    EXPECT_EQ(readHeader(resultsPath(), 16), salt);
}

TEST_F(EncryptionTest, PlainDatabaseIsConvertedWithEveryRow) {
    writePlainDatabase();
    // Guards the test itself: if the start were not plain, the later checks could pass without a
    // conversion.
    ASSERT_TRUE(isPlain(resultsPath()));
    CommunityDataGateway gateway;
    gateway.open(folder.path());
    EXPECT_FALSE(isPlain(resultsPath()));
    EXPECT_FALSE(fs::exists(copyPath()));
    expectFilled(gateway);
    // The complete output has to be "ok", so a damaged page or an error message merged from the
    // shell fails the comparison.
    EXPECT_EQ(runShell(resultsPath(), "PRAGMA key = 'marbletov';\\nPRAGMA integrity_check;\\n").text, "ok\n");
}

// The conversion is stopped at one step after another. After each stop the plain file must still
// be whole, and the next ordinary open must finish the job.
TEST_F(EncryptionTest, InterruptedConversionLosesNothing) {
    const ConversionStep steps[] = {ConversionStep::OpenPlain, ConversionStep::AttachEncrypted,
                                    ConversionStep::Export,    ConversionStep::Detach,
                                    ConversionStep::ClosePlain, ConversionStep::Verify,
                                    ConversionStep::Replace};
    for (ConversionStep failing : steps) {
        SCOPED_TRACE(static_cast<int>(failing));
        // A folder of its own for each step, so that what one interrupted run leaves behind cannot
        // help or disturb the next.
        TemporaryFolder caseFolder;
        {
            DataGateway plain;
            plain.open(caseFolder.path());
            fill(plain);
        }
        const std::string path = caseFolder.file("results.sqlite");
        // convertToEncrypted reports its steps to this hook, and a throw from it stands for the
        // program stopping there. The plain file is expected to survive even a stop at Replace, so
        // the hook runs before the replacement.
        const auto interrupt = [failing](ConversionStep step) {
            if (step == failing) {
                throw std::runtime_error("interrupted");
            }
        };
        EXPECT_THROW(convertToEncrypted(path, caseFolder.file("encrypted.sqlite"), "marbletov", interrupt),
                     std::runtime_error);
        // The plain file is whole: it opens without a key.
        ASSERT_TRUE(isPlain(path));
        {
            // This connection closes at the end of the block, before the gateway opens and
            // converts the file. The count of 3 is the one result of session 1000 plus the two of
            // session 2000.
            RawDatabase raw(path);
            EXPECT_EQ(raw.scalar("PRAGMA integrity_check"), "ok");
            EXPECT_EQ(raw.scalar("SELECT count(*) FROM Results"), "3");
        }
        // Recovery needs no separate call: open() finds the plain file, converts it from the
        // beginning and leaves no copy behind.
        CommunityDataGateway gateway;
        gateway.open(caseFolder.path());
        EXPECT_FALSE(isPlain(path));
        EXPECT_FALSE(fs::exists(caseFolder.file("encrypted.sqlite")));
        expectFilled(gateway);
    }
}

TEST_F(EncryptionTest, LeftoverCopyIsRecoveredOrRemoved) {
    // A whole encrypted copy without a results file (an older conversion stopped after deleting
    // the plain file) becomes the results file.
    writePlainDatabase();
    // Stopping at Replace, after Verify, leaves a finished copy beside the plain file. Removing
    // the plain file then gives the state to recover from.
    EXPECT_THROW(convertToEncrypted(resultsPath(), copyPath(), "marbletov",
                                    [](ConversionStep step) {
                                        if (step == ConversionStep::Replace) {
                                            throw std::runtime_error("stopped");
                                        }
                                    }),
                 std::runtime_error);
    fs::remove(resultsPath());
    {
        CommunityDataGateway gateway;
        gateway.open(folder.path());
        // With the plain file gone, these rows can only have come from the copy.
        expectFilled(gateway);
    }
    EXPECT_FALSE(fs::exists(copyPath()));

    // A copy beside an encrypted results file is a leftover: the results file is kept.
    writeFile(copyPath(), "leftover bytes that are no database");
    {
        CommunityDataGateway gateway;
        gateway.open(folder.path());
        expectFilled(gateway);
    }
    EXPECT_FALSE(fs::exists(copyPath()));

    // An unreadable copy without a results file is removed and a new database is made.
    fs::remove(resultsPath());
    // Text of 4096 equal characters is no database under the key, so there is nothing to recover
    // and the store starts empty.
    writeFile(copyPath(), std::string(4096, 'x'));
    CommunityDataGateway gateway;
    gateway.open(folder.path());
    EXPECT_FALSE(fs::exists(copyPath()));
    EXPECT_TRUE(gateway.loadSessions().empty());
}

// The probe goes by the first bytes alone: "SQLite" without the rest of a header already counts as
// plain, and 64 arbitrary bytes count as encrypted. Encrypted therefore means no more than not
// plain; whether the key fits shows when the file is opened.
TEST_F(EncryptionTest, HeaderProbeTellsMissingEmptyPlainAndEncrypted) {
    EXPECT_EQ(probeResultsFile(resultsPath()), ResultsFileKind::Missing);
    writeFile(resultsPath(), "");
    EXPECT_EQ(probeResultsFile(resultsPath()), ResultsFileKind::Empty);
    writeFile(resultsPath(), "SQLite");
    EXPECT_EQ(probeResultsFile(resultsPath()), ResultsFileKind::Plain);
    writeFile(resultsPath(), std::string(64, '\x5a'));
    EXPECT_EQ(probeResultsFile(resultsPath()), ResultsFileKind::Encrypted);
}

// A file of zero bytes has no header to convert or decrypt, so open() must build the tables
// itself. Reading version 4 back shows that it did.
TEST_F(EncryptionTest, EmptyFileBecomesANewEncryptedDatabase) {
    writeFile(resultsPath(), "");
    CommunityDataGateway gateway;
    gateway.open(folder.path());
    EXPECT_EQ(gateway.getMetadata("version", -1), 4);
    EXPECT_FALSE(isPlain(resultsPath()));
}

// Whatever stands at the results path and cannot be read as a results database is moved aside
// whole, byte for byte, and the program gets a new empty store.
TEST_F(EncryptionTest, DamagedFileIsMovedAsideWholeAndANewStoreMade) {
    // Forty sessions with two results each spread the data over a number of pages, so cutting the
    // file in half really loses content. The key is a parameter because one case needs a store
    // that the default key cannot open.
    const auto storeOfKey = [](const std::string& folderPath, const std::string& key) {
        CommunityDataGateway gateway(key);
        gateway.open(folderPath);
        for (int session = 1; session <= 40; ++session) {
            gateway.storeSession(makeSession(session));
            gateway.storeResult(makeSession(session), makeGroup({{"gl_a", session}, {"gl_b", session * 2.0}}));
        }
    };
    struct Case {
        const char* name;
        std::function<void(const std::string& folderPath, const std::string& path)> make;
    };
    const Case kCases[] = {
        {"garbage", [](const std::string&, const std::string& path) { writeFile(path, std::string(8192, '\x5a')); }},
        {"shorter than its header", [](const std::string&, const std::string& path) { writeFile(path, "SQL"); }},
        {"plain header, garbage after it",
         [](const std::string&, const std::string& path) {
             // The length 16 takes in the literal's closing zero byte, which belongs to SQLite's
             // header text. With 8176 filler bytes the file has 8192. The probe sees a plain file
             // here, so the damage shows up on the conversion path.
             writeFile(path, std::string("SQLite format 3", 16) + std::string(8176, '\x01'));
         }},
        {"truncated",
         [&](const std::string& folderPath, const std::string& path) {
             storeOfKey(folderPath, CommunityDataGateway::kDefaultKey);
             fs::resize_file(path, fs::file_size(path) / 2);
         }},
        {"written with another key",
         [&](const std::string& folderPath, const std::string&) { storeOfKey(folderPath, "another key"); }},
        // Left beside the new store, the journal would be played into it.
        {"a journal beside a file shorter than its header",
         [](const std::string&, const std::string& path) {
             writeFile(path, "SQL");
             writeFile(path + "-journal", std::string(512, '\x11'));
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder here;
        const std::string path = here.file("results.sqlite");
        c.make(here.path(), path);
        // The bytes and the presence of a journal are recorded before open(), which moves both.
        const std::string damaged = readHeader(path, 1 << 20);
        const bool hadJournal = fs::exists(path + "-journal");

        CommunityDataGateway gateway;
        ASSERT_NO_THROW(gateway.open(here.path()));
        const std::string moved = gateway.damagedFileMovedTo();
        EXPECT_TRUE(isDamagedName(moved, path)) << moved;
        EXPECT_EQ(readHeader(moved, 1 << 20), damaged);
        // A journal travels with its file and keeps its suffix under the new name. Cases without
        // one must not gain one.
        EXPECT_EQ(fs::exists(moved + "-journal"), hadJournal);
        EXPECT_FALSE(fs::exists(path + "-journal"));
        EXPECT_FALSE(fs::exists(here.file("encrypted.sqlite")));

        EXPECT_TRUE(gateway.loadSessions().empty());
        EXPECT_EQ(gateway.getMetadata("version", -1), 4);
        // Writing shows that the new store is usable, and this one session is what the second
        // gateway has to find below.
        gateway.storeSession(makeSession(7));
        EXPECT_FALSE(isPlain(path));
        EXPECT_TRUE(opensWithKey(path, CommunityDataGateway::kDefaultKey));

        // The next start finds a sound store and moves nothing.
        CommunityDataGateway again;
        again.open(here.path());
        EXPECT_EQ(again.damagedFileMovedTo(), "");
        EXPECT_EQ(again.loadSessions().size(), 1u);
    }
}

// A directory cannot be opened as a database, so it is treated like a damaged file: renamed with
// what it contains, and a regular file takes its place.
TEST_F(EncryptionTest, DirectoryAtTheResultsPathIsMovedAsideWithItsContent) {
    fs::create_directory(resultsPath());
    writeFile(folder.file("results.sqlite/kept.txt"), "kept");
    CommunityDataGateway gateway;
    gateway.open(folder.path());
    const std::string moved = gateway.damagedFileMovedTo();
    ASSERT_FALSE(moved.empty());
    EXPECT_TRUE(fs::is_directory(moved));
    EXPECT_EQ(readHeader(moved + "/kept.txt", 100), "kept");
    EXPECT_TRUE(fs::is_regular_file(resultsPath()));
    EXPECT_TRUE(gateway.loadSessions().empty());
}

// A file that another connection holds is sound: the error comes out and the file stays.
TEST_F(EncryptionTest, BusyFileIsNeverMoved) {
    {
        CommunityDataGateway gateway;
        gateway.open(folder.path());
        fill(gateway);
    }
    // The holder needs the key as well, since it has to read the encrypted file. BEGIN EXCLUSIVE
    // then shuts out even readers, so open() cannot tell the content from its first read and gets
    // SQLITE_BUSY.
    RawDatabase holder(resultsPath(), CommunityDataGateway::kDefaultKey);
    holder.exec("BEGIN EXCLUSIVE");
    try {
        CommunityDataGateway().open(folder.path());
        FAIL();
    } catch (const DatabaseException& e) {
        EXPECT_EQ(e.code(), SQLITE_BUSY) << e.what();
    }
    // Ends the lock. The holder stays connected but idle, which does not hinder the open below.
    holder.exec("COMMIT");
    // One entry in the folder means that just the results file is there: no file set aside, no
    // copy and no journal.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
    CommunityDataGateway gateway;
    gateway.open(folder.path());
    expectFilled(gateway);
}

// The fixed time gives the calls the same stamp. damagedFileName picks a free name without
// creating the file, so the test writes each one to make it taken; the suffixes then count from 2.
TEST_F(EncryptionTest, SecondDamagedFileOfTheSameSecondGetsItsOwnName) {
    const std::time_t when = 1797508800;
    const std::string first = damagedFileName(resultsPath(), when);
    EXPECT_TRUE(isDamagedName(first, resultsPath())) << first;
    writeFile(first, "x");
    EXPECT_EQ(damagedFileName(resultsPath(), when), first + "-2");
    writeFile(first + "-2", "x");
    EXPECT_EQ(damagedFileName(resultsPath(), when), first + "-3");
}

// Unlike a damaged results file, a damaged compare file is emptied in place. SQLite accepts a file
// of zero bytes as an empty database, so the attach succeeds, the duel query returns no rows and
// the results stay readable.
TEST_F(EncryptionTest, DamagedCompareFileIsReplacedByAnEmptyOne) {
    CommunityDataGateway gateway;
    gateway.open(folder.path());
    fill(gateway);
    const std::string compare = folder.file("top-results.sqlite");
    writeFile(compare, std::string(4096, '\x5a'));
    ASSERT_NO_THROW(gateway.attachCompareDatabase(compare));
    EXPECT_EQ(fs::file_size(compare), 0u);
    EXPECT_TRUE(gateway.loadDuelResults("gl", "Alpha Phone").empty());
    expectFilled(gateway);
}

TEST_F(EncryptionTest, PlainCompareDatabaseIsReadWhileResultsStayEncrypted) {
    RawDatabase(folder.file("top-results.sqlite"))
        .exec("CREATE TABLE device (_id INTEGER PRIMARY KEY, name TEXT, image TEXT, form_factor TEXT);"
              "CREATE TABLE result (_id INTEGER PRIMARY KEY, device_id INTEGER, score DOUBLE, fps DOUBLE,"
              " api TEXT, test_base TEXT, variant TEXT, sub_type TEXT);"
              "INSERT INTO device VALUES (1, 'Alpha Phone', 'alpha.png', 'phone');"
              "INSERT INTO result VALUES (11, 1, 100, 50, 'gl', 'scene', 'on', '');");
    CommunityDataGateway gateway;
    gateway.open(folder.path());
    fill(gateway);
    // SQLCipher applies the main database's key to an attached file unless the attach names
    // another, so reading this file shows that it was attached as unencrypted.
    gateway.attachCompareDatabase(folder.file("top-results.sqlite"));
    const std::vector<CompareResult> duel = gateway.loadDuelResults("gl", "Alpha Phone");
    ASSERT_EQ(duel.size(), 1u);
    EXPECT_DOUBLE_EQ(duel[0].getPrimaryScore(), 100.0);
    EXPECT_TRUE(isPlain(folder.file("top-results.sqlite")));
    // With both files attached, a new result must still go to the encrypted main file.
    gateway.storeResult(makeSession(1000), makeGroup({{"gl_d", 4.0}}));
    EXPECT_FALSE(isPlain(resultsPath()));
    // A second attach raises here just as it does with the plain gateway.
    EXPECT_THROW(gateway.attachCompareDatabase(folder.file("top-results.sqlite")), DatabaseException);
}

} // namespace
