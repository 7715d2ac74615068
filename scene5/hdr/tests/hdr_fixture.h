// The HDR processor over the recording back end: a recording platform log, a temporary data
// folder (working directory and write path) holding the scene's common header and the two HDR
// shaders from the source tree, the scene's shader environment, a fresh state tracker and a
// test scene whose camera-cut track tells the processor about cuts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "ngl/testing/recording_backend.h"
#include "qxc/file.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "scene5/cc_track.h"
#include "scene5/hdr_processor.h"
#include "scene5/shader_environment.h"
#include "scene5/shader_factory.h"
#include "scene5/testing/recording_test.h"
#include "scene5/testing/scene_shader_files.h"
#include "scene5/testing/test_scene.h"
#include "ngl/transitions/transitions.h"

namespace VTRL::testing {

// The scene's common header and the two HDR shaders, from the source tree into
// shaders/scene5/ of the folder.
inline void CopyHdrShaders(const QXC::Testing::DataFolder& folder)
{
    Testing::CopySceneShaders(folder, {"common.h", "hdr_reduction_pass1.shader", "hdr_reduction_pass2.shader"});
}

class HdrRecordingTest : public VTRL::Testing::DataFolderShaderRecordingTest
{
protected:
    void CopyShaders(const QXC::Testing::DataFolder& data_folder) override { CopyHdrShaders(data_folder); }

    void SetUpOnContext() override
    {
        DataFolderShaderRecordingTest::SetUpOnContext();
        scene = std::make_unique<VTRL::Testing::TestScene>();
        ASSERT_EQ(scene->Init(), QXC::QXC_OK);
        // The first track update after construction counts as a cut; frames start after it.
        scene->GetCcTrack()->Update(0);
        scene->GetCcTrack()->Update(0);
    }

    void TearDownOnContext() override
    {
        scene.reset();
        DataFolderShaderRecordingTest::TearDownOnContext();
    }

    // A camera cut at the next track update.
    void Cut() { scene->GetCcTrack()->ForceChange(), scene->GetCcTrack()->Update(0); }
    // The track's next update reports no cut.
    void NoCut() { scene->GetCcTrack()->Update(0); }

    // Puts the element (EV, exposure, adapted, average) into the recording back end's exposure buffer.
    void SetExposureElement(const HDRProcessor& hdr, const float (&element)[4])
    {
        NGL_vertex_descriptor layout;
        layout.m_stride = HDRProcessor::kExposureBytes;
        layout.m_unordered_access = true;
        uint32_t buffer = hdr.GetExposureBuffer();
        ASSERT_TRUE(::GenVertexBuffer(buffer, layout, 1, element));
        ASSERT_EQ(buffer, hdr.GetExposureBuffer());
    }

    std::unique_ptr<VTRL::Testing::TestScene> scene;
};

}  // namespace VTRL::testing
