// The command "initialize": from start-up to a filled catalogue.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <catalogue/SystemInfoGateway.h>
#include <database/DataGateway.h>
#include <hexrt/log.h>
#include <network/NetworkGateway.h>
#include <service/BackgroundTaskCallback.h>
#include <service/ServiceConfig.h>
#include <systeminfo/keys.h>
#include <systeminfo/property_map.h>
#include <testlists/SyncFlags.h>
#include <testlists/TestList.h>
#include <testfw/api_definition.h>

#include "BackgroundTasksPrivate.h"

using hexrt::log::Logger;

namespace {

// The test fixture recognises these seven lines by their text up to the colon and space, so a
// changed wording has to be changed there too.
void logPaths(const ServiceConfig& config) {
    Logger::log(hexrt::log::Info, "App data path: %s", config.dataDir);
    Logger::log(hexrt::log::Info, "Synchronization path: %s", config.synchronizedDir);
    Logger::log(hexrt::log::Info, "Config path: %s", config.configDir);
    Logger::log(hexrt::log::Info, "Data path: %s", config.synchronizedDataDir);
    Logger::log(hexrt::log::Info, "Plugin path: %s", config.pluginDir);
    Logger::log(hexrt::log::Info, "Test image path: %s", config.testImageDir);
    Logger::log(hexrt::log::Info, "Asset image path: %s", config.resourcePrefix);
}

// A device that does not name itself is known by its renderer and its manufacturer, the one
// other key of the device that the collectors write.
void nameUnnamedDevice(sysinf::PropertyMap& properties) {
    if (!properties.getString(sysinf::keys::device::kName, "").empty()) return;
    // For example, the renderer "Mesa Rig" and the manufacturer "rig" give "#Mesa Rig#rig". A
    // missing key counts as empty text, so with neither the name is "##".
    properties.setString(sysinf::keys::device::kName, "#" + properties.getString("api/gl/features/GL_RENDERER", "") +
                                                          "#" + properties.getString(sysinf::keys::device::kManufacturer, ""));
}

// These values are set in the properties before the network is initialised with them, and they
// stay there for the merge that follows.
void setApplicationProperties(sysinf::PropertyMap& properties, const ServiceConfig& config) {
    properties.setBool("is_corporate", config.isCorporate);
    properties.setString("appinfo/storename", config.storeName);
    properties.setString("appinfo/installername", config.storeName);
    properties.setString("appinfo/packagename", config.packageName);
    properties.setString("appinfo/benchmark_id", config.appName);
    properties.setString("appinfo/version", config.appVersion);
    properties.setString("appinfo/platform", config.platform);
    properties.setString("appinfo/locale", config.locale);
}

// A mask with the NOT_DEFINED bit admits every configuration; otherwise one common bit is enough.
// A mask of 0 admits none.
bool admits(std::int32_t apiMask, const Configuration& configuration) {
    return (apiMask & tfw::ApiDefinition::NOT_DEFINED) != 0 || (apiMask & configuration.getApiMask()) != 0;
}

} // namespace

// The first call collects the device data, opens the database and contacts the service. Later
// calls skip these steps and rebuild the catalogue for the masks they are given. The flag that
// separates the two is set on the last line, so a call that threw on the way is repeated as a
// first call.
void BackgroundTasks::initialize(std::int32_t apiMask, std::int32_t computeApiMask) {
    const ServiceConfig& config = d->configuration;
    sysinf::PropertyMap properties;
    if (!d->initialised) {
        logPaths(config);
        // Creates the folder that the dictionary reads next, so that it exists before anything was
        // synchronised. This overload throws when it fails.
        std::filesystem::create_directories(config.synchronizedDir + "/localization");
        d->publishDictionary();
        d->callback.showProgressMessage("LoadingDeviceInfo");
        d->systemInfo.collect();
        properties = d->systemInfo.getProperties();
        d->deviceItems = d->systemInfo.getSystemInfoItems(config.resourcePrefix);
        nameUnnamedDevice(properties);
        setApplicationProperties(properties, config);
        d->openResultsDatabase();
    } else {
        properties = d->systemInfo.getProperties();
    }

    const std::vector<Configuration> configurations = d->systemInfo.getConfigurations();
    const sysinf::SystemInfo systemInfo = d->systemInfo.getSystemInfo();
    // Done before the catalogue is reloaded. The caches are filled again at the end of this call
    // or, with data to download, by synchronize.
    d->queries.resetCaches(&d->callback);
    if (!config.isCorporate) d->callback.showProgressMessage("ConnectingToServer");

    // Stays 0 on later calls, which therefore always take the branch that refreshes the caches
    // below.
    std::int64_t bytesToDownload = 0;
    if (!d->initialised) {
        std::string message;
        std::string timestamp;
        // The properties are passed for writing as well: the merge into the system information and
        // the restrictions below both read them as they are after this call.
        d->network.initialize(properties, syncFlags(config.platform, systemInfo), message, timestamp,
                              bytesToDownload);
        const std::string userName = d->network.getStoredUserName();
        if (!userName.empty()) d->callback.loggedIn(userName);
        // A message without a timestamp is neither stored nor shown; one with a timestamp is shown
        // only when storing it returns false.
        if (!timestamp.empty() && !d->database.storeServerMessage(timestamp, message)) {
            d->callback.showServerMessage(message);
        }
    }

    d->systemInfo.updateFromProperties(properties);
    // Made a second time because the properties have just been merged; the items from before the
    // connection are replaced.
    d->deviceItems = d->systemInfo.getSystemInfoItems(config.resourcePrefix);

    // The list has to be loaded before the selections and restrictions, since both refer to its
    // tests by id.
    d->catalogue.load(d->database.loadResource(chooseTestList()), apiMask, computeApiMask);
    d->catalogue.clearConfigurations();
    for (const Configuration& configuration : configurations) {
        if (admits(apiMask, configuration)) d->catalogue.addConfiguration(configuration);
    }
    for (const auto& [testId, selected] : d->database.loadTestSelections()) {
        // The try block stands inside the loop so that one stored id the catalogue refuses costs a
        // warning and the remaining selections are still applied.
        try {
            d->catalogue.setTestSelected(testId, selected);
        } catch (const std::runtime_error& error) {
            Logger::log(hexrt::log::Warning, "Stored selection skipped: %s", error.what());
        }
    }
    for (const auto& [testId, reason] : d->systemInfo.getRestrictions(properties)) {
        try {
            d->catalogue.addRestriction(testId, reason);
        } catch (const std::runtime_error& error) {
            Logger::log(hexrt::log::Warning, "Restriction skipped: %s", error.what());
        }
    }

    // With data to download the synchronisation attaches and fills instead.
    if (bytesToDownload <= 0) {
        // Attached on the first call only; later calls go on with the database already attached.
        if (!d->initialised) d->attachCompareDatabase();
        d->queries.refreshAllCaches();
    }
    d->callback.finishInitialization(bytesToDownload);
    d->initialised = true;
}
