// libFuzzer target over the test-list reader: byte 0 picks the interface masks the service was
// started with, the rest is the list. A bad list throws; nothing else may go wrong.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "testlists/TestList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    // 512 is the application's own mask; the others admit one interface or none.
    const std::int32_t masks[] = {512, 1, 2, 0};
    const std::int32_t apiMask = masks[data[0] & 3];
    const std::int32_t computeMask = masks[(data[0] >> 2) & 3];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    TestList list;
    try {
        list.load(text, apiMask, computeMask);
    } catch (const std::exception&) {
    }
    return 0;
}
