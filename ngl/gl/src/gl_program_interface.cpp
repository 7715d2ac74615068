/*
 * Translates program-resource queries into the uniform and uniform-block calls that OpenGL ES 3.0
 * offers. A caller asks for the number of resources first, then for the name and properties of
 * each index below it, which is the order Reflect in gl_renderers.cpp follows. The property
 * switches map a resource property to its older query name, and a property without one reads as 0.
 * No state is kept between calls; the answers come from the program itself.
 */
#include "gl_program_interface.h"

#include <string>
#include <vector>

namespace OGL4 {

namespace {

// The glGetActiveUniformsiv name of a GL_UNIFORM property, or 0.
GLenum UniformQuery(GLenum property)
{
    // GL_LOCATION is absent because glGetActiveUniformsiv cannot report it;
    // EmulatedGetProgramResourceiv sends it to UniformLocation before it asks here.
    switch (property) {
    case GL_NAME_LENGTH: return GL_UNIFORM_NAME_LENGTH;
    case GL_TYPE: return GL_UNIFORM_TYPE;
    case GL_ARRAY_SIZE: return GL_UNIFORM_SIZE;
    case GL_OFFSET: return GL_UNIFORM_OFFSET;
    case GL_BLOCK_INDEX: return GL_UNIFORM_BLOCK_INDEX;
    case GL_ARRAY_STRIDE: return GL_UNIFORM_ARRAY_STRIDE;
    case GL_MATRIX_STRIDE: return GL_UNIFORM_MATRIX_STRIDE;
    case GL_IS_ROW_MAJOR: return GL_UNIFORM_IS_ROW_MAJOR;
    default: return 0;
    }
}

// The glGetActiveUniformBlockiv name of a GL_UNIFORM_BLOCK property, or 0.
GLenum UniformBlockQuery(GLenum property)
{
    switch (property) {
    case GL_NAME_LENGTH: return GL_UNIFORM_BLOCK_NAME_LENGTH;
    case GL_BUFFER_BINDING: return GL_UNIFORM_BLOCK_BINDING;
    case GL_BUFFER_DATA_SIZE: return GL_UNIFORM_BLOCK_DATA_SIZE;
    case GL_NUM_ACTIVE_VARIABLES: return GL_UNIFORM_BLOCK_ACTIVE_UNIFORMS;
    case GL_REFERENCED_BY_VERTEX_SHADER: return GL_UNIFORM_BLOCK_REFERENCED_BY_VERTEX_SHADER;
    case GL_REFERENCED_BY_FRAGMENT_SHADER: return GL_UNIFORM_BLOCK_REFERENCED_BY_FRAGMENT_SHADER;
    default: return 0;
    }
}

// The index among active uniforms is not the location, so the uniform's name is fetched and looked
// up. Gives -1 for a member of a uniform block, which has no location, and when no name length is
// reported.
GLint UniformLocation(GLuint program, GLuint index)
{
    GLint name_length = 0;
    glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_NAME_LENGTH, &name_length);
    if (name_length <= 0)
        return -1;
    // The reported length counts the terminating null: for "tint" it is 5, the call writes 4
    // characters plus the null, and the resize brings the string back to 4.
    std::string name(static_cast<size_t>(name_length), '\0');
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program, index, name_length, &length, &size, &type, name.data());
    name.resize(static_cast<size_t>(length));
    return glGetUniformLocation(program, name.c_str());
}

}  // namespace

// The value is zeroed first, so an interface or property not listed here reports 0 and a loop over
// the count ends at once.
void GLAPIENTRY EmulatedGetProgramInterfaceiv(GLuint program, GLenum program_interface, GLenum property,
                                              GLint* value)
{
    *value = 0;
    if (program_interface == GL_UNIFORM) {
        if (property == GL_ACTIVE_RESOURCES)
            glGetProgramiv(program, GL_ACTIVE_UNIFORMS, value);
        else if (property == GL_MAX_NAME_LENGTH)
            glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, value);
    } else if (program_interface == GL_UNIFORM_BLOCK) {
        if (property == GL_ACTIVE_RESOURCES)
            glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, value);
        else if (property == GL_MAX_NAME_LENGTH)
            glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCK_MAX_NAME_LENGTH, value);
    }
}

void GLAPIENTRY EmulatedGetProgramResourceName(GLuint program, GLenum program_interface, GLuint index,
                                               GLsizei buffer_size, GLsizei* length, GLchar* name)
{
    GLsizei written = 0;
    if (program_interface == GL_UNIFORM) {
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, index, buffer_size, &written, &size, &type, name);
    } else if (program_interface == GL_UNIFORM_BLOCK) {
        glGetActiveUniformBlockName(program, index, buffer_size, &written, name);
    }
    // The length may be null, as in Reflect; it does not count the terminating null.
    if (length)
        *length = written;
}

// For other interfaces the values stay untouched, so a caller must preset them before reading
// them.
void GLAPIENTRY EmulatedGetProgramResourceiv(GLuint program, GLenum program_interface, GLuint index,
                                             GLsizei property_count, const GLenum* properties,
                                             GLsizei buffer_size, GLsizei* /*length*/, GLint* values)
{
    if (property_count <= 0 || !properties)
        return;
    for (GLsizei i = 0; i < property_count && i < buffer_size; ++i) {
        const GLenum property = properties[i];
        if (program_interface == GL_UNIFORM) {
            values[i] = 0;
            if (property == GL_LOCATION) {
                values[i] = UniformLocation(program, index);
            } else if (const GLenum query = UniformQuery(property)) {
                glGetActiveUniformsiv(program, 1, &index, query, &values[i]);
            }
        } else if (program_interface == GL_UNIFORM_BLOCK) {
            values[i] = 0;
            if (property == GL_ACTIVE_VARIABLES) {
                // Several values: copy only what fits into the caller's buffer.
                GLint count = 0;
                glGetActiveUniformBlockiv(program, index, GL_UNIFORM_BLOCK_ACTIVE_UNIFORMS, &count);
                if (count > 0) {
                    std::vector<GLint> indices(static_cast<size_t>(count));
                    glGetActiveUniformBlockiv(program, index, GL_UNIFORM_BLOCK_ACTIVE_UNIFORM_INDICES,
                                              indices.data());
                    // A block with 5 active uniforms, asked for as the first property with room
                    // for 3 values, yields the first 3 indices.
                    for (GLint k = 0; k < count && i + k < buffer_size; ++k)
                        values[i + k] = indices[static_cast<size_t>(k)];
                }
            } else if (const GLenum query = UniformBlockQuery(property)) {
                glGetActiveUniformBlockiv(program, index, query, &values[i]);
            }
        }
    }
}

}  // namespace OGL4
