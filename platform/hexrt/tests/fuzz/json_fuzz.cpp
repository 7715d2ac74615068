// libFuzzer target over the JSON reader: any text either fails with a message or gives a value
// whose compact and formatted texts read back to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hexrt/json.h"
#include "hexrt/result.h"

namespace {

void expectReadsBack(const hexrt::JsonValue& value, bool formatted) {
    hexrt::JsonValue again;
    hexrt::Result result;
    if (!again.fromString(value.toString(formatted), result) || !(again == value)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    hexrt::JsonValue value;
    hexrt::Result result;
    if (!value.fromString(text, result)) {
        return 0;
    }
    expectReadsBack(value, false);
    expectReadsBack(value, true);
    return 0;
}
