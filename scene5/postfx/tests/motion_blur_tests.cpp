// The compute motion blur on the recording back end: the sizes, taps and shader defines that
// follow the viewport, the resources and jobs of Init and of a resize, the recorded passes and
// their uniforms, the camera-cut rule, and the two work-group searches of the warm-up.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "postfx_fixture.h"
#include "scene5/cc_track.h"
#include "scene5/compute_motion_blur.h"
#include "scene5/shader_uniforms.h"
#include "scene5/testing/cc_track_writer.h"
#include "scene5/warmup_helper.h"

namespace VTRL::testing {
namespace {

using ngl::Slot;

// Searches for a part anywhere in a text, so callers can match a fragment without spelling out a
// whole recorded call. An empty list gives false, so an expected call that was never recorded
// fails the check.
bool Contains(const std::vector<std::string>& texts, const std::string& part)
{
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

// Each test builds its own ComputeMotionBlur on the fixture's shapes. What the blur did is read
// back as the texts of the recorded calls, so the expectations depend on the exact argument order
// and formatting of the recording back end.
class MotionBlurTest : public PostfxRecordingTest
{
protected:
    // Dispatches and draws of the motion blur's jobs since the last ClearCalls.
    size_t DispatchCount() const { return CallsOf(Slot::Dispatch).size(); }

    std::vector<float> FloatsOf(const std::vector<uint8_t>& bytes) const
    {
        std::vector<float> floats(bytes.size() / sizeof(float));
        if (!floats.empty())
            std::memcpy(floats.data(), bytes.data(), floats.size() * sizeof(float));
        return floats;
    }
};

// Checks the numbers that C++ and the shaders must agree on. The group counts, buffer sizes and
// uniforms are computed in C++, while the shaders get the same sizes as text defines, so a change
// on one side alone would break the passes.
TEST_F(MotionBlurTest, SizesTapsAndDefinesFollowTheShorterSide)
{
    // In the first three cases the tile is the shorter side divided by 36: 1080 / 36 = 30 and 360
    // / 36 = 10. Tile counts are the viewport over the tile: 1920 / 30 = 64, 1080 / 30 = 36. The
    // tiny case would fall below the minimum, so it gets a tile of 4 and still has one tile each
    // way. Neighbor groups are the tiles over the group size of 8, rounded up: 36 / 8 gives 5.
    const struct
    {
        const char* name;
        uint32_t width, height;
        uint32_t tile, samples, tiles_x, tiles_y, neighbor_groups_x, neighbor_groups_y;
        // K_PER_DS is K over the velocity downsample of 2, SAMPLE_COUNT its square, and PASS_COUNT
        // the samples over the group size, rounded up. For K = 30 that is 15, 225 and 225 / 8 =
        // 28.1, so 29; for K = 10 it is 5, 25 and 4. Rounding down would leave the last samples of
        // a tile unread.
        std::map<std::string, std::string> tile_max_defines;
    } kCases[] = {
        {"full HD", 1920, 1080, 30, 8, 64, 36, 8, 5,
         {{"K", "30u"}, {"PASS_COUNT", "29u"}, {"K_PER_DS", "15u"}, {"SAMPLE_COUNT", "225u"},
          {"GBUFFER_WIDTH", "1920u"}, {"GBUFFER_HEIGHT", "1080u"}, {"VELOCITY_DOWNSAMPLE", "2u"}}},
        {"640 x 360", 640, 360, 10, 4, 64, 36, 8, 5, {{"K", "10u"}, {"K_PER_DS", "5u"}, {"PASS_COUNT", "4u"}}},
        {"portrait full HD takes the shorter side", 1080, 1920, 30, 8, 36, 64, 5, 8, {{"K", "30u"}}},
        {"tiny viewport keeps the minimums and one tile", 3, 2, 4, 4, 1, 1, 1, 1,
         {{"K", "4u"}, {"K_PER_DS", "2u"}, {"SAMPLE_COUNT", "4u"}, {"PASS_COUNT", "1u"}}},
    };
    for (const auto& c : kCases) {
        ComputeMotionBlur blur;
        blur.Init(&shapes, c.width, c.height, 8);
        EXPECT_EQ(blur.GetTileSize(), c.tile) << c.name;
        EXPECT_EQ(blur.GetSampleCount(), c.samples) << c.name;
        EXPECT_EQ(blur.GetTilesX(), c.tiles_x) << c.name;
        EXPECT_EQ(blur.GetTilesY(), c.tiles_y) << c.name;
        // The tile max pass runs one work group per tile, so its group counts equal the tile
        // counts and, unlike those of the neighbor max, do not depend on the work-group size.
        EXPECT_EQ(blur.GetTileMaxGroupsX(), c.tiles_x) << c.name;
        EXPECT_EQ(blur.GetTileMaxGroupsY(), c.tiles_y) << c.name;
        EXPECT_EQ(blur.GetNeighborMaxGroupsX(), c.neighbor_groups_x) << c.name;
        EXPECT_EQ(blur.GetNeighborMaxGroupsY(), c.neighbor_groups_y) << c.name;

        // Lengths are relative to the longer side, although the tile comes from the shorter one.
        // At 1920 x 1080, y is 1.25 * 30 / 1920 = 0.0195 and z is 8 / 0.0195 = 409.6, which turns
        // a length of y into the full sample count. The w component is the on/off switch that
        // SetEnabled changes.
        const float longer = float(std::max(c.width, c.height));
        const QXC::Vector4& params = *blur.GetVelocityParams();
        EXPECT_FLOAT_EQ(params.x, 0.5f / longer) << c.name;
        EXPECT_FLOAT_EQ(params.y, 1.25f * float(c.tile) / longer) << c.name;
        EXPECT_FLOAT_EQ(params.z, float(c.samples) / params.y) << c.name;
        EXPECT_EQ(params.w, 1.0f) << c.name;

        ASSERT_EQ(blur.GetTapOffsets().size(), c.samples) << c.name;
        // The taps are spread evenly and symmetrically strictly inside -1 to 1. With 8 samples
        // they run from 2 * 1 / 9 - 1 = -0.778 to +0.778 in steps of 2 / 9; dividing by count + 1
        // keeps both end points out.
        for (uint32_t i = 0; i < c.samples; ++i) {
            const QXC::Vector4& tap = blur.GetTapOffsets()[i];
            EXPECT_FLOAT_EQ(tap.x, 2.0f * float(i + 1) / float(c.samples + 1) - 1.0f) << c.name << " tap " << i;
            EXPECT_EQ(tap.w, 1.0f);
        }

        const ShaderDescriptor& tile_max = Descriptor(blur.GetTileMaxShader());
        EXPECT_EQ(tile_max.StageFile(NGL_COMPUTE_SHADER), "mb_tile_max_reduction.comp");
        EXPECT_EQ(tile_max.HeaderFiles(), std::vector<std::string>{"velocity.h"});
        EXPECT_EQ(tile_max.WorkgroupSizeX(), 8u);
        EXPECT_EQ(tile_max.WorkgroupSizeY(), 1u);
        // Only the defines listed for the case are compared. A missing name makes at() throw,
        // which fails the test instead of passing unnoticed.
        for (const auto& [name, value] : c.tile_max_defines)
            EXPECT_EQ(tile_max.Defines().at(name), value) << c.name << " " << name;
        const ShaderDescriptor& neighbor_max = Descriptor(blur.GetNeighborMaxShader());
        EXPECT_EQ(neighbor_max.StageFile(NGL_COMPUTE_SHADER), "mb_tile_neighbor_max.comp");
        EXPECT_EQ(neighbor_max.WorkgroupSizeX(), 8u);
        EXPECT_EQ(neighbor_max.WorkgroupSizeY(), 8u);
        // The grid size is compiled into the neighbor max shader, with the "u" suffix of an
        // unsigned literal, so another tile grid needs another shader.
        EXPECT_EQ(neighbor_max.Defines().at("NEIGHBOR_MAX_TEX_WIDTH"), std::to_string(c.tiles_x) + "u");
        EXPECT_EQ(neighbor_max.Defines().at("NEIGHBOR_MAX_TEX_HEIGHT"), std::to_string(c.tiles_y) + "u");
        const ShaderDescriptor& gather = Descriptor(blur.GetBlurShader());
        EXPECT_EQ(gather.StageFile(NGL_VERTEX_SHADER), "pp_motion_blur.vert");
        EXPECT_EQ(gather.StageFile(NGL_FRAGMENT_SHADER), "pp_motion_blur.frag");
        EXPECT_EQ(gather.Defines().at("SAMPLE_COUNT"), std::to_string(c.samples)) << c.name;
        EXPECT_EQ(gather.Defines().at("VP_WIDTH"), std::to_string(c.width)) << c.name;
        EXPECT_EQ(gather.Defines().at("MODE"), "0");
    }

    // The step of the samples in texture units, and the passes per work-group size.
    ComputeMotionBlur blur;
    blur.Init(&shapes, 1920, 1080, 8);
    EXPECT_EQ(Descriptor(blur.GetTileMaxShader()).Defines().at("STEP_UV"),
              "float2(" + FormatDefineFloat(2.0f / 1920.0f) + ", " + FormatDefineFloat(2.0f / 1080.0f) + ")");
    // The same 225 samples split over larger groups: 225 / 16 = 14.1 gives 15 passes, 225 / 64 =
    // 3.5 gives 4, and 256 covers them all in one.
    const std::pair<uint32_t, const char*> kPasses[] = {{16, "15u"}, {64, "4u"}, {256, "1u"}};
    for (const auto& [size, passes] : kPasses) {
        blur.BuildTileMaxShader(size);
        EXPECT_EQ(blur.GetTileMaxGroupSize(), size);
        EXPECT_EQ(Descriptor(blur.GetTileMaxShader()).WorkgroupSizeX(), size);
        EXPECT_EQ(Descriptor(blur.GetTileMaxShader()).Defines().at("PASS_COUNT"), passes) << size;
    }
    // Here the group size does change the dispatch: 64 / 16 = 4 and 36 / 16 = 2.25, rounded up to
    // 3 so that the bottom rows of tiles are covered.
    blur.BuildNeighborMaxShader(16);
    EXPECT_EQ(blur.GetNeighborMaxGroupsX(), 4u);
    EXPECT_EQ(blur.GetNeighborMaxGroupsY(), 3u);
}

// Init creates the objects and Setup must resize them in place. Keeping the ids matters because
// GetNeighborMaxTexture and GetOutputTexture hand out pointers to them, and other passes may go on
// using those.
TEST_F(MotionBlurTest, InitCreatesTheResourcesOnceAndSetupResizesThem)
{
    ComputeMotionBlur blur;
    blur.Init(&shapes, 1920, 1080, 8);
    const std::vector<std::string> textures = TextsOf(Slot::GenTexture);
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_NE(textures[0].find("motion blur: neighbormax texture, 0, 10, 64x36x1, 1, 1"), std::string::npos)
        << textures[0];
    EXPECT_NE(textures[1].find("motion blur: output texture, 0, 8, 1920x1080x1, 1, 1"), std::string::npos)
        << textures[1];
    // One 8-byte element per tile: 64 * 36 = 2304. The leading 0 asks for a new buffer, and the id
    // at the end is the one the blur must have kept.
    EXPECT_EQ(TextsOf(Slot::GenVertexBuffer),
              std::vector<std::string>{"GenVertexBuffer(0, stride 8, sum 8, count 2304, null) = true, " +
                                       std::to_string(blur.GetTileMaxBuffer())});
    // The two compute jobs come first and the graphics job last, the order in which the passes
    // run.
    const std::vector<std::string> jobs = TextsOf(Slot::GenJob);
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_NE(jobs[0].find("motion blur::reduction, 1, 0, 1"), std::string::npos) << jobs[0];
    EXPECT_NE(jobs[1].find("motion blur::neighbor max, 1, 0, 1"), std::string::npos) << jobs[1];
    EXPECT_NE(jobs[2].find("motion blur::blur, 0, 1, 1"), std::string::npos) << jobs[2];
    const std::string blur_job = std::to_string(blur.GetBlurJob());
    EXPECT_TRUE(Contains(TextsOf(Slot::DepthState), "DepthState(" + blur_job + ", 0, 0)"));
    EXPECT_TRUE(Contains(TextsOf(Slot::ViewportScissor), "ViewportScissor(" + blur_job + ", [0, 0, 1920, 1080]"));

    // The scene's resize: same objects at the new size, a new gather shader, no pipeline kept.
    const uint32_t neighbor_max = *blur.GetNeighborMaxTexture();
    const uint32_t output = *blur.GetOutputTexture();
    const uint32_t buffer = blur.GetTileMaxBuffer();
    const uint32_t old_gather = blur.GetBlurShader();
    // Drops the calls of Init, so that the empty lists below show that the resize itself created
    // no texture and no job.
    backend->ClearCalls();
    // The new viewport has the same 16:9 shape: the tile shrinks to 720 / 36 = 20, but 1280 / 20 =
    // 64 and 720 / 20 = 36 leave the grid as it was. The neighbor max texture is therefore resized
    // to the size it already had, while the output really changes.
    blur.Setup(1280, 720);
    EXPECT_TRUE(TextsOf(Slot::GenTexture).empty());
    EXPECT_TRUE(TextsOf(Slot::GenJob).empty());
    EXPECT_EQ(*blur.GetNeighborMaxTexture(), neighbor_max);
    EXPECT_EQ(*blur.GetOutputTexture(), output);
    EXPECT_EQ(blur.GetTileMaxBuffer(), buffer);
    EXPECT_EQ(blur.GetTileSize(), 20u);
    const std::vector<std::string> resizes = TextsOf(Slot::ResizeTexture);
    ASSERT_EQ(resizes.size(), 2u);
    EXPECT_NE(resizes[0].find("[" + std::to_string(neighbor_max) + "], [64, 36, 0]"), std::string::npos) << resizes[0];
    EXPECT_NE(resizes[1].find("[" + std::to_string(output) + "], [1280, 720, 0]"), std::string::npos) << resizes[1];
    // Naming the existing id as the first argument, where Init passed 0, reuses the buffer instead
    // of creating a second one.
    EXPECT_TRUE(Contains(TextsOf(Slot::GenVertexBuffer), "GenVertexBuffer(" + std::to_string(buffer) + ", stride 8, sum 8, count 2304"));
    EXPECT_TRUE(Contains(TextsOf(Slot::ViewportScissor), "[0, 0, 1280, 720]"));
    // VP_WIDTH is a define of the gather shader, so a new width cannot be served by the old
    // shader.
    EXPECT_NE(blur.GetBlurShader(), old_gather);
    // A set, so repeated deletions with the same text count once; three distinct ones must remain.
    std::set<std::string> dropped;
    for (const std::string& text : TextsOf(Slot::DeleteRenderers))
        dropped.insert(text);
    EXPECT_EQ(dropped.size(), 3u);
}

TEST_F(MotionBlurTest, PassesRecordTransitionsUniformsAndDispatchesOnlyWhileEnabled)
{
    ComputeMotionBlur blur;
    blur.Init(&shapes, 1920, 1080, 8);
    // Arbitrary ids for the colour, velocity and depth inputs; the recording back end needs no
    // real textures behind them.
    blur.SetInputs(101, 102, 103);
    const QXC::Vector4 depth_parameters(1.0f, -0.1f, 0.1f, 2048.0f);
    backend->ClearCalls();

    ::BeginCommandBuffer(0);
    EXPECT_EQ(blur.RunTileMax(0), blur.GetTileMaxJob());
    EXPECT_EQ(blur.RunNeighborMax(0), blur.GetNeighborMaxJob());
    EXPECT_EQ(blur.RenderBlur(0, &depth_parameters), blur.GetBlurJob());
    const std::vector<std::string> dispatches = TextsOf(Slot::Dispatch);
    ASSERT_EQ(dispatches.size(), 2u);
    // rfind with position 0 that returns 0 is a "starts with" test. It pins job, shader and group
    // counts and leaves the recorded uniforms after them open.
    EXPECT_EQ(dispatches[0].rfind("Dispatch(" + std::to_string(blur.GetTileMaxJob()) + ", " +
                                      std::to_string(blur.GetTileMaxShader()) + ", 64, 36, 1",
                                  0),
              0u)
        << dispatches[0];
    EXPECT_EQ(dispatches[1].rfind("Dispatch(" + std::to_string(blur.GetNeighborMaxJob()) + ", " +
                                      std::to_string(blur.GetNeighborMaxShader()) + ", 8, 5, 1",
                                  0),
              0u)
        << dispatches[1];
    const std::vector<std::string> draws = TextsOf(Slot::Draw);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].rfind("Draw(" + std::to_string(blur.GetBlurJob()) + ", 2, " + std::to_string(blur.GetBlurShader()) +
                                 ", 1, [" + std::to_string(shapes.quad.vertex_buffer) + "], " +
                                 std::to_string(shapes.quad.index_buffer) + ", 2",
                             0),
              0u)
        << draws[0];

    // The states each pass leaves its resources in.
    Transitions& states = Transitions::Get();
    // Each result is left ready for its reader: the buffer for the neighbor max compute pass, the
    // neighbor max texture for sampling in the gather pass. The output stays a colour attachment,
    // so whoever samples it next has to transition it first.
    EXPECT_EQ(states.GetBufferState(blur.GetTileMaxBuffer()), NGL_COMPUTE_SHADER_RESOURCE);
    EXPECT_EQ(states.GetTextureState(*blur.GetNeighborMaxTexture()), NGL_SHADER_RESOURCE);
    EXPECT_EQ(states.GetTextureState(*blur.GetOutputTexture()), NGL_COLOR_ATTACHMENT);

    // Disabled: no compute work, w = 0; the gather pass is still recorded when called.
    backend->ClearCalls();
    blur.SetEnabled(false);
    EXPECT_FALSE(blur.IsEnabled());
    EXPECT_EQ(blur.GetVelocityParams()->w, 0.0f);
    // The run methods return their job even when they do nothing, so a caller cannot tell from the
    // return value whether work was recorded. The absence of Begin and Barrier calls shows that
    // they leave before touching any state.
    EXPECT_EQ(blur.RunTileMax(0), blur.GetTileMaxJob());
    EXPECT_EQ(blur.RunNeighborMax(0), blur.GetNeighborMaxJob());
    EXPECT_TRUE(TextsOf(Slot::Dispatch).empty());
    EXPECT_TRUE(TextsOf(Slot::Begin).empty());
    EXPECT_TRUE(TextsOf(Slot::Barrier).empty());
    blur.RenderBlur(0, &depth_parameters);
    EXPECT_EQ(TextsOf(Slot::Draw).size(), 1u);
    blur.SetEnabled(true);
    EXPECT_EQ(blur.GetVelocityParams()->w, 1.0f);
    ::EndCommandBuffer(0);
}

TEST_F(MotionBlurTest, CapturedUniformsOfTheGatherPass)
{
    ComputeMotionBlur blur;
    blur.Init(&shapes, 640, 360, 8);
    blur.SetInputs(11, 12, 13);
    const QXC::Vector4 depth_parameters(1.5f, -0.25f, 0.5f, 100.0f);
    // The replacement for Draw must convert to a plain function pointer, so its lambda cannot
    // capture locals; it reaches the map and the former Draw through statics instead.
    static std::map<std::string, const void*>* captured = nullptr;
    std::map<std::string, const void*> values;
    captured = &values;
    static NGL_Draw_fn recording_draw = ::Draw;
    // The initialiser of a static runs once per process, so the assignment is what picks up the
    // current Draw when the test is repeated.
    recording_draw = ::Draw;
    ::Draw = [](uint32_t job, NGL_primitive primitive, uint32_t shader, uint32_t count, const uint32_t* buffers,
                uint32_t index_buffer, NGL_cull_mode cull, const void** uniform_values) {
        for (const char* name : {"tap_offsets", "velocity_min_max_scale_factor", "input_texture",
                                 "gbuffer_velocity_texture", "gbuffer_depth_texture", "neighbor_max_texture",
                                 "depth_parameters"})
            (*captured)[name] = uniform_values[FindUniformSlot(name)];
        recording_draw(job, primitive, shader, count, buffers, index_buffer, cull, uniform_values);
    };
    blur.RenderBlur(0, &depth_parameters);
    ::Draw = recording_draw;
    // Addresses are compared, not contents: the pass hands over pointers to the blur's own data,
    // so later changes to the parameters need no new binding.
    EXPECT_EQ(values["tap_offsets"], blur.GetTapOffsets().data());
    EXPECT_EQ(values["velocity_min_max_scale_factor"], blur.GetVelocityParams());
    // These pointers are followed after RenderBlur has returned, so they must point to storage
    // that outlives the call, not to locals of the pass.
    EXPECT_EQ(*static_cast<const uint32_t*>(values["input_texture"]), 11u);
    EXPECT_EQ(*static_cast<const uint32_t*>(values["gbuffer_velocity_texture"]), 12u);
    EXPECT_EQ(*static_cast<const uint32_t*>(values["gbuffer_depth_texture"]), 13u);
    EXPECT_EQ(values["neighbor_max_texture"], blur.GetNeighborMaxTexture());
    EXPECT_EQ(values["depth_parameters"], &depth_parameters);
}

TEST_F(MotionBlurTest, NoComputePassesInTheFirstFiveMillisecondsOfAShot)
{
    // Cuts at 0, 1000 and 2000 ms, written before the scene's Init so that the track is there when
    // the scene is set up.
    VTRL::Testing::WriteCcTrack(folder->Path(), {{0, 0}, {1000, 1}, {2000, 2}});
    scene->playTime = 3000;
    ASSERT_EQ(scene->Init(), QXC::QXC_OK);
    ComputeMotionBlur blur;
    blur.Init(&shapes, 640, 360, 8);
    const struct
    {
        uint32_t time_ms;
        bool enabled;
        const char* why;
    } kFrames[] = {
        {0, false, "before 5 ms"},        {4, false, "before 5 ms"},
        {5, true, "5 ms into the shot"},  {40, true, "inside the shot"},
        {1000, false, "the cut"},         {1002, false, "2 ms after the cut"},
        {1004, false, "4 ms after the cut"}, {1005, true, "5 ms after the cut"},
        {1040, true, "inside the shot"},  {2003, false, "a cut skipped over, 3 ms in"},
        {2010, true, "later in that shot"},
    };
    for (const auto& frame : kFrames) {
        scene->animationTimeMs = frame.time_ms;
        // Animate comes before UpdateForShot because the blur judges the shot by the scene's
        // current time and track. Clearing the calls afterwards limits the dispatch count to this
        // frame.
        scene->Animate();
        blur.UpdateForShot(*scene);
        backend->ClearCalls();
        ::BeginCommandBuffer(0);
        blur.RunTileMax(0);
        blur.RunNeighborMax(0);
        ::EndCommandBuffer(0);
        EXPECT_EQ(blur.IsEnabled(), frame.enabled) << frame.time_ms << " " << frame.why;
        EXPECT_EQ(DispatchCount(), frame.enabled ? 2u : 0u) << frame.time_ms << " " << frame.why;
        EXPECT_EQ(blur.GetVelocityParams()->w, frame.enabled ? 1.0f : 0.0f) << frame.time_ms;
    }

    // A single frame ignores the track's change but not the 5 ms rule.
    scene->m_single_frame = 1500;
    scene->animationTimeMs = 10;
    scene->Animate();
    ASSERT_TRUE(scene->GetCcTrack()->HasChanged());
    blur.UpdateForShot(*scene);
    EXPECT_TRUE(blur.IsEnabled());
    scene->animationTimeMs = 1001;
    scene->Animate();
    blur.UpdateForShot(*scene);
    EXPECT_FALSE(blur.IsEnabled());

    // Warming up, the blur is on whatever the time.
    scene->SetWarmingUp(true);
    // Time 0 would switch the blur off by the 5 ms rule, so only the warm-up flag can explain that
    // it is on.
    scene->animationTimeMs = 0;
    scene->Animate();
    blur.UpdateForShot(*scene);
    EXPECT_TRUE(blur.IsEnabled());
}

TEST_F(MotionBlurTest, WarmUpAnimateRendersOneFrameAndWaits)
{
    ASSERT_EQ(scene->Init(), QXC::QXC_OK);
    // Removes what Init left in the events and calls, so the lists below hold the warm-up frame
    // alone.
    scene->events.clear();
    backend->ClearCalls();
    ComputeMotionBlur::WarmUpAnimate(*scene, ComputeMotionBlur::kWarmUpTimeMs);
    EXPECT_EQ(scene->animationTimeMs, 1000u);
    EXPECT_EQ(scene->events, (std::vector<std::string>{"Animate 1000", "Render"}));
    ASSERT_FALSE(backend->Calls().empty());
    // Finish has to be the very last call: a measurement that starts afterwards must not include
    // work still pending from this frame.
    EXPECT_EQ(backend->Calls().back().slot, Slot::Finish);
    EXPECT_EQ(TextsOf(Slot::SubmitCommandBuffer).size(), 1u);
}

// Refuses the dispatches of the listed work-group sizes, as a driver refuses a shader it cannot
// build.
struct RefusingDispatch
{
    // The members are static because ::Dispatch is a plain function pointer with no room for an
    // object. All instances share them, so only one may be alive at a time.
    static inline std::set<uint32_t> refused_sizes;
    static inline ShaderFactory* shader_factory = nullptr;
    static inline NGL_Dispatch_fn original = nullptr;

    static bool Dispatch(uint32_t job, uint32_t code, uint32_t x, uint32_t y, uint32_t z, const void** values)
    {
        // The call is passed on first, so a refused dispatch still shows up in the recording; only
        // the reported result becomes false.
        const bool done = original(job, code, x, y, z, values);
        // The size is looked up by shader id in the factory given to the constructor, so the
        // dispatched shader must be registered there. Only the X size counts, which serves both
        // the 16 x 1 tile max and the 16 x 16 neighbor max.
        return done && !refused_sizes.count(shader_factory->Descriptors().at(code).WorkgroupSizeX());
    }
    explicit RefusingDispatch(ShaderFactory* factory)
    {
        shader_factory = factory;
        // The constructor empties the set, so a test has to fill it after creating the object.
        refused_sizes.clear();
        original = ::Dispatch;
        ::Dispatch = &Dispatch;
    }
    // Puts the former Dispatch back however the test body ends, so later tests are not refused.
    ~RefusingDispatch() { ::Dispatch = original; }
};

TEST_F(MotionBlurTest, WorkGroupSearchesMeasureValidSizesAndHonourOverrides)
{
    ComputeMotionBlur blur;
    blur.Init(&shapes, 640, 360, 8);
    blur.SetInputs(0, 5, 0);
    RefusingDispatch refusing(factory);
    // Size 16 is a candidate of both searches, so this one entry exercises the refusal in each of
    // them.
    RefusingDispatch::refused_sizes = {16};

    {
        WarmupHelper helper;
        const uint32_t neighbor = blur.WarmUpNeighborMax(helper, 0);
        // 64 x 64 exceeds 1024 invocations and is not even tried; 16 x 16 is refused.
        EXPECT_TRUE(os->Logged("\nWarm up NeighborMax shader...\n")) << LogText();
        // 32 x 32 is exactly 1024 invocations and so just within the limit set by the fixture.
        for (const char* line : {"Workgroup size: 8x8", "Workgroup size: 16x16", "Workgroup size: 32x32"})
            EXPECT_TRUE(os->Logged(line)) << line << "\n" << LogText();
        EXPECT_FALSE(os->Logged("Workgroup size: 64x64"));
        EXPECT_TRUE(os->Logged("Invalid workgroup size: 16x16\n"));
        EXPECT_TRUE(os->Logged("Best result: "));
        // The winner depends on measured times, so either of the two sizes left may win; what must
        // hold is that the returned size, the stored override and the shader in use agree.
        EXPECT_TRUE(neighbor == 8u || neighbor == 32u) << neighbor;
        EXPECT_EQ(helper.GetOverride("mb_neighbor_max").x, neighbor);
        EXPECT_EQ(blur.GetNeighborMaxGroupSize(), neighbor);
        EXPECT_EQ(Descriptor(blur.GetNeighborMaxShader()).WorkgroupSizeY(), neighbor);

        os->ClearLines();
        const uint32_t tile = blur.WarmUpTileMax(helper, 0);
        EXPECT_TRUE(os->Logged("Warm up TileMax shader...")) << LogText();
        // The tile max groups are one-dimensional, so 256 means 256 invocations and stays within
        // the limit, unlike a square group of 64.
        for (const char* line : {"Workgroup size: 8", "Workgroup size: 256"})
            EXPECT_TRUE(os->Logged(line)) << line;
        EXPECT_TRUE(os->Logged("Invalid workgroup size: 16\n"));
        EXPECT_NE(tile, 16u);
        EXPECT_EQ(helper.GetOverride("mb_tile_max").x, tile);
        EXPECT_EQ(blur.GetTileMaxGroupSize(), tile);
        EXPECT_EQ(Descriptor(blur.GetTileMaxShader()).WorkgroupSizeX(), tile);
    }

    // Nothing accepted: the default size is built.
    {
        RefusingDispatch::refused_sizes = {8, 16, 32, 64, 128, 256};
        // A fresh helper, because the earlier one holds the winners of its searches as overrides.
        WarmupHelper helper;
        os->ClearLines();
        EXPECT_EQ(blur.WarmUpTileMax(helper, 0), ComputeMotionBlur::kDefaultGroupSize);
        EXPECT_EQ(blur.GetTileMaxGroupSize(), 8u);
        EXPECT_TRUE(os->Logged("No workgroup size passed for mb_tile_max")) << LogText();
    }

    // Overrides of the "wg_sizes" setting are built without measuring.
    {
        // With nothing refused any more, the sizes below can only come from the parsed overrides;
        // the empty dispatch list confirms that no candidate was run.
        RefusingDispatch::refused_sizes.clear();
        WarmupHelper helper;
        helper.ParseOverrides("mb_tile_max 64, mb_neighbor_max 16");
        os->ClearLines();
        backend->ClearCalls();
        EXPECT_EQ(blur.WarmUpTileMax(helper, 0), 64u);
        EXPECT_EQ(blur.WarmUpNeighborMax(helper, 0), 16u);
        EXPECT_TRUE(os->Logged("motion blur tilemax workgroup size manually set to 64")) << LogText();
        EXPECT_TRUE(os->Logged("motion blur neighbor max workgroup size manually set to 16"));
        EXPECT_TRUE(TextsOf(Slot::Dispatch).empty());
        EXPECT_EQ(blur.GetTileMaxGroupSize(), 64u);
        // The override also reaches the dispatch size: 64 tiles over groups of 16 gives 4.
        EXPECT_EQ(blur.GetNeighborMaxGroupsX(), 4u);
    }
}

}  // namespace
}  // namespace VTRL::testing
