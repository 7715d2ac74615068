// The OpenGL GLSL back end. Call once at start-up, before any compiler runs.
#pragma once

void QXSRegisterGLSLBackEnd();
