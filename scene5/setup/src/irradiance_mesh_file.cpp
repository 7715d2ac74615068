/*
 * Turns the binary irradiance mesh into vertex and index lists. ReadIrradianceMesh first checks
 * the file's length against the two counts in its header, then walks the bytes once with Reader,
 * which advances a pointer and does no bounds checks of its own. Each read starts where the
 * previous one stopped, so the reads must keep the file's order. Results collect in local vectors
 * and are moved into the geometry after the last read, which is why a refused file changes
 * nothing.
 */
#include "scene5/irradiance_mesh_file.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "qxc/file.h"
#include "qxc/mesh3.h"
#include "scene5/scene_log.h"

namespace VTRL {
namespace {

// Reads little-endian values from a byte range whose length has been checked beforehand.
class Reader
{
public:
    explicit Reader(const uint8_t* bytes) : m_bytes(bytes) {}

    uint32_t Word()
    {
        // The top byte is widened to unsigned before the shift, since as a promoted int a value of
        // 128 or more would run into the sign bit. Bytes 1, 2, 0, 0 give 1 + 2 x 256 = 513.
        const uint32_t value = m_bytes[0] | (m_bytes[1] << 8) | (m_bytes[2] << 16) | (uint32_t{m_bytes[3]} << 24);
        m_bytes += 4;
        return value;
    }

    uint16_t Half()
    {
        const uint16_t value = static_cast<uint16_t>(m_bytes[0] | (m_bytes[1] << 8));
        m_bytes += 2;
        return value;
    }

    float Float()
    {
        const uint32_t bits = Word();
        float value;
        // Copying the bits reinterprets them as a float without breaking the aliasing rules.
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    QXC::Vector3 Vector3()
    {
        const float x = Float();
        const float y = Float();
        return {x, y, Float()};
    }

    QXC::Vector2 Vector2()
    {
        const float x = Float();
        return {x, Float()};
    }

private:
    const uint8_t* m_bytes;
};

constexpr uint64_t kHeaderBytes = 8;
// Three 3-float and two 2-float arrays per vertex.
constexpr uint64_t kBytesPerVertex = 3 * 12 + 2 * 8;

}  // namespace

IrradianceMeshResult ReadIrradianceMesh(const std::string& file_name, QXC::Mesh3& geometry)
{
    QXC::AssetFile file(file_name, true);
    if (!file.Opened()) {
        SceneLog("Error: %s is missing!", file_name.c_str());
        return IrradianceMeshResult::kMissing;
    }
    const char* buffer = file.GetBuffer();
    // A null buffer counts as length 0, so the header check below refuses it before a Reader is
    // built on it.
    const uint64_t length = buffer ? static_cast<uint64_t>(file.GetLength()) : 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(buffer);
    if (length < kHeaderBytes) {
        SceneLog("Error: %s is refused: %u bytes hold no vertex and index counts", file_name.c_str(),
                 static_cast<unsigned>(length));
        return IrradianceMeshResult::kRefused;
    }
    Reader reader(bytes);
    const uint32_t vertex_count = reader.Word();
    const uint32_t index_count = reader.Word();
    // Computed in 64 bits so that large counts cannot wrap to a small sum and pass. Three vertices
    // and three indices need 8 + 6 + 156 + 4 = 174 bytes; the 4 is the unused word between the
    // texture sets. Longer files are accepted.
    const uint64_t required = kHeaderBytes + 2ull * index_count + kBytesPerVertex * vertex_count + 4;
    if (length < required) {
        SceneLog("Error: %s is refused: %u vertices and %u indices need %llu bytes, the file has %llu",
                 file_name.c_str(), vertex_count, index_count, static_cast<unsigned long long>(required),
                 static_cast<unsigned long long>(length));
        return IrradianceMeshResult::kRefused;
    }

    // The vectors are sized only after the length check, so a header with huge counts cannot
    // trigger a huge allocation.
    std::vector<uint16_t> indices(index_count);
    for (uint16_t& index : indices) {
        index = reader.Half();
        // With a vertex count of 0 even index 0 is refused, so such a file passes only without
        // indices.
        if (index >= vertex_count) {
            SceneLog("Error: %s is refused: index %u is not below the vertex count %u", file_name.c_str(), index,
                     vertex_count);
            return IrradianceMeshResult::kRefused;
        }
    }
    std::vector<QXC::Vector3> positions(vertex_count);
    std::vector<QXC::Vector3> normals(vertex_count);
    std::vector<QXC::Vector3> tangents(vertex_count);
    std::vector<QXC::Vector2> tex_coords0(vertex_count);
    std::vector<QXC::Vector2> tex_coords1(vertex_count);
    for (auto* list : {&positions, &normals, &tangents}) {
        for (QXC::Vector3& vector : *list)
            vector = reader.Vector3();
    }
    for (QXC::Vector2& uv : tex_coords0) {
        uv = reader.Vector2();
        // Only this set is flipped: 0.25 becomes 0.75, while set 1 keeps its values as stored.
        uv.y = 1.0f - uv.y;
    }
    // Skips the unused word; without this read every value of set 1 would be taken four bytes too
    // early.
    reader.Word();
    for (QXC::Vector2& uv : tex_coords1)
        uv = reader.Vector2();

    geometry.indexBuffers[0] = std::move(indices);
    geometry.positions = std::move(positions);
    geometry.normals = std::move(normals);
    geometry.tangents = std::move(tangents);
    geometry.texCoords[0] = std::move(tex_coords0);
    geometry.texCoords[1] = std::move(tex_coords1);
    return IrradianceMeshResult::kRead;
}

}  // namespace VTRL
