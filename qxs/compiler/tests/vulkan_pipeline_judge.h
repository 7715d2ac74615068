// The Vulkan driver as the outside judge of generated Vulkan GLSL: the linked stages become
// SPIR-V, their declared sets, bindings and push constants become descriptor-set layouts and
// a pipeline layout, and the device must create a graphics or compute pipeline from them
// with the validation layer (when installed) reporting nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "glslang_judge.h"

struct VulkanPipelineVerdict
{
    bool created = false;
    std::string log;
    VulkanProgram program;
};

class VulkanPipelineJudge
{
public:
    VulkanPipelineJudge();
    ~VulkanPipelineJudge();
    VulkanPipelineJudge(const VulkanPipelineJudge&) = delete;
    VulkanPipelineJudge& operator=(const VulkanPipelineJudge&) = delete;

    // Empty when a device is ready, else why there is none.
    const std::string& Unavailable() const { return unavailable; }
    std::string DeviceName() const;
    bool HasValidation() const;

    // A vertex and a fragment stage give a graphics pipeline (vertex inputs in location
    // order as NGL formats, one 32-bit float colour attachment per fragment output, input
    // attachments as the fragment stage declares them); a compute stage alone a compute
    // pipeline.
    VulkanPipelineVerdict CreatePipeline(const std::vector<std::pair<int32_t, std::string>>& stages,
                                         const std::vector<int32_t>& vertexInputFormats);

private:
    struct Device;
    std::unique_ptr<Device> device;
    std::string unavailable;
};
