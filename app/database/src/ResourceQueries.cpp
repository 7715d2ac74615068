// The compiled-in files.

#include <cstring>

#include "database/DataGateway.h"
#include "database/DatabaseException.h"
#include "embedded/embedded_resources.h"

namespace {

const char* const kMissingResource = "Cannot load resource: ";

} // namespace

// Copies by the size that the lookup reports, so zero bytes inside a file are kept. An unknown
// name raises DatabaseException with code 0, as no SQLite call failed.
std::string DataGateway::loadResource(const std::string& name) {
    std::int32_t size = 0;
    const char* data = EmbeddedResources::find(name.c_str(), &size);
    if (data == nullptr) {
        throw DatabaseException(kMissingResource + name, 0);
    }
    return std::string(data, static_cast<std::size_t>(size));
}

// The id "abc" is looked up as "config/abc.json", while the exception for an unknown test names
// just the id.
tfw::Descriptor DataGateway::loadTestDescriptor(const std::string& testId) {
    const std::string name = "config/" + testId + ".json";
    const char* data = EmbeddedResources::find(name.c_str(), nullptr);
    if (data == nullptr) {
        throw DatabaseException(kMissingResource + testId, 0);
    }
    tfw::Descriptor descriptor;
    // The text ends at the block's first zero byte.
    descriptor.fromJSONString(std::string(data, std::strlen(data)));
    return descriptor;
}
