#pragma once
// The results database kept encrypted. A plain database left by an earlier version is converted
// the first time it is opened; the compare database is attached unencrypted.

#include <string>

#include "database/DataGateway.h"

class CommunityDataGateway : public DataGateway {
public:
    static constexpr const char* kDefaultKey = "marbletov";

    // `key` is the passphrase of the results file; a file written with one key opens only with it.
    explicit CommunityDataGateway(std::string key = kDefaultKey);

    // Opens "<folder>/results.sqlite", converting a plain file first. A leftover
    // "<folder>/encrypted.sqlite" of an interrupted conversion is recovered or removed.
    void open(const std::string& folder) override;
    void attachCompareDatabase(const std::string& path) override;

private:
    std::string m_key;
};
