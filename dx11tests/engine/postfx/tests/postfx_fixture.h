#pragma once
// The shader library's fixture with the post-processing shaders, and the scene's quad bound.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "dx11tests/d3d_state_stack.h"
#include "dx11tests/device_globals.h"
#include "dx11tests/shader.h"
#include "dx11tests/uvq_buffer.h"
#include "dx11tests/testing/shader_library_fixture.h"
#include "qxc/file.h"

class PostFxFixture : public dx11testing::ShaderLibraryFixture {
protected:
    // A pair of the post-processing shaders with the 3.0 define.
    static Shader* Create(const char* vertex, const char* pixel) {
        const ShaderDefines defines{"SV_30"};
        return Shader::CreateShader(vertex, pixel, &defines);
    }
};

// The fixture with the scene's quad, its input layout and the triangle list bound.
class QuadFixture : public PostFxFixture {
protected:
    void SetUp() override {
        PostFxFixture::SetUp();
        BindQuad();
    }
    void TearDown() override {
        if (layout_) layout_->Release();
        quadIndices_.reset();
        quadVertices_.reset();
        PostFxFixture::TearDown();
    }

    // The scene's full-screen quad as the frame binds it before each step, with its one-element
    // layout made against pp.vs.
    void BindQuad() {
        const float corners[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
        const std::uint16_t indices[] = {0, 1, 2, 2, 3, 0};
        quadVertices_ = std::make_unique<UVQ::UVQVertexBuffer>(corners, 12, 4, false, false, false);
        quadIndices_ = std::make_unique<UVQ::UVQIndexBuffer>(indices, 6, false, false);
        ASSERT_EQ(quadVertices_->commit(), QXC::BufferOk);
        ASSERT_EQ(quadIndices_->commit(), QXC::BufferOk);
        quadVertices_->bind(0);
        quadIndices_->bind();
        const Shader* quadShader = Create("pp.vs", "texture_copy.fs");
        ASSERT_NE(quadShader, nullptr);
        const D3D11_INPUT_ELEMENT_DESC position{
            "POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0};
        const std::vector<unsigned char>& code = quadShader->vertex.byteCode;
        ASSERT_EQ(host_.device()->CreateInputLayout(&position, 1, code.data(), code.size(), &layout_), S_OK);
        host_.immediate()->IASetInputLayout(layout_);
        host_.immediate()->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    }

    std::unique_ptr<UVQ::UVQVertexBuffer> quadVertices_;
    std::unique_ptr<UVQ::UVQIndexBuffer> quadIndices_;
    ID3D11InputLayout* layout_ = nullptr;
};

// The quad fixture with the filters' 48-byte constant buffer bound at register 3.
class FilterConstantsFixture : public QuadFixture {
protected:
    void SetUp() override {
        QuadFixture::SetUp();
        constants_ = std::make_unique<UVQ::UVQConstantBuffer>(48);
        ASSERT_EQ(constants_->commit(), QXC::BufferOk);
        constants_->bind(3);
    }
    void TearDown() override {
        constants_.reset();
        QuadFixture::TearDown();
    }

    std::unique_ptr<UVQ::UVQConstantBuffer> constants_;
};
