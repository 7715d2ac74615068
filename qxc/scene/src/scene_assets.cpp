// Lookups the scene's files share: geometry files, materials and nodes by name.
#include <cstring>

#include "material_lines.h"
#include "qxc/actor.h"
#include "qxc/factory_base.h"
#include "qxc/file.h"
#include "qxc/material.h"
#include "qxc/mesh.h"
#include "qxc/mesh3.h"
#include "qxc/mesh3_file.h"
#include "qxc/mesh_factory.h"
#include "qxc/os.h"
#include "qxc/scene_handler.h"
#include "qxc/xroom.h"

namespace QXC {

namespace {

constexpr const char* kFallbackMaterialName = "missing_mat";
constexpr std::uint32_t kBezierUploadedIndexCount = 16;

// Empties the buffers so that a refused geometry keeps no unchecked indices. The result is always
// false, which lets the reader return it directly.
bool RejectBezier(Mesh3& geometry, const File& file, const char* reason) {
    geometry.positions.clear();
    geometry.indexBuffers[0].clear();
    geometry.indexBuffers[1].clear();
    if (g_os) {
        g_os->Log("!!!error: invalid bezier mesh file %s: %s", file.GetFilename().c_str(), reason);
    }
    return false;
}

// Visits room meshes before actor roots and stops at the first hit, so a room mesh hides an actor
// node that would match as well.
template <typename Visit>
Node* FindInScene(SceneHandler& scene, Visit&& visit) {
    for (XRoom* room : scene.rooms) {
        for (Mesh* mesh : room->meshes) {
            if (Node* found = visit(*mesh)) {
                return found;
            }
        }
    }
    for (Actor* actor : scene.actors) {
        if (actor->root) {
            if (Node* found = visit(*actor->root)) {
                return found;
            }
        }
    }
    return nullptr;
}

} // namespace

bool ReadMesh3File(SceneHandler& scene, Mesh3& geometry, Actor* actor, File& file) {
    return ReadMesh3File(scene.sceneVersion, geometry, actor, file);
}

// The layout is two 32-bit counts, then 16-bit indices, then three floats per vertex.
bool ReadBezierMeshFile(Mesh3& geometry, File& file) {
    std::uint32_t counts[2] = {0, 0};
    if (file.Read(counts, sizeof(std::uint32_t), 2) != 2) {
        return RejectBezier(geometry, file, "file ends before the counts");
    }
    const std::uint64_t vertexCount = counts[0];
    const std::uint64_t indexCount = counts[1];
    const std::int64_t length = file.GetLength();
    // Tested before the buffers are allocated, so a bad count cannot ask for far more memory than
    // the file accounts for. The sum is 64-bit and cannot wrap for 32-bit counts. With 16 vertices
    // and 54 indices the file needs 8 + 108 + 192 = 308 bytes.
    if (8 + 2 * indexCount + 12 * vertexCount > static_cast<std::uint64_t>(length < 0 ? 0 : length)) {
        return RejectBezier(geometry, file, "vertex or index count past the end of the file");
    }
    geometry.indexBuffers[0].assign(indexCount, 0);
    geometry.positions.assign(vertexCount, Vector3());
    file.Read(geometry.indexBuffers[0].data(), sizeof(std::uint16_t), indexCount);
    for (std::uint16_t index : geometry.indexBuffers[0]) {
        if (index >= vertexCount) {
            return RejectBezier(geometry, file, "index not below the vertex count");
        }
    }
    std::vector<float> coordinates(vertexCount * 3, 0.0f);
    file.Read(coordinates.data(), sizeof(float), coordinates.size());
    for (std::size_t i = 0; i < vertexCount; ++i) {
        geometry.positions[i] = Vector3(coordinates[3 * i], coordinates[3 * i + 1], coordinates[3 * i + 2]);
    }
    geometry.indexBuffers[1] = geometry.indexBuffers[0];
    geometry.uploadedIndexCount = kBezierUploadedIndexCount;
    return true;
}

// Finds a geometry by its full path through an index that is filled on demand. indexedGeometries_
// counts the list entries already taken in, so a call adds just those appended since, and a list
// that shrank starts the index over. Null entries are passed over, and emplace keeps the first of
// equal names.
Mesh3* SceneHandler::FindListedGeometry(const std::string& name) {
    for (bool rebuilt = false;; rebuilt = true) {
        if (indexedGeometries_ > geometries.size()) {
            geometryIndex_.clear();
            indexedGeometries_ = 0;
        }
        for (; indexedGeometries_ < geometries.size(); ++indexedGeometries_) {
            if (const Mesh3* geometry = geometries[indexedGeometries_]) {
                geometryIndex_.emplace(geometry->name, indexedGeometries_);
            }
        }
        const auto found = geometryIndex_.find(name);
        if (found == geometryIndex_.end()) {
            return nullptr;
        }
        Mesh3* geometry = geometries[found->second];
        // The index stores positions, so the entry found there may have changed since. A mismatch
        // causes one rebuild and a second try, which is the last.
        if (geometry && geometry->name == name) {
            return geometry;
        }
        if (rebuilt) {
            return nullptr;
        }
        // An entry was replaced or renamed in place: index the list afresh.
        geometryIndex_.clear();
        indexedGeometries_ = 0;
    }
}

// Never opens a file. It raises useCount just as LoadMesh3 does for a listed geometry, because
// BuildInstanceGroups reads that count. Null means a refused name or an unlisted geometry.
Mesh3* SceneHandler::LoadListedMesh3(const std::string& name) {
    Mesh3* geometry = File::IsSafeRelativeName(name) ? FindListedGeometry("meshes/" + name) : nullptr;
    if (geometry) {
        ++geometry->useCount;
    }
    return geometry;
}

Mesh3* SceneHandler::LoadMesh3(const std::string& name, Node* /*parent*/, Actor* actor, bool bezier, bool report) {
    // The folder is part of the name under which a geometry is listed, so a bezier mesh and a
    // plain mesh called the same stay separate.
    const std::string path = (bezier ? "bezier_meshes/" : "meshes/") + name;
    if (!File::IsSafeRelativeName(name)) {
        if (report && !name.empty()) {
            CheckAssetName("geometry", name);
        } else if (report && g_os) {
            g_os->Log("!!!error: mesh not found for %s\n", path.c_str());
        }
        return nullptr;
    }
    if (Mesh3* geometry = FindListedGeometry(path)) {
        ++geometry->useCount;
        return geometry;
    }
    AssetFile file(path, true);
    if (!file.Opened()) {
        if (report && g_os) {
            g_os->Log("!!!error: mesh not found for %s\n", path.c_str());
        }
        return nullptr;
    }
    Mesh3Factory* factory = GetMesh3Factory();
    Mesh3* geometry = factory ? factory->Create(path) : nullptr;
    if (!geometry) {
        if (g_os) {
            g_os->Log("!!!error: geometry factory returned no object for %s", path.c_str());
        }
        return nullptr;
    }
    const bool read = bezier ? ReadBezierMeshFile(*geometry, file) : ReadMesh3File(*this, *geometry, actor, file);
    // The geometry is listed after a successful read, so later callers are not handed a broken
    // one; until then this function must delete it itself.
    if (!read) {
        delete geometry;
        return nullptr;
    }
    geometries.push_back(geometry);
    return geometry;
}

// Tries the listed materials, then reads the name, then settles for materials[0]. A failed name is
// not listed, so a later request tries to read it again. Null remains possible when the list is
// empty and no material can be created, and callers that care about a substitute must compare
// names.
Material* SceneHandler::LoadMaterial(const std::string& name) {
    for (Material* material : materials) {
        if (material->GetName() == name) {
            return material;
        }
    }
    FactoryBase* factory = RequireFactory(OBJECT_MATERIAL);
    if (!factory) {
        return materials.empty() ? nullptr : materials[0];
    }
    auto create = [factory](const std::string& materialName) -> Material* {
        Object* created = factory->Create(materialName, nullptr, nullptr);
        // The factory returns a plain Object, so one of another type is deleted instead of
        // leaking.
        if (auto* material = dynamic_cast<Material*>(created)) {
            return material;
        }
        delete created;
        return nullptr;
    };
    if (Material* material = create(name)) {
        if (ReadMaterial(material, name)) {
            materials.push_back(material);
            material->LoadParameters("");
            return material;
        }
        delete material;
    }
    if (materials.empty()) {
        // A scene without special materials has no element 0 to fall back on.
        Material* fallback = create(kFallbackMaterialName);
        if (!fallback) {
            return nullptr;
        }
        // The result is not used: the fallback is listed either way, so that materials[0] exists
        // for the lines below.
        ReadMaterial(fallback, kFallbackMaterialName);
        materials.push_back(fallback);
    }
    materials[0]->LoadParameters("");
    return materials[0];
}

Node* SceneHandler::FindNode(const std::string& name) {
    return FindInScene(*this, [&name](Node& node) { return node.FindByName(name); });
}

// Several nodes may contain the text; the first in FindInScene's order is returned, so a longer
// text gives a more certain match.
Node* SceneHandler::FindNodeContaining(const std::string& text) {
    return FindInScene(*this, [&text](Node& node) { return node.FindByNameFragment(text); });
}

} // namespace QXC
