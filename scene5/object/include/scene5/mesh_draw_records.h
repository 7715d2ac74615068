// What the mesh draws read of a mesh, resolved once instead of at every draw: the scene's
// geometry and material variant per level of detail, the scene's own kinds of the mesh, and the
// scene material of each material the mesh draws with. A mesh finds its record through its
// engineId, the record's index. Everything runs on the test's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace QXC {
class Material;
class Mesh;
class Mesh3;
}

namespace VTRL {

class Material;
class Mesh;
class Mesh3;
class Scene5Mesh;

struct MeshDrawRecord
{
    static constexpr int kLevels = 3;

    const QXC::Mesh* mesh = nullptr;
    // Per level of detail (0 the mesh's geometry): the geometry the record was resolved from,
    // the scene's geometry (null when it is of another kind: that level draws nothing) and the
    // material variant its joints ask for (Material::kPlain or kSkeletal).
    const QXC::Mesh3* sources[kLevels] = {};
    Mesh3* geometries[kLevels] = {};
    int variants[kLevels] = {};
    // The mesh as the scene's kinds, null when it is not one: the per-frame values and the
    // culler marks.
    const Scene5Mesh* scene_mesh = nullptr;
    const Mesh* marked_mesh = nullptr;
    // The materials the mesh drew or holds, each with its scene material (null when it is none).
    std::vector<std::pair<const QXC::Material*, const Material*>> materials;
};

class MeshDrawRecords
{
public:
    // The mesh's record, made now when the mesh has none (with its materials: both slots and the
    // current one); its geometries are resolved again when they changed since.
    MeshDrawRecord& For(QXC::Mesh& mesh);
    // The scene material of one of the record's mesh's materials, or null when it is none (its
    // draws need a shader override); resolved at its first draw and remembered in the record.
    const Material* SceneMaterial(MeshDrawRecord& record, const QXC::Material& material);

    size_t Size() const { return m_records.size(); }
    // How many geometry sets and materials were resolved since construction: frames that draw
    // only meshes and materials seen before add none.
    uint64_t Resolutions() const { return m_resolutions; }

private:
    void ResolveGeometries(MeshDrawRecord& record, const QXC::Mesh& mesh);

    std::vector<std::unique_ptr<MeshDrawRecord>> m_records;
    uint64_t m_resolutions = 0;
};

}  // namespace VTRL
