#pragma once
// The deferred frame of the 3.0 scenes: opaque meshes into the G-buffer, lights accumulated by
// drawing their volumes, the lit image composed into a full-size target, then particles, light
// shafts, lens flares and the remaining lists over it, and bloom with depth of field into the
// output target (the current off-screen target, else the back buffer). Test thread only.

#include <d3d11.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <dx11tests/post_processing.h>
#include <dx11tests/uvq_scene.h>

namespace UVQ {
class UVQEmitter;
class UVQTexture;
} // namespace UVQ

class UVQ_Scene_30 : public UVQ_Scene {
public:
    static constexpr int kFilterCount = 16;
    static constexpr int kUsedFilters = 11;
    static constexpr std::uint32_t kPostProcessConstantBytes = 48;
    static constexpr std::uint32_t kParticleConstantBytes = 336;
    // Light-shaft geometry of one frame.
    static constexpr std::uint32_t kShaftVertexCapacity = 1024;
    static constexpr std::uint32_t kShaftIndexCapacity = 1024;
    // Light types the frame tells apart: 128 and 129 get no volume and no query.
    static constexpr int kUnqueriedLight = 128;
    static constexpr int kParallelLight = 129;
    static constexpr int kOmniLight = 130;
    static constexpr int kSpotLight = 131;
    static constexpr int kShadowDecalLight = 134;
    // Float4 registers of the per-draw constants that the frame writes.
    static constexpr int kVolumeModelViewProjection = 0;
    static constexpr int kVolumeModelView = 4;
    static constexpr int kVolumeModel = 8;
    static constexpr int kShadowMatrix = 16;
    static constexpr int kViewDirection = 123;
    static constexpr int kEye = 124;
    static constexpr int kShaftZero = 125;
    static constexpr int kLightPosition = 126;
    static constexpr int kShaftTime = 129;
    static constexpr int kInverseRadius = 131;
    static constexpr int kLightColor = 132;
    static constexpr int kViewportSize = 133;
    static constexpr int kDepthValues = 134;
    static constexpr int kSpotAxis = 135;
    static constexpr int kInverseModelView = 136;
    static constexpr int kSpotCone = 141;

    enum DepthState {
        kDepthWrite,
        kDepthOff,
        kDepthTestLess,
        kDepthTestLessEqual,
        kDepthTestGreaterEqual,
        kDepthStates
    };
    enum RasterizerState { kCullFront, kNoCulling, kRasterizerStates };
    enum BlendState { kAdditive, kAlphaBlend, kMultiply, kNoColor, kBlendStates };

    // The base, no G-buffer, sixteen empty filters, every resource null.
    UVQ_Scene_30();
    // The G-buffer, the three textures, the constant buffers, the volume and shaft buffers, the
    // states and the filters, then the base.
    ~UVQ_Scene_30() override;

    // Status 22 (QXC_DX_FEATURE_LEVEL) below feature level 10_1 with nothing created; else the
    // base's load, then CreateFrameResources. The first non-zero status is returned.
    QXC::QXC_Status Process_GL(ORQ::FBO_COLORMODE colorMode, ORQ::FBO_DEPTHMODE depthMode, int fsaa) override;
    // What this frame adds to the base's resources: the spot, fire and fog textures, the
    // texture-copy shader, the light volumes, the shaft buffers, the two constant buffers, the
    // G-buffer, the states, the eleven filters, the emitters' GPU objects and the lens-flare
    // lights' query rings. Throws "Unexpected error code at: ..." when a blend or depth-stencil
    // state is refused (the G-buffer and the filters throw their own).
    QXC::QXC_Status CreateFrameResources();

    // Nothing before the load has made the G-buffer.
    void RenderFrame() override;
    // A non-empty list drawn front to back; bucket 0 refreshes its instance buffers first.
    void Render(const QXC::Camera& camera, const std::vector<QXC::Mesh*>& meshes, QXC::Material* overrideMaterial,
                QXC::PlanarMap* planarMap, int lod, QXC::Light* light) override;

    // Ascending by the distance of each mesh's centre from the camera's near plane; a mesh whose
    // box reaches past the float range sorts with key 0.
    static void SortFrontToBack(const QXC::Camera& camera, std::vector<QXC::Mesh*>& meshes);
    // The list's instance records regrouped, then per mesh its geometry's records for its
    // material written into the geometry's instance buffer (made when missing or too small).
    void UpdateInstanceBuffers(const std::vector<QXC::Mesh*>& meshes);
    // The volume of an omni light, spot light or shadow decal with its constants; nothing for
    // other types.
    void RenderLightVolume(QXC::Light& light);
    // One light's range of the shaft buffers; nothing for an index count of 0.
    void RenderLightShaft(QXC::Light& light, int indexCount, int firstIndex);
    // The emitter's instanced quads with the scene's fire or spark material.
    void RenderEmitter(UVQ::UVQEmitter& emitter);
    // The numbered frames path_0001.png, ... as one texture; null when none loads or the upload
    // fails.
    static UVQ::UVQTexture* LoadTexture(const std::string& path);

    std::unique_ptr<PP> gbuffer;
    std::array<Filter, kFilterCount> filters;
    // Owned by the shader cache.
    Shader* textureCopyShader = nullptr;
    ID3D11DepthStencilState* depthStates[kDepthStates] = {};
    ID3D11RasterizerState* rasterizerStates[kRasterizerStates] = {};
    ID3D11BlendState* blendStates[kBlendStates] = {};
    std::unique_ptr<QXC::ConstantBuffer> postProcessConstants;
    std::unique_ptr<QXC::ConstantBuffer> particleConstants;
    std::unique_ptr<QXC::VertexBuffer> sphereVertices;
    std::unique_ptr<QXC::IndexBuffer> sphereIndices;
    std::unique_ptr<QXC::VertexBuffer> coneVertices;
    std::unique_ptr<QXC::IndexBuffer> coneIndices;
    std::unique_ptr<QXC::VertexBuffer> shaftVertices;
    std::unique_ptr<QXC::IndexBuffer> shaftIndices;
    std::unique_ptr<UVQ::UVQTexture> fireTexture;
    std::unique_ptr<UVQ::UVQTexture> fogTexture;
    std::unique_ptr<UVQ::UVQTexture> spotTexture;

private:
    void CreateStates();
    void CreateFilters();
    // UVQ_Scene::Render with the scene camera and defaults; an empty list draws nothing.
    void RenderList(const std::vector<QXC::Mesh*>& meshes, QXC::Light* light = nullptr);
    void RenderOcclusionQueries();
    void RenderLightShafts();
    void RenderLensFlares();
    void RenderPostProcessing();
    void BindQuad();
    // The filter's own target (with the depth view given), else the output target.
    void BindFilterTarget(Filter& filter, ID3D11DepthStencilView* depth);
    void ReleaseStates();
};
