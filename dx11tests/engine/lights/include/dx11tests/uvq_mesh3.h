#pragma once
// Scene geometry as the Direct3D 11 scenes draw it. Upload interleaves the attribute arrays into
// one vertex record per vertex and appends it and both index lists to the process-wide buffer
// pools (VboPool, IndexBufferPool); afterwards the vertex data lives only there. The input
// layouts are made once per layout kind, against the vertex code of the shader of the first draw
// with that kind, and live as long as the geometry. Test thread only.

#include <d3d11.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <dx11tests/qxc_buffers.h>
#include <dx11tests/qxr_mesh3.h>
#include <qxc/mesh3.h>
#include <qxc/mesh_factory.h>

struct Shader;

namespace UVQ {

class Mesh3 : public QXR::Mesh3 {
public:
    // Where an attribute sits in the interleaved record.
    struct VertexAttribute {
        std::uint32_t components = 0;
        std::uint32_t stride = 0;
        std::uint32_t offset = 0;
        bool normalized = false;
    };

    // Slots of `attributes`; the others stay zero.
    enum AttributeSlot : std::uint32_t {
        kPosition = 0,
        kNormal,
        kTangent,
        // The colour stream: three floats as they are.
        kColor,
        kTexCoord0,
        kTexCoord1,
        // Two components at offset 0; no stream of its own.
        kTexCoordExtra,
        // Only for geometry with joints.
        kBoneWeights,
        kBoneIndices,
        kAttributeSlots = 16,
    };

    // The cached input layouts, in this order.
    enum LayoutKind : std::uint32_t {
        kLayout27 = 0,
        kLayout27Skinned,
        kLayout30,
        kLayout30Skinned,
        kLayout30Instanced,
        kLayoutKinds,
    };

    // Bytes of one record of the instance stream (input slot 1): two 4x4 float matrices.
    static constexpr std::uint32_t kInstanceRecordSize = 128;

    explicit Mesh3(const std::string& name);
    // Deletes the instance buffer and releases the input layouts, the last kind first.
    ~Mesh3() override;

    // InterleaveAndUpload, then empties (keeping their storage) texture coordinates 0 and 1,
    // positions, normals, tangents and colours.
    void Upload();
    // Once per geometry (nothing when it already has a vertex entry): computes missing tangents,
    // writes the records, appends them to the vertex pool with the record size as stride and
    // each non-empty index list to the index pool, recording entries, offsets and index counts,
    // and empties the index lists. The descriptor of an attribute the record lacks keeps offset 0,
    // so that the layouts naming it read inside the record. A geometry without positions gets no
    // vertex entry, an empty index list no index entry. Throws std::runtime_error "Out of memory"
    // when the records cannot be allocated, and the pools' "Unexpected error code at: ..." errors.
    void InterleaveAndUpload();

    // Sets the cached layout of the kind, creating it against `shader`'s vertex code when there
    // is none yet; a shader handed over later is not looked at. Throws std::runtime_error
    // "Unexpected error code at: void __cdecl UVQ::Mesh3::BindLayout27(class Shader *)" (with the
    // operation's own name) when the device refuses the layout, also for a null shader.
    void BindLayout27(const Shader* shader);
    void BindLayout27_Skinned(const Shader* shader);
    void BindLayout30(const Shader* shader);
    void BindLayout30_Skinned(const Shader* shader);
    void BindLayout30_Instanced(const Shader* shader);

    // The element list of a layout kind at this geometry's attribute offsets.
    std::vector<D3D11_INPUT_ELEMENT_DESC> LayoutElements(LayoutKind kind) const;
    ID3D11InputLayout* GetLayout(LayoutKind kind) const { return kind < kLayoutKinds ? layouts_[kind] : nullptr; }

    // Bytes of one interleaved record, 0 before upload.
    std::uint32_t vertexStride = 0;
    VertexAttribute attributes[kAttributeSlots];
    // One-based pool entries; 0 = none.
    std::uint32_t vertexPoolEntry = 0;
    std::uint32_t indexPoolEntries[2] = {0, 0};
    std::uint32_t indexPoolOffsets[2] = {0, 0};
    // 16-bit indices per level of detail, as uploaded.
    std::uint32_t indexCounts[2] = {0, 0};
    // The per-instance stream of the 3.0 scenes, made when first needed; owned.
    std::unique_ptr<QXC::VertexBuffer> instanceBuffer;

private:
    void bindLayout(LayoutKind kind, const Shader* shader, const char* signature);

    ID3D11InputLayout* layouts_[kLayoutKinds] = {nullptr, nullptr, nullptr, nullptr, nullptr};
};

// The scene's geometry factory: every geometry is a UVQ::Mesh3 without pool entries or layouts.
class UVQMesh3Factory : public QXC::Mesh3Factory {
public:
    QXC::Mesh3* Create(const std::string& name) override;
};

} // namespace UVQ
