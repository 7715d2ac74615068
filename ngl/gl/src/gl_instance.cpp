/*
 * Brings up the OpenGL back end, owns its object lists and tears it down. The constructor installs
 * the function table and adds texture 0; Init then loads the entry points, sets up the
 * framebuffers that can stand for texture 0 and sets fixed GL state. Only after that does it read
 * the extension text, which both validation and the properties search, and last the system buffer
 * formats and the log. Init and the destructor call GL, so the context must be current for both.
 */
#include "gl_instance.h"

#include <memory>

#include "gl_commands.h"
#include "gl_entry_points.h"
#include "gl_errors.h"
#include "gl_statistics.h"
#include "ngl/ngl_shared_slots.h"

namespace OGL4 {

namespace {

// Belongs to the process, not to an instance: it stays set from one instance to the next and has
// to be set before Init to have an effect.
ExtensionReader g_extension_reader = nullptr;

// Starts from the shared slots and overwrites those this back end does itself. A slot not assigned
// here keeps its shared version, as BlendState and ViewportScissor do.
ngl::Functions OwnFunctions()
{
    ngl::Functions own = ngl::SharedFunctions<OGL_instance>();
    own.GenJob = GenJob;
    own.Begin = Begin;
    own.NextSubpass = NextSubpass;
    own.End = End;
    own.DepthState = DepthState;
    own.Draw = Draw;
    own.DrawInstanced = DrawInstanced;
    own.DrawIndirect = DrawIndirect;
    own.Dispatch = Dispatch;
    own.DispatchIndirect = DispatchIndirect;
    own.LineWidth = LineWidth;
    own.CustomAction = CustomAction;
    own.BeginStatistic = BeginStatistic;
    own.EndStatistic = EndStatistic;
    own.GetStatistic = GetStatistic;
    own.DeleteRenderers = DeleteRenderers;
    own.Flush = Flush;
    own.Finish = Finish;
    own.GenTexture = GenTexture;
    own.GenVertexBuffer = GenVertexBuffer;
    own.GenIndexBuffer = GenIndexBuffer;
    own.GetTextureContent = GetTextureContent;
    own.GetVertexBufferContent = GetVertexBufferContent;
    own.ResizeTexture = ResizeTexture;
    return own;
}

std::string ReadDriverExtensions()
{
    std::string extensions;
    const GLubyte* text = glGetString(GL_EXTENSIONS);
    // Core-profile contexts refuse GL_EXTENSIONS here.
    glGetError();
    if (text)
        return reinterpret_cast<const char*>(text);
    // The indexed query gives one name at a time. The space after each keeps two neighbours from
    // running together into a false match in HasExtension.
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        if (const GLubyte* name = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)))
            extensions += reinterpret_cast<const char*>(name);
        extensions += ' ';
    }
    return extensions;
}

std::string DriverString(GLenum name)
{
    const GLubyte* text = glGetString(name);
    // A std::string cannot be built from a null pointer, so a missing string becomes the text
    // "null".
    return text ? reinterpret_cast<const char*>(text) : "null";
}

GLint GlInteger(GLenum name)
{
    // A query the context refuses writes nothing, so the result is then 0.
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// The value of unset comes back when the query is refused and writes nothing, so each caller picks
// its own default, such as GL_LINEAR for the colour encoding.
GLint AttachmentParameter(GLenum attachment, GLenum parameter, GLint unset)
{
    GLint value = unset;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, parameter, &value);
    return value;
}

}  // namespace

OGL_instance* Instance()
{
    return ngl::Current<OGL_instance>();
}

void SetExtensionReader(ExtensionReader reader)
{
    g_extension_reader = reader;
}

OGL_instance::OGL_instance() : NGL_instance(ngl::Backend::opengl4)
{
    ngl::InstallFunctions(ngl::Backend::opengl4, OwnFunctions());
    // The first texture appended gets id 0, and Init looks it up under that id, so no other
    // texture may be appended before it.
    m_textures.Append(std::make_unique<OGL_texture>());
}

OGL_instance::~OGL_instance()
{
    // Jobs (their renderers first), textures, vertex buffers, index buffers, then the instance's
    // own GL objects.
    m_jobs.DeleteAll();
    m_textures.DeleteAll();
    m_vertex_buffers.DeleteAll();
    m_index_buffers.DeleteAll();
    if (m_vertex_array != 0)
        glDeleteVertexArrays(1, &m_vertex_array);
    // A 0 in the list stands for an adapter texture named 0, for which no framebuffer was made.
    // The adapter's textures are not deleted here.
    for (GLuint framebuffer : m_default_framebuffers) {
        if (framebuffer != 0)
            glDeleteFramebuffers(1, &framebuffer);
    }
    // The context outlives the instance: it must not call back into a destroyed back end.
    if (m_debug_output_enabled) {
        EntryPoints().glDebugMessageCallback(nullptr, nullptr);
        glDisable(GL_DEBUG_OUTPUT);
        glDisable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    }
}

bool OGL_instance::HasExtension(const char* name) const
{
    // Callers leave out the prefix: "texture_filter_anisotropic" matches both the GL_EXT_ and the
    // GL_ARB_ name.
    return m_extensions.find(name) != std::string::npos;
}

void OGL_instance::Label(GLenum identifier, GLuint name, const std::string& label) const
{
    // The length of -1 tells GL that the label is null-terminated. The flag is set by
    // EnableValidation; until then this does nothing.
    if (m_use_object_labels)
        EntryPoints().glObjectLabel(identifier, name, -1, label.c_str());
}

void OGL_instance::Init(int32_t api, int32_t major, int32_t minor, bool enable_validation)
{
    // An OpenGL ES 3.0 context has no program-interface query.
    if (api == NGL_OPENGL_ES && major == 3 && minor == 0)
        LoadEntryPointsES30();
    else
        LoadEntryPoints();

    NGL_texture_descriptor& screen = m_textures.Find(0)->m_descriptor;
    screen.m_width = static_cast<uint32_t>(m_context_descriptor.m_system_width);
    screen.m_height = static_cast<uint32_t>(m_context_descriptor.m_system_height);

    if (!m_context_descriptor.m_handles.empty())
        SetUpDefaultFramebuffers();

    // OpenGL ES has no such switches and would raise an error for them; ES 3 filters across cube
    // edges and takes the point size from the shader anyway.
    if (api == NGL_OPENGL) {
        glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
        glEnable(GL_PROGRAM_POINT_SIZE);
    }
    glHint(GL_FRAGMENT_SHADER_DERIVATIVE_HINT, GL_NICEST);
    glLineWidth(1.0f);
    // The default alignment of 4 pads each row: three RGB8 pixels take 9 bytes but would be read
    // as 12. With 1, rows lie tightly packed in uploads and read-backs.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // A core profile refuses attribute setup and draws while no vertex array is bound. The
    // remembered name below has to follow each bind, or it no longer tells what is bound.
    glGenVertexArrays(1, &m_vertex_array);
    glBindVertexArray(m_vertex_array);
    m_bound_vertex_array = m_vertex_array;
    CheckGLError("OGL4::OGL_instance::Init", 3255);

    ReadExtensions();
    if (enable_validation)
        EnableValidation();
    ReadProperties(api, major, minor);
    ReadSystemBufferFormats();
    LogLimits();
}

void OGL_instance::SetUpDefaultFramebuffers()
{
    // The cast checks nothing, so the first handle has to be a pointer to an
    // NGL_gl_adapter_interface.
    m_adapter = static_cast<NGL_gl_adapter_interface*>(m_context_descriptor.m_handles[0]);
    std::vector<uint32_t> textures;
    m_adapter->GetDefaultTextures(textures);
    if (textures.empty())
        NGL_log_callback("Zero default texture provided by NGL_gl_adapter_interface!");
    // Each texture adds one entry, even a texture named 0, so that positions match the adapter's
    // own list. Textures 7, 0 and 9 give three entries with 0 in the middle, and the adapter's
    // current index 2 picks the framebuffer of texture 9.
    for (uint32_t texture : textures) {
        GLuint framebuffer = 0;
        if (texture != 0) {
            glGenFramebuffers(1, &framebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        }
        m_default_framebuffers.push_back(framebuffer);
    }
    // With no textures the current framebuffer stays 0, the window's, and the adapter is not asked
    // for an index.
    if (m_default_framebuffers.empty())
        return;
    const uint32_t current = m_adapter->CurrentDefaultTexture();
    // An index past the list keeps the window's framebuffer rather than reading past the end.
    if (current < m_default_framebuffers.size())
        m_current_default_framebuffer = m_default_framebuffers[current];
    // The loop leaves the last framebuffer it made bound. ReadSystemBufferFormats later queries
    // whichever one is bound, so the current one is bound again here.
    glBindFramebuffer(GL_FRAMEBUFFER, m_current_default_framebuffer);
}

void OGL_instance::ReadExtensions()
{
    m_extensions = g_extension_reader ? g_extension_reader() : ReadDriverExtensions();
}

void OGL_instance::EnableValidation()
{
    // Without either extension both flags stay false, so Label does nothing and the destructor
    // leaves the debug state alone.
    if (!HasExtension("ARB_debug_output") && !HasExtension("KHR_debug")) {
        NGL_log_callback("GL validation layer is not supported!");
        return;
    }
    NGL_log_callback("Enable GL validation layer");
    const OGL_entry_points& gl = EntryPoints();
    gl.glDebugMessageCallback(DebugOutputCallback, nullptr);
    // Contexts created without the debug flag start with debug output off.
    glEnable(GL_DEBUG_OUTPUT);
    // Synchronous output calls back before the GL call returns, so a breakpoint in the callback
    // shows the call at fault on the stack.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    // Turns notifications off for every source and type. A count of 0 with a null list selects
    // messages by category instead of by id.
    gl.glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DEBUG_SEVERITY_NOTIFICATION, 0, nullptr, GL_FALSE);
    m_use_object_labels = true;
    m_debug_output_enabled = true;
}

void OGL_instance::ReadProperties(int32_t api, int32_t major, int32_t minor)
{
    const bool desktop = api == NGL_OPENGL;
    m_strings[NGL_VENDOR] = DriverString(GL_VENDOR);
    m_strings[NGL_RENDERER] = DriverString(GL_RENDERER);
    m_strings[NGL_VERSION] = DriverString(GL_VERSION);

    int32_t* value = m_integers;
    value[NGL_API] = api;
    value[NGL_MAJOR_VERSION] = major;
    value[NGL_MINOR_VERSION] = minor;
    // A property not set below reads as 0. The three version values are written before this loop,
    // so their codes must be lower than NGL_VENDOR to survive it.
    for (int32_t code = NGL_VENDOR; code < NGL_PROPERTY_COUNT; ++code)
        value[code] = 0;
    value[NGL_ORIGIN] = NGL_ORIGIN_LOWER_LEFT;
    value[NGL_DEPTH_RANGE] = NGL_NEGATIVE_ONE_TO_ONE;
    value[NGL_RESERVED_8] = 1;
    value[NGL_TESSELLATION] = desktop ? 1 : 0;
    value[NGL_PIPELINE_STATISTICS] = HasExtension("pipeline_statistics_query") ? 1 : 0;
    value[NGL_TEXTURE_FLOAT] = desktop || HasExtension("texture_float") ? 1 : 0;
    value[NGL_TEXTURE_COMPRESSION_ASTC] = HasExtension("texture_compression_astc_ldr") ? 1 : 0;
    value[NGL_TEXTURE_COMPRESSION_DXT] = desktop ? 1 : 0;
    value[NGL_TEXTURE_COMPRESSION_ETC2] = desktop ? 0 : 1;
    // The limit is a valid query only with the extension; otherwise the value keeps the 0 from the
    // loop above.
    if (HasExtension("texture_filter_anisotropic"))
        value[NGL_MAX_ANISOTROPY] = GlInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT);
    value[NGL_MAX_TEXTURE_SIZE] = GlInteger(GL_MAX_TEXTURE_SIZE);
    value[NGL_MAX_CUBE_TEXTURE_SIZE] = GlInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    // This limit has one value per axis and needs the indexed query. The X, Y and Z codes must
    // follow one another, since the axis is added to the X code. A refused query leaves the size
    // at 0.
    for (GLuint axis = 0; axis < 3; ++axis) {
        GLint size = 0;
        glGetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_SIZE, axis, &size);
        value[NGL_MAX_COMPUTE_WORK_GROUP_SIZE_X + static_cast<int32_t>(axis)] = size;
    }
    value[NGL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS] = GlInteger(GL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS);
    value[NGL_MAX_COMPUTE_SHARED_MEMORY_SIZE] = GlInteger(GL_MAX_COMPUTE_SHARED_MEMORY_SIZE);
    value[NGL_SUBPASS_SUPPORT] = 0;
    value[NGL_D16_LINEAR_FILTER] = 1;
    value[NGL_D24_LINEAR_FILTER] = 1;
    value[NGL_MAX_PUSH_CONSTANT_SIZE] = 0;

    m_max_vertex_attribs = GlInteger(GL_MAX_VERTEX_ATTRIBS);
    m_max_vertex_uniform_vectors = GlInteger(GL_MAX_VERTEX_UNIFORM_VECTORS);
    m_max_vertex_texture_image_units = GlInteger(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS);
    m_max_varying_vectors = GlInteger(GL_MAX_VARYING_VECTORS);
    m_max_fragment_uniform_vectors = GlInteger(GL_MAX_FRAGMENT_UNIFORM_VECTORS);
    m_max_texture_image_units = GlInteger(GL_MAX_TEXTURE_IMAGE_UNITS);
}

void OGL_instance::ReadSystemBufferFormats()
{
    // On the framebuffer bound now: the current default framebuffer.
    if (AttachmentParameter(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, 0) != 0) {
        const GLint bits = AttachmentParameter(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, 0);
        const GLint type =
            AttachmentParameter(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE, GL_UNSIGNED_NORMALIZED);
        if (bits == 16 || bits == 24 || bits == 32) {
            m_integers[NGL_SYSTEM_DEPTH_FORMAT] = bits;
            // The name tells normalized depth from float: a 32-bit float buffer reports 32 without
            // "unorm".
            if (type == GL_UNSIGNED_NORMALIZED)
                m_strings[NGL_SYSTEM_DEPTH_FORMAT] = "unorm";
        } else {
            // The -1 marks a size outside the three known ones; the string then carries the real
            // bit count.
            m_integers[NGL_SYSTEM_DEPTH_FORMAT] = -1;
            m_strings[NGL_SYSTEM_DEPTH_FORMAT] = std::to_string(bits);
        }
    }
    if (AttachmentParameter(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, 0) != 0) {
        const GLint red = AttachmentParameter(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, 0);
        const GLint green = AttachmentParameter(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE, 0);
        const GLint blue = AttachmentParameter(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE, 0);
        const GLint alpha = AttachmentParameter(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, 0);
        const GLint type =
            AttachmentParameter(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE, GL_UNSIGNED_NORMALIZED);
        const GLint encoding = AttachmentParameter(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING, GL_LINEAR);
        const bool srgb = encoding == GL_SRGB;
        std::string& name = m_strings[NGL_SYSTEM_COLOR_FORMAT];
        // Four 8-bit channels, normalized and sRGB, give 8888 and "unorm_srgba"; without alpha and
        // linear, they give 888 and "unorm_rgb".
        if (red == 8 && green == 8 && blue == 8 && (alpha == 8 || alpha == 0)) {
            m_integers[NGL_SYSTEM_COLOR_FORMAT] = alpha == 8 ? 8888 : 888;
            name = type == GL_UNSIGNED_NORMALIZED ? "unorm" : "";
            if (alpha == 8)
                name += srgb ? "_srgba" : "_rgba";
            else
                name += srgb ? "_srgb" : "_rgb";
        } else {
            m_integers[NGL_SYSTEM_COLOR_FORMAT] = -1;
            // The sizes are joined without separators: 10, 10, 10 and 2 give "1010102".
            name = std::to_string(red) + std::to_string(green) + std::to_string(blue) + std::to_string(alpha);
        }
    }
}

void OGL_instance::LogLimits() const
{
    NGL_log_callback("GL_RENDERER: %s\n", m_strings[NGL_RENDERER].c_str());
    NGL_log_callback("GL_VERSION: %s\n", m_strings[NGL_VERSION].c_str());
    NGL_log_callback("GL max. aniso: %d\n", m_integers[NGL_MAX_ANISOTROPY]);
    NGL_log_callback("GL max. 2D texture size: %d\n", m_integers[NGL_MAX_TEXTURE_SIZE]);
    NGL_log_callback("GL max. cube texture size: %d\n", m_integers[NGL_MAX_CUBE_TEXTURE_SIZE]);
    NGL_log_callback("GL max. vertex shader attribs: %d\n", m_max_vertex_attribs);
    NGL_log_callback("GL max. vertex shader uniforms: %d\n", m_max_vertex_uniform_vectors);
    NGL_log_callback("GL max. vertex shader images: %d\n", m_max_vertex_texture_image_units);
    NGL_log_callback("GL max. shader varyings: %d\n", m_max_varying_vectors);
    NGL_log_callback("GL max. fragment shader uniforms: %d\n", m_max_fragment_uniform_vectors);
    NGL_log_callback("GL max. fragment shader images: %d\n", m_max_texture_image_units);
}

}  // namespace OGL4
