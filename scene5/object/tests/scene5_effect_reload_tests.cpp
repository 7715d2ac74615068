// The authored test scene on the recording back end, reloaded with 'H' after the warm-up has
// destroyed the shader factory: the bloom, the SSAO and transparency blurs, the motion blur and
// the depth of field draw and dispatch with codes of the new factory that name their own shaders,
// and their jobs load real sources again; every material and every draw and dispatch of the
// frames after it name codes of the new factory.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "qxc/file.h"
#include "scene5/bloom.h"
#include "scene5/bloom_ring_blur.h"
#include "scene5/compute_motion_blur.h"
#include "scene5/dof.h"
#include "scene5/material.h"
#include "scene5/mip_generator.h"
#include "scene5/scene5_pipeline.h"
#include "scene5/separable_blur.h"
#include "scene5/shader_factory.h"
#include "scene5/testing/scene_driver.h"
#include "ngl/transitions/transitions.h"

namespace {

using VTRL::RenderSwitches;

// A pipeline that applies a list of switches before the base class's Init runs, so that the
// effects are built in the wanted variant from the start. The list has to be filled between
// construction and Init, which the tests do in the driver's creation callback.
class SwitchedPipeline : public VTRL::Scene5Pipeline
{
public:
    QXC::QXC_Status Init() override
    {
        for (const auto& [bit, on] : switches)
            SetRenderSwitch(bit, on);
        return Scene5Pipeline::Init();
    }

    // Pairs of switch number and value, applied in this order.
    std::vector<std::pair<int, bool>> switches;
};

// The shader file each effect's jobs must draw or dispatch with, by job.
using ExpectedFiles = std::map<uint32_t, std::string>;

// Reads the job numbers from the live effect objects, so it must run after the reload and only on
// a scene that has all of these effects: the bloom, both blurs, the motion blur and the depth of
// field are dereferenced without a check. The result is keyed by job, which lets the test look up
// a recorded call by the job number in its text.
ExpectedFiles EffectJobs(const VTRL::Scene5& scene)
{
    ExpectedFiles files;
    // Both directions of a blur use the same fragment file, so each blur adds two jobs with one
    // name.
    const auto blur_passes = [&files](VTRL::FragmentBlur& blur) {
        files[blur.VerticalPass().GetJob(0)] = "gauss_blur_fs.frag";
        files[blur.HorizontalPass().GetJob(0)] = "gauss_blur_fs.frag";
    };
    VTRL::Bloom& bloom = *scene.GetBloom();
    files[bloom.BrightJob()] =
        bloom.Variant() == VTRL::BloomVariant::kFull ? "bright_pass.frag" : "bright_pass_mobile.frag";
    for (uint32_t i = 0; i < bloom.GetLevelCount(); ++i) {
        if (bloom.Variant() == VTRL::BloomVariant::kFull) {
            // In the full variant every level has a two-pass blur, and a downsample leads from
            // each level to the next one. The last level has no successor, so n levels give n - 1
            // downsample jobs, for example 4 levels give 3.
            blur_passes(bloom.LevelBlur(i));
            if (i + 1 < bloom.GetLevelCount())
                files[bloom.Chain().Jobs().at(i)] = "downsample.frag";
        }
        // DownBlur and UpBlur give null where a level has no such pass, so these two checks need
        // no test of the variant.
        if (const VTRL::BloomDownsampleBlur* down = bloom.DownBlur(i))
            files[down->Jobs().at(0)] = "bloom_downsample_blur.frag";
        if (const VTRL::BloomUpsampleBlur* up = bloom.UpBlur(i))
            files[up->Jobs().at(0)] = "bloom_upsample_blur.frag";
    }
    blur_passes(*scene.GetSsaoBlur());
    blur_passes(*scene.GetTransparencyBlur());
    const VTRL::ComputeMotionBlur& motion_blur = *scene.GetMotionBlur();
    files[motion_blur.GetTileMaxJob()] = "mb_tile_max_reduction.comp";
    files[motion_blur.GetNeighborMaxJob()] = "mb_tile_neighbor_max.comp";
    files[motion_blur.GetBlurJob()] = "pp_motion_blur.frag";
    const VTRL::DOF& dof = *scene.GetDOF();
    files[dof.VerticalPass()->GetJob(0)] = "gauss_blur_fs.frag";
    files[dof.HorizontalPass()->GetJob(0)] = "gauss_blur_fs.frag";
    // All apply jobs are listed, although a frame draws into one of them only; the test excuses
    // the others when it looks for unused jobs.
    for (uint32_t job : dof.GetApplyJobs())
        files[job] = "dof.frag";
    // The downsample job is listed only at half resolution, as otherwise the test would wait for a
    // draw that does not come.
    if (dof.IsHalfRes())
        files[dof.GetDownsampleJob()] = "downsample.frag";
    return files;
}

// The shader file of a stage (the compute one, else the fragment one).
std::string StageFile(const VTRL::ShaderDescriptor& descriptor)
{
    const std::string& compute = descriptor.StageFile(NGL_COMPUTE_SHADER);
    return compute.empty() ? descriptor.StageFile(NGL_FRAGMENT_SHADER) : compute;
}

TEST(Scene5EffectReload, AReloadAfterTheWarmUpGivesEveryPostEffectItsOwnShadersInTheNewFactory)
{
    const struct
    {
        const char* name;
        std::vector<std::pair<int, bool>> switches;
    } kCases[] = {
        {"desktop bloom, full-resolution depth of field", {}},
        {"mobile bloom, half-resolution depth of field",
         {{RenderSwitches::kMobileBloom, true}, {RenderSwitches::kDepthOfFieldVariant, true}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Transitions keeps its state outside the driver, so it is released before each case and
        // again after the driver has gone; otherwise one case could pass state on to the next.
        VTRL::Transitions::Release();
        VTRL::Testing::HarnessSettings settings;
        settings.scene_file = "scene_5_high.xml";
        settings.texture_format = "ETC2";
        settings.surface_width = 320;
        settings.surface_height = 180;
        // Set by the creation callback and owned by the driver: it is valid from the creation of
        // the scene until driver.reset().
        VTRL::Scene5Pipeline* scene = nullptr;
        auto driver = std::make_unique<VTRL::Testing::SceneDriver>(
            [&scene, &c] {
                auto created = std::make_unique<SwitchedPipeline>();
                created->switches = c.switches;
                scene = created.get();
                return created;
            },
            settings);
        // The working directory and the data paths must be set before Load, which looks for the
        // scene file and the shaders through them.
        QXC::File::SetWorkingDirectory(QXC_GENERATED_SCENES);
        QXC::File::AddDataPath(VANTREL_SHADER_DATA_PATH);
        QXC::File::AddDataPath("scene5");
        ASSERT_EQ(driver->Load(), QXC::QXC_OK);
        ASSERT_EQ(VTRL::ShaderFactory::GetInstance(), nullptr) << "the warm-up destroys the factory";
        // EffectJobs dereferences this blur, so a missing one has to end the test here.
        ASSERT_NE(scene->GetTransparencyBlur(), nullptr);

        driver->PressKey('H');
        // Fetched only after the key press, because the reload is what creates the factory whose
        // codes are checked below.
        const VTRL::ShaderFactory* factory = VTRL::ShaderFactory::GetInstance();
        ASSERT_NE(factory, nullptr);
        const ExpectedFiles expected = EffectJobs(*scene);

        // Each effect job's rebuilt renderer loads a real source for its code.
        std::set<uint32_t> loaded_jobs;
        // Goes through the recorded shader loads from index first on and ignores jobs that belong
        // to no listed effect. It notes each effect job that loaded something and expects a
        // non-empty compute or fragment source for it.
        const auto check_loads = [&](size_t first) {
            const auto& loads = driver->Backend().ShaderLoads();
            for (size_t i = first; i < loads.size(); ++i) {
                if (!expected.count(loads[i].job))
                    continue;
                loaded_jobs.insert(loads[i].job);
                const bool compute = !loads[i].sources[NGL_COMPUTE_SHADER].m_source_data.empty();
                const bool fragment = !loads[i].sources[NGL_FRAGMENT_SHADER].m_source_data.empty();
                EXPECT_TRUE(compute || fragment) << "job " << loads[i].job << " shader " << loads[i].shader_code;
            }
        };
        // The first frame is the camera cut, without motion blur; the second has it.
        const size_t loads_before = driver->Backend().ShaderLoads().size();
        driver->Frame(40);
        check_loads(loads_before);
        // The draws checked below must come from the second frame alone, since only that one
        // includes the motion blur.
        driver->Backend().ClearCalls();
        driver->Frame(40);
        check_loads(0);

        std::map<uint32_t, size_t> uses;
        for (const ngl::testing::RecordedCall& call : driver->Backend().Calls()) {
            // sscanf returns the number of fields it read, so a call counts only when its text
            // gave all of them. For example, "Draw(12, 3, 7" yields job 12 and shader 7, while a
            // dispatch has no primitive field.
            unsigned job = 0, primitive = 0, shader = 0;
            const bool draw = call.slot == ngl::Slot::Draw &&
                              std::sscanf(call.text.c_str(), "Draw(%u, %u, %u", &job, &primitive, &shader) == 3;
            const bool dispatch = call.slot == ngl::Slot::Dispatch &&
                                  std::sscanf(call.text.c_str(), "Dispatch(%u, %u", &job, &shader) == 2;
            // For other calls job is still 0, which may be a real job, so the result of this
            // search means nothing until the draw and dispatch flags are tested. The order of the
            // conditions below also keeps uses from counting such calls.
            const auto wanted = expected.find(job);
            // The effect's draw opens its job; in the transparency blur's second pass the
            // particles follow with their own shader.
            if ((!draw && !dispatch) || wanted == expected.end() || uses[job]++ > 0)
                continue;
            SCOPED_TRACE(call.text);
            const auto found = factory->Descriptors().find(shader);
            ASSERT_NE(found, factory->Descriptors().end()) << "the code is not in the new factory";
            EXPECT_EQ(StageFile(found->second), wanted->second) << found->second.Name();
        }
        for (const auto& [job, file] : expected) {
            // The depth of field draws into the current frame target's apply job only.
            const bool other_apply_job = file == "dof.frag" && job != scene->GetDOF()->GetCurrentApplyJob();
            if (!other_apply_job) {
                // uses[job] adds a zero for a job without a call, so an idle effect fails this
                // check by its own name.
                EXPECT_GT(uses[job], 0u) << "nothing drawn or dispatched in job " << job << " (" << file << ")";
                EXPECT_EQ(loaded_jobs.count(job), 1u) << "no renderer built again for job " << job;
            }
        }

        for (const std::string& line : driver->Log().Lines()) {
            EXPECT_EQ(line.find("compile fail"), std::string::npos) << line;
            EXPECT_EQ(line.find("Unable to load shaderfile"), std::string::npos) << line;
        }
        // The driver owns the scene, so the scene pointer must not be used after this.
        driver.reset();
        VTRL::Transitions::Release();
    }
}

// After the reload every material's variant codes name its own shader with the variant's define,
// and no draw or dispatch of the next frames names a code the new factory does not have.
TEST(Scene5EffectReload, AfterAReloadEveryMaterialAndEveryDrawUsesTheNewFactory)
{
    VTRL::Transitions::Release();
    VTRL::Testing::HarnessSettings settings;
    settings.scene_file = "scene_5_high.xml";
    settings.texture_format = "ETC2";
    settings.surface_width = 320;
    settings.surface_height = 180;
    VTRL::Scene5Pipeline* scene = nullptr;
    auto driver = std::make_unique<VTRL::Testing::SceneDriver>(
        [&scene] {
            auto created = std::make_unique<VTRL::Scene5Pipeline>();
            scene = created.get();
            return created;
        },
        settings);
    QXC::File::SetWorkingDirectory(QXC_GENERATED_SCENES);
    QXC::File::AddDataPath(VANTREL_SHADER_DATA_PATH);
    QXC::File::AddDataPath("scene5");
    ASSERT_EQ(driver->Load(), QXC::QXC_OK);
    ASSERT_EQ(VTRL::ShaderFactory::GetInstance(), nullptr);
    driver->PressKey('H');
    const VTRL::ShaderFactory* factory = VTRL::ShaderFactory::GetInstance();
    ASSERT_NE(factory, nullptr);

    // Counts the materials checked, so that a scene without any of them cannot pass by skipping
    // the whole loop.
    size_t engine_materials = 0;
    for (QXC::Material* base : scene->materials) {
        const auto* material = dynamic_cast<const VTRL::Material*>(base);
        if (!material)
            continue;
        ++engine_materials;
        // A material without a shader name of its own uses "main". One branch is a temporary, so
        // the conditional gives a new string, whose life the reference extends.
        const std::string& name = material->shaderNames[0].empty() ? std::string("main") : material->shaderNames[0];
        const VTRL::ShaderDescriptor* own = factory->FindDescriptor(name);
        ASSERT_NE(own, nullptr) << name;
        // Indexed by variant: the plain one has no define. There must be one entry for each of the
        // kVariantCount variants, in the same order.
        const char* kVariantDefines[] = {nullptr, "SKELETAL", "INSTANCED"};
        for (int variant = 0; variant < VTRL::Material::kVariantCount; ++variant) {
            SCOPED_TRACE(material->GetName() + " variant " + std::to_string(variant));
            const auto found = factory->Descriptors().find(static_cast<uint32_t>(material->GetShaderCode(variant)));
            ASSERT_NE(found, factory->Descriptors().end());
            // A variant may differ from the material's own shader in its defines but not in any
            // stage's file.
            for (int stage = 0; stage < VTRL::ShaderDescriptor::kStageCount; ++stage)
                EXPECT_EQ(found->second.StageFile(stage), own->StageFile(stage));
            if (kVariantDefines[variant]) {
                EXPECT_EQ(found->second.Defines().count(kVariantDefines[variant]), 1u);
            }
        }
    }
    EXPECT_GT(engine_materials, 0u);

    // Two frames, because the first after the reload is the camera cut without motion blur and the
    // second adds its jobs.
    for (int frame = 0; frame < 2; ++frame) {
        driver->Backend().ClearCalls();
        driver->Frame(40);
        size_t uses = 0;
        for (const ngl::testing::RecordedCall& call : driver->Backend().Calls()) {
            unsigned job = 0, primitive = 0, shader = 0;
            const bool draw = call.slot == ngl::Slot::Draw &&
                              std::sscanf(call.text.c_str(), "Draw(%u, %u, %u", &job, &primitive, &shader) == 3;
            const bool dispatch = call.slot == ngl::Slot::Dispatch &&
                                  std::sscanf(call.text.c_str(), "Dispatch(%u, %u", &job, &shader) == 2;
            if (!draw && !dispatch)
                continue;
            ++uses;
            // Here each draw and dispatch is checked, not just the first one in a job, so shaders
            // that follow an effect's own draw are covered too.
            EXPECT_EQ(factory->Descriptors().count(shader), 1u) << "frame " << frame << ": " << call.text;
        }
        EXPECT_GT(uses, 0u);
    }
    driver.reset();
    VTRL::Transitions::Release();
}

}  // namespace
