#pragma once
// A catalogue over the shipped test list and an encrypted results database in a private
// temporary folder, with configurations built by hand and a plug-in folder of library stubs.

#include <gtest/gtest.h>

#include <linkmoor/testing/community_process.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/TestCatalogue.h"
#include "database/CommunityDataGateway.h"
#include "service/ServiceConfig.h"

using linkmoor::testing::TemporaryFolder;

tfw::ApiDefinition api(tfw::ApiDefinition::Type type, int major, int minor);
Configuration makeConfiguration(const std::string& name, const std::vector<tfw::ApiDefinition>& apis,
                                const std::vector<std::string>& features = {}, bool enabled = true);
// GL 4.6 and DX 11.0 with the features "battery" and "tessellation".
Configuration desktopConfiguration(const std::string& name = "Desktop");

// A group of one OK result per (result id, score).
tfw::ResultGroup makeGroup(const std::vector<std::pair<std::string, double>>& results,
                           const std::string& configuration);
Session makeSession(std::int64_t id, const std::string& configuration);

// Runs the statements on a plain database file of its own.
void execPlain(const std::string& path, const std::string& sql);
// The stored check mark of a test id: "1", "0" or "" when none is stored.
std::string storedSelection(DataGateway& database, const std::string& testId);

std::vector<std::string> testIds(const std::vector<TestItem>& items);
std::vector<std::string> checkedIds(const std::vector<TestItem>& items);

class CatalogueTest : public ::testing::Test {
protected:
    CatalogueTest();

    // Loads the shipped list with every test admitted.
    void loadShippedList();
    const TestItem& item(const std::string& testId) { return catalogue.findItem(testId); }

    TemporaryFolder folder;
    ServiceConfig config = [] {
        ServiceConfig values;
        values.synchronizedDir = "/sync";
        values.testImageDir = "/images";
        return values;
    }();
    CommunityDataGateway database;
    TestCatalogue catalogue{config, database};
};
