#pragma once
// A plug-in folder in which the catalogue finds every library the compiled-in test descriptions
// name, for tests that need the shipped tests offered without loading them.

#include <string>
#include <vector>

// The libraries the compiled-in descriptions name, each once, sorted.
std::vector<std::string> shippedTestLibraries();

// Creates `pluginDir` and an empty "<name>.so" there for each shipped library that has no file
// yet; a library already laid (such as the probe under a shipped name) is kept.
void layLibraryStubs(const std::string& pluginDir);
