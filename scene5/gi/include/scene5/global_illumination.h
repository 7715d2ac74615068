// Indirect light from irradiance probes. Once, every probe's surroundings are rendered as lightmap
// coordinates into a UV atlas (six 16 x 16 cube faces per probe, one 96 x 16 band per probe).
// Every frame the direct light of the scene's lights is accumulated into a 1024 x 1024 lightmap
// of the GI meshes, the lit texels are copied through the UV atlas into an environment atlas,
// and a compute pass reduces each visible probe's environment to nine spherical-harmonics
// coefficients, kept in the texture "gi_sh_atlas" (texture-atlas mode) or in a storage buffer of
// 256 bytes per probe. The compute pass's work-group size is chosen by timing at warm-up.
//
// Owned by the scene; used on the thread that owns the graphics context. The graphics layer
// keeps owning the textures, buffer and jobs: the destructor releases nothing. Lights, meshes
// and probes are the scene's and must outlive their use here.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "qxc/camera.h"
#include "qxc/vector.h"

namespace QXC {
class EnvProbe;
}

namespace VTRL {

class Light;
class Mesh;
class ShaderFactory;
class WarmupHelper;
class GI2Data;
struct ShapeBuffers;

// The probes of "probes.json", at most `limit` of them (the lists are read up to the shortest
// one); each probe's box is its position +- its half extent. Dropped probes are logged.
std::vector<QXC::EnvProbe> BuildProbes(const GI2Data& data, uint32_t limit);
// Reads "probes.json" (data-path search) into `data` and builds its probes as BuildProbes does;
// a file that cannot be read logs "Can not load probes: probes.json" and gives no probes.
std::vector<QXC::EnvProbe> LoadProbes(GI2Data& data, uint32_t limit);

class GlobalIllumination
{
public:
    static constexpr int32_t kCellSize = 16;
    static constexpr int32_t kAtlasWidth = 6 * kCellSize;
    static constexpr int32_t kLightmapSize = 1024;
    // Per probe in the SH buffer: 16 elements of 16 bytes, the first nine its coefficients.
    static constexpr uint32_t kShElementsPerProbe = 16;
    static constexpr uint32_t kShElementBytes = 16;
    static constexpr uint32_t kShCoefficients = 9;
    static constexpr uint32_t kDefaultShWorkgroupSize = 8;

    // Light-evaluation variants, indexes of GetDirectLightShaders().
    enum DirectLightVariant : int
    {
        kDirectional = 0,
        kOmni = 1,
        kDirectionalShadow = 2,
        kOmniShadow = 3,
    };

    GlobalIllumination() = default;
    GlobalIllumination(const GlobalIllumination&) = delete;
    GlobalIllumination& operator=(const GlobalIllumination&) = delete;

    // Sizes the index list, atlases and SH storage for `probe_count` probes, creates the
    // textures (or the buffer), the six jobs in their fixed order and the shaders (the SH shader
    // at work-group size 8), and sets the default sky colour and scale.
    void Setup(uint32_t probe_count, uint32_t color_target, uint32_t depth_target, bool texture_atlas_mode);

    // Gives the SH shader a new work-group size; the SH job rebuilds its pipeline.
    void SetGenerateShWorkgroupSize(uint32_t size);

    void ClearProbes();
    // Appends the probe; its index is its position in the list. Refused (false, logged) once
    // the list holds as many probes as Setup sized the resources for.
    bool AddProbe(QXC::EnvProbe* probe);
    // Renders the listed probes' six cube faces of lightmap coordinates into the UV atlas.
    void RefreshProbeUvMaps(uint32_t command_buffer, const std::vector<uint32_t>& probe_indices);
    // The scene's probe update: the list becomes the given probes (within the limit), the UV
    // atlas is cleared and every probe's faces are rendered.
    void RebuildProbes(uint32_t command_buffer, const std::vector<QXC::EnvProbe*>& probes);

    // Accumulates every light but spot lights into "gi_lightmap".
    void EvaluateDirectLight(uint32_t command_buffer);
    // One 96 x 16 row of "gi_envmap_atlas" per visible probe, from the lightmap through the UV
    // atlas; texels that see no GI mesh get the sky colour.
    void TransferLightmapToAtlas(uint32_t command_buffer, const ShapeBuffers& quad,
                                 const std::vector<QXC::EnvProbe*>& visible);
    // Dispatch (1, visible probes, 1) of the SH reduction; nothing without a visible probe.
    void GenerateSh(uint32_t command_buffer, const ShapeBuffers& quad, const std::vector<QXC::EnvProbe*>& visible);
    // Every probe as a small sphere shaded with its coefficients, into the colour target.
    void RenderProbes(uint32_t command_buffer, const int32_t viewport[4], const QXC::Camera& camera,
                      const ShapeBuffers& sphere);

    // With a "gi_gen_sh" override: that size. Otherwise the fastest of 8 to 256 within the
    // device's limits; when none passes, 8 or, when the device refuses 8, its largest size.
    void WarmUpGenerateSh(WarmupHelper& helper, uint32_t command_buffer);

    // Every job drops its renderers.
    void ReloadShaders();
    // Registers every shader again with the factory (after a reload into a new factory) and
    // keeps the new codes; the SH shader keeps its work-group size.
    void RegisterShaders(ShaderFactory& factory);

    // Filled by the scene.
    std::vector<Mesh*> gi_meshes;
    std::vector<Light*> lights;
    bool shadows = true;
    float sky_color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float scale = 1.0f;

    uint32_t GetProbeCount() const { return m_probe_count; }
    const std::vector<QXC::EnvProbe*>& GetProbes() const { return m_probes; }
    // The probe's index in the list (its atlas row and SH slot); -1 for a probe not listed.
    int32_t ProbeIndex(const QXC::EnvProbe* probe) const;
    bool IsTextureAtlasMode() const { return m_texture_atlas_mode; }
    int32_t GetAtlasHeight() const { return m_atlas_height; }
    uint32_t GetLightmap() const { return m_lightmap; }
    uint32_t GetShAtlas() const { return m_sh_atlas; }
    uint32_t GetShBuffer() const { return m_sh_buffer; }
    uint32_t GetEnvmapAtlas() const { return m_envmap_atlas; }
    uint32_t GetIndirectUv() const { return m_indirect_uv; }
    uint32_t GetIndirectDepth() const { return m_indirect_depth; }
    uint32_t GetShWorkgroupSize() const { return m_sh_workgroup_size; }
    uint32_t GetShShader() const { return m_sh_shader; }
    const uint32_t* GetDirectLightShaders() const { return m_direct_light_shaders; }
    uint32_t GetShJob() const { return m_sh_job; }
    uint32_t GetDirectLightJob() const { return m_direct_light_job; }
    uint32_t GetTransferJob() const { return m_transfer_job; }
    uint32_t GetVisualizeJob() const { return m_visualize_job; }
    const std::vector<uint32_t>& GetIndexList() const { return m_index_list; }

private:
    void CreateResources();
    void CreateJobs();
    // Fills the index list with the probes' indices; the number of entries written.
    uint32_t FillIndexList(const std::vector<QXC::EnvProbe*>& visible);
    void BindShStorage(const void** values) const;
    void TransitionShStorage(int32_t state) const;

    uint32_t m_probe_count = 0;
    bool m_texture_atlas_mode = false;
    int32_t m_atlas_height = 0;
    uint32_t m_color_target = 0;
    uint32_t m_depth_target = 0;

    uint32_t m_lightmap = 0;
    uint32_t m_sh_atlas = 0;
    uint32_t m_sh_buffer = 0;
    uint32_t m_envmap_atlas = 0;
    uint32_t m_indirect_uv = 0;
    uint32_t m_indirect_depth = 0;

    uint32_t m_uv_clear_job = 0;
    uint32_t m_uv_refresh_job = 0;
    uint32_t m_transfer_job = 0;
    uint32_t m_sh_job = 0;
    uint32_t m_direct_light_job = 0;
    uint32_t m_visualize_job = 0;

    uint32_t m_visualize_shader = 0;
    uint32_t m_direct_light_shaders[4] = {0, 0, 0, 0};
    uint32_t m_uv_refresh_shader = 0;
    uint32_t m_transfer_shader = 0;
    uint32_t m_sh_shader = 0;
    uint32_t m_sh_workgroup_size = 0;

    std::vector<QXC::EnvProbe*> m_probes;
    std::map<const QXC::EnvProbe*, uint32_t> m_probe_indices;
    // Four words per probe; the first of each group is used.
    std::vector<uint32_t> m_index_list;
    // Binding record of the whole SH buffer: {buffer, offset 0, size -1}.
    uint32_t m_sh_binding[3] = {0, 0, 0xFFFFFFFFu};
};

}  // namespace VTRL
