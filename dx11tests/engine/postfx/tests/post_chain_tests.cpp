// The post-processing chain of the 3.0 frame over a 640 x 360 window, driven as the frame drives
// it: the composite into the lit-scene target, the bright pass, the seven blur steps at falling
// resolution, and the final composite into the output target.

#include <d3dref/reference_device.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "dx11tests/fbo.h"
#include "dx11tests/post_processing.h"
#include "postfx_fixture.h"
#include "qxc/camera.h"

namespace {

// The index counts floats, not bytes: index 8 reads bytes 32 to 35, which is blurStepX in
// PostProcessConstants. Copying avoids reading a float through a BYTE pointer.
float FloatAt(const std::vector<BYTE>& bytes, std::size_t index) {
    float value = 0.0f;
    std::memcpy(&value, bytes.data() + index * sizeof(float), sizeof(float));
    return value;
}

// The arguments of Filter::Create, in the same order.
struct FilterSetup {
    unsigned width, height;
    bool onScreen, mipChain;
    int direction;
};

// The frame's filter table at 640 x 360, worked by hand: the full-size final target, four halving
// steps of a blur pair (a sixteenth of 360 is 22.5, truncated), the 1024 x 1024 mip chain and the
// full-size composite with its mips.
constexpr std::array<FilterSetup, 11> kFrameFiltersAt640x360 = {{
    {640, 360, true, false, 0},
    {320, 180, false, false, 0},
    {320, 180, false, false, 1},
    {160, 90, false, false, 0},
    {160, 90, false, false, 1},
    {80, 45, false, false, 0},
    {80, 45, false, false, 1},
    {40, 22, false, false, 0},
    {40, 22, false, false, 1},
    {1024, 1024, false, true, 1},
    {640, 360, false, true, 0},
}};

class PostChainTest : public FilterConstantsFixture {
protected:
    // A filter without its own target is on-screen, so the bind goes through FBO::bind(nullptr)
    // instead. The test later expects such a draw to land in the host context's own render-target
    // view.
    void BindTarget(Filter& filter, ID3D11DepthStencilView* depth = nullptr) {
        ID3D11RenderTargetView* target = filter.renderTargetView();
        if (target) {
            host_.immediate()->OMSetRenderTargets(1, &target, depth);
        } else {
            ORQ::FBO::bind(nullptr);
        }
    }
    // Fills pixel-shader slots from 0 in list order. Higher slots keep their earlier bindings,
    // which is why the checks compare just the leading resources of each draw.
    void BindInputs(std::initializer_list<ID3D11ShaderResourceView*> inputs) {
        UINT slot = 0;
        for (ID3D11ShaderResourceView* input : inputs)
            host_.immediate()->PSSetShaderResources(slot++, 1, &input);
    }
    // Turns views into the ids the reference device uses in its draw records, so that recorded and
    // expected bindings can be compared.
    std::vector<UINT64> Ids(std::initializer_list<ID3D11ShaderResourceView*> views) {
        std::vector<UINT64> ids;
        for (ID3D11ShaderResourceView* view : views)
            ids.push_back(host_.id(view));
        return ids;
    }
};

// Runs the chain once, then compares the recorded draws with a list built in the same order.
// Filter 10 receives the composite, filter 1 the bright pass, filters 2 to 8 the blur and filter 0
// the final image.
TEST_F(PostChainTest, TheFrameChainDrawsEachStepIntoItsTargetWithItsInputs) {
    const unsigned w = 640, h = 360;
    PP gbuffer(w, h, 4);
    std::array<Filter, 16> filters;
    const std::array<FilterSetup, 11>& setups = kFrameFiltersAt640x360;
    // Creates the first 11 of the 16 filters; the remaining ones stay default-constructed and are
    // not used.
    for (std::size_t i = 0; i < setups.size(); ++i) {
        const FilterSetup& s = setups[i];
        filters[i].Create(s.width, s.height, s.onScreen, s.mipChain, s.direction);
    }
    EXPECT_EQ(filters[7].viewport().Width, 40.0f);
    EXPECT_EQ(filters[7].viewport().Height, 22.0f);
    QXC::Camera camera;
    camera.Perspective(60.0f, w, h, 0.5f, 500.0f);
    Shader* composite = Create("pp.vs", "re.fs");
    Shader* bright = Create("pp.vs", "sub.fs");
    Shader* blur = Create("color_blur.vs", "color_blur.fs");
    Shader* finalPass = Create("pp.vs", "pp.fs");
    ASSERT_TRUE(composite && bright && blur && finalPass);
    // Drops anything recorded during setup, so that record 0 is the composite and the indices line
    // up with the expected list.
    host_.inspection()->ClearDrawRecords();

    ID3D11ShaderResourceView* const* g = gbuffer.shaderResourceViews();
    BindTarget(filters[10]);
    // The lighting target, index 0 of the G-buffer, goes to slot 3 after three colour targets, and
    // depth goes to slot 4. Render then gets null so that it leaves slot 0 alone.
    BindInputs({g[1], g[2], g[3], g[0], gbuffer.depthShaderView()});
    filters[10].shader = composite;
    filters[10].Render(nullptr, constants_.get());

    // Must follow the composite draw and precede the bright pass, because it fills the lower
    // levels from the freshly drawn level 0. It needs a texture made with the generate-mips flag,
    // as Filter::Create does.
    host_.immediate()->GenerateMips(filters[10].shaderResourceView());
    // The new target is bound before the inputs. Filter 10 thereby stops being the render target
    // before its texture becomes an input; D3D11 would otherwise refuse the conflicting binding
    // and leave the slot null.
    BindTarget(filters[1]);
    filters[1].shader = bright;
    BindInputs({filters[10].shaderResourceView(), filters[9].shaderResourceView()});
    filters[1].Render(nullptr, constants_.get());
    // Each step reads the target of the step before it, starting from the bright pass in filter 1.
    // Filter 2 blurs horizontally at 320 x 180, filter 3 vertically at 160 x 90, and so on down to
    // filter 8 at 40 x 22. Binding the target first again frees the previous one for reading.
    for (int k = 2; k <= 8; ++k) {
        BindTarget(filters[k]);
        filters[k].shader = blur;
        filters[k].Render(filters[k - 1].shaderResourceView(), constants_.get());
    }

    BindTarget(filters[0]);
    // This is the one step with a camera, so the one where Render writes the depth, field-of-view
    // and focus constants.
    filters[0].camera = &camera;
    filters[0].focus = 5.0f;
    filters[0].shader = finalPass;
    BindInputs({filters[10].shaderResourceView(), filters[8].shaderResourceView(), gbuffer.depthShaderView()});
    filters[0].Render(nullptr, constants_.get());

    const std::vector<d3dref::DrawRecord>& draws = host_.inspection()->DrawRecords();
    // One composite, one bright pass, seven blurs and one final pass. The expected list also has
    // ten entries, so this assertion keeps the indexing in the loop below within range.
    ASSERT_EQ(draws.size(), 10u);
    struct Expected {
        int filter;
        const Shader* shader;
        std::vector<UINT64> inputs;
    };
    std::vector<Expected> expected = {
        {10, composite, Ids({g[1], g[2], g[3], g[0], gbuffer.depthShaderView()})},
        {1, bright, Ids({filters[10].shaderResourceView(), filters[9].shaderResourceView()})},
    };
    for (int k = 2; k <= 8; ++k)
        expected.push_back({k, blur, Ids({filters[k - 1].shaderResourceView()})});
    expected.push_back(
        {0, finalPass,
         Ids({filters[10].shaderResourceView(), filters[8].shaderResourceView(), gbuffer.depthShaderView()})});

    for (std::size_t i = 0; i < draws.size(); ++i) {
        const d3dref::DrawRecord& draw = draws[i];
        const Filter& filter = filters[expected[i].filter];
        SCOPED_TRACE(testing::Message() << "draw " << i << ", filter " << expected[i].filter);
        EXPECT_EQ(draw.kind, d3dref::DrawKind::DrawIndexed);
        EXPECT_EQ(draw.indexCount, 6u);
        EXPECT_EQ(draw.stages[d3dref::StageVertex].shader, host_.id(expected[i].shader->vertex.shader));
        EXPECT_EQ(draw.stages[d3dref::StagePixel].shader, host_.id(expected[i].shader->pixel.shader));
        const std::vector<UINT64>& resources = draw.stages[d3dref::StagePixel].shaderResources;
        // Fatal on purpose: the next check builds a range of that length from the recorded
        // resources and would run past their end if fewer were recorded.
        ASSERT_GE(resources.size(), expected[i].inputs.size());
        EXPECT_EQ(std::vector<UINT64>(resources.begin(), resources.begin() + expected[i].inputs.size()),
                  expected[i].inputs);
        ASSERT_EQ(draw.renderTargets.size(), 1u);
        const UINT64 target = filter.renderTargetView() ? host_.id(filter.renderTargetView())
                                                        : host_.id(host_.context().renderTargetView());
        EXPECT_EQ(draw.renderTargets[0], target);
        ASSERT_FALSE(draw.viewports.empty());
        EXPECT_EQ(draw.viewports[0].Width, filter.viewport().Width);
        EXPECT_EQ(draw.viewports[0].Height, filter.viewport().Height);

        // Slot 3 is register b3. The pixel stage is used when it recorded at least four buffers,
        // otherwise the vertex stage; at(3) throws if that one is too short as well.
        const std::vector<BYTE>& bytes = draw.stages[d3dref::StagePixel].constantBufferBytes.size() > 3
                                             ? draw.stages[d3dref::StagePixel].constantBufferBytes[3]
                                             : draw.stages[d3dref::StageVertex].constantBufferBytes.at(3);
        ASSERT_EQ(bytes.size(), 48u);
        EXPECT_EQ(FloatAt(bytes, 0), filter.viewport().Width);
        EXPECT_EQ(FloatAt(bytes, 1), filter.viewport().Height);
        // Floats 8 and 9 are the blur step. Filter 8, 40 wide with direction 1, must hold 1/40 and
        // 0. Exact equality works because Render does the same float division.
        EXPECT_EQ(FloatAt(bytes, 8), filter.direction() ? 1.0f / filter.viewport().Width : 0.0f);
        EXPECT_EQ(FloatAt(bytes, 9), filter.direction() ? 0.0f : 1.0f / filter.viewport().Height);
    }
    // Floats 4 to 7 are depthA, depthB, near and far, 10 is the field of view and 11 the focus.
    // Near, far and focus are compared with the literals given to the camera and filter above.
    const std::vector<BYTE>& last = draws.back().stages[d3dref::StagePixel].constantBufferBytes.at(3);
    EXPECT_EQ(FloatAt(last, 4), camera.depthA);
    EXPECT_EQ(FloatAt(last, 5), camera.depthB);
    EXPECT_EQ(FloatAt(last, 6), 0.5f);
    EXPECT_EQ(FloatAt(last, 7), 500.0f);
    EXPECT_EQ(FloatAt(last, 10), camera.fov);
    EXPECT_EQ(FloatAt(last, 11), 5.0f);

    // Clears the five slots the composite filled, the most any step here uses, and then the
    // target. The context would otherwise keep references to views whose owners are destroyed when
    // the test ends.
    ID3D11ShaderResourceView* none[5] = {};
    host_.immediate()->PSSetShaderResources(0, 5, none);
    host_.immediate()->OMSetRenderTargets(0, nullptr, nullptr);
}

} // namespace
