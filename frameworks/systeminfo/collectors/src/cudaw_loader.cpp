/*
 * Loads the CUDA driver library at run time and fills cudawFunctions with its entry points. A
 * library is accepted only if all 108 base entries resolve; later entries are optional and stay
 * null when absent. Names are looked up through cudawGetProcAddress, which prefers suffixed
 * variants. The versions reported are derived from which entries were found, not asked of the
 * driver.
 */
#include <dlfcn.h>

#include <iostream>

#include "driver_library.h"
#include "driver_loaders.h"

CudawFunctions cudawFunctions;

namespace sysinf {
namespace {

// The system's CUDA driver library.
constexpr const char* kDefaultLibrary = "libcuda.so.1";

using Entry = driver_library::EntryPoint<CudawFunctions>;

#define SYSINF_CUDAW_ENTRY(fn, type) \
    {#fn, [](CudawFunctions& f, void* p) { f.fn = reinterpret_cast<type>(p); }, \
     [](const CudawFunctions& f) { return f.fn != nullptr; }},
const Entry kEntries[] = {SYSINF_CUDAW_ENTRY_POINTS(SYSINF_CUDAW_ENTRY)};
#undef SYSINF_CUDAW_ENTRY
static_assert(std::size(kEntries) == kCudawEntryPointCount);

constexpr int kBaseSetCount = 108;  // all required; the base set is version 3.0
constexpr int kBaseSetVersion = 3000;

// A later function set: members [first, end), the last of them deciding.
struct Group {
    int first;
    int end;
    int version;
};
// The ranges join without gaps from 108 to 196, where the GL members begin. The first one covers
// entries 108 to 112.
constexpr Group kFunctionSets[] = {{108, 113, 3010}, {113, 123, 3020}, {123, 138, 4000},
                                   {138, 145, 4010}, {145, 148, 4020}, {148, 171, 5000},
                                   {171, 180, 5050}, {180, 185, 6000}, {185, 187, 6050},
                                   {187, 196, 7000}};
constexpr int kGLMembersFirst = 196;
constexpr int kGLMapBufferObjectAsync = 206;
constexpr int kWGLGetDevice = 207;
constexpr int kGLGetDevices = 208;

bool resolve(void* library, CudawFunctions& functions, int first, int end) {
    return driver_library::resolve(kEntries, library, functions, first, end, cudawGetProcAddress);
}

bool allPresent(const CudawFunctions& functions, int first, int end) {
    return driver_library::allPresent(kEntries, functions, first, end);
}

void judgeVersions(CudawState& state) {
    const CudawFunctions& f = *state.functions;
    // accept has already required the whole base set, so 3.0 is the floor and needs no test here.
    state.functionSetVersion = kBaseSetVersion;
    // The highest complete set wins, even when a lower one is incomplete.
    for (const Group& group : kFunctionSets)
        if (allPresent(f, group.first, group.end))
            state.functionSetVersion = group.version;
    // The end is exclusive, hence the + 1: entries 196 to 206 must all be present.
    if (allPresent(f, kGLMembersFirst, kGLMapBufferObjectAsync + 1))
        state.glFunctionSetVersion = 3000;
    if (kEntries[kWGLGetDevice].isPresent(f))
        state.glFunctionSetVersion = 3000;
    // Tested last so that it overrides the 3000 set above; it also gives 4010 when both earlier GL
    // tests fail.
    if (kEntries[kGLGetDevices].isPresent(f))
        state.glFunctionSetVersion = 4010;
}

// Version 0 prints the `none` text. 5050 prints as 5.5: 5050 / 1000 is 5, and (5050 % 100) / 10 is
// 5. The formula fits minor numbers 0 to 9.
void reportVersion(const char* label, const char* none, int version, std::ostream& out) {
    if (version == 0)
        out << none << '\n';
    else
        out << label << version / 1000 << '.' << (version % 100) / 10 << '\n';
}

bool accept(void* library, CudawState& state) {
    return resolve(library, *state.functions, 0, kBaseSetCount);
}

void complete(void* library, CudawState& state, std::ostream& out) {
    // The result is ignored because a missing later entry only lowers the reported version.
    resolve(library, *state.functions, kBaseSetCount, kCudawEntryPointCount);
    judgeVersions(state);
    reportVersion("[cudaw] Highest available function set: ", "[cudaw] Cannot get any version. ",
                  state.functionSetVersion, out);
    reportVersion("[cudaw] Highest available GL function set: ",
                  "[cudaw] Cannot get any GL version. ", state.glFunctionSetVersion, out);
}

constexpr driver_library::Loader<CudawState> kLoader = {
    kDefaultLibrary, "[cudaw] CUDA library loaded from: ", "[cudaw] Could not load CUDA library",
    500, accept, complete};

} // namespace

const char* cudawEntryPointName(int index) { return kEntries[index].name; }

int loadCuda(CudawState& state, const char* path, std::string* loadedPath, std::ostream& out) {
    return driver_library::load(kLoader, state, path, loadedPath, out);
}

} // namespace sysinf

namespace {
// The library stays mapped until the process ends, like the OpenCL library.
sysinf::CudawState cudawState{nullptr, &cudawFunctions};
} // namespace

int cudawLoad(const char* path, std::string* loadedPath) {
    return sysinf::loadCuda(cudawState, path, loadedPath, std::cout);
}

// The library is stored only after accept passes, so a rejected one counts as not loaded.
bool cudawIsLoaded() { return cudawState.library != nullptr; }

void* cudawGetProcAddress(void* library, const char* name) {
    const std::string base = name;
    // The first name found wins, so the order makes a _v3 variant hide _v2 and the plain name. A
    // base entry fails the load only when all three are missing.
    for (const std::string& candidate : {base + "_v3", base + "_v2", base})
        if (void* address = dlsym(library, candidate.c_str()))
            return address;
    return nullptr;
}
