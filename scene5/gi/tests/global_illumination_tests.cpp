// The GI object on the recording back end: what Setup creates for the probe limits, the probe
// list within the limit, the UV atlas refresh, and the per-frame passes of the second command
// buffer (direct light, atlas transfer, SH dispatch) with their shaders, viewports and barriers.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gi_recording_fixture.h"
#include "scene5/gi2_data.h"
#include "scene5/light_shadow_map.h"
#include "scene5/shapes.h"
#include "scene5/testing/test_scene.h"

namespace VTRL::testing {
namespace {

using ngl::Slot;

// Checks the GI object by reading back the texts of the calls it recorded and the resource states
// the tracker holds. The setup, probe list and UV refresh cases build their own objects, while the
// frame cases share a fixture with one mesh, four probes and room for eight. Its Frame helper
// clears the record and runs direct light, atlas transfer and SH generation in that order, so a
// case sees only its latest frame. Most texts are matched by their beginning, where the job number
// stands.
bool StartsWith(const std::string& text, const std::string& prefix)
{
    // Searching backwards from position 0 can match only at the start, so the rest of the text is
    // not scanned.
    return text.rfind(prefix, 0) == 0;
}

// Callers end a job number with a comma, as in "Draw(2, ", so that job 2 is not mistaken for 20 or
// higher.
size_t CountPrefix(const std::vector<std::string>& texts, const std::string& prefix)
{
    return size_t(std::count_if(texts.begin(), texts.end(), [&](const std::string& t) { return StartsWith(t, prefix); }));
}

class GlobalIlluminationTest : public GiRecordingTest
{
};

TEST_F(GlobalIlluminationTest, SetupSizesTheAtlasesAndShStorageByTheProbeLimit)
{
    // The atlases are 96 wide for six faces of 16 texels and 16 high per probe, so 32 probes give
    // 512. The SH buffer holds 16 elements per probe, 512 for 32, and the SH atlas has one row of
    // 9 texels per probe.
    const struct
    {
        uint32_t probes;
        bool atlas_mode;
        const char* atlas_size;
        const char* sh_texture;  // null: the SH buffer
        uint32_t sh_elements;
    } kCases[] = {
        {32, false, "96x512x1", nullptr, 512},
        {32, true, "96x512x1", "gi_sh_atlas, 0, 22, 9x32x1", 0},
        {64, false, "96x1024x1", nullptr, 1024},
        {64, true, "96x1024x1", "gi_sh_atlas, 0, 22, 9x64x1", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.probes) + (c.atlas_mode ? " atlas" : " buffer"));
        backend->ClearCalls();
        // Drops the states tracked for the previous round's resources, so the checks below see
        // only what this Setup left.
        Transitions::Release();
        GlobalIllumination gi;
        gi.Setup(c.probes, 0, 0, c.atlas_mode);
        EXPECT_EQ(gi.GetAtlasHeight(), int32_t(16 * c.probes));
        EXPECT_EQ(gi.GetIndexList().size(), 4u * c.probes);

        const std::vector<std::string> textures = TextsOf(Slot::GenTexture);
        ASSERT_EQ(textures.size(), c.sh_texture ? 5u : 4u);
        // Walks the textures in creation order; the SH atlas, when there is one, comes second and
        // shifts the other three by one.
        size_t i = 0;
        EXPECT_NE(textures[i++].find("gi_lightmap, 0, 22, 1024x1024x1"), std::string::npos) << textures[0];
        if (c.sh_texture) {
            EXPECT_NE(textures[i].find(c.sh_texture), std::string::npos) << textures[i];
            ++i;
        }
        const std::string atlas = std::string(", ") + c.atlas_size;
        // The message is built after the comparison, so i - 1 names the texture just checked.
        EXPECT_NE(textures[i++].find("gi_envmap_atlas, 0, 22" + atlas), std::string::npos) << textures[i - 1];
        EXPECT_NE(textures[i++].find("gi_indirect_uv, 0, 10" + atlas), std::string::npos) << textures[i - 1];
        EXPECT_NE(textures[i++].find("gi_indirect_depth, 0, 25" + atlas), std::string::npos) << textures[i - 1];

        const std::vector<std::string> buffers = TextsOf(Slot::GenVertexBuffer);
        // One storage replaces the other: atlas mode creates no buffer at all, and buffer mode
        // creates exactly one.
        if (c.sh_texture) {
            EXPECT_TRUE(buffers.empty());
            EXPECT_EQ(Transitions::Get().GetTextureState(gi.GetShAtlas()), NGL_COMPUTE_SHADER_UNORDERED_ACCESS);
        } else {
            ASSERT_EQ(buffers.size(), 1u);
            EXPECT_NE(buffers[0].find(std::to_string(c.sh_elements)), std::string::npos) << buffers[0];
            EXPECT_EQ(Transitions::Get().GetBufferState(gi.GetShBuffer()), NGL_COMPUTE_SHADER_UNORDERED_ACCESS);
        }

        const std::vector<std::string> jobs = TextsOf(Slot::GenJob);
        // The order matters beyond this case: a job's place in the list is the number that leads
        // its recorded calls, from 0 for the clear to 5 for the probe drawing.
        const char* const kJobs[] = {"gi::m_envprobe_uv_clear", "gi::m_envprobe_uv_refresh",
                                     "gi::m_envprobe_lightmap_atlas_transfer", "gi::m_envprobe_generate_sh_compute",
                                     "gi::m_direct_light_evaluation", "gi::m_envprobe_visualize"};
        ASSERT_EQ(jobs.size(), 6u);
        for (size_t j = 0; j < 6; ++j)
            EXPECT_TRUE(StartsWith(jobs[j], std::string("GenJob(") + kJobs[j])) << jobs[j];

        const ShaderDescriptor& sh = Descriptor(gi.GetShShader());
        EXPECT_EQ(sh.StageFile(NGL_COMPUTE_SHADER), "deferred_irradiance_volumes/m_envprobe_generate_sh_compute.shader");
        EXPECT_EQ(sh.WorkgroupSizeX(), 8u);
        EXPECT_EQ(sh.WorkgroupSizeY(), 1u);
        // The same limit is defined twice, once as an integer and once as a float literal.
        EXPECT_EQ(sh.Defines().at("MAX_NUM_OF_PROBES_INT"), std::to_string(c.probes));
        EXPECT_EQ(sh.Defines().at("MAX_NUM_OF_PROBES"), FormatDefineFloat(float(c.probes)));
        EXPECT_EQ(sh.Defines().count("USE_TEXTURE_SH_ATLAS"), c.atlas_mode ? 1u : 0u);

        const uint32_t* light = gi.GetDirectLightShaders();
        // Even variants carry code 1 and light directional lights, odd ones carry code 0 and light
        // omni lights. Variants 2 and 3 repeat the pair with HAS_SHADOW, so a shadowed light uses
        // its plain variant plus 2.
        const char* const kCodes[] = {"1", "0", "1", "0"};
        for (int v = 0; v < 4; ++v) {
            const ShaderDescriptor& d = Descriptor(light[v]);
            EXPECT_EQ(d.Defines().at("SHADER_CODE"), kCodes[v]) << v;
            EXPECT_EQ(d.Defines().count("HAS_SHADOW"), v >= 2 ? 1u : 0u) << v;
        }
        EXPECT_FLOAT_EQ(gi.sky_color[0], 148.0f / 255.0f * 0.001f);
        EXPECT_FLOAT_EQ(gi.sky_color[2], 192.0f / 255.0f * 0.001f);
        EXPECT_FLOAT_EQ(gi.sky_color[3], 0.0f);
        EXPECT_FLOAT_EQ(gi.scale, 1.0f);
    }
}

TEST_F(GlobalIlluminationTest, ProbesBeyondTheLimitAreDroppedAndLogged)
{
    GI2Data data;
    for (int i = 0; i < 40; ++i) {
        data.positions.push_back(QXC::Vector3(float(i), 0.0f, 0.0f));
        data.sampling_positions.push_back(QXC::Vector3(float(i), 1.0f, 0.0f));
        data.half_extents.push_back(QXC::Vector3(1.0f, 2.0f, 3.0f));
    }
    std::vector<QXC::EnvProbe> built = BuildProbes(data, 32);
    ASSERT_EQ(built.size(), 32u);
    EXPECT_TRUE(os->Logged("8 of 40 dropped")) << LogText();
    // The box is the position plus and minus the half extent: 31 - 1 = 30 in x and 0 + 3 = 3 in z.
    // The sampling position comes from its own list and keeps y = 1.
    EXPECT_FLOAT_EQ(built[31].box.min.x, 30.0f);
    EXPECT_FLOAT_EQ(built[31].box.max.z, 3.0f);
    EXPECT_FLOAT_EQ(built[31].samplingPosition.y, 1.0f);

    // Lists of unequal length are read up to the shortest.
    data.half_extents.resize(5);
    EXPECT_EQ(BuildProbes(data, 32).size(), 5u);

    GlobalIllumination gi;
    gi.Setup(32, 0, 0, false);
    TestMesh mesh;
    mesh.geometry.vertex_buffer = 7;
    mesh.geometry.index_buffer = 8;
    gi.gi_meshes = {&mesh.node};
    const auto probes = MakeProbes(40);
    backend->ClearCalls();
    gi.RebuildProbes(0, Pointers(probes));
    EXPECT_EQ(gi.GetProbes().size(), 32u);
    // The list is already full with 32 probes, so one more is refused through the return value.
    EXPECT_FALSE(gi.AddProbe(probes[39].get()));

    // Six faces of 32 probes, every viewport within the 96 x 512 atlas.
    const std::vector<std::string> viewports = TextsOf(Slot::ViewportScissor);
    ASSERT_EQ(viewports.size(), 6u * 32u);
    // The last viewport is face 5 of probe 31: x = 5 * 16 = 80 and y = 31 * 16 = 496, which ends
    // exactly at the atlas edge of 96 x 512.
    EXPECT_TRUE(StartsWith(viewports.back(), "ViewportScissor(1, [80, 496, 16, 16]")) << viewports.back();
    EXPECT_EQ(TextsOf(Slot::Draw).size(), 6u * 32u);
}

TEST_F(GlobalIlluminationTest, ProbesFileOverTheLimitKeepsTheLimitAndAMissingFileIsLogged)
{
    // Has to run before the file is written below; a missing file gives an empty list and a log
    // line.
    GI2Data missing;
    EXPECT_TRUE(LoadProbes(missing, 32).empty());
    EXPECT_TRUE(os->Logged("Can not load probes: probes.json")) << LogText();

    std::string list;
    // Writes [0, 0, 0], [1, 0, 0] and so on, with a separator before every entry but the first.
    // All three arrays of the file reuse this list.
    for (int i = 0; i < 40; ++i)
        list += std::string(i ? ", " : "") + "[" + std::to_string(i) + ", 0, 0]";
    folder->Write("probes.json",
                  "{\"position\": [" + list + "], \"sampling_pos\": [" + list + "], \"half_extent\": [" + list + "]}");
    GI2Data data;
    const std::vector<QXC::EnvProbe> probes = LoadProbes(data, 32);
    // The loaded data keeps all 40 entries; only the probes built from it are cut to the limit.
    EXPECT_EQ(data.positions.size(), 40u);
    ASSERT_EQ(probes.size(), 32u);
    EXPECT_FLOAT_EQ(probes[31].position.x, 31.0f);
    EXPECT_TRUE(os->Logged("Probes: 8 of 40 dropped, the limit is 32")) << LogText();
}

TEST_F(GlobalIlluminationTest, UvRefreshClearsTheAtlasThenDrawsSixFacesPerProbe)
{
    GlobalIllumination gi;
    gi.Setup(4, 0, 0, false);
    TestMesh mesh;
    mesh.geometry.vertex_buffer = 7;
    mesh.geometry.index_buffer = 8;
    gi.gi_meshes = {&mesh.node};
    const auto probes = MakeProbes(2);
    backend->ClearCalls();
    gi.RebuildProbes(3, Pointers(probes));
    const std::vector<std::string> calls = backend->CallTexts();
    ASSERT_GE(calls.size(), 4u);
    // The clear is a pass of its own, a begin directly followed by its end with no draw between,
    // in the command buffer 3 that was passed in.
    EXPECT_EQ(calls[0], "Begin(0, 3)");
    EXPECT_EQ(calls[1], "End(0)");
    // All twelve draws share a single pass; only the viewport changes between them.
    EXPECT_EQ(CountPrefix(calls, "Begin(1, 3)"), 1u);
    const std::vector<std::string> viewports = TextsOf(Slot::ViewportScissor);
    ASSERT_EQ(viewports.size(), 12u);
    EXPECT_TRUE(StartsWith(viewports[0], "ViewportScissor(1, [0, 0, 16, 16]")) << viewports[0];
    // The six faces of one probe come before the next probe, so entry 7 = 6 * 1 + 1 is face 1 of
    // probe 1, at x = 16 and y = 16.
    EXPECT_TRUE(StartsWith(viewports[7], "ViewportScissor(1, [16, 16, 16, 16]")) << viewports[7];
    const std::vector<std::string> draws = TextsOf(Slot::Draw);
    ASSERT_EQ(draws.size(), 12u);
    // Back faces culled on a back end without the NDC flip.
    EXPECT_TRUE(StartsWith(draws[0], "Draw(1, 2, ")) << draws[0];
    EXPECT_EQ(draws[0].substr(draws[0].size() - 4), ", 0)") << draws[0];
    EXPECT_EQ(calls.back(), "End(1)");
}

// One frame's GI passes in the second command buffer (id 2).
class GiFrameTest : public GlobalIlluminationTest
{
protected:
    void SetUp() override
    {
        // The base creates the back end and the factory that Setup needs, so it runs first.
        GlobalIlluminationTest::SetUp();
        gi.Setup(8, 0, 0, false);
        mesh.geometry.vertex_buffer = 7;
        mesh.geometry.index_buffer = 8;
        gi.gi_meshes = {&mesh.node};
        probes = MakeProbes(4);
        // A probe's index is its place in the order of adding, so probes[3] owns index 3 and the
        // atlas row at y = 48.
        for (QXC::EnvProbe* probe : Pointers(probes))
            gi.AddProbe(probe);
        quad.vertex_buffer = 20;
        quad.index_buffer = 21;
    }

    // The order follows the data: direct light fills the lightmap, the transfer copies it into the
    // probe atlas, and the SH pass reduces that atlas. The list of visible probes must be the same
    // for the last two.
    void Frame(const std::vector<QXC::EnvProbe*>& visible)
    {
        backend->ClearCalls();
        gi.EvaluateDirectLight(2);
        gi.TransferLightmapToAtlas(2, quad, visible);
        gi.GenerateSh(2, quad, visible);
    }

    GlobalIllumination gi;
    TestMesh mesh;
    // The GI object is given raw pointers to these probes and to the mesh node, so the fixture
    // owns them for the whole test.
    std::vector<std::unique_ptr<QXC::EnvProbe>> probes;
    ShapeBuffers quad;
};

TEST_F(GiFrameTest, DirectLightTransferAndShDispatchAreRecordedInBufferTwo)
{
    TestLight directional(0), omni(1), spot(2);
    // The spot light sits between the other two, which shows that skipping it does not end the
    // loop or shift the omni light's variant.
    gi.lights = {&directional.light, &spot.light, &omni.light};
    Frame({probes[3].get(), probes[1].get()});

    const std::vector<std::string> draws = TextsOf(Slot::Draw);
    const uint32_t* variants = gi.GetDirectLightShaders();
    // The spot light adds no draw: one mesh draw each for the directional and the omni light.
    ASSERT_EQ(CountPrefix(draws, "Draw(4, "), 2u);
    // The 2 after the job number is not the command buffer: the UV refresh records the same 2
    // while it runs in buffer 3. The shader code follows it, then the mesh's vertex buffer 7 and
    // index buffer 8.
    EXPECT_TRUE(StartsWith(draws[0], "Draw(4, 2, " + std::to_string(variants[0]) + ", 1, [7], 8, 2")) << draws[0];
    EXPECT_TRUE(StartsWith(draws[1], "Draw(4, 2, " + std::to_string(variants[1]) + ", 1, [7], 8, 2")) << draws[1];
    // One transfer row per visible probe.
    ASSERT_EQ(CountPrefix(draws, "Draw(2, 2, "), 2u);
    const std::vector<std::string> viewports = TextsOf(Slot::ViewportScissor);
    // A row is placed by the probe's index and not by its place in the visible list: 3 * 16 = 48
    // for the first and 1 * 16 = 16 for the second. It is 96 wide, so one draw covers all six
    // faces.
    EXPECT_NE(std::find_if(viewports.begin(), viewports.end(),
                           [](const std::string& t) { return StartsWith(t, "ViewportScissor(2, [0, 48, 96, 16]"); }),
              viewports.end());
    EXPECT_NE(std::find_if(viewports.begin(), viewports.end(),
                           [](const std::string& t) { return StartsWith(t, "ViewportScissor(2, [0, 16, 96, 16]"); }),
              viewports.end());

    const std::vector<std::string> dispatches = TextsOf(Slot::Dispatch);
    ASSERT_EQ(dispatches.size(), 1u);
    // The group counts are 1, 2, 1: one group in y for each visible probe.
    EXPECT_TRUE(StartsWith(dispatches[0], "Dispatch(3, " + std::to_string(gi.GetShShader()) + ", 1, 2, 1"))
        << dispatches[0];
    // The visible probes' indices lead the index list, one per group of four words.
    EXPECT_EQ(gi.GetIndexList()[0], 3u);
    EXPECT_EQ(gi.GetIndexList()[4], 1u);
    // Only two probes are visible, so the third group of words still holds 0.
    EXPECT_EQ(gi.GetIndexList()[8], 0u);

    // Every pass begins in command buffer 2; SH storage is written by the compute pass.
    for (const std::string& begin : TextsOf(Slot::Begin))
        EXPECT_TRUE(begin.size() > 3 && begin.substr(begin.size() - 3) == " 2)") << begin;
    EXPECT_EQ(Transitions::Get().GetBufferState(gi.GetShBuffer()), NGL_COMPUTE_SHADER_UNORDERED_ACCESS);
    // The tracker shows the last use of each texture: the SH pass read the atlas in a compute
    // shader, and the transfer read the lightmap in a fragment shader.
    EXPECT_EQ(Transitions::Get().GetTextureState(gi.GetEnvmapAtlas()), NGL_COMPUTE_SHADER_RESOURCE);
    EXPECT_EQ(Transitions::Get().GetTextureState(gi.GetLightmap()), NGL_SHADER_RESOURCE);
}

TEST_F(GiFrameTest, ShadowVariantsFollowTheShadowMapTheCastFlagAndTheShadowsFlag)
{
    // As the scene's lights: the shape casts shadows ("light_cast_shadow"); the asset core's
    // light-file flag stays false.
    TestLight directional(0), omni(1);
    directional.shape.castShadow = true;
    omni.shape.castShadow = true;
    VTRL::Testing::TestScene scene;
    const auto sun_map = InitShadowMap(&scene, &directional.light, nullptr, 64);
    const auto omni_map = InitShadowMap(&scene, &omni.light, nullptr, 32);
    ASSERT_TRUE(sun_map && omni_map);
    // The light receives a bare pointer, so the maps are held in this scope until the last frame
    // is done.
    directional.light.SetShadowMap(sun_map.get());
    omni.light.SetShadowMap(omni_map.get());
    gi.lights = {&directional.light, &omni.light};
    const uint32_t* variants = gi.GetDirectLightShaders();
    // Returns the shader code of each direct light draw in order. "Draw(4, 2, " is 11 characters
    // long, so the code starts at position 11 and runs to the next comma.
    const auto shaders = [&] {
        std::vector<std::string> codes;
        for (const std::string& draw : TextsOf(Slot::Draw))
            if (StartsWith(draw, "Draw(4, 2, "))
                codes.push_back(draw.substr(11, draw.find(',', 11) - 11));
        return codes;
    };
    const auto code = [&](int v) { return std::to_string(variants[v]); };

    // No probe is visible here, yet the lights are still drawn, because the direct light pass does
    // not depend on the visible list.
    Frame({});
    EXPECT_EQ(shaders(), (std::vector<std::string>{code(2), code(3)}));
    // Both maps are read by the fragment shaders.
    EXPECT_EQ(Transitions::Get().GetTextureState(sun_map->GetTexture()), NGL_SHADER_RESOURCE);
    EXPECT_EQ(Transitions::Get().GetTextureState(omni_map->GetTexture()), NGL_SHADER_RESOURCE);

    // Maps and cast flags stay in place, so the object's own switch alone must bring back the
    // unshadowed variants.
    gi.shadows = false;
    Frame({});
    EXPECT_EQ(shaders(), (std::vector<std::string>{code(0), code(1)}));

    gi.shadows = true;
    // Each light now lacks a different condition: the directional one has a map but no cast flag,
    // the omni one has the flag but no map.
    directional.shape.castShadow = false;
    omni.light.SetShadowMap(nullptr);
    Frame({});
    EXPECT_EQ(shaders(), (std::vector<std::string>{code(0), code(1)})) << "no cast flag, no map: unshadowed";
}

TEST_F(GiFrameTest, NoVisibleProbeMeansNoDispatch)
{
    TestLight directional(0);
    gi.lights = {&directional.light};
    Frame({});
    EXPECT_TRUE(TextsOf(Slot::Dispatch).empty());
    EXPECT_EQ(CountPrefix(TextsOf(Slot::Draw), "Draw(2, "), 0u);
    // Without a visible probe no compute pass reads the atlas, so it stays a render target instead
    // of turning into a shader resource as in the full frame.
    EXPECT_EQ(Transitions::Get().GetTextureState(gi.GetEnvmapAtlas()), NGL_COLOR_ATTACHMENT);
}

TEST_F(GiFrameTest, OnlySpotLightsLeaveTheLightmapEmpty)
{
    TestLight spot(2);
    gi.lights = {&spot.light};
    Frame({probes[0].get()});
    EXPECT_EQ(CountPrefix(TextsOf(Slot::Draw), "Draw(4, "), 0u);
    // Missing light draws do not stop the later passes; the visible probe is still reduced.
    EXPECT_EQ(TextsOf(Slot::Dispatch).size(), 1u);
}

TEST_F(GiFrameTest, ProbeDebugDrawingShadesEverySphereWithItsOwnCoefficients)
{
    QXC::Camera camera;
    ShapeBuffers sphere{30, 31};
    const int32_t viewport[4] = {0, 0, 640, 360};
    backend->ClearCalls();
    gi.RenderProbes(2, viewport, camera, sphere);
    const std::vector<std::string> draws = TextsOf(Slot::Draw);
    // One draw for each of the four added probes, not for the eight the object has room for, and
    // no visible list is involved.
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_TRUE(StartsWith(draws[3], "Draw(5, 2, ")) << draws[3];
    EXPECT_TRUE(StartsWith(TextsOf(Slot::ViewportScissor).at(0), "ViewportScissor(5, [0, 0, 640, 360]"));
}

TEST_F(GiFrameTest, ReloadDropsEveryRendererAndReRegistersIntoANewFactory)
{
    // Set to something other than the initial 8, so the check after the reload can tell a kept
    // size from a reset one.
    gi.SetGenerateShWorkgroupSize(64);
    backend->ClearCalls();
    gi.ReloadShaders();
    // Five calls for six jobs, which fits the clear job recording no draw.
    EXPECT_EQ(TextsOf(Slot::DeleteRenderers).size(), 5u);

    ShaderFactory::DestroyInstance();
    // The fixture's pointer still refers to the destroyed instance and must be replaced before
    // anything looks up a descriptor. The shader environment is then set up ahead of the
    // registration, as the new factory starts without it.
    factory = ShaderFactory::CreateInstance();
    SetupShaderEnvironment(*factory, ShaderEnvironmentSettings{});
    gi.RegisterShaders(*factory);
    // Stops the test here if the code is unknown, since the next line looks up its descriptor.
    ASSERT_TRUE(factory->Descriptors().count(gi.GetShShader()));
    EXPECT_EQ(Descriptor(gi.GetShShader()).WorkgroupSizeX(), 64u);
    for (int v = 0; v < 4; ++v)
        EXPECT_TRUE(factory->Descriptors().count(gi.GetDirectLightShaders()[v])) << v;
}

}  // namespace
}  // namespace VTRL::testing
