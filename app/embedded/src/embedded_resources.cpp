/*
 * Answers lookups by walking the generated table from its first entry, so a search costs time in
 * proportion to the table's length.
 */
#include "embedded/embedded_resources.h"

#include <cstring>

#include "embedded_table.h"

int32_t EmbeddedResources::count() { return kEmbeddedCount; }

const char* EmbeddedResources::nameAt(int32_t index) { return kEmbeddedEntries[index].name; }

const char* EmbeddedResources::find(const char* name, int32_t* size) {
    if (!name) {
        return nullptr;
    }
    // Ends at the closing entry's null name, not at kEmbeddedCount.
    for (const EmbeddedEntry* entry = kEmbeddedEntries; entry->name; ++entry) {
        if (std::strcmp(entry->name, name) == 0) {
            if (size) {
                *size = entry->size;
            }
            return entry->data;
        }
    }
    return nullptr;
}
