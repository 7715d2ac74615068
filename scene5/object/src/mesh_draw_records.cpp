/*
 * Caches, for each mesh, the results of the dynamic casts and the skinning checks that drawing
 * needs, so that they are not repeated for every draw. The mesh carries its record's index in
 * engineId, and For creates the record on first sight or refreshes its geometries when the source
 * pointers have changed. Materials are resolved once for each record and then found by address.
 */
#include "scene5/mesh_draw_records.h"

#include <algorithm>

#include "qxc/mesh.h"
#include "scene5/material.h"
#include "scene5/mesh.h"
#include "scene5/mesh3.h"
#include "scene5/scene5_mesh.h"

namespace VTRL {

namespace {

QXC::Mesh3* Source(const QXC::Mesh& mesh, int level)
{
    return level == 0 ? mesh.geometry : mesh.geometryLevels[level];
}

bool SameSources(const MeshDrawRecord& record, const QXC::Mesh& mesh)
{
    for (int level = 0; level < MeshDrawRecord::kLevels; ++level) {
        if (record.sources[level] != Source(mesh, level))
            return false;
    }
    return true;
}

}  // namespace

MeshDrawRecord& MeshDrawRecords::For(QXC::Mesh& mesh)
{
    const int64_t id = mesh.engineId;
    if (id >= 0 && static_cast<uint64_t>(id) < m_records.size()) {
        MeshDrawRecord& record = *m_records[static_cast<size_t>(id)];
        // An index in range is not proof enough: engineId may have been set elsewhere, so the
        // record must also point back at this mesh. On a mismatch a new record is appended.
        if (record.mesh == &mesh) {
            if (!SameSources(record, mesh))
                ResolveGeometries(record, mesh);
            return record;
        }
    }
    mesh.engineId = static_cast<int64_t>(m_records.size());
    // Records are held by unique_ptr, so references handed out earlier survive growth of the
    // vector.
    MeshDrawRecord& record = *m_records.emplace_back(std::make_unique<MeshDrawRecord>());
    record.mesh = &mesh;
    ResolveGeometries(record, mesh);
    record.scene_mesh = dynamic_cast<const Scene5Mesh*>(&mesh);
    record.marked_mesh = dynamic_cast<const Mesh*>(&mesh);
    for (const QXC::Material* material : {mesh.materials[0], mesh.materials[1], mesh.currentMaterial}) {
        if (material)
            SceneMaterial(record, *material);
    }
    return record;
}

const Material* MeshDrawRecords::SceneMaterial(MeshDrawRecord& record, const QXC::Material& material)
{
    auto& materials = record.materials;
    const auto known = std::find_if(materials.begin(), materials.end(),
                                    [&](const auto& entry) { return entry.first == &material; });
    if (known != materials.end())
        return known->second;
    ++m_resolutions;
    // A failed cast is stored as null too, so a foreign material is cast once and then answered
    // from the list.
    materials.emplace_back(&material, dynamic_cast<const Material*>(&material));
    return materials.back().second;
}

void MeshDrawRecords::ResolveGeometries(MeshDrawRecord& record, const QXC::Mesh& mesh)
{
    ++m_resolutions;
    for (int level = 0; level < MeshDrawRecord::kLevels; ++level) {
        QXC::Mesh3* source = Source(mesh, level);
        record.sources[level] = source;
        // A null source casts to null, which leaves that level without geometry and with the plain
        // variant.
        record.geometries[level] = dynamic_cast<Mesh3*>(source);
        const bool skinned = record.geometries[level] && !record.geometries[level]->joints.empty();
        record.variants[level] = skinned ? Material::kSkeletal : Material::kPlain;
    }
}

}  // namespace VTRL
