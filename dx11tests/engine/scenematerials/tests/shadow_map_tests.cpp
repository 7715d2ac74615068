// Shadow maps on the reference device: the targets and viewport of each technique, the names that
// make none, and the blur's two passes as the draw records show them.

#include <d3d11.h>

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "dx11tests/fbo.h"
#include "dx11tests/shader.h"
#include "dx11tests/shadow_map.h"
#include "dx11tests/testing/shader_library_fixture.h"

namespace {

// The index counts floats, not bytes: index 508 reads the four bytes from offset 2032. Copying
// them avoids reading a float through a byte pointer.
float FloatAt(const std::vector<BYTE>& bytes, std::size_t index) {
    float value = 0.0f;
    std::memcpy(&value, bytes.data() + index * sizeof(float), sizeof(float));
    return value;
}

class ShadowMapTest : public dx11testing::ShaderLibraryFixture {
protected:
    void TearDown() override {
        // The map holds device objects, so it goes before the base fixture tears down the device
        // state.
        map_.reset();
        dx11testing::ShaderLibraryFixture::TearDown();
    }
    // Replaces the map of the previous call, so a reference from an earlier Make is no longer
    // valid. The new map is created before the old one is destroyed, and for a moment both exist.
    ShadowMap& Make(std::uint32_t size, std::string_view technique, bool blur) {
        map_.reset(CreateShadowMap(size, technique, counter_, blur));
        EXPECT_NE(map_, nullptr);
        return *map_;
    }

    // The blur refers to this very counter, so it has to outlive the map. Members are destroyed in
    // reverse order, which is why it is declared first.
    std::uint32_t counter_ = 0;
    std::unique_ptr<ShadowMap> map_;
};

// The viewport leaves a border of one texel on each side: a map of 64 starts at 1 and is 64 - 2 =
// 62 wide.
TEST_F(ShadowMapTest, EachTechniqueMakesItsTargetWithAnInnerViewport) {
    struct Case {
        std::string_view technique;
        bool color, depth;
    } cases[] = {
        {ShadowMap::kSimpleProjective, true, false},
        {ShadowMap::kDepthMapDepth, false, true},
        {ShadowMap::kDepthMapColor, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.technique);
        // The blur flag is set for all three techniques, to show that the two depth maps ignore
        // it.
        ShadowMap& map = Make(64, c.technique, true);
        EXPECT_EQ(map.GetSize(), 64u);
        EXPECT_EQ(map.GetTarget().GetColorView() != nullptr, c.color);
        EXPECT_EQ(map.GetTarget().GetDepthView() != nullptr, c.depth);
        const D3D11_VIEWPORT& viewport = map.GetTarget().GetViewport();
        EXPECT_EQ(viewport.TopLeftX, 1.0f);
        EXPECT_EQ(viewport.TopLeftY, 1.0f);
        EXPECT_EQ(viewport.Width, 62.0f);
        EXPECT_EQ(viewport.Height, 62.0f);
        EXPECT_EQ(viewport.MinDepth, 0.0f);
        EXPECT_EQ(viewport.MaxDepth, 1.0f);
        // Only the projective map blurs, and only with the flag.
        EXPECT_EQ(map.GetBlur() != nullptr, c.technique == ShadowMap::kSimpleProjective);
        EXPECT_NE(map.GetTexture(), nullptr);
    }
    // The same technique without the flag, so the blur depends on both conditions.
    EXPECT_EQ(Make(64, ShadowMap::kSimpleProjective, false).GetBlur(), nullptr);
}

TEST_F(ShadowMapTest, OtherTechniqueNamesMakeNoMap) {
    // Near misses: no name, another case, a trailing space and names cut short. The comparison has
    // to be exact, with no trimming or prefix match.
    for (std::string_view name : {"", "Simple projective", "simple projective ", "depth map", "depth map(depth"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CreateShadowMap(64, name, counter_, true), nullptr);
    }
}

// Reads the viewport from a real draw, so it shows what Bind sets on the context and not just what
// the target stores. For 512 the inner size is 510.
TEST_F(ShadowMapTest, ADrawIntoTheMapUsesTheInnerViewport) {
    ShadowMap& map = Make(512, ShadowMap::kSimpleProjective, false);
    EXPECT_TRUE(draws().empty());  // no blur, no draw at construction
    map.Bind();
    host_.immediate()->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    host_.immediate()->Draw(3, 0);
    ASSERT_EQ(draws().size(), 1u);
    const d3dref::DrawRecord& draw = draws().back();
    ASSERT_EQ(draw.renderTargets.size(), 1u);
    EXPECT_EQ(draw.renderTargets[0], host_.id(map.GetTarget().GetColorView()));
    ASSERT_FALSE(draw.viewports.empty());
    EXPECT_EQ(draw.viewports[0].TopLeftX, 1.0f);
    EXPECT_EQ(draw.viewports[0].TopLeftY, 1.0f);
    EXPECT_EQ(draw.viewports[0].Width, 510.0f);
    EXPECT_EQ(draw.viewports[0].Height, 510.0f);
}

// The first pass reads the map and steps along x into the first target; the second reads that
// result and steps along y into the second target, which is the texture the map then hands out.
TEST_F(ShadowMapTest, TheBlurRunsTwoPassesOfOneTexelSteps) {
    ShadowMap& map = Make(512, ShadowMap::kSimpleProjective, true);
    ShadowMap::Blur* blur = map.GetBlur();
    ASSERT_NE(blur, nullptr);
    ASSERT_NE(blur->GetShader(), nullptr);
    EXPECT_EQ(&blur->GetCounter(), &counter_);
    EXPECT_EQ(map.GetTexture(), blur->GetSecondTarget().GetTexture());

    // Construction finishes the map once; so does every Finish.
    host_.inspection()->ClearDrawRecords();
    map.Clear();
    map.Bind();
    map.Finish();
    ASSERT_EQ(draws().size(), 2u);
    // One row for each draw, in order. The source of the second row is the target of the first, so
    // swapped passes would fail.
    struct Pass {
        ORQ::FBO* target;
        ORQ::FBO* source;
        float stepX, stepY;
    } passes[] = {
        {&blur->GetFirstTarget(), &map.GetTarget(), 1.0f / 512, 0.0f},
        {&blur->GetSecondTarget(), &blur->GetFirstTarget(), 0.0f, 1.0f / 512},
    };
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const d3dref::DrawRecord& draw = draws()[i];
        EXPECT_EQ(draw.kind, d3dref::DrawKind::DrawIndexed);
        // Six indices are the two triangles of a quad. The vertex stride of 12 bytes is the size
        // of three floats.
        EXPECT_EQ(draw.indexCount, 6u);
        EXPECT_EQ(draw.topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        EXPECT_NE(draw.inputLayout, 0u);
        ASSERT_FALSE(draw.vertexBuffers.empty());
        EXPECT_EQ(draw.vertexBuffers[0].stride, 12u);
        EXPECT_EQ(draw.indexFormat, DXGI_FORMAT_R16_UINT);
        EXPECT_EQ(draw.stages[d3dref::StageVertex].shader, host_.id(blur->GetShader()->vertex.shader));
        EXPECT_EQ(draw.stages[d3dref::StagePixel].shader, host_.id(blur->GetShader()->pixel.shader));
        ASSERT_EQ(draw.renderTargets.size(), 1u);
        EXPECT_EQ(draw.renderTargets[0], host_.id(passes[i].target->GetColorView()));
        // An id of 0 means that nothing is bound: the blur passes run without a depth buffer.
        EXPECT_EQ(draw.depthStencilView, 0u);
        ASSERT_FALSE(draw.stages[d3dref::StagePixel].shaderResources.empty());
        EXPECT_EQ(draw.stages[d3dref::StagePixel].shaderResources[0], host_.id(passes[i].source->GetTexture()));
        const d3dref::StageRecord& vertex = draw.stages[d3dref::StageVertex];
        ASSERT_FALSE(vertex.constantBufferBytes.empty());
        const std::vector<BYTE>& constants = vertex.constantBufferBytes[0];
        ASSERT_EQ(constants.size(), ShadowMap::Blur::kConstantBytes);
        // The step sits in the x and y of constant register 127. A register holds four floats, so
        // x is float 508 and y is 509. The exact comparison works because 1/512 is a power of two.
        EXPECT_EQ(FloatAt(constants, 127 * 4), passes[i].stepX);
        EXPECT_EQ(FloatAt(constants, 127 * 4 + 1), passes[i].stepY);
    }
    // Each blur target is drawn whole.
    EXPECT_EQ(draws()[0].viewports[0].Width, 512.0f);
}

TEST_F(ShadowMapTest, ADepthOnlyMapClearsOnlyItsDepth) {
    ShadowMap& map = Make(16, ShadowMap::kDepthMapDepth, true);
    EXPECT_EQ(map.GetTarget().GetColorView(), nullptr);
    ID3D11Resource* depth = nullptr;
    map.GetTarget().GetDepthView()->GetResource(&depth);
    // Puts 0.25 in first, so that the 1.0 read below can only come from Clear and not from an
    // earlier clear.
    host_.immediate()->ClearDepthStencilView(map.GetTarget().GetDepthView(), D3D11_CLEAR_DEPTH, 0.25f, 0);
    map.Clear();
    const std::vector<BYTE> bytes = host_.bytes(depth);
    // Gives back the reference that GetResource added; the bytes have been copied by then.
    depth->Release();
    // Four bytes for each texel, 1024 in all, so float 255 below is the last texel.
    ASSERT_EQ(bytes.size(), 16u * 16u * 4u);
    EXPECT_EQ(FloatAt(bytes, 0), 1.0f);
    EXPECT_EQ(FloatAt(bytes, 16 * 16 - 1), 1.0f);
    map.Bind();
    map.Finish();
    // The blur flag was set, yet Finish draws nothing, because this technique has no blur.
    EXPECT_TRUE(draws().empty());
}

TEST_F(ShadowMapTest, TheBlurShadersExistForBothSceneVersions) {
    for (const char* version : {"es2", "es3"}) {
        SCOPED_TRACE(version);
        // Set before Make, because the map looks for its blur shader when it is built.
        Shader::SetShaderDirectory(version);
        EXPECT_NE(Make(32, ShadowMap::kSimpleProjective, true).GetBlur()->GetShader(), nullptr);
    }
}

// The blur object still exists when its shader is not found, so callers must check the shader and
// not just the blur. The records are not cleared in between, so the last check covers construction
// as well as Finish.
TEST_F(ShadowMapTest, ABlurWithoutItsShaderDrawsNothing) {
    Shader::SetShaderDirectory("lowlevel");
    ShadowMap& map = Make(32, ShadowMap::kSimpleProjective, true);
    ASSERT_NE(map.GetBlur(), nullptr);
    EXPECT_EQ(map.GetBlur()->GetShader(), nullptr);
    map.Finish();
    EXPECT_TRUE(draws().empty());
}

TEST_F(ShadowMapTest, DestroyingAMapReleasesWhatItMade) {
    const char* const kinds[] = {"Texture2D", "RenderTargetView", "ShaderResourceView", "DepthStencilView", "InputLayout"};
    // The blur shaders stay in the cache and the quad in the pools; the constant buffer goes.
    Make(32, ShadowMap::kSimpleProjective, true);
    map_.reset();
    // The context holds references on what is bound. Without this, released views and targets
    // would still be counted as live.
    host_.immediate()->ClearState();
    std::vector<UINT> before;
    for (const char* kind : kinds) before.push_back(live(kind));
    const UINT buffers = live("Buffer");

    // The second call destroys the first map, so both kinds of map have been released by the time
    // of the count.
    Make(32, ShadowMap::kSimpleProjective, true);
    Make(32, ShadowMap::kDepthMapColor, false);
    map_.reset();
    host_.immediate()->ClearState();
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(live(kinds[i]), before[i]) << kinds[i];
    EXPECT_EQ(live("Buffer"), buffers + 2);  // the second quad's vertex and index entries
}

} // namespace
