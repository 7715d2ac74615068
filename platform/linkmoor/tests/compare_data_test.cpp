// The compare file that the service makes from the stored end reports and serves in its mirror.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>

#include <sqlite3.h>

#include "community_server.h"
#include "compare_data.h"
#include "hexrt/json.h"
#include "linkmoor/testing/community_process.h"

namespace {

namespace fs = std::filesystem;
using community::TopResult;
using linkmoor::testing::TemporaryFolder;

// An end report as the scene test sends it: one result of the group.
std::string endReport(const std::string& configuration, const std::string& testId, const std::string& status,
                      double score, const std::string& renderer = "Renderer X") {
    hexrt::JsonValue result = hexrt::JsonValue::object();
    result["test_id"] = testId;
    result["status"] = status;
    result["score"] = score;
    // The frame rate is derived from the score, so an expected row shows which report it came
    // from: a score of 300 must appear with 30.
    result["gfx_result"]["fps"] = score / 10.0;
    result["gfx_result"]["renderer"] = renderer;
    hexrt::JsonValue group = hexrt::JsonValue::object();
    group["configuration"] = configuration;
    group["results"] = hexrt::JsonValue::array();
    group["results"].push_back(result);
    return group.toString(false);
}

// Joins the fields into one line so that whole lists can be compared and a mismatch is readable.
std::string describe(const TopResult& top) {
    std::ostringstream text;
    text << top.deviceName << "|" << top.api << "|" << top.testBase << "|" << top.variant << "|" << top.score << "|"
         << top.fps;
    return text.str();
}

// Card A reports 100, 300 and 200 for the same test, so 300 stays; the failed run's 900 does not
// count. The "_off" run is a variant of its own and keeps its 50. A report without a configuration
// goes under its renderer's name. The negative score, the test id without an underscore and the
// two malformed reports yield nothing and must not disturb the rest.
TEST(CompareData, KeepsTheBestSuccessfulScoreOfEachTestOnEachDevice) {
    const std::vector<std::string> reports = {
        endReport("Card A", "gl_5_normal", "OK", 100),
        endReport("Card A", "gl_5_normal", "OK", 300),
        endReport("Card A", "gl_5_normal", "OK", 200),
        endReport("Card A", "gl_5_normal", "FAILED", 900),
        endReport("Card A", "gl_5_normal_off", "OK", 50),
        endReport("Card B", "gl_5_normal", "OK", 70),
        endReport("", "vulkan_5_high", "OK", 40, "Renderer Y"),
        endReport("Card B", "vulkan_5_high", "OK", -1),
        endReport("Card B", "nounderscore", "OK", 10),
        "not a report",
        R"({"results": "not a list"})",
    };
    std::vector<std::string> found;
    for (const TopResult& top : community::topResultsOf(reports)) {
        found.push_back(describe(top));
    }
    // The order is part of the check: device, then api, test base and variant, so "off" comes
    // before "on". The id "gl_5_normal" splits at its first underscore into "gl" and "5_normal".
    const std::vector<std::string> expected = {
        "Card A|gl|5_normal|off|50|5",
        "Card A|gl|5_normal|on|300|30",
        "Card B|gl|5_normal|on|70|7",
        "Renderer Y|vulkan|5_high|on|40|4",
    };
    EXPECT_EQ(found, expected);
}

// Rows of the compare queries' join, "device|api|test_base|variant|score", best first.
std::vector<std::string> compareRows(const std::string& path) {
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    // A file that cannot be opened gives no rows, which the callers see as a mismatch with the
    // rows they expect.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT device.name, result.api, result.test_base, result.variant, result.score FROM result "
                           "JOIN device ON result.device_id = device._id ORDER BY result.score DESC",
                           -1, &query, nullptr);
        // The query stays null when the prepare fails, for instance because a table is missing,
        // and the loop is then skipped.
        while (query && sqlite3_step(query) == SQLITE_ROW) {
            std::string row;
            for (int column = 0; column < 5; ++column) {
                // SQLite returns a null pointer for a NULL column; it becomes an empty field so
                // that the row keeps its five positions.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(query, column));
                row += (column ? "|" : "") + std::string(text ? text : "");
            }
            rows.push_back(row);
        }
        sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return rows;
}

// The body stays as raw bytes because it can be JSON or a whole database file.
struct Reply {
    int status = 0;
    std::string body;
};

Reply request(std::uint16_t port, const std::string& method, const std::string& path, const std::string& body = {}) {
    Poco::Net::HTTPClientSession session("127.0.0.1", port);
    Poco::Net::HTTPRequest message(method, path, Poco::Net::HTTPMessage::HTTP_1_1);
    // Only a POST gets a content type and length; a GET goes out without either, and its body is
    // empty by default.
    if (method == Poco::Net::HTTPRequest::HTTP_POST) {
        message.setContentType("application/json");
        message.setContentLength(static_cast<std::streamsize>(body.size()));
    }
    session.sendRequest(message) << body;
    Poco::Net::HTTPResponse response;
    std::ostringstream text;
    Poco::StreamCopier::copyStream(session.receiveResponse(response), text);
    return {static_cast<int>(response.getStatus()), text.str()};
}

// The md5 of the compare file in the manifest; empty when it lists none.
std::string listedCompareMd5(std::uint16_t port) {
    hexrt::JsonValue manifest;
    manifest.fromString(request(port, "GET", "/mirror/manifest.json").body, hexrt::Result::s_throwingResult);
    const hexrt::JsonValue& files = manifest["files"]["required"];
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (std::string(files[i]["path"].stringD("")) == community::ServedMirror::kComparePath) {
            return files[i]["md5"].stringD("");
        }
    }
    // An empty answer stands for "not listed", which the tests use both as an expected state and
    // as the starting value for waiting.
    return {};
}

// Waits (at most a minute, far beyond the refresh) until the listed compare file differs from `before`.
std::string waitForNewCompareFile(std::uint16_t port, const std::string& before) {
    // The steady clock keeps the limit right when the system time is changed during the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::string md5 = listedCompareMd5(port);
    while (md5 == before && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the service's time to make the file
        md5 = listedCompareMd5(port);
    }
    // After a timeout this is still the value of `before`, so the caller has to check it: waiting
    // from "" then returns "" again.
    return md5;
}

std::vector<std::string> servedCompareRows(std::uint16_t port, const std::string& folder) {
    const Reply file = request(port, "GET", std::string("/mirror/content/") + community::ServedMirror::kComparePath);
    // An EXPECT, since googletest's ASSERT macros return without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(file.status, 200);
    const std::string path = folder + "/downloaded.sqlite";
    // SQLite opens a path, so the download goes to disk first. The unnamed stream is closed at the
    // end of the statement, before compareRows opens the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << file.body;
    return compareRows(path);
}

TEST(CompareData, TheServiceListsAReportedRunInItsCompareFile) {
    // The folders are declared before the services and so are destroyed after them; no service
    // loses its files while it runs.
    TemporaryFolder mirror("compare-mirror");
    TemporaryFolder data("compare-data");
    TemporaryFolder scratch("compare-scratch");
    std::ofstream(mirror.path() + "/scene.txt") << "scene";
    community::ServerOptions options;
    options.dataDir = data.path() + "/service";
    options.mirrorDir = mirror.path();
    // Port 0 lets the system choose a free one; the tests ask port() for the result.
    options.port = 0;
    options.compareRefresh = std::chrono::milliseconds(0);
    {
        // The inner block ends this service before `again` starts on the same data folder, which
        // makes the second half a true restart.
        community::CommunityServer service(options);
        EXPECT_EQ(listedCompareMd5(service.port()), "") << "no results, no compare file";
        // The "result" field holds the report as a string, not as a nested object; wrapping the
        // text in a JsonValue adds the quotes and escapes.
        const Reply stored = request(service.port(), "POST", "/v1/tests/end",
                                     R"({"result": )" + hexrt::JsonValue(endReport("Card A", "gl_5_normal", "OK", 812.5))
                                                            .toString(false) + "}");
        // Stops the test here, as waiting for a compare file after a refused report would only use
        // up the full minute.
        ASSERT_EQ(stored.status, 200) << stored.body;
        // The accepted report does not mean that the file is ready, so the manifest is polled
        // until it lists one.
        const std::string md5 = waitForNewCompareFile(service.port(), "");
        ASSERT_FALSE(md5.empty());
        EXPECT_EQ(servedCompareRows(service.port(), scratch.path()),
                  std::vector<std::string>{"Card A|gl|5_normal|on|812.5"});

        // The stream file holds the new file too, where its manifest says.
        hexrt::JsonValue manifest;
        manifest.fromString(request(service.port(), "GET", "/mirror/stream-manifest.json").body,
                            hexrt::Result::s_throwingResult);
        // The two entries are scene.txt and the compare file.
        EXPECT_EQ(manifest["files"]["required"].size(), 2u);
    }
    // A new start makes the compare file from the stored reports at once.
    community::CommunityServer again(options);
    // Checked without waiting, unlike the first time: the file has to be listed as soon as the
    // constructor returns.
    EXPECT_FALSE(listedCompareMd5(again.port()).empty());
    EXPECT_EQ(servedCompareRows(again.port(), scratch.path()), std::vector<std::string>{"Card A|gl|5_normal|on|812.5"});
}

TEST(CompareData, AMirrorWithItsOwnCompareFileServesThatOne) {
    TemporaryFolder mirror("compare-mirror");
    TemporaryFolder data("compare-data");
    // An ofstream does not create missing folders, so the parent has to exist before the file is
    // written.
    fs::create_directories(mirror.path() + "/compare");
    // Plain text instead of a database, so the body alone tells which of the two files was served.
    std::ofstream(mirror.path() + "/compare/top-results.sqlite") << "the mirror's own";
    community::ServerOptions options;
    options.dataDir = data.path() + "/service";
    options.mirrorDir = mirror.path();
    options.port = 0;
    {
        community::CommunityServer service(options);
        request(service.port(), "POST", "/v1/tests/end",
                R"({"result": )" + hexrt::JsonValue(endReport("Card A", "gl_5_normal", "OK", 1)).toString(false) + "}");
    }
    // The new start makes its own compare file from that report, and serves the mirror's.
    community::CommunityServer service(options);
    // Without this check the test could pass merely because no compare file was made and there was
    // nothing to choose between.
    EXPECT_TRUE(fs::exists(options.dataDir + "/served/compare/top-results.sqlite"));
    const Reply file = request(service.port(), "GET", "/mirror/content/compare/top-results.sqlite");
    EXPECT_EQ(file.body, "the mirror's own");
    hexrt::JsonValue manifest;
    manifest.fromString(request(service.port(), "GET", "/mirror/manifest.json").body, hexrt::Result::s_throwingResult);
    // One entry, not two: the generated file must not be listed beside the mirror's own.
    EXPECT_EQ(manifest["files"]["required"].size(), 1u);
}

} // namespace
