#pragma once
// Every value of a header field that may appear more than once.

#include <string>
#include <vector>

#include <Poco/Net/HTTPRequest.h>
#include <Poco/String.h>

namespace community {

inline std::vector<std::string> fieldValues(const Poco::Net::HTTPRequest& request, const std::string& name) {
    std::vector<std::string> values;
    for (const auto& [field, value] : request) {
        if (Poco::icompare(field, name) == 0) {
            values.push_back(value);
        }
    }
    return values;
}

} // namespace community
