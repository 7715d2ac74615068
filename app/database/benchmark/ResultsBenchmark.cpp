// Times opening, storing and every query of the results page on an encrypted results file and on
// the same data in a plain file, at 1,000, 10,000 and 100,000 result groups, and prints the cost
// of encryption as the ratio encrypted / plain with its spread over several runs.
//
//   database_benchmark [runs] [folder]
//
// The plain side is the base gateway on the same library without a key, so one process never
// carries two SQLite libraries. Each run times both sides back to back, so that the machine's
// noise falls on both; a run's figure is the mean of several calls.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SqlCipher.h"
#include "database/CommunityDataGateway.h"
#include "database/DataGateway.h"
#include "database/Savepoint.h"
#include "hexrt/timer.h"

namespace {

namespace fs = std::filesystem;

// Multiples of kTestsPerSession, so every session is full: 10, 100 and 1,000 sessions.
constexpr int kGroupCounts[] = {1000, 10000, 100000};
// Each session runs every test once: one group, and so one Results row, per test.
constexpr int kTestsPerSession = 100;
constexpr int kCompareTests = 50;
constexpr int kDeviceCount = 2000;
// The queries below ask for "Windowed" by name, so a renamed entry has to be changed there as
// well.
const char* const kConfigurations[] = {"Default", "Windowed", "Low quality"};

// Returns the mean wall time of one call; printRow turns it into milliseconds. The count must be
// above zero, as it is the divisor.
double secondsOf(int calls, const std::function<void()>& work) {
    hexrt::cpu_timer timer;
    for (int i = 0; i < calls; ++i) {
        work();
    }
    return timer.elapsed().wall / calls;
}

// Everything follows from the index, so both sides store identical data. Index 250 gives "Low
// quality" (250 / 100 = 2), "gl_test50" and a score of 1000 + 1979750 % 5000 = 5750.
tfw::ResultGroup makeGroup(int index) {
    tfw::ResultGroup group;
    group.configuration = kConfigurations[(index / kTestsPerSession) % 3];
    group.test_id = "gl_test" + std::to_string(index % kTestsPerSession);
    tfw::Result result;
    result.test_id = group.test_id;
    result.result_id = group.test_id;
    result.status = tfw::Result::OK;
    // The product is computed in int, which holds it up to an index of about 271,000, well above
    // the largest group count.
    result.score = 1000.0 + (index * 7919) % 5000;
    result.unit = "frames";
    result.gfx_result.fps = result.score / 60.0;
    result.gfx_result.frame_count = 3600;
    // The list of frame times lengthens the JSON text that is stored with each row and read back
    // by the queries.
    result.gfx_result.frametimes.assign(120, 16);
    group.results.push_back(result);
    return group;
}

// Ids rise with the first group's index, so the session stored last is also the newest: group 900
// gives 1700000000900.
std::int64_t sessionId(int firstGroup) {
    return 1'700'000'000'000 + firstGroup;
}

void storeGroups(DataGateway& gateway, int groupCount) {
    for (int first = 0; first < groupCount; first += kTestsPerSession) {
        Session session;
        session.setId(sessionId(first));
        // The same formula as in makeGroup, so a session and its groups agree on the
        // configuration.
        session.setConfiguration(kConfigurations[(first / kTestsPerSession) % 3]);
        session.setFinished(true);
        // One savepoint per session: one sync of the file per session instead of one per group.
        Savepoint batch(gateway.database());
        // storeResult requires a stored session, so this comes first.
        gateway.storeSession(session);
        for (int i = first; i < first + kTestsPerSession && i < groupCount; ++i) {
            gateway.storeResult(session, makeGroup(i));
        }
        // An exception before this point leaves the savepoint unreleased, and its destructor then
        // rolls the whole session back.
        batch.release();
    }
}

void writeCompareDatabase(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // One transaction spans the script; otherwise SQLite would commit, and sync the file, after
    // each of the 102,000 inserts.
    std::string sql =
        "BEGIN;"
        "CREATE TABLE device (_id INTEGER PRIMARY KEY, name TEXT, image TEXT, form_factor TEXT);"
        "CREATE TABLE result (_id INTEGER PRIMARY KEY, device_id INTEGER, score DOUBLE, fps DOUBLE, api TEXT,"
        " test_base TEXT, variant TEXT, sub_type TEXT);";
    for (int device = 1; device <= kDeviceCount; ++device) {
        // Every fourth device is a desktop, 500 of the 2,000, which gives the query that hides
        // desktops rows to leave out.
        sql += "INSERT INTO device VALUES (" + std::to_string(device) + ", 'Device " + std::to_string(device) +
               "', 'device.png', '" + (device % 4 == 0 ? "desktop" : "phone") + "');";
        for (int test = 0; test < kCompareTests; ++test) {
            // Scores are spread by device and test: device 77 with test 7 gets (2387 + 119) % 9000
            // = 2506.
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
    // Has to name a test that writeCompareDatabase creates, test0 to test49; the file has one row
    // of it per device, 2,000 in all.
    info.testBase = "test7";
    info.apiPrefix = "gl_";
    info.variantPostfixes = {""};
    info.results = {ResultInfo{"", "frames"}};
    ResultItem row;
    row.setTestInfo(info);
    return row;
}

// One side of the comparison: a gateway kind and its data folder.
struct Side {
    std::function<std::unique_ptr<DataGateway>()> make;
    // Each side needs a folder of its own, because both gateways name their file results.sqlite.
    std::string folder;
    std::unique_ptr<DataGateway> gateway;

    void reopen(const std::string& comparePath) {
        // The old gateway goes first, so its connection and page cache are gone before the file is
        // opened again. The compare database belongs to the connection and has to be attached anew
        // each time; the stored results stay in the file.
        gateway.reset();
        gateway = make();
        gateway->open(folder);
        gateway->attachCompareDatabase(comparePath);
    }
};

// What the results page reads on a visit: the newest session, the best results and the best
// results of a configuration.
void visitResultsPage(DataGateway& gateway, std::int64_t newestSession) {
    gateway.loadResults(newestSession);
    gateway.loadBestResults();
    // With 1,000 groups this configuration covers sessions 1, 4 and 7 counted from 0, and so 300
    // groups.
    gateway.loadBestResultsForConfiguration("Windowed");
}

// The function receives the side and not just its gateway, because the opening measures replace
// the gateway.
struct Measure {
    std::string name;
    // Times one run on the side's gateway, in seconds.
    std::function<double(Side&)> run;
};

// The lists run in parallel: entry i of each belongs to run i, and the ratio is taken from the two
// times of that same run.
struct Figures {
    std::vector<double> encrypted;
    std::vector<double> plain;
    std::vector<double> ratios;
};

// Sorts its own copy and needs at least one value. The values 4, 1, 3 and 2 give (2 + 3) / 2 =
// 2.5.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

void printRow(int groupCount, const std::string& name, const Figures& figures) {
    // Both iterators are dereferenced below, so there must be at least one ratio; main rejects a
    // run count below one. The printed ratio is the median of the runs' ratios, not the quotient
    // of the two medians.
    const auto [lowest, highest] = std::minmax_element(figures.ratios.begin(), figures.ratios.end());
    std::printf("%8d  %-34s %12.3f %12.3f %7.2f   %5.2f - %5.2f\n", groupCount, name.c_str(),
                median(figures.encrypted) * 1000.0, median(figures.plain) * 1000.0, median(figures.ratios), *lowest,
                *highest);
}

Figures measure(Side& encrypted, Side& plain, int runs, const std::function<double(Side&)>& run) {
    Figures figures;
    for (int i = 0; i < runs; ++i) {
        // Alternate which side goes first, so that neither always meets a warmer machine.
        const bool encryptedFirst = i % 2 == 0;
        // "First" and "second" mean the order in time; the lines below sort the two times back to
        // their sides.
        const double first = run(encryptedFirst ? encrypted : plain);
        const double second = run(encryptedFirst ? plain : encrypted);
        figures.encrypted.push_back(encryptedFirst ? first : second);
        figures.plain.push_back(encryptedFirst ? second : first);
        // A plain time too short for the timer gives a ratio of 0 instead of a division by zero.
        figures.ratios.push_back(figures.plain.back() > 0.0 ? figures.encrypted.back() / figures.plain.back() : 0.0);
    }
    return figures;
}

std::int64_t cacheBytes(DataGateway& gateway) {
    int current = 0;
    int highest = 0;
    // SQLite counts the page caches of the whole connection here, so pages of the attached compare
    // database are included.
    sqlite3_db_status(gateway.database(), SQLITE_DBSTATUS_CACHE_USED, &current, &highest, 0);
    return current;
}

void benchmark(int groupCount, int runs, const fs::path& root, const std::string& comparePath) {
    const fs::path folder = root / std::to_string(groupCount);
    Side encrypted{[] { return std::make_unique<CommunityDataGateway>(); }, (folder / "encrypted").string(), {}};
    Side plain{[] { return std::make_unique<DataGateway>(); }, (folder / "plain").string(), {}};
    Figures store;
    // Both sides are filled once and the later queries read this data. Opening lies outside the
    // timed call, so deriving the key does not count as storing.
    for (Side* side : {&encrypted, &plain}) {
        fs::create_directories(side->folder);
        side->reopen(comparePath);
        const double seconds = secondsOf(1, [&] { storeGroups(*side->gateway, groupCount); });
        (side == &encrypted ? store.encrypted : store.plain).push_back(seconds);
    }
    // There is a single ratio, so the row shows the same number as median, minimum and maximum.
    store.ratios.push_back(store.encrypted.back() / store.plain.back());
    printRow(groupCount, "store groups (one run)", store);

    // Integer division rounds down to the first group of the last session: for 1,000 groups, 999 /
    // 100 * 100 = 900.
    const std::int64_t newestSession = sessionId((groupCount - 1) / kTestsPerSession * kTestsPerSession);
    const ResultItem row = compareRow();
    const auto repeated = [](int calls, std::function<void(DataGateway&)> query) {
        // The query is copied into the returned function, which outlives this call. The gateway is
        // looked up on the side at each run, since a reopen replaces it.
        return [calls, query](Side& side) { return secondsOf(calls, [&] { query(*side.gateway); }); };
    };
    // The order matters: the first two measures reopen the database in every run, while the later
    // ones use the connection left open by them and so find pages already cached.
    const std::vector<Measure> measures = {
        {"open (key derivation)",
         [&](Side& side) { return secondsOf(1, [&] { side.reopen(comparePath); }); }},
        {"first visit after open",
         [&](Side& side) {
             // Reopened outside the timed part, so the figure is for a visit with an empty page
             // cache and leaves out the opening itself.
             side.reopen(comparePath);
             return secondsOf(1, [&] { visitResultsPage(*side.gateway, newestSession); });
         }},
        {"history: sessions", repeated(20, [](DataGateway& g) { g.loadSessions(); })},
        {"history: session results", repeated(20, [&](DataGateway& g) { g.loadResults(newestSession); })},
        {"best results", repeated(20, [](DataGateway& g) { g.loadBestResults(); })},
        {"best results of a configuration",
         repeated(20, [](DataGateway& g) { g.loadBestResultsForConfiguration("Windowed"); })},
        {"compare", repeated(10, [&](DataGateway& g) { g.loadCompareResults(row, "", false); })},
        {"compare, filtered, no desktops", repeated(10, [&](DataGateway& g) { g.loadCompareResults(row, "9", true); })},
        {"duel", repeated(10, [](DataGateway& g) { g.loadDuelResults("gl", "Device 77"); })},
    };
    for (const Measure& m : measures) {
        printRow(groupCount, m.name, measure(encrypted, plain, runs, m.run));
    }
    // A fresh connection, so the cache size below reflects one visit and not what the measures
    // before it had loaded.
    encrypted.reopen(comparePath);
    visitResultsPage(*encrypted.gateway, newestSession);
    std::printf("%8d  page cache after one visit: %lld KiB encrypted, file %lld KiB\n", groupCount,
                static_cast<long long>(cacheBytes(*encrypted.gateway) / 1024),
                static_cast<long long>(fs::file_size(fs::path(encrypted.folder) / "results.sqlite") / 1024));
    // Brings the finished rows out before the next, larger group count starts, even when the
    // output goes to a file.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    const fs::path root = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "vantrel-database-benchmark";
    // Checked before the folder is touched, so a mistyped run count, which atoi reads as 0,
    // deletes nothing.
    if (runs <= 0) {
        std::fprintf(stderr, "usage: %s [runs] [folder]\n", argv[0]);
        return 2;
    }
    // The folder is emptied here and removed again at the end, so a folder given on the command
    // line must hold nothing worth keeping.
    fs::remove_all(root);
    fs::create_directories(root);
    const std::string comparePath = (root / "top-results.sqlite").string();
    // Written once and closed before any gateway attaches it; both sides and all group counts
    // share the file.
    writeCompareDatabase(comparePath);

    std::printf("%d runs per figure; %d compare rows; medians, ratio encrypted / plain with its range\n", runs,
                kDeviceCount * kCompareTests);
    std::printf("%8s  %-34s %12s %12s %7s   %s\n", "groups", "query", "encrypted ms", "plain ms", "ratio",
                "min - max");
    try {
        for (int groupCount : kGroupCounts) {
            benchmark(groupCount, runs, root, comparePath);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        // Returns ahead of the final removal, so the files of a failed run stay until the next run
        // with the same folder clears them.
        return 1;
    }
    // The gateways were closed when benchmark returned, so no connection still has these files
    // open.
    fs::remove_all(root);
    return 0;
}
