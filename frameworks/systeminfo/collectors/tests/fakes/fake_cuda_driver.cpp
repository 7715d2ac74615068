// A scripted CUDA driver for the loader and collector tests: the base function set (some names
// only in their suffixed revisions), the 4.2 set without the sets between, and the newest GL query.
// Two devices; code 85 is rejected, as by an older driver. Built without cuEventDestroy when
// FAKE_CUDA_WITHOUT_EVENT_DESTROY is defined.
#include <cstdio>

// The stub is exported with C linkage, so a lookup by its plain name finds it, and its 0 is
// CUDA_SUCCESS. The empty parameter list stands in for the real signature: a stub reads no
// argument and writes no output, so a caller must not expect its result variables to be filled.
#define FAKE_STUB(name) extern "C" int name() { return 0; }

extern "C" int cuInit(unsigned int) { return 0; }
// CUDA packs the version as major * 1000 + minor * 10, so 11020 reads as 11020 / 1000 = 11 and
// 11020 % 1000 / 10 = 2, version 11.2.
extern "C" int cuDriverGetVersion(int* version) { *version = 11020; return 0; }
extern "C" int cuDeviceGetCount(int* count) { *count = 2; return 0; }
// Handles are ordinals plus 100, which keeps the two apart: ordinal 1 gives handle 101. A caller
// that passes the ordinal itself to cuDeviceGetName gets "Fake GPU -99" instead of "Fake GPU 1".
extern "C" int cuDeviceGet(int* device, int ordinal) { *device = 100 + ordinal; return 0; }
extern "C" int cuDeviceGetName(char* name, int length, int device) {
    std::snprintf(name, static_cast<size_t>(length), "Fake GPU %d", device - 100);
    return 0;
}
// Handle 100 reports 8.0 and handle 101 reports 8.1, so a result shows which device it was read
// from.
extern "C" int cuDeviceComputeCapability(int* major, int* minor, int device) {
    *major = 8;
    *minor = device - 100;
    return 0;
}
// The answer carries both arguments, so a mixed-up attribute or device shows in the number:
// attribute 16 on handle 101 gives 16 * 10 + 1 = 161.
extern "C" int cuDeviceGetAttribute(int* value, int attribute, int device) {
    // The rejection comes before the write, so *value keeps whatever the caller put there.
    if (attribute == 85)
        return 1;  // CUDA_ERROR_INVALID_VALUE
    *value = attribute * 10 + (device - 100);
    return 0;
}

// Exported only in their suffixed revisions; cuMemcpyHtoD in two of them.
FAKE_STUB(cuCtxCreate_v2)
FAKE_STUB(cuMemAlloc_v2)
FAKE_STUB(cuMemcpyHtoD_v2)
extern "C" int cuMemcpyHtoD_v3() { return 3; }

// From here on the names are exported without a suffix, and none of them has a suffixed twin
// above. Adding a plain cuCtxCreate, cuMemAlloc or cuMemcpyHtoD to this list would end the case
// where a loader must fall back to a revision.
FAKE_STUB(cuDeviceGetProperties)
FAKE_STUB(cuCtxGetDevice)
FAKE_STUB(cuCtxSynchronize)
FAKE_STUB(cuCtxAttach)
FAKE_STUB(cuCtxDetach)
FAKE_STUB(cuModuleLoad)
FAKE_STUB(cuModuleLoadData)
FAKE_STUB(cuModuleLoadDataEx)
FAKE_STUB(cuModuleLoadFatBinary)
FAKE_STUB(cuModuleUnload)
FAKE_STUB(cuModuleGetFunction)
FAKE_STUB(cuModuleGetTexRef)
FAKE_STUB(cuMemFreeHost)
FAKE_STUB(cuMemHostAlloc)
FAKE_STUB(cuMemHostGetFlags)
FAKE_STUB(cuArrayDestroy)
FAKE_STUB(cuStreamCreate)
FAKE_STUB(cuStreamQuery)
FAKE_STUB(cuStreamSynchronize)
FAKE_STUB(cuEventCreate)
FAKE_STUB(cuEventRecord)
FAKE_STUB(cuEventQuery)
FAKE_STUB(cuEventSynchronize)
FAKE_STUB(cuEventElapsedTime)
FAKE_STUB(cuFuncGetAttribute)
FAKE_STUB(cuFuncSetCacheConfig)
FAKE_STUB(cuFuncSetBlockShape)
FAKE_STUB(cuFuncSetSharedSize)
FAKE_STUB(cuParamSetSize)
FAKE_STUB(cuParamSeti)
FAKE_STUB(cuParamSetf)
FAKE_STUB(cuParamSetv)
FAKE_STUB(cuLaunch)
FAKE_STUB(cuLaunchGrid)
FAKE_STUB(cuLaunchGridAsync)
FAKE_STUB(cuParamSetTexRef)
FAKE_STUB(cuTexRefSetArray)
FAKE_STUB(cuTexRefSetFormat)
FAKE_STUB(cuTexRefSetAddressMode)
FAKE_STUB(cuTexRefSetFilterMode)
FAKE_STUB(cuTexRefSetFlags)
FAKE_STUB(cuTexRefGetArray)
FAKE_STUB(cuTexRefGetAddressMode)
FAKE_STUB(cuTexRefGetFilterMode)
FAKE_STUB(cuTexRefGetFormat)
FAKE_STUB(cuTexRefGetFlags)
FAKE_STUB(cuTexRefCreate)
FAKE_STUB(cuTexRefDestroy)
FAKE_STUB(cuGraphicsUnregisterResource)
FAKE_STUB(cuGraphicsSubResourceGetMappedArray)
FAKE_STUB(cuGraphicsResourceSetMapFlags)
FAKE_STUB(cuGraphicsMapResources)
FAKE_STUB(cuGraphicsUnmapResources)
FAKE_STUB(cuGetExportTable)
FAKE_STUB(cuDeviceTotalMem)
FAKE_STUB(cuModuleGetGlobal)
FAKE_STUB(cuMemGetInfo)
FAKE_STUB(cuMemAllocPitch)
FAKE_STUB(cuMemFree)
FAKE_STUB(cuMemGetAddressRange)
FAKE_STUB(cuMemAllocHost)
FAKE_STUB(cuMemHostGetDevicePointer)
FAKE_STUB(cuMemcpyDtoH)
FAKE_STUB(cuMemcpyDtoD)
FAKE_STUB(cuMemcpyDtoA)
FAKE_STUB(cuMemcpyAtoD)
FAKE_STUB(cuMemcpyHtoA)
FAKE_STUB(cuMemcpyAtoH)
FAKE_STUB(cuMemcpyAtoA)
FAKE_STUB(cuMemcpy2D)
FAKE_STUB(cuMemcpy2DUnaligned)
FAKE_STUB(cuMemcpy3D)
FAKE_STUB(cuMemcpyHtoDAsync)
FAKE_STUB(cuMemcpyDtoHAsync)
FAKE_STUB(cuMemcpyDtoDAsync)
FAKE_STUB(cuMemcpyHtoAAsync)
FAKE_STUB(cuMemcpyAtoHAsync)
FAKE_STUB(cuMemcpy2DAsync)
FAKE_STUB(cuMemcpy3DAsync)
FAKE_STUB(cuMemsetD8)
FAKE_STUB(cuMemsetD16)
FAKE_STUB(cuMemsetD32)
FAKE_STUB(cuMemsetD2D8)
FAKE_STUB(cuMemsetD2D16)
FAKE_STUB(cuMemsetD2D32)
FAKE_STUB(cuArrayCreate)
FAKE_STUB(cuArrayGetDescriptor)
FAKE_STUB(cuArray3DCreate)
FAKE_STUB(cuArray3DGetDescriptor)
FAKE_STUB(cuTexRefSetAddress)
FAKE_STUB(cuTexRefSetAddress2D)
FAKE_STUB(cuTexRefGetAddress)
FAKE_STUB(cuGraphicsResourceGetMappedPointer)
FAKE_STUB(cuCtxDestroy)
FAKE_STUB(cuCtxPushCurrent)
FAKE_STUB(cuCtxPopCurrent)
FAKE_STUB(cuStreamDestroy)
#ifndef FAKE_CUDA_WITHOUT_EVENT_DESTROY
FAKE_STUB(cuEventDestroy)
#endif

// The 4.2 set and the newest GL query.
FAKE_STUB(cuCtxGetSharedMemConfig)
FAKE_STUB(cuCtxSetSharedMemConfig)
FAKE_STUB(cuFuncSetSharedMemConfig)
FAKE_STUB(cuGLGetDevices)
