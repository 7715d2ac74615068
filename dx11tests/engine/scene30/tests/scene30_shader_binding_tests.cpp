// The scene's compiled shaders against what the 3.0 frame binds and writes: the matrices the
// light volumes read, taken from the recorded constant bytes the way each shader declares them,
// and the dimension of every texture a shader samples against the view bound at its slot. The
// reference device runs no shader code, so the matrices are checked through the reflected
// declarations: the shaders apply every matrix as mul(M, v), a row_major matrix reads one row per
// register and a column_major one a column.

#include <d3d11shader.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dx11tests/testing/shader_reflection.h"
#include "dx11tests/uvq_emitter.h"
#include "dx11tests/uvq_light.h"
#include "dx11tests/uvq_material.h"
#include "dx11tests/uvq_mesh3.h"
#include "dx11tests/uvq_texture.h"
#include "qxc/actor.h"
#include "qxc/matrix4x4.h"
#include "qxc/mesh.h"
#include "scene30_fixture.h"

namespace {

// The reflection of a compiled file of the shader library.
struct Reflection : dx11testing::ShaderReflection {
    explicit Reflection(const std::string& compiledName)
        : ShaderReflection(Shader::ReadFile(compiledName, "shaders_dx_bin/")) {}
};

struct ShaderMatrix {
    std::string name;
    UINT offset;
    QXC::Matrix4x4 value; // as the shader reads it, in the engine's column-major storage
};

// Every 4x4 matrix of the constant buffer, read from the bytes by its declared packing.
std::vector<ShaderMatrix> MatricesOf(ID3D11ShaderReflection* reflection, const char* buffer,
                                     const std::vector<BYTE>& bytes) {
    std::vector<ShaderMatrix> found;
    ID3D11ShaderReflectionConstantBuffer* constants = reflection->GetConstantBufferByName(buffer);
    D3D11_SHADER_BUFFER_DESC bufferDesc{};
    if (!constants || FAILED(constants->GetDesc(&bufferDesc))) return found;
    for (UINT i = 0; i < bufferDesc.Variables; ++i) {
        ID3D11ShaderReflectionVariable* variable = constants->GetVariableByIndex(i);
        D3D11_SHADER_VARIABLE_DESC desc{};
        D3D11_SHADER_TYPE_DESC type{};
        variable->GetDesc(&desc);
        variable->GetType()->GetDesc(&type);
        if (type.Rows != 4 || type.Columns != 4 || type.Elements != 0) continue;
        ShaderMatrix matrix{desc.Name, desc.StartOffset, {}};
        const int reg = static_cast<int>(desc.StartOffset / 16);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                const float value = RegisterAt(bytes, reg + r, c);
                // row_major: register r holds row r; column_major: register r holds column r.
                if (type.Class == D3D_SVC_MATRIX_ROWS)
                    matrix.value[c * 4 + r] = value;
                else
                    matrix.value[r * 4 + c] = value;
            }
        found.push_back(matrix);
    }
    return found;
}

QXC::Vector4 Apply(const QXC::Matrix4x4& m, const QXC::Vector4& v) { return m * v; }

void ExpectNear(const QXC::Matrix4x4& actual, const QXC::Matrix4x4& expected, const std::string& what) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-3f) << what << " element " << i;
}

class Scene30ShaderBindingTest : public Scene30Fixture {
protected:
    UVQ::Light& AddLight(int kind, const QXC::Vector3& position, float range) {
        lights_.push_back(std::make_unique<UVQ::Light>("light", nullptr, nullptr));
        UVQ::Light& light = *lights_.back();
        light.kind = kind;
        light.range = range;
        light.color = {1.0f, 0.5f, 0.25f};
        light.worldTransforms[0][12] = position.x;
        light.worldTransforms[0][13] = position.y;
        light.worldTransforms[0][14] = position.z;
        scene_->visibleLights.push_back(&light);
        return light;
    }
    std::vector<std::string> DimensionMessages() {
        std::vector<std::string> texts;
        for (const d3dref::Message& message : host_.inspection()->Messages())
            if (message.id == D3D11_MESSAGE_ID_REF_DRAW_SRV_DIMENSION) texts.push_back(message.text);
        return texts;
    }

    std::vector<std::unique_ptr<UVQ::Light>> lights_;
};

// A point light's volume: the shaders' model, model-view, model-view-projection and inverse
// model-view are the frame's matrices, so a surface point seen in view space is taken back to
// where it lies in the world.
TEST_F(Scene30ShaderBindingTest, TheLightVolumeShadersReadTheFramesMatricesAsTheEngineHoldsThem) {
    UVQ_Scene_30& scene = MakeScene();
    scene.sceneVersion = 3;
    ASSERT_EQ(scene.CreateShaders(), QXC::QXC_OK);
    ASSERT_EQ(scene.CreateFrameResources(), QXC::QXC_OK);
    const QXC::Vector3 position(1.0f, 2.0f, 3.0f);
    const float radius = 4.0f;
    AddLight(130, position, radius);
    host_.inspection()->ClearDrawRecords();

    scene.RenderFrame();

    const Shader* shader = scene.shaders.pointLight;
    ASSERT_NE(shader, nullptr);
    const d3dref::DrawRecord* volume = nullptr;
    for (const d3dref::DrawRecord& draw : Draws())
        if (draw.stages[d3dref::StagePixel].shader == Id(shader->pixel.shader)) volume = &draw;
    ASSERT_NE(volume, nullptr);

    const QXC::Camera& camera = *scene.activeCamera;
    QXC::Matrix4x4 model;
    model[0] = model[5] = model[10] = 1.25f * radius;
    model[12] = position.x;
    model[13] = position.y;
    model[14] = position.z;
    QXC::Matrix4x4 modelView;
    QXC::Matrix4x4::Multiply(modelView, model, camera.view);
    QXC::Matrix4x4 modelViewProjection;
    QXC::Matrix4x4::Multiply(modelViewProjection, model, camera.viewProjection);
    QXC::Matrix4x4 inverseModelView;
    ASSERT_TRUE(modelView.Invert(inverseModelView));
    const std::pair<UINT, QXC::Matrix4x4> expected[] = {
        {0, modelViewProjection}, {64, modelView}, {128, model}, {256, QXC::Matrix4x4()}, {136 * 16, inverseModelView}};

    const struct {
        const std::string& file;
        d3dref::Stage stage;
    } stages[] = {{shader->vertex.name, d3dref::StageVertex}, {shader->pixel.name, d3dref::StagePixel}};
    bool inverseRead = false;
    for (const auto& stage : stages) {
        SCOPED_TRACE(stage.file);
        Reflection reflection(stage.file);
        ASSERT_TRUE(reflection);
        const std::vector<BYTE>& bytes = volume->stages[stage.stage].constantBufferBytes.at(0);
        ASSERT_EQ(bytes.size(), UVQ_Scene::kPerDrawConstantBytes);
        const std::vector<ShaderMatrix> matrices = MatricesOf(reflection.operator->(), "DrawConstants", bytes);
        EXPECT_FALSE(matrices.empty());
        for (const ShaderMatrix& matrix : matrices) {
            for (const auto& [offset, value] : expected)
                if (matrix.offset == offset) ExpectNear(matrix.value, value, matrix.name);
            if (matrix.name != "inverseModelView" || stage.stage != d3dref::StagePixel) continue;
            inverseRead = true;
            // The lighting shader's reconstruction of a lit point: model · inverse model-view · view.
            const QXC::Vector4 world(0.5f, -1.0f, 2.0f, 1.0f);
            const QXC::Vector4 seen = Apply(camera.view, world);
            const auto shaderModel =
                std::find_if(matrices.begin(), matrices.end(), [](const ShaderMatrix& m) { return m.name == "model"; });
            ASSERT_NE(shaderModel, matrices.end());
            const QXC::Vector4 back = Apply(shaderModel->value, Apply(matrix.value, seen));
            EXPECT_NEAR(back.x, world.x, 1e-3f);
            EXPECT_NEAR(back.y, world.y, 1e-3f);
            EXPECT_NEAR(back.z, world.z, 1e-3f);
            EXPECT_NEAR(back.w, 1.0f, 1e-3f);
        }
    }
    EXPECT_TRUE(inverseRead);
}

// A mesh drawn into the G-buffer with the scene's surface shaders, and with the earlier scenes'
// surface pair: the placement matrices are the mesh's, the inverse model matrix reads as the
// matrix that turns normals (the inverse transposed) and the inverse model-view turns view-space
// directions back into the mesh's own space.
TEST_F(Scene30ShaderBindingTest, SurfaceShadersReadTheMeshDrawingsMatricesAsTheEngineHoldsThem) {
    UVQ_Scene_30& scene = MakeScene();
    scene.sceneVersion = 3;
    ASSERT_EQ(scene.CreateShaders(), QXC::QXC_OK);
    ASSERT_EQ(scene.CreateFrameResources(), QXC::QXC_OK);
    auto* geometry = new UVQ::Mesh3("triangle");
    geometry->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    geometry->normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    geometry->tangents = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    geometry->texCoords[0] = {{0, 0}, {1, 0}, {0, 1}};
    geometry->texCoords[1] = geometry->texCoords[0];
    geometry->indexBuffers[0] = {0, 1, 2};
    geometry->indexBuffers[1] = {0, 1, 2};
    geometry->Upload();
    scene.geometries.push_back(geometry);
    // Turned, stretched unevenly and moved: its normals do not turn with the model matrix itself.
    QXC::Matrix4x4 world;
    world.Translate({1.0f, -2.0f, -3.0f});
    world.Rotate(35.0f, {0.3f, 1.0f, 0.2f}, true);
    world.Scale({2.0f, 0.5f, 1.0f});

    struct Pair {
        const char* directory;
        const char* vertex;
        const char* pixel;
    };
    std::vector<std::unique_ptr<QXC::Mesh>> meshes;
    std::vector<const Shader*> shaders;
    for (const Pair& pair : {Pair{"es3", "gbuffer.vs", "gbuffer.fs"}, Pair{"es2", "1.vs", "1.fs"}}) {
        Shader::SetShaderDirectory(pair.directory);
        auto* material = new UVQ::Material(pair.vertex);
        material->normalShaders[QXR::MESH_PLAIN] = Shader::CreateShader(pair.vertex, pair.pixel, nullptr);
        ASSERT_NE(material->normalShaders[QXR::MESH_PLAIN], nullptr) << pair.vertex;
        shaders.push_back(material->normalShaders[QXR::MESH_PLAIN]);
        scene.materials.push_back(material);
        meshes.push_back(std::make_unique<QXC::Mesh>(pair.vertex, nullptr, nullptr));
        QXC::Mesh& mesh = *meshes.back();
        mesh.geometry = geometry;
        mesh.currentMaterial = material;
        mesh.worldTransforms[0] = world;
        mesh.centre = QXC::Vector3(1.0f, -2.0f, -3.0f);
        mesh.box = QXC::AABB(QXC::Vector3(0.0f, -3.0f, -4.0f), QXC::Vector3(2.0f, -1.0f, -2.0f));
        scene.buckets[0].push_back(&mesh);
    }
    Shader::SetShaderDirectory("es3");
    host_.inspection()->ClearDrawRecords();

    scene.RenderFrame();

    const QXC::Camera& camera = *scene.activeCamera;
    QXC::Matrix4x4 modelView;
    QXC::Matrix4x4::Multiply(modelView, world, camera.view);
    QXC::Matrix4x4 modelViewProjection;
    QXC::Matrix4x4::Multiply(modelViewProjection, world, camera.viewProjection);
    QXC::Matrix4x4 normalMatrix;
    ASSERT_TRUE(world.Invert(normalMatrix));
    normalMatrix.Transpose();
    const std::pair<UINT, QXC::Matrix4x4> placements[] = {{0, modelViewProjection}, {64, modelView}, {128, world}};
    std::set<std::string> read;
    for (const Shader* shader : shaders) {
        const d3dref::DrawRecord* surface = nullptr;
        for (const d3dref::DrawRecord& draw : Draws())
            if (draw.stages[d3dref::StagePixel].shader == Id(shader->pixel.shader)) surface = &draw;
        ASSERT_NE(surface, nullptr) << shader->vertex.name;
        const struct {
            const std::string& file;
            d3dref::Stage stage;
        } stages[] = {{shader->vertex.name, d3dref::StageVertex}, {shader->pixel.name, d3dref::StagePixel}};
        for (const auto& stage : stages) {
            SCOPED_TRACE(stage.file);
            Reflection reflection(stage.file);
            ASSERT_TRUE(reflection);
            const std::vector<BYTE>& bytes = surface->stages[stage.stage].constantBufferBytes.at(0);
            for (const ShaderMatrix& matrix : MatricesOf(reflection.operator->(), "DrawConstants", bytes)) {
                for (const auto& [offset, value] : placements)
                    if (matrix.offset == offset) ExpectNear(matrix.value, value, matrix.name);
                if (matrix.name == "inverseModel") {
                    for (int column = 0; column < 3; ++column)
                        for (int row = 0; row < 3; ++row)
                            EXPECT_NEAR(matrix.value[column * 4 + row], normalMatrix[column * 4 + row], 1e-3f)
                                << "normal matrix element " << row << "," << column;
                } else if (matrix.name == "inverseModelView") {
                    const QXC::Vector4 direction(0.2f, -0.7f, 0.4f, 0.0f);
                    const QXC::Vector4 back = Apply(matrix.value, Apply(modelView, direction));
                    // Directions only: the transposed rotation undoes the turn, and the uneven scale,
                    // which it does not invert, comes out squared.
                    const QXC::Vector4 scaled(direction.x * 4.0f, direction.y * 0.25f, direction.z, 0.0f);
                    EXPECT_NEAR(back.x, scaled.x, 1e-3f);
                    EXPECT_NEAR(back.y, scaled.y, 1e-3f);
                    EXPECT_NEAR(back.z, scaled.z, 1e-3f);
                }
                read.insert(matrix.name);
            }
        }
    }
    for (const char* name : {"modelViewProjection", "modelView", "model", "inverseModel", "inverseModelView"})
        EXPECT_EQ(read.count(name), 1u) << name;
}

// The fire frames upload as a 3D texture; the fire shader samples a 3D texture at that slot, and
// no draw of the frame finds a view of another dimension than its shader declares.
TEST_F(Scene30ShaderBindingTest, EveryDrawSamplesTexturesOfTheDimensionItsShaderDeclares) {
    WritePng("images_/anims/fire_0001.png");
    WritePng("images_/anims/fire_0002.png");
    UVQ_Scene_30& scene = MakeScene();
    scene.sceneVersion = 3;
    ASSERT_EQ(scene.CreateShaders(), QXC::QXC_OK);
    const struct {
        const char* material;
        const char* vertex;
        const char* pixel;
    } pairs[] = {{"instanced_fire", "fire.vs", "fire.fs"}, {"instanced_spark", "spark.vs", "spark.fs"}};
    UVQ::Material* materials[2] = {};
    for (int i = 0; i < 2; ++i) {
        materials[i] = new UVQ::Material(pairs[i].material);
        materials[i]->normalShaders[QXR::MESH_PLAIN] = Shader::CreateShader(pairs[i].vertex, pairs[i].pixel, nullptr);
        ASSERT_NE(materials[i]->normalShaders[QXR::MESH_PLAIN], nullptr) << pairs[i].vertex;
        scene.materials.push_back(materials[i]);
    }
    scene.instancedFireMaterial = materials[0];
    scene.instancedSparkMaterial = materials[1];
    auto* actor = new QXC::Actor("torches", true);
    actor->root = new QXC::Node("torches_root", QXC::OBJECT_ACTOR, nullptr, nullptr);
    scene.actors.push_back(actor);
    auto* fire = new UVQ::UVQEmitter("torch_fire", actor->root, actor);
    auto* soot = new UVQ::UVQEmitter("torch_soot", actor->root, actor);
    ASSERT_EQ(scene.CreateFrameResources(), QXC::QXC_OK);
    fire->liveCount = 30;
    soot->liveCount = 10;
    AddLight(130, {1, 2, 3}, 4.0f).lensFlare = true;
    AddLight(131, {0, 0, -5}, 10.0f).coneAngleDeg = 60.0f;
    host_.inspection()->ClearDrawRecords();
    const std::vector<std::string> before = DimensionMessages();

    scene.RenderFrame();

    EXPECT_EQ(DimensionMessages(), before);
    ASSERT_NE(scene.fireTexture, nullptr);
    D3D11_SHADER_RESOURCE_VIEW_DESC bound{};
    scene.fireTexture->GetView()->GetDesc(&bound);
    EXPECT_EQ(bound.ViewDimension, D3D11_SRV_DIMENSION_TEXTURE3D);
    Reflection reflection(materials[0]->normalShaders[QXR::MESH_PLAIN]->pixel.name);
    ASSERT_TRUE(reflection);
    D3D11_SHADER_DESC desc{};
    reflection->GetDesc(&desc);
    int textures = 0;
    for (UINT i = 0; i < desc.BoundResources; ++i) {
        D3D11_SHADER_INPUT_BIND_DESC binding{};
        ASSERT_EQ(reflection->GetResourceBindingDesc(i, &binding), S_OK);
        if (binding.Type != D3D_SIT_TEXTURE) continue;
        ++textures;
        EXPECT_EQ(binding.BindPoint, 0u) << binding.Name;
        EXPECT_EQ(binding.Dimension, static_cast<D3D_SRV_DIMENSION>(bound.ViewDimension)) << binding.Name;
    }
    EXPECT_EQ(textures, 1);
    int particleDraws = 0;
    for (const d3dref::DrawRecord& draw : Draws())
        particleDraws += draw.kind == d3dref::DrawKind::DrawInstanced ? 1 : 0;
    EXPECT_EQ(particleDraws, 2);
}

} // namespace
