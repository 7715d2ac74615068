// The queries: each returns its cursor at once and fills it from a command; the language list
// and the chart texts are answered on the caller's thread.

#include "benchmark/BenchmarkServiceImpl.h"

#include <background/BackgroundTasks.h>
#include <cursors/ChartCursor.h>
#include <records/CompareResult.h>
#include <cursors/Configuration.h>
#include <cursors/DuelItem.h>
#include <cursors/ListCursor.h>
#include <cursors/ResultCursor.h>
#include <records/ResultItem.h>
#include <records/Session.h>
#include <cursors/SystemInfoItem.h>
#include <cursors/TestItem.h>
#include <localization/Dictionary.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace {

// A detail row as the catalogue takes it; rows beyond its range stay beyond every chart.
std::int32_t detailRowIndex(std::int64_t detailRow) {
    // The limits are applied while the value still has 64 bits: 4294967297 becomes 2147483647,
    // whereas a bare cast would wrap it to 1 and pick an existing row.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(detailRow, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace

// Work is called later with the shared pointer to the cursor, after the query has returned, so it
// must hold its arguments by value. The captured service pointer has to stay valid until the
// command has run.
template <typename CursorType, typename Work>
Cursor* BenchmarkServiceImpl::query(const char* name, Work work) {
    auto cursor = std::make_shared<CursorType>();
    // The command holds its own share of the cursor, so the cursor outlives this function and the
    // caller's release until the work is done.
    dispatch(name, [cursor, work] { work(cursor); });
    // The local share keeps the cursor alive up to here even if the command has already finished;
    // the reference taken now is what backs the raw pointer once that share goes.
    return cursor->takeSelfReference();
}

Cursor* BenchmarkServiceImpl::getTests() {
    return query<ListCursor<TestItem>>("getTests", [this](const auto& cursor) { backgroundTasks_->getTests(cursor); });
}

Cursor* BenchmarkServiceImpl::getConfigurations() {
    return query<ListCursor<Configuration>>("getConfigurations",
                                            [this](const auto& cursor) { backgroundTasks_->getConfigurations(cursor); });
}

Cursor* BenchmarkServiceImpl::getSessions() {
    return query<ListCursor<Session>>("getSessions",
                                      [this](const auto& cursor) { backgroundTasks_->getSessions(cursor); });
}

Cursor* BenchmarkServiceImpl::getBestResults() {
    return query<ListCursor<ResultItem>>("getBestResults",
                                         [this](const auto& cursor) { backgroundTasks_->getBestResults(cursor); });
}

Cursor* BenchmarkServiceImpl::getResultForSession(std::int64_t sessionId) {
    return query<ListCursor<ResultItem>>("getResultForSession", [this, sessionId](const auto& cursor) {
        backgroundTasks_->getResultForSession(cursor, sessionId);
    });
}

Cursor* BenchmarkServiceImpl::getResultDetails(std::int64_t resultId) {
    return query<ResultCursor>("getResultDetails",
                               [this, resultId](const auto& cursor) { backgroundTasks_->getResultDetails(cursor, resultId); });
}

Cursor* BenchmarkServiceImpl::getChart(std::int64_t resultId, std::int64_t detailRow) {
    // Narrowed before the dispatch, so the command and the direct text query below treat an
    // out-of-range row alike.
    const std::int32_t row = detailRowIndex(detailRow);
    return query<ChartCursor>("getChart",
                              [this, resultId, row](const auto& cursor) { backgroundTasks_->getChart(cursor, resultId, row); });
}

// No command is queued: the call blocks until the text is made. The array passes to the caller,
// who frees it with delete[], as getChartJson does.
char* BenchmarkServiceImpl::getChartJsonText(std::int64_t resultId, std::int64_t detailRow) {
    return backgroundTasks_->getChartJsonText(resultId, detailRowIndex(detailRow));
}

std::string BenchmarkServiceImpl::getChartJson(std::int64_t resultId, std::int64_t detailRow) {
    // Owning the array before the copy frees it even when building the string throws.
    std::unique_ptr<char[]> text(getChartJsonText(resultId, detailRow));
    return std::string(text.get());
}

// Both texts must be non-null, since each is turned into a std::string here. The copies are needed
// because the caller's buffers may be gone when the command runs.
Cursor* BenchmarkServiceImpl::getCompareResults(const char* title, const char* deviceFilter) {
    return query<ListCursor<CompareResult>>(
        "getCompareResults", [this, title = std::string(title), filter = std::string(deviceFilter)](const auto& cursor) {
            backgroundTasks_->getCompareResults(cursor, title, filter);
        });
}

Cursor* BenchmarkServiceImpl::getDuelResults(const char* firstApi, const char* firstDevice, const char* secondApi,
                                             const char* secondDevice) {
    // The captures reuse the parameter names, so the body sees the copied strings and not the
    // caller's pointers.
    return query<ListCursor<DuelItem>>(
        "getDuelResults", [this, firstApi = std::string(firstApi), firstDevice = std::string(firstDevice),
                           secondApi = std::string(secondApi), secondDevice = std::string(secondDevice)](const auto& cursor) {
            backgroundTasks_->getDuelResults(cursor, firstApi, firstDevice, secondApi, secondDevice);
        });
}

Cursor* BenchmarkServiceImpl::getSystemInfoItems() {
    return query<ListCursor<SystemInfoItem>>("getSystemInfoItems",
                                             [this](const auto& cursor) { backgroundTasks_->getSystemInfoItems(cursor); });
}

Cursor* BenchmarkServiceImpl::getSystemInfoAttributes(std::uint64_t itemIndex) {
    return query<ListCursor<SystemInfoAttribute>>("", [this, itemIndex](const auto& cursor) {
        backgroundTasks_->getSystemInfoAttributes(cursor, itemIndex);
    });
}

Cursor* BenchmarkServiceImpl::getLanguages() {
    auto cursor = std::make_shared<ListCursor<Language>>();
    // Called only by the language cache, which the service owns.
    cursor->setRowSource([this] {
        // Built afresh on each call, one row per language code in the dictionary's order, so a
        // later call picks up a changed list.
        ListCursor<Language>::Rows rows;
        for (const std::string& code : dictionary_->languages()) {
            rows.push_back(Language{code});
        }
        return rows;
    });
    // Attached only once the row source is set, so the cache never meets this cursor without a way
    // to get its rows.
    languageCursors_.attach(cursor);
    return cursor->takeSelfReference();
}

// Hands on the dictionary's own pointer, so the text lasts only as long as the dictionary keeps
// it.
const char* BenchmarkServiceImpl::translate(const char* key) { return dictionary_->translate(key); }
