// Starts of the program after the first, as a user makes them: each start is a new service process
// over the service's data folder and the mirror folder, and a new gateway over the synchronised
// folder. A folder synchronised once is up to date on every later start until the served data
// changes.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include <linkmoor/services.h>

#include "GatewayFixture.h"

namespace netgw_test {
namespace {

namespace fs = std::filesystem;
using linkmoor::testing::CommunityOptions;
using linkmoor::testing::CommunityProcess;
using linkmoor::testing::TemporaryFolder;

// Each file of a folder tree and its content, by path below it.
std::map<std::string, std::string> contentsBelow(const std::string& root) {
    std::map<std::string, std::string> contents;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            contents[fs::relative(entry.path(), root).generic_string()] = readFile(entry.path().string());
        }
    }
    return contents;
}

class RestartTest : public GatewayTest {
protected:
    RestartTest() {
        // Text, bytes of many values, an empty file and nested folders.
        fs::create_directories(mirrorSource_.path() + "/data/scene5/meshes");
        fs::create_directories(mirrorSource_.path() + "/localization");
        std::string noise;
        for (int i = 0; i < 4096; ++i) {
            noise += static_cast<char>((i * 7919 + i / 13) % 251);
        }
        writeFile(mirrorSource_.path() + "/data/scene5/scene_5.xml", std::string(3000, 'x'));
        writeFile(mirrorSource_.path() + "/data/scene5/meshes/rock.mesh", noise);
        writeFile(mirrorSource_.path() + "/data/scene5/missing_mat", "");
        writeFile(mirrorSource_.path() + "/localization/strings_en.xml", "<strings/>");
        configure(appData_.path());
    }

    // One start of the program: a new service over the same folders, then a new gateway; answers
    // the bytes that it offers to download.
    std::int64_t startAgain() {
        gateway_.reset();
        service_.reset();
        service_ = std::make_unique<CommunityProcess>(CommunityOptions{mirrorSource_.path(), "{}"},
                                                      serviceRoot_.path() + "/data");
        linkmoor::testing::writeClientSettings(appData_.path(), service_->url(), 5000);
        gateway_ = std::make_unique<CommunityNetworkGateway>(&config_);
        std::int64_t bytes = -1;
        gateway_->initialize(device_, {}, message_, timestamp_, bytes);
        return bytes;
    }

    // A finished run of the test, reported as the test library reports it.
    static void reportResult(const std::string& testId, double score) {
        const std::string group = R"({"configuration": "Test rig", "results": [{"test_id": ")" + testId +
                                  R"(", "status": "OK", "score": )" + std::to_string(score) +
                                  R"(, "gfx_result": {"fps": 30.5}}]})";
        ASSERT_TRUE(linkmoor::Services::instance()->endTest(group).good());
    }

    // What the program's attach of a compare database that was never synchronised leaves.
    void attachEmptyCompareDatabase() {
        fs::create_directories(synchronized_.path() + "/compare");
        writeFile(synchronized_.path() + "/compare/top-results.sqlite", "");
    }

    std::string servedCompareFile() const {
        return serviceRoot_.path() + "/data/served/compare/top-results.sqlite";
    }

    TemporaryFolder appData_{"vantrel-netgw-app"};
    TemporaryFolder serviceRoot_{"vantrel-netgw-service"};
    std::unique_ptr<CommunityProcess> service_;
};

TEST_F(RestartTest, ASynchronisedFolderIsUpToDateOnEveryLaterStart) {
    EXPECT_EQ(startAgain(), 3000 + 4096 + 0 + 10);
    gateway_->synchronize();
    EXPECT_EQ(contentsBelow(synchronized_.path()), contentsBelow(mirrorSource_.path()));
    attachEmptyCompareDatabase();
    const auto synchronised = contentsBelow(synchronized_.path());

    // With nothing offered the program does not synchronise.
    for (int start = 2; start <= 3; ++start) {
        SCOPED_TRACE(start);
        EXPECT_EQ(startAgain(), 0);
        EXPECT_EQ(contentsBelow(synchronized_.path()), synchronised);
    }
}

// Reported results change the served compare data: the next start offers that file alone, and
// once it is fetched the folder is up to date again.
TEST_F(RestartTest, ReportedResultsAreFetchedOnceOnTheNextStart) {
    ASSERT_GT(startAgain(), 0);
    gateway_->synchronize();
    attachEmptyCompareDatabase();
    reportResult("gl_5_normal", 1234.5);
    reportResult("gl_5_normal_off", 2345.5);

    const std::int64_t offered = startAgain();
    ASSERT_TRUE(fs::exists(servedCompareFile()));
    EXPECT_EQ(offered, static_cast<std::int64_t>(fs::file_size(servedCompareFile())));
    gateway_->synchronize();
    EXPECT_EQ(readFile(synchronized_.path() + "/compare/top-results.sqlite"), readFile(servedCompareFile()));

    EXPECT_EQ(startAgain(), 0);
    EXPECT_EQ(startAgain(), 0);
}

} // namespace
} // namespace netgw_test
