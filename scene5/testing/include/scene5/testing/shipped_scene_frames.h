// Test support: the shipped scene as the product reads it (the tree's test-data mirror,
// data/scene5/, with a tier's scene file, "scene5_normal/scene_5.xml" or
// "scene5_high/scene_5.xml") on a software driver (frame_context.h), loaded once and drawn at
// chosen animation times, each frame read back as the product's screenshot reads it: the current
// render target, rows from the top. Needs an X server (xvfb-run).
//
//   VTRL::Testing::ShippedSceneFrames frames(NGL_OPENGL, "normal", 320, 180);
//   if (!frames.Loaded())
//       return;
//   const VTRL::Testing::FrameImage image = frames.RenderAt(8000);
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ngl/ngl.h"
#include "scene5/scene5_pipeline.h"
#include "scene5/testing/frame_context.h"
#include "scene5/testing/frame_image.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "scene5/testing/scene_frames.h"

namespace VTRL::Testing {

// The play time of the shipped descriptions (data/config/gl_5_normal.json), in milliseconds.
uint32_t ShippedPlayTimeMs();

// The files of one run as the harness sets them: the clean graphics log and state tracker, the
// recording platform log, the mirror's scene set as working directory and no data paths, a
// temporary write path. Releases the state tracker and the platform log when it goes.
class ShippedSceneFiles
{
public:
    ShippedSceneFiles();
    ~ShippedSceneFiles();
    ShippedSceneFiles(const ShippedSceneFiles&) = delete;
    ShippedSceneFiles& operator=(const ShippedSceneFiles&) = delete;

private:
    QXC::Testing::DataFolder m_write_folder;
};

class ShippedSceneFrames
{
public:
    // Each frame moves the animation by this much, as the harness does at 25 frames a second.
    static constexpr uint32_t kStepMs = 40;

    // The context, then the tier's scene ("normal" or "high") processed and initialised with the
    // texture set the product picks for the API (DXT5 where the driver has it, else 888), or ETC2
    // where the mirror has no image set of that type; a failure is the test's. A texture type
    // given ("888", "DXT5", "ETC2") is used as it stands.
    ShippedSceneFrames(NGL_api api, const std::string& tier, int32_t width, int32_t height,
                       const std::string& texture_type = "");
    ~ShippedSceneFrames();
    ShippedSceneFrames(const ShippedSceneFrames&) = delete;
    ShippedSceneFrames& operator=(const ShippedSceneFrames&) = delete;

    bool Loaded() const { return m_loaded; }
    const std::string& TextureType() const { return m_texture_type; }
    // One frame of kStepMs that ends at the animation time (kStepMs at least), read back, so that
    // what a frame takes from its predecessor (motion vectors, particle steps) is a run's whatever
    // was drawn before.
    FrameImage RenderAt(uint32_t time_ms);

private:
    ShippedSceneFiles m_files;
    FrameContext m_context;
    std::unique_ptr<Scene5Pipeline> m_scene;
    std::optional<TestSceneFrames> m_frames;
    std::string m_texture_type;
    bool m_loaded = false;
};

}  // namespace VTRL::Testing
