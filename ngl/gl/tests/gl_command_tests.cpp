// Commands on llvmpipe: frames read back pixel by pixel (depth to the far plane, culling,
// blending, the screen clear colour, instanced and indirect draws and dispatches), the state
// diff counted through the GL entry points, custom actions and the logs for misuse.
#include "gl_commands.h"
#include "gl_frame_fixture.h"

#include <epoxy/glx.h>

#include <functional>
#include <map>

namespace {

// Counts the state-setting GL calls by name: each wrapper replaces libepoxy's pointer, calls the
// driver and puts itself back when libepoxy's resolver overwrote it on the first call.
std::map<std::string, int>& StateCalls()
{
    // One map shared by all wrappers that count into it, and it outlives each test. Looking a name
    // up with [] adds it with count 0, which matters when the whole map is compared: an added zero
    // entry makes it unequal to an empty map.
    static std::map<std::string, int> calls;
    return calls;
}

// The vertex-input and uniform calls, counted apart from the state calls.
std::map<std::string, int>& InputCalls()
{
    static std::map<std::string, int> calls;
    return calls;
}

// The parameter and argument lists come in parentheses so that their commas don't split them into
// further macro arguments. The driver pointer stays null until NGL_INSTALL_COUNTER sets it; the
// wrapper is reachable only from then on, since the same macro puts it into libepoxy's pointer.
#define NGL_COUNTED_GL_IN(calls, name, parameters, arguments)                \
    decltype(epoxy_##name) g_driver_##name = nullptr;                        \
    void EPOXY_CALLSPEC Counted_##name parameters                            \
    {                                                                        \
        ++calls()[#name];                                                    \
        g_driver_##name arguments;                                           \
        if (epoxy_##name != Counted_##name) {                                \
            g_driver_##name = epoxy_##name;                                  \
            epoxy_##name = Counted_##name;                                   \
        }                                                                    \
    }

// Each function wrapped here also needs its entry in NGL_COUNTED_LIST, or its wrapper is never
// installed. GL calls outside the list go uncounted, so an empty map speaks only for the listed
// ones.
NGL_COUNTED_GL_IN(StateCalls, glEnable, (GLenum cap), (cap))
NGL_COUNTED_GL_IN(StateCalls, glDisable, (GLenum cap), (cap))
NGL_COUNTED_GL_IN(StateCalls, glDepthFunc, (GLenum func), (func))
NGL_COUNTED_GL_IN(StateCalls, glDepthMask, (GLboolean flag), (flag))
NGL_COUNTED_GL_IN(StateCalls, glDepthRangef, (GLfloat n, GLfloat f), (n, f))
NGL_COUNTED_GL_IN(StateCalls, glBlendFunc, (GLenum s, GLenum d), (s, d))
NGL_COUNTED_GL_IN(StateCalls, glBlendFuncSeparate, (GLenum a, GLenum b, GLenum c, GLenum d), (a, b, c, d))
NGL_COUNTED_GL_IN(StateCalls, glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))
NGL_COUNTED_GL_IN(StateCalls, glCullFace, (GLenum mode), (mode))
NGL_COUNTED_GL_IN(StateCalls, glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
NGL_COUNTED_GL_IN(StateCalls, glScissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
NGL_COUNTED_GL_IN(StateCalls, glUseProgram, (GLuint program), (program))
NGL_COUNTED_GL_IN(StateCalls, glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units))
NGL_COUNTED_GL_IN(InputCalls, glBindVertexArray, (GLuint array), (array))
NGL_COUNTED_GL_IN(InputCalls, glVertexAttribPointer,
                  (GLuint index, GLint size, GLenum type, GLboolean normalised, GLsizei stride, const void* pointer),
                  (index, size, type, normalised, stride, pointer))
NGL_COUNTED_GL_IN(InputCalls, glUniform4fv, (GLint location, GLsizei count, const GLfloat* value),
                  (location, count, value))
NGL_COUNTED_GL_IN(InputCalls, glUniformMatrix4fv,
                  (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value),
                  (location, count, transpose, value))

// The driver's own entry point, not libepoxy's first-call stub: that stub calls through the
// global pointer again, which by then is the counter, and would recurse.
#define NGL_INSTALL_COUNTER(name)                                                          \
    g_driver_##name = reinterpret_cast<decltype(epoxy_##name)>(                            \
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(#name)));                    \
    epoxy_##name = Counted_##name;
#define NGL_REMOVE_COUNTER(name) epoxy_##name = g_driver_##name;
#define NGL_COUNTED_LIST(X)                                                                                    \
    X(glEnable) X(glDisable) X(glDepthFunc) X(glDepthMask) X(glDepthRangef) X(glBlendFunc) X(glBlendFuncSeparate) \
    X(glColorMask) X(glCullFace) X(glViewport) X(glScissor) X(glUseProgram) X(glPolygonOffset)                 \
    X(glBindVertexArray) X(glVertexAttribPointer) X(glUniform4fv) X(glUniformMatrix4fv)

class GlCommandTest : public GlFrameTest
{
protected:
    // Puts the driver's pointers back before the base class tears down, so neither its GL calls
    // nor later tests run through the counters.
    void TearDown() override
    {
        // Without StartCounting the saved driver pointers may still be null, and restoring them
        // would leave libepoxy with null entry points.
        if (m_counting) {
            NGL_COUNTED_LIST(NGL_REMOVE_COUNTER)
        }
        GlFrameTest::TearDown();
    }

    // Called by a test once its setup is done, so that creating buffers or an earlier frame isn't
    // counted. From here until TearDown every listed call passes through its wrapper.
    void StartCounting()
    {
        NGL_COUNTED_LIST(NGL_INSTALL_COUNTER)
        m_counting = true;
        // The maps are static and may still hold the counts of an earlier test in the same
        // process.
        StateCalls().clear();
        InputCalls().clear();
    }

    bool m_counting = false;
};

// Within one 8-bit level per channel: blended and scaled values are rounded by code the driver
// generates for the host processor, so the last level may differ between processors.
void ExpectNear(const Bytes& actual, const Bytes& expected)
{
    // Guards the indexing below. A failed ASSERT returns from this helper only; the calling test
    // goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1) << "channel " << i;
}

const float kRed[4] = {1, 0, 0, 1};
const float kGreen[4] = {0, 1, 0, 1};
const float kBlue[4] = {0, 0, 1, 1};

// Three draws share one depth buffer within a single job: red at depth 1, green at 0.5, then blue
// at 1 again, which fails against the stored 0.5. Green must therefore survive.
TEST_F(GlCommandTest, FarPlaneDepthFunctionDrawsOnlyWhereNothingIsNearer)
{
    ::Begin(m_job, 0);
    // Function 5 puts everything at depth 1, which passes against the cleared 1.
    ::DepthState(m_job, NGL_DEPTH_TO_FAR, 1);
    DrawColoured(m_job, kRed);
    EXPECT_EQ(Pixel(m_color), (Bytes{255, 0, 0, 255}));
    // Back to 1: the depth range is (0, 1) again, so the triangle lands at 0.5 and wins.
    ::DepthState(m_job, NGL_DEPTH_LESS, 1);
    DrawColoured(m_job, kGreen);
    // Read between the draws, while the state applied for the green one is still in force: the
    // far-plane range of the red draw must be gone.
    GLfloat range[2] = {};
    glGetFloatv(GL_DEPTH_RANGE, range);
    EXPECT_EQ(range[0], 0.0f);
    EXPECT_EQ(range[1], 1.0f);
    // Behind the nearer triangle the far-plane draw leaves nothing.
    ::DepthState(m_job, NGL_DEPTH_TO_FAR, 1);
    DrawColoured(m_job, kBlue);
    ::End(m_job);
    // The target is 4 by 4 pixels, so the whole image is 16 times the same four bytes.
    Bytes expected;
    for (int pixel = 0; pixel < 16; ++pixel)
        expected.insert(expected.end(), {0, 255, 0, 255});
    EXPECT_EQ(Pixels(m_color), expected);
    // The last draw used the far-plane function, so finding (0, 1) here means End restored the
    // range.
    glGetFloatv(GL_DEPTH_RANGE, range);
    EXPECT_EQ(range[0], 0.0f);
    EXPECT_EQ(range[1], 1.0f);
}

TEST_F(GlCommandTest, CullModesKeepOrDropEachWinding)
{
    struct Case
    {
        NGL_cull_mode cull;
        bool mirrored;  // clockwise on screen
        bool drawn;
    };
    // Counter-clockwise triangles count as front faces: culling the back keeps them, culling the
    // front drops them, and mirroring swaps the two results.
    const Case cases[] = {
        {NGL_CULL_BACK, false, true}, {NGL_CULL_BACK, true, false}, {NGL_CULL_FRONT, false, false},
        {NGL_CULL_FRONT, true, true}, {NGL_CULL_NONE, false, true}, {NGL_CULL_NONE, true, true},
    };
    for (const Case& test : cases) {
        ::Begin(m_job, 0);
        // Mirroring in x reverses the winding on screen while the same vertices and indices are
        // used. A culled triangle leaves the blue of the clear.
        DrawColoured(m_job, kRed, test.mirrored ? kMirrorX : kIdentity, test.cull);
        ::End(m_job);
        EXPECT_EQ(Pixel(m_color), test.drawn ? (Bytes{255, 0, 0, 255}) : (Bytes{0, 0, 255, 255}))
            << "cull " << test.cull << (test.mirrored ? " clockwise" : " counter-clockwise");
    }
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(GlCommandTest, BlendModesOverAKnownBackground)
{
    // With source (1, 0, 0, 0.5) over (0, 0, 1, 1), the source-alpha mode gives red 1 * 0.5 = 0.5,
    // blue 1 * 0.5 = 0.5 and alpha 0.5 * 0.5 + 1 * 0.5 = 0.75, stored as about 128, 128 and 191.
    // One plus one takes alpha to 1.5, which is clamped to 255. The last mode keeps red whole,
    // halves blue and gives alpha 0.5 + 0.5 = 1.
    struct Case
    {
        NGL_blend_func func;
        Bytes expected;
    };
    // Half-transparent red over the opaque blue clear colour.
    const Case cases[] = {
        {NGL_BLEND_DISABLED, {255, 0, 0, 128}},
        {NGL_BLEND_ONE_ONE, {255, 0, 255, 255}},
        {NGL_BLEND_SRC_ALPHA, {128, 0, 128, 191}},
        {NGL_BLEND_ONE_INV_SRC_ALPHA, {255, 0, 128, 255}},
    };
    const float red[4] = {1, 0, 0, 0.5f};
    for (const Case& test : cases) {
        ::Begin(m_job, 0);
        ::BlendState(m_job, 0, test.func, 15);
        DrawColoured(m_job, red);
        ::End(m_job);
        SCOPED_TRACE(testing::Message() << "blend " << test.func);
        ExpectNear(Pixel(m_color), test.expected);
    }
    // The last case draws with blending on, so it is End that has to switch it off.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(GlCommandTest, ColourMaskWritesOnlyTheChosenChannels)
{
    ::Begin(m_job, 0);
    ::BlendState(m_job, 0, NGL_BLEND_DISABLED, 5);  // red and blue
    // Alpha 0 and green 1 both differ from the clear colour's 1 and 0, so either would show if it
    // got past the mask. The pixel keeps green 0 and alpha 255 from the clear.
    const float white[4] = {1, 1, 1, 0};
    DrawColoured(m_job, white);
    ::End(m_job);
    EXPECT_EQ(Pixel(m_color), (Bytes{255, 0, 255, 255}));
    // The mask also limits glClear, so one left at red and blue would spoil later clears. End must
    // open all four channels again.
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);
}

TEST_F(GlCommandTest, ClearColourActionTurnsTheNextScreenClearGreen)
{
    const uint32_t screen = ::GenJob(Job({Attachment(0)}, {{"screen", {NGL_COLOR_ATTACHMENT}}}));
    // Points into the live texture record, so the test's own writes reach the next Begin, and what
    // a custom action stores can be read back through it.
    float* clear = Instance().m_textures.Find(0)->m_descriptor.m_clear_value;
    std::fill_n(clear, 3, 0.0f);
    clear[3] = 1.0f;
    ::Begin(screen, 0);
    ::End(screen);
    // Black first, which shows that Begin clears with the value in the record; the green further
    // down then has to come from action 201.
    EXPECT_EQ(Pixel(0), (Bytes{0, 0, 0, 255}));
    ::CustomAction(0, 201);
    // The action only changes the stored value; the screen turns green at the Begin that follows.
    EXPECT_EQ(std::vector<float>(clear, clear + 4), (std::vector<float>{0, 1, 0, 1}));
    ::Begin(screen, 0);
    ::End(screen);
    EXPECT_EQ(Pixel(0), (Bytes{0, 255, 0, 255}));
    ::CustomAction(0, 200);
    EXPECT_EQ(std::vector<float>(clear, clear + 4), (std::vector<float>{1, 0, 0, 1}));
    ::CustomAction(0, 202);
    EXPECT_EQ(std::vector<float>(clear, clear + 4), (std::vector<float>{0, 0, 1, 1}));
}

TEST_F(GlCommandTest, CustomActionsOnGlState)
{
    // 300/301 switch wireframe on and off.
    GLint mode[2] = {};
    ::CustomAction(0, 300);
    // GL may return a front and a back mode for this query, hence the array of two.
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_LINE);
    ::CustomAction(0, 301);
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_FILL);

    // 102 fills the mip chain from level 0.
    NGL_texture_descriptor descriptor;
    descriptor.m_name = "mips";
    descriptor.m_format = NGL_R8_G8_B8_A8_UNORM;
    descriptor.m_width = 2;
    descriptor.m_height = 2;
    descriptor.m_num_levels = 2;
    // Level 0 is 2 * 2 * 4 = 16 bytes and level 1 is 1 * 1 * 4 = 4 bytes. Level 1 starts as 0, so
    // the 200 expected there can only come from averaging the four texels of level 0.
    std::vector<Bytes> levels = {Bytes(16, 200), Bytes(4, 0)};
    uint32_t texture = 0;
    ASSERT_TRUE(::GenTexture(texture, descriptor, &levels));
    ::CustomAction(texture, 102);
    Bytes top(4);
    glGetTextureImage(Instance().m_textures.Find(texture)->m_gl_name, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4, top.data());
    EXPECT_EQ(top, Bytes(4, 200));

    // 100 unbinds the program; -2, 101 and unknown codes leave the state alone.
    ::Begin(m_job, 0);
    DrawColoured(m_job, kRed);
    ::CustomAction(0, 100);
    // Starts at -1 so that a query that wrote nothing can't pass for program 0.
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
    // These run while the job is still open and after its draw, so the red pixel checked after End
    // shows that none of them disturbed the finished drawing.
    for (int32_t action : {-2, -1, 101, 7})
        ::CustomAction(0, action);
    ::End(m_job);
    EXPECT_EQ(Pixel(m_color), (Bytes{255, 0, 0, 255}));
}

TEST_F(GlCommandTest, LineWidthIsSetAtOnce)
{
    ::LineWidth(m_job, 1.0f);
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 1.0f);
}

TEST_F(GlCommandTest, InstancedAndIndirectDrawsUseTheirCounts)
{
    // One pointer per uniform, in the order the renderer expects them; the colour is the second.
    const void* values[] = {kIdentity, kRed, kOnes};
    ::Begin(m_job, 0);
    ::DrawInstanced(m_job, NGL_TRIANGLES, kColouredTriangle, 1, &m_triangle, m_indices, NGL_CULL_NONE, values, 0);
    ::End(m_job);
    // No instances means no pixels, so only the blue clear is left.
    EXPECT_EQ(Pixel(m_color), (Bytes{0, 0, 255, 255}));
    ::Begin(m_job, 0);
    ::DrawInstanced(m_job, NGL_TRIANGLES, kColouredTriangle, 1, &m_triangle, m_indices, NGL_CULL_NONE, values, 2);
    ::End(m_job);
    EXPECT_EQ(Pixel(m_color), (Bytes{255, 0, 0, 255}));

    // Two commands: no instances at offset 0, one instance at offset 20.
    const uint32_t commands[] = {3, 0, 0, 0, 0, 3, 1, 0, 0, 0};
    const uint32_t arguments = Buffer({}, 20, commands, 2);
    const void* green[] = {kIdentity, kGreen, kOnes};
    ::Begin(m_job, 0);
    ::DrawIndirect(m_job, NGL_TRIANGLES, kColouredTriangle, 1, &m_triangle, m_indices, NGL_CULL_NONE, green, arguments, 0);
    ::End(m_job);
    EXPECT_EQ(Pixel(m_color), (Bytes{0, 0, 255, 255}));
    ::Begin(m_job, 0);
    ::DrawIndirect(m_job, NGL_TRIANGLES, kColouredTriangle, 1, &m_triangle, m_indices, NGL_CULL_NONE, green, arguments, 20);
    ::End(m_job);
    // Green appears only if the byte offset reached GL; the command at offset 0 has no instances
    // and would leave blue.
    EXPECT_EQ(Pixel(m_color), (Bytes{0, 255, 0, 255}));
    // The indirect buffer must not stay bound once the job has ended.
    GLint bound = -1;
    glGetIntegerv(GL_DRAW_INDIRECT_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(GlCommandTest, IndirectDispatchTakesTheGroupCountsAtTheOffset)
{
    // Four elements of 4 bytes with unordered access, which the shader writes and the test reads
    // back.
    const uint32_t output = Buffer({}, 4, nullptr, 4, true);
    NGL_texture_descriptor image;
    image.m_name = "image";
    image.m_format = NGL_R8_G8_B8_A8_UNORM;
    image.m_width = 4;
    image.m_unordered_access = true;
    uint32_t target = 0;
    ASSERT_TRUE(::GenTexture(target, image, nullptr));
    // Two sets of three group counts, 12 bytes each. Offset 12 selects (1, 1, 1); the zeros at
    // offset 0 would run no group at all.
    const uint32_t groups[] = {0, 0, 0, 1, 1, 1};
    const uint32_t arguments = Buffer({}, 12, groups, 2);
    const uint32_t scale = 3;
    // Buffer and texture are passed as pointers to their ids, next to a pointer to the plain
    // number, so these variables have to live until the dispatches are done.
    const void* values[] = {&output, &target, &scale};
    ::Begin(m_compute, 0);
    EXPECT_TRUE(::DispatchIndirect(m_compute, kStorageAndImage, 9, 9, 9, values, arguments, 12));
    // The same call with 99 in place of the renderer must be turned down and report false.
    EXPECT_FALSE(::DispatchIndirect(m_compute, 99, 1, 1, 1, values, arguments, 12));
    ::End(m_compute);
    Bytes bytes;
    ASSERT_TRUE(::GetVertexBufferContent(output, NGL_COMPUTE_SHADER_UNORDERED_ACCESS, &bytes));
    std::vector<uint32_t> results(4);
    // Copies the 16 raw bytes into four words, which avoids reading the byte vector through a
    // pointer of another type.
    std::memcpy(results.data(), bytes.data(), 16);
    // Element i holds i times the scale of 3.
    EXPECT_EQ(results, (std::vector<uint32_t>{0, 3, 6, 9}));
    GLint bound = -1;
    glGetIntegerv(GL_DISPATCH_INDIRECT_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(GlCommandTest, StateDiffMakesOnlyTheCallsOfChangedSettings)
{
    StartCounting();
    ::Begin(m_job, 0);
    ::DepthState(m_job, NGL_DEPTH_LESS, 1);
    DrawColoured(m_job, kRed);
    // The first draw after Begin has no applied state to compare with, so it sets everything. Only
    // a lower bound is checked, not an exact number of calls.
    EXPECT_GT(StateCalls()["glUseProgram"], 0);
    EXPECT_GT(StateCalls()["glViewport"], 0);

    // Also removes the entries that the lookups above may have added; the next checks compare the
    // whole map.
    StateCalls().clear();
    DrawColoured(m_job, kRed);
    // Nothing changed since the previous draw, so not one of the counted state calls may be made.
    EXPECT_EQ(StateCalls(), (std::map<std::string, int>{}));

    // A new depth function: its compare call and the depth test it needs, nothing else.
    ::DepthState(m_job, NGL_DEPTH_LEQUAL, 1);
    DrawColoured(m_job, kGreen);
    EXPECT_EQ(StateCalls(), (std::map<std::string, int>{{"glDepthFunc", 1}, {"glEnable", 1}}));
    StateCalls().clear();
    ::DepthState(m_job, NGL_DEPTH_LEQUAL, 0);
    DrawColoured(m_job, kGreen);
    // Only the last argument went from 1 to 0, so the depth write mask is the single call.
    EXPECT_EQ(StateCalls(), (std::map<std::string, int>{{"glDepthMask", 1}}));
    ::End(m_job);
    // Green lies at the same depth as the red triangle. It shows because LEQUAL accepts equal
    // depths; under LESS the red would have stayed.
    EXPECT_EQ(Pixel(m_color), (Bytes{0, 255, 0, 255}));

    // The next Begin forgets the applied state: the first draw applies everything again.
    StateCalls().clear();
    ::Begin(m_job, 0);
    DrawColoured(m_job, kRed);
    ::End(m_job);
    EXPECT_GT(StateCalls()["glUseProgram"], 0);
    EXPECT_GT(StateCalls()["glDepthFunc"], 1);  // the draw's, then End's reset
}

TEST_F(GlCommandTest, DrawsBindTheBuffersVertexArrayAndSendOnlyChangedUniforms)
{
    // The corners (-1, -1), (3, -1) and (-1, 3) make one triangle that covers the whole view: its
    // long edge, x + y = 2, passes through the corner (1, 1). Created before StartCounting, so its
    // setup isn't counted.
    const float other_triangle[] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
    const uint32_t other = Buffer({{"position", NGL_R32_G32_B32_FLOAT, 0}}, 12, other_triangle, 3);
    StartCounting();
    ::Begin(m_job, 0);
    DrawColoured(m_job, kRed);
    EXPECT_EQ(InputCalls()["glBindVertexArray"], 1);
    // A vertex array is filled in at the first draw that uses the buffer, one pointer call for its
    // single attribute.
    EXPECT_EQ(InputCalls()["glVertexAttribPointer"], 1);

    struct Step
    {
        const char* name;
        const float* color;
        const float* matrix;
        uint32_t vertices;
        std::map<std::string, int> calls;
    };
    // The order matters: each step is judged against what the one before it left bound and sent.
    // The second buffer needs its attribute pointer set on first use, while going back to the
    // first only binds its array.
    const Step steps[] = {
        {"the same draw again", kRed, kIdentity, m_triangle, {}},
        {"a new colour", kGreen, kIdentity, m_triangle, {{"glUniform4fv", 1}}},
        {"another vertex buffer", kGreen, kIdentity, other, {{"glBindVertexArray", 1}, {"glVertexAttribPointer", 1}}},
        {"the first buffer's array again", kGreen, kIdentity, m_triangle, {{"glBindVertexArray", 1}}},
        {"another colour", kBlue, kIdentity, m_triangle, {{"glUniform4fv", 1}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Cleared before each draw so that the map holds the calls of this step alone.
        InputCalls().clear();
        DrawColoured(m_job, step.color, step.matrix, NGL_CULL_NONE, step.vertices);
        EXPECT_EQ(InputCalls(), step.calls);
    }
    ::End(m_job);
    EXPECT_EQ(Pixel(m_color), (Bytes{0, 0, 255, 255}));

    // The next job's first draw binds the array again, and the matrix (sent when the renderer is
    // selected) only when it changed since it was last sent.
    InputCalls().clear();
    ::Begin(m_job, 0);
    DrawColoured(m_job, kBlue);
    ::End(m_job);
    // Blue was the last colour sent, so even in a new job it isn't sent again: uniform values are
    // remembered across Begin, unlike the applied state.
    EXPECT_EQ(InputCalls(), (std::map<std::string, int>{{"glBindVertexArray", 2}}));  // the draw's, then End's
    InputCalls().clear();
    ::Begin(m_job, 0);
    DrawColoured(m_job, kBlue, kMirrorX);
    ::End(m_job);
    EXPECT_EQ(InputCalls(), (std::map<std::string, int>{{"glBindVertexArray", 2}, {"glUniformMatrix4fv", 1}}));
    EXPECT_EQ(Pixel(m_color), (Bytes{0, 0, 255, 255}));
}

TEST_F(GlCommandTest, RebuiltVertexBufferIsDrawnWithItsNewLayout)
{
    ::Begin(m_job, 0);
    DrawColoured(m_job, kRed);
    ::End(m_job);
    // The same id rebuilt: the position moves behind a padding word in a 16-byte vertex.
    const float padded[] = {9, -1, -1, 0, 9, 3, -1, 0, 9, -1, 3, 0};
    NGL_vertex_descriptor layout;
    layout.m_attribs = {{"position", NGL_R32_G32_B32_FLOAT, 4}};
    layout.m_stride = 16;
    // Done between two jobs, after the buffer was already drawn once, so a vertex array for the
    // old layout exists at this point.
    ASSERT_TRUE(::GenVertexBuffer(m_triangle, layout, 3, padded));
    StartCounting();
    ::Begin(m_job, 0);
    DrawColoured(m_job, kGreen);
    ::End(m_job);
    // A kept array would need no pointer call. The one call shows that the rebuild made the next
    // draw describe the attribute anew.
    EXPECT_EQ(InputCalls()["glVertexAttribPointer"], 1);
    const Bytes pixels = Pixels(m_color);
    // 16 pixels of 4 bytes. The loop below forms iterators up to begin + 64, so a shorter image
    // has to stop the test here.
    ASSERT_EQ(pixels.size(), 64u);
    for (size_t pixel = 0; pixel < 16; ++pixel)
        EXPECT_EQ(Bytes(pixels.begin() + 4 * pixel, pixels.begin() + 4 * pixel + 4), (Bytes{0, 255, 0, 255})) << pixel;
}

TEST_F(GlCommandTest, MisuseIsLoggedAndCarriedOut)
{
    // Each case pairs an action with the line it must log. The actions are stored as lambdas and
    // run later, in the loop, so that each starts from a cleared log.
    struct Case
    {
        const char* what;
        std::function<void()> act;
        std::string logged;
    };
    const Case cases[] = {
        {"Begin twice", [this] { ::Begin(m_job, 0); ::Begin(m_job, 0); ::End(m_job); },
         "Error: job (main) has already started!"},
        {"End without Begin", [this] { ::End(m_job); }, "Error: job (main) hasn't started!"},
        {"draw without Begin", [this] { DrawColoured(m_job, kRed); },
         "Error: job (main) hasn't started!"},
        {"unknown primitive",
         [this] {
             const void* values[] = {kIdentity, kRed, kOnes};
             ::Begin(m_job, 0);
             ::Draw(m_job, static_cast<NGL_primitive>(9), kColouredTriangle, 1, &m_triangle, m_indices,
                    NGL_CULL_NONE, values);
             ::End(m_job);
         },
         "unknown primitive type\n"},
        {"null uniform value",
         [this] {
             // The null stands in the colour's place, which is why the expected line names color.
             const void* values[] = {kIdentity, nullptr, kOnes};
             ::Begin(m_job, 0);
             ::Draw(m_job, NGL_TRIANGLES, kColouredTriangle, 1, &m_triangle, m_indices, NGL_CULL_NONE, values);
             ::End(m_job);
         },
         "not set uniform: color in main\n"},
    };
    for (const Case& test : cases) {
        // Two of the cases expect the same text, so a line left by the earlier one would let the
        // later one pass without logging anything.
        LoggedLines().clear();
        ::DeleteRenderers(m_job);
        test.act();
        EXPECT_TRUE(Logged(test.logged)) << test.what;
    }
    // Carried out: the draw without Begin still drew.
    EXPECT_FALSE(JobRecord(m_job).m_is_started);
}

}  // namespace
