/*
 * Packs a geometry's separate attribute arrays into interleaved records, places them and the index
 * lists in the shared pools, and binds input layouts that describe the records. The upload leaves
 * each attribute's position in `attributes`, and LayoutElements builds the element lists from
 * there. The upload therefore has to come before the first bind of a layout kind: a layout is
 * cached on that bind and does not follow later changes of the offsets.
 */
#include "dx11tests/uvq_mesh3.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include <dx11tests/buffer_pool.h>
#include <dx11tests/device_access.h>
#include <dx11tests/mesh_streams.h>
#include <dx11tests/shader.h>
#include <dx11tests/unexpected_error.h>

namespace UVQ {

namespace {

constexpr std::uint32_t kTexCoordSize = 8;
constexpr std::uint32_t kPositionSize = 12;
constexpr std::uint32_t kPackedVectorSize = 4;
constexpr std::uint32_t kColorSize = 12;
constexpr std::uint32_t kBoneWeightsSize = 16;
constexpr std::uint32_t kBoneIndicesSize = 4;

// The record writer copies whole vector objects with memcpy, so their sizes must equal the sizes
// the offsets are built from.
static_assert(sizeof(QXC::Vector2) == kTexCoordSize && sizeof(QXC::Vector3) == kPositionSize &&
              sizeof(QXC::Vector4) == kBoneWeightsSize);

// A unit-range component as an unsigned byte; out-of-range input is clamped, NaN packs as -1.
std::uint8_t PackComponent(float value) {
    const float clamped = value > 1.0f ? 1.0f : (value >= -1.0f ? value : -1.0f);
    // Maps -1 to 0, 0 to 127 (127.5 cut off) and 1 to 255; the clamp keeps the result within a
    // byte.
    return static_cast<std::uint8_t>((clamped + 1.0f) * 0.5f * 255.0f);
}

// Element `i` of a per-vertex array, zero past its end.
template <class T>
T At(const std::vector<T>& array, std::size_t i) {
    // Lets an attribute array be shorter than the positions. A missing normal is then a zero
    // vector, which packs as 127, 127, 127.
    return i < array.size() ? array[i] : T{};
}

void WritePacked(unsigned char* out, const QXC::Vector3& v) {
    out[0] = PackComponent(v.x);
    out[1] = PackComponent(v.y);
    out[2] = PackComponent(v.z);
    // Fills the fourth channel of the four-byte format.
    out[3] = 0;
}

D3D11_INPUT_ELEMENT_DESC VertexElement(const char* semantic, DXGI_FORMAT format, std::uint32_t offset) {
    return {semantic, 0, format, 0, offset, D3D11_INPUT_PER_VERTEX_DATA, 0};
}

// The parts of the interleaved record, in record order.
enum RecordPart : int {
    // This order fixes the record's layout. The `present` and `sizes` tables in
    // InterleaveAndUpload list their values in the same order and must change with it.
    kPartTexCoord0,
    kPartTexCoord1,
    kPartPosition,
    kPartNormal,
    kPartTangent,
    kPartColor,
    kPartBoneWeights,
    kPartBoneIndices,
    kRecordParts,
};

// Indexed by LayoutKind, so the entries must stay in the order of that enum.
const char* const kSignatures[Mesh3::kLayoutKinds] = {
    "void __cdecl UVQ::Mesh3::BindLayout27(class Shader *)",
    "void __cdecl UVQ::Mesh3::BindLayout27_Skinned(class Shader *)",
    "void __cdecl UVQ::Mesh3::BindLayout30(class Shader *)",
    "void __cdecl UVQ::Mesh3::BindLayout30_Skinned(class Shader *)",
    "void __cdecl UVQ::Mesh3::BindLayout30_Instanced(class Shader *)",
};

} // namespace

Mesh3::Mesh3(const std::string& name) : QXR::Mesh3(name) {}

Mesh3::~Mesh3() {
    instanceBuffer.reset();
    for (int kind = kLayoutKinds - 1; kind >= 0; --kind) {
        if (layouts_[kind]) layouts_[kind]->Release();
        layouts_[kind] = nullptr;
    }
}

void Mesh3::Upload() {
    InterleaveAndUpload();
    QXC::ClearAttributeArrays(*this);
}

void Mesh3::InterleaveAndUpload() {
    // Pool entries are one-based, so a nonzero one means the records are uploaded. A geometry
    // without positions never gets an entry and passes this check each time; its index lists are
    // not added twice because they are emptied after their upload.
    if (vertexPoolEntry != 0) return;
    // Has to run before the presence table is filled, so that computed tangents get their place in
    // the record.
    CalculateTangents();

    const bool hasJoints = !joints.empty();
    const bool present[kRecordParts] = {!texCoords[0].empty(), !texCoords[1].empty(), !positions.empty(), !normals.empty(),
                            !tangents.empty(),     !colors.empty(),       !jointWeights.empty(), hasJoints};
    const std::uint32_t sizes[kRecordParts] = {kTexCoordSize,     kTexCoordSize, kPositionSize,    kPackedVectorSize,
                                   kPackedVectorSize, kColorSize,    kBoneWeightsSize, kBoneIndicesSize};
    // A part the record lacks keeps offset 0: the layouts still name it, and an element placed at
    // the record's end would make the last vertex read past the buffer.
    std::uint32_t offsets[kRecordParts] = {};
    std::uint32_t stride = 0;
    // Present parts are placed one after the other. With texture coordinates 0, positions, normals
    // and tangents the offsets are 0, 8, 20 and 24, and the stride is 28.
    for (int i = 0; i < kRecordParts; ++i) {
        if (!present[i]) continue;
        offsets[i] = stride;
        stride += sizes[i];
    }

    // Starts from cleared descriptors, so slots not assigned below hold no components and no
    // stride.
    for (VertexAttribute& attribute : attributes) attribute = VertexAttribute{};
    attributes[kPosition] = {3, stride, offsets[kPartPosition], false};
    attributes[kNormal] = {4, stride, offsets[kPartNormal], true};
    attributes[kTangent] = {4, stride, offsets[kPartTangent], true};
    attributes[kColor] = {3, stride, offsets[kPartColor], false};
    attributes[kTexCoord0] = {2, stride, 0, false};
    attributes[kTexCoord1] = {2, stride, present[kPartTexCoord0] ? kTexCoordSize : 0, false};
    attributes[kTexCoordExtra] = {2, stride, 0, false};
    if (hasJoints) {
        attributes[kBoneWeights] = {4, stride, offsets[kPartBoneWeights], false};
        attributes[kBoneIndices] = {4, stride, offsets[kPartBoneIndices], false};
    }
    vertexStride = stride;

    // The positions alone set the number of records: shorter arrays are filled up with zeros, and
    // surplus elements of longer ones are ignored.
    const std::size_t vertexCount = positions.size();
    if (vertexCount != 0) {
        std::vector<unsigned char> records;
        try {
            records.resize(vertexCount * stride);
        } catch (const std::bad_alloc&) {
            throw std::runtime_error("Out of memory");
        }
        unsigned char* out = records.data();
        for (std::size_t v = 0; v < vertexCount; ++v, out += stride) {
            for (int set = 0; set < 2; ++set) {
                // Relies on the two texture coordinate parts being neighbours in RecordPart.
                if (!present[kPartTexCoord0 + set]) continue;
                const QXC::Vector2 t = At(texCoords[set], v);
                std::memcpy(out + offsets[kPartTexCoord0 + set], &t, kTexCoordSize);
            }
            // Needs no presence check, since a nonzero vertex count means there are positions.
            std::memcpy(out + offsets[kPartPosition], &positions[v], kPositionSize);
            if (present[kPartNormal]) WritePacked(out + offsets[kPartNormal], At(normals, v));
            if (present[kPartTangent]) WritePacked(out + offsets[kPartTangent], At(tangents, v));
            if (present[kPartColor]) {
                const QXC::Vector3 c = At(colors, v);
                std::memcpy(out + offsets[kPartColor], &c, kColorSize);
            }
            if (present[kPartBoneWeights]) {
                const QXC::Vector4 w = At(jointWeights, v);
                std::memcpy(out + offsets[kPartBoneWeights], &w, kBoneWeightsSize);
            }
            if (present[kPartBoneIndices]) {
                // Four joint indices per vertex in one flat array: vertex 2 takes elements 8 to
                // 11.
                for (std::size_t k = 0; k < 4; ++k) out[offsets[kPartBoneIndices] + k] = At(jointIndices, v * 4 + k);
            }
        }
        std::uint32_t poolOffset = 0;
        // Fills in the pool entry and the offset at which the pool placed the records.
        VboPool::Instance()->AddData(records.size(), records.data(), vertexPoolEntry, poolOffset, stride);
        // Turns offsets within the record into offsets within the pool's data: with records placed
        // at 1000, a normal at 20 moves to 1020. Descriptors of absent attributes move too, so
        // they point into this geometry's records and not at what lies at the pool's start.
        for (VertexAttribute& attribute : attributes) attribute.offset += poolOffset;
    }

    for (int level = 0; level < 2; ++level) {
        std::vector<std::uint16_t>& indices = indexBuffers[level];
        if (indices.empty()) continue;
        IndexBufferPool::Instance()->AddData(indices.size() * sizeof(std::uint16_t), indices.data(),
                                             indexPoolEntries[level], indexPoolOffsets[level], 0);
        // Taken before the list is cleared, as the count cannot be recovered from it afterwards.
        indexCounts[level] = static_cast<std::uint32_t>(indices.size());
        indices.clear();
    }
}

std::vector<D3D11_INPUT_ELEMENT_DESC> Mesh3::LayoutElements(LayoutKind kind) const {
    std::vector<D3D11_INPUT_ELEMENT_DESC> elements;
    elements.push_back(VertexElement("TEX_COORD", DXGI_FORMAT_R32G32_FLOAT, attributes[kTexCoord0].offset));
    // The 2.7 kinds alone read the second texture coordinate set, under the same semantic name
    // with index 1.
    if (kind == kLayout27 || kind == kLayout27Skinned) {
        D3D11_INPUT_ELEMENT_DESC second = VertexElement("TEX_COORD", DXGI_FORMAT_R32G32_FLOAT, attributes[kTexCoord1].offset);
        second.SemanticIndex = 1;
        elements.push_back(second);
    }
    elements.push_back(VertexElement("POSITION", DXGI_FORMAT_R32G32B32_FLOAT, attributes[kPosition].offset));
    elements.push_back(VertexElement("NORMAL", DXGI_FORMAT_R8G8B8A8_UNORM, attributes[kNormal].offset));
    elements.push_back(VertexElement("TANGENT", DXGI_FORMAT_R8G8B8A8_UNORM, attributes[kTangent].offset));
    // The list grows in stages: the plain kinds end here, the skinned ones after the bone
    // elements, and the instanced one goes on to the matrices, so it carries the bone elements as
    // well.
    if (kind == kLayout27 || kind == kLayout30) return elements;

    elements.push_back(VertexElement("BONE_INDEX", DXGI_FORMAT_R8G8B8A8_UINT, attributes[kBoneIndices].offset));
    elements.push_back(VertexElement("BONE_WEIGHT", DXGI_FORMAT_R32G32B32A32_FLOAT, attributes[kBoneWeights].offset));
    if (kind != kLayout30Instanced) return elements;

    const struct {
        const char* semantic;
        std::uint32_t base;
    } instanceMatrices[] = {{"INSTANCE_MV", 0}, {"INSTANCE_INV_MV", 64}};
    for (const auto& matrix : instanceMatrices) {
        for (UINT row = 0; row < 4; ++row) {
            // One element per matrix row, advancing once per instance. Row 2 of INSTANCE_INV_MV
            // lies at 64 + 2 * 16 = 96, and row 3 ends at 128, the size of an instance record.
            elements.push_back({matrix.semantic, row, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, matrix.base + row * 16,
                                D3D11_INPUT_PER_INSTANCE_DATA, 1});
        }
    }
    return elements;
}

void Mesh3::BindLayout27(const Shader* shader) { bindLayout(kLayout27, shader, kSignatures[kLayout27]); }
void Mesh3::BindLayout27_Skinned(const Shader* shader) {
    bindLayout(kLayout27Skinned, shader, kSignatures[kLayout27Skinned]);
}
void Mesh3::BindLayout30(const Shader* shader) { bindLayout(kLayout30, shader, kSignatures[kLayout30]); }
void Mesh3::BindLayout30_Skinned(const Shader* shader) {
    bindLayout(kLayout30Skinned, shader, kSignatures[kLayout30Skinned]);
}
void Mesh3::BindLayout30_Instanced(const Shader* shader) {
    bindLayout(kLayout30Instanced, shader, kSignatures[kLayout30Instanced]);
}

// The five public binds differ only in the kind and the error text they pass here. Because the
// first shader's code decides the layout, later shaders used with the same kind need a compatible
// input signature.
void Mesh3::bindLayout(LayoutKind kind, const Shader* shader, const char* signature) {
    if (!layouts_[kind]) {
        const std::vector<D3D11_INPUT_ELEMENT_DESC> elements = LayoutElements(kind);
        // Without vertex code the device refuses the layout like any other mismatch.
        const void* code = shader ? shader->vertex.byteCode.data() : nullptr;
        const SIZE_T length = shader ? shader->vertex.byteCode.size() : 0;
        ID3D11InputLayout* created = nullptr;
        // A success code without an object counts as a failure too. The cache slot is filled only
        // after this check, so a refused layout is tried again on the next bind.
        if (FAILED(ORQ::GetD3DDevice()->CreateInputLayout(elements.data(), static_cast<UINT>(elements.size()), code,
                                                          length, &created)) ||
            !created)
            ThrowUnexpectedError(signature);
        layouts_[kind] = created;
    }
    ORQ::GetD3DContext()->IASetInputLayout(layouts_[kind]);
}

QXC::Mesh3* UVQMesh3Factory::Create(const std::string& name) { return new Mesh3(name); }

} // namespace UVQ
