// Test support: an effect's shader codes across a reload into a new shader factory. The factory
// starts without an environment; nothing is compiled, the tests compare descriptors.
//
//   ExpectOwnShadersAfterReload([&] { effect.Render(0); },
//                               [&](ShaderFactory& factory) { effect.RegisterShaders(factory); });
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ngl/testing/recording_backend.h"
#include "scene5/shader_factory.h"
#include "scene5/testing/recording_test.h"

namespace VTRL::Testing {

class ShaderReloadTest : public ShaderRecordingTest
{
protected:
    // (job, shader code) of each draw and dispatch, in call order.
    using ShaderUses = std::vector<std::pair<uint32_t, uint32_t>>;

    void SetUpShaders(ShaderFactory&) override {}

    static ShaderUses UsedShaders(const ngl::testing::RecordingBackend& backend);

    // Records the passes, moves to a new factory whose first codes name other shaders, registers
    // the effect's shaders there and records again: every draw and dispatch names a descriptor
    // equal to the one its job used before, under its code in the new factory. Answers the new uses.
    ShaderUses ExpectOwnShadersAfterReload(const std::function<void()>& render,
                                           const std::function<void(ShaderFactory&)>& register_shaders);

    // A renderable 320 x 180 RGBA8 texture known to the state tracker.
    static uint32_t RenderableTexture(const std::string& name);
};

}  // namespace VTRL::Testing
