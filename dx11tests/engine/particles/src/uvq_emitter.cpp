/*
 * Advances a ring of 1000 particle records on the GPU and binds the newest ones for an instanced
 * draw. Process builds the shaders, buffers and states; Simulate works out the steps due and the
 * emission rate, sets the pipeline once and runs Advance for each step; BindForDraw binds what the
 * last step wrote. Two buffers swap roles: current and drawn name the same one, next names the
 * other, and Advance exchanges them after its stream-output pass. The write positions reach the
 * shader through FillConstants, so they move before it runs. setRenderShader has to come before
 * BindForDraw.
 */
#include "dx11tests/uvq_emitter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "dx11tests/device_access.h"
#include "dx11tests/shader.h"
#include "dx11tests/uvq_buffer.h"
#include "qxc/keyframe_node.h"

namespace UVQ {

namespace {

constexpr const char* kProcessError = "Unexpected error code at: void __cdecl UVQ::UVQEmitter::Process(void)";
constexpr const char* kRenderShaderError =
    "Unexpected error code at: void __cdecl UVQ::UVQEmitter::setRenderShader(const class Shader *)";
constexpr const char* kAdvanceError = "Unexpected error code at: void __cdecl UVQ::UVQEmitter::Advance(void)";
constexpr const char* kProcessFailed = "Error in UVQEmitter::Process";

// The particle record: both particle buffers and the stream output.
const D3D11_INPUT_ELEMENT_DESC kRecordElements[] = {
    {"TEX_COORD", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEX_COORD", 1, DXGI_FORMAT_R32G32B32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEX_COORD", 2, DXGI_FORMAT_R32G32B32_FLOAT, 0, 24, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEX_COORD", 3, DXGI_FORMAT_R32G32B32_FLOAT, 0, 36, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEX_COORD", 4, DXGI_FORMAT_R32G32B32_FLOAT, 0, 48, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TANGENT", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 60, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"BINORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 72, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"NORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 84, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEX_COORD", 5, DXGI_FORMAT_R32G32B32_FLOAT, 0, 96, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

// Each entry writes three components to output slot 0, packed in order: 9 * 3 * 4 = 108 bytes,
// which is kRecordStride. Order and sizes must match kRecordElements, because the next step reads
// these bytes back through that layout.
const D3D11_SO_DECLARATION_ENTRY kStreamOutputEntries[] = {
    {0, "TEX_COORD", 0, 0, 3, 0}, {0, "TEX_COORD", 1, 0, 3, 0}, {0, "TEX_COORD", 2, 0, 3, 0},
    {0, "TEX_COORD", 3, 0, 3, 0}, {0, "TEX_COORD", 4, 0, 3, 0}, {0, "TANGENT", 0, 0, 3, 0},
    {0, "BINORMAL", 0, 0, 3, 0},  {0, "NORMAL", 0, 0, 3, 0},    {0, "TEX_COORD", 5, 0, 3, 0},
};

// The quad corners at slot 0 and three members of the drawn record per instance at slot 1.
const D3D11_INPUT_ELEMENT_DESC kDrawElements[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEX_COORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 8, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEX_COORD", 1, DXGI_FORMAT_R32G32B32_FLOAT, 1, 0, D3D11_INPUT_PER_INSTANCE_DATA, 1},
    {"TEX_COORD", 2, DXGI_FORMAT_R32_FLOAT, 1, 12, D3D11_INPUT_PER_INSTANCE_DATA, 1},
    {"TEX_COORD", 5, DXGI_FORMAT_R32G32B32_FLOAT, 1, 96, D3D11_INPUT_PER_INSTANCE_DATA, 1},
};

// Two triangles of (x, y, u, v); the buffer keeps a pointer to it until commit.
const float kQuadVertices[UVQEmitter::kQuadVertexCount * 4] = {
    -1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, -1, 1, 0, 0, -1, -1, 0, 1,
};

// Takes the pointer by reference so that the member itself becomes null and a second call does
// nothing.
template <typename T>
void Release(T*& object) {
    if (object) {
        object->Release();
        object = nullptr;
    }
}

// A committed vertex buffer from the registered factory.
UVQVertexBuffer* CreateVertexBuffer(const void* data, std::uint32_t stride, std::uint32_t count, bool streamOutput) {
    // The unique_ptr owns the buffer until the cast and the commit have both succeeded, so a throw
    // frees it. A missing factory, a buffer of another class and a failed commit end in the same
    // error. The caller owns the result.
    QXC::VertexBuffer::Factory* factory = QXC::GetVertexBufferFactory();
    std::unique_ptr<QXC::VertexBuffer> created(factory ? factory->create(data, stride, count, false, false, streamOutput)
                                                       : nullptr);
    auto* buffer = dynamic_cast<UVQVertexBuffer*>(created.get());
    if (!buffer || buffer->commit() != QXC::BufferOk) {
        throw std::runtime_error(kProcessFailed);
    }
    created.release();
    return buffer;
}

void WriteVector3(float* out, const QXC::Vector3& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

} // namespace

UVQEmitter::UVQEmitter(const std::string& name, QXC::Node* parent, QXC::Object* userData)
    : QXC::_emitter(name, QXC::OBJECT_EMITTER_7, parent, userData) {}

// Also runs after a Process that threw halfway: members not reached are still null, and both
// Release and delete accept that. The current, next and drawn pointers only alias particleBuffers
// and must not be deleted as well.
UVQEmitter::~UVQEmitter() {
    Release(depthOffState);
    Release(streamOutputShader);
    Release(renderLayout);
    delete quadBuffer;
    delete particleBuffers[0];
    delete particleBuffers[1];
    Release(advectionLayout);
}

void UVQEmitter::Process() {
    particleCount = static_cast<std::int32_t>(kCapacity);
    ID3D11Device* device = ORQ::GetD3DDevice();

    const ShaderDefines defines{"SV_30"};
    advectionShader = Shader::CreateShader("particleAdvect.vs", "particleAdvect.fs", &defines);
    if (!advectionShader) {
        throw std::runtime_error(kProcessFailed);
    }
    // The device checks the record layout below against the input signature in this byte code.
    const std::vector<unsigned char>& vertexCode = advectionShader->vertex.byteCode;

    // The stream-output stage passes the advected records on unchanged.
    const std::string geometryFile = Shader::GetCompiledFileName(Shader::GetCurrentDirectory() + "particleAdvect.gs", &defines);
    if (geometryFile.empty()) {
        throw std::runtime_error(kProcessFailed);
    }
    const std::vector<unsigned char> geometryCode = Shader::ReadFile(geometryFile, "shaders_dx_bin/");
    const UINT stride = kRecordStride;
    // NO_RASTERIZED_STREAM sends the records to the target only, so the steps need no pixel
    // shader. The single stride covers output slot 0.
    if (FAILED(device->CreateGeometryShaderWithStreamOutput(
            geometryCode.data(), geometryCode.size(), kStreamOutputEntries, std::size(kStreamOutputEntries), &stride, 1,
            D3D11_SO_NO_RASTERIZED_STREAM, nullptr, &streamOutputShader))) {
        streamOutputShader = nullptr;
        throw std::runtime_error(kProcessError);
    }

    // Both get the stream-output flag, since each is in turn the source and the target of a step.
    particleBuffers[0] = CreateVertexBuffer(nullptr, kRecordStride, kCapacity, true);
    particleBuffers[1] = CreateVertexBuffer(nullptr, kRecordStride, kCapacity, true);

    if (FAILED(device->CreateInputLayout(kRecordElements, std::size(kRecordElements), vertexCode.data(),
                                         vertexCode.size(), &advectionLayout))) {
        advectionLayout = nullptr;
        throw std::runtime_error(kProcessError);
    }

    quadBuffer = CreateVertexBuffer(kQuadVertices, kQuadStride, kQuadVertexCount, false);
    // Zeroed fields mean depth test off, depth writes masked and stencil off.
    const D3D11_DEPTH_STENCIL_DESC depthOff{};
    if (FAILED(device->CreateDepthStencilState(&depthOff, &depthOffState))) {
        depthOffState = nullptr;
        throw std::runtime_error(kProcessError);
    }

    // Current and drawn start on the same buffer and next on the other. Advance relies on this
    // when it swaps them.
    currentBuffer = particleBuffers[0];
    drawnBuffer = particleBuffers[0];
    nextBuffer = particleBuffers[1];
}

std::int32_t UVQEmitter::Update(float /*timeMs*/) {
    return 0;
}

void UVQEmitter::Simulate(std::uint32_t timeMs) {
    // The previous time has to be saved before it is overwritten, as the frame length is the
    // difference of the two.
    previousTimeMs = lastTimeMs;
    lastTimeMs = timeMs;
    effectiveRate = spawnRate;
    // Unsigned, as in the ring emitter: a time going back runs the most steps.
    const int steps = QXC::EmitterParticleSteps(*this, static_cast<float>(timeMs - previousTimeMs) / 1000.0f);
    if (rateTrack) {
        QXC::Vector4 value;
        float time = static_cast<float>(timeMs) / 1000.0f;
        float start = 0.0f;
        QXC::EvaluateTrack(value, rateTrack, time, start, false);
        // Only the upper end is clipped. A track value of 4 leaves the rate alone, 0.5 halves it,
        // and a negative one passes through and makes the rate negative, which Advance handles.
        effectiveRate *= std::min(value.x, 1.0f);
    }
    // Without the GPU objects of Process and the scene's constants there is nothing to advance.
    if (steps == 0 || !streamOutputShader || !particleConstants) {
        return;
    }

    ID3D11DeviceContext* context = ORQ::GetD3DContext();
    // These bindings hold for all the steps of the frame, because Advance changes only buffers,
    // stream-output targets and constants.
    context->OMSetDepthStencilState(depthOffState, 0);
    context->IASetInputLayout(advectionLayout);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
    context->VSSetShader(advectionShader->vertex.shader, nullptr, 0);
    context->GSSetShader(streamOutputShader, nullptr, 0);
    context->PSSetShader(nullptr, nullptr, 0);
    for (int step = 0; step < steps; ++step) {
        Advance();
    }
    // Left bound, the stream-output shader would also run in the draws that follow. The depth
    // state, layout and topology stay as the steps set them.
    context->GSSetShader(nullptr, nullptr, 0);
}

void UVQEmitter::Advance() {
    // Fractions add up until a whole particle is due: rate 10 gives 0.25 a step, so the fourth
    // step reaches 1.0 and births one. The cap limits a step to 250, a quarter of the ring.
    float due = effectiveRate / 40.0f + spawnAccumulator;
    due = std::min(due, static_cast<float>(kCapacity) * 0.25f);
    spawnAccumulator = due;
    previousWritePosition = writePosition;
    // All records count as live, whatever has been emitted.
    liveCount = kCapacity;
    // A negative rate (from the rate track) gives births to none.
    const auto born = due > 0.0f ? static_cast<std::uint32_t>(std::trunc(due)) : 0u;
    // Wraps at the end of the ring: 750 + 250 gives 0.
    writePosition = (writePosition + born) % kCapacity;
    // An emission drops the remainder: rate 100 makes 2.5 due, births 2 and carries nothing over.
    // Below 1 the sum stays for the next step, negative sums included.
    if (due >= 1.0f) {
        spawnAccumulator = 0.0f;
    }

    void* mapped = particleConstants->map();
    if (!mapped) {
        throw std::runtime_error(kAdvanceError);
    }
    // Runs after the positions have moved, so the shader sees the old and the new one of this very
    // step.
    FillConstants(mapped);
    particleConstants->unmap();

    ID3D11DeviceContext* context = ORQ::GetD3DContext();
    // Slot 1 may still hold the target from the last draw.
    ID3D11Buffer* inputs[2] = {currentBuffer->GetBuffer(), nullptr};
    const UINT strides[2] = {kRecordStride, 0};
    const UINT offsets[2] = {0, 0};
    context->IASetVertexBuffers(0, 2, inputs, strides, offsets);
    ID3D11Buffer* target = nextBuffer->GetBuffer();
    // Offset 0 makes each step overwrite the target from its first record.
    context->SOSetTargets(1, &target, offsets);
    context->Draw(kCapacity, 0);
    ID3D11Buffer* none = nullptr;
    // The target becomes an input of the next step or of the draw, and Direct3D does not allow a
    // buffer to be bound for both at once.
    context->SOSetTargets(1, &none, offsets);

    // With A current and drawn and B next, B was just written: next becomes A, current and drawn
    // become B. next has to take the old drawn buffer before that pointer is replaced.
    UVQVertexBuffer* written = nextBuffer;
    nextBuffer = drawnBuffer;
    currentBuffer = written;
    drawnBuffer = written;
}

void UVQEmitter::FillConstants(void* mappedConstants) const {
    auto* out = static_cast<float*>(mappedConstants);
    const QXC::Matrix4x4& world = worldTransforms[0];
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Transposed: float 1 of the output is element 4 of the world matrix.
            out[row * 4 + column] = world[column * 4 + row];
        }
    }
    // Copied as raw bits, since the shader reads the positions as integers; a float assignment
    // would convert them.
    std::memcpy(out + 48, &previousWritePosition, sizeof(std::uint32_t));
    std::memcpy(out + 49, &writePosition, sizeof(std::uint32_t));
    out[50] = sizeAtBirth;
    out[51] = sizeAtDeath;
    out[52] = spawnApertureX;
    out[53] = spawnApertureZ;
    out[54] = spawnApertureY;
    out[55] = focus;
    const QXC::RingParticle* templates[2] = {&minTemplate, &maxTemplate};
    // The minimum template fills floats 56-59 and 64-67, the maximum 60-63 and 68-71. speedChange
    // takes the fourth place in both the frequency and the amplitude row.
    for (int end = 0; end < 2; ++end) {
        const QXC::RingParticle& t = *templates[end];
        float* frequencies = out + 56 + end * 4;
        float* amplitudes = out + 64 + end * 4;
        std::copy(t.turbulenceFrequencies, t.turbulenceFrequencies + 3, frequencies);
        frequencies[3] = t.speedChange;
        std::copy(t.turbulenceAmplitudes, t.turbulenceAmplitudes + 3, amplitudes);
        amplitudes[3] = t.speedChange;
    }
    out[72] = color.x;
    out[73] = color.y;
    out[74] = color.z;
    out[75] = color.w;
    WriteVector3(out + 76, drift);
    out[79] = gravity;
    out[80] = lifetimeSeconds;
}

void UVQEmitter::setRenderShader(const Shader* shader) {
    if (shader == renderShader) {
        return;
    }
    Release(renderLayout);
    // Cleared before the attempt, so that after a failure the same shader is not taken for already
    // built and can be tried again.
    renderShader = nullptr;
    if (!shader) {
        return;
    }
    const std::vector<unsigned char>& code = shader->vertex.byteCode;
    if (FAILED(ORQ::GetD3DDevice()->CreateInputLayout(kDrawElements, std::size(kDrawElements), code.data(), code.size(),
                                                      &renderLayout))) {
        renderLayout = nullptr;
        throw std::runtime_error(kRenderShaderError);
    }
    renderShader = shader;
}

// Needs the buffers of Process and the layout of setRenderShader. Call it after the frame's
// Simulate, because each step changes which buffer is drawn.
void UVQEmitter::BindForDraw() {
    ID3D11DeviceContext* context = ORQ::GetD3DContext();
    ID3D11Buffer* buffers[2] = {quadBuffer->GetBuffer(), drawnBuffer->GetBuffer()};
    const UINT strides[2] = {kQuadStride, kRecordStride};
    const UINT offsets[2] = {0, 0};
    context->IASetVertexBuffers(0, 2, buffers, strides, offsets);
    context->IASetInputLayout(renderLayout);
    // The steps leave a point list behind.
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
}

// The caller owns the new object, which holds no GPU objects until Process is called.
QXC::Object* UVQAnimatedEmitterFactory::Create(const std::string& name, QXC::Node* parent, QXC::Object* userData) {
    return new UVQEmitter(name, parent, userData);
}

} // namespace UVQ
