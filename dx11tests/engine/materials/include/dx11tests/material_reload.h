#pragma once
// Authoring reload of materials: re-reads scene materials from freshly copied material files and
// rebuilds their shaders. Test thread only; every failure is one log line.

#include <string>
#include <vector>

#include <qxc/scene_handler.h>

namespace QXR {

// For each copied file name in order: names containing ".cfg" are skipped (a configuration is
// read with its material); the first scene material of exactly that name is re-read with
// QXC::SceneHandler::ReadMaterial and, when it is a QXR::Material, its shaders are rebuilt
// without scene options or bone text (their status is not used). Logs through g_os, when there
// is one: "Scene does not contain material:" (no name follows), "Reload material: %s", "Can not
// parse material file: %s".
void ReloadMaterials(QXC::SceneHandler& scene, const std::vector<std::string>& fileNames);

} // namespace QXR
