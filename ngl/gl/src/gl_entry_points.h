// The 13 GL entry points the back end calls through a table of its own, so that an OpenGL ES 3.0
// context can take emulated program-interface queries.
#pragma once

#include <epoxy/gl.h>

namespace OGL4 {

struct OGL_entry_points
{
    PFNGLDISPATCHCOMPUTEPROC glDispatchCompute = nullptr;
    PFNGLDISPATCHCOMPUTEINDIRECTPROC glDispatchComputeIndirect = nullptr;
    PFNGLBINDIMAGETEXTUREPROC glBindImageTexture = nullptr;
    PFNGLDRAWELEMENTSINDIRECTPROC glDrawElementsIndirect = nullptr;
    PFNGLMEMORYBARRIERPROC glMemoryBarrier = nullptr;
    PFNGLGETPROGRAMRESOURCEIVPROC glGetProgramResourceiv = nullptr;
    PFNGLGETPROGRAMINTERFACEIVPROC glGetProgramInterfaceiv = nullptr;
    PFNGLGETPROGRAMRESOURCENAMEPROC glGetProgramResourceName = nullptr;
    PFNGLPATCHPARAMETERIPROC glPatchParameteri = nullptr;
    PFNGLGETQUERYOBJECTUI64VPROC glGetQueryObjectui64v = nullptr;
    PFNGLDEBUGMESSAGECONTROLPROC glDebugMessageControl = nullptr;
    PFNGLDEBUGMESSAGECALLBACKPROC glDebugMessageCallback = nullptr;
    PFNGLOBJECTLABELPROC glObjectLabel = nullptr;
};

// The table every call of the 13 goes through; filled by one of the two loaders.
OGL_entry_points& EntryPoints();

// The driver's 13 functions.
void LoadEntryPoints();
// The same with the three program-interface queries replaced by their emulations.
void LoadEntryPointsES30();

}  // namespace OGL4
