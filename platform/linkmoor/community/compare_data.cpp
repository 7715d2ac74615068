/*
 * Turns stored end reports into a small SQLite file of best scores. topResultsOf parses the
 * reports and keeps one entry for each combination of device, api, test base and variant;
 * writeCompareDatabase writes such entries to a new file beside the target and replaces the target
 * only when the bytes differ. That comparison relies on a fixed order: the entries come out sorted
 * by their key, so the same best results give the same rows with the same ids.
 */
#include "compare_data.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <tuple>

#include <sqlite3.h>

#include "hexrt/json.h"

namespace fs = std::filesystem;

namespace community {

namespace {

// Without IF NOT EXISTS this needs an empty database, which is why writeCompareDatabase removes a
// leftover partial file first.
const char* const kSchema = R"(
CREATE TABLE device (_id INTEGER PRIMARY KEY, name TEXT, image TEXT, form_factor TEXT);
CREATE TABLE result (_id INTEGER PRIMARY KEY, device_id INTEGER, score DOUBLE, fps DOUBLE, api TEXT,
                     test_base TEXT, variant TEXT, sub_type TEXT);
)";

// Fills `result` from a test id "<api>_<base>[_off]"; false for an id without both parts.
bool splitTestId(const std::string& testId, TopResult& result) {
    // "gl_5_normal_off" splits at its first underscore into "gl" and "5_normal_off"; the postfix
    // then comes off, leaving the base "5_normal" and the variant "off".
    const std::size_t underscore = testId.find('_');
    if (underscore == std::string::npos || underscore == 0 || underscore + 1 == testId.size()) {
        return false;
    }
    result.api = testId.substr(0, underscore);
    result.testBase = testId.substr(underscore + 1);
    result.variant = "on";
    const std::string offScreen = "_off";
    // The base must be longer than the postfix, so it never becomes empty: "gl__off" keeps the
    // base "_off" and the variant "on".
    if (result.testBase.size() > offScreen.size() &&
        result.testBase.compare(result.testBase.size() - offScreen.size(), offScreen.size(), offScreen) == 0) {
        result.testBase.erase(result.testBase.size() - offScreen.size());
        result.variant = "off";
    }
    return true;
}

// The result can be empty when neither source gives a name; topResultsOf then drops the entry.
std::string deviceNameOf(const hexrt::JsonValue& group, const hexrt::JsonValue& result) {
    const std::string configuration = group["configuration"].stringD("");
    return configuration.empty() ? result["gfx_result"]["renderer"].stringD("") : configuration;
}

class Connection {
public:
    explicit Connection(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error("cannot create the compare database " + path + ": " + message);
        }
    }
    // Closing with a transaction still open rolls it back, so a fill that throws leaves no
    // half-written rows.
    ~Connection() { sqlite3_close(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void execute(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : sqlite3_errmsg(db_);
            sqlite3_free(error);
            throw std::runtime_error("compare database: " + message);
        }
    }
    sqlite3* get() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// One prepared insert, run once for each row. It keeps a reference to the connection, which must
// outlive it; fill declares the connection first, so it is destroyed last.
class Insert {
public:
    Insert(Connection& connection, const char* sql) : connection_(connection) {
        if (sqlite3_prepare_v2(connection.get(), sql, -1, &statement_, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string("compare database: ") + sqlite3_errmsg(connection.get()));
        }
    }
    ~Insert() { sqlite3_finalize(statement_); }
    Insert(const Insert&) = delete;
    Insert& operator=(const Insert&) = delete;

    Insert& text(int index, const std::string& value) {
        sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Insert& number(int index, double value) {
        sqlite3_bind_double(statement_, index, value);
        return *this;
    }
    Insert& integer(int index, std::int64_t value) {
        sqlite3_bind_int64(statement_, index, value);
        return *this;
    }
    void run() {
        const int rc = sqlite3_step(statement_);
        // The reset readies the statement for the next row but keeps the bound values, so each row
        // has to bind all its parameters again.
        sqlite3_reset(statement_);
        if (rc != SQLITE_DONE) {
            throw std::runtime_error(std::string("compare database: ") + sqlite3_errmsg(connection_.get()));
        }
    }

private:
    Connection& connection_;
    sqlite3_stmt* statement_ = nullptr;
};

void fill(const std::string& path, const std::vector<TopResult>& results) {
    Connection connection(path);
    // One transaction covers the tables and all rows; otherwise each insert would be committed,
    // and synced to disk, on its own.
    connection.execute("BEGIN");
    connection.execute(kSchema);
    Insert device(connection, "INSERT INTO device(_id, name, image, form_factor) VALUES(?1, ?2, '', 'desktop')");
    Insert result(connection,
                  "INSERT INTO result(device_id, score, fps, api, test_base, variant, sub_type) "
                  "VALUES(?1, ?2, ?3, ?4, ?5, ?6, '')");
    std::map<std::string, std::int64_t> devices;
    for (const TopResult& top : results) {
        // Devices are numbered from 1 in the order they first appear: the size is read before the
        // insertion, so the first name gets 0 + 1 = 1. For a known name emplace changes nothing
        // and gives the place of the existing entry with its id.
        auto [place, isNew] = devices.emplace(top.deviceName, static_cast<std::int64_t>(devices.size()) + 1);
        if (isNew) {
            device.integer(1, place->second).text(2, top.deviceName).run();
        }
        result.integer(1, place->second).number(2, top.score).number(3, top.fps);
        result.text(4, top.api).text(5, top.testBase).text(6, top.variant).run();
    }
    connection.execute("COMMIT");
}

// A file that cannot be opened reads as empty.
std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

std::vector<TopResult> topResultsOf(const std::vector<std::string>& endReports) {
    using Key = std::tuple<std::string, std::string, std::string, std::string>;
    // The ordered map makes the output independent of the order of the reports, except for which
    // of two equal scores is kept.
    std::map<Key, TopResult> best;
    for (const std::string& report : endReports) {
        hexrt::JsonValue group;
        hexrt::Result parsed;
        if (!group.fromString(report, parsed) || !group["results"].isArray()) {
            continue;
        }
        const hexrt::JsonValue& list = group["results"];
        for (std::size_t i = 0; i < list.size(); ++i) {
            const hexrt::JsonValue& result = list[i];
            TopResult top;
            if (std::string(result["status"].stringD("")) != "OK" || !result["score"].isNumber() ||
                !splitTestId(result["test_id"].stringD(""), top)) {
                continue;
            }
            top.score = result["score"].number();
            top.fps = result["gfx_result"]["fps"].numberD(-1.0);
            top.deviceName = deviceNameOf(group, result);
            // A score of 0 counts as a result; only negative ones are dropped.
            if (top.score < 0.0 || top.deviceName.empty()) {
                continue;
            }
            const Key key{top.deviceName, top.api, top.testBase, top.variant};
            const auto known = best.find(key);
            if (known == best.end()) {
                best.emplace(key, top);
            } else if (top.score > known->second.score) {
                // Only a strictly higher score replaces the entry: of 50, 70 and 70 the first 70
                // stays, with its own fps.
                known->second = top;
            }
        }
    }
    std::vector<TopResult> results;
    for (auto& [key, top] : best) {
        results.push_back(std::move(top));
    }
    return results;
}

void writeCompareDatabase(const std::string& path, const std::vector<TopResult>& results) {
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    // An existing folder is no error, though create_directories answers false for it; so the error
    // code is tested, not the answer.
    if (error) {
        throw std::runtime_error("cannot create the folder of " + path + ": " + error.message());
    }
    // In the same folder, the rename below stays within one file system and swaps the file in one
    // step, so a reader opens either the old file or the complete new one.
    const std::string partial = path + ".new";
    // A missing file is fine here; other failures throw fs::filesystem_error, which is a
    // std::runtime_error too.
    fs::remove(partial);
    fill(partial, results);
    // fill has closed its connection by now, so the partial file is complete. If SQLite lays out
    // the same rows differently, the file is merely replaced.
    if (fs::exists(path) && contentOf(path) == contentOf(partial)) {
        fs::remove(partial);
        return;
    }
    fs::rename(partial, path);
}

} // namespace community
