// The four low-level tests on the reference device: their set-up and failure statuses, the draws
// of a frame with their states and constants, and the score in each test's unit.

#include <cmath>
#include <cstring>
#include <vector>

#include <qxc/image.h>
#include <qxc/math_utils.h>

#include "dx11tests/alu_test.h"
#include "dx11tests/compressed_fill_test.h"
#include "dx11tests/cpu_overhead_test.h"
#include "dx11tests/device_access.h"
#include "dx11tests/ui_test.h"
#include "dx11tests/uvq_buffer.h"
#include "lowlevel_fixture.h"

namespace {

// A test whose frame count the test sets.
template <typename T>
class Probe : public T {
public:
    using T::T;
    // The frame rate is worked out from frame counts, so setting the count together with the
    // fixture's clock gives an exact rate without rendering. The this-> is required because
    // frameCount_ belongs to a base that depends on T.
    void setFrames(std::uint32_t frames) { this->frameCount_ = frames; }
};

// Copies the bytes instead of casting the pointer, which avoids alignment and aliasing trouble;
// bytes beyond the last whole float are dropped.
std::vector<float> Floats(const std::vector<BYTE>& bytes) {
    std::vector<float> values(bytes.size() / sizeof(float));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    return values;
}

UINT64 BufferId(dx11testing::ReferenceHost& host, QXC::VertexBuffer* buffer) {
    return host.id(dynamic_cast<UVQ::UVQBuffer*>(buffer)->GetBuffer());
}

class LowLevelTestsTest : public lowleveltesting::LowLevelFixture {
protected:
    template <typename T>
    Probe<T>& make() {
        // The new test is built before reset() destroys the previous one. References returned by
        // an earlier call dangle from then on, so each test may use only the latest.
        auto* test = new Probe<T>(&setup_);
        test_.reset(test);
        return *test;
    }
    void TearDown() override {
        // Destroys the test while the device state and the clock that the fixture releases next
        // still exist.
        test_.reset();
        LowLevelFixture::TearDown();
    }
    // Returns the first pixel of the back buffer in red, green, blue, alpha order. GetResource()
    // adds a reference, so it is released after the copy.
    std::vector<BYTE> backBufferPixel() {
        ID3D11Resource* target = nullptr;
        host_.context().renderTargetView()->GetResource(&target);
        std::vector<BYTE> bytes = host_.bytes(target);
        target->Release();
        bytes.resize(4);
        return bytes;
    }
    // The pixel shader bound at the draw.
    UINT64 pixelShader(const d3dref::DrawRecord& draw) { return draw.stages[d3dref::StagePixel].shader; }
    // Slot 0 as it was at that draw, so one buffer rewritten for each layer can still be checked
    // afterwards. The reference points into the draw record and must not be used after
    // clearDraws(); at() throws if nothing was bound.
    const std::vector<BYTE>& constants(const d3dref::DrawRecord& draw) {
        return draw.stages[d3dref::StagePixel].constantBufferBytes.at(0);
    }

    std::unique_ptr<ORQ::TestBase> test_;
};

// The base's own two shaders are present, because a missing one would give the same status from
// the base. This way the error has to come from the pair of the test itself.
TEST_F(LowLevelTestsTest, EachTestNeedsItsShaderPair) {
    const std::vector<std::string> base = {"shaders_dx_bin/lowlevel/LowLevel_PassThrough.vs.cso",
                                           "shaders_dx_bin/lowlevel/LowLevel_Color.fs.cso"};
    useReadRoot(base);
    EXPECT_EQ(make<ALUTest>().Initialize(), QXC::QXC_SHADER_ERROR);
    EXPECT_EQ(make<CPUOverheadTest>().Initialize(), QXC::QXC_SHADER_ERROR);
    EXPECT_EQ(make<UITest>().Initialize(), QXC::QXC_SHADER_ERROR);
    descriptor_.SetTextureType("DXT1");
    EXPECT_EQ(make<CompressedFillTest>().Initialize(), QXC::QXC_SHADER_ERROR);
}

// The DXT1 folder receives only the card and the 888 folder only the light map. Initialize() must
// therefore load the first texture and fail on the second, without looking in another folder.
TEST_F(LowLevelTestsTest, FillNeedsBothTexturesOfItsFolder) {
    const std::vector<std::string> shaders = {"shaders_dx_bin/lowlevel/LowLevel_PassThrough.vs.cso",
                                              "shaders_dx_bin/lowlevel/LowLevel_Color.fs.cso",
                                              "shaders_dx_bin/lowlevel/LowLevel_Fill.vs.cso",
                                              "shaders_dx_bin/lowlevel/LowLevel_Fill.fs.cso"};
    std::vector<std::string> files = shaders;
    files.push_back("fill/images_DXT1/Monoscope.pvr");
    files.push_back("fill/images_888/LowLevelLightMap.pvr");
    useReadRoot(files);
    descriptor_.SetTextureType("DXT1");
    Probe<CompressedFillTest>& fill = make<CompressedFillTest>();
    EXPECT_EQ(fill.Initialize(), QXC::QXC_FILE_NOT_FOUND) << "the light map is in another folder";
    // The card was loaded before the light map failed, which shows the order of the two loads.
    EXPECT_NE(fill.GetCardTexture(), nullptr);
    descriptor_.SetTextureType("ETC1to888");
    // Nothing was copied for this type, so here the first texture is already missing.
    EXPECT_EQ(make<CompressedFillTest>().Initialize(), QXC::QXC_FILE_NOT_FOUND);
}

TEST_F(LowLevelTestsTest, FillFolderByTextureType) {
    // Only the 565 variant falls back to the plain ETC1 folder; ETC1to888 has one of its own.
    EXPECT_EQ(CompressedFillTest::ImageFolder("ETC1to565"), "fill/images_ETC1");
    EXPECT_EQ(CompressedFillTest::ImageFolder("DXT1"), "fill/images_DXT1");
    EXPECT_EQ(CompressedFillTest::ImageFolder("ETC1to888"), "fill/images_ETC1to888");
    EXPECT_EQ(CompressedFillTest::ImageFolder("888"), "fill/images_888");

    struct Case {
        const char* type;
        DXGI_FORMAT format;
    };
    // Auto ends up with the block-compressed BC1 format, while both ETC1 variants reach the device
    // as uncompressed RGBA.
    const Case cases[] = {{"888", DXGI_FORMAT_R8G8B8A8_UNORM},
                          {"Auto", DXGI_FORMAT_BC1_UNORM},
                          {"ETC1to565", DXGI_FORMAT_R8G8B8A8_UNORM},
                          {"ETC1to888", DXGI_FORMAT_R8G8B8A8_UNORM}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        descriptor_.SetTextureType(c.type);
        Probe<CompressedFillTest>& fill = make<CompressedFillTest>();
        ASSERT_EQ(fill.Initialize(), QXC::QXC_OK);
        D3D11_TEXTURE2D_DESC card{};
        static_cast<ID3D11Texture2D*>(fill.GetCardTexture()->GetResource())->GetDesc(&card);
        EXPECT_EQ(card.Width, 512u);
        // A full chain down to 1 × 1: 512 halves nine times, which makes 10 levels, and the 256
        // wide light map has 9.
        EXPECT_EQ(card.MipLevels, 10u);
        EXPECT_EQ(card.Format, c.format);
        D3D11_TEXTURE2D_DESC light{};
        static_cast<ID3D11Texture2D*>(fill.GetLightMapTexture()->GetResource())->GetDesc(&light);
        EXPECT_EQ(light.Width, 256u);
        EXPECT_EQ(light.MipLevels, 9u);
        D3D11_SAMPLER_DESC sampler{};
        fill.GetLightMapTexture()->GetSampler()->GetDesc(&sampler);
        EXPECT_EQ(sampler.Filter, D3D11_FILTER_MIN_MAG_MIP_LINEAR);
        EXPECT_EQ(sampler.AddressU, D3D11_TEXTURE_ADDRESS_WRAP);
        EXPECT_EQ(sampler.AddressV, D3D11_TEXTURE_ADDRESS_WRAP);
    }
}

// Checks one frame at time 0 with its states and constants, then two more at 4000 ms, and finally
// the score, which is a plain count of rendered frames.
TEST_F(LowLevelTestsTest, AluDrawsOneQuadWithItsConstantsAndCountsFrames) {
    Probe<ALUTest>& alu = make<ALUTest>();
    ASSERT_EQ(alu.Initialize(), QXC::QXC_OK);
    EXPECT_TRUE(alu.animate(0));
    clearDraws();
    alu.renderFrame(nullptr);
    ASSERT_EQ(draws().size(), 1u);
    const d3dref::DrawRecord& draw = draws()[0];
    EXPECT_EQ(draw.indexCount, 6u);
    EXPECT_FALSE(draw.blend.RenderTarget[0].BlendEnable);
    EXPECT_FALSE(draw.depthStencil.DepthEnable);
    EXPECT_EQ(backBufferPixel(), (std::vector<BYTE>{255, 0, 0, 255})) << "cleared to red at time 0";

    const std::vector<float> values = Floats(constants(draw));
    // 96 bytes in all: a 4 × 4 matrix in elements 0 to 15, then two groups of four values.
    ASSERT_EQ(values.size(), 24u);
    const float angle = 28.0f * 0.017453292f;
    // Rx(28°) · Ry(28°), transposed: element 2 is row 2, column 0 of the product.
    EXPECT_NEAR(values[2], -std::cos(angle) * std::sin(angle), 1e-6f);
    EXPECT_NEAR(values[8], std::sin(angle), 1e-6f);
    EXPECT_NEAR(values[15], 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(values[16], 0.0f);
    EXPECT_FLOAT_EQ(values[17], 2.1f);
    EXPECT_FLOAT_EQ(values[19], 1920.0f / 1080.0f);
    EXPECT_FLOAT_EQ(values[20], 0.0f);
    EXPECT_FLOAT_EQ(values[21], 1.0f);
    EXPECT_FLOAT_EQ(values[22], 0.0f);

    EXPECT_TRUE(alu.animate(4000));
    alu.renderFrame(nullptr);
    alu.renderFrame(nullptr);
    // back() picks the latest frame, since the records of the frames before it have not been
    // cleared.
    const std::vector<float> later = Floats(constants(draws().back()));
    EXPECT_FLOAT_EQ(later[18], -2.0f * 10.0f);
    EXPECT_FLOAT_EQ(later[23], 4000.0f);
    // The fixture sets a play time of 10000 ms, and reaching it exactly already ends the run.
    EXPECT_FALSE(alu.animate(10000));
    // One frame at time 0 and two at 4000 ms; the calls to animate() do not count.
    EXPECT_FLOAT_EQ(alu.getScore(), 3.0f);
    EXPECT_STREQ(alu.getUnit(), "frames");
    EXPECT_FALSE(alu.hidesFrameRate());
}

// Recomputes the random sequence and the mode counters beside the recorded draws, so that each of
// the 50 × 50 draws can be compared with the polygon, depth mode and blend mode it should have.
TEST_F(LowLevelTestsTest, CpuOverheadFrameIssues2500DrawsWithChangingStates) {
    Probe<CPUOverheadTest>& cpu = make<CPUOverheadTest>();
    ASSERT_EQ(cpu.Initialize(), QXC::QXC_OK);

    // The polygons: fans of 3 to 6 corners on the unit circle, depths from one sequence.
    int seed = 123;
    // Polygon p has p + 3 corners of nine floats and a fan of p + 1 triangles. For p = 3 that
    // makes 6 corners, 54 floats and 12 indices.
    for (int p = 0; p < CPUOverheadTest::kPolygonCount; ++p) {
        const std::vector<float> corners =
            Floats(host_.bytes(dynamic_cast<UVQ::UVQBuffer*>(cpu.GetPolygonVertices(p))->GetBuffer()));
        ASSERT_EQ(corners.size(), static_cast<std::size_t>(9 * (p + 3)));
        for (int k = 0; k < p + 3; ++k) {
            EXPECT_NEAR(corners[9 * k], std::cos(k * 6.2831855f / (p + 3)), 1e-6f);
            // One number is drawn per corner, and the sequence runs on from polygon to polygon, so
            // the loops have to keep this order.
            EXPECT_FLOAT_EQ(corners[9 * k + 2], QXC::TableRandom(seed));
        }
        EXPECT_EQ(cpu.GetPolygonIndices(p)->indexCount, static_cast<std::uint32_t>(3 * (p + 1)));
    }

    cpu.animate(0);
    clearDraws();
    cpu.renderFrame(nullptr);
    ASSERT_EQ(draws().size(), 2500u);
    // The frame uses a sequence of its own that starts from 0, independent of the one for the
    // corner depths.
    seed = 0;
    int counter = 0;
    int bufferChanges = 0;
    for (int i = 0; i < 50; ++i) {
        for (int j = 0; j < 50; ++j, ++counter) {
            float r[5];
            // Five numbers belong to each cell, and the seed is shifted by i + j only after them.
            // Drawing fewer or shifting earlier would put all later cells out of step.
            for (float& value : r) value = QXC::TableRandom(seed);
            seed += i + j;
            const d3dref::DrawRecord& draw = draws()[counter];
            const int p = static_cast<int>(r[4] * 140.0f) % 4;
            ASSERT_EQ(draw.vertexBuffers.at(0).buffer, BufferId(host_, cpu.GetPolygonVertices(p))) << counter;
            ASSERT_EQ(draw.indexCount, cpu.GetPolygonIndices(p)->indexCount);
            // The counter is raised before the mode is chosen, so the depth mode changes at draws
            // 100, 200 and so on, which are the indices 99 and 199.
            const int depthMode = ((counter + 1) / 100) % 6;
            ASSERT_EQ(draw.depthStencil.DepthEnable, depthMode != 0) << counter;
            // The blend mode changes ten times as often: index 9 is the first with mode 1, and
            // index 49 is back at mode 0 because 50 / 10 = 5.
            const int blendMode = ((counter + 1) / 10) % 5;
            ASSERT_EQ(draw.blend.RenderTarget[0].BlendEnable, blendMode != 0) << counter;
            if (counter > 0 && draw.vertexBuffers[0].buffer != draws()[counter - 1].vertexBuffers[0].buffer) {
                ++bufferChanges;
            }
            // Index 51 is row 1, column 1, the second cell of the first odd row, so the half-cell
            // shift shows as 1 + 0.5 in x while y stays 1.
            if (counter == 51) {
                const std::vector<float> values = Floats(constants(draw));
                ASSERT_EQ(values.size(), 28u);
                EXPECT_FLOAT_EQ(values[0], 1.5f) << "odd rows shift by half a cell";
                EXPECT_FLOAT_EQ(values[1], 1.0f);
                EXPECT_FLOAT_EQ(values[2], r[1] + 0.5f);
                EXPECT_FLOAT_EQ(values[4], 1920.0f);
                EXPECT_FLOAT_EQ(values[5], 1080.0f);
                EXPECT_FLOAT_EQ(values[6], 50.0f);
                EXPECT_FLOAT_EQ(values[8], r[0]);
                EXPECT_FLOAT_EQ(values[23], r[2]);
                EXPECT_FLOAT_EQ(values[24], 1.0f);
                EXPECT_FLOAT_EQ(values[25], -0.0f);
            }
        }
    }
    // Guards against a frame in which the same polygon is chosen throughout, which would not
    // exercise buffer changes.
    EXPECT_GT(bufferChanges, 0);
    // The 100th draw is the first in depth mode 1.
    EXPECT_EQ(draws()[98].depthStencil.DepthEnable, FALSE);
    EXPECT_EQ(draws()[99].depthStencil.DepthFunc, D3D11_COMPARISON_EQUAL);

    cpu.animate(3000);
    cpu.renderFrame(nullptr);
    EXPECT_FALSE(cpu.animate(10000));
    EXPECT_FLOAT_EQ(cpu.getScore(), 2.0f);
    EXPECT_STREQ(cpu.getUnit(), "frames");
    cpu.freeResources();
    EXPECT_EQ(cpu.GetPolygonVertices(0), nullptr);
}

// Checks the tiles made by init(), then one frame at time 0, where the sway angle is 0 in each
// layer and the constants can be worked out by hand.
TEST_F(LowLevelTestsTest, UiTilesAreSizedPlacedAndDrawnPerLayer) {
    Probe<UITest>& ui = make<UITest>();
    ASSERT_EQ(ui.Initialize(), QXC::QXC_OK);

    const auto& tiles = ui.GetTiles();
    ASSERT_FALSE(tiles.empty());
    // For k = 0 both sines are 0, so the tile is half of 1920 × 1080.
    EXPECT_EQ(tiles[0]->width, 960u);
    EXPECT_EQ(tiles[0]->height, 540u);
    EXPECT_FLOAT_EQ(tiles[0]->x, 0.0f);
    // cos 0 × (1 - 0.5 × 1.2) = 0.4, while x is 0 because sin 0 is.
    EXPECT_FLOAT_EQ(tiles[0]->y, 0.4f);
    std::uint64_t total = 0;
    for (const auto& tile : tiles) total += std::uint64_t{tile->width} * tile->height * 4;
    EXPECT_GE(total, UITest::kMaxTileBytes);
    // Without its last tile the total is below the limit, so the loop stopped as soon as the limit
    // was reached and not a tile later.
    EXPECT_LT(total - std::uint64_t{tiles.back()->width} * tiles.back()->height * 4, UITest::kMaxTileBytes)
        << "the last tile crossed the limit";
    D3D11_SAMPLER_DESC sampler{};
    tiles[0]->texture->GetSampler()->GetDesc(&sampler);
    EXPECT_EQ(sampler.Filter, D3D11_FILTER_MIN_MAG_MIP_POINT);
    EXPECT_EQ(sampler.AddressU, D3D11_TEXTURE_ADDRESS_CLAMP);

    ui.animate(0);
    clearDraws();
    ui.renderFrame(nullptr);
    // The layer count the calibration starts with; the first animate() only sets the mark and
    // leaves it alone.
    ASSERT_EQ(draws().size(), 64u);
    for (const d3dref::DrawRecord& draw : draws()) {
        EXPECT_EQ(draw.blend.RenderTarget[0].SrcBlend, D3D11_BLEND_SRC_ALPHA);
        EXPECT_EQ(draw.blend.RenderTarget[0].DestBlend, D3D11_BLEND_INV_SRC_ALPHA);
    }
    const std::vector<float> values = Floats(constants(draws()[0]));
    EXPECT_FLOAT_EQ(values[0], 0.5f);
    EXPECT_FLOAT_EQ(values[1], 0.5f);
    EXPECT_FLOAT_EQ(values[2], 0.1f * 1.0f + 0.0f) << "cos 0 × 0.2 × half width";
    EXPECT_FLOAT_EQ(values[3], 0.4f);
    // With a single tile the second layer would use tile 0 again, as render() wraps the index in
    // the same way.
    const std::size_t second = 1 % tiles.size();
    EXPECT_EQ(draws()[1].stages[d3dref::StagePixel].shaderResources.at(0),
              host_.id(tiles[second]->texture->GetView()));
    // At time 0 the pulse is 0.25 + 0.75 = 1, so the red is full.
    EXPECT_EQ(backBufferPixel(), (std::vector<BYTE>{255, 0, 0, 255}));
    EXPECT_STREQ(ui.getUnit(), "MB/s");
}

// For k = 0 the image is half of 192 × 96. Its short side of 48 gives r = 16, so the fill ends at
// a distance of 10, the white border reaches to 14 and the shadow fades out at 16.
TEST_F(LowLevelTestsTest, UiTileImageHasGridBorderAndShadow) {
    std::unique_ptr<QXC::Image> image(UITest::CreateTileImage(0, 192, 96));
    ASSERT_EQ(image->width, 96u);
    ASSERT_EQ(image->height, 48u);
    const auto pixel = [&](unsigned x, unsigned y) {
        const std::uint8_t* p = image->data.get() + (y * image->width + x) * 4;
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    // r = 16: the corner itself lies outside the rounding, the centre is the tile colour.
    EXPECT_EQ(pixel(0, 0), (std::vector<int>{0, 0, 0, 0}));
    // Column 40 is a multiple of 8 but not of 16, which selects the fixed alpha 0xCF.
    EXPECT_EQ(pixel(40, 20), (std::vector<int>{255, 0, 0, 0xCF})) << "on an 8-pixel line";
    EXPECT_EQ(pixel(32, 24)[3], 255) << "a 16-pixel grid line";
    // Further than r from each edge, so d = 0 and the alpha is the bare 160.
    EXPECT_EQ(pixel(47, 23), (std::vector<int>{255, 0, 0, 160}));
    // Along the diagonal of the corner: border (white) and shadow.
    EXPECT_EQ(pixel(8, 8), (std::vector<int>{255, 255, 255, 255}));
    // ex and ey are both 16 - 12 = 4, so d is about 5.66 and 5.66 × 96 / 16 + 160 = 193.9 is cut
    // to 193.
    EXPECT_EQ(pixel(12, 12), (std::vector<int>{255, 0, 0, 193})) << "d = sqrt(32): inside, on no line";
    // d is about 14.14, just past the border, and (1 - 14.14 / 16) × 220 = 25.5 is cut to 25.
    EXPECT_EQ(pixel(6, 6), (std::vector<int>{0, 0, 0, 25})) << "d = sqrt(200): shadow";
    EXPECT_EQ(pixel(4, 4), (std::vector<int>{0, 0, 0, 0})) << "past the rounding";
    // Comes out as 2 × 1 pixels: 4 × (0.25 sin 8 + 0.5) is about 2.99 and the height about 1.46,
    // both cut down. This takes the branch with a radius of 1.
    std::unique_ptr<QXC::Image> tiny(UITest::CreateTileImage(4, 4, 4));
    EXPECT_GE(tiny->width, 1u);
}

// Takes the test through its phases with two separate clocks: nowMs drives the frame rate, the
// settling time and the throughput, while the argument of animate() drives the pulse and the end
// of the run.
TEST_F(LowLevelTestsTest, UiCalibratesThenReportsMegabytesPerSecond) {
    Probe<UITest>& ui = make<UITest>();
    ASSERT_EQ(ui.Initialize(), QXC::QXC_OK);
    ui.setFrames(0);
    EXPECT_TRUE(ui.animate(0));
    clock_->nowMs += 250.0;
    // 5 frames in 250 ms are exactly 20 fps, so the lower end of the band counts as inside.
    ui.setFrames(5);  // 20 fps: inside the band
    EXPECT_TRUE(ui.animate(100));
    EXPECT_EQ(ui.GetCalibration().phase, 2);
    clock_->nowMs += 500.0;
    EXPECT_TRUE(ui.animate(200));
    ui.beginFrame();
    const float p = std::cos(200 * 0.0031415927f) * 0.25f + 0.75f;
    // Half a second of settling gives 0.5 × 0.5 × p; the tolerance of 1 allows for rounding to a
    // byte.
    EXPECT_NEAR(backBufferPixel()[1], 0.5 * 0.5 * p * 255.0, 1.0) << "green grows with the settling time";
    // Together with the 500 ms before, 1.1 s have passed since the mark, which is more than the
    // one second needed.
    clock_->nowMs += 600.0;
    EXPECT_TRUE(ui.animate(300));
    ASSERT_EQ(ui.GetCalibration().phase, 3);

    // Two frames of 64 layers in two seconds.
    ui.renderFrame(nullptr);
    ui.renderFrame(nullptr);
    double bytes = 0.0;
    for (int i = 0; i < 64; ++i) {
        const UITile& tile = *ui.GetTiles()[i % ui.GetTiles().size()];
        // The factor 2 stands for the two frames; 4 is the number of bytes per pixel.
        bytes += 2 * tile.width * tile.height * 4.0;
    }
    clock_->nowMs += 2000.0;
    EXPECT_TRUE(ui.animate(9000));
    EXPECT_FLOAT_EQ(ui.getScore(), static_cast<float>(bytes / 2.0 / 1048576.0));
    ui.beginFrame();
    EXPECT_EQ(backBufferPixel()[0], 0) << "green while measuring";
    // Once the measuring phase is reached, the play time ends the run.
    EXPECT_FALSE(ui.animate(10000));
}

// Checks the constants and blend factors of the first 64 layers, then lets the calibration raise
// the count, settle and measure a single frame.
TEST_F(LowLevelTestsTest, FillDrawsItsLayersWithFallingFactorsAndReportsTexels) {
    descriptor_.SetTextureType("DXT1");
    Probe<CompressedFillTest>& fill = make<CompressedFillTest>();
    ASSERT_EQ(fill.Initialize(), QXC::QXC_OK);
    fill.setFrames(0);
    fill.animate(0);
    clearDraws();
    fill.renderFrame(nullptr);
    ASSERT_EQ(draws().size(), 64u);
    for (int i = 0; i < 64; ++i) {
        const d3dref::DrawRecord& draw = draws()[i];
        EXPECT_EQ(draw.blend.RenderTarget[0].SrcBlend, D3D11_BLEND_BLEND_FACTOR);
        // With weight 1 / (i + 1) for the new layer and the rest for what is there, the target
        // holds the running mean: layer 1 counts one half, layer 2 one third.
        EXPECT_FLOAT_EQ(draw.blendFactor[0], 1.0f / (i + 1));
        const std::vector<float> values = Floats(constants(draw));
        EXPECT_FLOAT_EQ(values[0], 1920.0f / 1080.0f);
        // The division is done in integers before the scaling, so layer 1 gives 150 / 64 = 2 and
        // an offset of 0.0006.
        EXPECT_FLOAT_EQ(values[1], (i * 150 / 64) * 0.0003f);
    }
    const auto& resources = draws()[0].stages[d3dref::StagePixel].shaderResources;
    ASSERT_GE(resources.size(), 2u);
    EXPECT_EQ(resources[0], host_.id(fill.GetCardTexture()->GetView()));
    EXPECT_EQ(resources[1], host_.id(fill.GetLightMapTexture()->GetView()));

    // 100 fps: 64 + 32 layers; then 27 fps settles.
    clock_->nowMs += 200.0;
    fill.setFrames(20);
    fill.animate(100);
    EXPECT_EQ(fill.GetCalibration().layerCount, 96);
    clock_->nowMs += 1000.0;
    // 47 - 20 = 27 frames in one second, counted from the mark that the previous measurement set.
    fill.setFrames(47);
    fill.animate(1100);
    EXPECT_EQ(fill.GetCalibration().phase, 2);
    // One millisecond more than a second, because exactly one second does not yet end the
    // settling.
    clock_->nowMs += 1001.0;
    fill.animate(2101);
    ASSERT_EQ(fill.GetCalibration().phase, 3);
    clearDraws();
    fill.renderFrame(nullptr);
    EXPECT_EQ(draws().size(), 96u);
    clock_->nowMs += 1000.0;
    EXPECT_TRUE(fill.animate(3101));
    // One frame of 96 layers in one second: 1920 × 1080 × 96 × 4 / 1048576 = 759.375, which is
    // reported as 759.
    EXPECT_FLOAT_EQ(fill.getScore(), std::floor(1920.0 * 1080.0 * 96 * 4 / 1048576.0));
    EXPECT_STREQ(fill.getUnit(), "MTexels/sec");
}

} // namespace
