// The emulated program-interface queries of OpenGL ES 3.0 against the driver's own answers on
// the desktop context, and reflection through the ES 3.0 table.
#include "gl_fixture.h"
#include "gl_entry_points.h"
#include "gl_program_interface.h"
#include "gl_renderers.h"
#include "gl_shader_library.h"

namespace {

// Compiles the named files, links them and returns the program, which the caller has to delete or
// leave to the end of its context. The link status is not examined here, so a caller that needs a
// working program asks for GL_LINK_STATUS itself.
GLuint Program(std::vector<std::pair<GLenum, std::string>> stages)
{
    const GLuint program = glCreateProgram();
    std::vector<GLuint> shaders;
    for (const auto& [stage, file] : stages) {
        shaders.push_back(OGL4::CompileShader(stage, ShaderText(file), file));
        glAttachShader(program, shaders.back());
    }
    // Linking comes before the shaders are deleted. GL only flags an attached shader for deletion,
    // so these go away together with the program.
    glLinkProgram(program);
    for (GLuint shader : shaders)
        glDeleteShader(shader);
    return program;
}

// One row of the table below: a label for the failure trace, and the stages as pairs of shader
// type and source file.
struct Programs
{
    const char* name;
    std::vector<std::pair<GLenum, std::string>> stages;
};

// The tests further down pick the copy-uniforms program as kPrograms[2], so new rows belong at the
// end.
const Programs kPrograms[] = {
    {"coloured triangle", {{GL_VERTEX_SHADER, "coloured_triangle.vert"}, {GL_FRAGMENT_SHADER, "coloured_triangle.frag"}}},
    {"textured quad", {{GL_VERTEX_SHADER, "textured_quad.vert"}, {GL_FRAGMENT_SHADER, "textured_quad.frag"}}},
    {"copy uniforms", {{GL_COMPUTE_SHADER, "copy_uniforms.comp"}}},
    {"units", {{GL_COMPUTE_SHADER, "units.comp"}}},
};

using GlProgramInterfaceTest = GlBackendTest;

TEST_F(GlProgramInterfaceTest, UniformsAnswerAsTheDriver)
{
    for (const Programs& p : kPrograms) {
        SCOPED_TRACE(p.name);
        const GLuint program = Program(p.stages);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        // Checked first because an unlinked program has no active uniforms to compare. The ASSERT
        // ends the whole test, not just this program's turn.
        ASSERT_TRUE(linked);
        // GL_MAX_NAME_LENGTH counts the terminating null, so the emulation has to count it too: a
        // longest name of five characters gives 6.
        for (GLenum property : {GL_ACTIVE_RESOURCES, GL_MAX_NAME_LENGTH}) {
            GLint driver = -1, emulated = -1;
            glGetProgramInterfaceiv(program, GL_UNIFORM, property, &driver);
            OGL4::EmulatedGetProgramInterfaceiv(program, GL_UNIFORM, property, &emulated);
            EXPECT_EQ(emulated, driver) << std::hex << property;
        }
        GLint count = 0;
        glGetProgramInterfaceiv(program, GL_UNIFORM, GL_ACTIVE_RESOURCES, &count);
        // Without at least one uniform the loop below would compare nothing and still pass.
        ASSERT_GT(count, 0);
        // Several of these have a special answer that the emulation must reproduce. GL gives -1 as
        // the block index and offset of a uniform outside any block, and -1 as the location of a
        // uniform inside one.
        const GLenum properties[] = {GL_NAME_LENGTH, GL_TYPE,        GL_ARRAY_SIZE,   GL_OFFSET,    GL_BLOCK_INDEX,
                                     GL_ARRAY_STRIDE, GL_MATRIX_STRIDE, GL_IS_ROW_MAJOR, GL_LOCATION};
        constexpr GLsizei kCount = static_cast<GLsizei>(std::size(properties));
        // Both sides are asked with the same index, so the emulation must also enumerate the
        // uniforms in the driver's order, not merely find the same set.
        for (GLuint index = 0; index < static_cast<GLuint>(count); ++index) {
            char driver_name[256] = {}, emulated_name[256] = {};
            GLsizei driver_length = 0, emulated_length = 0;
            glGetProgramResourceName(program, GL_UNIFORM, index, sizeof driver_name, &driver_length, driver_name);
            OGL4::EmulatedGetProgramResourceName(program, GL_UNIFORM, index, sizeof emulated_name, &emulated_length,
                                                 emulated_name);
            EXPECT_STREQ(emulated_name, driver_name);
            // The returned length leaves out the terminating null, whereas the GL_NAME_LENGTH
            // property includes it. For a name such as "color" these are 5 and 6, and both are
            // compared in this loop.
            EXPECT_EQ(emulated_length, driver_length);
            GLint driver[kCount] = {}, emulated[kCount] = {};
            // The buffer size equals the number of properties because each of these yields one
            // value, so position k in the output belongs to properties[k].
            glGetProgramResourceiv(program, GL_UNIFORM, index, kCount, properties, kCount, nullptr, driver);
            OGL4::EmulatedGetProgramResourceiv(program, GL_UNIFORM, index, kCount, properties, kCount, nullptr, emulated);
            for (GLsizei k = 0; k < kCount; ++k)
                EXPECT_EQ(emulated[k], driver[k]) << driver_name << " property " << std::hex << properties[k];
        }
        glDeleteProgram(program);
    }
}

TEST_F(GlProgramInterfaceTest, UniformBlocksAnswerAsTheDriverAndStorageBlocksAreAbsent)
{
    // This program has one uniform block, Block, and also storage blocks, which makes the zero
    // answers for storage blocks further down meaningful.
    const GLuint program = Program(kPrograms[2].stages);
    // The emulated count starts at -1, so a call that writes nothing cannot pass for the right
    // answer of 1.
    GLint driver_count = 0, emulated_count = -1;
    glGetProgramInterfaceiv(program, GL_UNIFORM_BLOCK, GL_ACTIVE_RESOURCES, &driver_count);
    OGL4::EmulatedGetProgramInterfaceiv(program, GL_UNIFORM_BLOCK, GL_ACTIVE_RESOURCES, &emulated_count);
    ASSERT_EQ(driver_count, 1);
    EXPECT_EQ(emulated_count, 1);
    GLint driver_max = 0, emulated_max = 0;
    glGetProgramInterfaceiv(program, GL_UNIFORM_BLOCK, GL_MAX_NAME_LENGTH, &driver_max);
    OGL4::EmulatedGetProgramInterfaceiv(program, GL_UNIFORM_BLOCK, GL_MAX_NAME_LENGTH, &emulated_max);
    EXPECT_EQ(emulated_max, driver_max);

    char driver_name[64] = {}, emulated_name[64] = {};
    // The length pointer may be null in GL, and the emulated call is held to the same rule on the
    // next line.
    glGetProgramResourceName(program, GL_UNIFORM_BLOCK, 0, sizeof driver_name, nullptr, driver_name);
    OGL4::EmulatedGetProgramResourceName(program, GL_UNIFORM_BLOCK, 0, sizeof emulated_name, nullptr, emulated_name);
    EXPECT_STREQ(emulated_name, "Block");
    EXPECT_STREQ(emulated_name, driver_name);
    // GL_ACTIVE_VARIABLES writes one value per block member and stands last for that reason. With
    // a single member the five properties fill exactly five integers; a second member would need
    // larger arrays.
    const GLenum properties[] = {GL_NAME_LENGTH, GL_BUFFER_BINDING, GL_BUFFER_DATA_SIZE, GL_NUM_ACTIVE_VARIABLES,
                                 GL_ACTIVE_VARIABLES};
    GLint driver[5] = {}, emulated[5] = {};
    glGetProgramResourceiv(program, GL_UNIFORM_BLOCK, 0, 5, properties, 5, nullptr, driver);
    OGL4::EmulatedGetProgramResourceiv(program, GL_UNIFORM_BLOCK, 0, 5, properties, 5, nullptr, emulated);
    EXPECT_EQ(std::vector<GLint>(emulated, emulated + 5), std::vector<GLint>(driver, driver + 5));
    EXPECT_EQ(emulated[1], 3);  // binding = 3
    EXPECT_EQ(emulated[3], 1);  // one member

    // The member's name through the uniform interface, at the index the block lists.
    char member[64] = {};
    // emulated[4] is the value of GL_ACTIVE_VARIABLES, an index into the uniform interface and not
    // a location. Looking its name up shows that the two emulated interfaces agree on numbering.
    OGL4::EmulatedGetProgramResourceName(program, GL_UNIFORM, static_cast<GLuint>(emulated[4]), sizeof member, nullptr, member);
    EXPECT_STREQ(member, "block_value");

    // ES 3.0 has neither interface, so the emulation answers 0 even though the driver could list
    // this program's storage blocks. Starting from -1 shows that the zero was really written.
    for (GLenum program_interface : {GL_SHADER_STORAGE_BLOCK, GL_ATOMIC_COUNTER_BUFFER}) {
        GLint resources = -1;
        OGL4::EmulatedGetProgramInterfaceiv(program, program_interface, GL_ACTIVE_RESOURCES, &resources);
        EXPECT_EQ(resources, 0);
    }
    // The value -5 marks memory that must not be written. The first call asks for zero properties
    // and the second passes a null property list; both have to return without touching the output.
    GLint untouched[2] = {-5, -5};
    OGL4::EmulatedGetProgramResourceiv(program, GL_UNIFORM_BLOCK, 0, 0, properties, 2, nullptr, untouched);
    OGL4::EmulatedGetProgramResourceiv(program, GL_UNIFORM_BLOCK, 0, 2, nullptr, 2, nullptr, untouched);
    EXPECT_EQ(untouched[0], -5);
    // The buffer size bounds what is written.
    GLint bounded[2] = {-5, -5};
    // Two properties are requested but there is room for one value: the first is written as usual
    // and the second slot keeps its -5.
    OGL4::EmulatedGetProgramResourceiv(program, GL_UNIFORM_BLOCK, 0, 2, properties, 1, nullptr, bounded);
    EXPECT_EQ(bounded[0], driver[0]);
    EXPECT_EQ(bounded[1], -5);
    glDeleteProgram(program);
}

// Reflection through the ES 3.0 table finds the same uniforms and blocks as through the driver's,
// and no storage blocks.
TEST_F(GlContextTest, ReflectionThroughTheES30TableMatchesTheDriversForUniformsAndBlocks)
{
    // The same descriptions serve both runs, so a difference between the results can only come
    // from the context's function table.
    const std::vector<NGL_shader_uniform> descriptions = TestShaders().sets[kCopyUniforms].uniforms;
    NGL_shader_source sources[NGL_NUM_SHADER_TYPES];
    // Plain copies of what reflection found, so that the comparison can be made after both
    // contexts are gone.
    struct Reflected
    {
        std::vector<std::string> names;
        std::vector<GLint> locations;
    };
    // Each run creates a context, links the program inside it, reflects, and copies the names and
    // locations out before the context is destroyed. Program names belong to their context, so
    // nothing of GL may be carried from one run to the next.
    auto reflect = [&](int32_t api, int32_t major, int32_t minor) {
        EXPECT_TRUE(::CreateContext(GlDescriptor(true, api, major, minor)));
        OGL4::OGL_renderer renderer;
        renderer.m_program = Program(kPrograms[2].stages);
        renderer.Reflect(descriptions, sources);
        Reflected reflected;
        // Reading group 0 is enough: the last check of the test requires it to hold as many
        // uniforms on the desktop as there are descriptions.
        for (const OGL4::OGL_uniform& uniform : renderer.m_groups[0]) {
            reflected.names.push_back(uniform.m_name);
            reflected.locations.push_back(uniform.m_location);
        }
        ::DestroyContext();
        return reflected;
    };
    // The desktop run comes first and serves as the reference, as its 4.5 context can also list
    // storage blocks.
    const Reflected desktop = reflect(NGL_OPENGL, 4, 5);
    const Reflected es30 = reflect(NGL_OPENGL_ES, 3, 0);
    Reflected expected = desktop;
    // Without the storage-block interface the two storage buffers are not found.
    for (const char* storage : {"Source", "Destination"}) {
        const auto found = std::find(expected.names.begin(), expected.names.end(), storage);
        ASSERT_NE(found, expected.names.end());
        // The location is erased before the name because the offset is computed from found, and
        // erasing the name makes that iterator invalid. The two lists must lose the same position
        // to stay parallel.
        expected.locations.erase(expected.locations.begin() + (found - expected.names.begin()));
        expected.names.erase(found);
    }
    // The vectors are compared in order, so the ES 3.0 table has to keep the desktop's sequence of
    // uniforms as well as its contents.
    EXPECT_EQ(es30.names, expected.names);
    EXPECT_EQ(es30.locations, expected.locations);
    // Guards the reference itself: if the desktop run had missed a uniform, the two lists could
    // agree and still be incomplete.
    EXPECT_EQ(desktop.names.size(), descriptions.size());
}

}  // namespace
