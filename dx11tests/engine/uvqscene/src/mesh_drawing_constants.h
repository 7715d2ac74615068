#pragma once
// The register contents of the scene's three constant buffers for one mesh draw. Each filler
// writes a whole buffer image (registers it does not name are 0). Test thread only.

#include <cstddef>
#include <cstdint>

#include <qxc/matrix4x4.h>

class UVQ_Scene;

namespace QXC {
class Camera;
class Light;
class Material;
class Mesh;
} // namespace QXC

namespace UVQ {
class Material;
class Mesh3;
} // namespace UVQ

namespace MeshDrawing {

// Registers per skinning matrix (three rows of four floats) and the joints the buffers hold.
constexpr std::size_t kRegistersPerJoint = 3;
constexpr std::size_t kBufferJoints = 32;

// What one draw places the mesh with.
struct DrawMatrices {
    QXC::Matrix4x4 modelViewProjection;
    QXC::Matrix4x4 modelView;
    QXC::Matrix4x4 model;
    QXC::Matrix4x4 inverseModel;
};

// Float4 registers over a mapped buffer of `registerCount` registers.
class Registers {
public:
    Registers(void* data, std::size_t registerCount);

    void Set(std::size_t reg, float x, float y, float z, float w);
    // Rows of the matrix, one per register (the transpose of its column-major storage).
    void SetTransposed(std::size_t reg, const QXC::Matrix4x4& matrix);
    // The column-major storage as it is.
    void SetStored(std::size_t reg, const QXC::Matrix4x4& matrix);
    // Up to `floatCount` floats from `source`, clipped at the end of the buffer.
    void Copy(std::size_t reg, const float* source, std::size_t floatCount);
    float* At(std::size_t reg) { return reg < count_ ? data_ + reg * 4 : nullptr; }

private:
    float* data_;
    std::size_t count_;
};

// The inputs of one per-draw fill.
struct PerDrawInputs {
    const QXC::Camera& camera;
    const QXC::Mesh& mesh;
    const UVQ::Mesh3& geometry;
    // The bound material M.
    const UVQ::Material& material;
    // The mesh's own material (texture offsets); M when the mesh has none.
    const QXC::Material& meshMaterial;
    const UVQ::Material* overrideMaterial;
    QXC::Light* light;
    const DrawMatrices& matrices;
};

// Fills the per-draw constants and binds the environment maps (slots 8, 9), shadow maps (10 +
// slot) and the override's planar reflection (11) that go with them.
void FillPerDraw(UVQ_Scene& scene, Registers& out, const PerDrawInputs& in);
// The particle-batch constants of a batch mesh.
void FillParticleBatch(const UVQ_Scene& scene, Registers& out, const QXC::Mesh& mesh, const DrawMatrices& matrices);
// The velocity constants of the motion-blur pass for a mesh of kind 0, 1 or 2.
void FillVelocity(const UVQ_Scene& scene, Registers& out, const QXC::Mesh& mesh, const UVQ::Mesh3& geometry, int kind,
                  const DrawMatrices& matrices);

} // namespace MeshDrawing
