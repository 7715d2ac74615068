// libFuzzer target: any byte string is a source text (a NUL byte ends it early).
#include "qxs/glcpp.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string source(reinterpret_cast<const char*>(data), size);
    glcpp_run(source.c_str());
    return 0;
}
