// The encrypted results file: creation, keys, conversion of a plain file and its interruptions.

#include <gtest/gtest.h>

#include <filesystem>

#include "DatabaseFixture.h"
#include "PlainConversion.h"
#include "database/CommunityDataGateway.h"
#include "database/DatabaseException.h"

namespace {

namespace fs = std::filesystem;

class EncryptionTest : public ::testing::Test {
protected:
    std::string resultsPath() const { return folder.file("results.sqlite"); }
    std::string copyPath() const { return folder.file("encrypted.sqlite"); }

    // Two sessions of one and two results, written without a key by the plain gateway.
    void writePlainDatabase() {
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
        EXPECT_EQ(sessions[0].getId(), 2000);
        EXPECT_EQ(sessions[0].getConfiguration(), "Windowed");
        EXPECT_EQ(gateway.loadResults(1000).size(), 1u);
        EXPECT_EQ(gateway.loadResults(2000).size(), 2u);
        EXPECT_EQ(gateway.loadBestResults().size(), 3u);
        EXPECT_EQ(gateway.loadTestSelections().size(), 1u);
        EXPECT_EQ(gateway.getMetadata("version", -1), 4);
    }

    bool isPlain(const std::string& path) const { return readHeader(path, 6) == "SQLite"; }

    TemporaryFolder folder;
};

TEST_F(EncryptionTest, NewDatabaseIsEncryptedWithTheDefaultKey) {
    {
        CommunityDataGateway gateway;
        gateway.open(folder.path());
        fill(gateway);
    }
    ASSERT_TRUE(fs::exists(resultsPath()));
    EXPECT_NE(readHeader(resultsPath(), 13), "SQLite format");
    EXPECT_FALSE(fs::exists(copyPath()));

    const ShellOutput keyed = runShell(resultsPath(), "PRAGMA key = 'marbletov';\\n.tables\\n");
    EXPECT_EQ(keyed.status, 0) << keyed.text;
    for (const char* table : {"Metadata", "Results", "ServerMessages", "Sessions", "TestSelections"}) {
        EXPECT_NE(keyed.text.find(table), std::string::npos) << keyed.text;
    }
    const ShellOutput unkeyed = runShell(resultsPath(), ".tables\\n");
    EXPECT_NE(unkeyed.status, 0);
    EXPECT_NE(unkeyed.text.find("file is encrypted or is not a database"), std::string::npos) << unkeyed.text;

    CommunityDataGateway reopened;
    reopened.open(folder.path());
    expectFilled(reopened);
}

TEST_F(EncryptionTest, WrongKeyFailsWithCode26) {
    CommunityDataGateway(CommunityDataGateway::kDefaultKey).open(folder.path());
    CommunityDataGateway other("another key");
    try {
        other.open(folder.path());
        FAIL();
    } catch (const DatabaseException& e) {
        EXPECT_EQ(e.code(), SQLITE_NOTADB);
        EXPECT_STREQ(e.what(), "file is encrypted or is not a database");
    }
}

TEST_F(EncryptionTest, KeySettingChoosesThePassphrase) {
    {
        CommunityDataGateway gateway("s3cret 'quoted'");
        gateway.open(folder.path());
        fill(gateway);
    }
    EXPECT_THROW(CommunityDataGateway().open(folder.path()), DatabaseException);
    CommunityDataGateway gateway("s3cret 'quoted'");
    gateway.open(folder.path());
    expectFilled(gateway);
}

TEST_F(EncryptionTest, EncryptedFileOpensWithoutConversion) {
    CommunityDataGateway().open(folder.path());
    const std::string salt = readHeader(resultsPath(), 16);
    CommunityDataGateway().open(folder.path());
    // A conversion would have written a new file with a new salt.
    EXPECT_EQ(readHeader(resultsPath(), 16), salt);
}

TEST_F(EncryptionTest, PlainDatabaseIsConvertedWithEveryRow) {
    writePlainDatabase();
    ASSERT_TRUE(isPlain(resultsPath()));
    CommunityDataGateway gateway;
    gateway.open(folder.path());
    EXPECT_FALSE(isPlain(resultsPath()));
    EXPECT_FALSE(fs::exists(copyPath()));
    expectFilled(gateway);
    EXPECT_EQ(runShell(resultsPath(), "PRAGMA key = 'marbletov';\\nPRAGMA integrity_check;\\n").text, "ok\n");
}

TEST_F(EncryptionTest, InterruptedConversionLosesNothing) {
    const ConversionStep steps[] = {ConversionStep::OpenPlain, ConversionStep::AttachEncrypted,
                                    ConversionStep::Export,    ConversionStep::Detach,
                                    ConversionStep::ClosePlain, ConversionStep::Verify,
                                    ConversionStep::Replace};
    for (ConversionStep failing : steps) {
        SCOPED_TRACE(static_cast<int>(failing));
        TemporaryFolder caseFolder;
        {
            DataGateway plain;
            plain.open(caseFolder.path());
            fill(plain);
        }
        const std::string path = caseFolder.file("results.sqlite");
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
            RawDatabase raw(path);
            EXPECT_EQ(raw.scalar("PRAGMA integrity_check"), "ok");
            EXPECT_EQ(raw.scalar("SELECT count(*) FROM Results"), "3");
        }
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
    writeFile(copyPath(), std::string(4096, 'x'));
    CommunityDataGateway gateway;
    gateway.open(folder.path());
    EXPECT_FALSE(fs::exists(copyPath()));
    EXPECT_TRUE(gateway.loadSessions().empty());
}

TEST_F(EncryptionTest, HeaderProbeTellsMissingEmptyPlainAndEncrypted) {
    EXPECT_EQ(probeResultsFile(resultsPath()), ResultsFileKind::Missing);
    writeFile(resultsPath(), "");
    EXPECT_EQ(probeResultsFile(resultsPath()), ResultsFileKind::Empty);
    writeFile(resultsPath(), "SQLite");
    EXPECT_EQ(probeResultsFile(resultsPath()), ResultsFileKind::Plain);
    writeFile(resultsPath(), std::string(64, '\x5a'));
    EXPECT_EQ(probeResultsFile(resultsPath()), ResultsFileKind::Encrypted);
}

TEST_F(EncryptionTest, EmptyFileBecomesANewEncryptedDatabase) {
    writeFile(resultsPath(), "");
    CommunityDataGateway gateway;
    gateway.open(folder.path());
    EXPECT_EQ(gateway.getMetadata("version", -1), 4);
    EXPECT_FALSE(isPlain(resultsPath()));
}

TEST_F(EncryptionTest, ShortOrUnreadableFileIsAnError) {
    writeFile(resultsPath(), "SQL");
    try {
        CommunityDataGateway().open(folder.path());
        FAIL();
    } catch (const DatabaseException& e) {
        EXPECT_EQ(e.code(), SQLITE_NOTADB);
        EXPECT_NE(std::string(e.what()).find("shorter than its header"), std::string::npos);
    }
    EXPECT_EQ(readHeader(resultsPath(), 16), "SQL");

    fs::remove(resultsPath());
    fs::create_directory(resultsPath());
    try {
        CommunityDataGateway().open(folder.path());
        FAIL();
    } catch (const DatabaseException& e) {
        EXPECT_EQ(e.code(), SQLITE_CANTOPEN);
        EXPECT_EQ(std::string(e.what()), "Cannot read the results database " + resultsPath());
    }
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
    gateway.attachCompareDatabase(folder.file("top-results.sqlite"));
    const std::vector<CompareResult> duel = gateway.loadDuelResults("gl", "Alpha Phone");
    ASSERT_EQ(duel.size(), 1u);
    EXPECT_DOUBLE_EQ(duel[0].getPrimaryScore(), 100.0);
    EXPECT_TRUE(isPlain(folder.file("top-results.sqlite")));
    gateway.storeResult(makeSession(1000), makeGroup({{"gl_d", 4.0}}));
    EXPECT_FALSE(isPlain(resultsPath()));
    EXPECT_THROW(gateway.attachCompareDatabase(folder.file("top-results.sqlite")), DatabaseException);
}

} // namespace
