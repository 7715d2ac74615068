#pragma once
// The generated table behind EmbeddedResources.

#include <cstdint>

struct EmbeddedEntry {
    const char* name;  // relative path, "/" separated; null in the terminating entry
    const char* data;  // the file's bytes, followed by one NUL
    int32_t size;      // bytes of the file, the NUL not counted; -1 in the terminating entry
};

// Sorted by name in byte order and closed by {nullptr, nullptr, -1}.
extern const EmbeddedEntry kEmbeddedEntries[];
extern const int32_t kEmbeddedCount;
