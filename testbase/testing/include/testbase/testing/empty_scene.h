// A graphics test whose scene records nothing, for measuring the harness's own cost per frame.
#pragma once

#include <cstdint>
#include <vector>

#include "testbase/test_base_gfx.h"

namespace orq_testing {

class EmptyScene : public ORQ::TestBaseGFX {
public:
    NGL_statistics* GetPipelineStatistics() override { return nullptr; }
    QXC::QXC_Status InitScene() override { return QXC::QXC_OK; }
    QXC::QXC_Status WarmUp() override { return QXC::QXC_OK; }
    void Update() override {}
    void Render() override {}
    void HandleCameraInput(ORQ::InputComponent*, float) override {}
    void CreateScene(uint32_t& perFrame, uint32_t& frames) override { perFrame = frames = 1; }
    void SetCommandBuffers(const std::vector<uint32_t>& ids) override { last_ = ids.back(); }
    uint32_t GetLastCommandBuffer() override { return last_; }

private:
    uint32_t last_ = 0;
};

} // namespace orq_testing
