// The smaller commands: synchronisation, the battery item, the accounts and the history.

#include <cstdint>

#include <database/DataGateway.h>
#include <hexrt/log.h>
#include <network/NetworkGateway.h>
#include <service/BackgroundTaskCallback.h>
#include <runtime/BatteryItem.h>
#include <tasks/SyncProgressReporter.h>

#include "BackgroundTasksPrivate.h"

void BackgroundTasks::synchronize() {
    d->callback.showProgressMessage("Synchronization");
    {
        BackgroundTaskCallback& callback = d->callback;
        // The reporter lives just as long as this block. It is gone, also when the download
        // throws, before the cancel flag is read and the finishing steps begin.
        SyncProgressReporter progress(d->network, [&callback](float fraction, std::int64_t total,
                                                              std::int64_t transferred) {
            callback.showProgress(fraction, total, transferred);
        }, *d->progressClock);
        d->network.synchronize();
    }
    if (d->synchronizationCancelled.load()) {
        // The service is stopping: what was downloaded stays, nothing is finished.
        hexrt::log::Logger::log(hexrt::log::Info, "Synchronization cancelled; the service stops without it.");
        return;
    }
    // The order matters: the compare data must be attached before the caches are refreshed from
    // it, and the callback hears of the end only when texts and rows are in place.
    d->publishDictionary();
    d->attachCompareDatabase();
    d->queries.refreshAllCaches();
    d->callback.finishSynchronization();
}

void BackgroundTasks::refreshBattery() {
    // Changes the item inside the same vector that the queries were built with, so the refresh has
    // to come second.
    refreshBatteryItem(d->deviceItems, d->runtime);
    d->queries.deviceItems.refresh();
}

void BackgroundTasks::login(const std::string& userName, const std::string& password) {
    d->network.login(userName, password);
    // Reached only when the login did not throw.
    d->callback.loggedIn(userName);
}

void BackgroundTasks::logout() {
    d->network.logout();
    d->callback.loggedOut();
}

void BackgroundTasks::signUp(const std::string& email, const std::string& userName, const std::string& password) {
    d->network.registerUser(email, userName, password);
    d->callback.signedUp();
    // A registered user counts as logged in at once, without a separate login call.
    d->callback.loggedIn(userName);
}

void BackgroundTasks::clearResults() {
    d->database.clearResults();
    // Must follow the removal, or the caches would read the old rows again.
    d->refreshHistory();
}
