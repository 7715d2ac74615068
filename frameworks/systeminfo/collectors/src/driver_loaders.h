#pragma once
// The loaders' working parts over an explicit state, so that tests can load several libraries in
// one process; clewLoad and cudawLoad run them on the process-wide state with standard output.

#include <ostream>
#include <string>

#include "systeminfo/clew.h"
#include "systeminfo/cudaw.h"

namespace sysinf {

// Function-set levels of the OpenCL loader: 0 1.0, 1 1.1, 2 1.2, 3 2.0; this value means none.
constexpr int kClewNoLevel = 4;

struct ClewState {
    void* library = nullptr;
    ClewFunctions* functions = nullptr;
    int functionSetLevel = kClewNoLevel;
    int glSharingLevel = kClewNoLevel;
};

// Function-set versions of the CUDA loader are major * 1000 + minor * 10; 0 means none.
struct CudawState {
    void* library = nullptr;
    CudawFunctions* functions = nullptr;
    int functionSetVersion = 0;
    int glFunctionSetVersion = 0;
};

int loadOpenCL(ClewState& state, const char* path, std::string* loadedPath, std::ostream& out);
int loadCuda(CudawState& state, const char* path, std::string* loadedPath, std::ostream& out);

// The entry-point names in the order of resolution.
const char* clewEntryPointName(int index);
const char* cudawEntryPointName(int index);
constexpr int kClewEntryPointCount = 115;
constexpr int kCudawEntryPointCount = 209;

} // namespace sysinf
