// The render stages of one frame of the authored test scene on the recording back end: per
// switch combination the draws (shader, geometry, cull mode) with their non-null uniform slots,
// the states and the transitions of each stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "qxc/light_shape.h"
#include "qxc/material.h"
#include "qxc/mesh.h"
#include "qxc/actor.h"
#include "qxc/camera.h"
#include "scene5/bloom.h"
#include "scene5/bloom_ring_blur.h"
#include "scene5/compute_motion_blur.h"
#include "scene5/dof.h"
#include "scene5/global_illumination.h"
#include "scene5/hdr_processor.h"
#include "scene5/mip_generator.h"
#include "scene5/separable_blur.h"
#include "scene5/light.h"
#include "scene5/material.h"
#include "scene5/mesh3.h"
#include "scene5/particle_system.h"
#include "scene5/scene5_pipeline.h"
#include "scene5/shapes.h"
#include "scene5/testing/authored_scene_test.h"

namespace {

using VTRL::RenderSwitches;
using VTRL::Scene5Pipeline;

// One Draw as the stages made it, with the slots that held a value.
struct DrawRecord
{
    // Every field has a default, so a record stays readable even for parts of the draw that were
    // not supplied.
    uint32_t job = 0;
    uint32_t shader = 0;
    // The first vertex buffer alone, or 0 when the draw had none. GeometryName and the mesh tests
    // tell shapes and levels of detail apart by this id.
    uint32_t vertex_buffer = 0;
    uint32_t index_buffer = 0;
    // The cull mode as a number, since it ends the texts of StageDraws. Two-sided materials and
    // the full-screen quads of most stages expect 2, one-sided meshes expect 0 and the light
    // volumes mostly 1.
    int32_t cull = 0;
    // Names of the slots whose pointer was not null. A slot can be listed here and have no entry
    // in values, because only slots with a known byte size are copied.
    std::set<std::string> slots;
    // Copies of the values of the slots with a known form.
    std::map<std::string, std::vector<uint8_t>> values;

    // Reads the float at the given index, counted in floats and not bytes. A slot that was not
    // captured, or is too short, gives -1.0e30, so a comparison fails with a visible number
    // instead of reading out of range. With the 8 bytes of "tap_offsets", index 1 needs 8 bytes
    // and works, while index 2 needs 12 and gives the marker.
    float Float(const std::string& slot, size_t index = 0) const
    {
        const auto found = values.find(slot);
        if (found == values.end() || found->second.size() < (index + 1) * sizeof(float))
            return -1.0e30f;
        float value = 0.0f;
        // The copy is a byte vector, so the value is taken out with memcpy rather than through a
        // cast pointer, which would break the aliasing rules.
        std::memcpy(&value, found->second.data() + index * sizeof(float), sizeof(float));
        return value;
    }
    // The same lookup for slots that hold ids or levels, with 0xffffffff as the marker for a value
    // that was not captured. In "input_texture_lod" index 0 is the texture and index 1 its mip
    // level.
    uint32_t Id(const std::string& slot, size_t index = 0) const
    {
        const auto found = values.find(slot);
        if (found == values.end() || found->second.size() < (index + 1) * sizeof(uint32_t))
            return 0xffffffffu;
        uint32_t value = 0;
        std::memcpy(&value, found->second.data() + index * sizeof(uint32_t), sizeof(uint32_t));
        return value;
    }
};

// CapturingDraw is a free function without a context argument, so it reaches its records through
// this one list. The list is shared by the tests of the process and keeps growing until someone
// clears it: clear it before the calls to be examined, as Frame does.
std::vector<DrawRecord>& Draws()
{
    static std::vector<DrawRecord> draws;
    return draws;
}

// The bytes of the slots whose form every stage shares.
const std::map<std::string, size_t> kValueSizes = {
    {"mvp", 64},          {"lod_level", 4},       {"debug_mesh_lod_index", 4}, {"tap_offsets", 8},
    {"input_texture_lod", 16}, {"color_texture", 4}, {"ssao_texture", 4},     {"input_texture", 4},
    {"inv_resolution", 8}, {"lighting_texture", 4}, {"gbuffer_depth_texture", 4}, {"indirect_weight_texture", 4},
    {"hdr_exposure", 4}, {"environment_brdf", 4}, {"envmap0", 4},
};

// Start installs this as the back end's Draw. It turns one call into a DrawRecord and copies the
// uniform bytes at once, so the record does not depend on what the caller does with its memory
// afterwards.
void CapturingDraw(uint32_t job, NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
                   const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull,
                   const void** uniform_values)
{
    DrawRecord record;
    record.job = job;
    record.shader = shader_code;
    // Checked before the read because the count is only expected to be 1 further down, and that
    // expectation does not stop the function.
    record.vertex_buffer = vertex_buffer_count > 0 ? vertex_buffers[0] : 0;
    record.index_buffer = index_buffer;
    record.cull = cull;
    // These two expectations hold for every captured draw, those of loading and warm-up included.
    // They do not abort, so the draw is still recorded when one fails.
    EXPECT_EQ(primitive, NGL_TRIANGLES);
    EXPECT_EQ(vertex_buffer_count, 1u);
    // The array is indexed in the order of kBuiltinUniforms and must have kBuiltinUniformCount
    // entries, with null for a slot the stage leaves unset.
    for (size_t slot = 0; slot < VTRL::kBuiltinUniformCount; ++slot) {
        const void* value = uniform_values[slot];
        if (!value)
            continue;
        const std::string name = VTRL::kBuiltinUniforms[slot].name;
        record.slots.insert(name);
        // The table's size decides how many bytes are read from the caller's pointer, so an entry
        // must not be larger than the smallest value a stage passes in that slot. A slot without
        // an entry is kept by name alone.
        if (const auto size = kValueSizes.find(name); size != kValueSizes.end()) {
            const auto* bytes = static_cast<const uint8_t*>(value);
            record.values[name].assign(bytes, bytes + size->second);
        }
    }
    Draws().push_back(std::move(record));
}

// The pipeline under test with one addition: a callback that runs just before the real Init, when
// switches can still decide which objects Init creates.
class HookedPipeline : public Scene5Pipeline
{
public:
    QXC::QXC_Status Init() override
    {
        // An empty std::function throws when called, so a pipeline without a callback goes
        // straight to the base Init.
        if (before_init)
            before_init(*this);
        return Scene5Pipeline::Init();
    }

    // Has to be set before Init runs, which Start does inside the factory. It receives the
    // pipeline itself, so the callback needs no pointer to it.
    std::function<void(HookedPipeline&)> before_init;
};

// Loads the authored scene with a HookedPipeline, runs frames, and turns the recorded ids into
// stable names. Numeric codes, jobs and buffers depend on creation order, so the tests compare
// texts such as "ssao:sao:quad:2" instead. Call Start first: the naming helpers dereference scene
// without a check.
class StagesTest : public VTRL::Testing::AuthoredSceneTest
{
protected:
    // Loads the scene file with the given API and adaptation mode and installs CapturingDraw.
    // Global illumination is switched off unless before_init turns it on again. A failed load is
    // reported as a fatal failure that returns only from the function it occurs in, so callers
    // check HasFatalFailure before they use scene.
    void Start(const std::string& scene_file = "scene_5_high.xml", NGL_api api = NGL_OPENGL,
               const std::function<void(HookedPipeline&)>& before_init = {}, int32_t adaptation_mode = 0)
    {
        VTRL::Testing::HarnessSettings settings = VTRL::Testing::AuthoredSceneSettings(scene_file);
        settings.api = api;
        settings.adaptation_mode = adaptation_mode;
        Load(
            [this, before_init] {
                // The fixture keeps a plain pointer while ownership leaves with the returned
                // unique_ptr, so scene is valid only as long as the loaded pipeline lives.
                auto created = std::make_unique<HookedPipeline>();
                scene = created.get();
                // The callback is captured by value because it is stored in the pipeline, which
                // outlives this call's parameters.
                scene->before_init = [before_init](HookedPipeline& hooked) {
                    // The global-illumination object does not exist yet.
                    hooked.SetRenderSwitch(RenderSwitches::kGlobalIllumination, false);
                    // Runs after the default above, so a test's own choice wins: the
                    // global-illumination cases set the switch back to true here.
                    if (before_init)
                        before_init(hooked);
                };
                return created;
            },
            settings, CapturingDraw);
    }

    // One frame; the draws and calls it made.
    void Frame()
    {
        // Drops the draws of loading, warm-up and earlier frames, and with them the targets of
        // pointers returned by DrawsWith.
        Draws().clear();
        RunFrame();
    }

    // Finds the name of a shader code by asking the scene's own codes first, then global
    // illumination, the post effects and the particles. The first match wins. The codes are read
    // from the live pipeline at each call, so the names stay right after a test loads another
    // scene.
    std::string ShaderName(uint32_t code) const
    {
        const VTRL::SceneShaderCodes& c = scene->m_shader_codes;
        const std::pair<int32_t, const char*> kCodes[] = {
            {c.light_omni, "light_omni"},
            {c.light_omni_shadow, "light_omni_shadow"},
            {c.light_directional, "light_directional"},
            {c.light_directional_cube, "light_directional_cube"},
            {c.light_directional_cube_shadow, "light_directional_cube_shadow"},
            {c.light_spot, "light_spot"},
            {c.light_spot_shadow, "light_spot_shadow"},
            {c.light_emissive, "light_emissive"},
            {c.ibl, "ibl"},
            {c.light_irradiance, "light_irradiance"},
            {c.normalize_indirect, "normalize_indirect"},
            {c.sao, "sao"},
            {c.apply_ssao, "apply_ssao"},
            {c.final_manual_exposure, "final_manual_exposure"},
            {c.final, "final"},
            {c.bilateral_upsample, "bilateral_upsample"},
            {c.depth_downsample, "depth_downsample"},
            {c.depth_downsample_linearize, "depth_downsample_linearize"},
        };
        for (const auto& [value, name] : kCodes)
            if (static_cast<uint32_t>(value) == code)
                return name;
        // The object is there only when its switch was on during Init, so null is a normal case.
        if (const VTRL::GlobalIllumination* gi = scene->GetGlobalIllumination()) {
            const char* const kVariants[] = {"gi_directional", "gi_omni", "gi_directional_shadow", "gi_omni_shadow"};
            // The index order is fixed by kVariants: 0 directional, 1 omni, 2 and 3 the same two
            // with shadows. A different order in GetDirectLightShaders would swap the names
            // without any other sign.
            for (int variant = 0; variant < 4; ++variant)
                if (gi->GetDirectLightShaders()[variant] == code)
                    return kVariants[variant];
        }
        const std::map<uint32_t, std::string> effects = EffectShaders();
        if (const auto effect = effects.find(code); effect != effects.end())
            return effect->second;
        if (const VTRL::ParticleSystem* particles = scene->GetParticleSystem();
            particles && particles->GetParticleShader() == code)
            return "particle";
        // Whatever matched nothing above counts as a material shader. That covers the meshes' many
        // materials but also the probe transfer, which is why its expected text is
        // "gi_transfer:material:quad:2".
        return "material";
    }

    // The shader codes of the post effects: every blur pass "gauss", the bloom's bright pass and
    // chain, the motion blur and the depth of field's apply pass.
    std::map<uint32_t, std::string> EffectShaders() const
    {
        // A later assignment replaces an earlier one for the same code. Passes that do the same
        // work get the same name, so a shader shared by two blurs still reads "gauss".
        std::map<uint32_t, std::string> names;
        const auto add_blur = [&](VTRL::FragmentBlur* blur) {
            if (!blur)
                return;
            names[blur->VerticalPass().Shader()] = "gauss";
            names[blur->HorizontalPass().Shader()] = "gauss";
        };
        add_blur(scene->GetSsaoBlur());
        add_blur(scene->GetTransparencyBlur());
        if (VTRL::Bloom* bloom = scene->GetBloom()) {
            names[bloom->BrightShaderManual()] = "bright_manual";
            names[bloom->BrightShaderAuto()] = "bright_auto";
            names[bloom->Chain().Shader()] = "downsample";
            // The two bloom variants own different passes. The full one has a two-pass blur at
            // each level from 0, the other a ring blur down and up from level 1, so asking for the
            // wrong kind has to be avoided here.
            if (bloom->Variant() == VTRL::BloomVariant::kFull) {
                for (uint32_t i = 0; i < bloom->GetLevelCount(); ++i)
                    add_blur(&bloom->LevelBlur(i));
            } else {
                for (uint32_t i = 1; i < bloom->GetLevelCount(); ++i) {
                    names[bloom->DownBlur(i)->Shader()] = "ring_down";
                    names[bloom->UpBlur(i)->Shader()] = "ring_up";
                }
            }
        }
        if (const VTRL::ComputeMotionBlur* motion_blur = scene->GetMotionBlur())
            names[motion_blur->GetBlurShader()] = "motion_blur";
        if (const VTRL::DOF* dof = scene->GetDOF()) {
            names[dof->VerticalPass()->Shader()] = "gauss";
            names[dof->HorizontalPass()->Shader()] = "gauss";
            names[dof->GetApplyShader()] = "dof";
            // Named whether or not the half-resolution variant is in use. EffectJobs, in contrast,
            // asks IsHalfRes before it names the job.
            names[dof->GetDownsampleShader()] = "downsample";
        }
        return names;
    }

    // The jobs of the post effects by what they do.
    std::map<uint32_t, std::string> EffectJobs() const
    {
        // Maps job ids to names the way EffectShaders maps shader codes. Both are needed: several
        // blurs share the name "gauss", and only the job tells that a pass belongs to, say,
        // "ssao_blur_v" and not "dof_v".
        std::map<uint32_t, std::string> names;
        const auto add_blur = [&](VTRL::FragmentBlur* blur, const std::string& name) {
            if (!blur)
                return;
            names[blur->VerticalPass().GetJob(0)] = name + "_v";
            names[blur->HorizontalPass().GetJob(0)] = name + "_h";
        };
        add_blur(scene->GetSsaoBlur(), "ssao_blur");
        add_blur(scene->GetTransparencyBlur(), "transp_blur");
        if (VTRL::Bloom* bloom = scene->GetBloom()) {
            names[bloom->BrightJob()] = "bright";
            // The jobs of the chain share one name, so an expected list shows how many downsamples
            // ran but not which level each wrote. Four levels need three of them.
            for (uint32_t job : bloom->Chain().Jobs())
                names[job] = "bloom_chain";
            if (bloom->Variant() == VTRL::BloomVariant::kFull) {
                for (uint32_t i = 0; i < bloom->GetLevelCount(); ++i)
                    add_blur(&bloom->LevelBlur(i), "bloom" + std::to_string(i));
            } else {
                for (uint32_t i = 1; i < bloom->GetLevelCount(); ++i) {
                    // at() throws when a blur has no job, which ends the test instead of reading
                    // past an empty list.
                    names[bloom->DownBlur(i)->Jobs().at(0)] = "bloom_down" + std::to_string(i);
                    names[bloom->UpBlur(i)->Jobs().at(0)] = "bloom_up" + std::to_string(i);
                }
            }
        }
        if (const VTRL::ComputeMotionBlur* motion_blur = scene->GetMotionBlur())
            names[motion_blur->GetBlurJob()] = "motion_blur";
        if (const VTRL::DOF* dof = scene->GetDOF()) {
            names[dof->VerticalPass()->GetJob(0)] = "dof_v";
            names[dof->HorizontalPass()->GetJob(0)] = "dof_h";
            for (uint32_t job : dof->GetApplyJobs())
                names[job] = "dof_apply";
            if (dof->IsHalfRes())
                names[dof->GetDownsampleJob()] = "dof_half";
        }
        return names;
    }

    // Recognises the four shared shapes by vertex buffer. Everything else is "mesh", including the
    // particles, hence "transp:particle:mesh:0".
    std::string GeometryName(uint32_t vertex_buffer) const
    {
        const VTRL::Shapes& shapes = *scene->m_shapes;
        if (vertex_buffer == shapes.quad.vertex_buffer)
            return "quad";
        if (vertex_buffer == shapes.sphere.vertex_buffer)
            return "sphere";
        if (vertex_buffer == shapes.cone.vertex_buffer)
            return "cone";
        if (vertex_buffer == shapes.cube.vertex_buffer)
            return "cube";
        return "mesh";
    }

    // Names a job, starting with the scene's own jobs. Those that depend on a switch or tier are
    // optional values and are tested before they are read. An unknown job becomes "job" and its
    // number, and StageDraws leaves out names with that prefix, so a new stage needs a name here
    // before its draws can appear in the lists.
    std::string JobName(uint32_t job) const
    {
        const VTRL::Scene5Jobs& jobs = scene->m_jobs;
        if (job == scene->GetMainJob())
            return "main";
        if (job == scene->GetForwardJob())
            return "forward";
        if (jobs.final && job == *jobs.final)
            return "final";
        if (jobs.ssao && job == *jobs.ssao)
            return "ssao";
        if (jobs.transp_render && job == *jobs.transp_render)
            return "transp";
        // The position in the list is the mip level that the job writes, so "dd0" is the job that
        // fills level 0 of the half-resolution depth.
        for (size_t level = 0; level < jobs.depth_downsample.size(); ++level)
            if (job == jobs.depth_downsample[level])
                return "dd" + std::to_string(level);
        if (const VTRL::GlobalIllumination* gi = scene->GetGlobalIllumination()) {
            if (job == gi->GetDirectLightJob())
                return "gi_direct";
            if (job == gi->GetTransferJob())
                return "gi_transfer";
        }
        const std::map<uint32_t, std::string> effects = EffectJobs();
        if (const auto effect = effects.find(job); effect != effects.end())
            return effect->second;
        return "job" + std::to_string(job);
    }

    // "job:shader:geometry:cull" per draw, the mesh draws of the G-buffer and the shadow maps'
    // caster draws (scene5_shadow_wiring_tests) left out.
    std::vector<std::string> StageDraws() const
    {
        std::vector<std::string> texts;
        for (const DrawRecord& draw : Draws()) {
            const std::string shader = ShaderName(draw.shader);
            // Material draws are dropped in the main job only; those of the forward job stay in
            // the lists. The second test is a prefix test, rfind with position 0, and no name
            // given by JobName or EffectJobs starts with "job" except the fallback.
            if ((JobName(draw.job) == "main" && shader == "material") || JobName(draw.job).rfind("job", 0) == 0)
                continue;
            texts.push_back(JobName(draw.job) + ":" + shader + ":" + GeometryName(draw.vertex_buffer) + ":" +
                            std::to_string(draw.cull));
        }
        return texts;
    }

    // Returns the matching draws in the order they were made. The pointers lead into the list
    // behind Draws(), so they are good only until the next draw is captured or the list is
    // cleared.
    std::vector<const DrawRecord*> DrawsWith(const std::string& shader) const
    {
        std::vector<const DrawRecord*> found;
        for (const DrawRecord& draw : Draws())
            if (ShaderName(draw.shader) == shader)
                found.push_back(&draw);
        return found;
    }

    // The calls from the first that starts with `from` up to, not including, the first after it
    // that starts with `to`; only those starting with one of the prefixes.
    std::vector<std::string> CallsBetween(const std::string& from, const std::string& to,
                                          const std::vector<std::string>& prefixes) const
    {
        const std::vector<std::string> texts = driver->Backend().CallTexts();
        auto begin = std::find_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(from, 0) == 0; });
        std::vector<std::string> found;
        // Without the opening call the result is empty, which a comparison with an expected list
        // then reports.
        if (begin == texts.end())
            return found;
        // Starts one past the opening call, so that call is not part of the result. If no closing
        // call follows, the range runs to the end of the recording. A call is added once per
        // prefix it matches, so the prefixes passed in should not overlap.
        for (auto it = begin + 1; it != texts.end() && it->rfind(to, 0) != 0; ++it)
            for (const std::string& prefix : prefixes)
                if (it->rfind(prefix, 0) == 0)
                    found.push_back(*it);
        return found;
    }

    // The barriers of the frame as "texture/level:state" lists, one per Barrier call.
    std::vector<std::string> Barriers() const
    {
        // Builds one text per Barrier call, so transitions made together stay together and a test
        // can tell one call from two. Each entry ends in a space, the last one too: a single
        // transition reads "gbuffer_depth/0:6 ", and expected texts need that final space.
        std::vector<std::string> lists;
        for (const auto& call : driver->Backend().Calls()) {
            if (call.slot != ngl::Slot::Barrier)
                continue;
            std::string text;
            for (const NGL_texture_barrier& b : call.texture_barriers)
                text += TargetName(static_cast<uint32_t>(b.m_texture)) + "/" + std::to_string(b.m_level) + ":" +
                        std::to_string(b.m_new_state) + " ";
            lists.push_back(text);
        }
        return lists;
    }

    // Names the textures the scene itself owns. Others, such as the outputs of the blurs and the
    // bloom, come back as their number in text form, and expected barrier texts have to spell them
    // that way.
    std::string TargetName(uint32_t id) const
    {
        const VTRL::Scene5RenderTargets& t = scene->m_targets;
        const std::pair<uint32_t, const char*> kTargets[] = {
            {t.gbuffer_color, "gbuffer_color"},       {t.gbuffer_specular, "gbuffer_specular"},
            {t.gbuffer_normal, "gbuffer_normal"},     {t.indirect_light_weight, "indirect_light_weight"},
            {t.gbuffer_velocity, "gbuffer_velocity"}, {t.gbuffer_depth, "gbuffer_depth"},
            {t.lighting, "lighting"},                 {t.depth_half_texture, "depth_half_texture"},
            {t.half_res_transp, "half_res_transp"},   {t.ssao, "ssao"},
            {t.final, "final"},
        };
        for (const auto& [value, name] : kTargets)
            if (value == id)
                return name;
        return std::to_string(id);
    }

    // Counts the log lines that contain the text anywhere. A line with two occurrences counts
    // once.
    size_t LogCount(const std::string& line) const
    {
        const auto& lines = driver->Log().Lines();
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                                 [&](const std::string& l) { return l.find(line) != std::string::npos; }));
    }

    // Not owned. It is set by the factory in Start and replaced at the next Start; between a
    // TearDown and that Start it must not be used.
    HookedPipeline* scene = nullptr;
};

// The lights of the test scene in the order the visible list has them: omni (no shadow), spot
// (casts shadows), the plain sun (casts shadows, no shadowed variant of the quad), the box sun,
// the brazier (omni).
std::vector<std::string> LightDraws(bool shadows)
{
    // The shadow setting changes the spot entry alone: "light_spot_shadow" or "light_spot". The
    // other four texts are the same in both cases.
    return {
        "main:light_omni:sphere:1",
        std::string("main:") + (shadows ? "light_spot_shadow" : "light_spot") + ":cone:1",
        "main:light_directional:quad:2",
        "main:light_directional_cube:cube:1",
        "main:light_omni:sphere:1",
    };
}

// Joins the lists in the order given. A single draw can be passed as a braced one-element list, as
// the image-based lighting case does.
std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Loads the scene anew for each case, runs one frame and compares the whole ordered list of stage
// draws. An extra draw, an absent one or two in the wrong order each fail, so a change in stage
// order has to be carried into the lists below.
TEST_F(StagesTest, EachSwitchCombinationDrawsItsStagesInFrameOrder)
{
    // One draw per mip level. Level 0 reads the full-size depth and linearizes it; levels 1 to 4
    // each reduce the level before.
    const std::vector<std::string> kDepthChain = {"dd0:depth_downsample_linearize:quad:0", "dd1:depth_downsample:quad:0",
                                                  "dd2:depth_downsample:quad:0", "dd3:depth_downsample:quad:0",
                                                  "dd4:depth_downsample:quad:0"};
    const std::vector<std::string> kSsao = {"ssao:sao:quad:2"};
    const std::vector<std::string> kApplySsao = {"forward:apply_ssao:quad:2"};
    // The sky dome (material type 1, seen from inside: two-sided), the emissive bucket drawn
    // again, the transparent bucket: the brazier's fire and glow billboards (two-sided; the
    // culler lists every mesh of a visible actor) and the window crate.
    const std::vector<std::string> kForwardMeshes = {"forward:material:mesh:2", "forward:light_emissive:mesh:0",
                                                     "forward:material:mesh:2", "forward:material:mesh:2",
                                                     "forward:material:mesh:0"};
    const std::vector<std::string> kComposite = {"forward:bilateral_upsample:quad:0"};
    const std::vector<std::string> kFinal = {"final:final_manual_exposure:quad:2"};
    // The blurs' vertical then horizontal passes: the transparency blur after the light shafts,
    // the SSAO blur after the SSAO pass.
    // The particles (alive since the warm-up's animated frame at 1 s) draw into the blur's second
    // pass, or into the half-resolution job without the blur.
    const std::vector<std::string> kTranspBlurPasses = {"transp_blur_v:gauss:quad:2", "transp_blur_h:gauss:quad:2"};
    const std::vector<std::string> kTranspBlur = Concat({kTranspBlurPasses, {"transp_blur_h:particle:mesh:0"}});
    const std::vector<std::string> kParticlesUnblurred = {"transp:particle:mesh:0"};
    const std::vector<std::string> kSsaoBlur = {"ssao_blur_v:gauss:quad:2", "ssao_blur_h:gauss:quad:2"};
    // Builds the full bloom's 12 draws: 1 bright pass, 3 downsamples and 8 blur passes over 4
    // levels. The vertical passes of the four levels come first, bloom0_v to bloom3_v, then the
    // horizontal ones. The bright shader is a parameter because it follows the exposure mode.
    const auto full_bloom = [](const char* bright) {
        std::vector<std::string> draws = {std::string("bright:") + bright + ":quad:2"};
        for (int i = 0; i < 3; ++i)
            draws.push_back("bloom_chain:downsample:quad:2");
        for (const char* pass : {"_v", "_h"})
            for (int i = 0; i < 4; ++i)
                draws.push_back("bloom" + std::to_string(i) + pass + ":gauss:quad:2");
        return draws;
    };
    const std::vector<std::string> kBloom = full_bloom("bright_manual");
    // Nine draws: the bright pass, four ring blurs down and four up. The up passes are also listed
    // from 1 to 4. The first ring entry is "bloom_down1:ring_down:quad:2".
    std::vector<std::string> kMobileBloom = {"bright:bright_manual:quad:2"};
    for (const char* ring : {"down", "up"})
        for (int i = 1; i < 5; ++i)
            kMobileBloom.push_back("bloom_" + std::string(ring) + std::to_string(i) + ":ring_" + ring + ":quad:2");
    const std::vector<std::string> kDof = {"dof_v:gauss:quad:2", "dof_h:gauss:quad:2", "dof_apply:dof:quad:2"};
    // The half-resolution variant puts one downsample in front of the same three passes.
    std::vector<std::string> kHalfResDof = Concat({{"dof_half:downsample:quad:2"}, kDof});
    // The frame's start up to the SSAO blur, and the forward job with the composite.
    const std::vector<std::string> kHalfRes = Concat({kDepthChain, kTranspBlur, kSsao, kSsaoBlur, kApplySsao});
    // The composite brings the half-resolution transparency into the forward job. Cases without
    // such work use kForwardMeshes alone.
    const std::vector<std::string> kForward = Concat({kForwardMeshes, kComposite});

    const struct
    {
        const char* name;
        const char* scene_file;
        // Switch numbers with the value to set before Init. Global illumination is already off at
        // that point, so a case lists it only to turn it on.
        std::vector<std::pair<int, bool>> switches;
        int32_t adaptation_mode;
        std::vector<std::string> draws;
    } kCases[] = {
        {"defaults", "scene_5_high.xml", {}, 0, Concat({LightDraws(true), kHalfRes, kForward, kBloom, kFinal, kDof})},
        // Normal tier: no half-resolution transparency, no particles; SSAO keeps the chain; the
        // mobile bloom and the half-resolution depth of field.
        {"normal tier", "scene_5_normal.xml", {}, 0,
         Concat({LightDraws(true), kDepthChain, kSsao, kSsaoBlur, kApplySsao, kForwardMeshes, kMobileBloom, kFinal,
                 kHalfResDof})},
        {"shadows off", "scene_5_high.xml", {{RenderSwitches::kShadows, false}}, 0,
         Concat({LightDraws(false), kHalfRes, kForward, kBloom, kFinal, kDof})},
        // Without SSAO only level 0 of the chain is written, for the transparent work.
        {"ssao off", "scene_5_high.xml", {{RenderSwitches::kSsao, false}}, 0,
         Concat({LightDraws(true), {kDepthChain[0]}, kTranspBlur, kForward, kBloom, kFinal, kDof})},
        {"ssao blur off", "scene_5_high.xml", {{RenderSwitches::kSsaoBlur, false}}, 0,
         Concat({LightDraws(true), kDepthChain, kTranspBlur, kSsao, kApplySsao, kForward, kBloom, kFinal, kDof})},
        {"lights off", "scene_5_high.xml", {{RenderSwitches::kLights, false}}, 0,
         Concat({kHalfRes, kForward, kBloom, kFinal, kDof})},
        // The transparency blur runs after the light shafts only.
        {"light shafts off", "scene_5_high.xml", {{RenderSwitches::kHalfResTransparency, false}}, 0,
         Concat({LightDraws(true), kDepthChain, kParticlesUnblurred, kSsao, kSsaoBlur, kApplySsao, kForward, kBloom, kFinal, kDof})},
        {"no transparent work", "scene_5_high.xml",
         {{RenderSwitches::kHalfResTransparency, false}, {RenderSwitches::kParticleSystems, false}}, 0,
         Concat({LightDraws(true), kDepthChain, kSsao, kSsaoBlur, kApplySsao, kForwardMeshes, kBloom, kFinal, kDof})},
        {"no transparent work, no ssao", "scene_5_high.xml",
         {{RenderSwitches::kHalfResTransparency, false},
          {RenderSwitches::kParticleSystems, false},
          {RenderSwitches::kSsao, false}},
         0, Concat({LightDraws(true), kForwardMeshes, kBloom, kFinal, kDof})},
        {"image-based lighting on", "scene_5_high.xml", {{RenderSwitches::kImageBasedLighting, true}}, 0,
         Concat({LightDraws(true), {"main:ibl:quad:2"}, kHalfRes, kForward, kBloom, kFinal, kDof})},
        {"mobile bloom on", "scene_5_high.xml", {{RenderSwitches::kMobileBloom, true}}, 0,
         Concat({LightDraws(true), kHalfRes, kForward, kMobileBloom, kFinal, kDof})},
        {"bloom off", "scene_5_high.xml", {{RenderSwitches::kBloom, false}}, 0,
         Concat({LightDraws(true), kHalfRes, kForward, kFinal, kDof})},
        {"depth of field off", "scene_5_high.xml", {{RenderSwitches::kDepthOfField, false}}, 0,
         Concat({LightDraws(true), kHalfRes, kForward, kBloom, kFinal})},
        {"half-resolution depth of field", "scene_5_high.xml", {{RenderSwitches::kDepthOfFieldVariant, true}}, 0,
         Concat({LightDraws(true), kHalfRes, kForward, kBloom, kFinal, kHalfResDof})},
        {"particles off", "scene_5_high.xml", {{RenderSwitches::kParticleSystems, false}}, 0,
         Concat({LightDraws(true), kDepthChain, kTranspBlurPasses, kSsao, kSsaoBlur, kApplySsao, kForward, kBloom,
                 kFinal, kDof})},
        {"transparency blur off", "scene_5_high.xml", {{RenderSwitches::kTransparencyBlur, false}}, 0,
         Concat({LightDraws(true), kDepthChain, kParticlesUnblurred, kSsao, kSsaoBlur, kApplySsao, kForward, kBloom, kFinal, kDof})},
        // The adaptive final shader needs switch 13, an adaptation mode and an exposure mode of
        // the HDR object other than manual: the test scene's shot is manual, so adaptation alone
        // keeps the manual shader and predefined playback (automatic without a file) selects it,
        // for the bright pass as well.
        {"adaptation on, manual shot", "scene_5_high.xml", {}, 1,
         Concat({LightDraws(true), kHalfRes, kForward, kBloom, kFinal, kDof})},
        {"predefined exposure", "scene_5_high.xml", {}, 2,
         Concat({LightDraws(true), kHalfRes, kForward, full_bloom("bright_auto"), {"final:final:quad:2"}, kDof})},
        // The bloom needs the filmic tone mapper.
        {"tone mapper off", "scene_5_high.xml", {{RenderSwitches::kFilmicTonemapper, false}}, 2,
         Concat({LightDraws(true), kHalfRes, kForward, kFinal, kDof})},
        // The direct light of the lights but the spot into the lightmap (the shadow-casting sun
        // through its shadow map), one transfer per visible probe, then the probes' volumes: those
        // reaching the near plane inside out.
        {"global illumination on", "scene_5_high.xml", {{RenderSwitches::kGlobalIllumination, true}}, 0,
         Concat({{"gi_direct:gi_omni:mesh:2", "gi_direct:gi_directional_shadow:mesh:2",
                  "gi_direct:gi_directional:mesh:2", "gi_direct:gi_omni:mesh:2"},
                 std::vector<std::string>(6, "gi_transfer:material:quad:2"),
                 {"main:light_irradiance:cube:1", "main:light_irradiance:cube:1", "main:light_irradiance:cube:0",
                  "main:light_irradiance:cube:0", "main:light_irradiance:cube:0", "main:light_irradiance:cube:0",
                  "main:normalize_indirect:quad:2"},
                 LightDraws(true), kHalfRes, kForward, kBloom, kFinal, kDof})},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The framework sets the fixture up once per test, not once per case, so each case ends
        // the previous one itself. This also runs before the first Start, when nothing is loaded
        // yet.
        TearDown();
        Start(
            c.scene_file, NGL_OPENGL,
            [&](HookedPipeline& hooked) {
                for (const auto& [bit, on] : c.switches)
                    hooked.SetRenderSwitch(bit, on);
            },
            c.adaptation_mode);
        // A fatal failure inside Start leaves only that function. Stopping here keeps the frame
        // from running on a pipeline that did not load.
        if (HasFatalFailure())
            return;
        Frame();
        EXPECT_EQ(StageDraws(), c.draws);
    }
}

// Checks which exposure the final pass reads. In predefined mode two compute dispatches feed a
// buffer; with a manual shot or without the tone mapper there is no dispatch and the exposure is a
// plain number.
TEST_F(StagesTest, TheHdrObjectMeasuresLightingBeforeTheFinalPassReadsItsExposure)
{
    const struct
    {
        const char* name;
        bool tone_mapper;
        int32_t adaptation_mode;
        size_t dispatches;
        bool exposure_buffer;
    } kCases[] = {
        {"predefined, the shipped file", true, 2, 2, true},
        {"enabled, manual shot", true, 1, 0, false},
        {"tone mapper off", false, 2, 0, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TearDown();
        Start(
            "scene_5_high.xml", NGL_OPENGL,
            [&](HookedPipeline& hooked) { hooked.SetRenderSwitch(RenderSwitches::kFilmicTonemapper, c.tone_mapper); },
            c.adaptation_mode);
        ASSERT_FALSE(HasFatalFailure());
        // The mode is logged once at load. The text is chosen between two modes only, 1 and
        // everything else, so a case with mode 0 would need its own text here.
        EXPECT_EQ(LogCount("Adaptation mode: " + std::string(c.adaptation_mode == 1 ? "ENABLED" : "PREDEFINED")), 1u);
        const VTRL::HDRProcessor* hdr = scene->GetHDR();
        ASSERT_NE(hdr, nullptr);
        Frame();

        // The two reduction passes come after the forward job and before the final draw.
        const auto& calls = driver->Backend().Calls();
        // Positions in the call list stand for time. For the barrier, 0 also means that none was
        // found, which works because a frame's exposure barrier is not expected to be its very
        // first call.
        size_t dispatches = 0;
        size_t last_dispatch = 0;
        size_t exposure_barrier = 0;
        for (size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].slot == ngl::Slot::Dispatch) {
                ++dispatches;
                last_dispatch = i;
            }
            // Looks for the exposure buffer going to state 6, the state that the texture barriers
            // in these tests use for resources about to be read. The last such barrier is kept.
            for (const NGL_buffer_barrier& b : calls[i].buffer_barriers)
                if (static_cast<uint32_t>(b.m_buffer) == hdr->GetExposureBuffer() && b.m_new_state == 6)
                    exposure_barrier = i;
        }
        EXPECT_EQ(dispatches, c.dispatches);
        EXPECT_EQ(exposure_barrier != 0, c.exposure_buffer);
        // Without dispatches both positions are 0 and the strict comparison would fail, so the
        // order is checked only when there is one to check.
        if (c.dispatches > 0) {
            EXPECT_LT(last_dispatch, exposure_barrier);
        }

        const auto final = DrawsWith(c.exposure_buffer ? "final" : "final_manual_exposure");
        ASSERT_EQ(final.size(), 1u);
        if (c.exposure_buffer) {
            // The slot has two forms of 4 bytes each: a buffer id for the adaptive shader and a
            // float for the manual one. The shader name decides which reading applies, and a
            // mix-up would compare the bits of an id with a brightness.
            EXPECT_EQ(final.front()->Id("hdr_exposure"), hdr->GetExposureBuffer());
        } else {
            EXPECT_FLOAT_EQ(final.front()->Float("hdr_exposure"), hdr->GetManualExposure()[0]);
        }
    }
}

}  // namespace

namespace {

// Makes a set of strings from literals, so that slot lists compare by content and regardless of
// the order they are written in.
std::set<std::string> Names(std::initializer_list<const char*> names)
{
    return std::set<std::string>(names.begin(), names.end());
}

// The five G-buffer slots that the lights, the image-based lighting, the normalization and the
// final pass have in common. A stage that stops filling one of them fails its exact comparison.
const std::set<std::string> kFrameTargets = Names({"gbuffer_color_texture", "gbuffer_normal_texture",
                                                   "gbuffer_specular_texture", "gbuffer_velocity_texture",
                                                   "gbuffer_depth_texture"});

// Takes the first set by value and returns that copy enlarged, so shared sets such as
// kFrameTargets are not changed. A name in both sets is kept once.
std::set<std::string> Union(std::set<std::string> a, const std::set<std::string>& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

// Compares the filled slots with an exact set: a forgotten uniform and a needless one both fail.
// Global illumination and image-based lighting are turned on so that their stages draw at all.
TEST_F(StagesTest, EachFullScreenStageFillsExactlyItsSlots)
{
    Start("scene_5_high.xml", NGL_OPENGL, [](HookedPipeline& hooked) {
        hooked.SetRenderSwitch(RenderSwitches::kGlobalIllumination, true);
        hooked.SetRenderSwitch(RenderSwitches::kImageBasedLighting, true);
    });
    ASSERT_FALSE(HasFatalFailure());
    Frame();
    // The four slots of a shader that rebuilds positions from depth. Stages that need only part of
    // them, such as the SSAO pass, list their slots singly.
    const std::set<std::string> camera = Names({"view_pos", "view_dir", "vp_inv", "depth_parameters"});
    const struct
    {
        const char* shader;
        std::set<std::string> slots;
    } kCases[] = {
        // With the G-buffer inputs of its subpass, which the Vulkan stage declares.
        {"normalize_indirect", Union(kFrameTargets, Names({"indirect_weight_texture"}))},
        {"light_omni", Union(Union(kFrameTargets, camera), Names({"light_pos", "light_dir", "light_color",
                                                                  "attenuation_parameters", "spot_cos", "model", "mvp"}))},
        {"ibl", Union(Union(kFrameTargets, camera), Names({"environment_brdf", "envmap0", "ibl_diffuse_intensity",
                                                           "ibl_reflection_intensity", "ssao_texture"}))},
        {"depth_downsample_linearize", Names({"input_texture_lod", "tap_offsets", "lod_level", "depth_parameters"})},
        {"sao", Names({"gbuffer_depth_texture", "gbuffer_normal_texture", "depth_parameters", "corners", "view",
                       "inv_resolution", "sao_projection_scale"})},
        {"apply_ssao", Names({"ssao_texture"})},
        {"bilateral_upsample", Names({"color_texture", "input_texture", "inv_resolution"})},
        {"final_manual_exposure",
         Union(Union(kFrameTargets, camera),
               Names({"lighting_texture", "inv_resolution", "color_correction", "sharpen_filter", "fog_color",
                      "fog_parameters1", "fog_parameters2", "hdr_abcd", "hdr_efw_tau", "hdr_tonemap_white",
                      "hdr_exposure", "bloom_parameters", "bloom_texture0", "bloom_texture1", "bloom_texture2",
                      "bloom_texture3"}))},
    };
    const VTRL::Scene5RenderTargets& t = scene->m_targets;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.shader);
        const auto draws = DrawsWith(c.shader);
        ASSERT_FALSE(draws.empty());
        // Only the first draw of each shader is compared. For the omni lights that is the first
        // one in visible order.
        EXPECT_EQ(draws.front()->slots, c.slots);
    }
    EXPECT_EQ(DrawsWith("normalize_indirect").front()->Id("indirect_weight_texture"), t.indirect_light_weight);
    // The BRDF table of Init and the test scene's cube map.
    EXPECT_NE(scene->m_brdf_lut, 0u);
    // The ids must be nonzero before they are compared, because two unset ids would be equal as
    // well and the checks below would prove nothing.
    EXPECT_NE(scene->m_ibl_cube_map, 0u);
    EXPECT_EQ(DrawsWith("ibl").front()->Id("environment_brdf"), scene->m_brdf_lut);
    EXPECT_EQ(DrawsWith("ibl").front()->Id("envmap0"), scene->m_ibl_cube_map);
    // Switch 8: the SSAO blur's output.
    ASSERT_NE(scene->GetSsaoBlur(), nullptr);
    EXPECT_EQ(DrawsWith("apply_ssao").front()->Id("ssao_texture"), scene->GetSsaoBlur()->GetOutputTexture());
    EXPECT_EQ(DrawsWith("final_manual_exposure").front()->Id("lighting_texture"), t.lighting);
    // 320 x 180: the half-resolution texel and the half size.
    const DrawRecord& sao = *DrawsWith("sao").front();
    // 2 / 320 is the same as 1 / 160: one texel of a target at half the width. The SSAO pass works
    // on the half-resolution depth, so it needs that step and not the full-size one.
    EXPECT_FLOAT_EQ(sao.Float("inv_resolution", 0), 2.0f / 320.0f);
    EXPECT_FLOAT_EQ(sao.Float("inv_resolution", 1), 2.0f / 180.0f);
    EXPECT_EQ(sao.Id("gbuffer_depth_texture"), t.depth_half_texture);
    const DrawRecord& composite = *DrawsWith("bilateral_upsample").front();
    // In this stage the slot holds the half size itself and not its reciprocal: 320 / 2 = 160 and
    // 180 / 2 = 90. Passing the SSAO form here would be wrong by a factor of 160 times 160.
    EXPECT_FLOAT_EQ(composite.Float("inv_resolution", 0), 160.0f);
    EXPECT_FLOAT_EQ(composite.Float("inv_resolution", 1), 90.0f);
    // Switches 11 and 20: the transparency blur's output.
    ASSERT_NE(scene->GetTransparencyBlur(), nullptr);
    // With the blur on, the composite reads the blur's result and not the target the transparent
    // work was first drawn to.
    EXPECT_EQ(composite.Id("color_texture"), scene->GetTransparencyBlur()->GetOutputTexture());
    EXPECT_EQ(composite.Id("input_texture"), t.depth_half_texture);
}

// Follows the depth chain level by level: the job, the input texture and level, the sampling
// offsets, and the barriers between a write and the next read.
TEST_F(StagesTest, TheDepthChainWritesLevelZeroAlwaysAndTheRestWithSsao)
{
    const struct
    {
        const char* name;
        bool ssao;
        NGL_api api;
        // One expected "lod_level" per written level, so the length is also the number of levels.
        // On OpenGL level 3 reads level 2 and gets 2; on the Direct3D back ends the value stays 0
        // and the level shows only in the second number of "input_texture_lod".
        std::vector<float> lod_levels;
    } kCases[] = {
        {"ssao on", true, NGL_OPENGL, {0, 0, 1, 2, 3}},
        {"ssao off", false, NGL_OPENGL, {0}},
        {"direct3d 11", true, NGL_DIRECT3D_11, {0, 0, 0, 0, 0}},
        {"direct3d 12", true, NGL_DIRECT3D_12, {0, 0, 0, 0, 0}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TearDown();
        Start("scene_5_high.xml", c.api,
              [&](HookedPipeline& hooked) { hooked.SetRenderSwitch(RenderSwitches::kSsao, c.ssao); });
        ASSERT_FALSE(HasFatalFailure());
        // The second frame: every level starts read, as the first frame left it.
        Frame();
        Frame();
        // The linearizing draw is level 0 and the others follow in the order they were made, so
        // the index into this list is the mip level.
        std::vector<const DrawRecord*> chain = DrawsWith("depth_downsample_linearize");
        for (const DrawRecord* draw : DrawsWith("depth_downsample"))
            chain.push_back(draw);
        // Has to stop the case on a mismatch, since the loop uses the same index for the draws and
        // the expected values.
        ASSERT_EQ(chain.size(), c.lod_levels.size());
        const VTRL::Scene5RenderTargets& t = scene->m_targets;
        for (size_t level = 0; level < chain.size(); ++level) {
            SCOPED_TRACE(level);
            const DrawRecord& draw = *chain[level];
            EXPECT_EQ(draw.job, scene->m_jobs.depth_downsample[level]);
            EXPECT_FLOAT_EQ(draw.Float("lod_level"), c.lod_levels[level]);
            EXPECT_EQ(draw.Id("input_texture_lod", 0), level == 0 ? t.gbuffer_depth : t.depth_half_texture);
            // Level 0 reads the only level of the full-size depth. From level 1 on the pass reads
            // the texture it also writes, one level up: level 3 reads level 2.
            EXPECT_EQ(draw.Id("input_texture_lod", 1), level == 0 ? 0u : static_cast<uint32_t>(level - 1));
            // The input level's texel: 320 x 180 for level 0 and the first half level.
            const int shift = level == 0 ? 0 : static_cast<int>(level) - 1;
            // The size is halved by shifting, which rounds down. Level 2 has shift 1 and steps of
            // 1 / 160 and 1 / 90; level 4 has shift 3 and steps of 1 / 40 and 1 / 22, because 180
            // >> 3 is 22. The lower limit of 1 keeps the division valid for very small levels.
            EXPECT_FLOAT_EQ(draw.Float("tap_offsets", 0), 1.0f / static_cast<float>(std::max(1, 320 >> shift)));
            EXPECT_FLOAT_EQ(draw.Float("tap_offsets", 1), 1.0f / static_cast<float>(std::max(1, 180 >> shift)));
        }
        // The stage's barriers: the depth to 6 with the written levels to 0, then each read
        // level to 6 before the next is written.
        std::vector<std::string> expected;
        // The first call moves the source depth and the levels to be written together. With SSAO
        // off it reads "gbuffer_depth/0:6 depth_half_texture/0:0 " and is the only one expected.
        std::string first = "gbuffer_depth/0:6 ";
        for (size_t level = 0; level < c.lod_levels.size(); ++level)
            first += "depth_half_texture/" + std::to_string(level) + ":0 ";
        expected.push_back(first);
        // Level n can be written only after level n - 1 has become readable, so five levels give
        // four more calls, for levels 0 to 3. The last level gets no barrier in this run.
        for (size_t level = 1; level < c.lod_levels.size(); ++level)
            expected.push_back("depth_half_texture/" + std::to_string(level - 1) + ":6 ");
        const std::vector<std::string> barriers = Barriers();
        // Finds the opening call and then compares a run of the same length, so another barrier in
        // the middle of the chain fails the test while those before and after it do not matter.
        const auto start = std::find(barriers.begin(), barriers.end(), expected.front());
        ASSERT_NE(start, barriers.end()) << ::testing::PrintToString(barriers);
        // Makes sure enough calls follow before the iterator is moved forward; going beyond the
        // end would be undefined.
        ASSERT_GE(static_cast<size_t>(barriers.end() - start), expected.size());
        EXPECT_EQ(std::vector<std::string>(start, start + static_cast<long>(expected.size())), expected);
    }
}

// Gives one light a type that no branch handles and checks that it alone drops out of the frame,
// with the order of the others unchanged.
TEST_F(StagesTest, LightsDrawByTypeAndAnUnknownTypeIsLoggedAndSkipped)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    Frame();
    // The spot light's shape becomes type 3; the others are still drawn.
    VTRL::Light* spot = nullptr;
    for (VTRL::Light* light : scene->m_visible.lights)
        if (light->ownName == "lamp_spot")
            spot = light;
    ASSERT_NE(spot, nullptr);
    // Changes the loaded shape in place, after a first frame has filled the visible list. Later
    // frames of this test keep the unknown type.
    spot->shape->lightType = 3;
    Frame();
    // Once from the light's own per-frame update, once from the stage that skips it.
    EXPECT_EQ(LogCount("Unkown light type: 3"), 2u);
    // Keeps the main job's stage draws. StageDraws has already left out the G-buffer meshes and
    // global illumination is off, so these are the lights alone.
    std::vector<std::string> lights;
    for (const std::string& draw : StageDraws())
        if (draw.rfind("main:", 0) == 0)
            lights.push_back(draw);
    EXPECT_EQ(lights, (std::vector<std::string>{"main:light_omni:sphere:1", "main:light_directional:quad:2",
                                                "main:light_directional_cube:cube:1", "main:light_omni:sphere:1"}));

    // The plain directional quad is drawn with the identity whatever light came before it; the
    // volumes are placed and projected.
    const auto identity = QXC::Matrix4x4();
    // A matrix is 16 floats, 64 bytes. The bytes are compared exactly, so a product that merely
    // comes close to the identity does not pass.
    std::vector<uint8_t> identity_bytes(64);
    std::memcpy(identity_bytes.data(), identity.m, 64);
    const auto directional = DrawsWith("light_directional");
    ASSERT_EQ(directional.size(), 1u);
    EXPECT_EQ(directional.front()->values.at("mvp"), identity_bytes);
    for (const DrawRecord* omni : DrawsWith("light_omni"))
        EXPECT_NE(omni->values.at("mvp"), identity_bytes);
    // One depth state for the lights: greater, no write.
    const std::string m = std::to_string(scene->GetMainJob());
    // The lights are drawn after the main job moves to its next subpass. A single DepthState in
    // that range shows that no light changes the state for those after it.
    const auto states = CallsBetween("NextSubpass(" + m + ")", "End(" + m + ")", {"DepthState("});
    EXPECT_EQ(states, (std::vector<std::string>{"DepthState(" + m + ", 4, 0)"}));
}

// Calls RenderMeshList directly, first with a camera at chosen distances and then with a list of
// meshes, and checks the geometry, shader variant, cull mode and slots of each draw.
TEST_F(StagesTest, MeshesChooseTheirLevelOfDetailShaderVariantAndCullMode)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    Frame();
    QXC::Mesh* with_levels = nullptr;
    QXC::Mesh* without_levels = nullptr;
    QXC::Mesh* skinned = nullptr;
    for (const auto& bucket : scene->m_visible.buckets) {
        for (QXC::Mesh* mesh : bucket) {
            if (mesh->geometryLevels[1] && !with_levels)
                with_levels = mesh;
            if (!mesh->geometryLevels[1] && !mesh->geometryLevels[2] && !without_levels)
                without_levels = mesh;
        }
    }
    // Searches the actors and not the visible buckets, so a skinned mesh is found even when the
    // culler left it out. The cast gives null for nodes of another kind, which are passed over.
    for (QXC::Actor* actor : scene->actors)
        for (QXC::Node* node : actor->meshes)
            if (auto* mesh = dynamic_cast<QXC::Mesh*>(node)) {
                auto* geometry = dynamic_cast<VTRL::Mesh3*>(mesh->geometry);
                if (geometry && !geometry->joints.empty())
                    skinned = mesh;
            }
    ASSERT_NE(with_levels, nullptr);
    ASSERT_NE(without_levels, nullptr);
    ASSERT_NE(skinned, nullptr);

    // The test scene's squared distances are 144 and 576; the camera moves along the box
    // centre's x axis.
    QXC::Camera camera = *scene->GetViewCamera();
    // The limits lie at distances 12 and 24, the roots of 144 and 576. 11.9 squared is 141.61 and
    // stays at level 0, 12.1 squared is 146.41 and gives level 1, and 24.1 squared is 580.81 and
    // gives level 2. A mesh without a second level stays at 1 however far away it is.
    const struct
    {
        float distance;
        int with_levels;
    } kCases[] = {{1.0f, 0}, {11.9f, 0}, {12.1f, 1}, {23.9f, 1}, {24.1f, with_levels->geometryLevels[2] ? 2 : 1}, {500.0f, with_levels->geometryLevels[2] ? 2 : 1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.distance);
        for (QXC::Mesh* mesh : {with_levels, without_levels}) {
            // The camera is placed relative to the centre of the mesh's box, so the distance is
            // the one in the table wherever the mesh stands.
            const QXC::Vector3 center = mesh->box.GetCenter();
            camera.LookAt(center + QXC::Vector3(c.distance, 0.0f, 0.0f), center, QXC::Vector3(0.0f, 1.0f, 0.0f));
            camera.Update();
            Draws().clear();
            scene->RenderMeshList(scene->GetForwardJob(), camera, {mesh});
            ASSERT_EQ(Draws().size(), 1u);
            // A mesh without further levels has to stay at 0 for each distance, 500 included.
            const int level = mesh == with_levels ? c.with_levels : 0;
            EXPECT_FLOAT_EQ(Draws()[0].Float("debug_mesh_lod_index"), static_cast<float>(level));
            // Level 0 is the mesh's own geometry; geometryLevels is read from index 1 on. Both
            // buffers are checked afterwards, because a vertex buffer of one level with the
            // indices of another would draw garbage.
            auto* chosen = dynamic_cast<VTRL::Mesh3*>(level == 0 ? mesh->geometry : mesh->geometryLevels[level]);
            ASSERT_NE(chosen, nullptr);
            EXPECT_EQ(Draws()[0].vertex_buffer, chosen->vertex_buffer);
            EXPECT_EQ(Draws()[0].index_buffer, chosen->index_buffer);
        }
    }

    // Every G-buffer mesh and the skinned one, in list order, one draw each.
    std::vector<QXC::Mesh*> list = {skinned};
    for (int bucket = 0; bucket < 3; ++bucket)
        list.insert(list.end(), scene->m_visible.buckets[bucket].begin(), scene->m_visible.buckets[bucket].end());
    Draws().clear();
    scene->RenderMeshList(scene->GetMainJob(), *scene->GetViewCamera(), list);
    // One draw per mesh in list order is what lets the loop pair draw i with mesh i, so a
    // different count ends the test here.
    ASSERT_EQ(Draws().size(), list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        QXC::Mesh* mesh = list[i];
        const DrawRecord& draw = Draws()[i];
        SCOPED_TRACE(mesh->GetName());
        auto* material = dynamic_cast<VTRL::Material*>(mesh->currentMaterial);
        ASSERT_NE(material, nullptr);
        const bool joints = !dynamic_cast<VTRL::Mesh3*>(mesh->geometry)->joints.empty();
        // The skinned mesh must be the only one in the list with joints. This guards the test
        // scene itself, since the expectations below depend on it.
        EXPECT_EQ(joints, mesh == skinned);
        // Variant 1 of the material's shader is the one for geometry with joints, variant 0 the
        // plain one.
        EXPECT_EQ(draw.shader, static_cast<uint32_t>(material->GetShaderCode(joints ? 1 : 0)));
        EXPECT_EQ(draw.cull, material->twoSided ? 2 : 0);
        // The current and the previous pose go together: a skinned draw fills both slots and a
        // rigid one neither.
        EXPECT_EQ(draw.slots.count("bones"), joints ? 1u : 0u);
        EXPECT_EQ(draw.slots.count("prev_bones"), joints ? 1u : 0u);
        // Slots that a mesh draw fills whatever its material. Unlike the full-screen stages this
        // is a minimum and not an exact set, so materials may fill more.
        for (const char* slot : {"vp", "prev_vp", "view_pos", "view_dir", "depth_parameters",
                                 "min_ideal_max_texture_density", "debug_wireframe_mode", "debug_mesh_lod_index",
                                 "model", "mv", "mvp", "prev_mvp", "alpha_test_threshold", "orig_texture_size",
                                 "emissive_intensity", "fire_time", "dither_value", "color_texture"})
            EXPECT_EQ(draw.slots.count(slot), 1u) << slot;
        // Switch 26 is off.
        EXPECT_EQ(draw.slots.count("debug_frusum_ids"), 0u);
    }
    // A two-sided material draws without culling.
    QXC::Mesh* plain = scene->m_visible.buckets[0].front();
    // Changes the material itself, which other meshes may use too, so this step comes after the
    // checks that read twoSided from the list.
    plain->currentMaterial->twoSided = true;
    Draws().clear();
    scene->RenderMeshList(scene->GetMainJob(), *scene->GetViewCamera(), {plain});
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].cull, 2);
}

// The mesh draws read each mesh's geometry, kinds and material from the record resolved at load:
// frames after it resolve nothing (no cast per mesh per frame), and only a mesh whose geometry
// changed is resolved again.
TEST_F(StagesTest, MeshDrawsResolveTheirMeshesOnceAtLoad)
{
    // The resolution counter is the evidence here: it must stand still over ordinary frames and go
    // up by exactly one after a geometry is exchanged.
    Start();
    ASSERT_FALSE(HasFatalFailure());
    // A reference to the live records, so the later calls of Resolutions see what the frames in
    // between have added.
    const VTRL::MeshDrawRecords& records = scene->GetMeshDrawRecords();
    const std::set<QXC::Mesh*> uploaded(scene->m_upload_meshes.begin(), scene->m_upload_meshes.end());
    ASSERT_FALSE(uploaded.empty());
    // Init resolves the meshes it uploads; the warm-up's draws add the few others it draws.
    EXPECT_GE(records.Size(), uploaded.size());
    // An uploaded mesh is expected to have a number of 0 or more in engineId after Init.
    for (QXC::Mesh* mesh : uploaded)
        EXPECT_GE(mesh->engineId, 0) << mesh->GetName();

    Frame();
    // Taken after one more frame, so a mesh drawn for the first time in that frame does not count
    // against the three frames that follow.
    const uint64_t resolved = records.Resolutions();
    for (int frame = 0; frame < 3; ++frame) {
        Frame();
        EXPECT_FALSE(Draws().empty());
        EXPECT_EQ(records.Resolutions(), resolved) << "frame " << frame;
    }

    // Another geometry makes the mesh resolve again, once, and draw with it.
    const auto without_levels = [](const QXC::Mesh* candidate) {
        // With no other levels the mesh draws its own geometry at any distance. Otherwise the
        // vertex buffer compared below could belong to a level chosen by the camera.
        return dynamic_cast<VTRL::Mesh3*>(candidate->geometry) && !candidate->geometryLevels[1] &&
               !candidate->geometryLevels[2];
    };
    QXC::Mesh* mesh = nullptr;
    for (QXC::Mesh* candidate : scene->m_visible.buckets[0])
        if (without_levels(candidate))
            mesh = candidate;
    ASSERT_NE(mesh, nullptr);
    QXC::Mesh* other = nullptr;
    // The replacement must be a different geometry, or the exchange would change nothing and no
    // new resolution could be expected.
    for (QXC::Mesh* candidate : uploaded)
        if (candidate->geometry != mesh->geometry && without_levels(candidate))
            other = candidate;
    ASSERT_NE(other, nullptr);
    // Kept so that the mesh can get its own geometry back at the end; until then two meshes point
    // to the same one.
    QXC::Mesh3* own = mesh->geometry;
    mesh->geometry = other->geometry;
    // The first draw has to notice the new geometry and resolve it, the second has to reuse that
    // result. Two draws with one more resolution prove both.
    for (int draw = 0; draw < 2; ++draw) {
        Draws().clear();
        scene->RenderMeshList(scene->GetMainJob(), *scene->GetViewCamera(), {mesh});
        ASSERT_EQ(Draws().size(), 1u);
        EXPECT_EQ(Draws()[0].vertex_buffer, dynamic_cast<VTRL::Mesh3*>(other->geometry)->vertex_buffer);
    }
    EXPECT_EQ(records.Resolutions(), resolved + 1);
    mesh->geometry = own;
}

// Finds the sky's draw by its vertex buffer and compares its matrix with one built from the
// camera's skyViewProjection.
TEST_F(StagesTest, SkyMeshesDrawWithoutTheViewTranslation)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    Frame();
    ASSERT_FALSE(scene->skyMeshes.empty());
    QXC::Mesh* sky = scene->skyMeshes[0];
    const auto* geometry = dynamic_cast<VTRL::Mesh3*>(sky->geometry);
    ASSERT_NE(geometry, nullptr);
    const DrawRecord* draw = nullptr;
    for (const DrawRecord& d : Draws())
        if (d.vertex_buffer == geometry->vertex_buffer)
            draw = &d;
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->job, scene->GetForwardJob());
    QXC::Matrix4x4 expected;
    // The world matrix comes first and the sky's view projection second. The result is compared
    // byte for byte, so the stage has to multiply the same matrices in the same order; regrouping
    // the product could change the last bits.
    QXC::Matrix4x4::Multiply(expected, sky->worldTransforms[0], scene->GetViewCamera()->skyViewProjection);
    std::vector<uint8_t> bytes(64);
    std::memcpy(bytes.data(), expected.m, 64);
    EXPECT_EQ(draw->values.at("mvp"), bytes);
}

}  // namespace

namespace {

// Reduces the forward job's calls to a short list of state changes and draws, then looks for the
// barrier calls that prepare the forward, bright and final passes.
TEST_F(StagesTest, TheForwardStagesSetTheirBlendAndDepthStatesAndTheFinalPassItsTransitions)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    Frame();
    Frame();
    const std::string f = std::to_string(scene->GetForwardJob());
    // Runs of eight equal BlendState calls (attachments 0 to 7) shown as one "Blend n".
    std::vector<std::string> states;
    const std::vector<std::string> calls =
        CallsBetween("Begin(" + f + ",", "End(" + f + ")", {"BlendState(", "DepthState(", "Draw("});
    for (size_t i = 0; i < calls.size(); ++i) {
        const std::string& call = calls[i];
        // Recognises a run by its first and eighth call, for attachments 0 and 7. The bound on i +
        // 7 keeps the look-ahead inside the list. The composite sets attachment 0 alone, so its
        // call does not match and stays in full.
        if (call.rfind("BlendState(" + f + ", 0, ", 0) == 0 && i + 7 < calls.size() &&
            calls[i + 7].rfind("BlendState(" + f + ", 7, ", 0) == 0) {
            // Takes the one character after the attachment number: in "BlendState(9, 0, 4, ..."
            // the text ", 0, " starts at 12, so position 17 holds the 4 and the entry becomes
            // "Blend 4". This works for modes of one digit.
            states.push_back("Blend " + call.substr(call.find(", 0, ") + 5, 1));
            // Skips seven calls and the loop's own step makes it eight, the length of the run.
            i += 7;
        } else if (call.rfind("Draw(", 0) == 0) {
            // Draws in a row become one entry, so the list does not depend on how many meshes a
            // bucket holds.
            if (states.empty() || states.back() != "Draw")
                states.push_back("Draw");
        } else {
            states.push_back(call);
        }
    }
    EXPECT_EQ(states, (std::vector<std::string>{
                          "Blend 4", "DepthState(" + f + ", 0, 0)", "Draw",  // SSAO applied
                          "Blend 0", "DepthState(" + f + ", 5, 0)", "Draw",  // the sky
                          "Blend 1", "DepthState(" + f + ", 3, 0)", "Draw",  // emissive
                          "Blend 6", "DepthState(" + f + ", 2, 0)", "Draw",  // transparent
                          "BlendState(" + f + ", 0, 5, 15)", "DepthState(" + f + ", 0, 0)", "Draw",  // composite
                      }));

    // A second frame: SSAO finds the half-resolution depth read already and moves the normals to
    // 6 and "ssao" to 0; the forward job reads the SSAO and transparency blurs' outputs over the
    // read-only depth ("lighting" is an output already); the bright pass reads "lighting"; the
    // final pass writes "final" and reads the four bloom levels.
    const std::vector<std::string> barriers = Barriers();
    // Writes a texture the way TargetName does for one that is not a scene target, as number and
    // level 0. The caller adds the state and the space that ends the entry.
    const auto id = [](uint32_t texture) { return std::to_string(texture) + "/0:"; };
    const VTRL::Bloom& bloom = *scene->GetBloom();
    // The order within a text counts, since a whole Barrier call is compared: the bright pass's
    // own texture to 0 first, then its input to 6.
    const std::string bright = id(bloom.BrightTextures()[0]) + "0 lighting/0:6 ";
    const std::string forward = "gbuffer_depth/0:5 " + id(scene->GetSsaoBlur()->GetOutputTexture()) + "6 " +
                                id(scene->GetTransparencyBlur()->GetOutputTexture()) + "6 ";
    // Ends up as five transitions in one call: the output to 0, then the blurred bloom levels 0 to
    // 3 to 6.
    std::string final = "final/0:0 ";
    for (uint32_t level = 0; level < 4; ++level)
        final += id(bloom.GetLevelBlurOutput(level)) + "6 ";
    // Each text must match one complete Barrier call somewhere in the recording. The order of
    // these calls among themselves is not checked here.
    for (const std::string& expected : {std::string("gbuffer_normal/0:6 ssao/0:0 "), forward, bright, final})
        EXPECT_NE(std::find(barriers.begin(), barriers.end(), expected), barriers.end())
            << expected << " in " << ::testing::PrintToString(barriers);
}

}  // namespace
