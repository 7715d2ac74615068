#pragma once
// One management query for the length of one collector step, and readers of its rows' values.
// A failed step of opening writes its message to standard output and leaves status() negative;
// such a query yields no rows.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "wmi/wmi.h"

namespace sysinf {

class WmiQuery {
public:
    // Initialises the layer on this thread, connects to the namespace and starts the query.
    WmiQuery(const wmi::Sources& sources, const std::string& nameSpace, const std::string& query);
    ~WmiQuery();
    WmiQuery(const WmiQuery&) = delete;
    WmiQuery& operator=(const WmiQuery&) = delete;

    wmi::Status status() const { return status_; }

    // The next row, valid until the next call or the end of the query; null at the end, after
    // a failed request and when the query never started.
    const wmi::Object* nextRow();

private:
    bool initialized_ = false;
    std::unique_ptr<wmi::Locator> locator_;
    std::unique_ptr<wmi::Services> services_;
    std::unique_ptr<wmi::Enumerator> enumerator_;
    std::unique_ptr<wmi::Object> row_;
    wmi::Status status_ = wmi::WBEM_S_NO_ERROR;
};

// True and the text when the property is a string; false and `out` unchanged otherwise.
bool readWmiString(const wmi::Object& row, const std::string& name, std::string& out);

// A string parsed as a C long (non-numeric text gives 0), or an unsigned 64-bit value; false
// and `out` unchanged for a missing property or any other type.
bool readWmiNumber(const wmi::Object& row, const std::string& name, int64_t& out);

// True and the value when the property is an unsigned 32-bit integer.
bool readWmiUint32(const wmi::Object& row, const std::string& name, uint32_t& out);

// Every property whose value has a text, by name; system properties ("__..."), "SystemName"
// and "AdapterRAM" left out. Booleans read -1 and 0.
std::map<std::string, std::string> readWmiProperties(const wmi::Object& row);

} // namespace sysinf
