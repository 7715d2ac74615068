// The GLSL back end: OpenGL GLSL, and Vulkan GLSL for NGL_VULKAN.
#pragma once

#include "target_table.h"

const QXSTargetBackEnd& QXSGLSLBackEnd();
