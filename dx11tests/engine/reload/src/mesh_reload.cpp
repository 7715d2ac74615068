/*
 * Reads mesh files again into the geometry objects the scene already holds, so pointers to those
 * objects stay valid. A file name must equal the geometry's name exactly, folder included; names
 * that fail are logged and skipped.
 */
#include "dx11tests/authoring_reload.h"
#include "open_asset.h"
#include "qxc/mesh3.h"
#include "qxc/os.h"

namespace QXR {

namespace {

QXC::Mesh3* FindGeometry(const QXC::SceneHandler& scene, const std::string& name) {
    for (QXC::Mesh3* geometry : scene.geometries) {
        if (geometry && geometry->name == name) {
            return geometry;
        }
    }
    return nullptr;
}

} // namespace

void ReloadMeshes(QXC::SceneHandler& scene, const std::vector<std::string>& fileNames,
                  std::vector<QXC::Mesh3*>& reloaded) {
    for (const std::string& name : fileNames) {
        QXC::Mesh3* geometry = FindGeometry(scene, name);
        if (!geometry) {
            if (QXC::g_os) {
                QXC::g_os->Log("Scene does not contain mesh: %s", name.c_str());
            }
            continue;
        }
        // Opened before the geometry is touched, so a missing file leaves the mesh as it was.
        const std::unique_ptr<QXC::AssetFile> file = OpenAsset(name);
        if (!file) {
            if (QXC::g_os) {
                QXC::g_os->Log("Can not open mesh file: %s", name.c_str());
            }
            continue;
        }
        if (QXC::g_os) {
            QXC::g_os->Log("Reload mesh: %s", name.c_str());
        }
        QXC::ReadMesh3File(scene, *geometry, nullptr, *file);
        // Appended without clearing: the caller's earlier entries stay, and a name given twice is
        // listed twice.
        reloaded.push_back(geometry);
    }
}

} // namespace QXR
