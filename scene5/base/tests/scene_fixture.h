// A test scene over the recording back end, with a recording platform log and a temporary data
// folder that is also the write path.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ngl/ngl_table.h"
#include "ngl/testing/recording_backend.h"
#include "qxc/file.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "qxc/testing/track_writer.h"
#include "scene5/testing/test_scene.h"

namespace VTRL::testing {

class SceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        os = QXC::Testing::RecordingOS::Install();
        QXC::File::SetWritePath(folder.Path().string());
        backend = std::make_unique<ngl::testing::RecordingBackend>();
        NGL_context_descriptor context;
        context.m_api = NGL_OPENGL;
        ASSERT_TRUE(::CreateContext(context));
        backend->ClearCalls();
        scene = std::make_unique<Testing::TestScene>();
    }

    void TearDown() override
    {
        scene.reset();
        backend.reset();
        QXC::OS::Release(&QXC::g_os);
    }

    void WriteTrack(const std::string& name, const QXC::Testing::TrackTree& tree)
    {
        QXC::Testing::WriteTrackFile(folder.Path() / "animations" / name, tree);
    }

    static QXC::Testing::TrackTree Constant(float x)
    {
        return QXC::Testing::TrackTree::Leaf({.type = 0, .first = {x, 0, 0, 1}});
    }

    // From `from` at 0 s to `to` at 1 s, and on at that rate.
    static QXC::Testing::TrackTree Linear(QXC::Vector4 from, QXC::Vector4 to)
    {
        return QXC::Testing::TrackTree::Leaf({.type = 3, .inverseDuration = 1.0f, .first = from, .second = to});
    }

    QXC::Testing::DataFolder folder;
    QXC::Testing::RecordingOS* os = nullptr;
    std::unique_ptr<ngl::testing::RecordingBackend> backend;
    std::unique_ptr<Testing::TestScene> scene;
};

}  // namespace VTRL::testing
