#pragma once
// The version of an earlier scene, taken from its scene file's name, and what depends on it
// alone. Test thread only.

#include <string>

#include "qxc/scene_handler.h"

namespace QXC {

// Sets the scene's version from the first of "_dunmoor." (1), "_fangor." (2), "_3." (3),
// "_31." (4), "_4." (6), "_41." (7), "_5." (8), "_5_OVR." (10), "_vdb." (0), "korvu." (9) that
// the name contains, in this order, and returns true. None: logs "Process_Load: invalid
// scene!", leaves the version and returns false.
bool Process_Load(SceneHandler& scene, const std::string& sceneFileName);

// "SV_VDB", "SV_25", "SV_27", "SV_30", "SV_31", "SV_40" for versions 0 to 4 and 6; any other
// version logs "GetVersionStr: invalid scene!" and gives "invalid".
std::string GetVersionStr(const SceneHandler& scene);

// The image folder followed by "envmaps/".
std::string GetEnvmapsPath(const SceneHandler& scene);

} // namespace QXC
