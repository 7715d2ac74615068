// The workload through NGL.
#include "ngl_workload.h"

#include <vector>

#include "ngl/ngl_ids.h"
#include "ngl/ngl_table.h"

namespace bench {

namespace {

// Codes handed to Draw as the program; LoadShaders compares its code with kQuadProgram, so any
// other code gets the mesh fragment shader.
enum Program : uint32_t
{
    kQuadProgram = 1,
    kMeshProgram = 2,
};

// What SetupNglWorkload makes and RunNglWorkload and LoadShaders read. It sits at file scope
// because the callback has no parameter for caller data.
struct NglScene
{
    // Pointers only: the texts must stay valid as long as LoadShaders can still be called.
    ShaderTexts shaders{};
    uint32_t texture = 0;
    uint32_t quad_vertices = 0, quad_indices = 0;
    uint32_t mesh_vertices = 0, mesh_indices = 0;
    uint32_t job = 0;
    uint32_t frame = 0;  // counts on over the runs, so that command buffers keep rotating
};
NglScene g_scene;

NGL_shader_uniform Entry(const char* name, NGL_uniform_type type)
{
    NGL_shader_uniform entry;
    entry.m_name = name;
    entry.m_format = type;
    return entry;
}

// Both programs share the vertex shader and declare the same four uniforms, so one values array
// serves the quad and the mesh. The order here must match that array in RunNglWorkload.
void LoadShaders(const NGL_job_descriptor&, uint32_t, uint32_t code, NGL_shader_source* sources,
                 std::vector<NGL_shader_uniform>& uniforms)
{
    sources[NGL_VERTEX_SHADER].m_source_data = g_scene.shaders.vertex;
    sources[NGL_FRAGMENT_SHADER].m_source_data =
        code == kQuadProgram ? g_scene.shaders.quad_fragment : g_scene.shaders.mesh_fragment;
    uniforms = {Entry("transform", NGL_FLOAT4X4), Entry("shift", NGL_FLOAT4), Entry("tint", NGL_FLOAT4),
                Entry("colour_texture", NGL_TEXTURE)};
}

}  // namespace

bool SetupNglWorkload(const ShaderTexts& shaders)
{
    g_scene = NglScene();
    g_scene.shaders = shaders;
    NGL_texture_descriptor texture;
    texture.m_name = "checkerboard";
    texture.m_format = NGL_R8_G8_B8_A8_UNORM;
    texture.m_width = texture.m_height = 8;
    // One mip level of 8 x 8 RGBA texels, 256 bytes.
    std::vector<std::vector<uint8_t>> levels(1, std::vector<uint8_t>(8 * 8 * 4));
    Checkerboard(levels[0].data());
    NGL_vertex_descriptor layout;
    layout.m_attribs = {{"in_position", NGL_R32_G32_B32_A32_FLOAT, 0}};
    layout.m_stride = 16;
    // Counts are vertices and indices, not bytes: the quad's 6 indices make two triangles, the
    // mesh's 12 make four.
    if (!::GenTexture(g_scene.texture, texture, &levels) ||
        !::GenVertexBuffer(g_scene.quad_vertices, layout, 4, kQuadVertices) ||
        !::GenIndexBuffer(g_scene.quad_indices, NGL_R16_UINT, 6, kQuadIndices) ||
        !::GenVertexBuffer(g_scene.mesh_vertices, layout, 5, kMeshVertices) ||
        !::GenIndexBuffer(g_scene.mesh_indices, NGL_R16_UINT, 12, kMeshIndices))
        return false;
    NGL_job_descriptor job;
    NGL_attachment screen;
    screen.m_texture = 0;
    screen.m_load_action = NGL_LOAD_CLEAR;
    job.m_attachments.push_back(screen);
    job.m_subpasses.push_back({"overhead", {NGL_COLOR_ATTACHMENT}});
    job.m_load_shader_callback = LoadShaders;
    g_scene.job = ::GenJob(job);
    return g_scene.job != NGL_REFUSED_ID;
}

RunFigures RunNglWorkload(uint32_t frames, void (*present)())
{
    RunFigures figures;
    const uint32_t job = g_scene.job;
    float shift[4] = {0, 0, 0, 0};
    float tint[4] = {1, 1, 1, 1};
    const uint32_t texture = g_scene.texture;
    // In the order LoadShaders declares the uniforms. The entries point at shift and tint, which
    // the loop rewrites before each Draw, so the array itself is built once.
    const void* values[] = {kIdentity, shift, tint, &texture};
    // A job that draws to the screen alone has no default viewport: like the raw versions, set it
    // to the window every frame.
    const int32_t viewport[4] = {0, 0, kWidth, kHeight};
    const double wall_start = WallSeconds();
    FrameClock clock;
    for (uint32_t frame = 0; frame < frames; ++frame) {
        clock.Start();
        // With three frames in flight, for example, the slots go 0, 1, 2, 0; after a run of 5
        // frames the next run starts at 5 % 3 = 2.
        const uint32_t command_buffer = g_scene.frame++ % kFramesInFlight;
        ::BeginCommandBuffer(command_buffer);
        ::Begin(job, command_buffer);
        ::ViewportScissor(job, viewport, viewport);
        ::BlendState(job, 0, NGL_BLEND_DISABLED, 15);
        ::DepthState(job, NGL_DEPTH_DISABLED, 0);
        shift[0] = shift[1] = 0;
        ::Draw(job, NGL_TRIANGLES, kQuadProgram, 1, &g_scene.quad_vertices, g_scene.quad_indices, NGL_CULL_NONE, values);
        clock.DrawsBegin();
        for (uint32_t i = 0; i < kMeshDraws; ++i) {
            // A draw changes at most one state, and that state holds until a later draw changes it
            // again.
            switch (ChangeOf(i)) {
            case 0: ::BlendState(job, 0, BlendOn(i) ? NGL_BLEND_SRC_ALPHA : NGL_BLEND_DISABLED, 15); break;
            case 1: ::DepthState(job, DepthLess(i) ? NGL_DEPTH_LESS : NGL_DEPTH_ALWAYS, 0); break;
            default: break;
            }
            TintOf(i, tint);
            ShiftOf(i, shift);
            ::Draw(job, NGL_TRIANGLES, kMeshProgram, 1, &g_scene.mesh_vertices, g_scene.mesh_indices, NGL_CULL_NONE,
                   values);
        }
        clock.DrawsEnd();
        ::End(job);
        ::EndCommandBuffer(command_buffer);
        ::SubmitCommandBuffer(command_buffer);
        ::CustomAction(0, -1);
        // Inside the frame's clock, so the caller's buffer swap counts towards the frame.
        if (present)
            present();
        clock.End(figures);
    }
    ::Finish();
    // Read after Finish, so the wait there is part of the wall time and lowers the frame rate
    // accordingly.
    figures.wall_seconds = WallSeconds() - wall_start;
    figures.frames = frames;
    return figures;
}

}  // namespace bench
