// The result views of the catalogue: stored result groups matched to the tests' rows.

#include <stdexcept>

#include "catalogue/TestCatalogue.h"
#include "database/DataGateway.h"
#include "service/ServiceConfig.h"

namespace {

// The first group whose first result has the test id as its result id, else as its test id.
const tfw::ResultGroup* findGroup(const std::vector<tfw::ResultGroup>& groups, const std::string& testId) {
    // A match on the result id wins over a match on the test id wherever the groups stand, so the
    // list is gone through twice. For "t1", a first group with result id "x" and test id "t1"
    // loses to a later one with result id "t1". Groups without results are skipped, which keeps
    // front() valid. The returned pointer leads into the caller's vector and lives no longer than
    // it.
    for (const tfw::ResultGroup& group : groups) {
        if (!group.results.empty() && group.results.front().result_id == testId) {
            return &group;
        }
    }
    for (const tfw::ResultGroup& group : groups) {
        if (!group.results.empty() && group.results.front().test_id == testId) {
            return &group;
        }
    }
    return nullptr;
}

// The icon's last path element with its leading "/", or the whole icon without one.
std::string iconFileName(const std::string& icon) {
    // "a/b/phone.png" gives "/phone.png": the slash stays in, so the result can follow a folder
    // path that has no trailing slash.
    const std::size_t slash = icon.rfind('/');
    return slash == std::string::npos ? icon : icon.substr(slash);
}

// The own side is the best-result row itself (its score when it is OK); another device's side is
// its first stored result of the duel's test.
DuelItem::Side duelSide(const ResultItem& row, const std::string& duelKey, const std::string& deviceName,
                        const std::vector<CompareResult>& side) {
    // The row already is the device's own best result for this test and variant, so neither the
    // key nor the side list is consulted here.
    if (deviceName == "own") {
        if (row.getStatus() != 1) {
            return {};
        }
        return {row.getPrimaryScore(), row.getSecondaryScore()};
    }
    for (const CompareResult& result : side) {
        if (result.getTestKey() == duelKey) {
            return {result.getPrimaryScore(), result.getSecondaryScore()};
        }
    }
    // A duel test without a stored result on this device still gets a side, with default values,
    // so the duel row itself is not lost.
    return {};
}

// The mark of a session in the history: one with no stored result, one that a cancelled test
// ended, one with a failed test; a good session has none.
std::string sessionState(const std::vector<tfw::ResultGroup>& groups) {
    bool cancelled = false;
    bool failed = false;
    for (const tfw::ResultGroup& group : groups) {
        for (const tfw::Result& result : group.results) {
            cancelled = cancelled || result.status == tfw::Result::CANCELLED;
            failed = failed || result.status == tfw::Result::FAILED;
        }
    }
    // Only a session without groups counts as empty. One whose groups hold no results leaves both
    // flags false and gets no mark.
    if (groups.empty()) {
        return "SessionEmpty";
    }
    // Cancelled outranks failed: a session with one failed and one cancelled result is marked
    // "STATUS_CANCELLED".
    return cancelled ? "STATUS_CANCELLED" : failed ? "STATUS_FAILED" : "";
}

} // namespace

// The list starts with a made-up session of id -1, which getSessionResults answers with the best
// results, so it is never empty: two stored sessions give three rows. The results of each stored
// session are loaded just to work out its mark.
std::vector<Session> TestCatalogue::getSessions() const {
    std::vector<Session> sessions(1);
    sessions.front().setId(-1);
    sessions.front().setFinished(true);
    for (Session& stored : m_database.loadSessions()) {
        stored.setState(sessionState(m_database.loadResults(stored.getId())));
        sessions.push_back(std::move(stored));
    }
    return sessions;
}

// Makes one row for each test, result index and variant, in that nesting order: a test with 2
// results and 3 variants gives 6 rows. A test without results or without variants gives none. The
// groups only fill rows in; a group that matches no test does not appear.
std::vector<ResultItem> TestCatalogue::buildResultRows(const std::vector<tfw::ResultGroup>& groups,
                                                       const std::vector<TestInfo>& tests,
                                                       bool keepRowsWithoutResult) const {
    std::vector<ResultItem> rows;
    for (const TestInfo& test : tests) {
        for (std::size_t result = 0; result < test.results.size(); ++result) {
            for (std::size_t variant = 0; variant < test.variantPostfixes.size(); ++variant) {
                ResultItem row;
                row.setTestInfo(test);
                row.setResultIndex(result);
                row.setVariantIndex(variant);
                // The lookup depends on the variant but not on the result index, so all result
                // rows of one variant share the same group and differ by their index.
                const tfw::ResultGroup* group = findGroup(groups, test.getTestId(variant));
                if (group) {
                    row.setResultGroup(*group);
                    row.setDeviceName(group->configuration);
                } else {
                    row.setDeviceName("Your Device");
                }
                row.setImageFolder(m_config.testImageDir);
                // Best results keep the rows still to be run, while a session shows just what it
                // stored.
                if (group || keepRowsWithoutResult) {
                    rows.push_back(std::move(row));
                }
            }
        }
    }
    return rows;
}

// With a configuration selected the best results are those of that configuration, found by its
// name; otherwise they come from all of them. Every listed test keeps its row, so the row
// positions do not depend on what has been run.
std::vector<ResultItem> TestCatalogue::getBestResults() const {
    const std::vector<tfw::ResultGroup> groups =
        m_selected >= 0 ? m_database.loadBestResultsForConfiguration(getSelectedConfiguration().getName())
                        : m_database.loadBestResults();
    return buildResultRows(groups, getTests(), true);
}

std::vector<ResultItem> TestCatalogue::getSessionResults(std::int64_t sessionId) const {
    if (sessionId == -1) {
        return getBestResults();
    }
    // A stored session is matched against getAllTests() rather than getTests(), which the best
    // results use.
    return buildResultRows(m_database.loadResults(sessionId), getAllTests(), false);
}

// Compares one best result, picked by its title, with the stored results of other devices. An
// unknown title raises before any comparison is loaded.
std::vector<CompareResult> TestCatalogue::getCompareResults(const std::string& title, const std::string& filter,
                                                            bool hideDesktopDevices) const {
    const std::vector<ResultItem> best = getBestResults();
    const ResultItem* chosen = nullptr;
    for (const ResultItem& row : best) {
        if (row.getTitle() == title) {
            chosen = &row;
            // Titles are not checked for duplicates; the first row in list order is taken.
            break;
        }
    }
    if (!chosen) {
        throw std::runtime_error("Best result \"" + title + "\" not found.");
    }
    std::vector<CompareResult> rows = m_database.loadCompareResults(*chosen, filter, hideDesktopDevices);
    const std::string deviceImages = m_config.synchronizedDir + "/image/device";
    for (CompareResult& row : rows) {
        row.setPrimaryUnit(chosen->getPrimaryUnit());
        row.setSecondaryUnit(chosen->getSecondaryUnit());
        // The stored maximum does not count the own score, so it is raised where needed: an own
        // 120 against a maximum of 100 gives 120, while an own 80 leaves 100.
        if (chosen->getPrimaryScore() > row.getMaxScore()) {
            row.setMaxScore(chosen->getPrimaryScore());
        }
        row.setIcon(deviceImages + iconFileName(row.getIcon()));
    }
    return rows;
}

// Gives one duel row per best-result row, in the same order, whether or not either side has a
// score.
std::vector<DuelItem> TestCatalogue::getDuelResults(const std::string& apiA, const std::string& deviceA,
                                                    const std::string& apiB, const std::string& deviceB) const {
    const std::vector<ResultItem> best = getBestResults();
    const std::vector<CompareResult> sideA = m_database.loadDuelResults(apiA, deviceA);
    const std::vector<CompareResult> sideB = m_database.loadDuelResults(apiB, deviceB);
    std::vector<DuelItem> rows;
    rows.reserve(best.size());
    for (const ResultItem& row : best) {
        // The key joins the test base and the variant postfix, so each variant meets its own
        // counterpart on the other device.
        const std::string duelKey = row.getTestBase() + row.getVariantPostfix();
        rows.emplace_back(row, duelSide(row, duelKey, deviceA, sideA), duelSide(row, duelKey, deviceB, sideB));
    }
    return rows;
}
