/*
 * Declares the gateway that joins the account and device calls of the community client with the
 * download of test data. initialize() must run first: it fetches the client and, when asset
 * synchronisation is on, creates the mirror that synchronize(), the progress query and the cancel
 * call work on.
 */
#pragma once
// NetworkGateway over the linkmoor client and a filemirror on the synchronised folder.

#include <memory>
#include <mutex>

#include "network/NetworkGateway.h"

struct ServiceConfig;

namespace filemirror {
class FileMirror;
}
namespace linkmoor {
class Services;
}

class CommunityNetworkGateway : public NetworkGateway {
public:
    // `configuration` is not owned and must outlive the gateway.
    explicit CommunityNetworkGateway(const ServiceConfig* configuration);
    // Defined in the source file, because the unique_ptr needs the complete FileMirror type to
    // delete it.
    ~CommunityNetworkGateway() override;
    CommunityNetworkGateway(const CommunityNetworkGateway&) = delete;
    CommunityNetworkGateway& operator=(const CommunityNetworkGateway&) = delete;

    std::string getStoredUserName() override;
    void cancelSynchronization() override;
    void getSynchronizationProgress(float& fraction, std::int64_t& transferTotal,
                                    std::int64_t& transferred) override;
    void initialize(sysinf::PropertyMap& deviceProperties, const std::vector<std::string>& fileProperties,
                    std::string& message, std::string& messageTimestamp,
                    std::int64_t& bytesToDownload) override;
    void synchronize() override;
    void login(const std::string& userName, const std::string& password) override;
    void logout() override;
    void registerUser(const std::string& email, const std::string& userName,
                      const std::string& password) override;

private:
    linkmoor::Services* takeServices();
    // Tries each host in order; false when none connects.
    bool connectToFirstHost(const std::vector<std::string>& hosts, const std::vector<std::string>& fileProperties);
    // Throws BenchmarkException until initialize() has fetched the client.
    linkmoor::Services* currentServices();

    const ServiceConfig* configuration_;
    // Not owned; points to the client's shared instance.
    linkmoor::Services* services_ = nullptr;
    std::unique_ptr<filemirror::FileMirror> mirror_;
    // Guards both pointers, but is not held during connecting or downloading, so progress and
    // cancel calls can get in.
    std::mutex mutex_;
};
