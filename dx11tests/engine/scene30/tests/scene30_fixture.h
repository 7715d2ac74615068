/*
 * Builds what a scene test needs on a 640 x 360 reference device and exposes what the device
 * recorded. SetUp installs the global graphics context, buffer factories, data path and shader
 * directory, and TearDown undoes them after dropping the scene. A test calls MakeScene first, then
 * GiveShaders if its passes must draw, and reads the results through Draws and Id. The scene
 * refers to shaders by raw pointer; the ones compiled here belong to the fixture and so must
 * outlive the scene.
 */
#pragma once
// A 3.0 scene over the reference device: the compiled shaders as the read root, a per-process
// data folder for images, the scene's shared objects (samplers, constant buffers, the quad in
// the pools with its layout) made as the base's load makes them, and small shaders compiled
// here for the passes whose sources the shader library does not hold yet.

#include <gtest/gtest.h>

#include <d3dcompiler.h>
#include <d3dref/reference_device.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dx11tests/buffer_pool.h"
#include "dx11tests/d3d_state_stack.h"
#include "dx11tests/device_globals.h"
#include "dx11tests/shader.h"
#include "dx11tests/testing/reference_host.h"
#include "dx11tests/uvq_buffer.h"
#include "dx11tests/uvq_scene_30.h"
#include "qxc/file.h"
#include "qxc/testing/image_fixture_writers.h"

// The index counts floats, so index 7 reads bytes 28 to 31. It is not checked against the size,
// which the caller has to know. The copy avoids reading a float through a byte pointer.
inline float FloatAt(const std::vector<BYTE>& bytes, std::size_t index) {
    float value = 0.0f;
    std::memcpy(&value, bytes.data() + index * sizeof(float), sizeof(float));
    return value;
}

// Register r, component c of constant bytes.
inline float RegisterAt(const std::vector<BYTE>& bytes, int reg, int component) {
    // A register is four floats: register 126, component 2 is float 506, at byte 2024.
    return FloatAt(bytes, static_cast<std::size_t>(reg) * 4 + component);
}

class Scene30Fixture : public ::testing::Test {
protected:
    // The back buffer size matches the viewport MakeScene sets, and the tests expect 640 and 360
    // in the constants.
    explicit Scene30Fixture(D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_1) : host_(level, 640, 360) {}

    void SetUp() override {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(host_.isValid());
        ASSERT_NE(host_.inspection(), nullptr);
        // Both the context and the factories are global state, so they are in place before a scene
        // or a buffer is made.
        ORQ::SetGraphicsContext(&host_.context());
        UVQ::InstallBufferFactories();
        // The process id and the test name keep tests running in parallel from sharing, or
        // deleting, one another's folder.
        dataDir_ =
            std::filesystem::temp_directory_path() / ("dx11_scene30_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dataDir_);
        QXC::File::ClearDataPaths();
        // Shaders are read from the working directory; a data path is relative to it.
        QXC::File::SetWorkingDirectory(DX11_SHADER_DATA);
        QXC::File::AddDataPath(std::filesystem::relative(dataDir_, DX11_SHADER_DATA).string());
        Shader::SetShaderDirectory("es3");
        baseline_ = host_.inspection()->LiveObjectCount();
    }
    // The order matters: the scene goes first because it points at the shaders in ownShaders_,
    // then the shaders, then the device state. The host is a member and is destroyed after this
    // returns, so the device is still there for these releases.
    void TearDown() override {
        scene_.reset();
        ownShaders_.clear();
        ORQ::ReleaseDeviceState();
        D3DStateStack::Install(nullptr);
        QXC::File::ClearDataPaths();
        Shader::SetShaderDirectory("");
        // With an error code the removal does not throw, so a folder that cannot be deleted does
        // not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(dataDir_, ignored);
    }

    // Writes an RGB image of one grey, three bytes a pixel: 2 x 2 gives 12 bytes of 0x40. The path
    // is relative to the data folder and may name subfolders, which are made first.
    void WritePng(const std::string& relative, std::uint32_t width = 2, std::uint32_t height = 2) {
        QXC::Testing::PngFixture png;
        png.width = width;
        png.height = height;
        png.rows.assign(static_cast<std::size_t>(width) * height * 3u, 0x40);
        const std::filesystem::path path = dataDir_ / relative;
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the scene loads it.
        std::ofstream(path, std::ios::binary) << QXC::Testing::MakePng(png);
    }

    // A scene of 640 x 360 with the free camera active and what the base's load would leave.
    UVQ_Scene_30& MakeScene() {
        // The new scene is built before the assignment destroys the old one, and references to the
        // old one then dangle. A test that makes several scenes in a row resets scene_ in between.
        scene_ = std::make_unique<UVQ_Scene_30>();
        UVQ_Scene_30& scene = *scene_;
        scene.viewportWidth = 640;
        scene.viewportHeight = 360;
        scene.activeCamera = scene.freeCamera;
        // Near 0.5, far 500 and the eye at z 10 reappear as expected numbers in the tests'
        // constants.
        scene.activeCamera->Perspective(60.0f, 640, 360, 0.5f, 500.0f);
        scene.activeCamera->LookAt({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
        scene.activeCamera->Update();
        scene.perDrawConstants = Constants(UVQ_Scene::kPerDrawConstantBytes);
        scene.particleBatchConstants = Constants(UVQ_Scene::kParticleBatchConstantBytes);
        scene.velocityConstants = Constants(UVQ_Scene::kVelocityConstantBytes);
        // Sampler 0 wraps and the others clamp; sampler 3 compares with less-or-equal, for shadow
        // maps.
        for (int i = 0; i < UVQ_Scene::kSamplerCount; ++i) {
            D3D11_SAMPLER_DESC desc{};
            desc.Filter = i == 3 ? D3D11_FILTER_COMPARISON_MIN_MAG_MIP_LINEAR : D3D11_FILTER_MIN_MAG_MIP_LINEAR;
            desc.AddressU = desc.AddressV = desc.AddressW =
                i == 0 ? D3D11_TEXTURE_ADDRESS_WRAP : D3D11_TEXTURE_ADDRESS_CLAMP;
            desc.ComparisonFunc = i == 3 ? D3D11_COMPARISON_LESS_EQUAL : D3D11_COMPARISON_NEVER;
            desc.MaxLOD = D3D11_FLOAT32_MAX;
            EXPECT_EQ(host_.device()->CreateSamplerState(&desc, &scene.samplers[i]), S_OK);
        }
        // The corners span clip space from -1 to 1 at z 0. The indices make two triangles, 0 1 2
        // and 2 3 0, with 12 bytes a vertex and 2 an index.
        const float corners[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
        const std::uint16_t indices[] = {0, 1, 2, 2, 3, 0};
        std::uint32_t offset = 0;
        VboPool::Instance()->AddData(sizeof(corners), corners, scene.quadVertexEntry, offset, 12);
        IndexBufferPool::Instance()->AddData(sizeof(indices), indices, scene.quadIndexEntry, offset, 2);
        const ShaderDefines defines{"SV_30"};
        // The pair is loaded for its vertex byte code, because Direct3D checks an input layout
        // against a vertex shader's signature. If loading fails, the test fails and the layout
        // stays null.
        const Shader* quad = Shader::CreateShader("pp.vs", "texture_copy.fs", &defines);
        EXPECT_NE(quad, nullptr);
        if (quad) {
            const D3D11_INPUT_ELEMENT_DESC position{
                "POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0};
            const std::vector<unsigned char>& code = quad->vertex.byteCode;
            EXPECT_EQ(host_.device()->CreateInputLayout(&position, 1, code.data(), code.size(), &scene.quadInputLayout),
                      S_OK);
        }
        return scene;
    }

    // The scene shader pairs the frame binds: the post-processing ones from the shader library,
    // the others compiled here.
    void GiveShaders(UVQ_Scene_30& scene) {
        const ShaderDefines defines{"SV_30"};
        scene.shaders.re = Shader::CreateShader("pp.vs", "re.fs", &defines);
        scene.shaders.subtraction = Shader::CreateShader("pp.vs", "sub.fs", &defines);
        scene.shaders.colorBlur = Shader::CreateShader("color_blur.vs", "color_blur.fs", &defines);
        scene.shaders.postProcessing = Shader::CreateShader("pp.vs", "pp.fs", &defines);
        // A failure returns from this function alone; the calling test goes on, with the compiled
        // pairs below unset.
        ASSERT_TRUE(scene.shaders.re && scene.shaders.subtraction && scene.shaders.colorBlur &&
                    scene.shaders.postProcessing);
        scene.shaders.occlusionQuery = Compiled("oc");
        scene.shaders.pointLight = Compiled("point");
        scene.shaders.spotLight = Compiled("spot");
        scene.shaders.shadowDecal = Compiled("decal");
        scene.shaders.fog = Compiled("fog");
    }

    // A pair that reads the per-draw constants at b0; `tag` makes each pair's code distinct.
    Shader* Compiled(const std::string& tag) {
        // The 142 registers run from 0 to 141, the highest one the tests read.
        const std::string vs = "cbuffer PerDraw : register(b0) { float4 c[142]; };\n"
                               "float4 main(float3 p : POSITION, uint id : SV_VertexID) : SV_Position {\n"
                               "  return float4(p, 1) * c[0] + c[126] + float(id) * 0.0; } // " +
                               tag + "\n";
        const std::string ps = "cbuffer PerDraw : register(b0) { float4 c[142]; };\n"
                               "float4 main(float4 p : SV_Position) : SV_Target { return c[132]; } // " +
                               tag + "\n";
        auto shader = std::make_unique<Shader>();
        const std::vector<unsigned char> vertexCode = Compile(vs, "vs_5_0");
        const std::vector<unsigned char> pixelCode = Compile(ps, "ps_5_0");
        EXPECT_EQ(
            host_.device()->CreateVertexShader(vertexCode.data(), vertexCode.size(), nullptr, &shader->vertex.shader),
            S_OK);
        EXPECT_EQ(host_.device()->CreatePixelShader(pixelCode.data(), pixelCode.size(), nullptr, &shader->pixel.shader),
                  S_OK);
        // Kept because an input layout is created from the vertex byte code, not from the shader
        // object.
        shader->vertex.byteCode = vertexCode;
        shader->vertex.name = tag + ".vs";
        shader->pixel.name = tag + ".fs";
        // The fixture owns the pair. The returned pointer stays valid while the vector grows,
        // since the vector moves the owners and not the shaders.
        ownShaders_.push_back(std::move(shader));
        return ownShaders_.back().get();
    }

    // Whatever the compiler reports fails the test, a warning included, as warnings arrive in the
    // same blob. Failed compilation gives an empty vector, which the caller's shader creation then
    // reports too.
    static std::vector<unsigned char> Compile(const std::string& source, const char* profile) {
        ID3DBlob* code = nullptr;
        ID3DBlob* errors = nullptr;
        const HRESULT result = D3DCompile(source.data(), source.size(), "scene30", nullptr, nullptr, "main", profile, 0,
                                          0, &code, &errors);
        if (errors) {
            ADD_FAILURE() << static_cast<const char*>(errors->GetBufferPointer());
            errors->Release();
        }
        if (FAILED(result) || !code) return {};
        const auto* begin = static_cast<const unsigned char*>(code->GetBufferPointer());
        std::vector<unsigned char> bytes(begin, begin + code->GetBufferSize());
        code->Release();
        return bytes;
    }

    static std::unique_ptr<QXC::ConstantBuffer> Constants(std::uint32_t bytes) {
        auto buffer = std::make_unique<UVQ::UVQConstantBuffer>(bytes);
        EXPECT_EQ(buffer->commit(), QXC::BufferOk);
        return buffer;
    }

    // A reference to the device's own list: pointers into it go stale when the records are cleared
    // or more draws are made.
    const std::vector<d3dref::DrawRecord>& Draws() { return host_.inspection()->DrawRecords(); }
    UINT64 Id(ID3D11DeviceChild* object) { return host_.id(object); }
    // The buffer must be a non-null UVQVertexBuffer, as the cast result is used unchecked.
    UINT64 Id(QXC::VertexBuffer* buffer) { return host_.id(dynamic_cast<UVQ::UVQVertexBuffer*>(buffer)->GetBuffer()); }
    UINT64 Id(QXC::IndexBuffer* buffer) { return host_.id(dynamic_cast<UVQ::UVQIndexBuffer*>(buffer)->GetBuffer()); }
    UINT Live() { return host_.inspection()->LiveObjectCount(); }

    // Declared first and so destroyed last, after the members that hold device objects.
    dx11testing::ReferenceHost host_;
    std::filesystem::path dataDir_;
    std::unique_ptr<UVQ_Scene_30> scene_;
    std::vector<std::unique_ptr<Shader>> ownShaders_;
    UINT baseline_ = 0;
};
