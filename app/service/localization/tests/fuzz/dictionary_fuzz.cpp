// libFuzzer target over the localisation reader: an English table and a second language read
// from the input (byte 0 says where the English one ends), then looked up. Bad XML throws;
// nothing else may go wrong.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "localization/Dictionary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t split = text.empty() ? 0 : (static_cast<std::size_t>(data[0]) * text.size()) / 255;
    Dictionary dictionary;
    try {
        dictionary.parse("en", text.substr(0, split));
    } catch (const std::exception&) {
    }
    try {
        dictionary.parse("de", text.substr(split));
    } catch (const std::exception&) {
    }
    dictionary.setLanguage("de_DE");
    for (const char* key : {"", "Hello", "OK", "a"}) {
        if (dictionary.translate(key) == nullptr) {
            std::abort();
        }
    }
    return 0;
}
