// The motion blur of the lit image, tile-based: the compute pass "motion blur::reduction" keeps
// the longest velocity of every K x K tile of the velocity target (sampled at every second
// pixel) in the tile-max buffer, "motion blur::neighbor max" writes the longest of each tile's
// 3 x 3 neighbourhood into the neighbour-max texture, and the full-screen pass
// "motion blur::blur" samples the colour along that dominant velocity into the output texture.
// K and the sample count follow the viewport's shorter side; the warm-up measures the work-group
// sizes of the two compute shaders.
//
// Owned by the scene; used on the thread that owns the graphics context. The graphics layer
// keeps owning the textures, the buffer, the jobs and the shader codes.
#pragma once

#include <cstdint>
#include <vector>

#include "qxc/vector.h"
#include "scene5/shader_descriptor.h"

namespace VTRL {

class SceneBase;
class ShaderFactory;
class Shapes;
class WarmupHelper;

class ComputeMotionBlur
{
public:
    static constexpr uint32_t kMinTileSize = 4;
    static constexpr uint32_t kMinSampleCount = 4;
    // The work-group size of both compute shaders before the warm-up measures one.
    static constexpr uint32_t kDefaultGroupSize = 8;
    // Every shot starts with this many milliseconds without motion blur.
    static constexpr int32_t kShotStartMs = 5;
    // The animation time of the warm-up frame, so that the velocity target holds real motion.
    static constexpr uint32_t kWarmUpTimeMs = 1000;
    // The velocity image is sampled at every second pixel for the tile maxima.
    static constexpr uint32_t kVelocityDownsample = 2;
    // Bytes per tile-max element (two floats).
    static constexpr uint32_t kTileMaxStride = 8;

    // Every id 0, enabled, `velocity_params` (0, 0, 0, 1).
    ComputeMotionBlur();
    virtual ~ComputeMotionBlur();
    ComputeMotionBlur(const ComputeMotionBlur&) = delete;
    ComputeMotionBlur& operator=(const ComputeMotionBlur&) = delete;

    // Stores the shapes (the full-screen quad) and the sample setting, runs Setup and builds
    // both compute shaders at the default work-group size.
    void Init(const Shapes* shapes, uint32_t width, uint32_t height, uint32_t sample_setting);
    // Tile size, sample count, taps and the velocity parameters for the size; creates the
    // neighbour-max and output textures or resizes them, (re)creates the tile-max buffer, creates
    // the jobs when absent and rebuilds the blur shader; all three jobs drop their pipelines.
    // Also the scene's resize: once built, the compute shaders and their group counts are
    // rebuilt for the new size at the work-group sizes they had.
    void Setup(uint32_t width, uint32_t height);
    // The tile-max shader for work groups of (g, 1, 1).
    void BuildTileMaxShader(uint32_t group_size);
    // The neighbour-max shader for work groups of (g, g, 1) and its group counts.
    void BuildNeighborMaxShader(uint32_t group_size);

    // The scene's lit colour, velocity and depth targets.
    void SetInputs(uint32_t color, uint32_t velocity, uint32_t depth);
    // Also w of `velocity_params`: 1 or 0.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_enabled; }
    // The scene's animate step: enabled while warming up; otherwise only when the animation time
    // is at least 5 ms, this frame is no camera cut (unless a single frame is rendered) and the
    // shot 5 ms earlier is the current one.
    void UpdateForShot(const SceneBase& scene);

    // The two compute passes; nothing is recorded while disabled. The job's id either way.
    uint32_t RunTileMax(uint32_t command_buffer);
    uint32_t RunNeighborMax(uint32_t command_buffer);
    // The blur into the output texture, recorded whatever IsEnabled says. `depth_parameters` is
    // the camera's (far / (far - near), near * far / (near - far), near, far).
    uint32_t RenderBlur(uint32_t command_buffer, const QXC::Vector4* depth_parameters);

    // What the scene binds: the neighbour-max and output textures (the final pass and the depth
    // of field read the output) and "velocity_min_max_scale_factor" for the velocity target.
    const uint32_t* GetNeighborMaxTexture() const { return &m_neighbor_max_texture; }
    const uint32_t* GetOutputTexture() const { return &m_output_texture; }
    const QXC::Vector4* GetVelocityParams() const { return &m_velocity_params; }

    // All three jobs build their pipelines again at their next use (shader reload).
    void DeleteRenderers();
    // The three shaders in use again in the factory (a reload into a new factory); the codes
    // are replaced by the factory's.
    void RegisterShaders(ShaderFactory& factory);

    // One animated, rendered and submitted frame of the scene at the time, then Finish.
    static void WarmUpAnimate(SceneBase& scene, uint32_t time_ms);
    // The work-group searches of the two compute shaders ("mb_neighbor_max", "mb_tile_max" in
    // the helper's overrides); each ends with its shader built at the chosen size.
    uint32_t WarmUpNeighborMax(WarmupHelper& helper, uint32_t command_buffer);
    uint32_t WarmUpTileMax(WarmupHelper& helper, uint32_t command_buffer);

    // State, for the scene and for tests.
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    uint32_t GetTileSize() const { return m_tile_size; }
    uint32_t GetSampleSetting() const { return m_sample_setting; }
    uint32_t GetSampleCount() const { return m_sample_count; }
    const std::vector<QXC::Vector4>& GetTapOffsets() const { return m_tap_offsets; }
    uint32_t GetTilesX() const { return m_tiles_x; }
    uint32_t GetTilesY() const { return m_tiles_y; }
    uint32_t GetTileMaxBuffer() const { return m_tile_max_buffer; }
    uint32_t GetTileMaxGroupSize() const { return m_tile_max_group_size; }
    uint32_t GetTileMaxGroupsX() const { return m_tile_max_groups[0]; }
    uint32_t GetTileMaxGroupsY() const { return m_tile_max_groups[1]; }
    uint32_t GetNeighborMaxGroupSize() const { return m_neighbor_max_group_size; }
    uint32_t GetNeighborMaxGroupsX() const { return m_neighbor_max_groups[0]; }
    uint32_t GetNeighborMaxGroupsY() const { return m_neighbor_max_groups[1]; }
    uint32_t GetTileMaxJob() const { return m_tile_max_job; }
    uint32_t GetNeighborMaxJob() const { return m_neighbor_max_job; }
    uint32_t GetBlurJob() const { return m_blur_job; }
    uint32_t GetTileMaxShader() const { return m_tile_max_shader; }
    uint32_t GetNeighborMaxShader() const { return m_neighbor_max_shader; }
    uint32_t GetBlurShader() const { return m_blur_shader; }

private:
    void SetupTextures();
    void SetupTileMaxBuffer();
    void SetupJobs();
    ShaderDescriptor BlurDescriptor() const;
    ShaderDescriptor TileMaxDescriptor() const;
    ShaderDescriptor NeighborMaxDescriptor() const;
    // Group counts, descriptor and code of each compute shader for the current size and its
    // work-group size; the job's pipelines are left to the caller.
    void RegisterTileMaxShader();
    void RegisterNeighborMaxShader();
    void PrepareTileMax(uint32_t command_buffer, int32_t velocity_state);
    void PrepareNeighborMax(uint32_t command_buffer, int32_t tile_max_state);
    bool DispatchTileMax();
    bool DispatchNeighborMax();

    bool m_enabled = true;
    const Shapes* m_shapes = nullptr;
    QXC::Vector4 m_velocity_params{0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_tile_size = 0;
    uint32_t m_sample_setting = 0;
    uint32_t m_sample_count = 0;
    std::vector<QXC::Vector4> m_tap_offsets;

    uint32_t m_tile_max_buffer = 0;
    uint32_t m_tiles_x = 0;
    uint32_t m_tiles_y = 0;
    uint32_t m_neighbor_max_texture = 0;
    uint32_t m_output_texture = 0;

    // "NumWorkGroups" of each pass: (x, y, 1, unused).
    uint32_t m_tile_max_group_size = 0;
    uint32_t m_tile_max_groups[4] = {0, 0, 1, 0};
    uint32_t m_tile_max_job = 0;
    uint32_t m_tile_max_shader = 0;
    uint32_t m_neighbor_max_group_size = 0;
    uint32_t m_neighbor_max_groups[4] = {0, 0, 1, 0};
    uint32_t m_neighbor_max_job = 0;
    uint32_t m_neighbor_max_shader = 0;
    uint32_t m_blur_job = 0;
    uint32_t m_blur_shader = 0;
    // What the three codes were registered from.
    ShaderDescriptor m_tile_max_descriptor;
    ShaderDescriptor m_neighbor_max_descriptor;
    ShaderDescriptor m_blur_descriptor;
    bool m_has_jobs = false;

    uint32_t m_color_input = 0;
    uint32_t m_velocity_input = 0;
    uint32_t m_depth_input = 0;
};

}  // namespace VTRL
