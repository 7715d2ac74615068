// The earlier scenes' data set against the library's compiled shaders: each scene folder loads
// through the asset core with the Direct3D 11 factories on the reference device, every material
// gets all the shaders it asks for, the scene passes exist, the geometry's input layouts build
// against the vertex code they are drawn with, and the shaders declare their matrices and
// textures as the engine writes and binds them.

#include <gtest/gtest.h>

#include <d3d11.h>
#include <d3dcompiler.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "dx11tests/animated_emitter.h"
#include "dx11tests/cube_env_map.h"
#include "dx11tests/device_globals.h"
#include "dx11tests/mesh_streams.h"
#include "dx11tests/qxr_scene.h"
#include "dx11tests/scene_versions.h"
#include "dx11tests/shader.h"
#include "dx11tests/shader_list_compiler.h"
#include "dx11tests/testing/reference_host.h"
#include "dx11tests/testing/shader_reflection.h"
#include "dx11tests/uvq_emitter.h"
#include "dx11tests/uvq_light.h"
#include "dx11tests/uvq_material.h"
#include "dx11tests/uvq_mesh3.h"
#include "dx11tests/uvq_scene_pairs.h"
#include "dx11tests/uvq_texture.h"
#include "qxc/actor.h"
#include "qxc/file.h"
#include "qxc/image.h"
#include "qxc/material.h"
#include "qxc/mesh.h"
#include "qxc/os.h"
#include "qxc/testing/recording_os.h"
#include "qxc/texture.h"
#include "qxc/xroom.h"

namespace {

namespace fs = std::filesystem;

// A scene over the render lists with the Direct3D 11 scene's factories, as the scene object
// registers them: lights under 2, the material factory under 3 once asked for, emitters under 6
// and 7. Drawing and the scene's own shader set are not part of it.
class ContentScene : public QXR_Scene {
public:
    ContentScene() {
        GetFactories()[QXC::OBJECT_EMITTER_6] = &emitterFactory_;
        GetFactories()[QXC::OBJECT_EMITTER_7] = &gpuEmitterFactory_;
        GetFactories()[QXC::OBJECT_LIGHT] = &lightFactory_;
    }
    QXC::TextureFactory* GetTextureFactory() override { return &textureFactory_; }
    QXC::Mesh3Factory* GetMesh3Factory() override { return &meshFactory_; }
    void RenderFrame() override {}
    QXC::QXC_Status CreateShaders() override { return QXC::QXC_OK; }
    void CreateMaterialFactory() override { GetFactories()[QXC::OBJECT_MATERIAL] = &materialFactory_; }

private:
    UVQ::UVQTextureFactory textureFactory_;
    UVQ::UVQMesh3Factory meshFactory_;
    UVQ::MaterialFactory materialFactory_;
    UVQ::UVQLightFactory lightFactory_;
    UVQ::UVQAnimatedEmitterFactory gpuEmitterFactory_;
    QXC::AnimatedEmitterFactory emitterFactory_;
};

struct SceneCase {
    const char* folder;
    const char* sceneFile;
    int version;
    const char* shaderVersion;  // Shader::SetShaderDirectory's word
    const char* directory;      // the compiled files' folder
    const char* options;        // the scene option text the scene's settings give
};

const SceneCase kScenes[] = {
    {"dunmoor", "dunmoor/scene_dunmoor.xml", 1, "es2", "shaders.20/", "SV_25 "},
    {"fangor", "fangor/scene_fangor.xml", 2, "es2", "shaders.20/", "SV_27 "},
    {"velmora", "velmora/scene_3.xml", 3, "es3", "shaders.30/", "SV_30 "},
};

// The option text the scene shader set hands every material: the shadow technique's word, soft
// shadows, the version word, each followed by a blank.
std::string OptionText(const QXC::SceneHandler& scene) {
    std::string text;
    if (scene.shadowMethod == "depth map(depth)") {
        text += "shadow_depth_map_depth ";
    } else if (scene.shadowMethod == "depth map(color)") {
        text += "shadow_depth_map_color ";
    } else if (scene.shadowMethod == "simple projective") {
        text += "shadow_simple_projective ";
    }
    if (scene.softShadows) {
        text += "soft_shadow ";
    }
    return text + QXC::GetVersionStr(scene) + " ";
}

void PrintTo(const SceneCase& c, std::ostream* os) {
    *os << c.sceneFile;
}

// Materials that only the 3.0 scene's GPU emitters draw, with their own particle layout.
bool IsEmitterMaterial(const QXC::Material& material) {
    return material.GetName().find("instanced_") == 0;
}

void ExpectFrom(const Shader* shader, const std::string& directory) {
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->vertex.name.rfind(directory, 0), 0u) << shader->vertex.name;
    EXPECT_EQ(shader->pixel.name.rfind(directory, 0), 0u) << shader->pixel.name;
}

// The component type and count a vertex format hands the shader.
struct VertexFormat {
    D3D_REGISTER_COMPONENT_TYPE type;
    unsigned components;
};

VertexFormat FormatOf(DXGI_FORMAT format) {
    switch (format) {
    case DXGI_FORMAT_R32G32_FLOAT: return {D3D_REGISTER_COMPONENT_FLOAT32, 2};
    case DXGI_FORMAT_R32G32B32_FLOAT: return {D3D_REGISTER_COMPONENT_FLOAT32, 3};
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
    case DXGI_FORMAT_R8G8B8A8_UNORM: return {D3D_REGISTER_COMPONENT_FLOAT32, 4};
    case DXGI_FORMAT_R8G8B8A8_UINT: return {D3D_REGISTER_COMPONENT_UINT32, 4};
    default: return {D3D_REGISTER_COMPONENT_UNKNOWN, 0};
    }
}

using Reflection = dx11testing::ShaderReflection;

// The semantics ("NAME<index>") a shader takes in or hands on, system values left out.
std::set<std::string> Semantics(const Reflection& reflection, bool outputs) {
    std::set<std::string> semantics;
    D3D11_SIGNATURE_PARAMETER_DESC parameter{};
    for (UINT i = 0; SUCCEEDED(outputs ? reflection->GetOutputParameterDesc(i, &parameter)
                                       : reflection->GetInputParameterDesc(i, &parameter));
         ++i) {
        if (parameter.SystemValueType == D3D_NAME_UNDEFINED) {
            semantics.insert(std::string(parameter.SemanticName) + std::to_string(parameter.SemanticIndex));
        }
    }
    return semantics;
}

// The pixel inputs the vertex shader leaves unwritten.
std::set<std::string> Unfed(const std::vector<unsigned char>& vertexCode, const std::vector<unsigned char>& pixelCode) {
    const Reflection vertex(vertexCode);
    const Reflection pixel(pixelCode);
    if (!vertex || !pixel) {
        return {"(no reflection)"};
    }
    const std::set<std::string> written = Semantics(vertex, true);
    std::set<std::string> unfed;
    for (const std::string& input : Semantics(pixel, false)) {
        if (!written.count(input)) {
            unfed.insert(input);
        }
    }
    return unfed;
}

// The scene passes of a scene version: the debug pair (whose vertex code the quad's one-element
// layout is made from) and the motion-blur composite in every scene, and in the 3.0 scene the
// lighting and post-processing pairs. `quadLayout`: drawn over the quad or the light volumes with
// the one-element layout.
struct ScenePair {
    const char* vertex;
    const char* pixel;
    ShaderDefines defines;
    bool quadLayout;
};

std::vector<ScenePair> ScenePairs(int version) {
    std::vector<ScenePair> pairs = {
        {"debug.vs", "debug.fs", {}, true},
        {"pp.vs", "mblur_final.fs", {"DEP_TEXTURING"}, true},
    };
    if (version == 3) {
        for (const UVQ_ScenePair& pair : UVQ_Version3ScenePairs()) {
            // The occlusion query and the particle advection draw vertices of their own.
            const bool quadLayout = pair.slot != &UVQ_SceneShaders::occlusionQuery &&
                                    pair.slot != &UVQ_SceneShaders::particleAdvection;
            pairs.push_back({pair.vertex, pair.pixel, pair.defines, quadLayout});
        }
    }
    return pairs;
}

class SceneContent : public ::testing::TestWithParam<SceneCase> {
protected:
    virtual const SceneCase& Case() const { return GetParam(); }

    void SetUp() override {
        ASSERT_TRUE(host_.isValid());
        ORQ::SetGraphicsContext(&host_.context());
        fs::create_directories(writeFolder_);
        ORQ::CreateGlobals(DX11_DATA "/", writeFolder_.c_str());
        os_ = QXC::Testing::RecordingOS::Install();
        Shader::SetShaderDirectory(Case().shaderVersion);
    }
    void TearDown() override {
        scene_.reset();
        ORQ::DestroyGlobals();
        Shader::SetShaderDirectory("");
        QXC::File::ClearDataPaths();
        fs::remove_all(writeFolder_);
    }

    // The engine's loading order: texture type, version from the file name, material factory,
    // the scene files; then, as the scene's GPU load does, the unused streams dropped, the
    // geometry uploaded and every material's textures committed.
    void Load() {
        const SceneCase& c = Case();
        scene_ = std::make_unique<ContentScene>();
        scene_->SetTextureType("DXT1");
        ASSERT_TRUE(QXC::Process_Load(*scene_, c.sceneFile));
        ASSERT_EQ(scene_->sceneVersion, c.version);
        scene_->CreateMaterialFactory();
        ASSERT_EQ(scene_->Process(1024, c.sceneFile), QXC::QXC_OK);
        ASSERT_EQ(OptionText(*scene_), c.options);
        for (QXC::Mesh* mesh : Meshes()) {
            QXC::DropUnusedStreams(*mesh);
        }
        for (QXC::Mesh3* geometry : scene_->geometries) {
            if (auto* uploaded = dynamic_cast<UVQ::Mesh3*>(geometry)) {
                uploaded->Upload();
            }
        }
        for (QXC::Material* material : scene_->materials) {
            QXC::CommitTextures(*material);
        }
    }

    std::vector<UVQ::Material*> Materials() const {
        std::vector<UVQ::Material*> materials;
        for (QXC::Material* material : scene_->materials) {
            auto* own = dynamic_cast<UVQ::Material*>(material);
            EXPECT_NE(own, nullptr) << material->GetName();
            if (own) {
                materials.push_back(own);
            }
        }
        return materials;
    }

    // Every drawn mesh: rooms', actors' (torch flames and glows among them), sky meshes and the
    // lens flare.
    std::vector<QXC::Mesh*> Meshes() const {
        std::vector<QXC::Mesh*> meshes;
        for (QXC::XRoom* room : scene_->rooms) {
            meshes.insert(meshes.end(), room->meshes.begin(), room->meshes.end());
        }
        for (QXC::Actor* actor : scene_->actors) {
            for (QXC::Node* node : actor->meshes) {
                if (auto* mesh = dynamic_cast<QXC::Mesh*>(node)) {
                    meshes.push_back(mesh);
                }
            }
        }
        meshes.insert(meshes.end(), scene_->skyMeshes.begin(), scene_->skyMeshes.end());
        if (scene_->lensFlare) {
            meshes.push_back(scene_->lensFlare);
        }
        return meshes;
    }

    // Whether the device accepts the layout of the kind against the shader's vertex code, and
    // every value the shader reads comes from an element of its component type and width.
    ::testing::AssertionResult LayoutBuilds(const UVQ::Mesh3& geometry, UVQ::Mesh3::LayoutKind kind, const Shader* shader) {
        return ElementsFit(geometry.LayoutElements(kind), shader);
    }

    ::testing::AssertionResult ElementsFit(const std::vector<D3D11_INPUT_ELEMENT_DESC>& elements, const Shader* shader) {
        if (!shader) {
            return ::testing::AssertionFailure() << "no shader";
        }
        ID3D11InputLayout* layout = nullptr;
        const HRESULT result = host_.device()->CreateInputLayout(elements.data(), static_cast<UINT>(elements.size()),
                                                                 shader->vertex.byteCode.data(),
                                                                 shader->vertex.byteCode.size(), &layout);
        if (layout) {
            layout->Release();
        }
        if (FAILED(result)) {
            return ::testing::AssertionFailure() << "layout refused by " << shader->vertex.name;
        }
        Reflection reflection(shader->vertex.byteCode);
        if (!reflection) {
            return ::testing::AssertionFailure() << shader->vertex.name << " does not reflect";
        }
        D3D11_SIGNATURE_PARAMETER_DESC input{};
        for (UINT i = 0; SUCCEEDED(reflection->GetInputParameterDesc(i, &input)); ++i) {
            if (input.SystemValueType != D3D_NAME_UNDEFINED) {
                continue;
            }
            const auto element = std::find_if(elements.begin(), elements.end(), [&](const D3D11_INPUT_ELEMENT_DESC& e) {
                return std::string(e.SemanticName) == input.SemanticName && e.SemanticIndex == input.SemanticIndex;
            });
            if (element == elements.end()) {
                return ::testing::AssertionFailure() << "no element for " << input.SemanticName << input.SemanticIndex;
            }
            const VertexFormat format = FormatOf(element->Format);
            if (format.type != input.ComponentType || static_cast<unsigned>(std::bit_width(static_cast<unsigned>(input.Mask))) > format.components) {
                return ::testing::AssertionFailure() << shader->vertex.name << " reads " << input.SemanticName
                                                     << input.SemanticIndex << " as another type than its element";
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Every compiled file the scene draws with, and the materials that bind it (none for the scene
    // passes).
    void CollectShaderFiles(std::map<std::string, std::vector<const UVQ::Material*>>& users) {
        const SceneCase& c = Case();
        for (UVQ::Material* material : Materials()) {
            ASSERT_EQ(material->BuildShaders(c.options, " 32 "), 0) << material->GetName();
            for (int kind = 0; kind < QXR::Material::kMeshKindCount; ++kind) {
                for (const bool depthOnly : {false, true}) {
                    if (const Shader* shader = material->GetShader(static_cast<QXR::MeshKind>(kind), depthOnly)) {
                        users[shader->vertex.name].push_back(material);
                        users[shader->pixel.name].push_back(material);
                    }
                }
            }
        }
        for (const ScenePair& pair : ScenePairs(c.version)) {
            const Shader* shader = Shader::CreateShader(pair.vertex, pair.pixel, &pair.defines);
            ASSERT_NE(shader, nullptr) << pair.vertex << " " << pair.pixel;
            users[shader->vertex.name];
            users[shader->pixel.name];
        }
    }

    dx11testing::ReferenceHost host_;
    const std::string writeFolder_ =
        (fs::temp_directory_path() / ("dx11_scene_content_" + std::to_string(getpid()))).string();
    QXC::Testing::RecordingOS* os_ = nullptr;
    std::unique_ptr<ContentScene> scene_;
};

// The 3.0 scene alone.
class DeferredSceneContent : public SceneContent {
protected:
    const SceneCase& Case() const override { return kScenes[2]; }
};

// The folder holds everything the loader reads: no missing file, texture or factory is logged.
TEST_P(SceneContent, LoadsWithEveryFileItReads) {
    ASSERT_NO_FATAL_FAILURE(Load());
    for (const std::string& line : os_->Lines()) {
        EXPECT_EQ(line.find("!!!"), std::string::npos) << line;
        EXPECT_EQ(line.find("not found"), std::string::npos) << line;
    }
    EXPECT_FALSE(scene_->materials.empty());
    EXPECT_FALSE(Meshes().empty());
    for (QXC::Texture* texture : scene_->textures) {
        EXPECT_NE(texture, nullptr);
    }
    // Loading the scene's GPU resources reads its environment maps (the 3.0 scene at most two,
    // and this one has two); each descriptor's map must exist.
    if (GetParam().version == 3) {
        EXPECT_EQ(scene_->envMaps.size(), 2u);
    }
    const std::string envmaps = QXC::GetEnvmapsPath(*scene_);
    for (std::size_t i = 0; i < scene_->envMaps.size() && (GetParam().version != 3 || i < 2); ++i) {
        std::unique_ptr<CubeEnvMap> map(CubeEnvMap::Load(static_cast<std::uint32_t>(i), envmaps.c_str()));
        ASSERT_NE(map, nullptr) << "environment map " << i << " of " << scene_->envMaps[i].name;
        EXPECT_NE(map->GetView(), nullptr);
    }
}

// The deferred 3.0 frame's own textures: the spot light's image and the numbered fire and fog
// frames under the image folder.
TEST_F(DeferredSceneContent, DeferredFrameTexturesExist) {
    ASSERT_NO_FATAL_FAILURE(Load());
    QXC::Image spot;
    EXPECT_TRUE(spot.Load("common/light.png"));
    for (const char* frames : {"anims/fire", "anims/fog"}) {
        QXC::Image image;
        EXPECT_GT(image.LoadCube(scene_->GetImageFolder() + frames), 0) << frames;
    }
}

// Every material, with the scene's option text and bone limit, creates its three normal and two
// depth-only shaders from the scene's shader directory, without a "couldn't load" or "Missing
// shader" message; the instanced depth-only shader is never made.
TEST_P(SceneContent, EveryMaterialFindsItsShaders) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const SceneCase& c = GetParam();
    ::testing::internal::CaptureStdout();
    std::vector<std::pair<std::string, int>> statuses;
    for (UVQ::Material* material : Materials()) {
        statuses.emplace_back(material->GetName(), material->BuildShaders(c.options, " 32 "));
    }
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "");
    for (const auto& [name, status] : statuses) {
        EXPECT_EQ(status, 0) << name;
    }
    for (UVQ::Material* material : Materials()) {
        SCOPED_TRACE(material->GetName());
        for (int kind = 0; kind < QXR::Material::kMeshKindCount; ++kind) {
            ExpectFrom(material->GetShader(static_cast<QXR::MeshKind>(kind), false), c.directory);
        }
        ExpectFrom(material->GetShader(QXR::MESH_PLAIN, true), c.directory);
        ExpectFrom(material->GetShader(QXR::MESH_SKINNED, true), c.directory);
        EXPECT_EQ(material->GetShader(QXR::MESH_INSTANCED, true), nullptr);
    }
    EXPECT_FALSE(os_->Logged("Missing shader"));
}

// Each mesh binds its geometry's layout against its material's shader as the drawing does, and
// every material that meshes are drawn with (as their own or as an override: reflections, motion
// blur, particles) accepts the scene version's layouts of all three mesh kinds, in the normal and
// the depth-only set.
TEST_P(SceneContent, GeometryLayoutsBuildAgainstTheShaders) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const SceneCase& c = GetParam();
    for (UVQ::Material* material : Materials()) {
        ASSERT_EQ(material->BuildShaders(c.options, " 32 "), 0) << material->GetName();
    }
    const bool v30 = c.version == 3;
    int drawn = 0;
    for (QXC::Mesh* mesh : Meshes()) {
        auto* geometry = dynamic_cast<UVQ::Mesh3*>(mesh->geometry);
        auto* material = dynamic_cast<UVQ::Material*>(mesh->currentMaterial);
        if (!geometry || !material) {
            continue;
        }
        SCOPED_TRACE(mesh->GetName() + " with " + material->GetName());
        const Shader* shader = material->GetShader(QXR::MESH_PLAIN, false);
        ASSERT_NE(shader, nullptr);
        EXPECT_NO_THROW(v30 ? geometry->BindLayout30(shader) : geometry->BindLayout27(shader));
        EXPECT_NE(geometry->GetLayout(v30 ? UVQ::Mesh3::kLayout30 : UVQ::Mesh3::kLayout27), nullptr);
        ++drawn;
    }
    EXPECT_GT(drawn, 0);

    // Any uploaded geometry gives the element offsets; the layouts differ by kind only.
    const UVQ::Mesh3* sample = nullptr;
    for (QXC::Mesh3* geometry : scene_->geometries) {
        auto* own = dynamic_cast<UVQ::Mesh3*>(geometry);
        if (own && own->vertexPoolEntry != 0) {
            sample = own;
            break;
        }
    }
    ASSERT_NE(sample, nullptr);
    const UVQ::Mesh3::LayoutKind kinds[3] = {
        v30 ? UVQ::Mesh3::kLayout30 : UVQ::Mesh3::kLayout27,
        v30 ? UVQ::Mesh3::kLayout30Skinned : UVQ::Mesh3::kLayout27Skinned,
        v30 ? UVQ::Mesh3::kLayout30Instanced : UVQ::Mesh3::kLayout27Skinned,
    };
    for (UVQ::Material* material : Materials()) {
        if (IsEmitterMaterial(*material)) {
            continue;
        }
        SCOPED_TRACE(material->GetName());
        for (int kind = 0; kind < QXR::Material::kMeshKindCount; ++kind) {
            EXPECT_TRUE(LayoutBuilds(*sample, kinds[kind], material->GetShader(static_cast<QXR::MeshKind>(kind), false)));
        }
        EXPECT_TRUE(LayoutBuilds(*sample, kinds[0], material->GetShader(QXR::MESH_PLAIN, true)));
        EXPECT_TRUE(LayoutBuilds(*sample, kinds[1], material->GetShader(QXR::MESH_SKINNED, true)));
    }
}

// A surface's skinned and instanced shaders are builds of their own: the skinned one reads the
// bones, which the plain layout lacks, and the 3.0 instanced one the per-instance matrices, which
// the skinned layout lacks.
TEST_P(SceneContent, SkinnedAndInstancedSurfacesReadTheirOwnInputs) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const SceneCase& c = GetParam();
    UVQ::Material* stone = nullptr;
    for (UVQ::Material* material : Materials()) {
        if (material->GetName() == "stone") {
            stone = material;
        }
    }
    ASSERT_NE(stone, nullptr);
    ASSERT_EQ(stone->BuildShaders(c.options, " 32 "), 0);
    const UVQ::Mesh3 offsets("layout offsets");
    const bool v30 = c.version == 3;
    const Shader* skinned = stone->GetShader(QXR::MESH_SKINNED, false);
    ASSERT_NE(skinned, nullptr);
    EXPECT_EQ(skinned->vertex.name, std::string(c.directory) + (v30 ? "gbuffer.vs.FOG.SK.SV_30.UBNT.cso" : "1.vs.FOG.SK.UBNT.cso"));
    EXPECT_FALSE(LayoutBuilds(offsets, v30 ? UVQ::Mesh3::kLayout30 : UVQ::Mesh3::kLayout27, skinned));
    if (v30) {
        const Shader* instanced = stone->GetShader(QXR::MESH_INSTANCED, false);
        ASSERT_NE(instanced, nullptr);
        EXPECT_EQ(instanced->vertex.name, "shaders.30/gbuffer.vs.FOG.IN.SV_30.UBNT.cso");
        EXPECT_FALSE(LayoutBuilds(offsets, UVQ::Mesh3::kLayout30Skinned, instanced));
    }
}

// The vertex streams the loader drops for a material that cannot use them: the tangent frame without
// a normal map (texture slot 3), the second texture coordinates without a light map (slot 1). The
// geometry's layout still names them, at offset 0 of the record, so a shader reading them gets other
// bytes.
struct DroppedStream {
    const char* semantic;
    UINT index;
    int slot;
};

constexpr DroppedStream kDroppedStreams[] = {
    {"NORMAL", 0, 3},
    {"TANGENT", 0, 3},
    {"TEX_COORD", 1, 1},
};

// Every vertex shader a material is drawn with, for each mesh kind, normal and depth-only, declares
// the tangent frame only when the material has a normal map and the second texture coordinates only
// when it has a light map.
TEST_P(SceneContent, ShadersReadOnlyTheStreamsTheMaterialKeeps) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const SceneCase& c = GetParam();
    int checked = 0;
    for (UVQ::Material* material : Materials()) {
        if (IsEmitterMaterial(*material)) {
            continue;
        }
        ASSERT_EQ(material->BuildShaders(c.options, " 32 "), 0) << material->GetName();
        for (int kind = 0; kind < QXR::Material::kMeshKindCount; ++kind) {
            for (const bool depthOnly : {false, true}) {
                const Shader* shader = material->GetShader(static_cast<QXR::MeshKind>(kind), depthOnly);
                if (!shader) {
                    continue;
                }
                SCOPED_TRACE(material->GetName() + " with " + shader->vertex.name);
                Reflection reflection(shader->vertex.byteCode);
                ASSERT_TRUE(reflection);
                D3D11_SIGNATURE_PARAMETER_DESC input{};
                for (UINT i = 0; SUCCEEDED(reflection->GetInputParameterDesc(i, &input)); ++i) {
                    for (const DroppedStream& stream : kDroppedStreams) {
                        if (std::string(input.SemanticName) == stream.semantic && input.SemanticIndex == stream.index) {
                            EXPECT_NE(material->textures[stream.slot], nullptr)
                                << "reads " << stream.semantic << stream.index << " without a texture in slot "
                                << stream.slot;
                        }
                    }
                }
                EXPECT_EQ(Unfed(shader->vertex.byteCode, Shader::ReadFile(shader->pixel.name, "shaders_dx_bin/")),
                          std::set<std::string>{})
                    << "pixel inputs " << shader->pixel.name << " does not get";
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 0);
}

// The surface builds a material with a normal map gets once its define set is listed: the vertex
// shader of every mesh kind reads the normal stream, and what it hands on feeds both the pixel
// shader built with the same defines and the one built without defines.
TEST(SurfaceShaders, NormalMapBuildsReadTheNormalStreamAndFeedBothPixelBuilds) {
    struct Surface {
        const char* vertex;
        const char* pixel;
        std::vector<std::string> kinds;  // the define each mesh kind adds
        ShaderDefines defines;
    };
    const Surface surfaces[] = {
        {"shaders.20/1.vs", "shaders.20/1.fs", {"", "SKELETAL 32"}, {"FOG", "LIGHTING", "REFLECTION", "UBYTE_NORMAL_TANGENT"}},
        {"shaders.20/1.vs", "shaders.20/1.fs", {"", "SKELETAL 32"},
         {"FOG", "LIGHTING", "LIGHTMAP", "REFLECTION", "UBYTE_NORMAL_TANGENT"}},
        {"shaders.30/gbuffer.vs", "shaders.30/gbuffer.fs", {"", "SKELETAL 32", "INSTANCING"},
         {"FOG", "LIGHTING", "REFLECTION", "SV_30", "UBYTE_NORMAL_TANGENT"}},
    };
    const fs::path folder = fs::temp_directory_path() / ("dx11_normal_map_builds_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path list = folder / "shaders.list";
    std::vector<dx11::ShaderListEntry> entries;
    {
        std::ofstream out(list);
        std::set<std::string> fallbacks;
        for (const Surface& surface : surfaces) {
            for (const std::string& kind : surface.kinds) {
                ShaderDefines defines = surface.defines;
                if (!kind.empty()) {
                    defines.insert(kind);
                }
                for (const char* source : {surface.vertex, surface.pixel}) {
                    std::string line = std::string(source) + ":";
                    for (const std::string& define : defines) {
                        line += " " + define + ",";
                    }
                    line.pop_back();
                    dx11::ShaderListEntry entry;
                    std::string error;
                    ASSERT_TRUE(dx11::ParseShaderListLine(line, entry, error)) << error;
                    entries.push_back(entry);
                    out << line << "\n";
                }
            }
            fallbacks.insert(surface.vertex);
            fallbacks.insert(surface.pixel);
        }
        for (const std::string& source : fallbacks) {
            out << source << "\n";
        }
    }
    std::ostringstream errors;
    ASSERT_TRUE(dx11::CompileShaderList(DX11_SHADER_SOURCES, list.string(), (folder / "out").string(), errors))
        << errors.str();
    const auto read = [&](const std::string& name) {
        std::ifstream in(folder / "out" / name, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    };
    for (std::size_t i = 0; i + 1 < entries.size(); i += 2) {
        const dx11::ShaderListEntry& vertex = entries[i];
        const dx11::ShaderListEntry& pixel = entries[i + 1];
        SCOPED_TRACE(vertex.compiledName);
        const std::vector<unsigned char> code = read(vertex.compiledName);
        const Reflection reflection(code);
        ASSERT_TRUE(reflection);
        EXPECT_EQ(Semantics(reflection, false).count("NORMAL0"), 1u);
        EXPECT_EQ(Unfed(code, read(pixel.compiledName)), std::set<std::string>{}) << pixel.compiledName;
        EXPECT_EQ(Unfed(code, read(pixel.source + ".cso")), std::set<std::string>{}) << pixel.source;
    }
    fs::remove_all(folder);
}

// The scene passes exist, each from the scene's shader directory; those drawn over the quad or the
// light volumes take the one-element layout, and the occlusion query's vertex shader reads no
// input.
TEST_P(SceneContent, ScenePassesExist) {
    const SceneCase& c = GetParam();
    const std::vector<ScenePair> pairs = ScenePairs(c.version);
    const D3D11_INPUT_ELEMENT_DESC quad = {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0};
    ::testing::internal::CaptureStdout();
    std::vector<const Shader*> created;
    for (const ScenePair& pair : pairs) {
        created.push_back(Shader::CreateShader(pair.vertex, pair.pixel, &pair.defines));
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    std::set<std::string> lightingPixels;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE(std::string(pairs[i].vertex) + " " + pairs[i].pixel);
        ASSERT_NO_FATAL_FAILURE(ExpectFrom(created[i], c.directory));
        if (std::string(pairs[i].pixel) == "lighting.fs") {
            lightingPixels.insert(created[i]->pixel.name);
        }
        if (!pairs[i].quadLayout) {
            continue;
        }
        EXPECT_TRUE(ElementsFit({quad}, created[i]));
    }
    // Each light kind, with and without a shadow map, has a build of its own.
    EXPECT_EQ(lightingPixels.size(), c.version == 3 ? 6u : 0u);
    if (c.version == 3) {
        const auto isQuery = [](const ScenePair& pair) { return std::string(pair.vertex) == "oc.vs"; };
        const Shader* query = created[std::find_if(pairs.begin(), pairs.end(), isQuery) - pairs.begin()];
        EXPECT_TRUE(ElementsFit({}, query));
    }
}

// Calls `check` with the reflection of a compiled file of the scene and each of its resource
// bindings in turn.
void ForEachBinding(const std::string& file,
                    const std::function<void(const Reflection&, const D3D11_SHADER_INPUT_BIND_DESC&)>& check) {
    const Reflection reflection(Shader::ReadFile(file, "shaders_dx_bin/"));
    ASSERT_TRUE(reflection);
    D3D11_SHADER_DESC desc{};
    reflection->GetDesc(&desc);
    for (UINT i = 0; i < desc.BoundResources; ++i) {
        D3D11_SHADER_INPUT_BIND_DESC binding{};
        ASSERT_EQ(reflection->GetResourceBindingDesc(i, &binding), S_OK);
        check(reflection, binding);
    }
}

// Every shader of the scene's materials and passes reads only what the scene binds: constant
// buffers no larger than the buffers at their slots (per-draw 0, particle batch 1, velocity 2,
// post-processing 3, particle emitter 4), textures at the material slots 0 to 7, the environment
// maps 8 and 9, the shadow map 10, the planar reflection 11 and the texture array 15, and the
// samplers 0 to 3.
TEST_P(SceneContent, ShadersReadOnlyWhatTheSceneBinds) {
    ASSERT_NO_FATAL_FAILURE(Load());
    std::map<std::string, std::vector<const UVQ::Material*>> users;
    ASSERT_NO_FATAL_FAILURE(CollectShaderFiles(users));
    std::set<std::string> files;
    for (const auto& [file, materials] : users) {
        files.insert(file);
    }
    const std::map<UINT, UINT> bufferSizes = {{0, 2272}, {1, 1872}, {2, 3200}, {3, 48}, {4, 336}};
    const std::set<UINT> textureSlots = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15};
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        ForEachBinding(file, [&](const Reflection& reflection, const D3D11_SHADER_INPUT_BIND_DESC& binding) {
            SCOPED_TRACE(binding.Name);
            if (binding.Type == D3D_SIT_CBUFFER) {
                D3D11_SHADER_BUFFER_DESC buffer{};
                reflection->GetConstantBufferByName(binding.Name)->GetDesc(&buffer);
                const auto bound = bufferSizes.find(binding.BindPoint);
                ASSERT_NE(bound, bufferSizes.end()) << "constant buffer slot " << binding.BindPoint;
                EXPECT_LE(buffer.Size, bound->second);
            } else if (binding.Type == D3D_SIT_TEXTURE) {
                for (UINT slot = binding.BindPoint; slot < binding.BindPoint + binding.BindCount; ++slot) {
                    EXPECT_EQ(textureSlots.count(slot), 1u) << "texture slot " << slot;
                }
            } else if (binding.Type == D3D_SIT_SAMPLER) {
                EXPECT_LE(binding.BindPoint + binding.BindCount, 4u);
            }
        });
    }
}

// The source name of a compiled file ("shaders.30/lighting.fs.<defines>.cso" gives "lighting").
std::string SourceStem(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    return name.substr(0, name.find('.'));
}

// How the engine writes the matrices of each constant-buffer slot, by byte offset: the class a
// shader that applies them as mul(M, v) declares. Rows per register (the engine's "transposed"
// matrices) are row_major; the per-draw inverse model-view, stored as it is, is column_major; the
// per-draw inverse model matrix, stored as it is, is read row_major, which transposes it into the
// matrix that turns normals. The 3.0 frame's light volumes, occlusion queries and light shafts
// write every matrix by rows, the inverse model-view too.
std::map<UINT, D3D_SHADER_VARIABLE_CLASS> WrittenMatrices(UINT slot, const std::string& stem) {
    constexpr D3D_SHADER_VARIABLE_CLASS rows = D3D_SVC_MATRIX_ROWS;
    constexpr D3D_SHADER_VARIABLE_CLASS columns = D3D_SVC_MATRIX_COLUMNS;
    static const std::set<std::string> frameWritten = {"lighting", "lighting2",  "shadow_decal",
                                                       "fog",      "fog_camera", "oc"};
    switch (slot) {
    case 0:
        if (frameWritten.count(stem)) {
            return {{0, rows}, {64, rows}, {128, rows}, {256, rows}, {136 * 16, rows}};
        }
        return {{0, rows}, {64, rows}, {128, rows}, {192, rows}, {256, rows}, {320, rows}, {136 * 16, columns}};
    case 1: return {{0, rows}, {64, rows}, {128, rows}, {192, rows}};
    case 2: return {{0, rows}, {64, rows}};
    case 4: return {{0, rows}, {64, rows}, {128, rows}};
    default: return {};
    }
}

// Every matrix a scene shader reads is one the engine writes at that place, declared with the
// packing that reads it the way the engine stores it.
TEST_P(SceneContent, MatricesAreDeclaredAsTheEngineStoresThem) {
    ASSERT_NO_FATAL_FAILURE(Load());
    std::map<std::string, std::vector<const UVQ::Material*>> users;
    ASSERT_NO_FATAL_FAILURE(CollectShaderFiles(users));
    int matrices = 0;
    for (const auto& [file, materials] : users) {
        SCOPED_TRACE(file);
        ForEachBinding(file, [&](const Reflection& reflection, const D3D11_SHADER_INPUT_BIND_DESC& binding) {
            if (binding.Type != D3D_SIT_CBUFFER) {
                return;
            }
            const std::map<UINT, D3D_SHADER_VARIABLE_CLASS> written =
                WrittenMatrices(binding.BindPoint, SourceStem(file));
            ID3D11ShaderReflectionConstantBuffer* buffer = reflection->GetConstantBufferByName(binding.Name);
            D3D11_SHADER_BUFFER_DESC bufferDesc{};
            ASSERT_EQ(buffer->GetDesc(&bufferDesc), S_OK);
            for (UINT v = 0; v < bufferDesc.Variables; ++v) {
                ID3D11ShaderReflectionVariable* variable = buffer->GetVariableByIndex(v);
                D3D11_SHADER_VARIABLE_DESC variableDesc{};
                D3D11_SHADER_TYPE_DESC type{};
                variable->GetDesc(&variableDesc);
                variable->GetType()->GetDesc(&type);
                const bool matrix = type.Class == D3D_SVC_MATRIX_ROWS || type.Class == D3D_SVC_MATRIX_COLUMNS;
                if (!matrix || !(variableDesc.uFlags & D3D_SVF_USED)) {
                    continue;
                }
                ++matrices;
                const auto found = written.find(variableDesc.StartOffset);
                if (found == written.end()) {
                    ADD_FAILURE() << variableDesc.Name << " at byte " << variableDesc.StartOffset << " of slot "
                                  << binding.BindPoint << " is no matrix the engine writes";
                    continue;
                }
                EXPECT_EQ(type.Class, found->second)
                    << variableDesc.Name << " of slot " << binding.BindPoint << " is declared "
                    << (type.Class == D3D_SVC_MATRIX_ROWS ? "row_major" : "column_major");
            }
        });
    }
    EXPECT_GT(matrices, 0);
}

// The dimension of the view the engine binds at a texture slot of a shader: the material's own
// texture at slots 0 to 7 (the 3.0 frame's fire frames, a 3D texture, at slot 0 of the fire
// shader), the environment maps at 8 and 9, the texture array at 15, and 2D targets and images
// everywhere else; UNKNOWN when nothing is bound there.
D3D_SRV_DIMENSION BoundDimension(const std::string& file, const std::vector<const UVQ::Material*>& materials,
                                 UINT slot) {
    if (slot == 8 || slot == 9) {
        return D3D_SRV_DIMENSION_TEXTURECUBE;
    }
    const QXC::Texture* texture = nullptr;
    for (const UVQ::Material* material : materials) {
        if (slot < static_cast<UINT>(UVQ::Material::kBoundTextureSlots) && material->textures[slot]) {
            texture = material->textures[slot];
        } else if (slot == UVQ::Material::kFurtherTextureSlot && material->textureArray) {
            texture = material->textureArray;
        }
    }
    if (const auto* own = dynamic_cast<const UVQ::UVQTexture*>(texture); own && own->GetView()) {
        D3D11_SHADER_RESOURCE_VIEW_DESC view{};
        own->GetView()->GetDesc(&view);
        return static_cast<D3D_SRV_DIMENSION>(view.ViewDimension);
    }
    if (slot == 0 && SourceStem(file) == "fire") {
        return D3D_SRV_DIMENSION_TEXTURE3D;
    }
    if (!materials.empty() && slot < static_cast<UINT>(UVQ::Material::kBoundTextureSlots)) {
        return D3D_SRV_DIMENSION_UNKNOWN;
    }
    return D3D_SRV_DIMENSION_TEXTURE2D;
}

// Every texture a shader samples has the dimension of what the engine binds at its slot.
TEST_P(SceneContent, TexturesAreDeclaredWithTheDimensionBoundAtTheirSlot) {
    ASSERT_NO_FATAL_FAILURE(Load());
    std::map<std::string, std::vector<const UVQ::Material*>> users;
    ASSERT_NO_FATAL_FAILURE(CollectShaderFiles(users));
    for (const auto& [file, materials] : users) {
        SCOPED_TRACE(file);
        ForEachBinding(file, [&](const Reflection&, const D3D11_SHADER_INPUT_BIND_DESC& binding) {
            if (binding.Type != D3D_SIT_TEXTURE) {
                return;
            }
            const D3D_SRV_DIMENSION bound = BoundDimension(file, materials, binding.BindPoint);
            if (bound != D3D_SRV_DIMENSION_UNKNOWN) {
                EXPECT_EQ(binding.Dimension, bound) << binding.Name << " at slot " << binding.BindPoint;
            }
        });
    }
}

INSTANTIATE_TEST_SUITE_P(EarlierScenes, SceneContent, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<SceneCase>& info) { return std::string(info.param.folder); });

} // namespace
