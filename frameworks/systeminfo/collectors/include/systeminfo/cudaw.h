#pragma once
// Run-time loader of the CUDA driver library. The program never links the driver: cudawLoad binds
// it by file name and resolves every entry point below into the process-wide table
// cudawFunctions, where a name the driver lacks reads as null. Call through the table only after
// a successful load; a loaded library stays loaded until the process ends.
//
// Threads: process-wide state without a lock; call from one thread at a time.

#include <string>

// The driver interface's types, as far as the collectors use them.
using CUresult = int;
using CUdevice = int;
using CUdevice_attribute = int;
constexpr CUresult CUDA_SUCCESS = 0;

using CudawInit = CUresult (*)(unsigned int flags);
using CudawDriverGetVersion = CUresult (*)(int* version);
using CudawDeviceGet = CUresult (*)(CUdevice* device, int ordinal);
using CudawDeviceGetCount = CUresult (*)(int* count);
using CudawDeviceGetName = CUresult (*)(char* name, int length, CUdevice device);
using CudawDeviceComputeCapability = CUresult (*)(int* major, int* minor, CUdevice device);
using CudawDeviceGetAttribute = CUresult (*)(int* value, CUdevice_attribute attribute, CUdevice device);
// Entry points that no code of the program calls: resolved and counted, never called.
using CudawProc = void (*)();

// Every entry point the program knows, in the order of resolution: the 108 of the base set first,
// the later function sets after.
#define SYSINF_CUDAW_ENTRY_POINTS(X) \
    X(cuInit, CudawInit) X(cuDriverGetVersion, CudawDriverGetVersion) \
    X(cuDeviceGet, CudawDeviceGet) X(cuDeviceGetCount, CudawDeviceGetCount) \
    X(cuDeviceGetName, CudawDeviceGetName) X(cuDeviceGetAttribute, CudawDeviceGetAttribute) \
    X(cuDeviceGetProperties, CudawProc) \
    X(cuDeviceComputeCapability, CudawDeviceComputeCapability) X(cuCtxGetDevice, CudawProc) \
    X(cuCtxSynchronize, CudawProc) X(cuCtxAttach, CudawProc) X(cuCtxDetach, CudawProc) \
    X(cuModuleLoad, CudawProc) X(cuModuleLoadData, CudawProc) X(cuModuleLoadDataEx, CudawProc) \
    X(cuModuleLoadFatBinary, CudawProc) X(cuModuleUnload, CudawProc) \
    X(cuModuleGetFunction, CudawProc) X(cuModuleGetTexRef, CudawProc) \
    X(cuMemFreeHost, CudawProc) X(cuMemHostAlloc, CudawProc) X(cuMemHostGetFlags, CudawProc) \
    X(cuArrayDestroy, CudawProc) X(cuStreamCreate, CudawProc) X(cuStreamQuery, CudawProc) \
    X(cuStreamSynchronize, CudawProc) X(cuEventCreate, CudawProc) X(cuEventRecord, CudawProc) \
    X(cuEventQuery, CudawProc) X(cuEventSynchronize, CudawProc) X(cuEventElapsedTime, CudawProc) \
    X(cuFuncGetAttribute, CudawProc) X(cuFuncSetCacheConfig, CudawProc) \
    X(cuFuncSetBlockShape, CudawProc) X(cuFuncSetSharedSize, CudawProc) \
    X(cuParamSetSize, CudawProc) X(cuParamSeti, CudawProc) X(cuParamSetf, CudawProc) \
    X(cuParamSetv, CudawProc) X(cuLaunch, CudawProc) X(cuLaunchGrid, CudawProc) \
    X(cuLaunchGridAsync, CudawProc) X(cuParamSetTexRef, CudawProc) \
    X(cuTexRefSetArray, CudawProc) X(cuTexRefSetFormat, CudawProc) \
    X(cuTexRefSetAddressMode, CudawProc) X(cuTexRefSetFilterMode, CudawProc) \
    X(cuTexRefSetFlags, CudawProc) X(cuTexRefGetArray, CudawProc) \
    X(cuTexRefGetAddressMode, CudawProc) X(cuTexRefGetFilterMode, CudawProc) \
    X(cuTexRefGetFormat, CudawProc) X(cuTexRefGetFlags, CudawProc) X(cuTexRefCreate, CudawProc) \
    X(cuTexRefDestroy, CudawProc) X(cuGraphicsUnregisterResource, CudawProc) \
    X(cuGraphicsSubResourceGetMappedArray, CudawProc) \
    X(cuGraphicsResourceSetMapFlags, CudawProc) X(cuGraphicsMapResources, CudawProc) \
    X(cuGraphicsUnmapResources, CudawProc) X(cuGetExportTable, CudawProc) \
    X(cuDeviceTotalMem, CudawProc) X(cuCtxCreate, CudawProc) X(cuModuleGetGlobal, CudawProc) \
    X(cuMemGetInfo, CudawProc) X(cuMemAlloc, CudawProc) X(cuMemAllocPitch, CudawProc) \
    X(cuMemFree, CudawProc) X(cuMemGetAddressRange, CudawProc) X(cuMemAllocHost, CudawProc) \
    X(cuMemHostGetDevicePointer, CudawProc) X(cuMemcpyHtoD, CudawProc) \
    X(cuMemcpyDtoH, CudawProc) X(cuMemcpyDtoD, CudawProc) X(cuMemcpyDtoA, CudawProc) \
    X(cuMemcpyAtoD, CudawProc) X(cuMemcpyHtoA, CudawProc) X(cuMemcpyAtoH, CudawProc) \
    X(cuMemcpyAtoA, CudawProc) X(cuMemcpy2D, CudawProc) X(cuMemcpy2DUnaligned, CudawProc) \
    X(cuMemcpy3D, CudawProc) X(cuMemcpyHtoDAsync, CudawProc) X(cuMemcpyDtoHAsync, CudawProc) \
    X(cuMemcpyDtoDAsync, CudawProc) X(cuMemcpyHtoAAsync, CudawProc) \
    X(cuMemcpyAtoHAsync, CudawProc) X(cuMemcpy2DAsync, CudawProc) X(cuMemcpy3DAsync, CudawProc) \
    X(cuMemsetD8, CudawProc) X(cuMemsetD16, CudawProc) X(cuMemsetD32, CudawProc) \
    X(cuMemsetD2D8, CudawProc) X(cuMemsetD2D16, CudawProc) X(cuMemsetD2D32, CudawProc) \
    X(cuArrayCreate, CudawProc) X(cuArrayGetDescriptor, CudawProc) X(cuArray3DCreate, CudawProc) \
    X(cuArray3DGetDescriptor, CudawProc) X(cuTexRefSetAddress, CudawProc) \
    X(cuTexRefSetAddress2D, CudawProc) X(cuTexRefGetAddress, CudawProc) \
    X(cuGraphicsResourceGetMappedPointer, CudawProc) X(cuCtxDestroy, CudawProc) \
    X(cuCtxPushCurrent, CudawProc) X(cuCtxPopCurrent, CudawProc) X(cuStreamDestroy, CudawProc) \
    X(cuEventDestroy, CudawProc) X(cuModuleGetSurfRef, CudawProc) \
    X(cuSurfRefSetArray, CudawProc) X(cuSurfRefGetArray, CudawProc) X(cuCtxSetLimit, CudawProc) \
    X(cuCtxGetLimit, CudawProc) X(cuStreamWaitEvent, CudawProc) \
    X(cuCtxGetCacheConfig, CudawProc) X(cuCtxSetCacheConfig, CudawProc) \
    X(cuCtxGetApiVersion, CudawProc) X(cuMemsetD8Async, CudawProc) \
    X(cuMemsetD16Async, CudawProc) X(cuMemsetD32Async, CudawProc) \
    X(cuMemsetD2D8Async, CudawProc) X(cuMemsetD2D16Async, CudawProc) \
    X(cuMemsetD2D32Async, CudawProc) X(cuCtxSetCurrent, CudawProc) X(cuCtxGetCurrent, CudawProc) \
    X(cuMemHostRegister, CudawProc) X(cuMemHostUnregister, CudawProc) X(cuMemcpy, CudawProc) \
    X(cuMemcpyPeer, CudawProc) X(cuMemcpy3DPeer, CudawProc) X(cuMemcpyAsync, CudawProc) \
    X(cuMemcpyPeerAsync, CudawProc) X(cuMemcpy3DPeerAsync, CudawProc) \
    X(cuPointerGetAttribute, CudawProc) X(cuLaunchKernel, CudawProc) \
    X(cuDeviceCanAccessPeer, CudawProc) X(cuCtxEnablePeerAccess, CudawProc) \
    X(cuCtxDisablePeerAccess, CudawProc) X(cuDeviceGetByPCIBusId, CudawProc) \
    X(cuDeviceGetPCIBusId, CudawProc) X(cuIpcGetEventHandle, CudawProc) \
    X(cuIpcOpenEventHandle, CudawProc) X(cuIpcGetMemHandle, CudawProc) \
    X(cuIpcOpenMemHandle, CudawProc) X(cuIpcCloseMemHandle, CudawProc) \
    X(cuCtxGetSharedMemConfig, CudawProc) X(cuCtxSetSharedMemConfig, CudawProc) \
    X(cuFuncSetSharedMemConfig, CudawProc) X(cuTexRefSetMipmappedArray, CudawProc) \
    X(cuTexRefSetMipmapFilterMode, CudawProc) X(cuTexRefSetMipmapLevelBias, CudawProc) \
    X(cuTexRefSetMipmapLevelClamp, CudawProc) X(cuTexRefSetMaxAnisotropy, CudawProc) \
    X(cuTexRefGetMipmappedArray, CudawProc) X(cuTexRefGetMipmapFilterMode, CudawProc) \
    X(cuTexRefGetMipmapLevelBias, CudawProc) X(cuTexRefGetMipmapLevelClamp, CudawProc) \
    X(cuTexRefGetMaxAnisotropy, CudawProc) X(cuStreamAddCallback, CudawProc) \
    X(cuMipmappedArrayCreate, CudawProc) X(cuMipmappedArrayGetLevel, CudawProc) \
    X(cuMipmappedArrayDestroy, CudawProc) X(cuTexObjectCreate, CudawProc) \
    X(cuTexObjectDestroy, CudawProc) X(cuTexObjectGetResourceDesc, CudawProc) \
    X(cuTexObjectGetTextureDesc, CudawProc) X(cuTexObjectGetResourceViewDesc, CudawProc) \
    X(cuSurfObjectCreate, CudawProc) X(cuSurfObjectDestroy, CudawProc) \
    X(cuSurfObjectGetResourceDesc, CudawProc) \
    X(cuGraphicsResourceGetMappedMipmappedArray, CudawProc) \
    X(cuCtxGetStreamPriorityRange, CudawProc) X(cuStreamCreateWithPriority, CudawProc) \
    X(cuStreamGetPriority, CudawProc) X(cuStreamGetFlags, CudawProc) X(cuLinkCreate, CudawProc) \
    X(cuLinkAddData, CudawProc) X(cuLinkAddFile, CudawProc) X(cuLinkComplete, CudawProc) \
    X(cuLinkDestroy, CudawProc) X(cuGetErrorString, CudawProc) X(cuGetErrorName, CudawProc) \
    X(cuMemAllocManaged, CudawProc) X(cuPointerSetAttribute, CudawProc) \
    X(cuStreamAttachMemAsync, CudawProc) \
    X(cuOccupancyMaxActiveBlocksPerMultiprocessor, CudawProc) \
    X(cuOccupancyMaxPotentialBlockSize, CudawProc) \
    X(cuOccupancyMaxActiveBlocksPerMultiprocessorWithFlags, CudawProc) \
    X(cuOccupancyMaxPotentialBlockSizeWithFlags, CudawProc) \
    X(cuDevicePrimaryCtxRetain, CudawProc) X(cuDevicePrimaryCtxRelease, CudawProc) \
    X(cuDevicePrimaryCtxSetFlags, CudawProc) X(cuDevicePrimaryCtxGetState, CudawProc) \
    X(cuDevicePrimaryCtxReset, CudawProc) X(cuCtxGetFlags, CudawProc) \
    X(cuPointerGetAttributes, CudawProc) X(cuGraphicsGLRegisterBuffer, CudawProc) \
    X(cuGraphicsGLRegisterImage, CudawProc) X(cuGLInit, CudawProc) \
    X(cuGLRegisterBufferObject, CudawProc) X(cuGLUnmapBufferObject, CudawProc) \
    X(cuGLUnregisterBufferObject, CudawProc) X(cuGLSetBufferObjectMapFlags, CudawProc) \
    X(cuGLUnmapBufferObjectAsync, CudawProc) X(cuGLCtxCreate, CudawProc) \
    X(cuGLMapBufferObject, CudawProc) X(cuGLMapBufferObjectAsync, CudawProc) \
    X(cuWGLGetDevice, CudawProc) X(cuGLGetDevices, CudawProc)

struct CudawFunctions {
#define SYSINF_CUDAW_MEMBER(name, type) type name = nullptr;
    SYSINF_CUDAW_ENTRY_POINTS(SYSINF_CUDAW_MEMBER)
#undef SYSINF_CUDAW_MEMBER
};

extern CudawFunctions cudawFunctions;

// Loads the driver at `path` (null: the system's CUDA driver library) once per process. 0 when it
// is loaded, now or before; 500 when no candidate could be loaded. When this call loads it and
// `loadedPath` is given, the path loaded is copied there. Progress lines go to standard output.
int cudawLoad(const char* path, std::string* loadedPath);

bool cudawIsLoaded();

// The entry point `name` + "_v3", else `name` + "_v2", else `name`; null when none is exported.
void* cudawGetProcAddress(void* library, const char* name);
