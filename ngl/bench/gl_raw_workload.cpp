// The workload on raw OpenGL.
#include "gl_raw_workload.h"

#include <epoxy/gl.h>

#include <cstdio>

namespace bench {

// Shared by both programs. uv maps positions from -1..1 to 0..1, so the quad's corners span the
// whole texture. The shift is added after the transform; with w = 1 and a shift w of 0 it moves
// the shape directly in normalized device coordinates.
const char* const kGlVertexShader = R"(#version 450
layout(location = 0) in vec4 in_position;
uniform mat4 transform;
uniform vec4 shift;
out vec2 uv;
void main()
{
    uv = in_position.xy * 0.5 + 0.5;
    gl_Position = transform * in_position + shift;
}
)";

const char* const kGlQuadFragmentShader = R"(#version 450
in vec2 uv;
uniform sampler2D colour_texture;
out vec4 colour;
void main()
{
    colour = texture(colour_texture, uv);
}
)";

// The colour comes from the tint alone; its alpha of 0.5 makes blended draws mix half and half
// with what lies beneath.
const char* const kGlMeshFragmentShader = R"(#version 450
in vec2 uv;
uniform vec4 tint;
out vec4 colour;
void main()
{
    colour = tint;
}
)";

namespace {

// A linked program with its uniform locations. A location stays -1 where the shaders lack that
// uniform, as with tint in the quad program, and OpenGL silently ignores uploads to -1.
struct Program
{
    GLuint program = 0;
    GLint transform = -1, shift = -1, tint = -1, texture = -1;
};

struct RawScene
{
    // Index 0 of arrays is the quad and 1 the mesh; buffers holds vertices then indices for the
    // quad, followed by the same pair for the mesh.
    Program quad, mesh;
    GLuint texture = 0;
    GLuint buffers[4] = {};
    GLuint arrays[2] = {};
};
RawScene g_raw;

GLuint Compile(GLenum type, const char* text)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    // A failure is only printed here. The shader is still returned, the link then fails, and
    // SetupRawGlWorkload reports it.
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "raw GL shader: %s\n", log);
    }
    return shader;
}

Program Link(const char* fragment)
{
    Program program;
    program.program = glCreateProgram();
    const GLuint vs = Compile(GL_VERTEX_SHADER, kGlVertexShader), fs = Compile(GL_FRAGMENT_SHADER, fragment);
    glAttachShader(program.program, vs);
    glAttachShader(program.program, fs);
    glLinkProgram(program.program);
    // An attached shader is only marked for deletion, so it lives on until its program is deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    program.transform = glGetUniformLocation(program.program, "transform");
    program.shift = glGetUniformLocation(program.program, "shift");
    program.tint = glGetUniformLocation(program.program, "tint");
    program.texture = glGetUniformLocation(program.program, "colour_texture");
    return program;
}

void Mesh(GLuint array, GLuint vertices, GLuint indices, const void* vertex_data, GLsizeiptr vertex_size,
          const void* index_data, GLsizeiptr index_size)
{
    // The vertex array must be bound first, because it records the element buffer binding and the
    // attribute setup made below.
    glBindVertexArray(array);
    glBindBuffer(GL_ARRAY_BUFFER, vertices);
    glBufferData(GL_ARRAY_BUFFER, vertex_size, vertex_data, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, index_size, index_data, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Four floats per vertex give the stride of 16 bytes. The call also ties the currently bound
    // GL_ARRAY_BUFFER to attribute 0, the shader's in_position.
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 16, nullptr);
}

}  // namespace

bool SetupRawGlWorkload()
{
    // Like the NGL job, the raw workload draws to a colour buffer alone.
    GLint depth_type = GL_NONE, depth_bits = 0;
    // GL_DEPTH names an attachment of the default framebuffer, so that one must be bound on entry.
    // The size is asked for only if a depth attachment exists; otherwise the query would raise an
    // error that the final glGetError would pick up.
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &depth_type);
    if (depth_type != GL_NONE)
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depth_bits);
    if (depth_bits != 0) {
        std::fprintf(stderr, "raw GL: the window has a depth buffer, which the NGL job lacks\n");
        return false;
    }
    g_raw = RawScene();
    g_raw.quad = Link(kGlQuadFragmentShader);
    g_raw.mesh = Link(kGlMeshFragmentShader);
    uint8_t pixels[8 * 8 * 4];
    Checkerboard(pixels);
    glGenTextures(1, &g_raw.texture);
    glBindTexture(GL_TEXTURE_2D, g_raw.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // The default minifying filter needs mipmaps; with level 0 alone the texture would be
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenBuffers(4, g_raw.buffers);
    glGenVertexArrays(2, g_raw.arrays);
    Mesh(g_raw.arrays[0], g_raw.buffers[0], g_raw.buffers[1], kQuadVertices, sizeof kQuadVertices, kQuadIndices,
         sizeof kQuadIndices);
    Mesh(g_raw.arrays[1], g_raw.buffers[2], g_raw.buffers[3], kMeshVertices, sizeof kMeshVertices, kMeshIndices,
         sizeof kMeshIndices);
    // Unbinding keeps later element buffer binds from changing the mesh's vertex array.
    glBindVertexArray(0);
    // A program that failed to link still has a non-zero name, but asking it for uniform locations
    // raises GL_INVALID_OPERATION, which glGetError reports here.
    return g_raw.quad.program && g_raw.mesh.program && glGetError() == GL_NO_ERROR;
}

// Needs a successful SetupRawGlWorkload and the same context current. A null present skips
// presentation.
RunFigures RunRawGlWorkload(uint32_t frames, void (*present)())
{
    RunFigures figures;
    float shift[4] = {0, 0, 0, 0};
    float tint[4];
    const double wall_start = WallSeconds();
    FrameClock clock;
    for (uint32_t frame = 0; frame < frames; ++frame) {
        clock.Start();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Blend state outlives a frame: the last blend change, at draw 999, turns blending on (999
        // / 3 = 333 is odd), so it must be cleared before the quad.
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glUseProgram(g_raw.quad.program);
        glUniformMatrix4fv(g_raw.quad.transform, 1, GL_FALSE, kIdentity);
        glUniform4fv(g_raw.quad.shift, 1, shift);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, g_raw.texture);
        glUniform1i(g_raw.quad.texture, 0);
        glBindVertexArray(g_raw.arrays[0]);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        glUseProgram(g_raw.mesh.program);
        glBindVertexArray(g_raw.arrays[1]);
        // Uniform values belong to their program, so the mesh program needs its own transform.
        // Setting it before DrawsBegin keeps it out of the per-draw time.
        glUniformMatrix4fv(g_raw.mesh.transform, 1, GL_FALSE, kIdentity);
        clock.DrawsBegin();
        for (uint32_t i = 0; i < kMeshDraws; ++i) {
            switch (ChangeOf(i)) {
            case 0:
                // A blend change lasts for three draws: off for 0 to 2, on for 3 to 5, and so on.
                if (BlendOn(i)) {
                    glEnable(GL_BLEND);
                    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                } else {
                    glDisable(GL_BLEND);
                }
                break;
            case 1:
                // The target has no depth buffer, so a depth change has no state to set: the
                // NGL back end sets none either, and a depth function set anyway would have
                // the driver revalidate its depth state at the next draw for nothing.
                break;
            default: break;
            }
            TintOf(i, tint);
            ShiftOf(i, shift);
            // Both uniforms are uploaded for each draw, whatever else changed. Draw 25, for
            // example, gets x = 5 / 10 - 1 = -0.5 and y = 1 / 10 - 1 = -0.9.
            glUniform4fv(g_raw.mesh.shift, 1, shift);
            glUniform4fv(g_raw.mesh.tint, 1, tint);
            // The 12 indices are the fan's four triangles; the null pointer is offset 0 in the
            // vertex array's element buffer.
            glDrawElements(GL_TRIANGLES, 12, GL_UNSIGNED_SHORT, nullptr);
        }
        clock.DrawsEnd();
        if (present)
            present();
        clock.End(figures);
    }
    // Waits until the GPU has finished, so the wall time covers execution too; the wait itself
    // falls outside the CPU figures.
    glFinish();
    figures.wall_seconds = WallSeconds() - wall_start;
    figures.frames = frames;
    return figures;
}

void ReleaseRawGlWorkload()
{
    glDeleteProgram(g_raw.quad.program);
    glDeleteProgram(g_raw.mesh.program);
    glDeleteTextures(1, &g_raw.texture);
    glDeleteBuffers(4, g_raw.buffers);
    glDeleteVertexArrays(2, g_raw.arrays);
    glBindVertexArray(0);
    // Deleting a program that is current only marks it; it is freed once it is no longer in use.
    glUseProgram(0);
}

}  // namespace bench
