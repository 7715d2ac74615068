/*
 * Gives each test a fresh scene, plus builders for what it draws. A test makes geometry, materials
 * and meshes with the New functions, lets the scene draw, then compares the recorded draws through
 * Reg and the Expect helpers. The New functions return raw pointers to objects the fixture owns
 * until TearDown, so tests must not delete them. The builders need the device that SetUp installs.
 */
#pragma once
// A 2.7 scene on the reference device with hand-made materials, geometries and meshes for the
// mesh-drawing and frame tests: its three constant buffers made through the buffer factory and
// bound to slots 0 to 2, a camera, and helpers that read the registers a draw saw.

#include <gtest/gtest.h>

#include <d3dcompiler.h>
#include <d3dref/reference_device.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <dx11tests/buffer_pool.h>
#include <dx11tests/d3d_state_stack.h>
#include <dx11tests/device_globals.h>
#include <dx11tests/shader.h>
#include <dx11tests/testing/reference_host.h>
#include <dx11tests/uvq_buffer.h>
#include <dx11tests/uvq_scene_27.h>
#include <qxc/camera.h>
#include <qxc/material.h>
#include <qxc/mesh.h>

namespace meshdrawing {

// Counts the binds: the mesh drawing hands every material it binds the time first.
class CountingMaterial : public UVQ::Material {
public:
    using UVQ::Material::Material;
    void UpdateVideo(float seconds) override {
        ++binds;
        lastTime = seconds;
        UVQ::Material::UpdateVideo(seconds);
    }
    int binds = 0;
    // The start value of -1 tells a material that was never bound from one bound at time 0.
    float lastTime = -1.0f;
};

using Register = std::array<float, 4>;

// Compiles the entry point main and returns an empty vector on failure. Any compiler message
// counts as a test failure, warnings included, since they arrive in the same blob.
inline std::vector<unsigned char> Compile(const std::string& source, const char* target) {
    ID3DBlob* code = nullptr;
    ID3DBlob* errors = nullptr;
    const HRESULT result =
        D3DCompile(source.data(), source.size(), "draw.hlsl", nullptr, nullptr, "main", target, 0, 0, &code, &errors);
    if (errors) {
        ADD_FAILURE() << static_cast<const char*>(errors->GetBufferPointer());
        errors->Release();
    }
    if (FAILED(result) || !code) return {};
    const auto* begin = static_cast<const unsigned char*>(code->GetBufferPointer());
    // The bytes are copied out because the blob's memory goes with its Release.
    std::vector<unsigned char> bytes(begin, begin + code->GetBufferSize());
    code->Release();
    return bytes;
}

class MeshDrawingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // If this fails, the rest of SetUp and the test body are skipped but TearDown still runs,
        // so TearDown has to cope with a null scene.
        ASSERT_TRUE(host_.isValid());
        // Comes first because the buffers, shaders and pool uploads that follow all need the
        // device.
        ORQ::SetGraphicsContext(&host_.context());
        UVQ::InstallBufferFactories();
        scene_ = std::make_unique<UVQ_Scene_27>();
        scene_->sceneVersion = 2;
        scene_->perDrawConstants = MakeConstants(UVQ_Scene::kPerDrawConstantBytes);
        scene_->particleBatchConstants = MakeConstants(UVQ_Scene::kParticleBatchConstantBytes);
        scene_->velocityConstants = MakeConstants(UVQ_Scene::kVelocityConstantBytes);
        scene_->perDrawConstants->bind(0);
        scene_->particleBatchConstants->bind(1);
        scene_->velocityConstants->bind(2);

        camera().Perspective(60.0f, 640, 360, 0.5f, 200.0f);
        // The eye lies off every axis, so the view matrix is not symmetric and a transposed matrix
        // can be told from a stored one.
        camera().LookAt({3.0f, 2.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
        camera().Update();

        plainShader_ = MakeShader("float3 p : POSITION;", "float4(i.p, 1)");
        // The different w gives the depth-only pair its own byte code.
        depthShader_ = MakeShader("float3 p : POSITION;", "float4(i.p, 2)");
        host_.immediate()->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        // Drops whatever the setup recorded, so index 0 of draws() is the test's own first draw.
        host_.inspection()->ClearDrawRecords();
    }
    // The order follows the pointers: the scene goes before the meshes it may refer to, meshes
    // before their geometries and materials, and geometries before the joint they name. The device
    // state goes after all of them.
    void TearDown() override {
        scene_.reset();
        meshes_.clear();
        geometries_.clear();
        materials_.clear();
        joint_.reset();
        shaders_.clear();
        ORQ::ReleaseDeviceState();
        D3DStateStack::Install(nullptr);
    }

    QXC::Camera& camera() { return *scene_->activeCamera; }
    const std::vector<d3dref::DrawRecord>& draws() { return host_.inspection()->DrawRecords(); }

    static std::unique_ptr<QXC::ConstantBuffer> MakeConstants(std::uint32_t bytes) {
        std::unique_ptr<QXC::ConstantBuffer> buffer(QXC::GetConstantBufferFactory()->create(bytes));
        EXPECT_EQ(buffer->commit(), 0);
        return buffer;
    }

    // A pair whose vertex code reads the inputs; the pixel code writes white.
    Shader* MakeShader(const std::string& inputs, const std::string& body) {
        auto shader = std::make_unique<Shader>();
        // The vertex byte code stays in the shader because input layouts are created against it;
        // the pixel byte code is needed only for the call below.
        shader->vertex.byteCode = Compile(
            "struct VsIn { " + inputs + " };\nfloat4 main(VsIn i) : SV_Position { return " + body + "; }\n", "vs_5_0");
        const std::vector<unsigned char> pixel = Compile("float4 main() : SV_Target { return 1; }\n", "ps_5_0");
        EXPECT_EQ(host_.device()->CreateVertexShader(shader->vertex.byteCode.data(), shader->vertex.byteCode.size(),
                                                     nullptr, &shader->vertex.shader),
                  S_OK);
        EXPECT_EQ(host_.device()->CreatePixelShader(pixel.data(), pixel.size(), nullptr, &shader->pixel.shader), S_OK);
        shaders_.push_back(std::move(shader));
        return shaders_.back().get();
    }

    // Every shader of both sets is the plain or the depth-only pair.
    CountingMaterial* NewMaterial(const std::string& name, QXC::MaterialType type = QXC::MATERIAL_DEFAULT) {
        auto material = std::make_unique<CountingMaterial>(name);
        material->materialType = type;
        // Both sets are filled for every mesh kind, so any kind a test draws finds a shader.
        for (int kind = 0; kind < QXR::Material::kMeshKindCount; ++kind) {
            material->normalShaders[kind] = plainShader_;
            material->depthOnlyShaders[kind] = depthShader_;
        }
        materials_.push_back(std::move(material));
        return materials_.back().get();
    }

    // A triangle listed twice (or `fullIndices` / 3 times) at full detail and once at reduced
    // detail, uploaded into the pools; skinned geometry has one joint and a palette of 0, 1, 2, ...
    UVQ::Mesh3* NewGeometry(const std::string& name, bool skinned = false, std::size_t fullIndices = 6) {
        auto geometry = std::make_unique<UVQ::Mesh3>(name);
        geometry->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        geometry->normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        geometry->tangents = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
        geometry->texCoords[0] = {{0, 0}, {1, 0}, {0, 1}};
        geometry->texCoords[1] = geometry->texCoords[0];
        // Adds whole triangles, so a count that is no multiple of 3 is rounded up: 6 gives two
        // triangles, and 7 gives three with nine indices.
        for (std::size_t i = 0; i < fullIndices; i += 3)
            geometry->indexBuffers[0].insert(geometry->indexBuffers[0].end(), {0, 1, 2});
        geometry->indexBuffers[1] = {0, 1, 2};
        if (skinned) {
            // All skinned geometries share this one joint, made on first use.
            if (!joint_) joint_ = std::make_unique<QXC::Mesh>();
            geometry->joints = {joint_.get()};
            // Each of the three vertices puts its full weight on its first influence. With four
            // indices per vertex that makes 12, all naming joint 0.
            geometry->jointWeights.assign(3, QXC::Vector4(1, 0, 0, 0));
            geometry->jointIndices.assign(12, 0);
            // Fills 32 joints of 12 floats, 384 in all, so a value shows its own position: joint 2
            // starts at float 24, and its first register is 24, 25, 26, 27. The second palette
            // holds the negated values, which shows which palette a draw used.
            for (std::size_t i = 0; i < 12 * 32; ++i) {
                geometry->skinPalette.push_back(static_cast<float>(i));
                geometry->secondSkinPalette.push_back(-static_cast<float>(i));
            }
        }
        // Has to follow the filling of all the streams above, since it sends them to the pools.
        geometry->Upload();
        geometries_.push_back(std::move(geometry));
        return geometries_.back().get();
    }

    QXC::Mesh* NewMesh(UVQ::Mesh3* geometry, QXC::Material* material, const QXC::Vector3& at = {}) {
        auto mesh = std::make_unique<QXC::Mesh>();
        mesh->geometry = geometry;
        mesh->currentMaterial = material;
        // Only transform 0 is moved; any others keep their defaults.
        mesh->worldTransforms[0].Translate(at);
        meshes_.push_back(std::move(mesh));
        return meshes_.back().get();
    }

    // The registers of constant buffer `slot` as the draw's vertex stage saw them.
    static Register Reg(const d3dref::DrawRecord& draw, std::size_t slot, std::size_t reg) {
        Register r{};
        const auto& buffers = draw.stages[d3dref::StageVertex].constantBufferBytes;
        // The whole register has to lie inside the recorded bytes: register 3 covers bytes 48 to
        // 63 and needs at least 64. Otherwise the test fails and zeros are returned, without
        // reading past the end.
        if (slot >= buffers.size() || (reg + 1) * 16 > buffers[slot].size()) {
            ADD_FAILURE() << "register " << reg << " of slot " << slot << " not recorded";
            return r;
        }
        std::memcpy(r.data(), buffers[slot].data() + reg * 16, 16);
        return r;
    }
    // Registers reg .. reg + 3 against the matrix's rows (transposed) or its storage.
    static void ExpectMatrix(const d3dref::DrawRecord& draw, std::size_t slot, std::size_t reg, const QXC::Matrix4x4& m,
                             bool transposed) {
        for (std::size_t i = 0; i < 4; ++i) {
            const Register r = Reg(draw, slot, reg + i);
            for (std::size_t j = 0; j < 4; ++j) {
                // Storage is column-major, so a transposed register i gathers elements i, 4 + i, 8
                // + i and 12 + i. The x translation, element 12, is then the last component of the
                // first register; stored as it is, it would be the first component of the fourth.
                const float expected = transposed ? m.m[j * 4 + i] : m.m[i * 4 + j];
                EXPECT_FLOAT_EQ(r[j], expected) << "register " << reg + i << " component " << j;
            }
        }
    }
    static void ExpectRegister(const d3dref::DrawRecord& draw, std::size_t slot, std::size_t reg, const Register& v) {
        const Register r = Reg(draw, slot, reg);
        for (std::size_t j = 0; j < 4; ++j)
            EXPECT_FLOAT_EQ(r[j], v[j]) << "register " << reg << " component " << j;
    }
    static QXC::Matrix4x4 Product(const QXC::Matrix4x4& a, const QXC::Matrix4x4& b) {
        QXC::Matrix4x4 out;
        QXC::Matrix4x4::Multiply(out, a, b);
        return out;
    }

    // Declared first so that it is destroyed last, after every member that may hold device
    // objects.
    dx11testing::ReferenceHost host_;
    std::unique_ptr<UVQ_Scene_27> scene_;
    Shader* plainShader_ = nullptr;
    Shader* depthShader_ = nullptr;
    std::vector<std::unique_ptr<Shader>> shaders_;
    std::vector<std::unique_ptr<CountingMaterial>> materials_;
    std::vector<std::unique_ptr<UVQ::Mesh3>> geometries_;
    std::vector<std::unique_ptr<QXC::Mesh>> meshes_;
    std::unique_ptr<QXC::Mesh> joint_;
};

} // namespace meshdrawing
