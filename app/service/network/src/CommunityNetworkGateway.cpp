/*
 * Carries out the handshake, the device exchange, the account calls and the test-data download,
 * and turns failed status codes into exceptions with a message id for the user. initialize()
 * fetches the client, talks to the server and then connects a mirror to one of the hosts the
 * handshake returned; synchronize() later downloads through that mirror. Account calls fetch the
 * client through currentServices() and so fail before initialize(). The mutex covers replacing and
 * reading the pointers, while long network calls run without it.
 */
#include "network/CommunityNetworkGateway.h"

#include <exception>

#include <filemirror/filemirror.h>
#include <hexrt/log.h>
#include <linkmoor/services.h>
#include <systeminfo/message_ids.h>
#include <systeminfo/property_map.h>

#include "service/BenchmarkException.h"
#include "service/ServiceConfig.h"

namespace msg = sysinf::messages;
using hexrt::log::Logger;

namespace {

constexpr int kSyncCancelled = 1;

// The first listed bit that the code has chooses the identifier.
std::string registrationErrorId(std::int32_t code) {
    // The order decides when several bits are set: a code with both the name and the email bit
    // reports only the taken name.
    if (code & linkmoor::STATUS_USER_NAME_TAKEN) return msg::kUsernameTakenDialog;
    if (code & linkmoor::STATUS_EMAIL_TAKEN) return msg::kEmailTakenDialog;
    if (code & linkmoor::STATUS_INVALID_EMAIL) return msg::kInvalidEmailDialog;
    if (code & linkmoor::STATUS_INVALID_CREDENTIALS) return msg::kInvalidCredentials;
    return msg::kNetworkError;
}

// A host text that is no URI at all gets no mirror, like one with another scheme.
filemirror::FileMirror* createMirror(const std::string& source, const std::string& target) {
    try {
        return filemirror::FileMirrorFactory::createSync(source, target);
    } catch (const std::exception& error) {
        Logger::log(hexrt::log::Warning, "Invalid sync host %s: %s", source, error.what());
        return nullptr;
    }
}

} // namespace

CommunityNetworkGateway::CommunityNetworkGateway(const ServiceConfig* configuration)
    : configuration_(configuration) {}

// FileMirror is a complete type here, as deleting the mirror requires.
CommunityNetworkGateway::~CommunityNetworkGateway() = default;

linkmoor::Services* CommunityNetworkGateway::takeServices() {
    std::lock_guard lock(mutex_);
    services_ = linkmoor::Services::instance();
    return services_;
}

linkmoor::Services* CommunityNetworkGateway::currentServices() {
    // The lock covers only reading the pointer; the caller then uses the client without it.
    std::lock_guard lock(mutex_);
    if (!services_) throw BenchmarkException(msg::kNetworkError, "The network is not initialized.");
    return services_;
}

std::string CommunityNetworkGateway::getStoredUserName() {
    return currentServices()->getStoredUserName();
}

void CommunityNetworkGateway::cancelSynchronization() {
    // Holding the lock keeps connectToFirstHost() from swapping the mirror out and destroying it
    // during the call.
    std::lock_guard lock(mutex_);
    if (mirror_) mirror_->cancel();
}

void CommunityNetworkGateway::getSynchronizationProgress(float& fraction, std::int64_t& transferTotal,
                                                         std::int64_t& transferred) {
    std::lock_guard lock(mutex_);
    if (!mirror_) return;
    const filemirror::SyncProgress progress = mirror_->getProgress();
    fraction = progress.overall;
    transferTotal = progress.transferTotal;
    transferred = progress.transferredEstimate;
}

void CommunityNetworkGateway::initialize(sysinf::PropertyMap& deviceProperties,
                                         const std::vector<std::string>& fileProperties, std::string& message,
                                         std::string& messageTimestamp, std::int64_t& bytesToDownload) {
    const ServiceConfig& config = *configuration_;
    // The name and the JSON are taken before the server's answer is merged, so the server receives
    // the properties as the caller passed them in.
    const std::string deviceName = deviceProperties.getString("device/name", "");
    std::string deviceJson;
    deviceProperties.toJson(deviceJson, true);

    // The client is stored before the handshake, so account calls can reach it even if a later
    // step here throws.
    linkmoor::Services* services = takeServices();
    services->initialize(config.dataDir, config.dataDir, linkmoor::Proxy{});

    const std::string locale = deviceProperties.getString("appinfo/locale", "");
    std::vector<std::string> hosts;
    const linkmoor::Status handshake =
        services->handshake(config.platform, config.appName, config.appVersion, deviceName, locale,
                            config.storeName, config.storeName, config.packageName, message, messageTimestamp, hosts);
    if (handshake.error()) {
        const std::string& id =
            handshake.code() == linkmoor::STATUS_OUTDATED ? msg::kOutdatedDialog : msg::kNetworkError;
        throw FatalBenchmarkException(id, handshake.toString());
    }

    std::string answer;
    const linkmoor::Status device = services->getDeviceInfo(deviceJson, answer);
    if (device.error()) throw FatalBenchmarkException(msg::kNetworkError, device.toString());
    deviceProperties.mergeJson(answer);

    // The handshake and the device exchange have already happened at this point. No mirror is
    // created on this path, so synchronize() throws unless an earlier call left one.
    if (!config.syncAssets) {
        bytesToDownload = 0;
        return;
    }
    if (!connectToFirstHost(hosts, fileProperties))
        throw FatalBenchmarkException(msg::kSyncErrorDialog, "All sync hosts failed.");

    const filemirror::SyncInfo info = mirror_->checkLocalFiles();
    if (info.status.code != 0) throw FatalBenchmarkException(msg::kSyncErrorDialog, info.status.message);
    // Data already up to date is taken off the total: 500 bytes to transfer with 120 of them up to
    // date leaves 380.
    bytesToDownload = info.bytesToTransfer - info.upToDateTransferBytes;
}

bool CommunityNetworkGateway::connectToFirstHost(const std::vector<std::string>& hosts,
                                                 const std::vector<std::string>& fileProperties) {
    const std::string target = "file://" + configuration_->synchronizedDir + "/";
    for (const std::string& host : hosts) {
        Logger::log(hexrt::log::Info, "Synchronizing from: %s", host);
        {
            // After the swap `created` holds the previous mirror. It is declared before the lock,
            // so it is destroyed after the lock is released and progress or cancel calls do not
            // wait for that.
            std::unique_ptr<filemirror::FileMirror> created(createMirror(host, target));
            std::lock_guard lock(mutex_);
            mirror_.swap(created);
        }
        // A host for which no mirror can be created ends the whole attempt; only a failed
        // connect() moves on to the next host.
        if (!mirror_) throw FatalBenchmarkException(msg::kSyncErrorDialog, "Cannot create filemirror.");
        // The properties are added anew for each host, since each one gets its own mirror, and
        // before connect() is called on it.
        for (const std::string& property : fileProperties) mirror_->addProperty(property);
        const filemirror::SyncInfo info = mirror_->connect();
        if (info.status.code == 0) return true;
        Logger::log(hexrt::log::Warning, "Synchronization failed: %s", info.status.message);
    }
    // Also reached with an empty host list, which the caller reports in the same way as hosts that
    // all failed.
    return false;
}

void CommunityNetworkGateway::synchronize() {
    if (!mirror_) throw FatalBenchmarkException(msg::kSyncErrorDialog, "No filemirror instance.");
    // Runs without the mutex; otherwise cancelSynchronization() would block until the download had
    // ended.
    const filemirror::SyncStatus status = mirror_->sync();
    if (status.code == kSyncCancelled) {
        Logger::log(hexrt::log::Info, "Synchronization cancelled.");
        return;
    }
    if (status.code != 0) throw FatalBenchmarkException(msg::kSyncErrorDialog, status.message);
}

void CommunityNetworkGateway::login(const std::string& userName, const std::string& password) {
    const linkmoor::Status status = currentServices()->login(linkmoor::Credentials{userName, password});
    if (status.good()) return;
    // The code is tested as a bit mask, so the credentials bit is recognised even when other bits
    // are set; any other failure is reported as a network error.
    const std::string& id =
        status.code() & linkmoor::STATUS_INVALID_CREDENTIALS ? msg::kInvalidCredentials : msg::kNetworkError;
    throw BenchmarkException(id, status.toString());
}

void CommunityNetworkGateway::logout() {
    const linkmoor::Status status = currentServices()->logout();
    if (status.error()) throw BenchmarkException(msg::kNetworkError, status.toString());
}

void CommunityNetworkGateway::registerUser(const std::string& email, const std::string& userName,
                                           const std::string& password) {
    const linkmoor::Status status =
        currentServices()->registerUser(email, linkmoor::Credentials{userName, password});
    if (status.error()) throw BenchmarkException(registrationErrorId(status.code()), status.toString());
}
