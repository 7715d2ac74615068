#pragma once
// The Direct3D 11 scene object both scene versions are built on: the object factories the scene
// loader creates Direct3D-backed textures, geometries, emitters, lights and materials through;
// the Direct3D objects every frame shares (four samplers, three constant buffers, a full-screen
// quad with its input layout, the two motion-blur targets); the scene shader set; and the mesh
// drawing the frames call. Test thread only.

#include <d3d11.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <dx11tests/animated_emitter.h>
#include <dx11tests/fbo.h>
#include <dx11tests/qxc_buffers.h>
#include <dx11tests/qxr_scene.h>
#include <dx11tests/uvq_emitter.h>
#include <dx11tests/uvq_light.h>
#include <dx11tests/uvq_material.h>
#include <dx11tests/uvq_mesh3.h>
#include <dx11tests/uvq_texture.h>

struct Shader;

namespace QXC {
class Camera;
class Light;
class Material;
class Mesh;
class PlanarMap;
} // namespace QXC

class ShadowMap;

// The scene-level shader pairs; null when not created. The lighting and post-processing pairs
// exist only for scene version 3.
struct UVQ_SceneShaders {
    Shader* debug = nullptr;
    Shader* motionBlurComposite = nullptr;
    Shader* directionalLight = nullptr;
    Shader* directionalLightShadowed = nullptr;
    Shader* pointLight = nullptr;
    Shader* pointLightShadowed = nullptr;
    Shader* spotLight = nullptr;
    Shader* spotLightShadowed = nullptr;
    Shader* shadowDecal = nullptr;
    Shader* secondLighting = nullptr;
    Shader* subtraction = nullptr;
    Shader* colorBlur = nullptr;
    Shader* postProcessing = nullptr;
    Shader* re = nullptr;
    Shader* hud = nullptr;
    Shader* occlusionQuery = nullptr;
    Shader* fog = nullptr;
    Shader* cameraFog = nullptr;
    Shader* particleAdvection = nullptr;
};

class UVQ_Scene : public QXR_Scene {
public:
    // Bytes of the three scene constant buffers, bound to slots 0, 1 and 2 by the frames.
    static constexpr std::uint32_t kPerDrawConstantBytes = 2272;
    static constexpr std::uint32_t kParticleBatchConstantBytes = 1872;
    static constexpr std::uint32_t kVelocityConstantBytes = 3200;
    // Samplers: trilinear wrap, trilinear clamp, point clamp, shadow comparison.
    static constexpr int kSamplerCount = 4;
    // Pass variants of RenderMeshes.
    static constexpr int kNormalPass = 0;
    static constexpr int kDepthOnlyPass = -1;
    static constexpr int kColorAfterPrepass = 1;

    // The base, empty members, and the factory map: the base emitter factory under 6, the
    // emitter factory under 7, the light factory under 2.
    UVQ_Scene();
    // ReleaseResources, then the factories and the QXR_Scene part.
    ~UVQ_Scene() override;

    QXC::TextureFactory* GetTextureFactory() override { return &textureFactory_; }
    QXC::Mesh3Factory* GetMesh3Factory() override { return &mesh3Factory_; }

    // One frame; each scene version draws its own.
    void RenderFrame() override = 0;
    // Turns the loaded scene into GPU resources (colour mode 5 or 6, depth mode 1 or 2, fsaa
    // level); 0, or the status of the failed step.
    virtual QXC::QXC_Status Process_GL(ORQ::FBO_COLORMODE colorMode, ORQ::FBO_DEPTHMODE depthMode, int fsaa);
    // The scene-level shader pairs and every material's shaders.
    QXC::QXC_Status CreateShaders() override;
    // A UVQ::MaterialFactory with the scene version, registered under type 3.
    void CreateMaterialFactory() override;
    // Deletes both motion-blur targets, releases the samplers and the quad input layout.
    virtual void ReleaseResources();

    // Draws one list with variant 0; the 3.0 scene replaces it.
    virtual void Render(const QXC::Camera& camera, const std::vector<QXC::Mesh*>& meshes,
                        QXC::Material* overrideMaterial, QXC::PlanarMap* planarMap, int lod, QXC::Light* light);
    // Binds each mesh's material when it changes, fills the matching constant buffer, binds the
    // pooled buffers and the input layout and draws.
    void RenderMeshes(const QXC::Camera& camera, const std::vector<QXC::Mesh*>& meshes,
                      QXC::Material* overrideMaterial, QXC::PlanarMap* planarMap, int lod, QXC::Light* light,
                      int variant);
    // Depth first (material types 0 and 4, colour writes off), then the colour pass.
    void RenderWithZPrepass(const QXC::Camera& camera, const std::vector<QXC::Mesh*>& meshes,
                            QXC::Material* overrideMaterial, QXC::PlanarMap* planarMap, int lod, QXC::Light* light);
    void RenderShadowMap(ShadowMap& shadowMap);
    void RenderPlanarReflection(UVQ::PlanarMap& planarMap);

    // For every material whose name contains the pattern, the tessellation factor becomes the
    // value (absolute) or moves by it, clamped to 1..64.
    void AdjustTessellationFactor(const std::string& pattern, float value, bool absolute);

    UVQ::UVQAnimatedEmitterFactory& GetEmitterFactory() { return emitterFactory_; }
    UVQ::UVQLightFactory& GetLightFactory() { return lightFactory_; }
    UVQ::MaterialFactory* GetMaterialFactory() { return materialFactory_.get(); }

    // Counters of the last frame (reset by the frame): draw calls, triangles, indices.
    std::int32_t drawCalls = 0;
    std::int32_t triangleCount = 0;
    std::int32_t indexCount = 0;
    // Never measured: -1 from construction.
    std::int32_t textureCount = -1;
    std::int32_t samplesPassed = -1;
    std::int32_t instructionCount = -1;
    // Pixel coverage: covered and total, 0 from construction.
    std::uint64_t coveredPixels = 0;
    std::uint64_t totalPixels = 0;
    // Toggled by a debug key; nothing reads it.
    bool bloom = true;

    UVQ_SceneShaders shaders;
    ID3D11InputLayout* quadInputLayout = nullptr;
    std::unique_ptr<QXC::ConstantBuffer> perDrawConstants;
    std::unique_ptr<QXC::ConstantBuffer> particleBatchConstants;
    std::unique_ptr<QXC::ConstantBuffer> velocityConstants;
    ID3D11SamplerState* samplers[kSamplerCount] = {nullptr, nullptr, nullptr, nullptr};
    // Pool entries of the full-screen quad's four vertices and six indices.
    std::uint32_t quadVertexEntry = 0;
    std::uint32_t quadIndexEntry = 0;
    // Handed to every CreateShadowMap call; nothing reads it.
    std::uint32_t shadowMapCounter = 0;
    std::unique_ptr<ORQ::FBO> motionBlurColorTarget;
    std::unique_ptr<ORQ::FBO> motionBlurVelocityTarget;

    // Mesh drawing: the texture-scroll offsets of each material, sampled once per frame.
    struct TextureOffsetCache {
        bool stamped = false;
        std::int32_t frameStamp = 0;
        float lastTime = 0.0f;
        // Track start times handed to the track evaluation (u, v).
        float cursors[2] = {0.0f, 0.0f};
        // The negated track values (u, v).
        float offsets[2] = {0.0f, 0.0f};
    };
    // Keys not owned.
    std::unordered_map<const QXC::Material*, TextureOffsetCache> textureOffsetCaches;

protected:
    // Planar maps with their reflection target.
    std::unique_ptr<QXC::PlanarMap> NewPlanarMap(std::uint32_t width, std::uint32_t height,
                                                 const std::string& name) override;

private:
    UVQ::UVQMesh3Factory mesh3Factory_;
    UVQ::UVQTextureFactory textureFactory_;
    UVQ::UVQAnimatedEmitterFactory emitterFactory_;
    UVQ::UVQLightFactory lightFactory_;
    QXC::AnimatedEmitterFactory baseEmitterFactory_;
    std::unique_ptr<UVQ::MaterialFactory> materialFactory_;
};
