// libFuzzer target over the test-description reader: any JSON text either is refused with an
// exception or gives a description whose own JSON reads back to the same JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "hexrt/json.h"
#include "hexrt/result.h"
#include "testfw/descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    hexrt::JsonValue value;
    hexrt::Result parsed;
    if (!value.fromString(text, parsed)) {
        return 0;
    }
    tfw::Descriptor descriptor;
    try {
        descriptor.fromJSON(value);
    } catch (const std::exception&) {
        return 0;
    }
    const hexrt::JsonValue written = descriptor.toJSON();
    tfw::Descriptor again;
    again.fromJSON(written);
    if (!(again.toJSON() == written)) {
        std::abort();
    }
    return 0;
}
