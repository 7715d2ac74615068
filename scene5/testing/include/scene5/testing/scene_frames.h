// Test support: frames of the authored test scene ("scene_5_high.xml" in the generated scene
// folder, the shader library as a data path) on a real back end. One run of the scene:
//
//   VTRL::Testing::SceneFiles files;                   // data paths, platform log, state tracker
//   ... the context (FrameContext on OpenGL or Vulkan, or the test's own) logging to
//       CaptureGraphicsLog ...
//   auto scene = std::make_unique<VTRL::Scene5Pipeline>();
//   VTRL::Testing::TestSceneFrames frames(*scene, 320, 180);
//   EXPECT_EQ(frames.Process(), QXC::QXC_OK);
//   ... render switches ...
//   EXPECT_EQ(scene->Init(), QXC::QXC_OK);
//   frames.Frame();
//   ::Finish();
//   ... read back, then the scene destroyed before the context, the context before the files ...
//   EXPECT_EQ(VTRL::Testing::GraphicsProblems(), std::vector<std::string>{});
//
// One run at a time, on the test's thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "ngl/ngl.h"
#include "qxc/status.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "scene5/scene5_pipeline.h"

namespace VTRL::Testing {

// What the graphics layer logged through CaptureGraphicsLog since the last SceneFiles began.
std::vector<std::string>& GraphicsLog();
// A context descriptor's log function.
void CaptureGraphicsLog(const char* format, ...);
// The graphics layer's complaints in its log: validation messages (the loader's debug notes
// aside), OpenGL debug errors, lines with "rror", and lines holding any of `more`. One warning is
// known and left: the test scene's transparent material draws with the G-buffer shader, whose
// further outputs the forward job has no attachments for.
std::vector<std::string> GraphicsProblems(std::initializer_list<const char*> more = {});

// The files of one run: clears the graphics log and the state tracker, installs the recording
// platform log, and sets the data paths (the shader library and "scene5" under the generated scene
// folder as working directory; a temporary folder as write path). Releases the state tracker and
// the platform log when it goes.
class SceneFiles
{
public:
    SceneFiles();
    ~SceneFiles();
    SceneFiles(const SceneFiles&) = delete;
    SceneFiles& operator=(const SceneFiles&) = delete;

    QXC::Testing::RecordingOS& Log() const { return *m_os; }

private:
    QXC::Testing::RecordingOS* m_os = nullptr;
    QXC::Testing::DataFolder m_folder;
};

// A scene driven as the harness drives it, in frames of width x height.
class TestSceneFrames
{
public:
    // Asks the scene's command-buffer configuration and hands it the ids 0, 1 and 2; the viewport
    // and the texture type "ETC2".
    TestSceneFrames(Scene5Pipeline& scene, int32_t width, int32_t height);

    // The authored test scene with every part.
    QXC::QXC_Status Process();
    // One frame: each id becomes (id + count) mod (count x sets) and goes to the scene; the
    // animation time moves by step_ms; Animate, Render, and the last command buffer ended and
    // submitted.
    void Frame(uint32_t step_ms = 40);

private:
    Scene5Pipeline& m_scene;
    uint32_t m_count = 0;
    uint32_t m_sets = 0;
    std::vector<uint32_t> m_ids{0, 1, 2};
};

// The texture's content in the given format, read in the state the frame left it in (the state
// tracker's); expects that the back end read it.
std::vector<uint8_t> ReadTarget(uint32_t texture, NGL_format format, uint32_t* width = nullptr,
                                uint32_t* height = nullptr);

}  // namespace VTRL::Testing
