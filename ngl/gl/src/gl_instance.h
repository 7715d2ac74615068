// OGL4::OGL_instance: the OpenGL back end's instance, its lists of objects and the GL state it
// sets once. Lives from CreateContext to DestroyContext on the thread whose GL context is current.
#pragma once

#include <epoxy/gl.h>

#include <string>
#include <vector>

#include "ngl/gl/gl_backend.h"
#include "ngl/ngl_ids.h"
#include "ngl/ngl_objects.h"
#include "ngl/ngl_statistics.h"
#include "gl_buffers.h"
#include "gl_jobs.h"
#include "gl_textures.h"

namespace OGL4 {

struct OGL_instance : NGL_instance
{
    // Makes the instance current, writes the back end's functions into the table and appends
    // texture 0, the system colour buffer.
    OGL_instance();
    ~OGL_instance() override;

    // Reads the driver (entry points, extensions, properties, system buffer formats) and sets the
    // GL state every other operation assumes.
    void Init(int32_t api, int32_t major, int32_t minor, bool enable_validation);

    // Substring search in the extension text; a name also matches inside a longer one.
    bool HasExtension(const char* name) const;
    // Gives the object a debug label when validation is on.
    void Label(GLenum identifier, GLuint name, const std::string& label) const;

    NGL_id_list<OGL_vertex_buffer> m_vertex_buffers{"vertex buffer"};
    NGL_id_list<OGL_index_buffer> m_index_buffers{"index buffer"};
    NGL_id_list<OGL_texture> m_textures{"texture"};
    NGL_id_list<OGL_job> m_jobs{"job"};
    std::vector<GLuint> m_default_framebuffers;  // one per texture of the adapter
    NGL_gl_adapter_interface* m_adapter = nullptr;  // not owned
    // Read at initialisation and only logged.
    GLint m_max_vertex_attribs = 0;
    GLint m_max_vertex_uniform_vectors = 0;
    GLint m_max_vertex_texture_image_units = 0;
    GLint m_max_varying_vectors = 0;
    GLint m_max_fragment_uniform_vectors = 0;
    GLint m_max_texture_image_units = 0;
    std::string m_extensions;  // every extension name, each followed by one space on core contexts
    GLuint m_vertex_array = 0;  // bound outside jobs; draws bind their renderers' own
    GLuint m_bound_vertex_array = 0;  // as the back end last bound it
    GLuint m_current_default_framebuffer = 0;  // stands for texture 0; 0 is the window's framebuffer
    bool m_use_object_labels = false;
    bool m_debug_output_enabled = false;  // validation installed the callback
    NGL_statistics* m_statistics = nullptr;  // the caller's record while attached, not owned

private:
    void SetUpDefaultFramebuffers();
    void ReadExtensions();
    void EnableValidation();
    void ReadProperties(int32_t api, int32_t major, int32_t minor);
    void ReadSystemBufferFormats();
    void LogLimits() const;
};

// The current OpenGL instance, or null.
OGL_instance* Instance();

// Where Init reads the extension text; tests replace it to stand for another driver. Null (the
// default) reads the driver.
using ExtensionReader = std::string (*)();
void SetExtensionReader(ExtensionReader reader);

}  // namespace OGL4
