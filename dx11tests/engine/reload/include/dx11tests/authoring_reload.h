#pragma once
// Authoring tools of the scene engine: freshly exported files copied over the scene data and
// reloaded in place, lights re-read from their text files, and a free-camera view saved and
// restored with the animation time. Reached only from the engine's debug keys. Every failure is
// one log line through g_os (when there is one); nothing throws. Test thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "qxc/scene_handler.h"

namespace QXC {
class Mesh3;
}

namespace QXR {

// Numbered export folders ("1/", "2/", ...) live here; "0/" holds the state to revert to.
inline constexpr const char* kExportRoot = "c:/export/";
// Free-camera position and target (three floats each) and the animation time (int32),
// little-endian.
inline constexpr const char* kFreeCameraFile = "fps_cam_transform";

// The subfolder of `root` whose name is the largest number above 0 (strtol base 0: decimal,
// 0x hexadecimal, leading-0 octal) as root + name + "/". False, `folder` unchanged, when there
// is none.
bool FindLatestExport(const std::string& root, std::string& folder);

// Copies every plain file of source + subfolder to destination + subfolder under the same name
// and lists the names copied (the list is emptied first). A file that cannot be read or written
// is logged ("QXC Scene - Import: Can not open file: %s", "... Can not write file: %s") and
// skipped.
void CopyExportFiles(const std::string& source, const std::string& subfolder, const std::string& destination,
                     std::vector<std::string>& copied);

// For each name: the first scene geometry of exactly that name is read again from the file of
// that name (data-path search) and appended to `reloaded`. Logs "Scene does not contain mesh:
// %s", "Can not open mesh file: %s" or "Reload mesh: %s".
void ReloadMeshes(QXC::SceneHandler& scene, const std::vector<std::string>& fileNames,
                  std::vector<QXC::Mesh3*>& reloaded);

// For each name: the first scene texture whose name, less its last four characters, equals
// the scene's image folder + name less its last four (so the extension may differ) gets a new
// image of its kind (2 single file, 3 numbered cube, 4 cube of BMP faces, 5 numbered array) from
// that file (data-path search) and is uploaded again; it owns the new image. Logs, with the path
// below the first data path: "Scene does not contain texture: %s", "Reload texture: %s", "Can
// not load texture file: %s" (the texture keeps its old image), "Can not upload texture: %s";
// "Not supported texture type: %d" for any other kind.
void ReloadTextures(QXC::SceneHandler& scene, const std::vector<std::string>& fileNames);

// Every actor light re-read from "lights/" + its name: color, type, intensity, intensity_track,
// radius, fov, cast_shadow, glow, lens_flare, flicker; then a negative radius becomes
// sqrt(24 × intensity). A missing file prints "!!!error: no light found - <file>" to standard
// output.
void ReloadLights(QXC::SceneHandler& scene);

// Writes the free camera's position, target and the animation time to kFreeCameraFile in the
// first data path; nothing when it cannot be written.
void SaveFreeCamera(const QXC::SceneHandler& scene);
// Reads kFreeCameraFile back as far as it has bytes, switches the scene to its free camera and
// returns the stored time (0 without a file or a time).
std::int32_t LoadFreeCamera(QXC::SceneHandler& scene);

} // namespace QXR
