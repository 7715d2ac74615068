#pragma once
// A small management-instrumentation layer: queries in WQL over classes answered from the
// Linux system (/proc, /sys, os-release, DRM, power_supply, video4linux, network and Bluetooth
// classes). It never reads serial numbers, UUIDs or network addresses.
//
// Use: initialize() on the thread, Locator::create, connectServer, execQuery, then next() until
// it answers WBEM_S_FALSE; uninitialize() once for every successful initialize(). Objects are
// owned by the caller; nothing is shared between threads.

#include <memory>
#include <string>
#include <vector>

#include "wmi/object.h"
#include "wmi/sources.h"
#include "wmi/status.h"

namespace wmi {

// Per-thread initialisation: WBEM_S_NO_ERROR the first time, WBEM_S_FALSE when the thread is
// already initialised. Each success needs one uninitialize().
Status initialize();
void uninitialize();
bool isInitialized();

class Enumerator {
public:
    explicit Enumerator(std::vector<Object> rows);

    // WBEM_S_NO_ERROR and the next object, or WBEM_S_FALSE at the end (out left empty).
    Status next(std::unique_ptr<Object>& out);

private:
    std::vector<Object> rows_;
    size_t position_ = 0;
};

class Services {
public:
    Services(Sources sources, std::string nameSpace);

    // Runs a WQL query: "SELECT <properties or *> FROM <class> [WHERE <conditions>]", where
    // conditions are `<property> LIKE '<pattern>'` or `<property> = <literal>` joined by OR and
    // AND. The rows are taken when the query runs.
    Status execQuery(const std::string& language, const std::string& query,
        std::unique_ptr<Enumerator>& out) const;

private:
    Sources sources_;
    std::string nameSpace_;
};

class Locator {
public:
    // CO_E_NOTINITIALIZED on a thread without initialize(); REGDB_E_CLASSNOTREG when the
    // sources' root folder holds no system to describe.
    static Status create(const Sources& sources, std::unique_ptr<Locator>& out);

    // Namespaces "ROOT\CIMV2" and "ROOT\WMI" (any case); others give WBEM_E_INVALID_NAMESPACE.
    Status connectServer(const std::string& nameSpace, std::unique_ptr<Services>& out) const;

private:
    explicit Locator(Sources sources);
    Sources sources_;
};

} // namespace wmi
