/*
 * Gives each test its own reference device, since the host is a fixture member and gtest makes a
 * new fixture object per test. SetUp publishes the host's context through the globals once the
 * host proves usable, and TearDown withdraws it while the host is still alive. The readers return
 * copies and drop the references they take, so live counts stay undisturbed.
 */
#pragma once
// A reference-device host made the library's context through the device globals, and readers of
// what the device holds.

#include <gtest/gtest.h>

#include <vector>

#include "dx11tests/d3d_state_stack.h"
#include "dx11tests/device_globals.h"
#include "dx11tests/testing/reference_host.h"

class TextureFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host_.isValid());
        ASSERT_NE(host_.inspection(), nullptr);
        ORQ::SetGraphicsContext(&host_.context());
    }
    void TearDown() override {
        ORQ::ReleaseDeviceState();
        D3DStateStack::Install(nullptr);
    }

    UINT live(const char* kind) { return host_.live(kind); }
    std::vector<BYTE> bytesOf(ID3D11View* view, UINT subresource = 0) {
        ID3D11Resource* resource = nullptr;
        view->GetResource(&resource);
        std::vector<BYTE> bytes = host_.inspection()->ResourceBytes(resource, subresource);
        resource->Release();
        return bytes;
    }
    // The description of the 2D texture behind the view.
    D3D11_TEXTURE2D_DESC descOf(ID3D11View* view) {
        ID3D11Resource* resource = nullptr;
        view->GetResource(&resource);
        D3D11_TEXTURE2D_DESC desc{};
        // Unchecked cast: the view must be on a 2D texture.
        static_cast<ID3D11Texture2D*>(resource)->GetDesc(&desc);
        resource->Release();
        return desc;
    }
    D3D11_VIEWPORT boundViewport() {
        UINT count = 1;
        D3D11_VIEWPORT viewport{};
        host_.immediate()->RSGetViewports(&count, &viewport);
        return viewport;
    }

    dx11testing::ReferenceHost host_;
};
