#pragma once
// Run-time loader of the OpenCL library. The program never links OpenCL: clewLoad binds the
// library by file name and resolves every entry point below into the process-wide table
// clewFunctions, where a name the library lacks reads as null. Call through the table only after
// a successful load; a loaded library stays loaded until the process ends.
//
// This header brings in the OpenCL headers, whose macros carry the names of fields of the
// OpenCL records: include it only in files that do not name those fields (clew_load.h alone
// loads the library without them).
//
// Threads: process-wide state without a lock; call from one thread at a time.

#include <CL/cl.h>
#include <CL/cl_egl.h>
#include <CL/cl_gl.h>

#include "systeminfo/clew_load.h"

// Every entry point the program knows, in the order of resolution. The first 65 (through
// clGetExtensionFunctionAddress) are resolved before the library is accepted, the rest after.
#define SYSINF_CLEW_ENTRY_POINTS(X) \
    X(clGetPlatformIDs) X(clGetPlatformInfo) X(clGetDeviceIDs) X(clGetDeviceInfo) \
    X(clCreateContext) X(clCreateContextFromType) X(clRetainContext) X(clReleaseContext) \
    X(clGetContextInfo) X(clCreateCommandQueue) X(clRetainCommandQueue) X(clReleaseCommandQueue) \
    X(clGetCommandQueueInfo) X(clCreateBuffer) X(clCreateImage2D) X(clCreateImage3D) \
    X(clRetainMemObject) X(clReleaseMemObject) X(clGetSupportedImageFormats) X(clGetMemObjectInfo) \
    X(clGetImageInfo) X(clCreateSampler) X(clRetainSampler) X(clReleaseSampler) \
    X(clGetSamplerInfo) X(clCreateProgramWithSource) X(clCreateProgramWithBinary) \
    X(clRetainProgram) X(clReleaseProgram) X(clBuildProgram) X(clGetProgramInfo) \
    X(clGetProgramBuildInfo) X(clCreateKernel) X(clCreateKernelsInProgram) X(clRetainKernel) \
    X(clReleaseKernel) X(clSetKernelArg) X(clGetKernelInfo) X(clGetKernelWorkGroupInfo) \
    X(clWaitForEvents) X(clGetEventInfo) X(clRetainEvent) X(clReleaseEvent) \
    X(clGetEventProfilingInfo) X(clFlush) X(clFinish) X(clEnqueueReadBuffer) \
    X(clEnqueueWriteBuffer) X(clEnqueueCopyBuffer) X(clEnqueueReadImage) X(clEnqueueWriteImage) \
    X(clEnqueueCopyImage) X(clEnqueueCopyImageToBuffer) X(clEnqueueCopyBufferToImage) \
    X(clEnqueueMapBuffer) X(clEnqueueMapImage) X(clEnqueueUnmapMemObject) \
    X(clEnqueueNDRangeKernel) X(clEnqueueNativeKernel) X(clEnqueueMarker) \
    X(clEnqueueWaitForEvents) X(clEnqueueBarrier) X(clEnqueueTask) X(clUnloadCompiler) \
    X(clGetExtensionFunctionAddress) \
    X(clCreateSubBuffer) X(clSetMemObjectDestructorCallback) X(clCreateUserEvent) \
    X(clSetUserEventStatus) X(clSetEventCallback) X(clEnqueueReadBufferRect) \
    X(clEnqueueWriteBufferRect) X(clEnqueueCopyBufferRect) \
    X(clCreateSubDevices) X(clRetainDevice) X(clReleaseDevice) X(clCreateImage) \
    X(clCreateProgramWithBuiltInKernels) X(clCompileProgram) X(clLinkProgram) \
    X(clUnloadPlatformCompiler) X(clGetKernelArgInfo) X(clEnqueueFillBuffer) \
    X(clEnqueueFillImage) X(clEnqueueMigrateMemObjects) X(clEnqueueMarkerWithWaitList) \
    X(clEnqueueBarrierWithWaitList) X(clGetExtensionFunctionAddressForPlatform) \
    X(clCreateCommandQueueWithProperties) X(clCreatePipe) X(clGetPipeInfo) X(clSVMAlloc) \
    X(clSVMFree) X(clCreateSamplerWithProperties) X(clSetKernelArgSVMPointer) \
    X(clSetKernelExecInfo) X(clEnqueueSVMFree) X(clEnqueueSVMMemcpy) X(clEnqueueSVMMemFill) \
    X(clEnqueueSVMMap) X(clEnqueueSVMUnmap) \
    X(clCreateFromGLBuffer) X(clCreateFromGLRenderbuffer) X(clGetGLObjectInfo) \
    X(clGetGLTextureInfo) X(clEnqueueAcquireGLObjects) X(clEnqueueReleaseGLObjects) \
    X(clCreateFromGLTexture2D) X(clCreateFromGLTexture3D) \
    X(clGetGLContextInfoKHR) X(clCreateFromGLTexture) X(clCreateFromEGLImageKHR) \
    X(clEnqueueAcquireEGLObjectsKHR) X(clEnqueueReleaseEGLObjectsKHR) X(clCreateEventFromEGLSyncKHR)

// One pointer per entry point, with the signature the OpenCL headers publish.
struct ClewFunctions {
#define SYSINF_CLEW_MEMBER(name) decltype(&::name) name = nullptr;
    SYSINF_CLEW_ENTRY_POINTS(SYSINF_CLEW_MEMBER)
#undef SYSINF_CLEW_MEMBER
};

extern ClewFunctions clewFunctions;

