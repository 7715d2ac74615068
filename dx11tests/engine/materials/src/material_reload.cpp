/*
 * Takes changed file names through lookup by name, re-reading and shader rebuild, in that order,
 * so the rebuild sees the defines and textures just read.
 */
#include "dx11tests/material_reload.h"

#include <qxc/material.h>
#include <qxc/os.h>

#include "dx11tests/qxr_material.h"

namespace QXR {

namespace {

// Compares whole names, case included; entries of scene.materials must not be null.
QXC::Material* FindMaterial(const QXC::SceneHandler& scene, const std::string& name) {
    for (QXC::Material* material : scene.materials) {
        if (material->GetName() == name) {
            return material;
        }
    }
    return nullptr;
}

} // namespace

void ReloadMaterials(QXC::SceneHandler& scene, const std::vector<std::string>& fileNames) {
    for (const std::string& fileName : fileNames) {
        if (fileName.find(".cfg") != std::string::npos) {
            continue;
        }
        QXC::Material* material = FindMaterial(scene, fileName);
        if (!material) {
            if (QXC::g_os) {
                QXC::g_os->Log("Scene does not contain material:");
            }
            continue;
        }
        if (QXC::g_os) {
            QXC::g_os->Log("Reload material: %s", fileName.c_str());
        }
        // A failed read does not end the step: the shaders are still rebuilt, from whatever the
        // material holds by then.
        if (!scene.ReadMaterial(material, fileName) && QXC::g_os) {
            QXC::g_os->Log("Can not parse material file: %s", fileName.c_str());
        }
        // Null for a material of another class, which is then only re-read.
        if (auto* shaded = dynamic_cast<Material*>(material)) {
            shaded->BuildShaders("", "");
        }
    }
}

} // namespace QXR
