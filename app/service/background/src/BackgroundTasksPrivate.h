#pragma once
// The state of the background tasks: the borrowed collaborators, the catalogue and the device
// items it owns, the cursor caches with their queries, and the test session run.

#include <atomic>
#include <memory>
#include <vector>

#include <catalogue/CatalogueQueries.h>
#include <catalogue/TestCatalogue.h>
#include <cursors/SystemInfoItem.h>
#include <session/TestSession.h>

#include "background/BackgroundTasks.h"

class SystemInfoGateway;

namespace tfw {
class RuntimeInfo;
} // namespace tfw

struct BackgroundTasks::Private : SessionSource {
    Private(const ServiceConfig* configuration, BackgroundTaskCallback* callback, DataGateway* database,
            NetworkGateway* network, tfw::RuntimeInfo* runtime, SystemInfoGateway* systemInfo, TestRunner* runner,
            std::shared_ptr<ServiceClock> progressClock);

    std::vector<TestItem> getAllRunnableTests() override { return catalogue.getAllRunnableTests(); }
    std::vector<TestItem> getSelectedTests() override { return catalogue.getSelectedTests(); }
    Configuration getSelectedConfiguration() override { return catalogue.getSelectedConfiguration(); }
    std::vector<SystemInfoItem> getSystemInfoItems() override { return deviceItems; }
    tfw::BatteryState getBatteryState() override;
    void refreshHistory() override;

    // The compiled-in texts, then those of the synchronised localisation folder, in the
    // configured language.
    void publishDictionary();
    // Opens the results database of the data folder; the user is told where a damaged one was
    // moved. A database that cannot be opened is a fatal "DatabaseError".
    void openResultsDatabase();
    void attachCompareDatabase();

    BackgroundTaskCallback& callback;
    const ServiceConfig& configuration;
    SystemInfoGateway& systemInfo;
    NetworkGateway& network;
    DataGateway& database;
    tfw::RuntimeInfo& runtime;
    const std::shared_ptr<ServiceClock> progressClock;

    TestCatalogue catalogue;
    std::vector<SystemInfoItem> deviceItems;
    bool initialised = false;
    // Set by cancel for good, like the mirror's own flag: a download it ended is not finished.
    std::atomic<bool> synchronizationCancelled{false};
    CatalogueQueries queries;
    TestSession session;
};
