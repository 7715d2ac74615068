// Program-interface queries of OpenGL 4.3 answered from the older uniform and uniform-block
// queries, for OpenGL ES 3.0 contexts. Signatures as the functions they replace. Only the
// GL_UNIFORM and GL_UNIFORM_BLOCK interfaces answer; storage blocks and atomic-counter buffers
// report no resources.
#pragma once

#include <epoxy/gl.h>

namespace OGL4 {

void GLAPIENTRY EmulatedGetProgramInterfaceiv(GLuint program, GLenum program_interface, GLenum property,
                                              GLint* value);
void GLAPIENTRY EmulatedGetProgramResourceName(GLuint program, GLenum program_interface, GLuint index,
                                               GLsizei buffer_size, GLsizei* length, GLchar* name);
void GLAPIENTRY EmulatedGetProgramResourceiv(GLuint program, GLenum program_interface, GLuint index,
                                             GLsizei property_count, const GLenum* properties,
                                             GLsizei buffer_size, GLsizei* length, GLint* values);

}  // namespace OGL4
