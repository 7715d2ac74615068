#pragma once
// The files compiled into the application: test descriptions "config/<name>.json", test lists
// "testlist_<version>.json" and localisation files "localization/strings_<language>.xml".
// The blocks live as long as the process, are read-only and may be read from any thread.

#include <cstdint>

class EmbeddedResources {
public:
    // Number of files.
    static int32_t count();

    // Name of the file at `index`, which must lie in 0 to count() - 1 (not checked).
    static const char* nameAt(int32_t index);

    // The bytes of the file with exactly this name (case-sensitive, no folding of separators),
    // followed by one NUL that `*size` does not count; null when there is none. `size` may be null
    // and is written only on a hit.
    static const char* find(const char* name, int32_t* size);
};
