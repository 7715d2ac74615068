// The instance on llvmpipe: properties against the driver's own answers, the extension text,
// validation, the entry-point tables, the adapter's default framebuffers and teardown.
//
// What llvmpipe (Mesa 22.3, OpenGL 4.5 core) reports, checked before these expectations were
// written: GL_ARB_pipeline_statistics_query, GL_EXT_texture_filter_anisotropic (maximum 16),
// GL_KHR_texture_compression_astc_ldr, GL_KHR_debug and GL_ARB_debug_output,
// GL_EXT_texture_compression_s3tc (DXT uploads work); ETC2 uploads come with OpenGL 4.3 and are
// decoded by the driver. glGetString(GL_EXTENSIONS) is refused on the core profile.
#include "gl_fixture.h"

#include <cstring>

#include "gl_entry_points.h"
#include "gl_errors.h"
#include "gl_program_interface.h"

namespace {

// Checks the back end by asking the same question twice, once through the graphics layer and once
// directly of OpenGL on the same current context. Tests on GlBackendInstanceTest start with a
// validated back end, while those on GlInstanceTest create their own, varying the descriptor, the
// extension text or the adapter. The fixture's TearDown fails on any captured driver error, so a
// test that provokes one under validation has to clear the log before it ends.
GLint DriverInteger(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// The work group limits are indexed state, one value per axis (0 for x, 1 for y, 2 for z), so they
// need the indexed query.
GLint DriverWorkGroupSize(GLuint axis)
{
    GLint value = 0;
    glGetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_SIZE, axis, &value);
    return value;
}

// The result of glGetString is used unchecked, and it is null for a name the context refuses, so
// GL_EXTENSIONS must not be passed on a core profile.
std::string DriverString(GLenum name)
{
    return reinterpret_cast<const char*>(glGetString(name));
}

using GlBackendInstanceTest = GlBackendTest;
using GlInstanceTest = GlContextTest;

TEST_F(GlBackendInstanceTest, PropertyIntegersMatchTheDriver)
{
    struct Case
    {
        NGL_property code;
        int32_t expected;
    };
    // One row per property. Those whose answer is text, such as NGL_VENDOR, still have an integer
    // answer, which is 0.
    const Case cases[] = {
        {NGL_API, NGL_OPENGL},
        {NGL_MAJOR_VERSION, 4},
        {NGL_MINOR_VERSION, 5},
        {NGL_VENDOR, 0},
        {NGL_RENDERER, 0},
        {NGL_VERSION, 0},
        {NGL_ORIGIN, NGL_ORIGIN_LOWER_LEFT},
        {NGL_DEPTH_RANGE, NGL_NEGATIVE_ONE_TO_ONE},
        {NGL_RESERVED_8, 1},
        {NGL_TESSELLATION, 1},
        {NGL_PIPELINE_STATISTICS, 1},
        {NGL_TEXTURE_FLOAT, 1},
        {NGL_TEXTURE_COMPRESSION_ASTC, 1},
        {NGL_RESERVED_13, 0},
        {NGL_TEXTURE_COMPRESSION_DXT, 1},
        {NGL_RESERVED_15, 0},
        {NGL_TEXTURE_COMPRESSION_ETC2, 0},
        {NGL_MAX_ANISOTROPY, DriverInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT)},
        {NGL_MAX_TEXTURE_SIZE, DriverInteger(GL_MAX_TEXTURE_SIZE)},
        {NGL_MAX_CUBE_TEXTURE_SIZE, DriverInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE)},
        {NGL_MAX_COMPUTE_WORK_GROUP_SIZE_X, DriverWorkGroupSize(0)},
        {NGL_MAX_COMPUTE_WORK_GROUP_SIZE_Y, DriverWorkGroupSize(1)},
        {NGL_MAX_COMPUTE_WORK_GROUP_SIZE_Z, DriverWorkGroupSize(2)},
        {NGL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS, DriverInteger(GL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS)},
        {NGL_MAX_COMPUTE_SHARED_MEMORY_SIZE, DriverInteger(GL_MAX_COMPUTE_SHARED_MEMORY_SIZE)},
        {NGL_SUBPASS_SUPPORT, 0},
        {NGL_D16_LINEAR_FILTER, 1},
        {NGL_D24_LINEAR_FILTER, 1},
        {NGL_MAX_PUSH_CONSTANT_SIZE, 0},
        // The test window: 8-bit RGBA, 24-bit unsigned normalised depth.
        {NGL_SYSTEM_COLOR_FORMAT, 8888},
        {NGL_SYSTEM_DEPTH_FORMAT, 24},
    };
    // Adding a property stops the build until it gets a row here. Only the number of rows is
    // compared, so a duplicate row could hide a missing one.
    static_assert(std::size(cases) == NGL_PROPERTY_COUNT);
    for (const Case& c : cases)
        EXPECT_EQ(::GetInteger(c.code), c.expected) << "code " << c.code;
    // Fixed bounds back up the comparison with the driver: a failed query leaves DriverInteger at
    // 0, which would match a back end that also answers 0.
    EXPECT_EQ(::GetInteger(NGL_MAX_ANISOTROPY), 16);
    EXPECT_GE(::GetInteger(NGL_MAX_TEXTURE_SIZE), 8192);
}

TEST_F(GlBackendInstanceTest, PropertyStringsMatchTheDriver)
{
    EXPECT_EQ(std::string(::GetString(NGL_VENDOR)), DriverString(GL_VENDOR));
    EXPECT_EQ(std::string(::GetString(NGL_RENDERER)), DriverString(GL_RENDERER));
    // Other expectations here, such as the anisotropy of 16, hold for this driver, so a different
    // renderer shows up by name.
    EXPECT_NE(std::string(::GetString(NGL_RENDERER)).find("llvmpipe"), std::string::npos);
    EXPECT_EQ(std::string(::GetString(NGL_VERSION)), DriverString(GL_VERSION));
    // llvmpipe's GLX window buffer reports GL_SRGB as its colour encoding.
    GLint encoding = 0;
    // GL_BACK_LEFT is a valid attachment name only while the window's own framebuffer is bound, as
    // it is here without an adapter.
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING, &encoding);
    EXPECT_EQ(encoding, GL_SRGB);
    EXPECT_STREQ(::GetString(NGL_SYSTEM_COLOR_FORMAT), "unorm_srgba");
    EXPECT_STREQ(::GetString(NGL_SYSTEM_DEPTH_FORMAT), "unorm");
    // A valid property without text gives an empty string, not null; null is kept for codes
    // outside the range.
    for (NGL_property code : {NGL_API, NGL_MAJOR_VERSION, NGL_ORIGIN, NGL_MAX_TEXTURE_SIZE})
        EXPECT_STREQ(::GetString(code), "") << "code " << code;
    // The line break is part of the logged message, so it belongs in the expected text.
    EXPECT_TRUE(Logged("GL_RENDERER: " + DriverString(GL_RENDERER) + "\n"));
    EXPECT_TRUE(Logged("GL max. 2D texture size: " + std::to_string(DriverInteger(GL_MAX_TEXTURE_SIZE)) + "\n"));
    EXPECT_TRUE(Logged("GL max. fragment shader images: " + std::to_string(DriverInteger(GL_MAX_TEXTURE_IMAGE_UNITS)) + "\n"));
}

TEST_F(GlBackendInstanceTest, CodesOutsideTheRangeGiveNullAndZero)
{
    // The cases lie just below the range, just past its end (31 equals NGL_PROPERTY_COUNT) and far
    // beyond it.
    for (int32_t code : {-1, 31, 1000}) {
        EXPECT_EQ(::GetString(static_cast<NGL_property>(code)), nullptr) << code;
        EXPECT_EQ(::GetInteger(static_cast<NGL_property>(code)), 0) << code;
    }
}

TEST_F(GlBackendInstanceTest, CoreContextExtensionsComeFromGetStringiWithATrailingSpaceEach)
{
    std::string expected;
    const GLint count = DriverInteger(GL_NUM_EXTENSIONS);
    // With no extensions the expected text would be empty and the comparison would prove little.
    ASSERT_GT(count, 0);
    for (GLint i = 0; i < count; ++i)
        expected += std::string(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)))) + " ";
    EXPECT_EQ(Instance().m_extensions, expected);
    // The trailing space makes the match end with the name: without it, a longer name beginning
    // with GL_KHR_debug would match as well.
    EXPECT_TRUE(Instance().HasExtension("GL_KHR_debug "));
    // Substring tests: part of a name matches too.
    EXPECT_TRUE(Instance().HasExtension("pipeline_statistics"));
    EXPECT_FALSE(Instance().HasExtension("GL_VANTREL_none"));
}

TEST_F(GlBackendInstanceTest, ValidationReportsDriverErrorsAndLabelsObjects)
{
    EXPECT_TRUE(Logged("Enable GL validation layer"));
    EXPECT_TRUE(Instance().m_use_object_labels);
    // No error so far, so the single one counted below can only come from the calls in this test.
    EXPECT_EQ(DebugErrors(), std::vector<std::string>{});

    NGL_texture_descriptor descriptor;
    descriptor.m_name = "labelled";
    descriptor.m_format = NGL_R8_G8_B8_A8_UNORM;
    descriptor.m_is_renderable = true;
    uint32_t id = 0;
    ASSERT_TRUE(::GenTexture(id, descriptor, nullptr));
    char label[64] = {};
    // The label belongs to the OpenGL object, so the back end's id is first turned into the
    // driver's name through the texture table.
    glGetObjectLabel(GL_TEXTURE, Instance().m_textures.Find(id)->m_gl_name, sizeof label, nullptr, label);
    EXPECT_STREQ(label, "labelled");

    // A driver error arrives through the callback, synchronously, with its names.
    glEnable(0xFFFF);
    // Can be read straight after the faulty call because delivery is synchronous; otherwise the
    // message might arrive later or on another thread.
    const std::vector<std::string> errors = DebugErrors();
    ASSERT_EQ(errors.size(), 1u);
    // The text stops at the id, whose value is the driver's own choice.
    EXPECT_NE(errors[0].find("[source=API type=ERROR severity=HIGH id="), std::string::npos) << errors[0];
    // The debug callback does not consume the error flag, so it is cleared separately. The log is
    // emptied next, or TearDown would count the provoked error as a failure.
    glGetError();
    LoggedLines().clear();
}

TEST_F(GlInstanceTest, DestroyContextDetachesTheDebugCallback)
{
    ASSERT_TRUE(::CreateContext(GlDescriptor()));
    ::DestroyContext();
    // The host's context lives on; its errors no longer reach the destroyed back end.
    glEnable(0xFFFF);
    // Clears the flag left by the bad call, so that the second context does not start with an old
    // error pending.
    glGetError();
    EXPECT_FALSE(LoggedContaining("GL Debug:"));
    // Debug output is switched off in the driver too, not merely left without a callback.
    EXPECT_FALSE(glIsEnabled(GL_DEBUG_OUTPUT));
    // A second context on the same GL context starts without a stale report.
    ASSERT_TRUE(::CreateContext(GlDescriptor()));
    EXPECT_EQ(DebugErrors(), std::vector<std::string>{});
}

TEST_F(GlInstanceTest, WithoutValidationNothingIsLabelled)
{
    // The same driver supports debug output, as the validated tests show, so the missing labels
    // follow from the descriptor alone.
    ASSERT_TRUE(::CreateContext(GlDescriptor(false)));
    EXPECT_FALSE(Logged("Enable GL validation layer"));
    EXPECT_FALSE(OGL4::Instance()->m_use_object_labels);
}

std::string ExtensionsWithoutDebug()
{
    // Same form as the real text, with a space after each name, but naming no debug, anisotropy,
    // ASTC or statistics extension.
    return "GL_ARB_texture_float GL_ARB_texture_rg ";
}

TEST_F(GlInstanceTest, DriverWithoutDebugExtensionsGoesOnWithoutValidation)
{
    // Has to be installed before CreateContext, which takes the extension flags from this text.
    // TearDown puts the default reader back.
    OGL4::SetExtensionReader(ExtensionsWithoutDebug);
    ASSERT_TRUE(::CreateContext(GlDescriptor()));
    // Missing debug support is logged and does not make creation fail.
    EXPECT_TRUE(Logged("GL validation layer is not supported!"));
    EXPECT_FALSE(Logged("Enable GL validation layer"));
    EXPECT_FALSE(OGL4::Instance()->m_use_object_labels);
    // The extension-based flags follow the text.
    EXPECT_EQ(::GetInteger(NGL_PIPELINE_STATISTICS), 0);
    // The driver does support ASTC, statistics and anisotropy 16, so these zeros show that the
    // text decides and not the driver.
    EXPECT_EQ(::GetInteger(NGL_TEXTURE_COMPRESSION_ASTC), 0);
    EXPECT_EQ(::GetInteger(NGL_MAX_ANISOTROPY), 0);
    // Limits that depend on no extension still come from the driver.
    EXPECT_GT(::GetInteger(NGL_MAX_TEXTURE_SIZE), 0);
}

// The host context stays desktop OpenGL throughout; only the API and version in the descriptor
// change. Emulation is chosen for ES 3.0, since ES gained program interface queries in 3.1. The
// desktop 3.0 row shows that a low version alone does not select it.
TEST_F(GlInstanceTest, OpenGLES30TakesTheEmulatedProgramInterfaceQueries)
{
    struct Case
    {
        int32_t api, major, minor;
        bool emulated;
    };
    const Case cases[] = {
        {NGL_OPENGL_ES, 3, 0, true},
        {NGL_OPENGL_ES, 3, 1, false},
        {NGL_OPENGL, 4, 5, false},
        {NGL_OPENGL, 3, 0, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(::CreateContext(GlDescriptor(false, c.api, c.major, c.minor)));
        const OGL4::OGL_entry_points& gl = OGL4::EntryPoints();
        // Comparing the table entry with the address of the emulation tells which one is
        // installed. The three queries have to switch together, as a mix would combine answers
        // from two sources.
        const bool emulated = gl.glGetProgramInterfaceiv == &OGL4::EmulatedGetProgramInterfaceiv;
        EXPECT_EQ(emulated, c.emulated) << c.api << " " << c.major << "." << c.minor;
        EXPECT_EQ(gl.glGetProgramResourceName == &OGL4::EmulatedGetProgramResourceName, c.emulated);
        EXPECT_EQ(gl.glGetProgramResourceiv == &OGL4::EmulatedGetProgramResourceiv, c.emulated);
        // These entries are filled in every case, even for ES 3.0, which has no compute shaders of
        // its own.
        EXPECT_NE(gl.glDispatchCompute, nullptr);
        EXPECT_NE(gl.glObjectLabel, nullptr);
        EXPECT_EQ(::GetInteger(NGL_API), c.api);
        // Desktop and ES differ in the API-based flags.
        const bool desktop = c.api == NGL_OPENGL;
        EXPECT_EQ(::GetInteger(NGL_TESSELLATION), desktop ? 1 : 0);
        EXPECT_EQ(::GetInteger(NGL_TEXTURE_COMPRESSION_DXT), desktop ? 1 : 0);
        // The reverse of DXT: reported for ES and not for desktop, although the desktop driver
        // accepts ETC2 uploads.
        EXPECT_EQ(::GetInteger(NGL_TEXTURE_COMPRESSION_ETC2), desktop ? 0 : 1);
        ::DestroyContext();
    }
}

// An adapter handing over host-owned textures that stand for the screen.
class TestAdapter : public NGL_gl_adapter_interface
{
public:
    explicit TestAdapter(std::vector<uint32_t> textures, uint32_t current = 0)
        : m_textures(std::move(textures)), m_current(current)
    {
    }
    // Replaces whatever the caller's list held.
    void GetDefaultTextures(std::vector<uint32_t>& textures) override { textures = m_textures; }
    // An index into the list of textures, not a texture name: the test below passes 2 to select
    // the third entry.
    uint32_t CurrentDefaultTexture() override { return m_current; }

private:
    std::vector<uint32_t> m_textures;
    uint32_t m_current;
};

TEST_F(GlInstanceTest, AdapterTexturesBecomeTheDefaultFramebuffers)
{
    GLuint textures[2] = {};
    glGenTextures(2, textures);
    for (GLuint texture : textures) {
        glBindTexture(GL_TEXTURE_2D, texture);
        // Width and height differ so that swapping them would be noticed, and both differ from the
        // 64x64 of the descriptor.
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 8, 4);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    // The list has a zero in the middle and the current index is 2, so textures[1] becomes the
    // screen.
    TestAdapter adapter({textures[0], 0, textures[1]}, 2);
    NGL_context_descriptor descriptor = GlDescriptor(false);
    descriptor.m_handles = {&adapter};
    ASSERT_TRUE(::CreateContext(descriptor));
    OGL4::OGL_instance& instance = *OGL4::Instance();
    ASSERT_EQ(instance.m_default_framebuffers.size(), 3u);
    // A zero texture keeps its place as framebuffer 0, so the framebuffers stay in step with the
    // adapter's indices.
    EXPECT_EQ(instance.m_default_framebuffers[1], 0u);
    EXPECT_EQ(instance.m_current_default_framebuffer, instance.m_default_framebuffers[2]);
    // Creation leaves the current default framebuffer bound, which the attachment query and the
    // clear below rely on.
    EXPECT_EQ(static_cast<GLuint>(DriverInteger(GL_FRAMEBUFFER_BINDING)), instance.m_current_default_framebuffer);
    GLint attached = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &attached);
    EXPECT_EQ(static_cast<GLuint>(attached), textures[1]);

    // The screen is read from the adapter's texture.
    glViewport(0, 0, 8, 4);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    // Texture id 0 stands for the screen. Its size comes from the attached texture, 8 by 4, and
    // not from the descriptor.
    ASSERT_TRUE(::GetTextureContent(0, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_COLOR_ATTACHMENT, &width, &height, &pixels));
    EXPECT_EQ(width, 8u);
    EXPECT_EQ(height, 4u);
    // Four bytes for each of 32 pixels make 128. The clear to opaque green then reads back as 0,
    // 255, 0, 255.
    ASSERT_EQ(pixels.size(), 8u * 4u * 4u);
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<uint8_t>{0, 255, 0, 255}));

    // Copied out first, because DestroyContext ends the life of the instance that the reference
    // names.
    const GLuint framebuffer = instance.m_current_default_framebuffer;
    ::DestroyContext();
    EXPECT_FALSE(glIsFramebuffer(framebuffer));
    // The back end deletes the framebuffers it made around these textures, but the textures belong
    // to the host, so the test deletes them.
    glDeleteTextures(2, textures);
    glGetError();  // the format queries on a framebuffer object name the window's attachments
}

TEST_F(GlInstanceTest, AdapterWithoutTexturesKeepsTheWindowFramebuffer)
{
    TestAdapter adapter({});
    NGL_context_descriptor descriptor = GlDescriptor(false);
    descriptor.m_handles = {&adapter};
    ASSERT_TRUE(::CreateContext(descriptor));
    // An empty list is reported but is no failure: the back end falls back to framebuffer 0 and
    // reads the formats from the window.
    EXPECT_TRUE(Logged("Zero default texture provided by NGL_gl_adapter_interface!"));
    EXPECT_TRUE(OGL4::Instance()->m_default_framebuffers.empty());
    EXPECT_EQ(OGL4::Instance()->m_current_default_framebuffer, 0u);
    EXPECT_EQ(::GetInteger(NGL_SYSTEM_COLOR_FORMAT), 8888);
}

TEST_F(GlInstanceTest, InitialisationSetsTheFixedStateAndTextureZero)
{
    ASSERT_TRUE(::CreateContext(GlDescriptor()));
    OGL4::OGL_instance& instance = *OGL4::Instance();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_CUBE_MAP_SEAMLESS));
    EXPECT_TRUE(glIsEnabled(GL_PROGRAM_POINT_SIZE));
    // An alignment of 1 means rows are tightly packed. With the OpenGL default of 4, a row of 3
    // single-byte pixels would take 4 bytes.
    EXPECT_EQ(DriverInteger(GL_UNPACK_ALIGNMENT), 1);
    EXPECT_EQ(DriverInteger(GL_PACK_ALIGNMENT), 1);
    EXPECT_EQ(DriverInteger(GL_FRAGMENT_SHADER_DERIVATIVE_HINT), GL_NICEST);
    // A core profile cannot draw without a bound vertex array, so the back end keeps one bound.
    ASSERT_NE(instance.m_vertex_array, 0u);
    EXPECT_EQ(static_cast<GLuint>(DriverInteger(GL_VERTEX_ARRAY_BINDING)), instance.m_vertex_array);

    // The only record is texture 0, the screen. It takes its size from the descriptor and has
    // OpenGL name 0, as the window has no texture object.
    ASSERT_EQ(instance.m_textures.Size(), 1u);
    const NGL_texture_descriptor& screen = instance.m_textures.Find(0)->m_descriptor;
    EXPECT_EQ(screen.m_format, NGL_NO_FORMAT);
    EXPECT_EQ(screen.m_width, 64u);
    EXPECT_EQ(screen.m_height, 64u);
    EXPECT_EQ(screen.m_clear_value[3], 1.0f);
    EXPECT_EQ(instance.m_textures.Find(0)->m_gl_name, 0u);
}

TEST_F(GlInstanceTest, DestroyContextReleasesEveryObjectOnce)
{
    ASSERT_TRUE(::CreateContext(GlDescriptor()));
    NGL_texture_descriptor descriptor;
    descriptor.m_format = NGL_R8_G8_B8_A8_UNORM;
    descriptor.m_is_renderable = true;
    uint32_t texture = 0, depth = 0, vertices = 0, indices = 0;
    ASSERT_TRUE(::GenTexture(texture, descriptor, nullptr));
    // The descriptor is reused, so the depth buffer keeps the other settings of the colour
    // texture.
    descriptor.m_type = NGL_RENDER_BUFFER;
    descriptor.m_format = NGL_D24_UNORM;
    ASSERT_TRUE(::GenTexture(depth, descriptor, nullptr));
    NGL_vertex_descriptor layout;
    layout.m_stride = 4;
    // Null data reserves storage without filling it, here 4 vertices of 4 bytes.
    ASSERT_TRUE(::GenVertexBuffer(vertices, layout, 4, nullptr));
    ASSERT_TRUE(::GenIndexBuffer(indices, NGL_R16_UINT, 4, nullptr));
    NGL_job_descriptor job;
    job.m_attachments.resize(1);
    job.m_attachments[0].m_texture = static_cast<int32_t>(texture);
    job.m_subpasses.push_back({"pass", {NGL_COLOR_ATTACHMENT}});
    const uint32_t job_id = ::GenJob(job);

    OGL4::OGL_instance& instance = *OGL4::Instance();
    // The OpenGL names are copied while the tables exist, since afterwards no instance is left to
    // look them up in.
    const GLuint names[] = {instance.m_textures.Find(texture)->m_gl_name, instance.m_textures.Find(depth)->m_gl_name,
                            instance.m_vertex_buffers.Find(vertices)->m_gl_name,
                            instance.m_index_buffers.Find(indices)->m_gl_name,
                            instance.m_jobs.Find(job_id)->m_subpasses[0].m_framebuffer, instance.m_vertex_array};
    // These queries are true only for objects that really exist, not for names merely reserved, so
    // the false answers after teardown prove a deletion.
    EXPECT_TRUE(glIsTexture(names[0]));
    EXPECT_TRUE(glIsRenderbuffer(names[1]));
    EXPECT_TRUE(glIsFramebuffer(names[4]));
    ::DestroyContext();
    EXPECT_EQ(OGL4::Instance(), nullptr);
    EXPECT_FALSE(glIsTexture(names[0]));
    EXPECT_FALSE(glIsRenderbuffer(names[1]));
    EXPECT_FALSE(glIsBuffer(names[2]));
    EXPECT_FALSE(glIsBuffer(names[3]));
    EXPECT_FALSE(glIsFramebuffer(names[4]));
    // The shared vertex array belongs to the instance and not to a table, so its release is
    // checked separately.
    EXPECT_FALSE(glIsVertexArray(names[5]));
    // The slot still names the OpenGL function; a second call finds no instance.
    ::DestroyContext();
    EXPECT_EQ(OGL4::Instance(), nullptr);
}

// No back end is created here, so CheckGLError is tested against the bare host context.
TEST_F(GlContextTest, CheckGLErrorNamesTheErrorTheNumberAndTheLocation)
{
    struct Case
    {
        void (*provoke)();
        const char* expected;
    };
    // Each lambda captures nothing, so it converts to a plain function pointer. The last one ends
    // a query that was never begun, which is an invalid operation.
    const Case cases[] = {
        {[] { glEnable(0xFFFF); }, "glGetError: GL_INVALID_ENUM - 997, OGL4::GenTexture"},
        {[] { glLineWidth(-1.0f); }, "glGetError: GL_INVALID_VALUE - 997, OGL4::GenTexture"},
        {[] { glEndQuery(GL_SAMPLES_PASSED); }, "glGetError: GL_INVALID_OPERATION - 997, OGL4::GenTexture"},
    };
    for (const Case& c : cases) {
        LoggedLines().clear();
        // Creating the back end would normally install the log function; without one it is set by
        // hand.
        NGL_log_callback = CaptureLog;
        c.provoke();
        EXPECT_TRUE(OGL4::CheckGLError("OGL4::GenTexture", 997));
        // The whole log is compared, so the check must write exactly one line, with the number
        // before the location although the call takes them the other way round.
        EXPECT_EQ(LoggedLines(), std::vector<std::string>{c.expected});
    }
    // The previous call consumed the error, so the same check now finds none.
    EXPECT_FALSE(OGL4::CheckGLError("OGL4::GenTexture", 997));
}

// Needs no context, as the functions only map constants to text.
TEST(GlDebugNames, SourceTypeAndSeverityNames)
{
    EXPECT_STREQ(OGL4::DebugSourceName(GL_DEBUG_SOURCE_API), "API");
    EXPECT_STREQ(OGL4::DebugSourceName(GL_DEBUG_SOURCE_WINDOW_SYSTEM), "WINDOW_SYSTEM");
    EXPECT_STREQ(OGL4::DebugSourceName(GL_DEBUG_SOURCE_SHADER_COMPILER), "SHADER_COMPILER");
    EXPECT_STREQ(OGL4::DebugSourceName(GL_DEBUG_SOURCE_THIRD_PARTY), "THIRD_PARTY");
    EXPECT_STREQ(OGL4::DebugSourceName(GL_DEBUG_SOURCE_APPLICATION), "APPLICATION");
    EXPECT_STREQ(OGL4::DebugSourceName(GL_DEBUG_SOURCE_OTHER), "OTHER");
    // Zero is no debug source, so it shows the fallback name.
    EXPECT_STREQ(OGL4::DebugSourceName(0), "UNDEFINED");
    EXPECT_STREQ(OGL4::DebugTypeName(GL_DEBUG_TYPE_ERROR), "ERROR");
    EXPECT_STREQ(OGL4::DebugTypeName(GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR), "DEPRECATED_BEHAVIOR");
    EXPECT_STREQ(OGL4::DebugTypeName(GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR), "UNDEFINED_BEHAVIOR");
    EXPECT_STREQ(OGL4::DebugTypeName(GL_DEBUG_TYPE_PORTABILITY), "PORTABILITY");
    EXPECT_STREQ(OGL4::DebugTypeName(GL_DEBUG_TYPE_PERFORMANCE), "PERFORMANCE");
    EXPECT_STREQ(OGL4::DebugTypeName(GL_DEBUG_TYPE_OTHER), "OTHER");
    // A valid debug type, yet it gets the fallback name as well.
    EXPECT_STREQ(OGL4::DebugTypeName(GL_DEBUG_TYPE_MARKER), "UNDEFINED");
    EXPECT_STREQ(OGL4::DebugSeverityName(GL_DEBUG_SEVERITY_NOTIFICATION), "NOTIFICATION");
    EXPECT_STREQ(OGL4::DebugSeverityName(GL_DEBUG_SEVERITY_HIGH), "HIGH");
    EXPECT_STREQ(OGL4::DebugSeverityName(GL_DEBUG_SEVERITY_MEDIUM), "MEDIUM");
    EXPECT_STREQ(OGL4::DebugSeverityName(GL_DEBUG_SEVERITY_LOW), "LOW");
    EXPECT_STREQ(OGL4::DebugSeverityName(0), "UNDEFINED");
}

}  // namespace
