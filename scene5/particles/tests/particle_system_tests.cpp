// The particle system over the recording back end: set-up, the factory, shader registration,
// the batches of a render with their records, the warm-up draw and the missing-texture path.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "qxc/mesh.h"
#include "qxc/testing/image_fixture_writers.h"
#include "qxc/testing/track_writer.h"
#include "scene5/mesh3.h"
#include "scene5/particle_emitter.h"
#include "scene5/particle_system.h"
#include "scene5/particle_system_factory.h"
#include "scene5/shader_factory.h"
#include "scene5/shader_uniforms.h"
#include "scene5/testing/scene_driver.h"
#include "scene5/testing/test_scene.h"

namespace VTRL {
namespace {

// What one Draw handed the graphics layer.
struct CapturedDraw
{
    uint32_t shader = 0;
    // -1 means the draw carried no particle count at all, which keeps it apart from the count of 0
    // that a warm-up draw carries.
    int32_t size = -1;
    std::vector<ParticleBatchRecord> records;
    uint32_t color_texture = 0;
    const void* depth_parameters = nullptr;
};

// Draw is a plain function pointer with no room for a context argument, so the capture reaches the
// running test's list and the replaced function through these globals. SetUp fills both and
// TearDown puts the old function back.
std::vector<CapturedDraw>* g_draws = nullptr;
NGL_Draw_fn g_recorded_draw = nullptr;

// Takes the place of Draw between SetUp and TearDown. It looks up the uniform slots by name and
// copies the records, the count and the texture id while the call is running, so the checks do not
// depend on what happens to that memory later. Then it passes the call on unchanged, so that the
// back end's call log still shows it.
void CapturingDraw(uint32_t job, NGL_primitive primitive, uint32_t shader, uint32_t count, const uint32_t* buffers,
                   uint32_t index_buffer, NGL_cull_mode cull, const void** values)
{
    CapturedDraw draw;
    draw.shader = shader;
    const auto* size = static_cast<const int32_t*>(values[FindUniformSlot("particle_upload_size")]);
    const auto* pool = static_cast<const ParticleBatchRecord*>(values[FindUniformSlot("particle_upload_pool")]);
    draw.size = size ? *size : -1;
    if (pool && size)
        draw.records.assign(pool, pool + *size);
    if (const void* color = values[FindUniformSlot("color_texture")])
        draw.color_texture = *static_cast<const uint32_t*>(color);
    draw.depth_parameters = values[FindUniformSlot("depth_parameters")];
    g_draws->push_back(draw);
    g_recorded_draw(job, primitive, shader, count, buffers, index_buffer, cull, values);
}

class ParticleSystemTest : public ::testing::Test
{
protected:
    ParticleSystemTest()
        : driver([] { return std::make_unique<Testing::TestScene>(); })
    {
    }

    // Creates the scene before anything that uses it and hooks Draw at the end. The old function
    // has to be saved before the replacement goes in; the other way round, CapturingDraw would
    // forward to itself without end.
    void SetUp() override
    {
        ASSERT_EQ(driver.CreateScene(), QXC::QXC_OK);
        driver.Scene()->SetTextureType("888");
        ShaderFactory::CreateInstance();
        QXC::Testing::PngFixture png;
        png.width = png.height = 4;
        png.colour = QXC::Testing::PngColour::RGBA;
        png.rows.assign(4 * 4 * 4, 200);
        driver.Data().Write("images_888/puff.png", QXC::Testing::MakePng(png));
        // From z = 10 towards the origin the view direction is (0, 0, -1), the axis the depth
        // checks rely on.
        camera.LookAt({0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
        camera.Perspective(60.0f, 640, 360, 0.1f, 100.0f);
        camera.Update();
        g_draws = &draws;
        g_recorded_draw = ::Draw;
        ::Draw = CapturingDraw;
    }

    void TearDown() override
    {
        ::Draw = g_recorded_draw;
        g_draws = nullptr;
        // Emitters go first because destroying one takes it off its system's list.
        emitters.clear();
        system.reset();
        ShaderFactory::DestroyInstance();
    }

    // Creates an emitter through the factory, takes ownership and loads it from a JSON file made
    // of the given members. Call it before SetUpSystem, which initialises just the emitters that
    // exist by then. The returned reference stays good when more emitters are added, since the
    // vector moves the owning pointers and not the emitters.
    ParticleEmitter& AddEmitter(const std::string& name, const std::string& members)
    {
        ParticleSystemFactory factory(system.get());
        auto* emitter = dynamic_cast<ParticleEmitter*>(factory.Create(name, nullptr, nullptr));
        EXPECT_NE(emitter, nullptr);
        emitters.emplace_back(emitter);
        const std::string path = "emitters/" + name + ".json";
        driver.Data().Write(path, "{" + members + "}");
        EXPECT_TRUE(emitter->LoadParameters(path));
        return *emitter;
    }

    void SetUpSystem()
    {
        system->Init(driver.Scene());
        for (auto& emitter : emitters)
            emitter->Init();
        system->AllocateGatherList();
    }

    Testing::SceneDriver driver;
    QXC::Camera camera;
    std::unique_ptr<ParticleSystem> system = std::make_unique<ParticleSystem>();
    std::vector<std::unique_ptr<ParticleEmitter>> emitters;
    std::vector<CapturedDraw> draws;
};

constexpr const char* kTextures = R"("color_texture_filename": "puff.png", "normal_texture_filename": "puff.png")";

TEST_F(ParticleSystemTest, FactoryCreatesEmittersOfTheSystemWithRisingIds)
{
    ParticleEmitter& a = AddEmitter("smoke", kTextures);
    ParticleEmitter& b = AddEmitter("dust", R"("max_particle_count": 30)");
    EXPECT_EQ(a.GetId(), 0u);
    EXPECT_EQ(b.GetId(), 1u);
    EXPECT_EQ(a.GetType(), QXC::OBJECT_EMITTER_9);
    EXPECT_EQ(system->GetEmitterCount(), 2);
    // The last emitter read decides the shared textures; its empty names replace none.
    EXPECT_EQ(system->color_texture_name, "puff.png");
    EXPECT_EQ(b.GetColorTextureName(), "puff.png");

    InitParticleSystem(*system, *driver.Scene());
    // dust asks for 30 and smoke gives no max_particle_count, so smoke counts with a default of
    // 1000: 1000 + 30 = 1030.
    EXPECT_EQ(system->GetTotalCapacity(), 1030u);
    // The logged sizes fit together: a record of 4 float4 is 64 bytes, 61 records are 3904 bytes,
    // and 192 auxiliary bytes bring that to 4096 with 0 left over.
    const std::vector<std::string>& lines = driver.Log().Lines();
    for (const char* line : {"Init Particle Systems...", "Particle struct size: 4 * float4", "Particle batch size: 61",
                             "Particle batch aux bytes: 192", "Particle batch unused bytes: 0",
                             "Particle Emitter Count: 2"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;

    // Destroying an emitter takes it off the list; after DetachEmitters nothing points back.
    emitters.pop_back();
    EXPECT_EQ(system->GetEmitterCount(), 1);
    system->DetachEmitters();
    EXPECT_EQ(system->GetEmitterCount(), 0);
    EXPECT_EQ(emitters[0]->GetSystem(), nullptr);
    // The reverse of TearDown's order, possible because DetachEmitters has cleared the emitter's
    // pointer to the system.
    system.reset();
    emitters.clear();

    ParticleSystemFactory none(nullptr);
    EXPECT_EQ(none.Create("smoke", nullptr, nullptr), nullptr);
}

TEST_F(ParticleSystemTest, InitBuildsTheBatchGeometryAndRegistersBothShaders)
{
    AddEmitter("smoke", kTextures);
    SetUpSystem();
    const Mesh3* shape = system->GetBatchGeometry();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->name, "particle_shape");
    // Each particle is a quad of 4 vertices and 2 triangles, hence 6 indices: 366 indices and 244
    // vertices for a full batch.
    EXPECT_EQ(shape->index_count, 61u * 6u);
    ASSERT_EQ(shape->positions.size(), 61u * 4u);
    EXPECT_EQ(shape->positions[244 - 2], QXC::Vector3(0.5f, 0.5f, 0.0f));
    EXPECT_EQ(shape->texCoords[0][1].x, 1.0f);
    EXPECT_EQ(shape->texCoords[0][1].y, 1.0f);
    EXPECT_EQ(shape->texCoords[1][3].x, -1.0f);
    EXPECT_EQ(shape->texCoords[1][3].y, 1.0f);
    // The last quad starts at vertex 60 * 4 = 240, and its two triangles share the diagonal from
    // 240 to 242. Checking the end of the list shows that the vertex offset keeps growing by 4 per
    // quad.
    const std::vector<uint16_t> last(shape->indexBuffers[0].end() - 6, shape->indexBuffers[0].end());
    EXPECT_EQ(last, (std::vector<uint16_t>{240, 241, 242, 240, 242, 243}));
    const QXC::Mesh* mesh = system->GetMeshNode();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetName(), "particle_mesh");
    EXPECT_FALSE(mesh->visible);
    EXPECT_EQ(mesh->geometry, shape);

    ShaderFactory* factory = ShaderFactory::GetInstance();
    for (uint32_t code : {system->GetParticleShader(), system->GetWireframeShader()}) {
        ASSERT_EQ(factory->Descriptors().count(code), 1u);
        const ShaderDescriptor& d = factory->Descriptors().at(code);
        EXPECT_EQ(d.StageFile(0), d.StageFile(1));
        EXPECT_EQ(d.Defines().at("PARTICLE_BATCH"), "1");
        EXPECT_EQ(d.Defines().at("PARTICLE_UPLOAD_POOL_SIZE"), "61");
        EXPECT_EQ(d.Defines().at("PARTICLE_UPLOAD_STRUCT_SIZE"), "4");
    }
    EXPECT_EQ(factory->Descriptors().at(system->GetParticleShader()).StageFile(0), "particle.shader");
    EXPECT_EQ(factory->Descriptors().at(system->GetWireframeShader()).StageFile(0), "particle_wireframe.shader");
    EXPECT_NE(system->GetColorTextureId(), 0u);

    // A reload with a new factory: the codes come from it.
    ShaderFactory::DestroyInstance();
    ShaderFactory* fresh = ShaderFactory::CreateInstance();
    ShaderDescriptor other("other.vert", "other.frag");
    fresh->AddDescriptor(other);
    system->RegisterShaders(*fresh);
    EXPECT_EQ(fresh->Descriptors().at(system->GetParticleShader()).StageFile(0), "particle.shader");
    EXPECT_EQ(fresh->Descriptors().at(system->GetWireframeShader()).StageFile(0), "particle_wireframe.shader");
}

TEST_F(ParticleSystemTest, SixtyTwoParticlesAreTwoBatchesBackToFront)
{
    // 100 particles a step into 62 slots: 62 live particles after one step.
    ParticleEmitter& emitter = AddEmitter(
        "smoke", std::string(kTextures) + R"(, "emit_rate": 5000, "max_particle_count": 62, "aperture": [4, 0, 4],)"
                                          R"("additive_factor": 0.25, "roundness": 0.5, "shade_factor": 0.75,)"
                                          R"("base_opacity": 0.5, "lifespan_min": 9, "lifespan_max": 10)");
    SetUpSystem();
    system->Update(20, {});
    ASSERT_EQ(emitter.GetLiveCount(), 62u);
    driver.Backend().ClearCalls();
    system->Render(7, 3, camera);

    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].size, 61);
    EXPECT_EQ(draws[1].size, 1);
    EXPECT_EQ(draws[0].shader, system->GetParticleShader());
    EXPECT_EQ(draws[0].color_texture, system->GetColorTextureId());
    EXPECT_EQ(draws[0].depth_parameters, &camera.depthA);
    const Mesh3& shape = *system->GetBatchGeometry();
    // The text follows Draw's parameters: job, primitive, shader, count, vertex buffers, index
    // buffer, cull mode. The count is 1 for the full batch and for the batch of one particle
    // alike, because the number of particles travels in particle_upload_size; that is why one text
    // matches both calls.
    const std::string draw_text = "Draw(7, 2, " + std::to_string(system->GetParticleShader()) + ", 1, [" +
                                  std::to_string(shape.vertex_buffer) + "], " + std::to_string(shape.index_buffer) +
                                  ", 0)";
    int recorded = 0;
    for (const std::string& text : driver.Backend().CallTexts())
        recorded += text == draw_text;
    EXPECT_EQ(recorded, 2);

    // The records, in drawing order, are the gathered particles sorted far to near.
    std::vector<ParticleBatchRecord> records = draws[0].records;
    records.insert(records.end(), draws[1].records.begin(), draws[1].records.end());
    ASSERT_EQ(system->GetGatheredCount(), 62u);
    // The depth is the position projected on the view direction: a particle at z = -2 has depth 2
    // and one at z = 3 has depth -3, so the first is drawn earlier. Leaving out the camera's
    // position shifts the depths equally and does not change the order.
    const QXC::Vector3 axis(0.0f, 0.0f, -1.0f);
    float previous = INFINITY;
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        const Particle& p = *system->GetGatherList()[i].particle;
        const ParticleBatchRecord& r = records[i];
        EXPECT_EQ(r.position[0], p.position.x);
        EXPECT_EQ(r.position[1], p.position.y);
        EXPECT_EQ(r.position[2], p.position.z);
        EXPECT_EQ(r.size, p.size);
        // Degrees to radians. The comparison is exact, so the constant and the order of operations
        // have to stay the same as in the code that fills the record, or the last bits may differ.
        EXPECT_EQ(r.rotation, p.rotation / 180.0f * 3.1415925f);
        EXPECT_EQ(r.opacity, p.opacity * 0.5f);
        EXPECT_EQ(r.uv_rectangle[0], p.uv_rectangle.x);
        EXPECT_EQ(r.uv_rectangle[3], p.uv_rectangle.w);
        EXPECT_EQ(r.additive_factor, 0.25f);
        EXPECT_EQ(r.roundness, 0.5f);
        EXPECT_EQ(r.shade_factor, 0.75f);
        const float depth = p.position.dot(axis);
        EXPECT_FLOAT_EQ(p.sort_depth, depth);
        EXPECT_LE(depth, previous);
        previous = depth;
    }
    // The first record has the greatest depth and so the lowest z, which makes this one check a
    // bound for all 62.
    EXPECT_GT(records.front().position[2], -100.0f);

    // The wireframe flag picks the other shader.
    draws.clear();
    system->SetWireframe(true);
    system->Render(7, 3, camera);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].shader, system->GetWireframeShader());
}

TEST_F(ParticleSystemTest, SortKeepsTheOrderOfEqualDepthsAcrossMergedRuns)
{
    // 300 particles on a few depths: a stable sort keeps each depth's gather order.
    ParticleEmitter& emitter =
        AddEmitter("smoke", std::string(kTextures) + R"(, "emit_rate": 15000, "max_particle_count": 300,)"
                                                     R"("aperture": [0, 0, 0], "emit_velocity_min": 0,)"
                                                     R"("emit_velocity_max": 0, "turbulence_amplitude_min": [0, 0, 0],)"
                                                     R"("turbulence_amplitude_max": [0, 0, 0], "lifespan_max": 9)");
    SetUpSystem();
    system->Update(20, {});
    ASSERT_EQ(emitter.GetLiveCount(), 300u);
    system->Render(7, 3, camera);
    ASSERT_EQ(system->GetGatheredCount(), 300u);
    const std::vector<Particle>& storage = emitter.GetParticles();
    for (uint32_t i = 1; i < 300; ++i) {
        const Particle* a = system->GetGatherList()[i - 1].particle;
        const Particle* b = system->GetGatherList()[i].particle;
        ASSERT_GE(a->sort_depth, b->sort_depth);
        if (a->sort_depth == b->sort_depth) {
            // Place of a particle counted from the ring's start. With a start of 290, index 290
            // gives 0 and index 5 gives 15; adding 300 first keeps the value from going negative
            // before the remainder is taken.
            const auto slot = [&](const Particle* p) { return (p - storage.data() + 300 - emitter.GetRingStart()) % 300; };
            EXPECT_LT(slot(a), slot(b)) << i;
        }
    }
    // Four batches of 61 hold 244 particles and the fifth takes the other 56.
    EXPECT_EQ(draws.size(), 5u);
}

TEST_F(ParticleSystemTest, RateTrackDrivesEmissionUnlessOverridden)
{
    using QXC::Testing::TrackTree;
    // 100 particles per second from 0 s on, 0 from 1 s on.
    const TrackTree track = TrackTree::Split(1.0f, TrackTree::Leaf({.type = 0, .start = 0.0f, .first = {100, 0, 0, 0}}),
                                             TrackTree::Leaf({.type = 0, .start = 1.0f, .first = {0, 0, 0, 0}}));
    driver.Data().Write("animations/smoke_rate_track", track.Bytes());
    ParticleEmitter& smoke = AddEmitter("smoke", std::string(kTextures) + R"(, "emit_rate": 0)");
    ParticleEmitter& dust = AddEmitter("dust", R"("emit_rate": 50)");
    SetUpSystem();
    EXPECT_TRUE(smoke.HasRateTrack());
    EXPECT_FALSE(dust.HasRateTrack());
    system->Update(20, {});
    // The track wins over smoke's emit_rate of 0: 100 per second over 20 ms gives 2. dust has no
    // track, and its own 50 per second gives 1.
    EXPECT_EQ(smoke.GetRingLength(), 2u);
    EXPECT_EQ(dust.GetRingLength(), 1u);
    system->Update(1100, {});
    // Taken as a baseline, because the test fixes no count for the long step across the end of the
    // emission; what matters is that the next step, wholly in the zero part, adds nothing.
    const uint32_t after_track = smoke.GetRingLength();
    system->Update(1200, {});
    EXPECT_EQ(smoke.GetRingLength(), after_track);
    smoke.rate_override = true;
    smoke.emit_rate = 50.0f;
    system->Update(1220, {});
    // With the override on, emit_rate counts again: 50 per second over the 20 ms from 1200 to 1220
    // adds 1.
    EXPECT_EQ(smoke.GetRingLength(), after_track + 1);
}

TEST_F(ParticleSystemTest, WarmUpIssuesOneEmptyBatch)
{
    AddEmitter("smoke", kTextures);
    SetUpSystem();
    system->WarmUp(7, 3, camera);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].size, 0);
    EXPECT_EQ(draws[0].shader, system->GetParticleShader());
    EXPECT_EQ(system->GetGatheredCount(), 0u);
}

TEST_F(ParticleSystemTest, MissingTexturesAreLoggedAndNothingIsDrawn)
{
    const struct {
        const char* name;
        const char* members;
        const char* logged;
    } cases[] = {
        {"no colour texture", R"("normal_texture_filename": "puff.png", "emit_rate": 500)", "No color texture specified"},
        {"no normal texture", R"("color_texture_filename": "puff.png", "emit_rate": 500)", "No normal texture specified"},
        {"colour texture missing", R"("color_texture_filename": "none.png", "normal_texture_filename": "puff.png",)"
                                   R"("emit_rate": 500)",
         "Couldn't load color texture: none.png"},
        {"normal texture missing", R"("color_texture_filename": "puff.png", "normal_texture_filename": "none.png",)"
                                   R"("emit_rate": 500)",
         "Couldn't load normal texture: none.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new system, because an emitter's empty texture name does not replace
        // the one the system holds: the second case would otherwise keep the normal texture of the
        // first. The emitters go before their system, as in TearDown.
        emitters.clear();
        system = std::make_unique<ParticleSystem>();
        driver.Log().ClearLines();
        draws.clear();
        AddEmitter("smoke", c.members);
        SetUpSystem();
        system->Update(100, {});
        // 500 per second over 100 ms gives particles to draw, so an empty draw list can be put
        // down to the textures and not to a lack of particles.
        ASSERT_GT(emitters[0]->GetLiveCount(), 0u);
        EXPECT_TRUE(driver.Log().Logged(c.logged));
        system->Render(7, 3, camera);
        system->WarmUp(7, 3, camera);
        EXPECT_TRUE(draws.empty());
    }
}

}  // namespace
}  // namespace VTRL
