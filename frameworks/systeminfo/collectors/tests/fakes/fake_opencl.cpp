// A scripted OpenCL library for the loader and collector tests. Which entry points it exports
// depends on the FAKE_OPENCL_* definitions it is built with; the answers of the four queries
// describe one platform, or as many as FAKE_OPENCL_PLATFORMS says (0 to 2) in the environment;
// FAKE_OPENCL_FAIL_EXTENSIONS makes every platform's extension query fail, and
// FAKE_OPENCL_FAIL_PLATFORM=<index> only that of the platform at that index.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Returns 0, CL_SUCCESS, under an unmangled name. Outputs stay untouched, so these entry points
// serve only to be found.
#define FAKE_STUB(name) extern "C" int name() { return 0; }

namespace {

// Only the addresses of these elements matter: they are handed out as opaque handles and compared
// later. The integers themselves are not read.
int fakeDevice[2];
int fakePlatforms[2];

// Follows the OpenCL query convention for all the info functions below. A caller may ask for the
// size alone, fetch the value into a buffer that is large enough, or do both at once. With "7.1",
// which needs 4 bytes, a capacity of 3 returns -30, copies nothing and still reports 4 through
// written.
int answer(const void* value, size_t size, size_t capacity, void* out, size_t* written) {
    if (written)
        *written = size;
    // Tested before the capacity, because a size-only query usually passes capacity 0 and would
    // otherwise be rejected.
    if (!out)
        return 0;
    if (capacity < size)
        return -30;  // CL_INVALID_VALUE
    std::memcpy(out, value, size);
    return 0;
}

// The reported size includes the terminator, as OpenCL strings do: "Fake Vendor" has 11 characters
// and reports 12.
int answerText(const char* text, size_t capacity, void* out, size_t* written) {
    return answer(text, std::strlen(text) + 1, capacity, out, written);
}

} // namespace

extern "C" int clGetPlatformIDs(uint32_t entries, void** platforms, uint32_t* count) {
    const char* configured = std::getenv("FAKE_OPENCL_PLATFORMS");
    // The environment is read on each call, so a test can change the number of platforms between
    // calls in one process. Unset means one platform; text that is not a number gives 0.
    const uint32_t available = configured ? static_cast<uint32_t>(std::atoi(configured)) : 1;
    // Reports how many platforms exist, not how many are written below, so a count-only call with
    // a null array works.
    if (count)
        *count = available;
    // The index is bounded by the caller's array, the configured number and the two elements of
    // fakePlatforms. With two platforms configured and entries 1, count becomes 2 but a single
    // handle is written.
    for (uint32_t i = 0; platforms && i < entries && i < available && i < 2; ++i)
        platforms[i] = &fakePlatforms[i];
    return 0;
}

extern "C" int clGetPlatformInfo(void* platform, uint32_t info, size_t capacity, void* out, size_t* written) {
    const char* failing = std::getenv("FAKE_OPENCL_FAIL_PLATFORM");
    // The remainder keeps a non-negative index inside the two-element array, so 3 selects the
    // platform at index 1. With the variable unset, no platform fails here.
    const bool failsHere = failing && platform == &fakePlatforms[std::atoi(failing) % 2];
    switch (info) {
    case 0x900: return answerText("FULL_PROFILE", capacity, out, written);
    case 0x901: return answerText("OpenCL 2.1 Fake Vendor build 7", capacity, out, written);
    case 0x902:
        return answerText(platform == &fakePlatforms[1] ? "Second Fake Platform" : "Fake Platform", capacity, out,
                          written);
    case 0x903: return answerText("Fake Vendor", capacity, out, written);
    case 0x904:
        // FAKE_OPENCL_FAIL_EXTENSIONS counts by its presence, so even the value "0" makes the
        // query fail. The return comes before answerText, so neither the size nor the text is
        // written.
        if (std::getenv("FAKE_OPENCL_FAIL_EXTENSIONS") || failsHere)
            return -30;
        // The double space and the trailing space are deliberate input for the code that splits
        // the list: cutting at each space would give empty names beside the two real ones.
        return answerText("cl_khr_one  cl_khr_two ", capacity, out, written);
    default: return -30;
    }
}

// The platform and the requested device type are ignored, so both platforms list the same two
// devices whatever type is asked for.
extern "C" int clGetDeviceIDs(void*, uint64_t, uint32_t entries, void** devices, uint32_t* count) {
    if (count)
        *count = 2;
    for (uint32_t i = 0; devices && i < entries && i < 2; ++i)
        devices[i] = &fakeDevice[i];
    return 0;
}

// Device 0 has the CPU and GPU bits and an unknown cache type; device 1 is a GPU. Neither
// answers CL_DEVICE_HOST_UNIFIED_MEMORY.
extern "C" int clGetDeviceInfo(void* device, uint32_t info, size_t capacity, void* out, size_t* written) {
    // A handle other than the first device's, null included, is answered as device 1.
    const bool first = device == &fakeDevice[0];
    // The array is answered as 3 * 8 = 24 bytes, which matches three size_t values on a 64-bit
    // build.
    const uint64_t workItems[3] = {64, 32, 16};
    // The type is a bit field: 6 is 2 | 4, CPU and GPU together, while 4 is the GPU bit alone.
    const uint64_t type = first ? 6 : 4;
    const uint32_t cacheType = first ? 3 : 2;
    const uint32_t localType = 1;
    const uint32_t computeUnits = first ? 4 : 8;
    switch (info) {
    // The width of each variable is part of the answer: the type is 8 bytes and the counts below
    // are 4, so a 4-byte buffer for the type gets -30.
    case 0x1000: return answer(&type, sizeof type, capacity, out, written);
    case 0x1002: return answer(&computeUnits, sizeof computeUnits, capacity, out, written);
    case 0x1005: return answer(workItems, sizeof workItems, capacity, out, written);
    case 0x101C: return answer(&cacheType, sizeof cacheType, capacity, out, written);
    case 0x1022: return answer(&localType, sizeof localType, capacity, out, written);
    case 0x102B: return answerText(first ? "Fake CPU+GPU" : "Fake GPU", capacity, out, written);
    case 0x102C: return answerText("Fake Vendor", capacity, out, written);
    case 0x102D: return answerText("7.1", capacity, out, written);
    case 0x102E: return answerText("FULL_PROFILE", capacity, out, written);
    case 0x102F: return answerText("OpenCL 2.1 Fake", capacity, out, written);
    // Here the list also starts with a space, so a splitter meets an empty piece at the front, in
    // the middle and at the end.
    case 0x1030: return answerText(" cl_khr_fp64  cl_khr_icd ", capacity, out, written);
    case 0x103D: return answerText("OpenCL C 2.0", capacity, out, written);
    // A query needs its own case to succeed; the others fail without touching size or buffer.
    default: return -30;
    }
}

// The rest of the 1.0 set.
FAKE_STUB(clCreateContext)
FAKE_STUB(clCreateContextFromType)
FAKE_STUB(clRetainContext)
FAKE_STUB(clReleaseContext)
FAKE_STUB(clGetContextInfo)
FAKE_STUB(clCreateCommandQueue)
FAKE_STUB(clRetainCommandQueue)
FAKE_STUB(clReleaseCommandQueue)
FAKE_STUB(clGetCommandQueueInfo)
FAKE_STUB(clCreateBuffer)
FAKE_STUB(clCreateImage2D)
FAKE_STUB(clCreateImage3D)
FAKE_STUB(clRetainMemObject)
FAKE_STUB(clReleaseMemObject)
FAKE_STUB(clGetSupportedImageFormats)
FAKE_STUB(clGetMemObjectInfo)
FAKE_STUB(clGetImageInfo)
FAKE_STUB(clCreateSampler)
FAKE_STUB(clRetainSampler)
FAKE_STUB(clReleaseSampler)
FAKE_STUB(clGetSamplerInfo)
FAKE_STUB(clCreateProgramWithSource)
FAKE_STUB(clCreateProgramWithBinary)
FAKE_STUB(clRetainProgram)
FAKE_STUB(clReleaseProgram)
FAKE_STUB(clBuildProgram)
FAKE_STUB(clGetProgramInfo)
FAKE_STUB(clGetProgramBuildInfo)
FAKE_STUB(clCreateKernel)
FAKE_STUB(clCreateKernelsInProgram)
FAKE_STUB(clRetainKernel)
FAKE_STUB(clReleaseKernel)
FAKE_STUB(clSetKernelArg)
FAKE_STUB(clGetKernelInfo)
FAKE_STUB(clGetKernelWorkGroupInfo)
FAKE_STUB(clWaitForEvents)
FAKE_STUB(clGetEventInfo)
FAKE_STUB(clRetainEvent)
FAKE_STUB(clReleaseEvent)
FAKE_STUB(clGetEventProfilingInfo)
FAKE_STUB(clFlush)
FAKE_STUB(clFinish)
FAKE_STUB(clEnqueueReadBuffer)
FAKE_STUB(clEnqueueWriteBuffer)
FAKE_STUB(clEnqueueCopyBuffer)
FAKE_STUB(clEnqueueReadImage)
FAKE_STUB(clEnqueueWriteImage)
FAKE_STUB(clEnqueueCopyImage)
FAKE_STUB(clEnqueueCopyImageToBuffer)
FAKE_STUB(clEnqueueCopyBufferToImage)
FAKE_STUB(clEnqueueMapBuffer)
FAKE_STUB(clEnqueueMapImage)
FAKE_STUB(clEnqueueUnmapMemObject)
FAKE_STUB(clEnqueueNDRangeKernel)
FAKE_STUB(clEnqueueNativeKernel)
FAKE_STUB(clEnqueueMarker)
FAKE_STUB(clEnqueueWaitForEvents)
FAKE_STUB(clEnqueueBarrier)
FAKE_STUB(clEnqueueTask)
FAKE_STUB(clUnloadCompiler)

#ifndef FAKE_OPENCL_WITHOUT_VERSIONS
FAKE_STUB(clGetExtensionFunctionAddress)
// 1.1 without clCreateSubBuffer, complete 1.2 and the 1.2 sharing entry point alone.
FAKE_STUB(clSetMemObjectDestructorCallback)
FAKE_STUB(clCreateUserEvent)
FAKE_STUB(clSetUserEventStatus)
FAKE_STUB(clSetEventCallback)
FAKE_STUB(clEnqueueReadBufferRect)
FAKE_STUB(clEnqueueWriteBufferRect)
FAKE_STUB(clEnqueueCopyBufferRect)
FAKE_STUB(clCreateSubDevices)
FAKE_STUB(clRetainDevice)
FAKE_STUB(clReleaseDevice)
FAKE_STUB(clCreateImage)
FAKE_STUB(clCreateProgramWithBuiltInKernels)
FAKE_STUB(clCompileProgram)
FAKE_STUB(clLinkProgram)
FAKE_STUB(clUnloadPlatformCompiler)
FAKE_STUB(clGetKernelArgInfo)
FAKE_STUB(clEnqueueFillBuffer)
FAKE_STUB(clEnqueueFillImage)
FAKE_STUB(clEnqueueMigrateMemObjects)
FAKE_STUB(clEnqueueMarkerWithWaitList)
FAKE_STUB(clEnqueueBarrierWithWaitList)
FAKE_STUB(clGetExtensionFunctionAddressForPlatform)
FAKE_STUB(clCreateFromGLTexture)
#endif
