#pragma once
// The service's access to the online community service and to the test-data mirror.
//
// Threads: initialize, synchronize and the account operations run on the command thread;
// getSynchronizationProgress and cancelSynchronization may come from any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace sysinf {
class PropertyMap;
}

class NetworkGateway {
public:
    virtual ~NetworkGateway() = default;

    virtual std::string getStoredUserName() = 0;
    virtual void cancelSynchronization() = 0;
    // Without a mirror the outputs are left as they were.
    virtual void getSynchronizationProgress(float& fraction, std::int64_t& transferTotal,
                                            std::int64_t& transferred) = 0;
    // Handshake, device exchange (the answer is merged into `deviceProperties`) and, when asset
    // synchronisation is on, the choice of a test-data host and the check of the local files.
    // Failures raise FatalBenchmarkException.
    virtual void initialize(sysinf::PropertyMap& deviceProperties,
                            const std::vector<std::string>& fileProperties, std::string& message,
                            std::string& messageTimestamp, std::int64_t& bytesToDownload) = 0;
    // Downloads what differs from the chosen host. A cancelled download returns quietly;
    // a failed one raises FatalBenchmarkException.
    virtual void synchronize() = 0;
    // Account failures raise BenchmarkException.
    virtual void login(const std::string& userName, const std::string& password) = 0;
    virtual void logout() = 0;
    virtual void registerUser(const std::string& email, const std::string& userName,
                              const std::string& password) = 0;
};
