/*
 * Holds the one table of GL functions and fills it in either of two ways: with the driver's
 * functions, or with those plus emulated program-interface queries. The table starts out null, so
 * one of the loaders has to run before a call goes through it.
 */
#include "gl_entry_points.h"

#include "gl_program_interface.h"

namespace OGL4 {

OGL_entry_points& EntryPoints()
{
    static OGL_entry_points entry_points;
    return entry_points;
}

void LoadEntryPoints()
{
    OGL_entry_points& table = EntryPoints();
    table.glDispatchCompute = glDispatchCompute;
    table.glDispatchComputeIndirect = glDispatchComputeIndirect;
    table.glBindImageTexture = glBindImageTexture;
    table.glDrawElementsIndirect = glDrawElementsIndirect;
    table.glMemoryBarrier = glMemoryBarrier;
    table.glGetProgramResourceiv = glGetProgramResourceiv;
    table.glGetProgramInterfaceiv = glGetProgramInterfaceiv;
    table.glGetProgramResourceName = glGetProgramResourceName;
    table.glPatchParameteri = glPatchParameteri;
    table.glGetQueryObjectui64v = glGetQueryObjectui64v;
    table.glDebugMessageControl = glDebugMessageControl;
    table.glDebugMessageCallback = glDebugMessageCallback;
    table.glObjectLabel = glObjectLabel;
}

void LoadEntryPointsES30()
{
    // The full load comes first: run after the three assignments below, it would overwrite the
    // emulated queries.
    LoadEntryPoints();
    OGL_entry_points& table = EntryPoints();
    table.glGetProgramInterfaceiv = EmulatedGetProgramInterfaceiv;
    table.glGetProgramResourceName = EmulatedGetProgramResourceName;
    table.glGetProgramResourceiv = EmulatedGetProgramResourceiv;
}

}  // namespace OGL4
