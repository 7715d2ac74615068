#pragma once
// A graphics test whose scene reports chosen command-buffer counts and status codes, notes each
// call of its scene operations and moves the hand-stepped clock by a set time per rendered frame.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "testbase/test_base_gfx.h"
#include "testbase/testing/test_platform.h"

namespace orq_testing {

class SceneDouble : public ORQ::TestBaseGFX {
public:
    // Installs a ForwardingPlatform over `platform` instead of the Linux platform object.
    explicit SceneDouble(TestPlatform& platform, std::vector<std::string>* events = nullptr);

    NGL_statistics* GetPipelineStatistics() override { return nullptr; }
    QXC::QXC_Status InitScene() override;
    QXC::QXC_Status WarmUp() override;
    void Update() override;
    void Render() override;
    void HandleCameraInput(ORQ::InputComponent*, float) override {}
    void CreateScene(uint32_t& buffersPerFrame, uint32_t& framesInRotation) override;
    void SetCommandBuffers(const std::vector<uint32_t>& ids) override;
    uint32_t GetLastCommandBuffer() override;
    // Hides the time component from the components when hideClock is set.
    ORQ::TestComponent* GetComponent(const char* name) override;

    // Test access to the state the base keeps.
    using ORQ::TestBaseGFX::commandBuffers_;
    using ORQ::TestBaseGFX::frameCount_;
    using ORQ::TestBaseGFX::errorCode_;
    using ORQ::TestBaseGFX::nglReady_;
    using ORQ::TestBaseGFX::surfaceWidth_;
    using ORQ::TestBaseGFX::surfaceHeight_;
    using ORQ::TestBaseGFX::loadTimeMs_;
    using ORQ::TestBaseGFX::time_;

    uint32_t buffersPerFrame = 1;
    uint32_t framesInRotation = 1;
    QXC::QXC_Status initSceneStatus = QXC::QXC_OK;
    double frameMs = 10.0;
    // Called inside InitScene and Render, for a cancel in the middle of init or a frame.
    std::function<void(SceneDouble&)> onInitScene;
    std::function<void(SceneDouble&)> onRender;
    // The warm-up compiles a blit shader that does not compile, for the screen manager's job.
    bool breakBlitShader = false;
    bool hideClock = false;
    std::vector<std::vector<uint32_t>> commandBufferLists;  // each SetCommandBuffers, in order

private:
    void Note(const std::string& text);

    std::vector<std::string>* events_;
};

} // namespace orq_testing
