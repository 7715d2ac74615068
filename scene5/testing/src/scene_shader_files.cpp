/*
 * Copies the named scene shaders from the source tree into a test's data folder under the same
 * relative paths.
 */
#include "scene5/testing/scene_shader_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace VTRL::Testing {

void CopySceneShaders(const QXC::Testing::DataFolder& folder, const std::vector<std::string>& files)
{
    for (const std::string& file : files) {
        std::ifstream in(VANTREL_SOURCE_DIR "data/shaders/scene5/" + file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // A file that cannot be opened also gives empty text, so this catches both cases and ends
        // the copying at the first one.
        ASSERT_FALSE(text.str().empty()) << file;
        folder.Write("shaders/scene5/" + file, text.str());
    }
}

}  // namespace VTRL::Testing
