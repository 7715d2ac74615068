// The GI passes on real drivers: the OpenGL back end over llvmpipe and the Vulkan back end over
// lavapipe with the validation layer, which must stay silent. Two known environments: a probe
// seeing only the sky (constant radiance), and a probe one unit above a large floor lit from
// straight above by a directional light, so that the lower hemisphere has radiance 1 and the
// upper one the sky's. The SH coefficients read back are checked against the integrals of these
// environments and against a CPU sum over the same texels, within a tolerance that holds both
// APIs to the same values.
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gi_fixture.h"
#include "ngl/ngl_table.h"
#include "qxc/file.h"
#include "qxc/material.h"
#include "qxc/math_utils.h"
#include "qxc/testing/recording_os.h"
#include "scene5/global_illumination.h"
#include "scene5/light_shadow_map.h"
#include "scene5/mesh_filter.h"
#include "scene5/testing/effect_driver.h"
#include "scene5/testing/test_scene.h"
#include "scene5/warmup_helper.h"
#include "ngl/transitions/transitions.h"

#if defined(__SANITIZE_ADDRESS__)
// The leak check's tracer crashed now and then on this program, inside its scan of the threads'
// dynamic thread-local blocks, which the drivers' threads hold; its leaks are found without that
// scan (scripts/lsan.supp names what only thread-local storage keeps).
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
#endif


namespace VTRL::testing {
namespace {

constexpr double kPi = 3.14159265358979;

// Nine rgb coefficients of one probe.
using Coefficients = std::array<std::array<float, 3>, 9>;

// The real SH basis in the order L00, L1-1, L10, L11, L2-2, L2-1, L20, L21, L22.
std::array<double, 9> Basis(double x, double y, double z)
{
    return {0.282095, 0.488603 * y, 0.488603 * z, 0.488603 * x, 1.092548 * x * y, 1.092548 * y * z,
            0.315392 * (3.0 * z * z - 1.0), 1.092548 * x * z, 0.546274 * (x * x - y * y)};
}

// The probe camera's six 16 x 16 faces sampled at their texel centres, each texel weighted by
// its solid angle and the sum scaled to 4 pi: radiance 1 below the horizon, `sky` above.
Coefficients ReferenceFloorAndSky(double sky)
{
    const double forward[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const double up[6][3] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};
    std::array<double, 9> sum{};
    double weights = 0.0;
    for (int f = 0; f < 6; ++f) {
        const double* a = forward[f];
        const double* b = up[f];
        double right[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        const double u_up[3] = {right[1] * a[2] - right[2] * a[1], right[2] * a[0] - right[0] * a[2],
                                right[0] * a[1] - right[1] * a[0]};
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const double u = (x + 0.5) / 8.0 - 1.0, v = (y + 0.5) / 8.0 - 1.0;
                double d[3];
                for (int k = 0; k < 3; ++k)
                    d[k] = a[k] + right[k] * u + u_up[k] * v;
                const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                const double weight = 1.0 / (length * length * length);
                const double radiance = d[1] < 0.0 ? 1.0 : sky;
                const std::array<double, 9> basis = Basis(d[0] / length, d[1] / length, d[2] / length);
                for (int i = 0; i < 9; ++i)
                    sum[i] += radiance * basis[i] * weight;
                weights += weight;
            }
    }
    Coefficients c{};
    for (int i = 0; i < 9; ++i)
        c[i].fill(float(sum[i] * 4.0 * kPi / weights));
    return c;
}

// A caster culler that always finds the one mesh.
class OneCasterCuller : public ShadowCasterCuller
{
public:
    explicit OneCasterCuller(Mesh* mesh) : m_bucket{mesh} {}
    void Cull(const QXC::Camera&) override {}
    uint32_t GetVisibleActorCount() const override { return 1; }
    const std::vector<Mesh*>& GetBucket(int32_t) const override { return m_bucket; }

private:
    std::vector<Mesh*> m_bucket;
};

template <typename Driver>
class GiDriverTest : public ::testing::Test, protected Testing::EffectDriver
{
protected:
    void SetUp() override
    {
        InstallLog();
        folder = std::make_unique<QXC::Testing::DataFolder>();
        QXC::File::SetWritePath(folder->Path().string());
        CopyGiShaders(*folder);
        Testing::CopySceneShaders(*folder, {"shadow_caster.vert", "shadow_caster.frag"});
        if (HasFatalFailure())
            return;
        OpenDriver(Driver::kDriver);
        if (HasFatalFailure())
            return;
        shapes.Init();
    }

    void TearDown() override
    {
        QXC::SetZeroToOneDepth(false);
        CloseDriver();
        ExpectNotLogged({"compile fail", "Unable to load shaderfile", "error"});
        QXC::File::SetWritePath("");
        folder.reset();
        ReleaseLog();
    }

    // The probes' atlases, then one frame of the three passes in command buffer 0, finished.
    void Run(GlobalIllumination& gi, const std::vector<QXC::EnvProbe*>& probes,
             const std::vector<QXC::EnvProbe*>& visible)
    {
        ::BeginCommandBuffer(0);
        gi.RebuildProbes(0, probes);
        ::EndCommandBuffer(0);
        ::SubmitCommandBuffer(0);
        ::BeginCommandBuffer(0);
        gi.EvaluateDirectLight(0);
        gi.TransferLightmapToAtlas(0, shapes.quad, visible);
        gi.GenerateSh(0, shapes.quad, visible);
        ::EndCommandBuffer(0);
        ::SubmitCommandBuffer(0);
        ::Finish();
    }

    // A 64 x 64 render target of the format, registered with the state tracker.
    static uint32_t Target(const char* name, NGL_format format)
    {
        NGL_texture_descriptor descriptor;
        descriptor.m_name = name;
        descriptor.m_format = format;
        descriptor.m_width = 64;
        descriptor.m_height = 64;
        descriptor.m_is_renderable = true;
        descriptor.m_clear_value[0] = 1.0f;
        // As the scene's G-buffer depth, which its lighting subpasses read.
        descriptor.m_subpass_input = format == NGL_D24_UNORM;
        uint32_t texture = 0;
        EXPECT_TRUE(::GenTexture(texture, descriptor, nullptr));
        Transitions::Get().RegisterTexture(texture, descriptor);
        return texture;
    }

    Coefficients ReadBuffer(const GlobalIllumination& gi, uint32_t probe)
    {
        const std::vector<uint8_t> bytes = BufferContent(gi.GetShBuffer());
        Coefficients c{};
        const size_t offset = size_t(probe) * 256;
        if (bytes.size() < offset + 144) {
            ADD_FAILURE() << "SH buffer of " << bytes.size() << " bytes";
            return c;
        }
        for (size_t i = 0; i < 9; ++i)
            std::memcpy(c[i].data(), bytes.data() + offset + i * 16, 12);
        return c;
    }

    Coefficients ReadAtlas(const GlobalIllumination& gi, uint32_t probe)
    {
        std::vector<uint8_t> bytes;
        uint32_t width = 0, height = 0;
        const auto state = NGL_resource_state(Transitions::Get().GetTextureState(gi.GetShAtlas()));
        EXPECT_TRUE(::GetTextureContent(gi.GetShAtlas(), 0, 0, 0, NGL_R16_G16_B16_A16_FLOAT, state, &width, &height,
                                        &bytes))
            << Log();
        Coefficients c{};
        if (width != 9 || bytes.size() < size_t(width) * height * 16) {
            ADD_FAILURE() << "SH atlas " << width << "x" << height << ", " << bytes.size() << " bytes";
            return c;
        }
        // Vulkan's rows come bottom-up.
        const size_t row = Driver::kDriver == ngl::testing::Driver::Lavapipe ? height - 1 - probe : probe;
        for (size_t i = 0; i < 9; ++i)
            std::memcpy(c[i].data(), bytes.data() + (row * width + i) * 16, 12);
        return c;
    }

    std::unique_ptr<QXC::Testing::DataFolder> folder;
};

TYPED_TEST_SUITE(GiDriverTest, Testing::Drivers);

// Sky only: every coefficient but L00 vanishes, and L00 = c * Y00 * 4 pi.
TYPED_TEST(GiDriverTest, SkyOnlyProbeGivesTheConstantEnvironmentsCoefficients)
{
    GlobalIllumination gi;
    gi.Setup(4, 0, 0, false);
    gi.sky_color[0] = 0.25f, gi.sky_color[1] = 0.5f, gi.sky_color[2] = 1.0f;
    const auto probes = MakeProbes(3);
    this->Run(gi, Pointers(probes), {probes[2].get()});
    const Coefficients c = this->ReadBuffer(gi, 2);
    const double y00 = 0.282095 * 4.0 * kPi;
    const float sky[3] = {0.25f, 0.5f, 1.0f};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(c[0][k], sky[k] * y00, 0.002 * sky[k] * y00) << k;
        for (int i = 1; i < 9; ++i)
            EXPECT_NEAR(c[i][k], 0.0, 0.002) << i << " " << k;
    }
}

TYPED_TEST(GiDriverTest, DirectionalLightOnAFloorLightsTheProbeFromBelow)
{
    GlobalIllumination gi;
    gi.Setup(2, this->Target("final", NGL_R8_G8_B8_A8_UNORM), this->Target("gbuffer_depth", NGL_D24_UNORM), false);
    TestMesh floor;
    MakeFloor(floor.geometry, 200.0f);
    ASSERT_TRUE(floor.geometry.UploadMesh(0)) << this->Log();
    gi.gi_meshes = {&floor.node};
    TestLight sun(0);
    gi.lights = {&sun.light};
    const auto probes = MakeProbes(2);
    this->Run(gi, Pointers(probes), {probes[0].get(), probes[1].get()});

    const Coefficients c = this->ReadBuffer(gi, 1);
    for (const auto& coefficient : c)
        for (float v : coefficient)
            EXPECT_TRUE(std::isfinite(v));
    // Radiance 1 over the lower hemisphere, the sky's above: close to L00 = 2 pi Y00 and
    // L1-1 = -pi * 0.488603 (the sky is a thousandth of the floor), and within 0.003 of the same
    // sum over the texels on the CPU, on either API; so both agree within 0.006.
    EXPECT_NEAR(c[0][0], 2.0 * kPi * 0.282095, 0.03) << this->Log();
    EXPECT_NEAR(c[1][0], -kPi * 0.488603, 0.03);
    const Coefficients reference = ReferenceFloorAndSky(gi.sky_color[0]);
    for (int i = 0; i < 9; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(c[i][k], reference[i][k], 0.003) << i << " " << k;

    // The probe debug drawing with these coefficients.
    QXC::Camera camera;
    camera.Perspective(60.0f, 64, 64, 0.1f, 100.0f);
    camera.LookAt(QXC::Vector3(1.0f, 1.0f, -2.0f), QXC::Vector3(1.0f, 1.0f, 0.0f), QXC::Vector3(0.0f, 1.0f, 0.0f));
    camera.Update();
    const int32_t viewport[4] = {0, 0, 64, 64};
    ::BeginCommandBuffer(0);
    gi.RenderProbes(0, viewport, camera, this->shapes.sphere);
    ::EndCommandBuffer(0);
    ::SubmitCommandBuffer(0);
    ::Finish();

    // The same light with the GI meshes unlit (no light) leaves only the sky.
    gi.lights.clear();
    this->Run(gi, Pointers(probes), {probes[1].get()});
    EXPECT_LT(this->ReadBuffer(gi, 1)[0][0], 0.01f);
}

// A light whose shape casts shadows lights the floor through its shadow map: a roof over the
// half x < 0 of the floor leaves that half of the lightmap dark. A probe one unit above the lit
// half (x = 5) sees light below it, one above the shadowed half (x = -5) only the lit half's
// strip near its horizon; with the shadows off both see the same.
// - The sun (directional, no box), the roof two units up: the map's default camera looks down
//   from the scene box's centre, tilted along z only, so the shadow ends at x = 0.
// - An omni light 30 units above x = 0 with shadow near 0.5 and far 40, the roof 15 units below
//   it: beyond the cube cameras' former far plane of 10.
TYPED_TEST(GiDriverTest, AShadowMapDarkensTheFloorUnderItsCaster)
{
    constexpr float kHalf = 10.0f;
    const struct
    {
        const char* name;
        int32_t light_type;
        float roof_height;
    } kCases[] = {{"sun", 0, 2.0f}, {"omni light", 1, 15.0f}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        GlobalIllumination gi;
        gi.Setup(2, this->Target("final", NGL_R8_G8_B8_A8_UNORM), this->Target("gbuffer_depth", NGL_D24_UNORM),
                 false);
        TestMesh floor;
        MakeFloor(floor.geometry, kHalf);
        ASSERT_TRUE(floor.geometry.UploadMesh(0)) << this->Log();
        gi.gi_meshes = {&floor.node};

        Mesh3 roof_geometry("roof");
        const float y = c.roof_height, edge = kHalf + 2.0f;
        roof_geometry.positions = {{-edge, y, -edge}, {0.0f, y, -edge}, {0.0f, y, edge}, {-edge, y, edge}};
        roof_geometry.indexBuffers[0] = {0, 1, 2, 0, 2, 3};
        ASSERT_TRUE(roof_geometry.UploadMesh(0)) << this->Log();
        QXC::Material material("stone");
        material.twoSided = true;
        Mesh roof("roof", nullptr, nullptr);
        roof.geometry = &roof_geometry;
        roof.currentMaterial = &material;

        QXC::SetZeroToOneDepth(::GetInteger(NGL_DEPTH_RANGE) == NGL_ZERO_TO_ONE);
        Testing::TestScene scene;
        scene.sceneBox.min = QXC::Vector3(-2.0f * kHalf, -2.0f * kHalf, -2.0f * kHalf);
        scene.sceneBox.max = QXC::Vector3(2.0f * kHalf, 2.0f * kHalf, 2.0f * kHalf);
        scene.lightDir = QXC::Vector3(0.0f, 1.0f, 0.1f);
        TestLight lamp(c.light_type);
        lamp.shape.castShadow = true;
        if (c.light_type == 1) {
            lamp.light.worldTransforms[0].m[13] = 30.0f;
            lamp.light.light_pos = QXC::Vector4(0.0f, 30.0f, 0.0f, 1.0f);
            lamp.light.attenuation_parameters = QXC::Vector4(1.0f / 2500.0f, 0.0f, 0.0f, 0.0f);
            lamp.light.light_color = QXC::Vector4(2000.0f, 2000.0f, 2000.0f, 1.0f);
            lamp.light.shadow_near = 0.5f;
            lamp.light.shadow_far = 40.0f;
        }
        Scene5ShadowMeshFilter filter;
        auto map = InitShadowMap(&scene, &lamp.light, &filter, c.light_type == 1 ? 128 : 256,
                                 [&](QXC::SceneHandler&, MeshFilter&) { return std::make_unique<OneCasterCuller>(&roof); });
        ASSERT_NE(map, nullptr);
        lamp.light.SetShadowMap(map.get());
        map->Update(0);
        ::BeginCommandBuffer(0);
        map->Render(0);
        ::EndCommandBuffer(0);
        ::SubmitCommandBuffer(0);
        gi.lights = {&lamp.light};

        std::vector<std::unique_ptr<QXC::EnvProbe>> probes = MakeProbes(2);
        probes[0]->samplingPosition = probes[0]->position = QXC::Vector3(5.0f, 1.0f, 0.0f);
        probes[1]->samplingPosition = probes[1]->position = QXC::Vector3(-5.0f, 1.0f, 0.0f);
        // L00 of radiance 1 over the lower hemisphere.
        const double lit_floor = 2.0 * kPi * 0.282095;
        for (const bool shadows : {true, false}) {
            SCOPED_TRACE(shadows ? "shadows on" : "shadows off");
            gi.shadows = shadows;
            this->Run(gi, Pointers(probes), Pointers(probes));
            const float lit = this->ReadBuffer(gi, 0)[0][0];
            const float under_the_roof = this->ReadBuffer(gi, 1)[0][0];
            EXPECT_GT(lit, 0.5 * lit_floor);
            if (shadows)
                EXPECT_LT(under_the_roof, 0.3f * lit);
            else
                EXPECT_NEAR(under_the_roof, lit, 0.02f * lit);
        }
    }
}

// Texture-atlas mode writes the same coefficients into row p of "gi_sh_atlas".
TYPED_TEST(GiDriverTest, TextureAtlasModeWritesTheProbesRow)
{
    GlobalIllumination gi;
    gi.Setup(4, 0, 0, true);
    gi.sky_color[0] = gi.sky_color[1] = gi.sky_color[2] = 0.5f;
    const auto probes = MakeProbes(4);
    this->Run(gi, Pointers(probes), {probes[3].get(), probes[1].get()});
    for (uint32_t p : {1u, 3u}) {
        const Coefficients c = this->ReadAtlas(gi, p);
        EXPECT_NEAR(c[0][0], 0.5 * 0.282095 * 4.0 * kPi, 0.01) << p;
        EXPECT_NEAR(c[3][1], 0.0, 0.005) << p;
    }
}

// The work-group search on the device: every candidate within its limits builds and runs.
TYPED_TEST(GiDriverTest, WarmUpPicksAWorkingSizeOnTheDevice)
{
    GlobalIllumination gi;
    gi.Setup(4, 0, 0, false);
    const auto probes = MakeProbes(4);
    this->Run(gi, Pointers(probes), {probes[0].get()});
    WarmupHelper helper;
    gi.WarmUpGenerateSh(helper, 0);
    ::Finish();
    EXPECT_TRUE(this->os->Logged("Best result: ")) << this->Log();
    EXPECT_FALSE(this->os->Logged("Invalid workgroup size")) << this->Log();
    const uint32_t size = gi.GetShWorkgroupSize();
    EXPECT_TRUE(size >= 8 && size <= 256 && (size & (size - 1)) == 0) << size;

    // The chosen size still reduces correctly.
    gi.sky_color[0] = gi.sky_color[1] = gi.sky_color[2] = 0.25f;
    this->Run(gi, Pointers(probes), {probes[2].get()});
    EXPECT_NEAR(this->ReadBuffer(gi, 2)[0][2], 0.25 * 0.282095 * 4.0 * kPi, 0.005);
}

}  // namespace
}  // namespace VTRL::testing
