// The image-based lighting resources on llvmpipe and lavapipe: the BRDF table rendered by
// "integrate_brdf.frag" against a CPU evaluation of the same split-sum integral with 16 times
// the samples (tolerance 0.03 per channel: the shader's 256-sample estimate, the 10-bit target
// and the 8-bit read-back), and the authored cube map uploaded.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "qxc/file.h"
#include "scene5/ibl_resources.h"
#include "scene5/testing/driver_test.h"

namespace VTRL {
namespace {

constexpr uint32_t kTableSize = 128;
constexpr double kTolerance = 0.03;

double RadicalInverse(uint32_t i)
{
    double result = 0.0;
    double scale = 0.5;
    for (; i; i >>= 1, scale *= 0.5) {
        if (i & 1)
            result += scale;
    }
    return result;
}

// (scale, bias) of F0 for N.V and roughness: the GGX lobe importance-sampled over a Hammersley set.
std::pair<double, double> IntegrateBrdf(double n_dot_v, double roughness, uint32_t samples = 4096)
{
    const double pi = 3.14159265358979323846;
    const double alpha = roughness * roughness;
    const double k = alpha * 0.5;
    const double vx = std::sqrt(1.0 - n_dot_v * n_dot_v), vz = n_dot_v;
    const auto smith = [k](double x) { return x / (x * (1.0 - k) + k); };
    double scale = 0.0, bias = 0.0;
    for (uint32_t i = 0; i < samples; ++i) {
        const double phi = 2.0 * pi * (i + 0.5) / samples;
        const double xi = RadicalInverse(i);
        const double cos_theta = std::sqrt((1.0 - xi) / (1.0 + (alpha * alpha - 1.0) * xi));
        const double sin_theta = std::sqrt(std::max(1.0 - cos_theta * cos_theta, 0.0));
        const double hx = sin_theta * std::cos(phi), hz = cos_theta;
        const double v_dot_h = vx * hx + vz * hz;
        const double lz = 2.0 * v_dot_h * hz - vz;
        if (lz <= 0.0)
            continue;
        const double g_vis = smith(n_dot_v) * smith(lz) * std::max(v_dot_h, 0.0) / (std::max(hz, 1e-4) * n_dot_v);
        const double fc = std::pow(1.0 - std::max(v_dot_h, 0.0), 5.0);
        scale += (1.0 - fc) * g_vis;
        bias += fc * g_vis;
    }
    return {scale / samples, bias / samples};
}

TEST(IntegrateBrdfReference, KnownCorners)
{
    // A mirror seen head-on reflects F0 unchanged; scale and bias never sum above 1.
    const auto mirror = IntegrateBrdf(1.0, 0.0);
    EXPECT_NEAR(mirror.first, 1.0, 1e-3);
    EXPECT_NEAR(mirror.second, 0.0, 1e-3);
    for (double n_dot_v : {0.05, 0.5, 0.95}) {
        for (double roughness : {0.1, 0.5, 1.0}) {
            const auto value = IntegrateBrdf(n_dot_v, roughness);
            EXPECT_LE(value.first + value.second, 1.0 + 1e-3) << n_dot_v << ", " << roughness;
            EXPECT_GE(value.second, 0.0);
        }
    }
}

// The same integral by plain quadrature over the hemisphere of light directions:
// (1 - Fc, Fc) x D G / (4 N.V) with the GGX distribution D.
std::pair<double, double> QuadratureBrdf(double n_dot_v, double roughness)
{
    const double pi = 3.14159265358979323846;
    const double alpha = roughness * roughness, a2 = alpha * alpha, k = alpha * 0.5;
    const double vx = std::sqrt(1.0 - n_dot_v * n_dot_v), vz = n_dot_v;
    const auto smith = [k](double x) { return x / (x * (1.0 - k) + k); };
    const int thetas = 800, phis = 800;
    double scale = 0.0, bias = 0.0;
    for (int i = 0; i < thetas; ++i) {
        const double theta = (i + 0.5) / thetas * pi / 2;
        for (int j = 0; j < phis; ++j) {
            const double phi = (j + 0.5) / phis * 2 * pi;
            const double lx = std::sin(theta) * std::cos(phi), ly = std::sin(theta) * std::sin(phi), lz = std::cos(theta);
            double hx = lx + vx, hy = ly, hz = lz + vz;
            const double length = std::sqrt(hx * hx + hy * hy + hz * hz);
            hx /= length, hy /= length, hz /= length;
            const double d = hz * hz * (a2 - 1.0) + 1.0;
            const double distribution = a2 / (pi * d * d);
            const double v_dot_h = vx * hx + vz * hz;
            const double fc = std::pow(1.0 - v_dot_h, 5.0);
            const double value = distribution * smith(n_dot_v) * smith(lz) / (4.0 * n_dot_v);
            const double area = std::sin(theta) * (pi / 2 / thetas) * (2 * pi / phis);
            scale += (1.0 - fc) * value * area;
            bias += fc * value * area;
        }
    }
    return {scale, bias};
}

TEST(IntegrateBrdfReference, ImportanceSamplingAgreesWithQuadrature)
{
    for (double n_dot_v : {0.2, 0.6, 0.95}) {
        for (double roughness : {0.4, 0.7, 1.0}) {
            const auto sampled = IntegrateBrdf(n_dot_v, roughness, 65536);
            const auto quadrature = QuadratureBrdf(n_dot_v, roughness);
            EXPECT_NEAR(sampled.first, quadrature.first, 5e-3) << n_dot_v << ", " << roughness;
            EXPECT_NEAR(sampled.second, quadrature.second, 5e-3) << n_dot_v << ", " << roughness;
        }
    }
}

class BrdfLutDriverTest : public Testing::DriverTest
{
};

TEST_P(BrdfLutDriverTest, TableMatchesTheCpuIntegral)
{
    BeginCommands();
    const uint32_t table = CreateIntegrateBRDF_LUT(0, shapes.quad.vertex_buffer, shapes.quad.index_buffer, kTableSize);
    SubmitAndWait();
    ASSERT_NE(table, 0u) << Log();
    const std::vector<Testing::ReadTexel> texels = ReadBack(table, kTableSize, false);
    ASSERT_EQ(texels.size(), size_t{kTableSize} * kTableSize);

    int checked = 0;
    for (size_t i = 0; i < texels.size(); i += 16 * kTableSize + 5) {
        const Testing::ReadTexel& texel = texels[i];
        // The texel centre the copy sampled, from its 8-bit coordinates.
        const double column = std::floor(texel.u * kTableSize), row = std::floor(texel.v * kTableSize);
        const double n_dot_v = (column + 0.5) / kTableSize, roughness = (row + 0.5) / kTableSize;
        const auto expected = IntegrateBrdf(n_dot_v, roughness);
        EXPECT_NEAR(texel.r, expected.first, kTolerance) << "N.V " << n_dot_v << ", roughness " << roughness;
        EXPECT_NEAR(texel.g, expected.second, kTolerance) << "N.V " << n_dot_v << ", roughness " << roughness;
        ++checked;
    }
    EXPECT_GE(checked, 8);
}

// The authored scene's cube map: six RGB9E5 faces of every level taken by the driver.
TEST_P(BrdfLutDriverTest, AuthoredCubemapUploads)
{
    QXC::File::AddDataPath(VANTREL_SOURCE_DIR "qxc/testdata/scenes/scene5/");
    uint32_t texture = 0, size = 0;
    EXPECT_EQ(LoadCubemap("ibl.pvr", texture, size), 0) << Log();
    EXPECT_NE(texture, 0u);
    EXPECT_EQ(size, 32u);
}

INSTANTIATE_TEST_SUITE_P(Drivers, BrdfLutDriverTest,
                         ::testing::Values(Testing::DriverApi::OpenGL, Testing::DriverApi::Vulkan),
                         Testing::DriverApiName);

}  // namespace
}  // namespace VTRL
