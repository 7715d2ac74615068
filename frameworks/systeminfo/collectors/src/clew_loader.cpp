/*
 * Loads the OpenCL driver library at run time and fills a table of function pointers from it. A
 * load runs through driver_library::load, which calls accept for the first 65 entries and, if that
 * passes, complete for the rest, the judgement of levels and the report. The process-wide
 * clewState points at clewFunctions, so clewLoad has to succeed before calls go through that
 * table.
 */
#include <dlfcn.h>

#include <iostream>

#include "driver_library.h"
#include "driver_loaders.h"

ClewFunctions clewFunctions;

namespace sysinf {
namespace {

// The system's OpenCL library (the ICD loader).
constexpr const char* kDefaultLibrary = "libOpenCL.so.1";

using Entry = driver_library::EntryPoint<ClewFunctions>;

// Each entry pairs a name with two captureless lambdas, which convert to plain function pointers,
// so loops can fill and test differently typed members by index.
#define SYSINF_CLEW_ENTRY(fn) \
    {#fn, [](ClewFunctions& f, void* p) { f.fn = reinterpret_cast<decltype(f.fn)>(p); }, \
     [](const ClewFunctions& f) { return f.fn != nullptr; }},
const Entry kEntries[] = {SYSINF_CLEW_ENTRY_POINTS(SYSINF_CLEW_ENTRY)};
#undef SYSINF_CLEW_ENTRY
// The index constants below are positions in this list. Inserting or moving an entry shifts what
// they refer to, and a matching count does not reveal that.
static_assert(std::size(kEntries) == kClewEntryPointCount);

// Index ranges of the list: a group's members [first, deciding) and its deciding entry point.
struct Group {
    int first;
    int deciding;
    int level;
};
constexpr int kAcceptedCount = 65;  // resolved before the library is accepted
// Level 1, for example, needs entries 65 to 71 and its deciding entry 72.
constexpr Group kFunctionSets[] = {{0, 64, 0}, {65, 72, 1}, {73, 87, 2}, {88, 100, 3}};
constexpr Group kGLSharing = {101, 108, 0};
constexpr int kCreateFromGLTexture = 110;

void resolve(void* library, ClewFunctions& functions, int first, int end) {
    driver_library::resolve(kEntries, library, functions, first, end, dlsym);
}

bool isPresent(const ClewFunctions& functions, int index) {
    return kEntries[index].isPresent(functions);
}

bool allPresent(const ClewFunctions& functions, int first, int end) {
    return driver_library::allPresent(kEntries, functions, first, end);
}

bool hasCoreQueries(const ClewFunctions& f) {
    return f.clGetPlatformIDs && f.clGetDeviceIDs && f.clGetPlatformInfo && f.clGetDeviceInfo;
}

void judgeLevels(ClewState& state) {
    const ClewFunctions& f = *state.functions;
    // A later group overrides an earlier one: the highest complete group wins.
    for (const Group& group : kFunctionSets)
        if (allPresent(f, group.first, group.deciding) && isPresent(f, group.deciding))
            state.functionSetLevel = group.level;
    if (allPresent(f, kGLSharing.first, kGLSharing.deciding) && isPresent(f, kGLSharing.deciding))
        state.glSharingLevel = 0;
    // This single entry point sets level 2 even when the GL sharing group is incomplete.
    if (isPresent(f, kCreateFromGLTexture))
        state.glSharingLevel = 2;
}

void reportLevels(const ClewState& state, std::ostream& out) {
    switch (state.functionSetLevel) {
    case 0: out << "[clew] Highest available: OpenCL 1.0\n"; break;
    case 1: out << "[clew] Highest available: OpenCL 1.1\n"; break;
    case 2: out << "[clew] Highest available: OpenCL 1.2\n"; break;
    case 3: out << "[clew] Highest available: OpenCL 2.0\n"; break;
    // Returns at once, so no GL line is printed when no function set is complete.
    default: out << "[clew] Cannot get any version. \n"; return;
    }
    switch (state.glSharingLevel) {
    case 0: out << "[clew] Highest available GL extensions: 1.0\n"; break;
    case 2: out << "[clew] Highest available GL extensions: 1.2\n"; break;
    default: out << "[clew] Cannot get any GL version. \n"; break;
    }
}

// Only the four core queries decide. The result of resolve is dropped, so an accepted library may
// still leave other pointers null, and callers need to test them.
bool accept(void* library, ClewState& state) {
    resolve(library, *state.functions, 0, kAcceptedCount);
    return hasCoreQueries(*state.functions);
}

void complete(void* library, ClewState& state, std::ostream& out) {
    resolve(library, *state.functions, kAcceptedCount, kClewEntryPointCount);
    judgeLevels(state);
    reportLevels(state, out);
}

constexpr driver_library::Loader<ClewState> kLoader = {
    kDefaultLibrary, "[clew] OpenCL loaded from: ", "[clew] Could not load OpenCL", 1,
    accept, complete};

} // namespace

const char* clewEntryPointName(int index) { return kEntries[index].name; }

int loadOpenCL(ClewState& state, const char* path, std::string* loadedPath, std::ostream& out) {
    return driver_library::load(kLoader, state, path, loadedPath, out);
}

} // namespace sysinf

namespace {
// The library stays mapped until the process ends: the leak checker of the sanitized tests names
// driver allocations by their still-mapped library.
sysinf::ClewState clewState{nullptr, &clewFunctions};
} // namespace

// Once a load has succeeded, a further call returns 0 without looking at path or writing
// loadedPath.
int clewLoad(const char* path, std::string* loadedPath) {
    return sysinf::loadOpenCL(clewState, path, loadedPath, std::cout);
}

bool clewIsLoaded() { return clewState.library != nullptr; }
