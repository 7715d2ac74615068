#pragma once
// A shadow map of the scene: a square render target in one of three techniques, with an
// optional separable blur of the "simple projective" map. Its casters, receivers, light camera
// and shadow matrix come from QXR_Scene::SetupShadowMap. Test thread only.

#include <d3d11.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include <dx11tests/qxr_scene.h>

struct Shader;

namespace ORQ {
class FBO;
}

class ShadowMap : public QXR_ShadowMap {
public:
    // The technique names, compared exactly.
    static constexpr std::string_view kSimpleProjective = "simple projective";
    static constexpr std::string_view kDepthMapDepth = "depth map(depth)";
    static constexpr std::string_view kDepthMapColor = "depth map(color)";

    // Two passes over a full-screen quad into two colour targets of the map's size: the map's
    // texture blurred along x into the first, that along y into the second.
    class Blur {
    public:
        // Bytes of the blur's vertex constants; register 127.xy holds the step.
        static constexpr UINT kConstantBytes = 2272;
        static constexpr int kStepRegister = 127;

        // Both targets, the "blur.vs" / "blur.fs" pair (null when it cannot be made, and then no
        // input layout), the quad in the buffer pools, the layout and the constant buffer. Throws
        // std::runtime_error "Unexpected error code at: ..." when the layout or buffer is refused.
        Blur(std::uint32_t& counter, int size);
        ~Blur();
        Blur(const Blur&) = delete;
        Blur& operator=(const Blur&) = delete;

        // The two passes from `source`; nothing without a shader.
        void Apply(ORQ::FBO& source);

        ORQ::FBO& GetFirstTarget() { return *first_; }
        ORQ::FBO& GetSecondTarget() { return *second_; }
        const Shader* GetShader() const { return shader_; }
        std::uint32_t& GetCounter() { return counter_; }

    private:
        void Pass(ORQ::FBO& target, ORQ::FBO& source, float stepX, float stepY);

        std::uint32_t& counter_;
        // One texel of the map.
        float step_;
        Shader* shader_ = nullptr;
        ID3D11InputLayout* layout_ = nullptr;
        std::unique_ptr<ORQ::FBO> first_;
        std::unique_ptr<ORQ::FBO> second_;
        std::uint32_t quadVertices_ = 0;
        std::uint32_t quadIndices_ = 0;
        ID3D11Buffer* constantBuffer_ = nullptr;
        float constants_[kConstantBytes / sizeof(float)] = {};
    };

    // The target of the technique with its viewport (1, 1, size - 2, size - 2, 0, 1), the blur
    // for a "simple projective" map with the flag, then one finish pass. The technique must be
    // one of the three names.
    ShadowMap(std::uint32_t size, std::string_view technique, std::uint32_t& counter, bool blur);
    ~ShadowMap() override;

    void Bind();
    // Discards the depth, blurs, and binds the current target (or the back buffer).
    void Finish();
    // Colour white and depth 1.
    void Clear();
    std::uint32_t GetSize() const { return size; }

    // What the scene samples: the blur's second target with a blur, else the map's own.
    ID3D11ShaderResourceView* GetTexture();
    ORQ::FBO& GetTarget() { return *target_; }
    Blur* GetBlur() { return blur_.get(); }

private:
    std::unique_ptr<ORQ::FBO> target_;
    std::unique_ptr<Blur> blur_;
};

// A new map for one of the three technique names; null for any other.
ShadowMap* CreateShadowMap(std::uint32_t size, std::string_view technique, std::uint32_t& counter, bool blur);
