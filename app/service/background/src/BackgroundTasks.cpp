/*
 * Carries the service's commands to the objects that do the work: the run operations go to the
 * test session, the selections, caches and cursor queries to the catalogue queries. Private holds
 * both, and it is also the session's source: through it the session reads tests, configuration,
 * device items and battery state, and asks for the history to be refreshed. The steps that need
 * more than one collaborator, such as publishing the dictionary or attaching the compare data, are
 * methods of Private, because both initialisation and synchronisation use them. Apart from
 * cancelling, the public methods only forward.
 */
#include "background/BackgroundTasks.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include <database/DataGateway.h>
#include <database/DatabaseException.h>
#include <network/NetworkGateway.h>
#include <service/BackgroundTaskCallback.h>
#include <service/ServiceConfig.h>
#include <localization/Dictionary.h>
#include <runtime/RuntimeInfo.h>
#include <service/BenchmarkException.h>
#include <systeminfo/message_ids.h>

#include "BackgroundTasksPrivate.h"

// The seven pointers are dereferenced at once, so none may be null. Members are initialised in the
// order of their declaration, not of this list: the queries are built from the catalogue and the
// device items, and the session is given this object as its source, so both must stay declared
// after what they use.
BackgroundTasks::Private::Private(const ServiceConfig* configuration, BackgroundTaskCallback* callback,
                                  DataGateway* database, NetworkGateway* network, tfw::RuntimeInfo* runtime,
                                  SystemInfoGateway* systemInfo, TestRunner* runner,
                                  std::shared_ptr<ServiceClock> progressClock)
    : callback(*callback),
      configuration(*configuration),
      systemInfo(*systemInfo),
      network(*network),
      database(*database),
      runtime(*runtime),
      progressClock(std::move(progressClock)),
      catalogue(*configuration, *database),
      queries(catalogue, *database, deviceItems),
      session(*configuration, *callback, *database, *runner, *this) {}

// Asks the run-time information at each call instead of reading the battery item, so the answer
// does not depend on when refreshBattery last ran.
tfw::BatteryState BackgroundTasks::Private::getBatteryState() { return runtime.isDischarging(); }

// Runs at the first initialisation and again after a download, which is how newly downloaded texts
// reach the user. Each run fills a new dictionary and hands it over only when it is complete, so a
// holder of the earlier one never sees it change.
void BackgroundTasks::Private::publishDictionary() {
    auto dictionary = std::make_shared<Dictionary>();
    dictionary->loadEmbedded();
    dictionary->loadDirectory(configuration.synchronizedDir + "/localization");
    dictionary->setLanguage(configuration.locale);
    callback.setDictionary(dictionary);
}

// Only a DatabaseException is turned into the fatal error, with the folder and the cause in its
// text; other exceptions pass through unchanged.
void BackgroundTasks::Private::openResultsDatabase() {
    try {
        database.open(configuration.dataDir);
    } catch (const DatabaseException& error) {
        throw FatalBenchmarkException(sysinf::messages::kDatabaseError, "Cannot open the results database in " +
                                                                            configuration.dataDir + ": " + error.what());
    }
    // An empty path means that no file had to be moved. A moved file is reported through the
    // callback and not thrown, so initialisation goes on with the database that was opened.
    const std::string movedTo = database.damagedFileMovedTo();
    if (!movedTo.empty()) {
        callback.reportError(BenchmarkException(sysinf::messages::kDamagedResults, movedTo));
    }
}

// A compare file that was never synchronised is attached as an empty database, which SQLite
// creates once its folder exists.
void BackgroundTasks::Private::attachCompareDatabase() {
    const std::string folder = configuration.synchronizedDir + "/compare";
    std::error_code error;
    // The overload with an error code does not throw on a file system error, so the failure can be
    // raised below as the fatal database error that names the folder. A folder that already exists
    // is no error.
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw FatalBenchmarkException(sysinf::messages::kDatabaseError,
                                      "Cannot create the folder of the compare data " + folder + ": " + error.message());
    }
    database.attachCompareDatabase(folder + "/top-results.sqlite");
}

// Reached in two ways: from the session through SessionSource, and from clearResults. The other
// caches are left as they are.
void BackgroundTasks::Private::refreshHistory() {
    queries.sessions.refresh();
    queries.results.refresh();
    queries.duelResults.refresh();
}

BackgroundTasks::BackgroundTasks(const ServiceConfig* configuration, BackgroundTaskCallback* callback,
                                 DataGateway* database, NetworkGateway* network, tfw::RuntimeInfo* runtime,
                                 SystemInfoGateway* systemInfo, TestRunner* runner,
                                 std::shared_ptr<ServiceClock> progressClock)
    : d(std::make_unique<Private>(configuration, callback, database, network, runtime, systemInfo, runner,
                                  std::move(progressClock))) {}

// Defined here because the unique_ptr can delete Private only where its full definition is known;
// in the public header it is just declared.
BackgroundTasks::~BackgroundTasks() = default;

// The run operations from here to endSession keep nothing of their own. They meet in the one
// session object, which lives as long as the background tasks.
void BackgroundTasks::setCustomResolution(std::int32_t width, std::int32_t height) {
    d->session.setCustomResolution(width, height);
}

void BackgroundTasks::setCustomBrightness(double brightness) { d->session.setCustomBrightness(brightness); }

void BackgroundTasks::setEndlessTestRun(bool endless) { d->session.setEndlessTestRun(endless); }

void BackgroundTasks::runTests(bool all) { d->session.runTests(all); }

void BackgroundTasks::prepareNextTest() { d->session.prepareNextTest(); }

void BackgroundTasks::loadTest(GraphicsContext* context, std::int32_t width, std::int32_t height) {
    d->session.loadTest(context, width, height);
}

void BackgroundTasks::runTest() { d->session.runTest(); }

void BackgroundTasks::endSession() { d->session.endSession(); }

void BackgroundTasks::cancel() {
    d->session.cancel();
    // The flag is raised before the network is told to stop. In the other order the download could
    // return and synchronize could read the flag while it was still false, and then finish as if
    // everything had arrived.
    d->synchronizationCancelled.store(true);
    d->network.cancelSynchronization();
}

void BackgroundTasks::setGroupSelection(const std::string& group, bool selected) {
    d->queries.setGroupSelection(group, selected);
}

void BackgroundTasks::setTestSelection(const std::string& testId, bool selected) {
    d->queries.setTestSelection(testId, selected);
}

void BackgroundTasks::setAllTestsSelection() { d->queries.setAllTestsSelection(); }

void BackgroundTasks::selectConfiguration(std::int32_t index) { d->queries.selectConfiguration(index); }

// The commands initialize and synchronize call the same refresh on the queries directly, as their
// last step before they report that they are finished.
void BackgroundTasks::refreshAllCaches() { d->queries.refreshAllCaches(); }

void BackgroundTasks::setHideDesktopDevices(bool hide) { d->queries.setHideDesktopDevices(hide); }

void BackgroundTasks::suspendCaches() { d->queries.suspendCaches(); }

void BackgroundTasks::getTests(const std::shared_ptr<ListCursor<TestItem>>& cursor) { d->queries.getTests(cursor); }

void BackgroundTasks::getConfigurations(const std::shared_ptr<ListCursor<Configuration>>& cursor) {
    d->queries.getConfigurations(cursor);
}

void BackgroundTasks::getSessions(const std::shared_ptr<ListCursor<Session>>& cursor) {
    d->queries.getSessions(cursor);
}

void BackgroundTasks::getBestResults(const std::shared_ptr<ListCursor<ResultItem>>& cursor) {
    d->queries.getBestResults(cursor);
}

void BackgroundTasks::getResultForSession(const std::shared_ptr<ListCursor<ResultItem>>& cursor,
                                          std::int64_t sessionId) {
    d->queries.getResultForSession(cursor, sessionId);
}

void BackgroundTasks::getResultDetails(const std::shared_ptr<ResultCursor>& cursor, std::int64_t rowId) {
    d->queries.getResultDetails(cursor, rowId);
}

void BackgroundTasks::getChart(const std::shared_ptr<ChartCursor>& cursor, std::int64_t rowId,
                               std::int32_t rowIndex) {
    d->queries.getChart(cursor, rowId, rowIndex);
}

void BackgroundTasks::getCompareResults(const std::shared_ptr<ListCursor<CompareResult>>& cursor,
                                        const std::string& title, const std::string& filter) {
    d->queries.getCompareResults(cursor, title, filter);
}

void BackgroundTasks::getDuelResults(const std::shared_ptr<ListCursor<DuelItem>>& cursor, const std::string& apiA,
                                     const std::string& deviceA, const std::string& apiB,
                                     const std::string& deviceB) {
    d->queries.getDuelResults(cursor, apiA, deviceA, apiB, deviceB);
}

void BackgroundTasks::getSystemInfoItems(const std::shared_ptr<ListCursor<SystemInfoItem>>& cursor) {
    d->queries.getSystemInfoItems(cursor);
}

void BackgroundTasks::getSystemInfoAttributes(const std::shared_ptr<ListCursor<SystemInfoAttribute>>& cursor,
                                              std::uint64_t itemIndex) {
    d->queries.getSystemInfoAttributes(cursor, itemIndex);
}

char* BackgroundTasks::getChartJsonText(std::int64_t rowId, std::int32_t rowIndex) {
    // The array is passed on as the queries return it, with its ownership; nothing is copied or
    // kept here.
    return d->queries.getChartJsonText(rowId, rowIndex);
}
