// The GLSL back end: OpenGL GLSL, and Vulkan GLSL for API 6. Call once at start-up, before any compiler runs.
#pragma once

void QXSRegisterGLSLBackEnd();
