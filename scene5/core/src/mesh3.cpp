/*
 * Interleaves the attribute arrays of a mesh into float vertex data and hands that to the graphics
 * layer together with the mesh's indices. One attribute table gives the names, formats and
 * offsets, and the packing loop writes the floats in that same order, so the two must change
 * together. UploadMesh picks the attributes from the arrays that are filled, uploads the vertex
 * data before the indices, and frees the CPU arrays only after every upload has succeeded.
 */
#include "scene5/mesh3.h"

#include <vector>

#include "ngl/ngl_table.h"
#include "scene5/scene_log.h"

namespace VTRL {

namespace {

struct AttributeFormat
{
    // Selection bit that switches the entry on; two entries may share one.
    Mesh3::Attribute attribute;
    const char* name;
    NGL_format format;
    // Must agree with the format, because the stride and all later offsets are summed from it.
    uint32_t floats;
};

// Interleaving order of the vertex layout; bone data is two entries under one selection bit.
constexpr AttributeFormat kAttributes[] = {
    {Mesh3::kPosition, "in_position", NGL_R32_G32_B32_FLOAT, 3},
    {Mesh3::kTexCoord0, "in_texcoord0_", NGL_R32_G32_FLOAT, 2},
    {Mesh3::kTexCoord1, "in_texcoord1_", NGL_R32_G32_FLOAT, 2},
    {Mesh3::kTexCoord2, "in_texcoord2_", NGL_R32_G32_FLOAT, 2},
    {Mesh3::kTexCoord3, "in_texcoord3_", NGL_R32_G32_FLOAT, 2},
    {Mesh3::kNormal, "in_normal", NGL_R32_G32_B32_FLOAT, 3},
    {Mesh3::kTangent, "in_tangent", NGL_R32_G32_B32_FLOAT, 3},
    {Mesh3::kColor, "in_color", NGL_R32_G32_B32_FLOAT, 3},
    {Mesh3::kBones, "in_bone_index", NGL_R32_G32_B32_A32_FLOAT, 4},
    {Mesh3::kBones, "in_bone_weight", NGL_R32_G32_B32_A32_FLOAT, 4},
};

constexpr Mesh3::Attribute kTexCoordSets[] = {Mesh3::kTexCoord0, Mesh3::kTexCoord1, Mesh3::kTexCoord2, Mesh3::kTexCoord3};

// Swapping with an empty temporary gives the memory back, which clear() would not do, as it keeps
// the capacity.
template <typename T>
void Release(std::vector<T>& values)
{
    std::vector<T>().swap(values);
}

void Append(std::vector<float>& out, const std::vector<QXC::Vector2>& values, size_t i)
{
    const QXC::Vector2 v = i < values.size() ? values[i] : QXC::Vector2();
    out.insert(out.end(), {v.x, v.y});
}

void Append(std::vector<float>& out, const std::vector<QXC::Vector3>& values, size_t i)
{
    const QXC::Vector3 v = i < values.size() ? values[i] : QXC::Vector3();
    out.insert(out.end(), {v.x, v.y, v.z});
}

}  // namespace

Mesh3::Mesh3(const std::string& name) : QXC::Mesh3(name) {}

Mesh3::~Mesh3() = default;

// Each offset is the stride reached so far. Position, texture set 0 and normal, for example, land
// at 0, 12 and 20 and give a stride of 32.
NGL_vertex_descriptor Mesh3::Layout(uint32_t selection)
{
    NGL_vertex_descriptor layout;
    for (const AttributeFormat& entry : kAttributes) {
        if (!(selection & entry.attribute))
            continue;
        NGL_vertex_attrib attrib;
        attrib.m_semantic = entry.name;
        attrib.m_format = entry.format;
        attrib.m_offset = layout.m_stride;
        layout.m_attribs.push_back(attrib);
        layout.m_stride += entry.floats * static_cast<uint32_t>(sizeof(float));
    }
    return layout;
}

bool Mesh3::UploadVertexBuffer(uint32_t selection, uint32_t& id)
{
    if (positions.empty()) {
        SceneLog("Error: Mesh3::UploadVertexBuffer() - Mesh without position vertex attributes is not yet supported: %s",
                 name.c_str());
        return false;
    }
    // Depends on the selection alone, so an attribute whose array is empty still takes its place
    // in the layout and the loop below must write zeros for it.
    const NGL_vertex_descriptor layout = Layout(selection);
    const size_t vertex_count = positions.size();
    std::vector<float> data;
    data.reserve(vertex_count * layout.m_stride / sizeof(float));
    // The order of these blocks has to match kAttributes; a swapped pair would put data under the
    // wrong name without any error.
    for (size_t i = 0; i < vertex_count; ++i) {
        if (selection & kPosition)
            Append(data, positions, i);
        for (int set = 0; set < 4; ++set) {
            if (selection & kTexCoordSets[set])
                Append(data, texCoords[set], i);
        }
        if (selection & kNormal)
            Append(data, normals, i);
        if (selection & kTangent)
            Append(data, tangents, i);
        if (selection & kColor)
            Append(data, colors, i);
        if (selection & kBones) {
            // The indices lie flat, four per vertex: vertex 2 reads entries 8 to 11. They become
            // floats of the same value, so 7 turns into 7.0.
            for (size_t k = 0; k < 4; ++k) {
                const size_t at = i * 4 + k;
                data.push_back(at < jointIndices.size() ? static_cast<float>(jointIndices[at]) : 0.0f);
            }
            // The zeros are spelled out because a default Vector4 has w = 1, which would give the
            // fourth bone full weight.
            const QXC::Vector4 w = i < jointWeights.size() ? jointWeights[i] : QXC::Vector4(0, 0, 0, 0);
            data.insert(data.end(), {w.x, w.y, w.z, w.w});
        }
    }
    return ::GenVertexBuffer(id, layout, static_cast<uint32_t>(vertex_count), data.data());
}

bool Mesh3::UploadMesh(uint32_t flags)
{
    // The weights alone decide whether bones are uploaded; joint indices without weights are left
    // out.
    const bool has_bones = !jointWeights.empty();
    const bool has_texcoords = !texCoords[0].empty();

    uint32_t full = kPosition;
    if (!normals.empty())
        full |= kNormal;
    if (!tangents.empty())
        full |= kTangent;
    if (has_texcoords)
        full |= kTexCoord0;
    if (has_bones)
        full |= kBones;
    if (!UploadVertexBuffer(full, vertex_buffer)) {
        SceneLog("Error: Mesh3::UploadMesh() - Can not commit vertex buffer to NGL: %s", name.c_str());
        return false;
    }

    if (flags & kShadowBuffer) {
        uint32_t shadow = kPosition;
        if (has_texcoords && (flags & kShadowTexCoords))
            shadow |= kTexCoord0;
        if (has_bones)
            shadow |= kBones;
        if (!UploadVertexBuffer(shadow, shadow_vertex_buffer)) {
            SceneLog("Error: Mesh3::UploadMesh() - Can not commit shadow vertex buffer to NGL: %s", name.c_str());
            return false;
        }
    } else {
        shadow_vertex_buffer = vertex_buffer;
    }

    // A reference, so that the release further down empties the mesh's own list.
    std::vector<uint16_t>& indices = indexBuffers[0];
    if (indices.empty()) {
        SceneLog("Error: Mesh3::UploadIndexBuffer() - Mesh does not have indices: %s", name.c_str());
        return false;
    }
    const uint32_t count = static_cast<uint32_t>(indices.size());
    if (!::GenIndexBuffer(index_buffer, NGL_R16_UINT, count, indices.data())) {
        SceneLog("Error: Mesh3::UploadMesh() - Can not commit index buffer to : %s", name.c_str());
        return false;
    }

    // Taken before the release, after which the list no longer knows its size.
    index_count = count;
    uploadedIndexCount = count;
    Release(indices);
    // From here on another UploadMesh fails for lack of positions. Colours and texture sets 1 to 3
    // go too, although no buffer built here holds them, so a caller who needs them must call
    // UploadVertexBuffer first.
    Release(positions);
    Release(normals);
    Release(tangents);
    Release(colors);
    for (std::vector<QXC::Vector2>& set : texCoords)
        Release(set);
    Release(jointWeights);
    return true;
}

QXC::Mesh3* Mesh3Factory::Create(const std::string& name)
{
    return new Mesh3(name);
}

}  // namespace VTRL
