#pragma once
// The particle emitter of the version 3.0 scenes. It keeps the ring emitter's parameters,
// presets, rate track and step timing, but its particles live in two GPU vertex buffers of 1000
// records: every 0.025-second step streams the whole ring through the advection shader
// ("particleAdvect.vs" with {"SV_30"}) into the other buffer, and the scene draws the records as
// instanced camera-facing quads. No particle data returns to the CPU. Process creates the GPU
// objects once the scene is loaded; the scene then hands over its 336-byte particle constant
// buffer (bound at slot 4) before the first Simulate or draw. Direct3D failures throw
// std::runtime_error. Test thread only.

#include <d3d11.h>

#include <cstdint>
#include <string>

#include "dx11tests/ring_emitter.h"

struct Shader;

namespace UVQ {

class UVQConstantBuffer;
class UVQVertexBuffer;

class UVQEmitter : public QXC::_emitter {
public:
    static constexpr std::uint32_t kCapacity = 1000;
    static constexpr std::uint32_t kRecordStride = 108;
    static constexpr std::uint32_t kQuadStride = 16;
    static constexpr std::uint32_t kQuadVertexCount = 6;
    static constexpr std::uint32_t kConstantBytes = 336;
    // Float offsets in the particle constants: what the scene's draw writes.
    static constexpr std::uint32_t kViewFloat = 16;
    static constexpr std::uint32_t kViewProjectionFloat = 32;

    // Object type 7, every GPU member null or zero.
    UVQEmitter(const std::string& name, QXC::Node* parent, QXC::Object* userData);
    // Releases the Direct3D objects and deletes the buffers.
    ~UVQEmitter() override;

    // Creates the advection shaders, the two particle buffers, the quad, the advection layout and
    // the depth-off state; the capacity (particle count) becomes 1000. Throws "Error in
    // UVQEmitter::Process" when the advection shaders or the buffers cannot be had, the usual
    // "Unexpected error code at: ..." when the device refuses an object.
    void Process() override;
    // The steps due since the last call (fixed 0.025 s, at most five), each emitting rate / 40
    // (scaled by the rate track, clipped to 1) into the ring and advancing every record on the
    // GPU. No step due: nothing is bound and the drawn buffer stays.
    void Simulate(std::uint32_t timeMs) override;
    // The CPU emission count is not used.
    std::int32_t Update(float timeMs) override;

    // Builds the draw layout against the shader's vertex code; nothing for the shader it was
    // built for, null releases it.
    void setRenderShader(const Shader* shader);
    // Writes the emitter's rows of the particle constants (all but view and view-projection)
    // into the mapped buffer; the ring does not move.
    void FillConstants(void* mappedConstants) const;
    // The quad at slot 0, the drawn particle buffer at slot 1 (per instance) and the draw layout.
    void BindForDraw();

    ID3D11InputLayout* advectionLayout = nullptr;
    ID3D11InputLayout* renderLayout = nullptr;
    ID3D11DepthStencilState* depthOffState = nullptr;
    // The scene's; not owned.
    UVQConstantBuffer* particleConstants = nullptr;
    UVQVertexBuffer* quadBuffer = nullptr;
    UVQVertexBuffer* particleBuffers[2] = {nullptr, nullptr};
    // Read by the next step, written by it, read by the draw.
    UVQVertexBuffer* currentBuffer = nullptr;
    UVQVertexBuffer* nextBuffer = nullptr;
    UVQVertexBuffer* drawnBuffer = nullptr;
    // Owned by the shader cache.
    Shader* advectionShader = nullptr;
    ID3D11GeometryShader* streamOutputShader = nullptr;
    // The shader the render layout was built for; not owned.
    const Shader* renderShader = nullptr;
    std::uint32_t previousWritePosition = 0;
    std::uint32_t writePosition = 0;
    float effectiveRate = 0.0f;

private:
    // One step: emission into the ring, the constants, and the stream-output pass.
    void Advance();
};

// Builds UVQEmitter objects (object type 7); the scene registers it under type 7.
class UVQAnimatedEmitterFactory : public QXC::AnimatedEmitterFactory {
public:
    QXC::Object* Create(const std::string& name, QXC::Node* parent, QXC::Object* userData) override;
};

} // namespace UVQ
