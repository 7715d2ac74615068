// The effect passes over the recording back end: a recording platform log, a temporary data
// folder (working directory and write path) holding the scene's common header and the passes'
// shaders from the source tree, the scene's shader environment, a fresh state tracker, the
// shapes and a test scene whose camera-cut track the motion blur follows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "ngl/testing/recording_backend.h"
#include "qxc/file.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "scene5/shader_environment.h"
#include "scene5/shader_factory.h"
#include "scene5/shapes.h"
#include "scene5/testing/recording_test.h"
#include "scene5/testing/scene_shader_files.h"
#include "scene5/testing/test_scene.h"
#include "ngl/transitions/transitions.h"

namespace VTRL::testing {

// The scene's common header and the effect shaders, from the source tree into shaders/scene5/.
inline void CopyPostfxShaders(const QXC::Testing::DataFolder& folder)
{
    Testing::CopySceneShaders(folder, {"common.h", "velocity.h", "pp_motion_blur.vert", "pp_motion_blur.frag",
                                       "mb_tile_max_reduction.comp", "mb_tile_neighbor_max.comp", "dof.vert",
                                       "dof.frag", "downsample.vert", "downsample.frag", "gauss_blur_fs.vert",
                                       "gauss_blur_fs.frag", "gauss_blur_fs.h"});
}

class PostfxRecordingTest : public VTRL::Testing::DataFolderShaderRecordingTest
{
protected:
    void CopyShaders(const QXC::Testing::DataFolder& data_folder) override { CopyPostfxShaders(data_folder); }

    ngl::testing::RecordingSettings Settings() override
    {
        ngl::testing::RecordingSettings settings;
        settings.integers = {{NGL_MAX_COMPUTE_WORK_GROUP_SIZE_X, 1024},
                             {NGL_MAX_COMPUTE_WORK_GROUP_SIZE_Y, 1024},
                             {NGL_MAX_COMPUTE_WORK_GROUP_SIZE_Z, 64},
                             {NGL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS, 1024}};
        return settings;
    }

    void SetUpOnContext() override
    {
        DataFolderShaderRecordingTest::SetUpOnContext();
        shapes.Init();
        scene = std::make_unique<VTRL::Testing::TestScene>();
    }

    void TearDownOnContext() override
    {
        scene.reset();
        DataFolderShaderRecordingTest::TearDownOnContext();
    }

    Shapes shapes;
    std::unique_ptr<VTRL::Testing::TestScene> scene;
};

}  // namespace VTRL::testing
