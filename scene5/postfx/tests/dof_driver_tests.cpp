// The depth of field on llvmpipe and lavapipe (validation layer silent): a striped image over a
// depth step stays sharp where the depth lies inside the focus range and is blurred beyond it.
#include <algorithm>
#include <string>
#include <vector>

#include "postfx_driver_fixture.h"
#include "scene5/dof.h"

namespace VTRL::testing {
namespace {

template <typename Driver>
class DofDriverTest : public PostfxDriverTest<Driver>
{
protected:
    static constexpr int32_t kSize = 240;

    // A renderable frame target of the size.
    uint32_t Target()
    {
        NGL_texture_descriptor descriptor;
        descriptor.m_name = "frame target";
        descriptor.m_format = NGL_R8_G8_B8_A8_UNORM;
        descriptor.m_wrap_mode = 1;
        descriptor.m_is_renderable = true;
        descriptor.m_width = descriptor.m_height = kSize;
        uint32_t texture = 0;
        EXPECT_TRUE(::GenTexture(texture, descriptor, nullptr)) << this->Log();
        Transitions::Get().RegisterTexture(texture, descriptor);
        return texture;
    }
};

TYPED_TEST_SUITE(DofDriverTest, Drivers, DriverNames);

TYPED_TEST(DofDriverTest, SharpInsideTheFocusRangeAndBlurredBeyondIt)
{
    const int32_t size = this->kSize;
    // near 0.1, far 100: window depth x + y / z of view distance z.
    const QXC::Vector4 depth_parameters{100.0f / 99.9f, 10.0f / -99.9f, 0.1f, 100.0f};
    const auto window_depth = [&](float z) { return depth_parameters.x + depth_parameters.y / z; };
    // Left half at distance 2 (inside focus 2 + range 1), right half at 50 (far beyond it).
    const Image depth_image = MakeImage(size, size, [&](int32_t x, int32_t, float* p) {
        p[0] = p[1] = p[2] = window_depth(x < size / 2 ? 2.0f : 50.0f);
    });
    const Image pattern = MakeImage(size, size, [](int32_t x, int32_t y, float* p) {
        p[0] = (x / 4) % 2 ? 1.0f : 0.0f;
        p[1] = (y / 4) % 2 ? 1.0f : 0.0f;
        p[2] = 0.0f;
    });
    const uint32_t depth = this->Upload(depth_image, NGL_R32_G32_B32_A32_FLOAT);
    const uint32_t color = this->Upload(pattern, NGL_R8_G8_B8_A8_UNORM);
    const uint32_t target = this->Target();

    DOF dof;
    dof.Init(&this->shapes, size, size, false, 9, color, {target}, false);
    dof.SetParams(DofParams{5.0f, 1.0f, 1.0f, 9});
    ::BeginCommandBuffer(0);
    dof.Render(0, &depth_parameters, depth, 2.0f);
    ::EndCommandBuffer(0);
    ::SubmitCommandBuffer(0);
    ::Finish();

    const Readback result = this->Read(target, size, size);
    ASSERT_EQ(result.width, uint32_t(size));
    int sharp_differing = 0;
    int blurred_min = 255, blurred_max = 0;
    for (int32_t y = 16; y < size - 16; ++y) {
        for (int32_t x = 8; x < size / 2 - 16; ++x)
            for (int c = 0; c < 2; ++c)
                sharp_differing +=
                    std::abs(int(result.At(x, y)[c]) - int(pattern.At(x, y)[c] * 255.0f)) > kLevelTolerance;
        for (int32_t x = size / 2 + 16; x < size - 16; ++x) {
            blurred_min = std::min({blurred_min, int(result.At(x, y)[0]), int(result.At(x, y)[1])});
            blurred_max = std::max({blurred_max, int(result.At(x, y)[0]), int(result.At(x, y)[1])});
        }
    }
    EXPECT_EQ(sharp_differing, 0) << "in focus the image is unchanged\n" << this->Log();
    EXPECT_GT(blurred_min, 40) << "beyond the focus range the stripes are blurred";
    EXPECT_LT(blurred_max, 215);
}

}  // namespace
}  // namespace VTRL::testing
