/*
 * Builds the values the catalogue tests work with and reads back what the catalogue stored. The
 * fixture opens its database in a temporary folder and lays library stubs beside it before a test
 * body runs. Tests then load the shipped list and add configurations, in that order, because the
 * catalogue admits a configuration by the tests already loaded. The free functions turn items and
 * stored marks into plain strings that are easy to compare.
 */
#include "CatalogueFixture.h"

#include <sqlcipher/sqlite3.h>

#include <cstdlib>

#include "database/DataGateway.h"
#include "service/testing/LibraryStubs.h"

tfw::ApiDefinition api(tfw::ApiDefinition::Type type, int major, int minor) {
    tfw::ApiDefinition definition;
    definition.type = type;
    definition.major = major;
    definition.minor = minor;
    return definition;
}

Configuration makeConfiguration(const std::string& name, const std::vector<tfw::ApiDefinition>& apis,
                                const std::vector<std::string>& features, bool enabled) {
    Configuration configuration;
    configuration.setName(name);
    configuration.setApiDefinitions(apis);
    configuration.setFeatures(features);
    configuration.setEnabled(enabled);
    return configuration;
}

Configuration desktopConfiguration(const std::string& name) {
    // The features are given out of alphabetical order; the catalogue sorts its own copy before it
    // compares them with the requirements.
    return makeConfiguration(name, {api(tfw::ApiDefinition::GL, 4, 6), api(tfw::ApiDefinition::DX, 11, 0)},
                             {"tessellation", "battery"});
}

tfw::ResultGroup makeGroup(const std::vector<std::pair<std::string, double>>& results,
                           const std::string& configuration) {
    tfw::ResultGroup group;
    group.configuration = configuration;
    for (const auto& [resultId, score] : results) {
        tfw::Result result;
        result.result_id = resultId;
        // Both ids are the same, so a lookup by test id already matches on the result id.
        result.test_id = resultId;
        result.status = tfw::Result::OK;
        result.score = score;
        group.results.push_back(result);
    }
    return group;
}

Session makeSession(std::int64_t id, const std::string& configuration) {
    Session session;
    session.setId(id);
    session.setConfiguration(configuration);
    session.setFinished(true);
    return session;
}

void execPlain(const std::string& path, const std::string& sql) {
    sqlite3* connection = nullptr;
    // A fatal assertion returns from the function, which is possible only because it returns void.
    ASSERT_EQ(sqlite3_open(path.c_str(), &connection), SQLITE_OK);
    char* error = nullptr;
    // The message is read before it is freed below; it stays null on success, and sqlite3_free
    // accepts null.
    EXPECT_EQ(sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(connection);
}

std::string storedSelection(DataGateway& database, const std::string& testId) {
    for (const auto& [id, selected] : database.loadTestSelections()) {
        if (id == testId) {
            return selected ? "1" : "0";
        }
    }
    // An empty string keeps "never stored" apart from a stored "0".
    return "";
}

std::vector<std::string> testIds(const std::vector<TestItem>& items) {
    std::vector<std::string> ids;
    for (const TestItem& item : items) {
        ids.push_back(item.getTestId());
    }
    return ids;
}

std::vector<std::string> checkedIds(const std::vector<TestItem>& items) {
    std::vector<std::string> ids;
    for (const TestItem& item : items) {
        if (item.isChecked()) {
            ids.push_back(item.getTestId());
        }
    }
    return ids;
}

CatalogueTest::CatalogueTest() {
    database.open(folder.path());
    config.pluginDir = folder.path() + "/plugins";
    // With the stubs in place, items are not marked as lacking a library and keep their default
    // check mark.
    layLibraryStubs(config.pluginDir);
}

void CatalogueTest::loadShippedList() {
    catalogue.load(database.loadResource("testlist_5.0.json"), tfw::ApiDefinition::NOT_DEFINED,
                   tfw::ApiDefinition::NOT_DEFINED);
}
