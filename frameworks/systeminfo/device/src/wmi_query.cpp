/*
 * Runs one WQL query and hands out its rows, with helpers that read typed values from a row. The
 * WmiQuery constructor initializes, creates the locator, connects and executes, and stops at the
 * first of the last three steps that fails. It doesn't throw: a failure is printed and kept in
 * status_, and nextRow then finds no enumerator and returns null. Callers loop on nextRow until it
 * gives null and read a row before asking for the next.
 */
#include "systeminfo/wmi_query.h"

#include <cstdlib>
#include <iostream>
#include <sstream>

namespace sysinf {

namespace {

// The 32-bit status as the standard stream writes it in hexadecimal.
std::string hex(wmi::Status status)
{
    std::ostringstream out;
    // The cast shows the raw bits of a negative status: -1 is written as ffffffff.
    out << std::hex << static_cast<uint32_t>(status);
    return out.str();
}

} // namespace

WmiQuery::WmiQuery(const wmi::Sources& sources, const std::string& nameSpace, const std::string& query)
{
    status_ = wmi::initialize();
    // Remembered separately because status_ is overwritten by the next step. A failed
    // initialization doesn't stop the query, but it must not be balanced by uninitialize in the
    // destructor.
    initialized_ = status_ >= 0;

    status_ = wmi::Locator::create(sources, locator_);
    if (status_ < 0) {
        std::cout << "Failed to create IWbemLocator object." << " Err code = 0x" << hex(status_) << std::endl;
        return;
    }
    status_ = locator_->connectServer(nameSpace, services_);
    if (status_ < 0) {
        std::cout << "Could not connect. Error code = 0x" << hex(status_) << std::endl;
        return;
    }
    std::cout << "Connected to WMI namespace" << std::endl;
    status_ = services_->execQuery("WQL", query, enumerator_);
    if (status_ < 0)
        std::cout << "Query failed." << " Error code = 0x" << hex(status_) << std::endl;
}

WmiQuery::~WmiQuery()
{
    // The interfaces have to go before uninitialize. Left to the members' own destructors, they
    // would be released after this body, and so after the library was shut down.
    locator_.reset();
    services_.reset();
    enumerator_.reset();
    row_.reset();
    if (initialized_)
        wmi::uninitialize();
}

// The returned row belongs to this object and is valid until the next call or the end of the query
// object.
const wmi::Object* WmiQuery::nextRow()
{
    row_.reset();
    if (!enumerator_)
        return nullptr;
    status_ = enumerator_->next(row_);
    // WBEM_S_FALSE marks the end of the rows but isn't negative, so the usual failure test would
    // miss it.
    if (status_ < 0 || status_ == wmi::WBEM_S_FALSE) {
        row_.reset();
        return nullptr;
    }
    return row_.get();
}

bool readWmiString(const wmi::Object& row, const std::string& name, std::string& out)
{
    wmi::Variant value;
    if (row.get(name, value) < 0 || value.type != wmi::VarType::Bstr)
        return false;
    out = value.text;
    return true;
}

// Accepts text and UI8 values. A UI4 property gives false here and is read with readWmiUint32. On
// false, out is unchanged.
bool readWmiNumber(const wmi::Object& row, const std::string& name, int64_t& out)
{
    wmi::Variant value;
    if (row.get(name, value) < 0)
        return false;
    if (value.type == wmi::VarType::Bstr) {
        // The class's 64-bit properties come as text.
        out = std::atol(value.text.c_str());
        return true;
    }
    if (value.type == wmi::VarType::UI8) {
        out = value.number;
        return true;
    }
    return false;
}

bool readWmiUint32(const wmi::Object& row, const std::string& name, uint32_t& out)
{
    wmi::Variant value;
    if (row.get(name, value) < 0 || value.type != wmi::VarType::UI4)
        return false;
    out = static_cast<uint32_t>(value.number);
    return true;
}

std::map<std::string, std::string> readWmiProperties(const wmi::Object& row)
{
    std::map<std::string, std::string> properties;
    for (const auto& [name, value] : row.properties()) {
        // rfind from position 0 can match only at the start of the name, so "__CLASS" is dropped
        // and "A__B" kept.
        if (name.rfind("__", 0) == 0 || name == "SystemName" || name == "AdapterRAM")
            continue;
        // A value without a text form is left out of the map instead of being stored as an empty
        // string.
        if (auto text = value.toText())
            properties[name] = *text;
    }
    return properties;
}

} // namespace sysinf
