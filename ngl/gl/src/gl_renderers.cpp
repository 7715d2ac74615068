/*
 * Turns shader sources and the requested pipeline state into linked programs, and feeds those
 * programs their uniforms and vertex arrays. CreateRenderer compiles and links, then
 * MatchVertexAttributes pairs shader inputs with vertex buffer slots and Reflect pairs active
 * resources with the descriptions from the shader callback. BindUniform and VertexArrayFor work
 * from the tables these two leave behind, so they depend on that set-up. Two caches save GL calls:
 * the values last sent per uniform, and vertex arrays keyed by buffer handles. The instance's
 * m_bound_vertex_array has to follow the vertex array binds made here.
 */
#include "gl_renderers.h"

#include <algorithm>
#include <sstream>

#include "gl_entry_points.h"
#include "gl_instance.h"

namespace OGL4 {

namespace {

// Indexed by the NGL stage number, so the order must match the NGL shader type values;
// CreateRenderer uses the same number for the sources array and for this table.
constexpr GLenum kStages[NGL_NUM_SHADER_TYPES] = {GL_VERTEX_SHADER,          GL_FRAGMENT_SHADER,
                                                  GL_GEOMETRY_SHADER,        GL_TESS_CONTROL_SHADER,
                                                  GL_TESS_EVALUATION_SHADER, GL_COMPUTE_SHADER};

// Each type listed here takes a texture unit in Reflect and has a branch in BindUniform. A type
// added only here would get a unit but never be bound.
bool IsSampler(GLenum type)
{
    switch (type) {
    case GL_SAMPLER_2D: case GL_SAMPLER_CUBE: case GL_SAMPLER_2D_SHADOW: case GL_SAMPLER_2D_ARRAY:
    case GL_SAMPLER_2D_ARRAY_SHADOW: case GL_SAMPLER_CUBE_SHADOW: return true;
    default: return false;
    }
}

// The bind kind of a reflected GL type; -1 for a type without one.
int32_t KindOf(GLenum type)
{
    // Samplers and images share one kind because both take a texture handle as their value;
    // BindUniform tells them apart by m_gl_type.
    if (IsSampler(type) || type == GL_IMAGE_2D)
        return NGL_TEXTURE;
    switch (type) {
    case GL_FLOAT_MAT4: return NGL_FLOAT4X4;
    case GL_FLOAT_VEC4: return NGL_FLOAT4;
    case GL_FLOAT_VEC2: return NGL_FLOAT2;
    case GL_FLOAT: return NGL_FLOAT;
    case GL_INT: return NGL_INT;
    case GL_INT_VEC2: return NGL_INT2;
    case GL_INT_VEC4: return NGL_INT4;
    case GL_UNSIGNED_INT: return NGL_UINT;
    case GL_UNSIGNED_INT_VEC2: return NGL_UINT2;
    case GL_UNSIGNED_INT_VEC4: return NGL_UINT4;
    default: return -1;
    }
}

// Reflect passes only the three buffer interfaces, so the default case stands for
// GL_ATOMIC_COUNTER_BUFFER.
GLenum BufferTarget(GLenum program_interface)
{
    switch (program_interface) {
    case GL_UNIFORM_BLOCK: return GL_UNIFORM_BUFFER;
    case GL_SHADER_STORAGE_BLOCK: return GL_SHADER_STORAGE_BUFFER;
    default: return GL_ATOMIC_COUNTER_BUFFER;
    }
}

bool Named(const std::vector<NGL_shader_uniform>& list, const std::string& name)
{
    return std::any_of(list.begin(), list.end(), [&](const NGL_shader_uniform& entry) { return entry.m_name == name; });
}

// The member pointer selects which list of each source is searched, images or buffers. One stage
// naming the resource is enough, since a uniform has a single read-only flag for the whole
// program. The array must hold NGL_NUM_SHADER_TYPES entries, empty stages included.
bool NamedInAnyStage(const NGL_shader_source* sources, std::vector<NGL_shader_uniform> NGL_shader_source::*list,
                     const std::string& name)
{
    return std::any_of(sources, sources + NGL_NUM_SHADER_TYPES,
                       [&](const NGL_shader_source& source) { return Named(source.*list, name); });
}

// Component count and GL type of a vertex attribute format; false for formats a shader input
// of the GL type cannot take.
bool AttributeFits(GLenum input_type, int32_t format)
{
    switch (input_type) {
    case GL_FLOAT: return format == NGL_R32_FLOAT;
    case GL_FLOAT_VEC2: return format == NGL_R32_G32_FLOAT;
    case GL_FLOAT_VEC3: return format == NGL_R32_G32_B32_FLOAT;
    case GL_FLOAT_VEC4: return format == NGL_R32_G32_B32_A32_FLOAT || format == NGL_R8_G8_B8_A8_UINT;
    default: return false;
    }
}

OGL_attribute_pointer PointerFor(GLint location, const NGL_vertex_attrib& attrib)
{
    // A format outside the switch leaves the component count and type at their defaults.
    // MatchVertexAttributes asks AttributeFits first, which lets through only formats listed here.
    OGL_attribute_pointer pointer;
    pointer.m_location = location;
    pointer.m_offset = static_cast<GLint>(attrib.m_offset);
    switch (attrib.m_format) {
    case NGL_R32_FLOAT: pointer.m_components = 1; pointer.m_type = GL_FLOAT; break;
    case NGL_R32_G32_FLOAT: pointer.m_components = 2; pointer.m_type = GL_FLOAT; break;
    case NGL_R32_G32_B32_FLOAT: pointer.m_components = 3; pointer.m_type = GL_FLOAT; break;
    case NGL_R32_G32_B32_A32_FLOAT: pointer.m_components = 4; pointer.m_type = GL_FLOAT; break;
    case NGL_R8_G8_B8_A8_UINT: pointer.m_components = 4; pointer.m_type = GL_UNSIGNED_BYTE; break;
    case NGL_R8_UINT: pointer.m_components = 1; pointer.m_type = GL_UNSIGNED_BYTE; break;
    case NGL_R8_G8_UINT: pointer.m_components = 2; pointer.m_type = GL_UNSIGNED_BYTE; break;
    default: break;
    }
    return pointer;
}

}  // namespace

// Deleting the bound vertex array makes GL fall back to array 0 while m_bound_vertex_array would
// still hold the old name, which GL may hand out again. So the instance's own array is bound
// first. Without an instance only this step is skipped; the GL objects are still deleted.
OGL_renderer::~OGL_renderer()
{
    OGL_instance* instance = Instance();
    for (const auto& [key, array] : m_vertex_arrays) {
        if (instance && instance->m_bound_vertex_array == array.m_name) {
            glBindVertexArray(instance->m_vertex_array);
            instance->m_bound_vertex_array = instance->m_vertex_array;
        }
        glDeleteVertexArrays(1, &array.m_name);
    }
    if (m_program != 0)
        glDeleteProgram(m_program);
}

// Returns the shader object even when compilation fails, after logging. CreateRenderer attaches it
// all the same, and the failure then surfaces as a failed link, the one place that gives up. The
// caller must delete the object.
GLuint CompileShader(GLenum stage, const std::string& source, const std::string& info)
{
    const GLuint shader = glCreateShader(stage);
    if (!info.empty())
        Instance()->Label(GL_SHADER, shader, info);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled)
        return shader;
    // The source is logged with line numbers from 1, so that positions in the driver's log can be
    // looked up in it.
    std::istringstream lines(source);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
        NGL_log_callback("%d: %s", number, line.c_str());
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    NGL_log_callback("shader log: %s\napp. info: %s", log.c_str(), info.c_str());
    return shader;
}

NGL_renderer* OGL_job::CreateRenderer()
{
    return CreateRenderer(0, nullptr);
}

OGL_renderer* OGL_job::CreateRenderer(uint32_t vertex_buffer_count, const uint32_t* vertex_buffers)
{
    const OGL_instance& instance = *Instance();
    const NGL_pipeline_state& state = m_requested_state;
    const auto subpass = static_cast<uint32_t>(state.m_subpass);
    // A negative m_subpass becomes a large unsigned number, fails the bounds test and falls back
    // to the job's name, as does an index past the recorded subpasses.
    const std::string subpass_name = subpass < m_subpasses.size() ? m_subpasses[subpass].m_name : Name();
    NGL_shader_source sources[NGL_NUM_SHADER_TYPES];
    std::vector<NGL_shader_uniform> descriptions;

    const GLuint program = glCreateProgram();
    instance.Label(GL_PROGRAM, program, subpass_name + "_gl_program");
    if (m_descriptor.m_load_shader_callback)
        m_descriptor.m_load_shader_callback(m_descriptor, subpass, static_cast<uint32_t>(state.m_shader_code), sources,
                                            descriptions);
    std::vector<GLuint> shaders;
    for (int32_t stage = 0; stage < NGL_NUM_SHADER_TYPES; ++stage) {
        const NGL_shader_source& source = sources[stage];
        if (source.m_source_data.empty())
            continue;
        if (stage == NGL_COMPUTE_SHADER && m_descriptor.m_kind == 0)
            NGL_log_callback("descriptor and compute shader mismatch!\n");
        const GLuint shader = CompileShader(kStages[stage], source.m_source_data, source.m_info);
        glAttachShader(program, shader);
        shaders.push_back(shader);
    }

    // Takes ownership of the program before the link, so that the early return on failure needs no
    // clean-up of its own.
    auto renderer = std::make_unique<OGL_renderer>();
    renderer->m_key = state;
    renderer->m_layout_sum = state.m_layout_sum;
    renderer->m_shader_code = state.m_shader_code;
    renderer->m_program = program;

    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
        glGetProgramInfoLog(program, length, nullptr, log.data());
        NGL_log_callback("%s\n", log.c_str());
    }
    // Runs after a failed link too. GL keeps a deleted shader alive while it is attached to a
    // program, so detaching first lets it be freed right away.
    for (GLuint shader : shaders) {
        glDetachShader(program, shader);
        glDeleteShader(shader);
    }
    if (!linked)
        return nullptr;  // the renderer deletes the program

    // Only jobs of kind 0 are matched against vertex buffers. A mismatch is logged, but the
    // renderer is kept with m_vertex_bindings still empty.
    if (m_descriptor.m_kind == 0 && !renderer->MatchVertexAttributes(vertex_buffer_count, vertex_buffers))
        NGL_log_callback("Error: shader-mesh mismatch in job (%s)\n", subpass_name.c_str());
    renderer->Reflect(descriptions, sources);
    if (renderer->m_groups[0].empty() && renderer->m_groups[1].empty() && renderer->m_groups[2].empty())
        NGL_log_callback("Warning: no uniforms in renderer of pass %s\n", subpass_name.c_str());
    // The job owns the renderer from here on; the returned pointer is only borrowed.
    m_renderers.push_back(std::move(renderer));
    return static_cast<OGL_renderer*>(m_renderers.back().get());
}

// Walks the active attributes and takes, for each, the first slot whose buffer has an attribute of
// the same name in a fitting format. Attributes found in the same slot share one binding. A single
// supported attribute without a match gives false and leaves m_vertex_bindings as it was;
// unsupported types are logged and passed over without failing.
bool OGL_renderer::MatchVertexAttributes(uint32_t vertex_buffer_count, const uint32_t* vertex_buffers)
{
    const OGL_instance& instance = *Instance();
    std::vector<OGL_vertex_binding> bindings;
    GLint count = 0;
    glGetProgramiv(m_program, GL_ACTIVE_ATTRIBUTES, &count);
    for (GLint index = 0; index < count; ++index) {
        char name[512] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(m_program, static_cast<GLuint>(index), sizeof name, nullptr, &size, &type, name);
        const GLint location = glGetAttribLocation(m_program, name);
        // GL may list gl_VertexID among the active attributes, but supplies it itself, so no
        // buffer would match and the whole search would fail.
        if (location == -1 || std::string(name) == "gl_VertexID")
            continue;
        if (type != GL_FLOAT && type != GL_FLOAT_VEC2 && type != GL_FLOAT_VEC3 && type != GL_FLOAT_VEC4) {
            NGL_log_callback("Unsupported vertex attrib type: %s - %x!\n", name, type);
            continue;
        }
        bool found = false;
        for (uint32_t slot = 0; slot < vertex_buffer_count && !found; ++slot) {
            const OGL_vertex_buffer* buffer = instance.m_vertex_buffers.Find(vertex_buffers[slot]);
            if (!buffer)
                continue;
            const auto attrib = std::find_if(buffer->m_attribs.begin(), buffer->m_attribs.end(),
                                             [&](const NGL_vertex_attrib& a) { return a.m_semantic == name; });
            if (attrib == buffer->m_attribs.end() || !AttributeFits(type, attrib->m_format))
                continue;
            auto binding = std::find_if(bindings.begin(), bindings.end(),
                                        [slot](const OGL_vertex_binding& b) { return b.m_slot == slot; });
            if (binding == bindings.end()) {
                bindings.push_back({slot, {}});
                // push_back may have moved the vector's storage, so the iterator is taken anew.
                binding = bindings.end() - 1;
            }
            binding->m_pointers.push_back(PointerFor(location, *attrib));
            found = true;
        }
        if (!found)
            return false;
    }
    // Bindings arise in the order the program lists its attributes: with the first found in slot 1
    // and the second in slot 0, the list is {1, 0} and becomes {0, 1} here. The vertex array key
    // and m_revisions follow this final order.
    std::sort(bindings.begin(), bindings.end(),
              [](const OGL_vertex_binding& a, const OGL_vertex_binding& b) { return a.m_slot < b.m_slot; });
    m_vertex_bindings = std::move(bindings);
    return true;
}

// Each active resource whose name matches a description gets the next binding index. That index
// addresses m_texture_units, m_image_units, m_read_only and m_sent_values, so the three pushes and
// the increment must stay in step. Run it once per renderer, because the counters start at 0 while
// the vectors are appended to.
void OGL_renderer::Reflect(const std::vector<NGL_shader_uniform>& descriptions, const NGL_shader_source* sources)
{
    const OGL_entry_points& gl = EntryPoints();
    int32_t binding_index = 0;
    int32_t texture_unit = 0;
    int32_t image_unit = 0;
    for (const GLenum program_interface :
         {GL_UNIFORM_BLOCK, GL_UNIFORM, GL_SHADER_STORAGE_BLOCK, GL_ATOMIC_COUNTER_BUFFER}) {
        GLint count = 0;
        gl.glGetProgramInterfaceiv(m_program, program_interface, GL_ACTIVE_RESOURCES, &count);
        for (GLint k = 0; k < count; ++k) {
            const auto index = static_cast<GLuint>(k);
            char text[512] = {};
            // Atomic-counter buffers have no name to ask for; they match no description.
            if (program_interface != GL_ATOMIC_COUNTER_BUFFER)
                gl.glGetProgramResourceName(m_program, program_interface, index, sizeof text, nullptr, text);
            OGL_uniform uniform;
            if (program_interface == GL_UNIFORM) {
                const GLenum properties[3] = {GL_LOCATION, GL_TYPE, GL_ARRAY_SIZE};
                GLint values[3] = {-1, 0, 1};
                gl.glGetProgramResourceiv(m_program, program_interface, index, 3, properties, 3, nullptr, values);
                if (values[0] == -1)
                    continue;  // a block member
                uniform.m_location = values[0];
                uniform.m_gl_type = static_cast<GLenum>(values[1]);
                uniform.m_array_size = values[2];
                uniform.m_kind = KindOf(uniform.m_gl_type);
                if (uniform.m_kind < 0) {
                    NGL_log_callback("Warning!! unhandled reflection case: %x!\n", uniform.m_gl_type);
                    uniform.m_kind = NGL_UNIFORM_UNDECLARED;
                }
            } else {
                const GLenum property = GL_BUFFER_BINDING;
                GLint binding = 0;
                gl.glGetProgramResourceiv(m_program, program_interface, index, 1, &property, 1, nullptr, &binding);
                uniform.m_location = binding;
                uniform.m_gl_type = BufferTarget(program_interface);
                uniform.m_array_size = 1;
                uniform.m_kind = NGL_BUFFER;
            }
            std::string name = text;
            // GL names an array by its first element: "weights[0]" becomes "weights", the form the
            // descriptions and read-only lists are compared with. Only the first "[0]" is removed,
            // so "lights[0].color" becomes "lights.color".
            if (name.size() > 2) {
                const size_t array = name.find("[0]");
                if (array != std::string::npos)
                    name.erase(array, 3);
            }
            const auto description =
                std::find_if(descriptions.begin(), descriptions.end(),
                             [&](const NGL_shader_uniform& d) { return d.m_name == name; });
            // An undescribed resource is dropped before any counter moves, so it takes up no
            // binding index and no unit.
            if (description == descriptions.end())
                continue;
            uniform.m_name = name;
            uniform.m_value_index = static_cast<int32_t>(description - descriptions.begin());
            // Reflection cannot tell a whole resource from a part of one; only the description
            // can. For a buffer this makes BindUniform read an offset and a size after the handle.
            if (description->m_format == NGL_TEXTURE_SUBRESOURCE || description->m_format == NGL_BUFFER_SUBRESOURCE)
                uniform.m_kind = description->m_format;
            uniform.m_binding_index = binding_index;
            // m_group is a bit mask: 5 is binary 101 and puts the uniform into groups 0 and 2. The
            // copies share one binding index and so one cached value.
            for (int32_t group = 0; group < 4; ++group) {
                if (description->m_group & (1 << group))
                    m_groups[group].push_back(uniform);
            }
            // The units are stored before their counters advance. For a sampler, an image and a
            // sampler in that order, the texture units are 0, 1, 1 and the image units 0, 0, 1;
            // the image uses image unit 0 and the samplers texture units 0 and 1.
            m_texture_units.push_back(texture_unit);
            m_image_units.push_back(image_unit);
            m_read_only.push_back(true);
            if (program_interface == GL_UNIFORM && IsSampler(uniform.m_gl_type))
                ++texture_unit;
            if (program_interface == GL_UNIFORM && uniform.m_gl_type == GL_IMAGE_2D) {
                m_read_only.back() = NamedInAnyStage(sources, &NGL_shader_source::m_readonly_images, name);
                ++image_unit;
            }
            // A storage buffer counts as written unless a stage lists it as read-only. Uniform
            // blocks keep the initial true and so request no barrier in BindUniform.
            if (program_interface == GL_SHADER_STORAGE_BLOCK)
                m_read_only.back() = NamedInAnyStage(sources, &NGL_shader_source::m_readonly_buffers, name);
            ++binding_index;
        }
    }
}

namespace {

// Bytes of one element of a value uniform; 0 for the kinds that bind an object.
size_t ValueBytes(int32_t kind)
{
    switch (kind) {
    case NGL_FLOAT4X4: return 64;
    case NGL_FLOAT4: case NGL_INT4: case NGL_UINT4: return 16;
    case NGL_FLOAT2: case NGL_INT2: case NGL_UINT2: return 8;
    case NGL_FLOAT: case NGL_INT: case NGL_UINT: return 4;
    default: return 0;
    }
}

// True when the value equals the one last sent; otherwise keeps it as the one sent.
bool SameAsSent(std::vector<uint8_t>& sent, const void* value, size_t bytes)
{
    // The size test comes first because it keeps std::equal within the stored bytes. An empty
    // entry, with nothing sent yet, fails it and is filled.
    const auto* data = static_cast<const uint8_t*>(value);
    if (sent.size() == bytes && std::equal(data, data + bytes, sent.begin()))
        return true;
    sent.assign(data, data + bytes);
    return false;
}

}  // namespace

// The renderer's program must be current, since the glUniform calls write to the current program.
// GL keeps uniform values with the program, which is why a value equal to the last one sent can be
// skipped. For textures and buffers the value starts with a handle; when it is not found, nothing
// is bound and the earlier binding stays.
void OGL_renderer::BindUniform(const OGL_uniform& uniform, const void* value)
{
    const OGL_instance& instance = *Instance();
    const GLint location = uniform.m_location;
    const GLsizei count = uniform.m_array_size;
    const auto index = static_cast<size_t>(uniform.m_binding_index);
    // Three NGL_FLOAT4 elements make 16 * 3 = 48 bytes, and value must point to that many. Object
    // kinds give 0 and bypass the cache, because their bindings belong to the context and other
    // renderers can change them in between.
    if (const size_t bytes = ValueBytes(uniform.m_kind) * static_cast<size_t>(std::max(count, 0)); bytes != 0) {
        if (m_sent_values.size() <= index)
            m_sent_values.resize(index + 1);
        if (SameAsSent(m_sent_values[index], value, bytes))
            return;
    }
    const bool read_only = m_read_only[index];
    const auto* floats = static_cast<const GLfloat*>(value);
    const auto* ints = static_cast<const GLint*>(value);
    const auto* uints = static_cast<const GLuint*>(value);
    switch (uniform.m_kind) {
    case NGL_FLOAT4X4: glUniformMatrix4fv(location, count, GL_FALSE, floats); return;
    case NGL_FLOAT4: glUniform4fv(location, count, floats); return;
    case NGL_FLOAT2: glUniform2fv(location, count, floats); return;
    case NGL_FLOAT: glUniform1fv(location, count, floats); return;
    case NGL_INT: glUniform1iv(location, count, ints); return;
    case NGL_INT2: glUniform2iv(location, count, ints); return;
    case NGL_INT4: glUniform4iv(location, count, ints); return;
    case NGL_UINT: glUniform1uiv(location, count, uints); return;
    case NGL_UINT2: glUniform2uiv(location, count, uints); return;
    case NGL_UINT4: glUniform4uiv(location, count, uints); return;
    case NGL_TEXTURE:
    case NGL_TEXTURE_SUBRESOURCE: {
        // A subresource binds the whole texture; its level, layer and face are not used.
        OGL_texture* texture = Instance()->m_textures.Find(uints[0]);
        if (!texture)
            return;
        const GLint unit = m_texture_units[index];
        const bool shadow = uniform.m_gl_type == GL_SAMPLER_2D_SHADOW ||
                            uniform.m_gl_type == GL_SAMPLER_2D_ARRAY_SHADOW || uniform.m_gl_type == GL_SAMPLER_CUBE_SHADOW;
        if (uniform.m_gl_type == GL_IMAGE_2D) {
            const GLint image_unit = m_image_units[index];
            EntryPoints().glBindImageTexture(static_cast<GLuint>(image_unit), texture->m_gl_name, 0, GL_FALSE, 0,
                                             read_only ? GL_READ_ONLY : GL_WRITE_ONLY, texture->m_internal_format);
            // The program learns the unit it was given, as samplers do.
            glUniform1i(location, image_unit);
            // Only collects the bit for a texture the shader may write; no barrier is issued here.
            if (!read_only)
                m_barrier_bits |= GL_TEXTURE_FETCH_BARRIER_BIT;
        } else if (shadow) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            glBindTexture(texture->m_target, texture->m_gl_name);
            // The compare mode belongs to the texture object and m_compare mirrors it, so the
            // parameters are set only when the kind of use changes. They act on the texture bound
            // to the active unit, hence after the bind.
            if (!texture->m_compare) {
                glTexParameteri(texture->m_target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
                if (texture->m_descriptor.m_depth_filter == 1) {
                    glTexParameteri(texture->m_target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                    glTexParameteri(texture->m_target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                }
                texture->m_compare = true;
            }
            glUniform1i(location, unit);
        } else if (uniform.m_gl_type == GL_SAMPLER_2D || uniform.m_gl_type == GL_SAMPLER_2D_ARRAY ||
                   uniform.m_gl_type == GL_SAMPLER_CUBE) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            glBindTexture(texture->m_target, texture->m_gl_name);
            glUniform1i(location, unit);
            // Undoes the shadow set-up: in GL, reading a depth texture through a plain sampler
            // while comparison is on gives undefined results.
            if (!texture->m_is_color && texture->m_compare) {
                glTexParameteri(texture->m_target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
                if (texture->m_descriptor.m_depth_filter == 1) {
                    glTexParameteri(texture->m_target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
                    glTexParameteri(texture->m_target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
                }
                texture->m_compare = false;
            }
        }
        return;
    }
    case NGL_BUFFER:
    case NGL_BUFFER_SUBRESOURCE: {
        const OGL_vertex_buffer* buffer = instance.m_vertex_buffers.Find(uints[0]);
        if (!buffer)
            return;
        // For buffers m_location holds the binding point that Reflect read from the program, not a
        // uniform location.
        const auto binding = static_cast<GLuint>(location);
        if (uniform.m_kind == NGL_BUFFER) {
            glBindBufferBase(uniform.m_gl_type, binding, buffer->m_gl_name);
        } else {
            // A size of -1 stands for the rest of the buffer behind the offset.
            const uint64_t offset = uints[1];
            // With a 256-byte buffer and offset 64 the rest is 256 - 64 = 192 bytes. The min keeps
            // the unsigned difference from wrapping: offset 300 gives 256 - 256 = 0.
            const uint64_t size = uints[2] == 0xFFFFFFFFu ? buffer->m_size - std::min(offset, buffer->m_size) : uints[2];
            glBindBufferRange(uniform.m_gl_type, binding, buffer->m_gl_name, static_cast<GLintptr>(offset),
                              static_cast<GLsizeiptr>(size));
        }
        // Both bits are needed because what the shader writes may next be read as a storage buffer
        // or as a uniform block.
        if (!read_only)
            m_barrier_bits |= GL_SHADER_STORAGE_BARRIER_BIT | GL_UNIFORM_BARRIER_BIT;
        return;
    }
    default: NGL_log_callback("Warning!! Unhandled bind uniform!!\n"); return;
    }
}

// Finds or creates the vertex array for this set of buffers and refreshes it when a buffer has
// changed. Returns 0 when a vertex buffer is missing. An array that is still current is returned
// without being bound.
GLuint OGL_renderer::VertexArrayFor(const uint32_t* vertex_buffers, uint32_t index_buffer)
{
    m_vertex_array_key.clear();
    m_vertex_array_key.push_back(index_buffer);
    // Only slots the program reads enter the key. With index buffer 7, vertex buffers {4, 5, 6}
    // and bindings for slots 0 and 2 the key is {7, 4, 6}, so another buffer in slot 1 reuses the
    // same array.
    for (const OGL_vertex_binding& binding : m_vertex_bindings)
        m_vertex_array_key.push_back(vertex_buffers[binding.m_slot]);
    OGL_vertex_array* array = m_last_vertex_array;
    if (!array || *m_last_vertex_array_key != m_vertex_array_key) {
        auto found = m_vertex_arrays.find(m_vertex_array_key);
        if (found == m_vertex_arrays.end()) {
            found = m_vertex_arrays.emplace(m_vertex_array_key, OGL_vertex_array()).first;
            glGenVertexArrays(1, &found->second.m_name);
        }
        // Both pointers refer to entries inside m_vertex_arrays, so that container must not move
        // its entries when it grows. They spare the lookup while draws repeat the same buffers.
        m_last_vertex_array_key = &found->first;
        m_last_vertex_array = array = &found->second;
    }
    const OGL_instance& instance = *Instance();
    // A revision other than the recorded one means the pointers must be set again. m_is_set
    // guarantees one recorded revision per binding, which keeps the index in range.
    bool current = array->m_is_set;
    for (size_t binding = 0; binding < m_vertex_bindings.size() && current; ++binding) {
        const OGL_vertex_buffer* buffer = instance.m_vertex_buffers.Find(vertex_buffers[m_vertex_bindings[binding].m_slot]);
        if (!buffer)
            return 0;
        current = buffer->m_revision == array->m_revisions[binding];
    }
    if (!current)
        SetVertexPointers(*array, vertex_buffers);
    return array->m_is_set ? array->m_name : 0;
}

void OGL_renderer::SetVertexPointers(OGL_vertex_array& array, const uint32_t* vertex_buffers)
{
    OGL_instance& instance = *Instance();
    array.m_is_set = false;
    array.m_revisions.clear();
    std::vector<const OGL_vertex_buffer*> buffers;
    // Looks up every buffer before the first GL call, so a missing one leaves the GL bindings
    // alone and the array unset, to be tried again at the next request.
    for (const OGL_vertex_binding& binding : m_vertex_bindings) {
        const OGL_vertex_buffer* buffer = instance.m_vertex_buffers.Find(vertex_buffers[binding.m_slot]);
        if (!buffer)
            return;
        buffers.push_back(buffer);
    }
    // The key's first element is the index buffer, so VertexArrayFor must have built the key for
    // this same request.
    const OGL_index_buffer* indices = instance.m_index_buffers.Find(m_vertex_array_key[0]);
    // The element buffer binding is stored in the bound vertex array, so the array has to be bound
    // before it.
    glBindVertexArray(array.m_name);
    instance.m_bound_vertex_array = array.m_name;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices ? indices->m_gl_name : 0);
    for (size_t binding = 0; binding < m_vertex_bindings.size(); ++binding) {
        const OGL_vertex_buffer& buffer = *buffers[binding];
        // glVertexAttribPointer captures the buffer bound to GL_ARRAY_BUFFER at the call, so each
        // buffer is bound before its own pointers are set.
        glBindBuffer(GL_ARRAY_BUFFER, buffer.m_gl_name);
        for (const OGL_attribute_pointer& pointer : m_vertex_bindings[binding].m_pointers) {
            glEnableVertexAttribArray(static_cast<GLuint>(pointer.m_location));
            glVertexAttribPointer(static_cast<GLuint>(pointer.m_location), pointer.m_components, pointer.m_type,
                                  pointer.m_normalised, static_cast<GLsizei>(buffer.m_stride),
                                  reinterpret_cast<const void*>(static_cast<uintptr_t>(pointer.m_offset)));
        }
        array.m_revisions.push_back(buffer.m_revision);
    }
    array.m_is_set = true;
}

}  // namespace OGL4
