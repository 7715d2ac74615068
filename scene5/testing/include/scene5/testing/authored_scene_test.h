// Test support: the authored test scene (scene5/ of the generated scenes' folder) loaded by a
// SceneDriver over the recording back end, with the frames' draws and dispatches handed to the
// test's hooks before the back end gets them.
//
//   void CapturingDraw(uint32_t job, NGL_primitive, uint32_t shader, ...) { Draws().push_back(...); }
//   Load([this] { return std::make_unique<VTRL::Scene5Pipeline>(); }, AuthoredSceneSettings(), CapturingDraw);
//   Frame();
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "ngl/ngl_table.h"
#include "scene5/testing/scene_driver.h"

namespace VTRL::Testing {

// What the recording tests of the authored scene run it with: the settings file, ETC2 textures
// on a 320 x 180 surface.
HarnessSettings AuthoredSceneSettings(const std::string& scene_file = "scene_5_high.xml");

// Called with each Draw or Dispatch before the back end gets it.
using DrawHook = void (*)(uint32_t job, NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
                          const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull,
                          const void** uniform_values);
using DispatchHook = void (*)(uint32_t job, uint32_t shader_code, uint32_t x, uint32_t y, uint32_t z,
                              const void** uniform_values);

class AuthoredSceneTest : public ::testing::Test
{
protected:
    // A fresh resource-state tracker and a driver of the scene the factory makes; the scene is
    // loaded from the generated scenes' folder (a failed load is a fatal failure), then the hooks
    // see every Draw and, where one is given, every Dispatch. One loaded scene per test.
    void Load(SceneDriver::SceneFactory create_scene, const HarnessSettings& settings, DrawHook draw,
              DispatchHook dispatch = nullptr);
    // The graphics table's own entries back, then the driver gone and the tracker released.
    void TearDown() override;
    // One frame of that many milliseconds; the back end's calls before it are cleared.
    void RunFrame(int32_t elapsed_ms = 40);

    std::unique_ptr<SceneDriver> driver;
};

}  // namespace VTRL::Testing
