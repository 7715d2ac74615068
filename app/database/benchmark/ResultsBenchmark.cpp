// Times the history, best-result and compare queries on an encrypted results file and on the same
// data in a plain file, and prints the cost of encryption as a ratio.
//
//   database_benchmark [group count] [folder]
//
// The plain side is the base gateway on the same library without a key, so one process never
// carries two SQLite libraries.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/CommunityDataGateway.h"
#include "database/DataGateway.h"
#include "database/Savepoint.h"
#include "hexrt/timer.h"
#include "SqlCipher.h"

namespace {

namespace fs = std::filesystem;

constexpr int kGroupsPerSession = 100;
constexpr int kTestCount = 50;
constexpr int kDeviceCount = 2000;
const char* const kConfigurations[] = {"Default", "Windowed", "Low quality"};

struct Timing {
    std::string name;
    double seconds = 0.0;
};

double timeIt(int repeats, const std::function<void()>& work) {
    hexrt::cpu_timer timer;
    for (int i = 0; i < repeats; ++i) {
        work();
    }
    return timer.elapsed().wall / repeats;
}

tfw::ResultGroup makeGroup(int index) {
    tfw::ResultGroup group;
    group.configuration = kConfigurations[index % 3];
    group.test_id = "gl_test" + std::to_string(index % kTestCount);
    tfw::Result result;
    result.test_id = group.test_id;
    result.result_id = group.test_id;
    result.status = tfw::Result::OK;
    result.score = 1000.0 + (index * 7919) % 5000;
    result.unit = "frames";
    result.gfx_result.fps = result.score / 60.0;
    result.gfx_result.frame_count = 3600;
    result.gfx_result.frametimes.assign(120, 16);
    group.results.push_back(result);
    return group;
}

void storeGroups(DataGateway& gateway, int groupCount) {
    for (int first = 0; first < groupCount; first += kGroupsPerSession) {
        Session session;
        session.setId(1'700'000'000'000 + first);
        session.setConfiguration(kConfigurations[first % 3]);
        session.setFinished(true);
        // One savepoint per session: one sync of the file per session instead of one per group.
        Savepoint batch(gateway.database());
        gateway.storeSession(session);
        for (int i = first; i < first + kGroupsPerSession && i < groupCount; ++i) {
            gateway.storeResult(session, makeGroup(i));
        }
        batch.release();
    }
}

void writeCompareDatabase(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    std::string sql =
        "BEGIN;"
        "CREATE TABLE device (_id INTEGER PRIMARY KEY, name TEXT, image TEXT, form_factor TEXT);"
        "CREATE TABLE result (_id INTEGER PRIMARY KEY, device_id INTEGER, score DOUBLE, fps DOUBLE, api TEXT,"
        " test_base TEXT, variant TEXT, sub_type TEXT);";
    for (int device = 1; device <= kDeviceCount; ++device) {
        sql += "INSERT INTO device VALUES (" + std::to_string(device) + ", 'Device " + std::to_string(device) +
               "', 'device.png', '" + (device % 4 == 0 ? "desktop" : "phone") + "');";
        for (int test = 0; test < kTestCount; ++test) {
            sql += "INSERT INTO result (device_id, score, fps, api, test_base, variant, sub_type) VALUES (" +
                   std::to_string(device) + ", " + std::to_string((device * 31 + test * 17) % 9000) +
                   ", 60, 'gl', 'test" + std::to_string(test) + "', 'on', '');";
        }
    }
    sql += "COMMIT;";
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

ResultItem compareRow() {
    TestInfo info;
    info.testName = "gl_test7";
    info.testBase = "test7";
    info.apiPrefix = "gl_";
    info.variantPostfixes = {""};
    info.results = {ResultInfo{"", "frames"}};
    ResultItem row;
    row.setTestInfo(info);
    return row;
}

std::vector<Timing> run(DataGateway& gateway, const std::string& folder, const std::string& comparePath,
                        int groupCount) {
    std::vector<Timing> timings;
    gateway.open(folder);
    timings.push_back({"store groups", timeIt(1, [&] { storeGroups(gateway, groupCount); })});
    gateway.attachCompareDatabase(comparePath);

    const std::int64_t newestSession = gateway.loadSessions().front().getId();
    const ResultItem row = compareRow();
    timings.push_back({"history: sessions", timeIt(20, [&] { gateway.loadSessions(); })});
    timings.push_back({"history: session results", timeIt(20, [&] { gateway.loadResults(newestSession); })});
    timings.push_back({"best results", timeIt(5, [&] { gateway.loadBestResults(); })});
    timings.push_back({"best results of a configuration",
                       timeIt(5, [&] { gateway.loadBestResultsForConfiguration("Windowed"); })});
    timings.push_back({"compare", timeIt(20, [&] { gateway.loadCompareResults(row, "", false); })});
    timings.push_back({"compare, filtered, no desktops", timeIt(20, [&] { gateway.loadCompareResults(row, "9", true); })});
    timings.push_back({"duel", timeIt(20, [&] { gateway.loadDuelResults("gl", "Device 77"); })});
    return timings;
}

} // namespace

int main(int argc, char** argv) {
    const int groupCount = argc > 1 ? std::atoi(argv[1]) : 10000;
    const fs::path root = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "vantrel-database-benchmark";
    if (groupCount <= 0) {
        std::fprintf(stderr, "usage: %s [group count] [folder]\n", argv[0]);
        return 2;
    }
    fs::remove_all(root);
    fs::create_directories(root / "encrypted");
    fs::create_directories(root / "plain");
    const std::string comparePath = (root / "top-results.sqlite").string();
    writeCompareDatabase(comparePath);

    try {
        CommunityDataGateway encrypted;
        DataGateway plain;
        const std::vector<Timing> withKey = run(encrypted, (root / "encrypted").string(), comparePath, groupCount);
        const std::vector<Timing> withoutKey = run(plain, (root / "plain").string(), comparePath, groupCount);

        std::printf("%d result groups, %d compare rows\n", groupCount, kDeviceCount * kTestCount);
        std::printf("%-34s %14s %14s %8s\n", "query", "encrypted ms", "plain ms", "ratio");
        for (std::size_t i = 0; i < withKey.size(); ++i) {
            const double keyed = withKey[i].seconds * 1000.0;
            const double unkeyed = withoutKey[i].seconds * 1000.0;
            std::printf("%-34s %14.3f %14.3f %8.2f\n", withKey[i].name.c_str(), keyed, unkeyed,
                        unkeyed > 0.0 ? keyed / unkeyed : 0.0);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
    fs::remove_all(root);
    return 0;
}
