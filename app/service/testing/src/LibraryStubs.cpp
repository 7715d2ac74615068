/*
 * Derives the library names from the embedded test descriptions and lays an empty file for each,
 * at the path testLibraryPath() gives for that name.
 */
#include "service/testing/LibraryStubs.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include <embedded/embedded_resources.h>
#include <service/TestRunner.h>
#include <testfw/descriptor.h>

std::vector<std::string> shippedTestLibraries() {
    // The set both sorts the names and merges a library that several descriptions preload.
    std::set<std::string> names;
    for (std::int32_t index = 0; index < EmbeddedResources::count(); ++index) {
        const std::string name = EmbeddedResources::nameAt(index);
        // True for names that do not start with "config/"; other embedded resources are not parsed
        // as descriptions.
        if (name.rfind("config/", 0) != 0) {
            continue;
        }
        tfw::Descriptor descriptor;
        const char* text = EmbeddedResources::find(name.c_str(), nullptr);
        descriptor.fromJSONString(std::string(text, std::strlen(text)));
        names.insert(descriptor.preload_libs.begin(), descriptor.preload_libs.end());
    }
    return {names.begin(), names.end()};
}

void layLibraryStubs(const std::string& pluginDir) {
    std::filesystem::create_directories(pluginDir);
    for (const std::string& name : shippedTestLibraries()) {
        const std::string path = testLibraryPath(pluginDir, name);
        // Opening the stream would truncate an existing file, so only absent paths are opened.
        if (!std::filesystem::exists(path)) {
            std::ofstream{path};
        }
    }
}
