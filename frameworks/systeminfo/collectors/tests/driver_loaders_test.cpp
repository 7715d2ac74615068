/*
 * Tests how the OpenCL and CUDA loaders open a library, fill a function table and report what they
 * found. Most tests use a private state, table and output stream, so they leave the process-wide
 * loaders alone; the last one goes through the process-wide CUDA loader. A load either succeeds
 * and keeps the library, or fails and leaves both library and table empty.
 */
#include <dlfcn.h>

#include <sstream>

#include <gtest/gtest.h>

// The records before the OpenCL headers, whose macros carry field names.
#include "systeminfo/api_collectors.h"
#include "driver_loaders.h"

namespace sysinf {
namespace {

// One isolated loader. The state holds the address of the table beside it, so a copy of this
// struct would still fill the original's table.
struct ClewLoad {
    ClewFunctions functions;
    ClewState state{nullptr, &functions};
    std::ostringstream out;
    // A marker value: it survives when load does not write the path.
    std::string loadedPath = "untouched";

    int load(const char* path) { return loadOpenCL(state, path, &loadedPath, out); }
};

struct CudawLoad {
    CudawFunctions functions;
    CudawState state{nullptr, &functions};
    std::ostringstream out;
    std::string loadedPath = "untouched";

    int load(const char* path) { return loadCuda(state, path, &loadedPath, out); }
};

std::string loadedLine(const char* prefix, const char* path) { return std::string(prefix) + path + "\n"; }

TEST(ClewLoader, TheHighestCompleteFunctionSetWinsOverAnIncompleteLowerOne) {
    ClewLoad clew;
    ASSERT_EQ(clew.load(FAKE_OPENCL_PATH), 0);
    // Exact text, so an extra or missing line fails as well.
    EXPECT_EQ(clew.out.str(), loadedLine("[clew] OpenCL loaded from: ", FAKE_OPENCL_PATH) +
                                  "[clew] Highest available: OpenCL 1.2\n"
                                  "[clew] Highest available GL extensions: 1.2\n");
    EXPECT_EQ(clew.loadedPath, FAKE_OPENCL_PATH);
    EXPECT_NE(clew.functions.clGetDeviceInfo, nullptr);
    EXPECT_NE(clew.functions.clEnqueueFillBuffer, nullptr);
    // This function belongs to OpenCL 1.1, so that set is incomplete, yet 1.2 is reported because
    // its own set is complete.
    EXPECT_EQ(clew.functions.clCreateSubBuffer, nullptr);
    EXPECT_EQ(clew.functions.clSVMAlloc, nullptr);
}

TEST(ClewLoader, WithoutTheDecidingEntryPointNoVersionAndNoGLLine) {
    ClewLoad clew;
    // Still a success: the version affects the printed lines, not whether the library is kept.
    ASSERT_EQ(clew.load(FAKE_OPENCL_UNVERSIONED_PATH), 0);
    EXPECT_EQ(clew.out.str(), loadedLine("[clew] OpenCL loaded from: ", FAKE_OPENCL_UNVERSIONED_PATH) +
                                  "[clew] Cannot get any version. \n");
}

TEST(ClewLoader, ASecondLoadDoesNothing) {
    ClewLoad clew;
    ASSERT_EQ(clew.load(FAKE_OPENCL_PATH), 0);
    clew.out.str("");
    clew.loadedPath = "untouched";
    // A different path on purpose: with a library already held, the loader returns 0 without
    // opening the new one.
    EXPECT_EQ(clew.load(FAKE_OPENCL_UNVERSIONED_PATH), 0);
    EXPECT_EQ(clew.out.str(), "");
    EXPECT_EQ(clew.loadedPath, "untouched");
}

TEST(ClewLoader, ALibraryWithoutTheCoreQueriesOrNoLibraryIsNotLoaded) {
    // Two ways to fail with the same result: a library without the OpenCL functions, and a name
    // that cannot be found.
    for (const char* path : {FAKE_CUDA_PATH, "libOpenCL-absent.so.1"}) {
        ClewLoad clew;
        EXPECT_EQ(clew.load(path), 1) << path;
        EXPECT_EQ(clew.out.str(), "[clew] Could not load OpenCL\n");
        EXPECT_EQ(clew.state.library, nullptr);
        EXPECT_EQ(clew.functions.clGetPlatformIDs, nullptr);
        EXPECT_EQ(clew.loadedPath, "untouched");
        // A failed load leaves the loader unloaded: the next call tries again.
        EXPECT_EQ(clew.load(FAKE_OPENCL_PATH), 0);
    }
}

TEST(ClewLoader, GroupsSitWhereTheirNamesAre) {
    // Spot checks by index. A name inserted into or dropped from the table shifts those after it,
    // so a later check fails.
    EXPECT_STREQ(clewEntryPointName(0), "clGetPlatformIDs");
    EXPECT_STREQ(clewEntryPointName(64), "clGetExtensionFunctionAddress");
    EXPECT_STREQ(clewEntryPointName(72), "clEnqueueCopyBufferRect");
    EXPECT_STREQ(clewEntryPointName(87), "clGetExtensionFunctionAddressForPlatform");
    EXPECT_STREQ(clewEntryPointName(100), "clEnqueueSVMUnmap");
    EXPECT_STREQ(clewEntryPointName(108), "clCreateFromGLTexture3D");
    EXPECT_STREQ(clewEntryPointName(110), "clCreateFromGLTexture");
    EXPECT_STREQ(clewEntryPointName(114), "clCreateEventFromEGLSyncKHR");
}

TEST(CudawLoader, ResolvesTheNewestRevisionAndJudgesTheFunctionSets) {
    CudawLoad cudaw;
    ASSERT_EQ(cudaw.load(FAKE_CUDA_PATH), 0);
    EXPECT_EQ(cudaw.out.str(), loadedLine("[cudaw] CUDA library loaded from: ", FAKE_CUDA_PATH) +
                                   "[cudaw] Highest available function set: 4.2\n"
                                   "[cudaw] Highest available GL function set: 4.1\n");
    EXPECT_EQ(cudaw.loadedPath, FAKE_CUDA_PATH);
    // RTLD_NOLOAD returns a handle only if the library is already in the process, which shows that
    // the loader still holds it. It also adds a reference, released by the dlclose below.
    void* library = dlopen(FAKE_CUDA_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    // The plain field name receives the address of the newest suffixed symbol; cuInit, checked
    // below, resolves under its plain name.
    EXPECT_EQ(reinterpret_cast<void*>(cudaw.functions.cuCtxCreate), dlsym(library, "cuCtxCreate_v2"));
    EXPECT_EQ(reinterpret_cast<void*>(cudaw.functions.cuMemcpyHtoD), dlsym(library, "cuMemcpyHtoD_v3"));
    EXPECT_EQ(reinterpret_cast<void*>(cudaw.functions.cuInit), dlsym(library, "cuInit"));
    // A missing function counts against its own set only: 4.2 is still reported.
    EXPECT_EQ(cudaw.functions.cuLaunchKernel, nullptr);
    dlclose(library);
}

TEST(CudawLoader, ADriverMissingABaseEntryPointIsRejected) {
    CudawLoad cudaw;
    EXPECT_EQ(cudaw.load(FAKE_CUDA_INCOMPLETE_PATH), 500);
    EXPECT_EQ(cudaw.out.str(), "[cudaw] Could not load CUDA library\n");
    EXPECT_EQ(cudaw.state.library, nullptr);
    // Even cuInit is null, so a rejected driver leaves no partly filled table to call through.
    EXPECT_EQ(cudaw.functions.cuInit, nullptr);
}

TEST(CudawLoader, GroupsSitWhereTheirNamesAre) {
    EXPECT_STREQ(cudawEntryPointName(107), "cuEventDestroy");
    EXPECT_STREQ(cudawEntryPointName(108), "cuModuleGetSurfRef");
    EXPECT_STREQ(cudawEntryPointName(147), "cuFuncSetSharedMemConfig");
    EXPECT_STREQ(cudawEntryPointName(195), "cuPointerGetAttributes");
    EXPECT_STREQ(cudawEntryPointName(206), "cuGLMapBufferObjectAsync");
    EXPECT_STREQ(cudawEntryPointName(208), "cuGLGetDevices");
}

// This machine has no CUDA driver.
TEST(CudaOnThisMachine, TheDriverIsAbsentAndTheCollectorSaysSoCleanly) {
    SystemInfo info;
    // Stale results, set so that the test shows the failed load clearing both the flag and the
    // device list.
    info.hasCuda = true;
    info.cuda.devices.resize(1);
    testing::internal::CaptureStdout();
    collectCudaInfo(info);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[cudaw] Could not load CUDA library\n");
    EXPECT_FALSE(cudawIsLoaded());
    EXPECT_FALSE(info.hasCuda);
    EXPECT_TRUE(info.cuda.devices.empty());
    EXPECT_EQ(cudawLoad(nullptr, nullptr), 500);
}

} // namespace
} // namespace sysinf
