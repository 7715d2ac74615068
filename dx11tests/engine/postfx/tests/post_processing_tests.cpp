// The G-buffer and the post-processing steps on the reference device: the resources each makes,
// what failures leave behind, and the draw of Filter::Render with its constants.

#include <d3dref/reference_device.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "dx11tests/device_access.h"
#include "dx11tests/post_processing.h"
#include "dx11tests/testing/failing_device.h"
#include "dx11tests/testing/substitute_context.h"
#include "dx11tests/uvq_buffer.h"
#include "postfx_fixture.h"
#include "qxc/camera.h"

namespace {

// Checks PP and Filter from outside, by reading back the descriptions of the D3D11 objects they
// make and by counting live objects. Most tests take live() as a baseline, build something in an
// inner scope and expect the baseline again afterwards, so a reference left bound or unreleased
// shows up as a wrong count. The refusal tests route creation through a device that fails at a
// chosen index. The render tests bind a quad and a constant buffer through their fixture, call
// Filter::Render, and then read the recorded draw for its shaders, views, viewport and constant
// bytes.
constexpr char kPPError[] = "Unexpected error code at: __cdecl PP::PP(unsigned int,unsigned int,unsigned int)";
// Both messages are compared with what() by EXPECT_STREQ, so the whole text counts, parameter
// types included. A change to the message thrown by PP or Filter::Create has to be repeated here.
constexpr char kCreateError[] =
    "Unexpected error code at: void __cdecl Filter::Create(unsigned int,unsigned int,bool,bool,int)";

D3D11_TEXTURE2D_DESC DescOf(ID3D11Texture2D* texture) {
    D3D11_TEXTURE2D_DESC desc{};
    texture->GetDesc(&desc);
    return desc;
}

// GetResource adds a reference, which is dropped at once so that the live counts stay undisturbed.
// The returned pointer is borrowed: the view still holds its resource, so the pointer is good for
// comparison as long as the view lives. The view must not be null.
ID3D11Resource* ResourceOf(ID3D11View* view) {
    ID3D11Resource* resource = nullptr;
    view->GetResource(&resource);
    resource->Release();
    return resource;
}

// Takes only the properties that differ between users as parameters: size, mip count and misc
// flags. The G-buffer passes 1 mip and no flags, while filters pass their own mip count and the
// generate-mips flag.
void ExpectColorTexture(const D3D11_TEXTURE2D_DESC& desc, UINT width, UINT height, UINT mips, UINT misc) {
    EXPECT_EQ(desc.Width, width);
    EXPECT_EQ(desc.Height, height);
    EXPECT_EQ(desc.MipLevels, mips);
    EXPECT_EQ(desc.ArraySize, 1u);
    EXPECT_EQ(desc.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(desc.SampleDesc.Count, 1u);
    EXPECT_EQ(desc.SampleDesc.Quality, 0u);
    EXPECT_EQ(desc.Usage, D3D11_USAGE_DEFAULT);
    // 0x28 is D3D11_BIND_SHADER_RESOURCE (0x8) plus D3D11_BIND_RENDER_TARGET (0x20): the texture
    // is written in one pass and sampled in a later one.
    EXPECT_EQ(desc.BindFlags, 0x28u);
    EXPECT_EQ(desc.CPUAccessFlags, 0u);
    EXPECT_EQ(desc.MiscFlags, misc);
}

// Ties both views to the given texture by pointer identity, then checks their formats and mip
// ranges. A failed ASSERT here leaves only this helper; the calling test goes on with its next
// statement.
void ExpectColorViews(ID3D11Texture2D* texture, ID3D11RenderTargetView* target, ID3D11ShaderResourceView* shaderView,
                      UINT shaderMips) {
    ASSERT_NE(target, nullptr);
    ASSERT_NE(shaderView, nullptr);
    EXPECT_EQ(ResourceOf(target), texture);
    EXPECT_EQ(ResourceOf(shaderView), texture);
    D3D11_RENDER_TARGET_VIEW_DESC targetDesc{};
    target->GetDesc(&targetDesc);
    EXPECT_EQ(targetDesc.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(targetDesc.ViewDimension, D3D11_RTV_DIMENSION_TEXTURE2D);
    EXPECT_EQ(targetDesc.Texture2D.MipSlice, 0u);
    D3D11_SHADER_RESOURCE_VIEW_DESC shaderDesc{};
    shaderView->GetDesc(&shaderDesc);
    EXPECT_EQ(shaderDesc.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(shaderDesc.ViewDimension, D3D11_SRV_DIMENSION_TEXTURE2D);
    EXPECT_EQ(shaderDesc.Texture2D.MostDetailedMip, 0u);
    EXPECT_EQ(shaderDesc.Texture2D.MipLevels, shaderMips);
}

using PPTest = PostFxFixture;

// Asks for 4 targets and expects 5, because the lighting target comes on top of the requested
// count. The inner scope ends the G-buffer's life before the last live() check, which proves that
// its destructor gives everything back.
TEST_F(PPTest, MakesTheLightingTargetTheGBufferTargetsAndTheSampledDepth) {
    const UINT before = live();
    {
        PP gbuffer(64, 32, 4);
        EXPECT_EQ(gbuffer.count(), 4u);
        ASSERT_EQ(gbuffer.total(), 5u);
        for (unsigned i = 0; i < gbuffer.total(); ++i) {
            SCOPED_TRACE(i);
            ID3D11Texture2D* texture = gbuffer.textures()[i];
            ASSERT_NE(texture, nullptr);
            // Compares each texture with those before it, so one texture handed out under two
            // indices is caught even though its description would pass.
            for (unsigned j = 0; j < i; ++j)
                EXPECT_NE(gbuffer.textures()[j], texture);
            ExpectColorTexture(DescOf(texture), 64, 32, 1, 0);
            ExpectColorViews(texture, gbuffer.renderTargetViews()[i], gbuffer.shaderResourceViews()[i], 1);
        }

        ASSERT_NE(gbuffer.depthTexture(), nullptr);
        const D3D11_TEXTURE2D_DESC depth = DescOf(gbuffer.depthTexture());
        EXPECT_EQ(depth.Width, 64u);
        EXPECT_EQ(depth.Height, 32u);
        EXPECT_EQ(depth.MipLevels, 1u);
        EXPECT_EQ(depth.ArraySize, 1u);
        // The texture is typeless because its views read the same bits in different formats:
        // D24_UNORM_S8_UINT for depth testing and R24_UNORM_X8_TYPELESS for sampling. A typed
        // depth format would not allow the shader view.
        EXPECT_EQ(depth.Format, DXGI_FORMAT_R24G8_TYPELESS);
        EXPECT_EQ(depth.SampleDesc.Count, 1u);
        EXPECT_EQ(depth.Usage, D3D11_USAGE_DEFAULT);
        // 0x48 is D3D11_BIND_SHADER_RESOURCE (0x8) plus D3D11_BIND_DEPTH_STENCIL (0x40).
        EXPECT_EQ(depth.BindFlags, 0x48u);

        struct DepthCase {
            ID3D11DepthStencilView* view;
            UINT flags;
        };
        // Flags 3 is read-only depth (1) plus read-only stencil (2). Apart from the flags, both
        // views must have the same format, dimension and mip slice and refer to the same texture.
        for (const DepthCase& c : {DepthCase{gbuffer.depthView(), 0u}, DepthCase{gbuffer.readOnlyDepthView(), 3u}}) {
            SCOPED_TRACE(c.flags);
            ASSERT_NE(c.view, nullptr);
            EXPECT_EQ(ResourceOf(c.view), gbuffer.depthTexture());
            D3D11_DEPTH_STENCIL_VIEW_DESC desc{};
            c.view->GetDesc(&desc);
            EXPECT_EQ(desc.Format, DXGI_FORMAT_D24_UNORM_S8_UINT);
            EXPECT_EQ(desc.ViewDimension, D3D11_DSV_DIMENSION_TEXTURE2D);
            EXPECT_EQ(desc.Flags, c.flags);
            EXPECT_EQ(desc.Texture2D.MipSlice, 0u);
        }
        ASSERT_NE(gbuffer.depthShaderView(), nullptr);
        EXPECT_EQ(ResourceOf(gbuffer.depthShaderView()), gbuffer.depthTexture());
        D3D11_SHADER_RESOURCE_VIEW_DESC shaderDesc{};
        gbuffer.depthShaderView()->GetDesc(&shaderDesc);
        EXPECT_EQ(shaderDesc.Format, DXGI_FORMAT_R24_UNORM_X8_TYPELESS);
        EXPECT_EQ(shaderDesc.ViewDimension, D3D11_SRV_DIMENSION_TEXTURE2D);
        EXPECT_EQ(shaderDesc.Texture2D.MostDetailedMip, 0u);
        EXPECT_EQ(shaderDesc.Texture2D.MipLevels, 1u);

        // 5 x (texture, two views) and the depth texture with three views.
        EXPECT_EQ(live(), before + 19u);

        // The lighting pass writes target 0 while the depth is read through the read-only view.
        ID3D11DeviceContext* context = host_.immediate();
        // D3D11 refuses to keep a resource bound for reading while it is bound for writing, and
        // puts null in the shader slot instead. Reading slot 4 back therefore shows whether the
        // read-only view really permits depth sampling during the pass.
        context->OMSetRenderTargets(1, gbuffer.renderTargetViews(), gbuffer.readOnlyDepthView());
        ID3D11ShaderResourceView* depthInput = gbuffer.depthShaderView();
        context->PSSetShaderResources(4, 1, &depthInput);
        ID3D11ShaderResourceView* bound = nullptr;
        context->PSGetShaderResources(4, 1, &bound);
        EXPECT_EQ(bound, depthInput);
        // PSGetShaderResources returns an added reference, which would otherwise keep the view
        // alive beyond the G-buffer and spoil the last count.
        if (bound) bound->Release();
        ID3D11ShaderResourceView* none = nullptr;
        // The context holds references to what is bound. Slot 4 and the output targets are cleared
        // while the G-buffer still exists, so that its destruction can bring live() back to the
        // baseline.
        context->PSSetShaderResources(4, 1, &none);
        context->OMSetRenderTargets(0, nullptr, nullptr);
    }
    EXPECT_EQ(live(), before);
}

// A width of 0 makes texture creation fail inside the constructor. No destructor runs for an
// object whose constructor throws, so whatever was made by then must be released on the way out.
TEST_F(PPTest, AFailedCreationThrowsAndLeavesNothingBehind) {
    const UINT before = live();
    try {
        PP gbuffer(0, 32, 4);
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), kPPError);
    }
    EXPECT_EQ(live(), before);
}

// Each texture or view creation refused in turn: the objects made before it are released, for the
// G-buffer at once, for a filter with the filter.
class RefusedCreationTest : public PostFxFixture {
protected:
    // The base SetUp runs first, on the normal context; from here on, PP and Filter get their
    // device through failingContext_. TearDown puts the host's context back before the base cleans
    // up, so the stored pointer does not outlast failingContext_.
    void SetUp() override {
        PostFxFixture::SetUp();
        ORQ::StoreGraphicsContext(&failingContext_);
    }
    void TearDown() override {
        ORQ::StoreGraphicsContext(&host_.context());
        PostFxFixture::TearDown();
    }

    // Declared before failingContext_, which is built with its address, so it is constructed first
    // and destroyed last. Both take their arguments from host_, a base class member that already
    // exists at this point.
    dx11testing::FailingDevice failing_{host_.device()};
    dx11testing::SubstituteContext failingContext_{host_.context(), &failing_, nullptr};
};

TEST_F(RefusedCreationTest, TheGBufferReleasesWhatItMadeBeforeTheRefusal) {
    const UINT before = live();
    // An index of -1 refuses nothing, so this first run counts the creations of a complete
    // G-buffer. That count then bounds the loop, which refuses index 0, 1 and so on up to 18,
    // covering each creation once.
    failing_.failAt(-1);
    { PP gbuffer(32, 16, 4); }
    const int creations = failing_.creations();
    EXPECT_EQ(creations, 19);
    for (int refused = 0; refused < creations; ++refused) {
        SCOPED_TRACE(refused);
        failing_.failAt(refused);
        try {
            PP gbuffer(32, 16, 4);
            ADD_FAILURE() << "no exception";
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), kPPError);
        }
        // Checked after every round, so a leak is reported with the index of the refused creation
        // through SCOPED_TRACE, and not just as a total at the end.
        EXPECT_EQ(live(), before);
    }
}

// Unlike the G-buffer, a filter survives a failed Create, because the exception leaves Create and
// not the constructor. It is declared outside the try block so that its partial state can be
// counted before its destructor runs.
TEST_F(RefusedCreationTest, AFilterKeepsWhatItMadeUntilItIsDestroyed) {
    const UINT before = live();
    for (int refused = 0; refused < 3; ++refused) {
        SCOPED_TRACE(refused);
        {
            Filter filter;
            failing_.failAt(refused);
            try {
                filter.Create(64, 64, false, true, 0);
                ADD_FAILURE() << "no exception";
            } catch (const std::exception& error) {
                EXPECT_STREQ(error.what(), kCreateError);
            }
            // The number of objects left equals the refused index. With index 2 the first two
            // creations have succeeded and the third fails, so live() is the baseline plus 2 until
            // the filter goes out of scope.
            EXPECT_EQ(live(), before + static_cast<UINT>(refused));
        }
        EXPECT_EQ(live(), before);
    }
}

using FilterTest = PostFxFixture;

// The third argument, true, selects the on-screen case: Create makes no texture or views but still
// stores a viewport of the given size with the full 0 to 1 depth range. Render can thus draw to a
// target that the caller has bound.
TEST_F(FilterTest, AnOnScreenFilterOwnsNothingAndKeepsItsViewport) {
    const UINT before = live();
    {
        Filter filter;
        filter.Create(640, 360, true, false, 0);
        EXPECT_EQ(filter.texture(), nullptr);
        EXPECT_EQ(filter.renderTargetView(), nullptr);
        EXPECT_EQ(filter.shaderResourceView(), nullptr);
        EXPECT_EQ(filter.camera, nullptr);
        const D3D11_VIEWPORT& viewport = filter.viewport();
        EXPECT_EQ(viewport.TopLeftX, 0.0f);
        EXPECT_EQ(viewport.TopLeftY, 0.0f);
        EXPECT_EQ(viewport.Width, 640.0f);
        EXPECT_EQ(viewport.Height, 360.0f);
        EXPECT_EQ(viewport.MinDepth, 0.0f);
        EXPECT_EQ(viewport.MaxDepth, 1.0f);
        EXPECT_EQ(live(), before);
    }
    EXPECT_EQ(live(), before);
}

TEST_F(FilterTest, TargetsWithAndWithoutTheMipChain) {
    struct Case {
        unsigned width, height;
        bool mipChain;
        int direction;
        UINT textureMips;
        UINT viewMips;
    };
    // A full chain has floor(log2(larger side)) + 1 levels: 1024 gives 11, and 640 gives 10
    // because 640 lies between 512 and 1024. A view mip count of -1 is D3D11's way of asking for
    // all levels from the most detailed one down.
    const Case cases[] = {
        {1024, 1024, true, 1, 11, static_cast<UINT>(-1)},
        {320, 180, false, 0, 1, 1},
        {40, 22, false, 1, 1, 1},
        {640, 360, true, 0, 10, static_cast<UINT>(-1)},
    };
    const UINT before = live();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Filter filter;
        filter.Create(c.width, c.height, false, c.mipChain, c.direction);
        EXPECT_EQ(filter.mipChain(), c.mipChain);
        EXPECT_EQ(filter.direction(), c.direction);
        ASSERT_NE(filter.texture(), nullptr);
        // The generate-mips flag is expected even for the cases with a single level, so it does
        // not depend on the mipChain argument.
        ExpectColorTexture(DescOf(filter.texture()), c.width, c.height, c.textureMips,
                           D3D11_RESOURCE_MISC_GENERATE_MIPS);
        ExpectColorViews(filter.texture(), filter.renderTargetView(), filter.shaderResourceView(), c.viewMips);
        EXPECT_EQ(filter.viewport().Width, static_cast<float>(c.width));
        EXPECT_EQ(filter.viewport().Height, static_cast<float>(c.height));
        // One texture and two views. The filter is local to the loop body, so each case starts
        // from the same baseline and the count does not grow from case to case.
        EXPECT_EQ(live(), before + 3u);
        // The chain of the lit scene is generated before the bright pass reads it.
        host_.immediate()->GenerateMips(filter.shaderResourceView());
    }
    EXPECT_EQ(live(), before);
}

// Runs one filter through several Create calls. The second must release the first's three objects,
// giving baseline plus 3 and not plus 6, and the on-screen call must release them without making
// new ones. The failing call then starts from an empty filter and must leave it empty.
TEST_F(FilterTest, CreatingAgainReplacesTheTargetAndFailuresThrow) {
    const UINT before = live();
    Filter filter;
    filter.Create(256, 256, false, true, 0);
    filter.Create(128, 64, false, false, 1);
    EXPECT_EQ(live(), before + 3u);
    EXPECT_EQ(DescOf(filter.texture()).Width, 128u);
    filter.Create(128, 64, true, false, 0);
    EXPECT_EQ(filter.texture(), nullptr);
    EXPECT_EQ(live(), before);

    try {
        filter.Create(0, 64, false, false, 0);
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), kCreateError);
    }
    EXPECT_EQ(filter.texture(), nullptr);
    EXPECT_EQ(live(), before);
}

// The index counts floats, not bytes: index 8 reads bytes 32 to 35. Nothing is bounds-checked, so
// callers assert the size of the vector first. memcpy avoids reading a float through a BYTE
// pointer.
float FloatAt(const std::vector<BYTE>& bytes, std::size_t index) {
    float value = 0.0f;
    std::memcpy(&value, bytes.data() + index * sizeof(float), sizeof(float));
    return value;
}

class FilterRenderTest : public FilterConstantsFixture {
protected:
    // The camera values all differ from each other and from the -7 marker, so a constant written
    // to the wrong place cannot pass by chance. Draw records are cleared last, so that a test can
    // expect exactly one record after its Render call.
    void SetUp() override {
        FilterConstantsFixture::SetUp();
        camera_.depthA = 1.0025f;
        camera_.depthB = -0.25f;
        camera_.depthNear = 0.25f;
        camera_.depthFar = 100.0f;
        camera_.fov = 55.0f;
        host_.inspection()->ClearDrawRecords();
    }

    // Fills the buffer with a marker; Render maps the same memory again, so what it does not
    // write keeps the marker.
    void Mark() {
        // Twelve floats fill the whole 48-byte buffer made by the fixture.
        auto* values = static_cast<float*>(constants_->map());
        for (int i = 0; i < 12; ++i)
            values[i] = -7.0f;
    }
    // Needs at least one recorded draw, since back() on an empty list is undefined. Call it after
    // Render.
    const d3dref::DrawRecord& LastDraw() { return host_.inspection()->DrawRecords().back(); }
    // Returns the bytes seen by the pixel stage at register 3, where the fixture binds the
    // constants. When fewer than four slots were recorded it returns an empty vector, which the
    // callers' size assertions turn into a failure instead of an out-of-range read.
    std::vector<BYTE> PixelConstants(const d3dref::DrawRecord& draw) {
        const auto& bytes = draw.stages[d3dref::StagePixel].constantBufferBytes;
        return bytes.size() > 3 ? bytes[3] : std::vector<BYTE>();
    }

    QXC::Camera camera_;
};

// The source is 320x180 and the filter 160x90, so the recorded viewport shows whose size was used.
// Render receives no target: the test binds one first and expects the draw to leave it in place.
// Objects are compared through host_.id(), the form in which the records name them.
TEST_F(FilterRenderTest, DrawsTheQuadWithTheShaderInputAndViewportIntoTheBoundTarget) {
    Filter source;
    source.Create(320, 180, false, false, 1);
    Filter blur;
    blur.Create(160, 90, false, false, 0);
    blur.shader = Create("color_blur.vs", "color_blur.fs");
    ASSERT_NE(blur.shader, nullptr);

    ID3D11RenderTargetView* target = blur.renderTargetView();
    host_.immediate()->OMSetRenderTargets(1, &target, nullptr);
    blur.Render(source.shaderResourceView(), constants_.get());

    ASSERT_EQ(host_.inspection()->DrawRecords().size(), 1u);
    const d3dref::DrawRecord& draw = LastDraw();
    EXPECT_EQ(draw.kind, d3dref::DrawKind::DrawIndexed);
    // Six indices make the quad's two triangles.
    EXPECT_EQ(draw.indexCount, 6u);
    EXPECT_EQ(draw.startIndex, 0u);
    EXPECT_EQ(draw.baseVertex, 0);
    EXPECT_EQ(draw.inputLayout, host_.id(layout_));
    EXPECT_EQ(draw.indexBuffer, host_.id(quadIndices_->GetBuffer()));
    EXPECT_EQ(draw.stages[d3dref::StageVertex].shader, host_.id(blur.shader->vertex.shader));
    EXPECT_EQ(draw.stages[d3dref::StagePixel].shader, host_.id(blur.shader->pixel.shader));
    ASSERT_FALSE(draw.stages[d3dref::StagePixel].shaderResources.empty());
    EXPECT_EQ(draw.stages[d3dref::StagePixel].shaderResources[0], host_.id(source.shaderResourceView()));
    ASSERT_EQ(draw.renderTargets.size(), 1u);
    EXPECT_EQ(draw.renderTargets[0], host_.id(target));
    // An id of 0 stands for no depth view, matching the null passed to OMSetRenderTargets above.
    EXPECT_EQ(draw.depthStencilView, 0u);
    ASSERT_FALSE(draw.viewports.empty());
    EXPECT_EQ(draw.viewports[0].Width, 160.0f);
    EXPECT_EQ(draw.viewports[0].Height, 90.0f);
    EXPECT_EQ(draw.viewports[0].MaxDepth, 1.0f);
}

// A null input means that slot 0 is left alone, not cleared. A caller can therefore bind its own
// inputs before Render and still have them in the draw.
TEST_F(FilterRenderTest, ANullInputLeavesSlot0AsTheCallerBoundIt) {
    Filter composite;
    composite.Create(64, 64, false, true, 0);
    Filter other;
    other.Create(32, 32, false, false, 0);
    composite.shader = Create("pp.vs", "re.fs");
    ASSERT_NE(composite.shader, nullptr);
    ID3D11ShaderResourceView* callers = other.shaderResourceView();
    host_.immediate()->PSSetShaderResources(0, 1, &callers);
    composite.Render(nullptr, constants_.get());
    const auto& resources = LastDraw().stages[d3dref::StagePixel].shaderResources;
    ASSERT_FALSE(resources.empty());
    EXPECT_EQ(resources[0], host_.id(callers));
}

TEST_F(FilterRenderTest, ConstantsFollowTheSizeTheDirectionAndTheCamera) {
    struct Case {
        unsigned width, height;
        int direction;
        bool camera;
        float stepX, stepY;
    };
    // Direction 0 steps vertically by one texel, so 160x90 gives (0, 1/90). Any other value tried
    // here steps horizontally: 1 gives (1/160, 0) and 7 gives (1/40, 0).
    const Case cases[] = {
        {160, 90, 0, false, 0.0f, 1.0f / 90.0f},
        {160, 90, 1, false, 1.0f / 160.0f, 0.0f},
        {40, 22, 7, false, 1.0f / 40.0f, 0.0f},
        {640, 360, 0, true, 0.0f, 1.0f / 360.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " direction " << c.direction << " camera " << c.camera);
        Filter filter;
        // The camera flag also serves as the on-screen argument, so the one case with a camera is
        // an on-screen filter and the others own a target.
        filter.Create(c.width, c.height, c.camera, false, c.direction);
        filter.shader = Create("pp.vs", "pp.fs");
        filter.focus = 12.5f;
        if (c.camera) filter.camera = &camera_;
        // Must come before Render: the marker is what distinguishes a constant that was skipped
        // from one that was written.
        Mark();
        filter.Render(nullptr, constants_.get());
        const std::vector<BYTE> bytes = PixelConstants(LastDraw());
        ASSERT_EQ(bytes.size(), 48u);
        EXPECT_EQ(FloatAt(bytes, 0), static_cast<float>(c.width));
        EXPECT_EQ(FloatAt(bytes, 1), static_cast<float>(c.height));
        EXPECT_EQ(FloatAt(bytes, 2), 1.0f / static_cast<float>(c.width));
        EXPECT_EQ(FloatAt(bytes, 3), 1.0f / static_cast<float>(c.height));
        EXPECT_EQ(FloatAt(bytes, 8), c.stepX);
        EXPECT_EQ(FloatAt(bytes, 9), c.stepY);
        if (c.camera) {
            EXPECT_EQ(FloatAt(bytes, 4), camera_.depthA);
            EXPECT_EQ(FloatAt(bytes, 5), camera_.depthB);
            EXPECT_EQ(FloatAt(bytes, 6), camera_.depthNear);
            EXPECT_EQ(FloatAt(bytes, 7), camera_.depthFar);
            EXPECT_EQ(FloatAt(bytes, 10), 55.0f);
            EXPECT_EQ(FloatAt(bytes, 11), 12.5f);
        } else {
            // Without a camera the depth values, field of view and focus distance are not written
            // at all. Index 11 keeps the marker even though filter.focus was set to 12.5.
            for (std::size_t i : {4u, 5u, 6u, 7u, 10u, 11u})
                EXPECT_EQ(FloatAt(bytes, i), -7.0f) << i;
        }
    }
}

// A 16-byte buffer has room for four floats, the size and its reciprocals, but even these must not
// be written: the constants go in whole or not at all. The draw itself still takes place, as the
// single record shows.
TEST_F(FilterRenderTest, ABufferTooSmallForTheConstantsIsNotWritten) {
    UVQ::UVQConstantBuffer small(16);
    ASSERT_EQ(small.commit(), QXC::BufferOk);
    // Takes register 3 over from the fixture's 48-byte buffer, so the recorded bytes come from the
    // small one; the size check of 16 below confirms it.
    small.bind(3);
    auto* marked = static_cast<float*>(small.map());
    for (int i = 0; i < 4; ++i)
        marked[i] = -7.0f;
    small.unmap();
    Filter filter;
    filter.Create(64, 64, false, false, 0);
    filter.shader = Create("pp.vs", "sub.fs");
    filter.Render(nullptr, &small);
    ASSERT_EQ(host_.inspection()->DrawRecords().size(), 1u);
    const std::vector<BYTE> bytes = PixelConstants(LastDraw());
    ASSERT_EQ(bytes.size(), 16u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(FloatAt(bytes, i), -7.0f) << i;
}

} // namespace
