// Reflection of one compiled stage into its per-stage shader record: vertex inputs,
// uniforms, samplers, buffers, read-only buffers and read-only images, in the order of the
// program's interface lists. Reads only the analysed program, never the generated text.
#pragma once

#include "program.h"

struct NGL_shader_source;

// Appends to the record's lists (the caller hands in empty ones); false without a program.
bool QXSReflect(const QXSProgram* program, NGL_shader_source& record);
