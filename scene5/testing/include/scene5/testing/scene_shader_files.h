// Test support: files of the scene's shader library (data/shaders/scene5 of the source tree)
// copied into shaders/scene5/ of a temporary data folder, for tests that load only the shaders of
// the passes they test.
#pragma once

#include <string>
#include <vector>

#include "qxc/testing/data_folder.h"

namespace VTRL::Testing {

// Each file, a path below data/shaders/scene5; an unreadable or empty file fails the test.
void CopySceneShaders(const QXC::Testing::DataFolder& folder, const std::vector<std::string>& files);

}  // namespace VTRL::Testing
