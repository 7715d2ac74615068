// Queries over the attached compare database of top results.

#include "CompareRows.h"
#include "Statement.h"
#include "database/DataGateway.h"
#include "database/DatabaseException.h"

namespace {

// The join is needed even for a maximum, because kHideDesktopClause filters on device.form_factor.
// The trailing space lets that clause be appended directly.
const char* const kMaximumQuery =
    "SELECT max(result.score) FROM result JOIN device ON result.device_id = device._id WHERE (result.test_base = ?) "
    "AND (result.variant = ?) AND (result.sub_type = ?) ";
// makeCompareResult reads these columns by position, so a change of their order must be made there
// and in kDuelRowsQuery as well. Parameters 1 to 3 match those of kMaximumQuery, which lets
// bindKey serve both. Parameter 4 may occur anywhere in the device name; an empty text matches any
// name that is not NULL.
const char* const kCompareRowsQuery =
    "SELECT device.name, device.image, result.score, result.fps, result.api,         result.test_base, "
    "result.variant, result.sub_type, result._id FROM result JOIN device ON result.device_id = device._id WHERE "
    "(result.test_base = ?) AND (result.variant = ?) AND (result.sub_type = ?) AND (device.name LIKE '%' || ? || "
    "'%') ";
// Has no ORDER BY, so the order of the rows is not defined.
const char* const kDuelRowsQuery =
    "SELECT device.name, device.image, result.score, result.fps, result.api,         result.test_base, "
    "result.variant, result.sub_type, result._id FROM result JOIN device ON result.device_id = device._id WHERE "
    "result.api = ? AND device.name = ?";
// Also leaves out devices without a form factor.
const char* const kHideDesktopClause = "AND (device.form_factor != 'desktop') ";
const char* const kHighestFirst = "ORDER BY result.score DESC";

struct CompareKey {
    std::string testBase;
    std::string variant;
    std::string subType;
};

} // namespace

// Further underscores stay: "__a_" gives "_a". For "_" the first test moves begin up to end, so
// the second test fails and the result is empty.
std::string trimUnderscores(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    if (end > begin && text[begin] == '_') {
        ++begin;
    }
    if (end > begin && text[end - 1] == '_') {
        --end;
    }
    return text.substr(begin, end - begin);
}

namespace {

// A row of the compare queries; a negative maximum gives the row's own score.
CompareResult makeCompareResult(const Statement& row, double maximum) {
    CompareResult result;
    result.setTitle(row.columnText(0));
    result.setIcon(row.columnText(1));
    result.setPrimaryScore(row.columnDouble(2));
    // Zero counts as a given maximum. With 120 given, a row scoring 80 gets 120; with -1 it gets
    // 80.
    result.setMaxScore(maximum >= 0.0 ? maximum : row.columnDouble(2));
    result.setSecondaryScore(row.columnDouble(3));
    result.setApi(row.columnText(4));
    result.setTestBase(row.columnText(5));
    result.setVariant(row.columnText(6));
    result.setSubType(row.columnText(7));
    result.setId(row.columnInt64(8));
    return result;
}

void bindKey(Statement& query, const CompareKey& key) {
    query.bindText(1, key.testBase).bindText(2, key.variant).bindText(3, key.subType);
}

// Takes no device name filter, so the maximum may belong to a device that the filtered list leaves
// out. The desktop flag must be the one used for the rows, or a hidden device could set their
// maximum.
double readMaximum(sqlite3* connection, const CompareKey& key, bool hideDesktopDevices) {
    std::string sql = kMaximumQuery;
    if (hideDesktopDevices) {
        sql += kHideDesktopClause;
    }
    Statement query(connection, sql.c_str());
    bindKey(query, key);
    // No top result still gives one row, whose NULL reads as 0.
    return query.step() == SQLITE_ROW ? query.columnDouble(0) : -1.0;
}

// A compare database attached from a file that did not exist is empty: it holds no top results.
// Without an attached compare database the query fails at prepare, as the others do.
bool holdsTopResults(sqlite3* connection) {
    Statement query(connection, "SELECT count(*) FROM CompareDatabase.sqlite_master WHERE type = 'table' AND "
                                "name IN ('result', 'device')");
    // A count of 1 means that one of the joined tables is missing, and preparing the queries would
    // fail.
    return query.step() == SQLITE_ROW && query.columnInt(0) == 2;
}

std::vector<CompareResult> readCompareRows(Statement& query, double maximum) {
    std::vector<CompareResult> rows;
    while (query.nextRow()) {
        rows.push_back(makeCompareResult(query, maximum));
    }
    return rows;
}

} // namespace

void DataGateway::attachCompareDatabase(const std::string& path) {
    // SQLite looks up unqualified table names in attached databases too, which is how the queries
    // reach result and device without naming CompareDatabase.
    Statement(database(), "ATTACH DATABASE ? AS CompareDatabase").bindText(1, path).step();
}

std::vector<CompareResult> DataGateway::loadCompareResults(const ResultItem& row, const std::string& deviceNameFilter,
                                                           bool hideDesktopDevices) {
    if (!holdsTopResults(database())) {
        return {};
    }
    // Exactly "_off" selects "off"; any other variant postfix, an empty one included, selects
    // "on".
    const CompareKey key{trimUnderscores(row.getTestBase()), row.getVariantPostfix() == "_off" ? "off" : "on",
                         trimUnderscores(row.getResultPostfix())};
    const double maximum = readMaximum(database(), key, hideDesktopDevices);

    std::string sql = kCompareRowsQuery;
    if (hideDesktopDevices) {
        sql += kHideDesktopClause;
    }
    sql += kHighestFirst;
    Statement query(database(), sql.c_str());
    bindKey(query, key);
    // The desktop clause adds no parameter, so the filter is number 4 with or without it.
    query.bindText(4, deviceNameFilter);
    return readCompareRows(query, maximum);
}

std::vector<CompareResult> DataGateway::loadDuelResults(const std::string& api, const std::string& deviceName) {
    if (!holdsTopResults(database())) {
        return {};
    }
    Statement query(database(), kDuelRowsQuery);
    query.bindText(1, api).bindText(2, deviceName);
    // The negative maximum makes each row's own score its maximum.
    return readCompareRows(query, -1.0);
}
