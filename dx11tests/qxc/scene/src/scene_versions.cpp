/*
 * Maps a scene file name to a version number by searching for fixed fragments, and the number to a
 * label. Process_Load has to succeed before GetVersionStr can reflect the file, since a failed
 * match leaves the old number in place.
 */
#include "dx11tests/scene_versions.h"

#include <cstdint>

#include "qxc/os.h"

namespace QXC {

namespace {

struct VersionName {
    const char* fragment;
    std::int32_t version;
};

// Tested in this order: "_5." wins over "_5_OVR." when a name holds both.
constexpr VersionName kVersionsByName[] = {
    {"_dunmoor.", 1}, {"_fangor.", 2}, {"_3.", 3},     {"_31.", 4},    {"_4.", 6},
    {"_41.", 7},      {"_5.", 8},      {"_5_OVR.", 10}, {"_vdb.", 0}, {"korvu.", 9},
};

// The text goes in as an argument, so a percent sign in it is not read as a format; without g_os
// the message is dropped.
void Log(const char* text) {
    if (g_os) {
        g_os->Log("%s", text);
    }
}

} // namespace

bool Process_Load(SceneHandler& scene, const std::string& sceneFileName) {
    for (const VersionName& entry : kVersionsByName) {
        // The closing dot keeps fragments apart: "a_31.x" does not contain "_3." and so gives 4.
        if (sceneFileName.find(entry.fragment) != std::string::npos) {
            scene.sceneVersion = entry.version;
            return true;
        }
    }
    Log("Process_Load: invalid scene!");
    return false;
}

std::string GetVersionStr(const SceneHandler& scene) {
    switch (scene.sceneVersion) {
    case 0: return "SV_VDB";
    case 1: return "SV_25";
    case 2: return "SV_27";
    case 3: return "SV_30";
    case 4: return "SV_31";
    case 6: return "SV_40";
    default:
        Log("GetVersionStr: invalid scene!");
        return "invalid";
    }
}

std::string GetEnvmapsPath(const SceneHandler& scene) {
    return scene.GetImageFolder() + "envmaps/";
}

} // namespace QXC
