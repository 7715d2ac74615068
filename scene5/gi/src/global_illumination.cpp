/*
 * Computes probe lighting in a chain of GPU passes: the UV atlas and the lightmap feed the
 * environment atlas, which feeds the SH storage. Setup must run first, then RebuildProbes, then
 * for each frame EvaluateDirectLight, TransferLightmapToAtlas and GenerateSh in that order. A
 * probe's position in m_probes ties the passes together: it selects the probe's row in the
 * atlases, the number put into the index list and the slot in the SH storage. Draws and dispatches
 * receive a table of pointers indexed by uniform slot, so values can change between draws without
 * refilling the table.
 */
#include "scene5/global_illumination.h"

#include <algorithm>

#include "ngl/ngl_table.h"
#include "qxc/env_probe.h"
#include "qxc/light_shape.h"
#include "qxc/matrix4x4.h"
#include "scene5/gi2_data.h"
#include "scene5/light.h"
#include "scene5/light_shadow_map.h"
#include "scene5/mesh.h"
#include "scene5/mesh3.h"
#include "scene5/scene_log.h"
#include "scene5/shader_descriptor.h"
#include "scene5/shader_factory.h"
#include "scene5/shader_uniforms.h"
#include "scene5/shapes.h"
#include "scene5/warmup_helper.h"
#include "ngl/transitions/transitions.h"

namespace VTRL {
namespace {

constexpr const char* kUvRefreshFile = "deferred_irradiance_volumes/m_envprobe_uv_refresh.shader";
constexpr const char* kTransferFile = "deferred_irradiance_volumes/m_envprobe_lightmap_atlas_transfer.shader";
constexpr const char* kGenerateShFile = "deferred_irradiance_volumes/m_envprobe_generate_sh_compute.shader";
constexpr const char* kDirectLightFile = "deferred_irradiance_volumes/m_direct_light_evaluation.shader";
constexpr const char* kVisualizeFile = "deferred_irradiance_volumes/m_envprobe_visualize.shader";
constexpr const char* kShKey = "gi_gen_sh";

size_t Slot(const char* name)
{
    return static_cast<size_t>(FindUniformSlot(name));
}

NGL_texture_descriptor Texture(const char* name, NGL_format format, uint32_t width, uint32_t height)
{
    NGL_texture_descriptor descriptor;
    descriptor.m_name = name;
    descriptor.m_type = NGL_TEXTURE_2D;
    descriptor.m_format = format;
    descriptor.m_wrap_mode = 1;
    descriptor.m_filter = 0;
    descriptor.m_num_levels = 1;
    descriptor.m_is_renderable = true;
    descriptor.m_width = width;
    descriptor.m_height = height;
    return descriptor;
}

// Registers the new texture with Transitions under the same descriptor, because the passes later
// change its state by this id. No initial data is given, so the contents mean nothing until a pass
// has cleared or written them.
uint32_t CreateTexture(NGL_texture_descriptor descriptor)
{
    uint32_t texture = 0;
    ::GenTexture(texture, descriptor, nullptr);
    Transitions::Get().RegisterTexture(texture, descriptor);
    return texture;
}

NGL_attachment Attachment(uint32_t texture, int32_t load)
{
    NGL_attachment attachment;
    attachment.m_texture = static_cast<int32_t>(texture);
    attachment.m_load_action = load;
    // Results are stored at the end of a job because later passes read them.
    attachment.m_store_action = NGL_STORE_KEEP;
    return attachment;
}

// Builds a job with a single subpass. The two lists run in parallel: the usage at position i
// describes the attachment at position i.
uint32_t GenGraphicsJob(const char* name, const std::vector<NGL_attachment>& attachments,
                        const std::vector<int32_t>& usages)
{
    NGL_job_descriptor job;
    job.m_kind = 0;
    job.m_attachments = attachments;
    job.m_subpasses.push_back(NGL_subpass{name, usages});
    job.m_load_shader_callback = ShaderFactory::LoadShaderCallback;
    job.m_user_data = ShaderFactory::GetInstance();
    return ::GenJob(job);
}

void SetViewport(uint32_t job, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The same rectangle serves as viewport and scissor, so a draw meant for one atlas cell cannot
    // spill into its neighbours.
    const int32_t rect[4] = {x, y, width, height};
    ::ViewportScissor(job, rect, rect);
}

// The GI meshes' geometry as the scene's mesh factory uploads it.
const Mesh3* Geometry(const Mesh* mesh)
{
    // The cast is unchecked: gi_meshes may only hold meshes whose geometry really is a Mesh3. A
    // null mesh and a mesh without geometry both give null, so callers need one test to skip
    // either.
    return mesh ? static_cast<const Mesh3*>(mesh->geometry) : nullptr;
}

// vp · model, the shaders' "mvp".
QXC::Matrix4x4 ModelViewProjection(const QXC::Matrix4x4& model, const QXC::Matrix4x4& view_projection)
{
    QXC::Matrix4x4 mvp;
    QXC::Matrix4x4::Multiply(mvp, model, view_projection);
    return mvp;
}

// The largest power of two the device accepts as (size, 1, 1); the search's candidates and the
// reduction in the SH shader both need a power of two.
uint32_t FallbackWorkgroupSize(const WarmupHelper& helper)
{
    if (helper.IsValidWorkgroupSize(GlobalIllumination::kDefaultShWorkgroupSize, 1, 1))
        return GlobalIllumination::kDefaultShWorkgroupSize;
    // Halves from 8 through 4 and 2. Size 1 is returned without asking the device, so the result
    // is never 0.
    uint32_t size = GlobalIllumination::kDefaultShWorkgroupSize;
    while (size > 1 && !helper.IsValidWorkgroupSize(size, 1, 1))
        size /= 2;
    return size;
}

}  // namespace

std::vector<QXC::EnvProbe> BuildProbes(const GI2Data& data, uint32_t limit)
{
    // With 5 positions, 4 sampling positions and 6 extents, count is 4; a limit of 3 then keeps 3
    // and logs "1 of 4 dropped". Entries beyond the shortest list are ignored without a message.
    const size_t count =
        std::min({data.positions.size(), data.sampling_positions.size(), data.half_extents.size()});
    const size_t kept = std::min<size_t>(count, limit);
    if (kept < count)
        SceneLog("Probes: %zu of %zu dropped, the limit is %u", count - kept, count, limit);
    std::vector<QXC::EnvProbe> probes(kept);
    for (size_t i = 0; i < kept; ++i) {
        QXC::EnvProbe& probe = probes[i];
        probe.position = data.positions[i];
        probe.samplingPosition = data.sampling_positions[i];
        probe.halfExtent = data.half_extents[i];
        probe.box = QXC::AABB(probe.position - probe.halfExtent, probe.position + probe.halfExtent);
    }
    return probes;
}

std::vector<QXC::EnvProbe> LoadProbes(GI2Data& data, uint32_t limit)
{
    if (!data.LoadParameters("")) {
        SceneLog("Can not load probes: %s", data.GetParameterFilename().c_str());
        return {};
    }
    return BuildProbes(data, limit);
}

void GlobalIllumination::Setup(uint32_t probe_count, uint32_t color_target, uint32_t depth_target,
                               bool texture_atlas_mode)
{
    m_probe_count = probe_count;
    // Four words per probe, sized once here. FillIndexList and the warm-up write into this list
    // without growing it.
    m_index_list.assign(size_t{4} * probe_count, 0);
    shadows = true;
    m_color_target = color_target;
    m_depth_target = depth_target;
    m_texture_atlas_mode = texture_atlas_mode;
    // One 16-texel row per probe: 10 probes give a height of 160.
    m_atlas_height = kCellSize * static_cast<int32_t>(probe_count);

    // The order matters: the jobs attach the textures by id, so these must exist first, and
    // registering the shaders drops the renderers of the SH job, which must exist by then.
    CreateResources();
    CreateJobs();
    if (ShaderFactory* factory = ShaderFactory::GetInstance()) {
        // Goes back to 8 on every Setup, so a size found by an earlier warm-up has to be searched
        // again.
        m_sh_workgroup_size = kDefaultShWorkgroupSize;
        RegisterShaders(*factory);
    }

    const float kSky[4] = {148.0f, 164.0f, 192.0f, 0.0f};
    // Scales 8-bit colour values to 0..1 and then down to a thousandth: 148 becomes about 0.00058.
    for (int i = 0; i < 4; ++i)
        sky_color[i] = kSky[i] / 255.0f * 0.001f;
    scale = 1.0f;
}

void GlobalIllumination::CreateResources()
{
    const uint32_t height = static_cast<uint32_t>(m_atlas_height);
    m_lightmap = CreateTexture(Texture("gi_lightmap", NGL_R16_G16_B16_A16_FLOAT, kLightmapSize, kLightmapSize));
    // Stays 0 in texture-atlas mode, where no SH buffer is created.
    m_sh_binding[0] = 0;
    if (m_texture_atlas_mode) {
        // One texel per coefficient and one row per probe, so 9 wide. The compute pass writes it
        // through unordered access, which is why it is not renderable.
        NGL_texture_descriptor atlas = Texture("gi_sh_atlas", NGL_R16_G16_B16_A16_FLOAT, kShCoefficients, m_probe_count);
        atlas.m_is_renderable = false;
        atlas.m_unordered_access = true;
        // The coefficients can be read back, as the buffer's can.
        atlas.m_readable = true;
        m_sh_atlas = CreateTexture(atlas);
    } else {
        NGL_vertex_descriptor layout;
        // A probe takes 16 elements of 16 bytes, 256 in all, though only the first nine elements
        // (144 bytes) hold coefficients.
        layout.m_stride = kShElementBytes;
        layout.m_unordered_access = true;
        ::GenVertexBuffer(m_sh_buffer, layout, kShElementsPerProbe * m_probe_count, nullptr);
        Transitions::Get().RegisterBuffer(m_sh_buffer, layout);
        m_sh_binding[0] = m_sh_buffer;
    }
    m_envmap_atlas = CreateTexture(Texture("gi_envmap_atlas", NGL_R16_G16_B16_A16_FLOAT, kAtlasWidth, height));
    m_indirect_uv = CreateTexture(Texture("gi_indirect_uv", NGL_R8_G8_B8_A8_UNORM, kAtlasWidth, height));
    NGL_texture_descriptor depth = Texture("gi_indirect_depth", NGL_D24_UNORM, kAtlasWidth, height);
    // Depth is cleared to the far value, so the "less" test in RefreshProbeUvMaps lets the nearest
    // surface win.
    depth.m_clear_value[0] = 1.0f;
    m_indirect_depth = CreateTexture(depth);
}

void GlobalIllumination::CreateJobs()
{
    // This job never draws; its load action does the clearing.
    m_uv_clear_job = GenGraphicsJob("gi::m_envprobe_uv_clear", {Attachment(m_indirect_uv, NGL_LOAD_CLEAR)},
                                    {NGL_COLOR_ATTACHMENT});
    m_uv_refresh_job = GenGraphicsJob(
        "gi::m_envprobe_uv_refresh",
        {Attachment(m_indirect_uv, NGL_LOAD_CLEAR), Attachment(m_indirect_depth, NGL_LOAD_CLEAR)},
        {NGL_COLOR_ATTACHMENT, NGL_DEPTH_ATTACHMENT});
    m_transfer_job = GenGraphicsJob("gi::m_envprobe_lightmap_atlas_transfer",
                                    {Attachment(m_envmap_atlas, NGL_LOAD_CLEAR)}, {NGL_COLOR_ATTACHMENT});

    NGL_job_descriptor compute;
    // Kind 1 is the compute job, against 0 for the graphics jobs. It has no attachments, as its
    // output goes to the SH storage bound at dispatch.
    compute.m_kind = 1;
    compute.m_subpasses.push_back(NGL_subpass{"gi::m_envprobe_generate_sh_compute", {}});
    compute.m_load_shader_callback = ShaderFactory::LoadShaderCallback;
    compute.m_user_data = ShaderFactory::GetInstance();
    m_sh_job = ::GenJob(compute);

    // Clearing on load makes each evaluation start from an empty lightmap; without it the additive
    // blending would pile up light from frame to frame.
    m_direct_light_job = GenGraphicsJob("gi::m_direct_light_evaluation", {Attachment(m_lightmap, NGL_LOAD_CLEAR)},
                                        {NGL_COLOR_ATTACHMENT});
    // Both targets keep their contents, since the spheres are drawn over an already rendered
    // image.
    m_visualize_job = GenGraphicsJob(
        "gi::m_envprobe_visualize",
        {Attachment(m_color_target, NGL_LOAD_KEEP), Attachment(m_depth_target, NGL_LOAD_KEEP)},
        {NGL_COLOR_ATTACHMENT, NGL_READ_ONLY_DEPTH_ATTACHMENT_SHADER_RESOURCE});
}

// The probe count and the storage mode are built into the shaders as defines, so this has to run
// after Setup has stored both. The codes returned by the factory replace the old ones.
void GlobalIllumination::RegisterShaders(ShaderFactory& factory)
{
    const int probes_int = static_cast<int>(m_probe_count);
    const float probes_float = static_cast<float>(m_probe_count);

    ShaderDescriptor visualize(kVisualizeFile, kVisualizeFile);
    // The same count goes in twice, once as a float define and once as an integer.
    visualize.AddDefine("MAX_NUM_OF_PROBES", probes_float).AddDefine("MAX_NUM_OF_PROBES_INT", probes_int);
    if (m_texture_atlas_mode)
        visualize.AddDefine("USE_TEXTURE_SH_ATLAS", 1);
    m_visualize_shader = factory.AddDescriptor(visualize);

    for (int variant = 0; variant < 4; ++variant) {
        ShaderDescriptor light(kDirectLightFile, kDirectLightFile);
        const bool directional = variant == kDirectional || variant == kDirectionalShadow;
        // Variants 0 and 2 are directional and get 1, while the omni variants 1 and 3 get 0.
        // Variants 2 and 3 also get the shadow define, so the array index matches
        // DirectLightVariant.
        light.AddDefine("SHADER_CODE", directional ? 1 : 0);
        if (variant == kDirectionalShadow || variant == kOmniShadow)
            light.AddDefine("HAS_SHADOW", 1);
        m_direct_light_shaders[variant] = factory.AddDescriptor(light);
    }

    m_uv_refresh_shader = factory.AddDescriptor(ShaderDescriptor(kUvRefreshFile, kUvRefreshFile));
    ShaderDescriptor transfer(kTransferFile, kTransferFile);
    transfer.AddDefine("MAX_NUM_OF_PROBES", probes_float);
    m_transfer_shader = factory.AddDescriptor(transfer);

    // Registers the SH shader last, with the size already in use. A stored size of 0 means none
    // was ever chosen, and 8 is taken.
    SetGenerateShWorkgroupSize(m_sh_workgroup_size != 0 ? m_sh_workgroup_size : kDefaultShWorkgroupSize);
}

// Drops the SH job's renderers first, because they were built for the old size, then registers a
// descriptor with the new one. The size is not checked against the device here; callers must pass
// one it accepts.
void GlobalIllumination::SetGenerateShWorkgroupSize(uint32_t size)
{
    ::DeleteRenderers(m_sh_job);
    m_sh_workgroup_size = size;
    ShaderDescriptor sh(kGenerateShFile);
    sh.SetWorkgroupSize(size, 1, 1)
        .AddDefine("MAX_NUM_OF_PROBES", static_cast<float>(m_probe_count))
        .AddDefine("MAX_NUM_OF_PROBES_INT", static_cast<int>(m_probe_count));
    if (m_texture_atlas_mode)
        sh.AddDefine("USE_TEXTURE_SH_ATLAS", 1);
    ShaderFactory* factory = ShaderFactory::GetInstance();
    // Without a factory the shader code becomes 0, while the requested size stays stored for a
    // later registration.
    m_sh_shader = factory ? factory->AddDescriptor(sh) : 0;
}

void GlobalIllumination::ClearProbes()
{
    // The list and the map describe the same probes and must be emptied together, or ProbeIndex
    // would return rows of probes no longer listed.
    m_probes.clear();
    m_probe_indices.clear();
}

bool GlobalIllumination::AddProbe(QXC::EnvProbe* probe)
{
    if (!probe)
        return false;
    // The atlases, the SH storage and the index list have room for m_probe_count probes; one more
    // would address a row that does not exist.
    if (m_probes.size() >= m_probe_count) {
        SceneLog("GI: probe %zu refused, the resources hold %u probes", m_probes.size(), m_probe_count);
        return false;
    }
    // The index is taken before the push, so the first probe gets 0 and the map agrees with the
    // list position.
    m_probe_indices[probe] = static_cast<uint32_t>(m_probes.size());
    m_probes.push_back(probe);
    return true;
}

int32_t GlobalIllumination::ProbeIndex(const QXC::EnvProbe* probe) const
{
    const auto found = m_probe_indices.find(probe);
    return found == m_probe_indices.end() ? -1 : static_cast<int32_t>(found->second);
}

void GlobalIllumination::RefreshProbeUvMaps(uint32_t command_buffer, const std::vector<uint32_t>& probe_indices)
{
    QXC::Camera camera;
    // A 90 degree view with square proportions covers exactly one cube face, so six of them close
    // around the probe without gaps.
    camera.Perspective(90.0f, kCellSize, kCellSize, 0.01f, 1024.0f);
    // A flipped NDC reverses the winding of triangles on screen, so the opposite side has to be
    // culled to keep the same faces.
    const NGL_cull_mode cull = ::GetInteger(NGL_ORIGIN) == NGL_ORIGIN_UPPER_LEFT_AND_NDC_FLIP ? NGL_CULL_FRONT
                                                                                                : NGL_CULL_BACK;
    ::Begin(m_uv_refresh_job, command_buffer);
    ::DepthState(m_uv_refresh_job, NGL_DEPTH_LESS, 1);
    QXC::Matrix4x4 mvp;
    UniformValues values{};
    // The table keeps the address of mvp, so assigning a new matrix before each draw is enough.
    values[Slot("mvp")] = mvp.m;
    for (uint32_t p : probe_indices) {
        // Indexes beyond the current probe list are skipped, which keeps a stale list from reading
        // past the end.
        if (p >= m_probes.size())
            continue;
        for (int face = 0; face < 6; ++face) {
            camera.SetCubeFace(m_probes[p]->samplingPosition, face);
            camera.Update();
            // Faces run along x and probes along y: face 2 of probe 3 lands at (32, 48).
            SetViewport(m_uv_refresh_job, kCellSize * face, kCellSize * static_cast<int32_t>(p), kCellSize, kCellSize);
            for (const Mesh* mesh : gi_meshes) {
                const Mesh3* geometry = Geometry(mesh);
                if (!geometry)
                    continue;
                // A mesh is drawn with its first world transform only.
                mvp = ModelViewProjection(mesh->worldTransforms[0], camera.viewProjection);
                ::Draw(m_uv_refresh_job, NGL_TRIANGLES, m_uv_refresh_shader, 1, &geometry->vertex_buffer,
                       geometry->index_buffer, cull, values.data());
            }
        }
    }
    ::End(m_uv_refresh_job);
}

void GlobalIllumination::RebuildProbes(uint32_t command_buffer, const std::vector<QXC::EnvProbe*>& probes)
{
    ClearProbes();
    for (QXC::EnvProbe* probe : probes) {
        // Stops quietly at the limit, so AddProbe does not log a refusal for each surplus probe.
        // Null entries are passed over by AddProbe and take no index.
        if (m_probes.size() >= m_probe_count)
            break;
        AddProbe(probe);
    }
    // The transition has to be flushed before the clear job begins, as the atlas is its
    // attachment. Beginning and ending that job without a draw clears it, even when no probe is
    // left.
    Transitions::Get().TransitionTexture(m_indirect_uv, NGL_COLOR_ATTACHMENT).Flush(command_buffer);
    ::Begin(m_uv_clear_job, command_buffer);
    ::End(m_uv_clear_job);
    // Lists 0 to n - 1, so every row in use is rendered again.
    std::vector<uint32_t> all(m_probes.size());
    for (uint32_t i = 0; i < all.size(); ++i)
        all[i] = i;
    RefreshProbeUvMaps(command_buffer, all);
}

// Draws all GI meshes once per light and lets additive blending sum the results. All transitions
// are collected and flushed before the job begins; the shadow maps must be readable and the
// lightmap writable by then.
void GlobalIllumination::EvaluateDirectLight(uint32_t command_buffer)
{
    Transitions& transitions = Transitions::Get();
    transitions.TransitionTexture(m_lightmap, NGL_COLOR_ATTACHMENT);
    for (const Light* light : lights) {
        if (const auto* map = light ? dynamic_cast<const LightShadowMap*>(light->GetShadowMap()) : nullptr)
            transitions.TransitionSubresources(map->GetAttachments(), NGL_SHADER_RESOURCE);
    }
    transitions.Flush(command_buffer);

    ::Begin(m_direct_light_job, command_buffer);
    SetViewport(m_direct_light_job, 0, 0, kLightmapSize, kLightmapSize);
    ::BlendState(m_direct_light_job, 0, NGL_BLEND_ONE_ONE, 15);
    QXC::Matrix4x4 model;
    for (const Light* light : lights) {
        if (!light)
            continue;
        // Directional (0) and omni (1) lights; spot lights add nothing to the lightmap.
        const int32_t type = light->GetLightType();
        // Tested before any uniform is set up, so other light types cost no draw.
        if (type != 0 && type != 1)
            continue;
        const auto* map = dynamic_cast<const LightShadowMap*>(light->GetShadowMap());
        // A scene light casts shadows by its shape's "light_cast_shadow", as its shadow map and
        // the deferred lights read it; the asset core's light-file flag stays unset for them.
        const bool casts = light->shape ? light->shape->castShadow : light->castShadow;
        // The shadow variant needs all three: a map of the expected type, a light that casts, and
        // the global switch. Otherwise the light is still added, only without shadows.
        const bool shadowed = map && casts && shadows;
        // Adding 2 moves to the matching shadow variant: omni is 1, with a shadow 3.
        const int variant = (type == 0 ? kDirectional : kOmni) + (shadowed ? 2 : 0);

        UniformValues values{};
        values[Slot("light_pos")] = &light->light_pos;
        values[Slot("light_dir")] = &light->light_dir;
        values[Slot("light_color")] = &light->light_color;
        values[Slot("attenuation_parameters")] = &light->attenuation_parameters;
        values[Slot("model")] = model.m;
        // Declared outside the block below because the table keeps its address until the draws of
        // this light are done.
        float shadow_light_pos[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        if (map) {
            shadow_light_pos[0] = map->light_position.x;
            shadow_light_pos[1] = map->light_position.y;
            shadow_light_pos[2] = map->light_position.z;
            shadow_light_pos[3] = map->cube_far;
            values[Slot("shadow_map")] = &map->texture;
            values[Slot("shadow_matrix")] = map->shadow_matrix.m;
            values[Slot("shadow_light_pos")] = shadow_light_pos;
        }
        for (const Mesh* mesh : gi_meshes) {
            const Mesh3* geometry = Geometry(mesh);
            if (!geometry)
                continue;
            // Overwrites the matrix the table already points to, so the next draw sees this mesh's
            // transform.
            model = mesh->worldTransforms[0];
            ::Draw(m_direct_light_job, NGL_TRIANGLES, m_direct_light_shaders[variant], 1, &geometry->vertex_buffer,
                   geometry->index_buffer, NGL_CULL_NONE, values.data());
        }
    }
    ::End(m_direct_light_job);
}

void GlobalIllumination::TransferLightmapToAtlas(uint32_t command_buffer, const ShapeBuffers& quad,
                                                 const std::vector<QXC::EnvProbe*>& visible)
{
    // The lightmap was a render target in EvaluateDirectLight and is sampled now, so its state has
    // to change before the job begins. The UV atlas needs the same after a rebuild.
    Transitions::Get()
        .TransitionTexture(m_envmap_atlas, NGL_COLOR_ATTACHMENT)
        .TransitionTexture(m_lightmap, NGL_SHADER_RESOURCE)
        .TransitionTexture(m_indirect_uv, NGL_SHADER_RESOURCE)
        .Flush(command_buffer);
    UniformValues values{};
    values[Slot("m_direct_lightmap")] = &m_lightmap;
    values[Slot("m_envprobe_indirect_uv_map")] = &m_indirect_uv;
    values[Slot("sky_color")] = sky_color;

    ::Begin(m_transfer_job, command_buffer);
    for (const QXC::EnvProbe* probe : visible) {
        const int32_t p = ProbeIndex(probe);
        // A probe that was never added has no row to draw into.
        if (p < 0)
            continue;
        // The quad fills the probe's whole band, all six faces at once: for probe 3 that is x 0 to
        // 96 and y 48 to 64. Using the list index keeps the row the same however the visible list
        // is ordered.
        SetViewport(m_transfer_job, 0, kCellSize * p, kAtlasWidth, kCellSize);
        ::Draw(m_transfer_job, NGL_TRIANGLES, m_transfer_shader, 1, &quad.vertex_buffer, quad.index_buffer,
               NGL_CULL_NONE, values.data());
    }
    ::End(m_transfer_job);
}

// Packs the visible probes to the front in the order given. Visible probes with indices 5 and 2
// give word 0 = 5, word 4 = 2 and a count of 2.
uint32_t GlobalIllumination::FillIndexList(const std::vector<QXC::EnvProbe*>& visible)
{
    // Removes entries of an earlier frame or of the warm-up behind the new ones.
    std::fill(m_index_list.begin(), m_index_list.end(), 0u);
    uint32_t count = 0;
    for (const QXC::EnvProbe* probe : visible) {
        const int32_t p = ProbeIndex(probe);
        // Unlisted probes are left out of the count. The second test protects the list's end if
        // the visible list names a probe more than once.
        if (p < 0 || count >= m_probe_count)
            continue;
        m_index_list[size_t{4} * count++] = static_cast<uint32_t>(p);
    }
    return count;
}

void GlobalIllumination::TransitionShStorage(int32_t state) const
{
    // Only queues the change for whichever storage is in use; callers flush afterwards.
    if (m_texture_atlas_mode)
        Transitions::Get().TransitionTexture(m_sh_atlas, state);
    else
        Transitions::Get().TransitionBuffer(m_sh_buffer, state);
}

void GlobalIllumination::BindShStorage(const void** values) const
{
    // Binds what the SH reduction needs: the environment atlas as input, the storage as output and
    // the index list. The buffer is bound as a whole, since one dispatch writes the slots of many
    // probes.
    values[Slot("m_envprobe_envmap_atlas")] = &m_envmap_atlas;
    if (m_texture_atlas_mode)
        values[Slot("m_envprobe_sh_atlas_texture")] = &m_sh_atlas;
    else
        values[Slot("m_envprobe_sh_atlas")] = m_sh_binding;
    values[Slot("envprobe_index")] = m_index_list.data();
}

void GlobalIllumination::GenerateSh(uint32_t command_buffer, const ShapeBuffers& /*quad*/,
                                    const std::vector<QXC::EnvProbe*>& visible)
{
    const uint32_t count = FillIndexList(visible);
    // Returns before any transition, so a frame without a listed visible probe leaves the storage
    // as it was.
    if (count == 0)
        return;
    // The atlas was just written as a colour attachment, and the compute stage may read it only
    // after this transition. Both changes are flushed together ahead of the dispatch.
    Transitions::Get().TransitionTexture(m_envmap_atlas, NGL_COMPUTE_SHADER_RESOURCE);
    TransitionShStorage(NGL_COMPUTE_SHADER_UNORDERED_ACCESS);
    Transitions::Get().Flush(command_buffer);
    UniformValues values{};
    BindShStorage(values.data());
    ::Begin(m_sh_job, command_buffer);
    ::Dispatch(m_sh_job, m_sh_shader, 1, count, 1, values.data());
    ::End(m_sh_job);
}

void GlobalIllumination::RenderProbes(uint32_t command_buffer, const int32_t viewport[4], const QXC::Camera& camera,
                                      const ShapeBuffers& sphere)
{
    Transitions& transitions = Transitions::Get();
    transitions.TransitionTexture(m_color_target, NGL_COLOR_ATTACHMENT)
        .TransitionTexture(m_depth_target, NGL_READ_ONLY_DEPTH_ATTACHMENT)
        .TransitionTexture(m_envmap_atlas, NGL_SHADER_RESOURCE);
    TransitionShStorage(m_texture_atlas_mode ? NGL_SHADER_RESOURCE : NGL_SHADER_RESOURCE_READ_WRITE);
    transitions.Flush(command_buffer);

    ::ViewportScissor(m_visualize_job, viewport, viewport);
    ::Begin(m_visualize_job, command_buffer);
    // The depth target is read-only in this job: tested, not written.
    ::DepthState(m_visualize_job, NGL_DEPTH_LESS, 0);
    QXC::Matrix4x4 mvp;
    float index = 0.0f;
    // Unlike the compute pass, each draw binds just one probe's nine coefficients, 144 bytes, and
    // moves the offset along.
    uint32_t binding[3] = {m_sh_buffer, 0, kShCoefficients * kShElementBytes};
    UniformValues values{};
    values[Slot("mvp")] = mvp.m;
    // Here the slot receives the address of a single float, whereas the compute pass puts the
    // index list into the same slot.
    values[Slot("envprobe_index")] = &index;
    values[Slot("m_envprobe_envmap_atlas")] = &m_envmap_atlas;
    if (m_texture_atlas_mode)
        values[Slot("m_envprobe_sh_atlas_texture")] = &m_sh_atlas;
    else
        values[Slot("m_envprobe_sh_atlas")] = binding;
    // Goes through all listed probes, visible or not, so a probe left out of recent GenerateSh
    // calls shows the coefficients it last received.
    for (size_t i = 0; i < m_probes.size(); ++i) {
        QXC::Matrix4x4 model;
        model.Translate(m_probes[i]->samplingPosition);
        model.Scale(QXC::Vector3(0.25f, 0.25f, 0.25f));
        mvp = ModelViewProjection(model, camera.viewProjection);
        index = static_cast<float>(i);
        // Slots lie 256 bytes apart although 144 are bound: probe 3 starts at byte 768.
        binding[1] = static_cast<uint32_t>(i) * kShElementsPerProbe * kShElementBytes;
        ::Draw(m_visualize_job, NGL_TRIANGLES, m_visualize_shader, 1, &sphere.vertex_buffer, sphere.index_buffer,
               NGL_CULL_BACK, values.data());
    }
    ::End(m_visualize_job);
}

// Prepares the index list and three callbacks, then leaves the choice of size to the helper. The
// list is overwritten here, which does no lasting harm as GenerateSh fills it anew before each
// dispatch.
void GlobalIllumination::WarmUpGenerateSh(WarmupHelper& helper, uint32_t command_buffer)
{
    if (m_probe_count == 0)
        return;
    // The trials reduce every other probe.
    const uint32_t groups = std::max(1u, m_probe_count / 2);
    std::fill(m_index_list.begin(), m_index_list.end(), 0u);
    // With 5 probes there are 2 groups, which get probes 0 and 2. A single probe gives 1 group
    // with probe 0.
    for (uint32_t i = 0; i < groups && i < m_probe_count; ++i)
        m_index_list[size_t{4} * i] = std::min(2 * i, m_probe_count - 1);
    UniformValues values{};

    WorkgroupSearch search;
    search.key = kShKey;
    search.candidates = {8, 16, 32, 64, 128, 256};
    // Found by asking the device, so the search has a usable size to fall back on when 8 is
    // refused.
    search.default_size = FallbackWorkgroupSize(helper);
    search.manual_message = "generate sh workgroup size manually set to ";
    search.start_message = "\nWarm up Generate SH shader...\n";
    search.job = m_sh_job;
    search.command_buffer = command_buffer;
    // Each trial size goes through the same path as a normal change, which also renews
    // m_sh_shader.
    search.rebuild = [this](uint32_t size) { SetGenerateShWorkgroupSize(size); };
    search.prepare = [this](uint32_t buffer) {
        Transitions::Get().TransitionTexture(m_envmap_atlas, NGL_SHADER_RESOURCE);
        TransitionShStorage(NGL_SHADER_RESOURCE_READ_WRITE);
        Transitions::Get().Flush(buffer);
    };
    // Reads m_sh_shader through this on each call and so picks up the shader of the latest
    // rebuild. The table is captured by reference, so the callback may only run while this method
    // is active.
    search.dispatch = [this, groups, &values]() {
        BindShStorage(values.data());
        return ::Dispatch(m_sh_job, m_sh_shader, 1, groups, 1, values.data());
    };
    helper.SearchWorkgroupSize(search);
}

void GlobalIllumination::ReloadShaders()
{
    // The UV clear job is absent because it never draws and so uses no shader. The shader codes
    // stay as they are; RegisterShaders is what renews them.
    for (uint32_t job : {m_visualize_job, m_sh_job, m_direct_light_job, m_transfer_job, m_uv_refresh_job})
        ::DeleteRenderers(job);
}

}  // namespace VTRL
