/*
 * Blurs the colour image along its motion in three passes: a compute pass reduces the velocity
 * image to one buffer entry per screen tile, a second turns that buffer into the neighbour-max
 * texture, and a full-screen draw writes the blurred output. Setup derives tile size, sample count
 * and tile grid from the image size; they are compiled into the shaders, so a new size means new
 * shaders and pipelines. Init and SetInputs come first. In a frame RunTileMax, RunNeighborMax and
 * RenderBlur follow in that order, since each reads what the one before wrote.
 */
#include "scene5/compute_motion_blur.h"

#include <algorithm>

#include "ngl/ngl_table.h"
#include "postfx_jobs.h"
#include "scene5/cc_track.h"
#include "scene5/scene_base.h"
#include "scene5/shader_factory.h"
#include "scene5/shader_uniforms.h"
#include "scene5/shapes.h"
#include "scene5/warmup_helper.h"
#include "ngl/transitions/transitions.h"

namespace VTRL {
namespace {

using postfx::Slot;

constexpr const char* kTileMaxJobName = "motion blur::reduction";
constexpr const char* kNeighborMaxJobName = "motion blur::neighbor max";
constexpr const char* kBlurJobName = "motion blur::blur";
// Added to the descriptors of all three shaders.
constexpr const char* kHeader = "velocity.h";

// Division rounded up: CeilDiv(225, 64) is (225 + 63) / 64 = 4. The divisor must not be zero, so
// the callers raise a group size of 0 to 1 first.
constexpr uint32_t CeilDiv(uint32_t a, uint32_t b)
{
    return (a + b - 1) / b;
}

// Describes a 2D texture with one level and one sample. The two users differ in access: the
// neighbour-max texture is written by a compute shader and is not renderable, the output is a
// render target without storage access.
NGL_texture_descriptor TextureDescriptor(const char* name, NGL_format format, uint32_t filter, bool renderable,
                                         bool storage, uint32_t width, uint32_t height)
{
    NGL_texture_descriptor descriptor;
    descriptor.m_name = name;
    descriptor.m_type = NGL_TEXTURE_2D;
    descriptor.m_format = format;
    descriptor.m_wrap_mode = 1;
    descriptor.m_filter = filter;
    descriptor.m_num_levels = 1;
    descriptor.m_num_array = 1;
    descriptor.m_is_renderable = renderable;
    descriptor.m_unordered_access = storage;
    descriptor.m_width = width;
    descriptor.m_height = height;
    descriptor.m_depth = 1;
    descriptor.m_sample_count = 1;
    std::fill(std::begin(descriptor.m_clear_value), std::end(descriptor.m_clear_value), 0.0f);
    return descriptor;
}

// Keeps the texture id, which is why the blur job made for the output texture can be used again
// after a resize and only needs a new viewport.
void ResizeTo(uint32_t texture, uint32_t width, uint32_t height)
{
    const int32_t size[3] = {static_cast<int32_t>(width), static_cast<int32_t>(height), 0};
    ::ResizeTexture(1, &texture, size);
}

}  // namespace

ComputeMotionBlur::ComputeMotionBlur() = default;
ComputeMotionBlur::~ComputeMotionBlur() = default;

// Setup has to run first: it creates the jobs whose pipelines the two Build calls drop, and the
// tile counts that go into their shaders and dispatches.
void ComputeMotionBlur::Init(const Shapes* shapes, uint32_t width, uint32_t height, uint32_t sample_setting)
{
    m_shapes = shapes;
    m_sample_setting = sample_setting;
    Setup(width, height);
    BuildTileMaxShader(kDefaultGroupSize);
    BuildNeighborMaxShader(kDefaultGroupSize);
}

// Recomputes everything that depends on the image size. The order matters: the tile counts size
// the neighbour-max texture and the buffer, the blur job needs the output texture to exist, and
// the compute shaders are registered last, from the finished values.
void ComputeMotionBlur::Setup(uint32_t width, uint32_t height)
{
    m_width = width;
    m_height = height;
    const uint32_t shorter = std::min(width, height);
    const uint32_t longer = std::max({width, height, 1u});

    // Tiles scale with the shorter side, rounded down: 30 pixels at 1080, 20 at 720. kMinTileSize
    // takes over for small images.
    m_tile_size = std::max(shorter * 30 / 1080, kMinTileSize);
    // The setting is the sample count for a shorter side of 1080. A setting of 16 at 720 gives
    // 10.67, cut to 10 before the lower bound is applied.
    m_sample_count = std::max(static_cast<uint32_t>(static_cast<double>(shorter) * m_sample_setting / 1080.0),
                              kMinSampleCount);
    // Spreads the taps evenly between -1 and 1 without touching either end: three samples sit at
    // -0.5, 0 and 0.5. The array must stay as long as m_sample_count, because the blur shader is
    // compiled with that number as SAMPLE_COUNT.
    m_tap_offsets.assign(m_sample_count, QXC::Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    for (uint32_t i = 0; i < m_sample_count; ++i)
        m_tap_offsets[i].x = 2.0f * static_cast<float>(i + 1) / static_cast<float>(m_sample_count + 1) - 1.0f;

    // Lengths here are fractions of the longer side: x is half a pixel, y is one and a quarter
    // tiles, and z scales a length of y to the full sample count. For 1920x1080 with 30-pixel
    // tiles y is 37.5 / 1920, about 0.0195, and 1280x720 with 20-pixel tiles gives the same. The
    // longer side counts as at least 1, so a zero size does not divide by zero.
    m_velocity_params.x = 0.5f / static_cast<float>(longer);
    m_velocity_params.y = 1.25f * static_cast<float>(m_tile_size) / static_cast<float>(longer);
    m_velocity_params.z = static_cast<float>(m_sample_count) / m_velocity_params.y;
    // Taken from the flag again, so a resize does not switch the effect on or off.
    m_velocity_params.w = m_enabled ? 1.0f : 0.0f;

    // Counts whole tiles: 1920x1080 with 30-pixel tiles gives 64 by 36, and a remainder adds no
    // tile. The minimum of one keeps the texture, the buffer and the dispatch from being empty.
    m_tiles_x = std::max(width / m_tile_size, 1u);
    m_tiles_y = std::max(height / m_tile_size, 1u);

    SetupTextures();
    SetupTileMaxBuffer();
    SetupJobs();
    // A resize keeps the work-group sizes in use (the warm-up's choice); the compute shaders and
    // their group counts follow the new size. Before Init has built them there is nothing to keep.
    if (m_tile_max_group_size)
        RegisterTileMaxShader();
    if (m_neighbor_max_group_size)
        RegisterNeighborMaxShader();
}

// An id of 0 means the texture does not exist yet, so the first call creates and later calls
// resize. The neighbour-max texture has one texel per tile, the output one per image pixel.
void ComputeMotionBlur::SetupTextures()
{
    if (m_neighbor_max_texture) {
        ResizeTo(m_neighbor_max_texture, m_tiles_x, m_tiles_y);
    } else {
        NGL_texture_descriptor neighbor_max = TextureDescriptor(
            "motion blur: neighbormax texture", NGL_R8_G8_B8_A8_UNORM, 0, false, true, m_tiles_x, m_tiles_y);
        m_neighbor_max_texture = postfx::GenRegisteredTexture(neighbor_max);
    }
    if (m_output_texture) {
        ResizeTo(m_output_texture, m_width, m_height);
    } else {
        NGL_texture_descriptor output =
            TextureDescriptor("motion blur: output texture", NGL_R8_G8_B8_UNORM, 1, true, false, m_width, m_height);
        m_output_texture = postfx::GenRegisteredTexture(output);
    }
}

void ComputeMotionBlur::SetupTileMaxBuffer()
{
    NGL_vertex_descriptor layout;
    layout.m_stride = kTileMaxStride;
    layout.m_unordered_access = true;
    // Has to be read before the call below, which gives a zero id its value. The buffer is
    // registered for transitions only that first time, while its element count is passed anew on
    // every Setup.
    const bool created = m_tile_max_buffer == 0;
    ::GenVertexBuffer(m_tile_max_buffer, layout, m_tiles_x * m_tiles_y, nullptr);
    if (created)
        Transitions::Get().RegisterBuffer(m_tile_max_buffer, layout);
}

void ComputeMotionBlur::SetupJobs()
{
    // Job ids start at 0, so a flag tells whether they exist.
    const bool create_jobs = !m_has_jobs;
    m_has_jobs = true;
    if (create_jobs) {
        m_tile_max_job = postfx::GenComputeJob(kTileMaxJobName);
        m_neighbor_max_job = postfx::GenComputeJob(kNeighborMaxJobName);
    }

    // The width and the sample count are defines of the blur shader, so each Setup needs a new
    // descriptor and shader, even though the job is kept.
    m_blur_descriptor = BlurDescriptor();
    m_blur_shader = postfx::RegisterShader(m_blur_descriptor);

    if (create_jobs)
        m_blur_job = postfx::GenTargetJob(kBlurJobName, m_output_texture);
    postfx::SetViewport(m_blur_job, 0, 0, static_cast<int32_t>(m_width), static_cast<int32_t>(m_height));
    // Pipelines built so far belong to the old shaders. This also covers the two compute jobs,
    // whose shaders Setup registers right after this method returns.
    DeleteRenderers();
}

ShaderDescriptor ComputeMotionBlur::BlurDescriptor() const
{
    ShaderDescriptor blur("pp_motion_blur.vert", "pp_motion_blur.frag");
    blur.AddHeaderFile(kHeader)
        .AddDefine("VP_WIDTH", static_cast<int>(m_width))
        .AddDefine("SAMPLE_COUNT", static_cast<int>(m_sample_count))
        .AddDefine("MODE", 0);
    return blur;
}

// Changes the group size, for Init and for the warm-up search. The job's pipelines go first
// because they were built from the old shader. RegisterTileMaxShader alone does not drop them,
// which is enough in Setup, where SetupJobs has already done so.
void ComputeMotionBlur::BuildTileMaxShader(uint32_t group_size)
{
    ::DeleteRenderers(m_tile_max_job);
    m_tile_max_group_size = group_size;
    RegisterTileMaxShader();
}

void ComputeMotionBlur::RegisterTileMaxShader()
{
    // One work group handles one tile whatever its size, so the dispatch is the tile grid itself.
    // The group size only changes how many passes a group needs.
    m_tile_max_groups[0] = m_tiles_x;
    m_tile_max_groups[1] = m_tiles_y;
    m_tile_max_descriptor = TileMaxDescriptor();
    m_tile_max_shader = postfx::RegisterShader(m_tile_max_descriptor);
}

ShaderDescriptor ComputeMotionBlur::TileMaxDescriptor() const
{
    const uint32_t group_size = m_tile_max_group_size;
    // The tile's side in the velocity image sampled at every second pixel.
    const uint32_t side = (m_tile_size - 1) / kVelocityDownsample + 1;
    // A 30-pixel tile with a downsample of 2 has a side of (30 - 1) / 2 + 1 = 15 and so 225
    // samples, for which a group of 64 needs 4 passes.
    const uint32_t samples = side * side;
    const uint32_t passes = CeilDiv(samples, std::max(group_size, 1u));
    // STEP_UV is two pixels in texture coordinates. Its 2.0f is written out and does not follow
    // kVelocityDownsample, so the two have to be changed together.
    ShaderDescriptor descriptor("mb_tile_max_reduction.comp");
    descriptor.AddHeaderFile(kHeader)
        .SetWorkgroupSize(group_size, 1, 1)
        .AddDefine("K", m_tile_size)
        .AddDefine("PASS_COUNT", passes)
        .AddDefine("GBUFFER_WIDTH", m_width)
        .AddDefine("GBUFFER_HEIGHT", m_height)
        .AddDefine("VELOCITY_DOWNSAMPLE", kVelocityDownsample)
        .AddDefine("K_PER_DS", side)
        .AddDefine("SAMPLE_COUNT", samples)
        .AddDefine("STEP_UV", QXC::Vector2(2.0f / static_cast<float>(std::max(m_width, 1u)),
                                           2.0f / static_cast<float>(std::max(m_height, 1u))));
    return descriptor;
}

void ComputeMotionBlur::BuildNeighborMaxShader(uint32_t group_size)
{
    ::DeleteRenderers(m_neighbor_max_job);
    m_neighbor_max_group_size = group_size;
    RegisterNeighborMaxShader();
}

void ComputeMotionBlur::RegisterNeighborMaxShader()
{
    const uint32_t group_size = std::max(m_neighbor_max_group_size, 1u);
    // Here a group covers group_size tiles along each axis, so the counts shrink as it grows: 64
    // by 36 tiles with a size of 16 take 4 by 3 groups. Rounding down would leave the last 4 rows
    // without a group.
    m_neighbor_max_groups[0] = CeilDiv(m_tiles_x, group_size);
    m_neighbor_max_groups[1] = CeilDiv(m_tiles_y, group_size);
    m_neighbor_max_descriptor = NeighborMaxDescriptor();
    m_neighbor_max_shader = postfx::RegisterShader(m_neighbor_max_descriptor);
}

// The group size applies to both axes, so 16 means 256 invocations, unlike the tile-max shader,
// whose groups are group_size by 1.
ShaderDescriptor ComputeMotionBlur::NeighborMaxDescriptor() const
{
    const uint32_t group_size = m_neighbor_max_group_size;
    ShaderDescriptor descriptor("mb_tile_neighbor_max.comp");
    descriptor.AddHeaderFile(kHeader)
        .SetWorkgroupSize(group_size, group_size, 1)
        .AddDefine("NEIGHBOR_MAX_TEX_WIDTH", m_tiles_x)
        .AddDefine("NEIGHBOR_MAX_TEX_HEIGHT", m_tiles_y);
    return descriptor;
}

// Registers the stored descriptors again, so the image size, sample count and group sizes in use
// carry over to the new factory. Pipelines are not touched here; DeleteRenderers drops them.
void ComputeMotionBlur::RegisterShaders(ShaderFactory& factory)
{
    // Nothing is registered before Init.
    if (!m_has_jobs)
        return;
    m_blur_shader = factory.AddDescriptor(m_blur_descriptor);
    m_tile_max_shader = factory.AddDescriptor(m_tile_max_descriptor);
    m_neighbor_max_shader = factory.AddDescriptor(m_neighbor_max_descriptor);
}

// Only stores the ids. The passes hand out pointers to these members, so a change takes effect
// with the next pass recorded.
void ComputeMotionBlur::SetInputs(uint32_t color, uint32_t velocity, uint32_t depth)
{
    m_color_input = color;
    m_velocity_input = velocity;
    m_depth_input = depth;
}

// Keeps the flag and the copy the shaders see, m_velocity_params.w, in step. When off, the compute
// passes are skipped but RenderBlur still draws, and w = 0 is what tells its shader.
void ComputeMotionBlur::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    m_velocity_params.w = enabled ? 1.0f : 0.0f;
}

void ComputeMotionBlur::UpdateForShot(const SceneBase& scene)
{
    // The warm-up needs the passes to run, so neither the time nor the shot may switch them off.
    if (scene.IsWarmingUp()) {
        SetEnabled(true);
        return;
    }
    const auto time = static_cast<int32_t>(scene.animationTimeMs);
    const CcTrack* track = scene.GetCcTrack();
    bool enabled = time >= kShotStartMs;
    if (enabled && track) {
        // The frame in which the shot changes is left out, unless m_single_frame holds something
        // other than -1; then the look-back below decides alone.
        const bool cut = scene.m_single_frame == -1 && track->HasChanged();
        // The shot kShotStartMs earlier must already be the current one. If that constant were 100
        // and a shot began at 5000 ms, 5050 would look up 4950, in the shot before, and stay off;
        // 5100 would be on.
        enabled = !cut && track->GetShotAt(time - kShotStartMs) == track->GetCurrentShot().shot;
    }
    SetEnabled(enabled);
}

void ComputeMotionBlur::PrepareTileMax(uint32_t command_buffer, int32_t velocity_state)
{
    Transitions::Get()
        .TransitionBuffer(m_tile_max_buffer, NGL_COMPUTE_SHADER_UNORDERED_ACCESS)
        .TransitionTexture(m_velocity_input, velocity_state)
        .Flush(command_buffer);
}

// Turns the tile-max buffer from written to readable, so in a frame this belongs between the two
// dispatches.
void ComputeMotionBlur::PrepareNeighborMax(uint32_t command_buffer, int32_t tile_max_state)
{
    Transitions::Get()
        .TransitionTexture(m_neighbor_max_texture, NGL_COMPUTE_SHADER_UNORDERED_ACCESS)
        .TransitionBuffer(m_tile_max_buffer, tile_max_state)
        .Flush(command_buffer);
}

// The slots hold pointers to members, not copies, and the braces leave unused slots null. The
// result serves the warm-up search; RunTileMax ignores it.
bool ComputeMotionBlur::DispatchTileMax()
{
    UniformValues values{};
    values[Slot("velocity_min_max_scale_factor")] = &m_velocity_params;
    values[Slot("NumWorkGroups")] = m_tile_max_groups;
    values[Slot("gbuffer_velocity_texture")] = &m_velocity_input;
    values[Slot("tile_max_buffer")] = &m_tile_max_buffer;
    return ::Dispatch(m_tile_max_job, m_tile_max_shader, m_tile_max_groups[0], m_tile_max_groups[1], 1,
                      values.data());
}

bool ComputeMotionBlur::DispatchNeighborMax()
{
    UniformValues values{};
    values[Slot("velocity_min_max_scale_factor")] = &m_velocity_params;
    values[Slot("NumWorkGroups")] = m_neighbor_max_groups;
    values[Slot("neighbor_max_texture")] = &m_neighbor_max_texture;
    values[Slot("tile_max_buffer")] = &m_tile_max_buffer;
    return ::Dispatch(m_neighbor_max_job, m_neighbor_max_shader, m_neighbor_max_groups[0], m_neighbor_max_groups[1],
                      1, values.data());
}

// Returns the job id even when the effect is off; then nothing is recorded and the buffer keeps
// its earlier contents.
uint32_t ComputeMotionBlur::RunTileMax(uint32_t command_buffer)
{
    if (m_enabled) {
        PrepareTileMax(command_buffer, NGL_COMPUTE_SHADER_RESOURCE);
        ::Begin(m_tile_max_job, command_buffer);
        DispatchTileMax();
        ::End(m_tile_max_job);
    }
    return m_tile_max_job;
}

uint32_t ComputeMotionBlur::RunNeighborMax(uint32_t command_buffer)
{
    if (m_enabled) {
        PrepareNeighborMax(command_buffer, NGL_COMPUTE_SHADER_RESOURCE);
        ::Begin(m_neighbor_max_job, command_buffer);
        DispatchNeighborMax();
        ::End(m_neighbor_max_job);
    }
    return m_neighbor_max_job;
}

uint32_t ComputeMotionBlur::RenderBlur(uint32_t command_buffer, const QXC::Vector4* depth_parameters)
{
    // The transitions are flushed before the job begins. With the effect off the neighbour-max
    // texture is still bound, holding whatever the last enabled frame left in it.
    Transitions::Get()
        .TransitionTexture(m_output_texture, NGL_COLOR_ATTACHMENT)
        .TransitionTexture(m_color_input, NGL_SHADER_RESOURCE)
        .TransitionTexture(m_velocity_input, NGL_SHADER_RESOURCE)
        .TransitionTexture(m_depth_input, NGL_SHADER_RESOURCE)
        .TransitionTexture(m_neighbor_max_texture, NGL_SHADER_RESOURCE)
        .Flush(command_buffer);

    UniformValues values{};
    values[Slot("tap_offsets")] = m_tap_offsets.data();
    values[Slot("velocity_min_max_scale_factor")] = &m_velocity_params;
    values[Slot("input_texture")] = &m_color_input;
    values[Slot("gbuffer_velocity_texture")] = &m_velocity_input;
    values[Slot("gbuffer_depth_texture")] = &m_depth_input;
    values[Slot("neighbor_max_texture")] = &m_neighbor_max_texture;
    values[Slot("depth_parameters")] = depth_parameters;

    const uint32_t quad[1] = {m_shapes ? m_shapes->quad.vertex_buffer : 0};
    const uint32_t index_buffer = m_shapes ? m_shapes->quad.index_buffer : 0;
    ::Begin(m_blur_job, command_buffer);
    ::Draw(m_blur_job, NGL_TRIANGLES, m_blur_shader, 1, quad, index_buffer, NGL_CULL_NONE, values.data());
    ::End(m_blur_job);
    return m_blur_job;
}

void ComputeMotionBlur::DeleteRenderers()
{
    ::DeleteRenderers(m_tile_max_job);
    ::DeleteRenderers(m_neighbor_max_job);
    ::DeleteRenderers(m_blur_job);
}

// Renders and submits one whole frame at the given time, then calls Finish before returning. The
// scene's time is overwritten and not put back here.
void ComputeMotionBlur::WarmUpAnimate(SceneBase& scene, uint32_t time_ms)
{
    scene.animationTimeMs = time_ms;
    scene.Animate();
    scene.RenderAndSubmit();
    ::Finish();
}

// Hands the search callbacks that act on this object: each rebuild sets the group size, shader and
// group counts together, so the dispatch that follows matches its candidate. Groups are square, so
// the largest candidate, 64, already means 4096 invocations.
uint32_t ComputeMotionBlur::WarmUpNeighborMax(WarmupHelper& helper, uint32_t command_buffer)
{
    WorkgroupSearch search;
    search.key = "mb_neighbor_max";
    search.candidates = {8, 16, 32, 64};
    search.square = true;
    search.default_size = kDefaultGroupSize;
    search.manual_message = "motion blur neighbor max workgroup size manually set to ";
    search.start_message = "\nWarm up NeighborMax shader...\n";
    search.job = m_neighbor_max_job;
    search.command_buffer = command_buffer;
    search.rebuild = [this](uint32_t size) { BuildNeighborMaxShader(size); };
    search.prepare = [this](uint32_t buffer) { PrepareNeighborMax(buffer, NGL_COMPUTE_SHADER_RESOURCE); };
    search.dispatch = [this] { return DispatchNeighborMax(); };
    return helper.SearchWorkgroupSize(search);
}

// Groups have one dimension here, so the candidates can go up to 256. With 225 samples in a tile,
// a size of 8 needs 29 passes and 256 needs one, while the number of groups stays the same.
uint32_t ComputeMotionBlur::WarmUpTileMax(WarmupHelper& helper, uint32_t command_buffer)
{
    WorkgroupSearch search;
    search.key = "mb_tile_max";
    search.candidates = {8, 16, 32, 64, 128, 256};
    search.default_size = kDefaultGroupSize;
    search.manual_message = "motion blur tilemax workgroup size manually set to ";
    search.start_message = "Warm up TileMax shader...";
    search.job = m_tile_max_job;
    search.command_buffer = command_buffer;
    search.rebuild = [this](uint32_t size) { BuildTileMaxShader(size); };
    search.prepare = [this](uint32_t buffer) { PrepareTileMax(buffer, NGL_COMPUTE_SHADER_RESOURCE); };
    search.dispatch = [this] { return DispatchTileMax(); };
    return helper.SearchWorkgroupSize(search);
}

}  // namespace VTRL
