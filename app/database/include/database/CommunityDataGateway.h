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
    // A results file that cannot be read as a results database with the key (not a database,
    // damaged, truncated, written with another key, not a file) is moved aside whole, a new
    // empty one is made, and damagedFileMovedTo() names where it went. A file that is only busy,
    // locked or unreadable is left where it is and the error raised.
    void open(const std::string& folder) override;
    std::string damagedFileMovedTo() const override;
    // A compare file that is not a database, or a damaged one, is replaced by an empty one.
    void attachCompareDatabase(const std::string& path) override;

private:
    void openResultsFile(const std::string& folder);

    std::string m_key;
    std::string m_damagedFileMovedTo;
};
