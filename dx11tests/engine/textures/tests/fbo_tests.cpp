// Off-screen render targets on the reference device: the views each init makes, the fall-back to
// the current target and the back buffer, clears and discards, resolving, and the screenshot.

#include <d3dref/reference_device.h>

#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "dx11tests/device_access.h"
#include "dx11tests/fbo.h"
#include "dx11tests/testing/substitute_context.h"
#include "qxc/image.h"
#include "texture_fixture.h"

namespace {

// Each test builds its targets as locals and reads results back two ways: through the pipeline
// bindings of the immediate context, with boundTarget and boundViewport, and through the raw bytes
// of a view's resource, with bytesOf. The current target is static state shared by the tests.
class FBOTest : public TextureFixture {
protected:
    void TearDown() override {
        // The base teardown releases the device state, so the static pointer to the current target
        // is cleared first and cannot carry over into the next test.
        ORQ::FBO::SetCurrent(nullptr);
        TextureFixture::TearDown();
    }
    // OMGetRenderTargets adds a reference to each view it returns. Both are released at once, so
    // callers get borrowed pointers, good for comparing while the target or the binding still
    // holds the view. Null means that nothing is bound in that place.
    ID3D11RenderTargetView* boundTarget(ID3D11DepthStencilView** depth = nullptr) {
        ID3D11RenderTargetView* target = nullptr;
        ID3D11DepthStencilView* boundDepth = nullptr;
        host_.immediate()->OMGetRenderTargets(1, &target, &boundDepth);
        if (target) target->Release();
        if (boundDepth) boundDepth->Release();
        if (depth) *depth = boundDepth;
        return target;
    }
};

// The numbers are tied to formats by the first test: this colour mode gives R8G8B8A8_UNORM and the
// depth mode below gives D24_UNORM_S8_UINT.
constexpr auto kColor = static_cast<ORQ::FBO_COLORMODE>(2);
constexpr auto kDepth = static_cast<ORQ::FBO_DEPTHMODE>(1);

TEST_F(FBOTest, SingleSampledTargetWithAndWithoutDepth) {
    ORQ::FBO plain;
    ASSERT_TRUE(plain.init(64, 32, kColor, ORQ::FBO_DEPTH_NONE, 1));
    ASSERT_NE(plain.GetColorView(), nullptr);
    EXPECT_EQ(plain.GetDepthView(), nullptr);
    EXPECT_FALSE(plain.IsMultisampled());
    const D3D11_TEXTURE2D_DESC colour = descOf(plain.GetColorView());
    EXPECT_EQ(colour.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    // With one sample the same texture is drawn to and sampled, so it needs both bind flags. The
    // multisampled target below has the render target flag alone.
    EXPECT_EQ(colour.BindFlags, UINT{D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET});
    EXPECT_EQ(plain.GetViewport().Width, 64.0f);
    EXPECT_EQ(plain.GetViewport().MaxDepth, 1.0f);
    // The texture view is on the colour texture itself.
    ORQ::FBO::clear(&plain, 0.0f, 1.0f, 0.0f, 1.0f);
    // Read through the texture view rather than the colour view. The green clear of 0, 1, 0 must
    // appear as bytes 0 and 255 with no copy in between.
    const std::vector<BYTE> sampled = bytesOf(plain.GetTexture());
    EXPECT_EQ(sampled[0], 0);
    EXPECT_EQ(sampled[1], 255);

    ORQ::FBO deep;
    ASSERT_TRUE(deep.init(64, 32, kColor, kDepth, 1));
    ASSERT_NE(deep.GetDepthView(), nullptr);
    EXPECT_EQ(descOf(deep.GetDepthView()).Format, DXGI_FORMAT_D24_UNORM_S8_UINT);
    D3D11_DEPTH_STENCIL_VIEW_DESC depthDesc{};
    deep.GetDepthView()->GetDesc(&depthDesc);
    EXPECT_EQ(depthDesc.ViewDimension, D3D11_DSV_DIMENSION_TEXTURE2D);

    // Initialising again replaces the views and releases the old ones.
    const UINT views = live("RenderTargetView");
    ASSERT_TRUE(deep.init(16, 16, kColor, kDepth, 1));
    EXPECT_EQ(live("RenderTargetView"), views);
    EXPECT_EQ(deep.GetViewport().Width, 16.0f);
}

TEST_F(FBOTest, MultisampledTargetResolvesIntoItsTextureView) {
    ORQ::FBO target;
    ASSERT_TRUE(target.init(8, 8, kColor, kDepth, 4));
    EXPECT_TRUE(target.IsMultisampled());
    const D3D11_TEXTURE2D_DESC colour = descOf(target.GetColorView());
    EXPECT_EQ(colour.SampleDesc.Count, 4u);
    // A multisampled colour texture is never sampled directly here, so it lacks the shader
    // resource flag. GetTexture returns a view of a second texture with one sample.
    EXPECT_EQ(colour.BindFlags, UINT{D3D11_BIND_RENDER_TARGET});
    D3D11_RENDER_TARGET_VIEW_DESC targetDesc{};
    target.GetColorView()->GetDesc(&targetDesc);
    EXPECT_EQ(targetDesc.ViewDimension, D3D11_RTV_DIMENSION_TEXTURE2DMS);
    EXPECT_EQ(descOf(target.GetDepthView()).SampleDesc.Count, 4u);

    ORQ::FBO::clear(&target, 1.0f, 0.0f, 0.0f, 1.0f);
    // The clear went to the four-sample texture. By the time GetTexture has returned, the resolved
    // texture must hold that colour, which the bytes below confirm.
    ID3D11ShaderResourceView* view = target.GetTexture();
    const D3D11_TEXTURE2D_DESC resolved = descOf(view);
    EXPECT_EQ(resolved.SampleDesc.Count, 1u);
    EXPECT_EQ(resolved.BindFlags, UINT{D3D11_BIND_SHADER_RESOURCE});
    const std::vector<BYTE> bytes = bytesOf(view);
    // One sample of four bytes for each of 8 x 8 pixels is 256 bytes. Four samples per pixel would
    // have needed 1024.
    ASSERT_EQ(bytes.size(), 8u * 8u * 4u);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 0);

    // A sample count without quality levels: false, the resolve target replaced, the rest kept.
    ID3D11RenderTargetView* kept = target.GetColorView();
    // A false result does not leave the object untouched: init has already replaced the resolve
    // target when the count of 3 is refused. Texture views fetched before a failed init must
    // therefore be fetched again, while the colour view stays as it was.
    EXPECT_FALSE(target.init(8, 8, kColor, kDepth, 3));
    EXPECT_EQ(target.GetColorView(), kept);
    EXPECT_NE(target.GetTexture(), view);
}

TEST_F(FBOTest, DepthOnlyTargetSamplesAsFloat) {
    ORQ::FBO shadow;
    ASSERT_TRUE(shadow.initDepthOnly(32, 32));
    EXPECT_EQ(shadow.GetColorView(), nullptr);
    const D3D11_TEXTURE2D_DESC desc = descOf(shadow.GetDepthView());
    // The storage is typeless because two views read it differently: D32_FLOAT for depth writes
    // and R32_FLOAT for sampling. Direct3D 11 does not allow both views on a texture with a fully
    // typed depth format.
    EXPECT_EQ(desc.Format, DXGI_FORMAT_R32_TYPELESS);
    EXPECT_EQ(desc.BindFlags, UINT{D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_SHADER_RESOURCE});
    D3D11_DEPTH_STENCIL_VIEW_DESC depthDesc{};
    shadow.GetDepthView()->GetDesc(&depthDesc);
    EXPECT_EQ(depthDesc.Format, DXGI_FORMAT_D32_FLOAT);
    D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc{};
    shadow.GetTexture()->GetDesc(&viewDesc);
    EXPECT_EQ(viewDesc.Format, DXGI_FORMAT_R32_FLOAT);

    // Bound without a colour view; clearing writes depth 1.0; discarding depth does nothing.
    ORQ::FBO::bind(&shadow);
    ID3D11DepthStencilView* depth = nullptr;
    EXPECT_EQ(boundTarget(&depth), nullptr);
    EXPECT_EQ(depth, shadow.GetDepthView());
    // The four zeros are the colour, which has nowhere to go in this target. The depth value is
    // not an argument, so the 1.0 read back below comes from clear itself.
    ORQ::FBO::clear(&shadow, 0.0f, 0.0f, 0.0f, 0.0f);
    // Placed between the clear and the read so that a real discard would show: on this device
    // discarded contents are overwritten with kDiscardMarker, and the value would no longer be
    // 1.0.
    ORQ::FBO::discardDepth(&shadow);
    const std::vector<BYTE> bytes = bytesOf(shadow.GetDepthView());
    float value = 0.0f;
    // Copied instead of cast, since a byte buffer may not be read through a float pointer under
    // the aliasing rules.
    std::memcpy(&value, bytes.data(), sizeof(value));
    EXPECT_EQ(value, 1.0f);
}

TEST_F(FBOTest, NullFallsBackToTheCurrentTargetThenTheBackBuffer) {
    // An odd rectangle is set first, so that the 640 x 360 found afterwards must come from the
    // bind and not from an earlier state. The temporary array lives until the end of the full
    // expression, long enough for the call.
    D3DStateStack::Instance()->SetViewportRect(std::array<float, 4>{1, 2, 3, 4}.data());
    ORQ::FBO::bind(nullptr);
    EXPECT_EQ(boundTarget(), host_.context().renderTargetView());
    EXPECT_EQ(boundViewport().Width, 640.0f);
    EXPECT_EQ(boundViewport().Height, 360.0f);

    ORQ::FBO target;
    ASSERT_TRUE(target.init(64, 32, kColor, kDepth, 1));
    // The target's own depth range of 0 to 0.5 is made to differ from the 0.25 to 0.75 given to
    // the state stack next, so the checks below can tell which one is used.
    target.SetViewport(4, 2, 32, 16, 0.0f, 0.5f);
    D3DStateStack::Instance()->SetDepthRange(0.25f, 0.75f);
    ORQ::FBO::SetCurrent(&target);
    ORQ::FBO::bind(nullptr);
    ID3D11DepthStencilView* depth = nullptr;
    EXPECT_EQ(boundTarget(&depth), target.GetColorView());
    EXPECT_EQ(depth, target.GetDepthView());
    const D3D11_VIEWPORT viewport = boundViewport();
    EXPECT_EQ(viewport.TopLeftX, 4.0f);
    EXPECT_EQ(viewport.TopLeftY, 2.0f);
    EXPECT_EQ(viewport.Width, 32.0f);
    EXPECT_EQ(viewport.Height, 16.0f);
    // The rectangle comes from the target but the depth range from the state stack: 0.25 and 0.75
    // win over the target's 0 and 0.5.
    EXPECT_EQ(viewport.MinDepth, 0.25f);
    EXPECT_EQ(viewport.MaxDepth, 0.75f);
    EXPECT_EQ(ORQ::FBO::GetCurrent(), &target);

    // Clear through null reaches the current target, not the back buffer.
    ORQ::FBO::clear(nullptr, 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(bytesOf(target.GetColorView())[2], 255);
    EXPECT_NE(bytesOf(host_.context().renderTargetView())[2], 255);

    // A target that is destroyed stops being the current one.
    {
        // Its destructor runs at the closing brace and resets the current target to null. The
        // earlier current target is not brought back, although it is still alive.
        ORQ::FBO shortLived;
        ORQ::FBO::SetCurrent(&shortLived);
    }
    EXPECT_EQ(ORQ::FBO::GetCurrent(), nullptr);
}

TEST_F(FBOTest, ClearAndDiscardsWithoutDepth) {
    ORQ::FBO plain;
    ASSERT_TRUE(plain.init(8, 8, kColor, ORQ::FBO_DEPTH_NONE, 1));
    // Blending is switched on beforehand so that the check below proves something: after the
    // clear, the state bound on the device must have it off.
    D3DStateStack::Instance()->SetBlendEnable(true);
    ORQ::FBO::clear(&plain, 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(bytesOf(plain.GetColorView())[2], 255);
    ID3D11BlendState* blend = nullptr;
    float factor[4];
    UINT mask = 0;
    host_.immediate()->OMGetBlendState(&blend, factor, &mask);
    ASSERT_NE(blend, nullptr);
    D3D11_BLEND_DESC blendDesc{};
    blend->GetDesc(&blendDesc);
    // GetDesc has copied the description, so the reference added by OMGetBlendState can be dropped
    // before the copy is checked.
    blend->Release();
    EXPECT_FALSE(blendDesc.RenderTarget[0].BlendEnable);

    ORQ::FBO::discardColor(&plain);
    EXPECT_EQ(bytesOf(plain.GetColorView())[0], d3dref::kDiscardMarker);

    ORQ::FBO full;
    ASSERT_TRUE(full.init(8, 8, kColor, kDepth, 1));
    ORQ::FBO::clear(&full, 0.0f, 0.0f, 0.0f, 1.0f);
    ORQ::FBO::discardDepth(&full);
    EXPECT_EQ(bytesOf(full.GetDepthView())[0], d3dref::kDiscardMarker);
    ORQ::FBO::discardColor(&full);
    EXPECT_EQ(bytesOf(full.GetColorView())[0], d3dref::kDiscardMarker);
    // The depth bytes held the marker after discardDepth and no longer do after discardColor. On a
    // target with depth, discardColor therefore also rewrites the depth contents, and the order of
    // these two calls matters to callers.
    EXPECT_NE(bytesOf(full.GetDepthView())[0], d3dref::kDiscardMarker);
}

TEST_F(FBOTest, ScreenshotReadsTheCurrentTargetAsRGBA) {
    ORQ::FBO target;
    ASSERT_TRUE(target.init(3, 2, kColor, ORQ::FBO_DEPTH_NONE, 1));
    ORQ::FBO::clear(&target, 1.0f, 0.0f, 0.0f, 1.0f);
    ORQ::FBO::SetCurrent(&target);
    QXC::Image image;
    ASSERT_EQ(ORQ::FBO::GetScreenshotImage(image), ORQ::FBO::kScreenshotDone);
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(image.format, QXC::FORMAT_RGBA8888);
    // 3 x 2 pixels of 4 bytes make 24, so the rows are packed. A mapped texture can have a wider
    // row pitch, which must not end up in the image.
    ASSERT_EQ(image.dataSize, 24u);
    for (int pixel = 0; pixel < 6; ++pixel) {
        EXPECT_EQ(image.data[pixel * 4 + 0], 255);
        EXPECT_EQ(image.data[pixel * 4 + 2], 0);
    }

    // Multisampled: the staging copy cannot be made.
    ORQ::FBO multisampled;
    ASSERT_TRUE(multisampled.init(4, 4, kColor, ORQ::FBO_DEPTH_NONE, 4));
    ORQ::FBO::SetCurrent(&multisampled);
    try {
        ORQ::FBO::GetScreenshotImage(image);
        // FAIL records the failure and returns from the test without throwing, so the handler
        // below sees just what GetScreenshotImage throws.
        FAIL() << "no exception";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(),
                     "Unexpected error code at: unsigned int __cdecl ORQ::FBO::GetScreenshotImage(class QXC::Image &)");
    }
}

TEST_F(FBOTest, ScreenshotOfABGRABackBufferSwapsRedAndBlue) {
    struct Case {
        DXGI_FORMAT format;
        unsigned result;
    };
    const Case cases[] = {
        {DXGI_FORMAT_B8G8R8A8_UNORM, ORQ::FBO::kScreenshotDone},
        {DXGI_FORMAT_R16G16B16A16_FLOAT, ORQ::FBO::kScreenshotUnsupportedFormat},
    };
    for (const Case& c : cases) {
        const D3D11_TEXTURE2D_DESC desc{2, 1, 1, 1, c.format, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_RENDER_TARGET, 0, 0};
        ID3D11Texture2D* texture = nullptr;
        ASSERT_EQ(host_.device()->CreateTexture2D(&desc, nullptr, &texture), S_OK);
        ID3D11RenderTargetView* view = nullptr;
        ASSERT_EQ(host_.device()->CreateRenderTargetView(texture, nullptr, &view), S_OK);
        // The view holds its own reference to the texture, so the local one can go now and
        // releasing the view later frees both.
        texture->Release();
        // With no current target set, the screenshot reads the render target of the stored
        // context. This wrapper puts the test's view in that place while the host keeps its own
        // back buffer.
        dx11testing::SubstituteContext other(host_.context(), nullptr, view);
        ORQ::StoreGraphicsContext(&other);
        // Each colour channel has its own value, so a wrong order cannot go unnoticed. The 0.5
        // becomes 0.5 x 255 = 127.5, rounded to 128.
        const float colour[4] = {1.0f, 0.5f, 0.0f, 1.0f};
        host_.immediate()->ClearRenderTargetView(view, colour);
        QXC::Image image;
        EXPECT_EQ(ORQ::FBO::GetScreenshotImage(image), c.result);
        if (c.result == ORQ::FBO::kScreenshotDone) {
            // Memory holds B, G, R, A; the image R, G, B, A.
            EXPECT_EQ(bytesOf(view)[0], 0);
            ASSERT_EQ(image.dataSize, 8u);
            EXPECT_EQ(image.data[0], 255);
            EXPECT_EQ(image.data[1], 128);
            EXPECT_EQ(image.data[2], 0);
            EXPECT_EQ(image.data[3], 255);
        } else {
            EXPECT_EQ(image.data, nullptr);
        }
        // The wrapper dies at the end of this pass, so the host's context is stored again before
        // that, and before the view it was given is released.
        ORQ::StoreGraphicsContext(&host_.context());
        view->Release();
    }
}

TEST_F(FBOTest, RefusedTargetsThrowTheInitSignatures) {
    ORQ::FBO target;
    try {
        // A zero width makes the texture creation fail, which is thrown as an exception. The
        // unsupported sample count above was reported by returning false, so callers have to
        // expect both.
        target.init(0, 8, kColor, kDepth, 1);
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Unexpected error code at: bool __cdecl ORQ::FBO::init(unsigned int,unsigned "
                                   "int,enum ORQ::FBO_COLORMODE,enum ORQ::FBO_DEPTHMODE,int)");
    }
    try {
        target.initDepthOnly(0, 8);
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Unexpected error code at: bool __cdecl ORQ::FBO::initDepthOnly(unsigned int,unsigned int)");
    }
    EXPECT_EQ(target.GetColorView(), nullptr);
    EXPECT_EQ(target.GetTexture(), nullptr);
}

} // namespace
