#pragma once
// The Direct3D 11 scene material: binds one of its shaders by mesh kind and pass, its textures at
// their pixel-shader slots and the render states its material type demands; it can carry a video
// texture. Its shaders come from the precompiled shader cache. Test thread only.

#include <d3d11.h>

#include <memory>
#include <string>

#include <dx11tests/qxc_scene_factories.h>
#include <dx11tests/qxr_material.h>

namespace QXC {
class TheoraVideo;
}

namespace UVQ {

class PlanarMap;
class UVQTexture;

// The shader the last material bind made current; null before any bind.
Shader* GetCurrentShader();
void SetCurrentShader(Shader* shader);

class Material : public QXR::Material {
public:
    // Pass variants of Bind.
    static constexpr int kDepthOnlyPass = -1;
    static constexpr int kColorPass = 0;
    static constexpr int kColorAfterPrepass = 1;
    // Texture slots bound to the pixel-shader slot of the same number, and the slot of the
    // further texture (the material's texture array).
    static constexpr int kBoundTextureSlots = 8;
    static constexpr UINT kFurtherTextureSlot = 15;

    explicit Material(const std::string& name);
    // Deletes the video texture, then the video player.
    ~Material() override;

    // The depth-only set's shader for the kind when the variant is kDepthOnlyPass, else the normal
    // set's, made current and bound; the textures of slots 7 down to 0 (the video texture, if any,
    // in place of texture 0 and not counted), each one bound adding 1 to `textureCount`; the
    // texture array at slot 15; then the render states of the material type and the z-prepass
    // variant through the current D3DStateStack.
    void Bind(int& textureCount, QXR::MeshKind kind, int variant);
    // Depth test off, LESS, write all, depth range 0 to 1, blending off, no culling.
    static void Unbind();

    // Replaces the video player and video texture with new ones over the file.
    void SetVideo(const std::string& path) override;
    // Forwards the time to the video texture, when there is one.
    void UpdateVideo(float seconds) override;

    Shader* CreateShader(const std::string& vertexFile, const std::string& pixelFile, const QXR::DefineSet& defines,
                         int& status) override;

    UVQTexture* GetVideoTexture() const { return videoTexture_.get(); }

    // The 2.7 frame's reflection target of this material; not owned.
    PlanarMap* planarMap = nullptr;

private:
    void ApplyStates(int variant) const;

    // The texture reads the player, so it is declared after it and destroyed first.
    std::unique_ptr<QXC::TheoraVideo> videoPlayer_;
    std::unique_ptr<UVQTexture> videoTexture_;
};

// Creates the scene's materials (object type 3): a UVQ::Material without shaders.
class MaterialFactory : public QXC::MaterialFactory {
public:
    Material* Create(const std::string& name, QXC::Node* parent, QXC::Object* userData) override;
};

} // namespace UVQ
