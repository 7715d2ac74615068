// glslang's HLSL front end as the outside judge of generated HLSL: the text is compiled
// to SPIR-V, checked by the spirv-val tool, and its resources are reflected.
#pragma once

#include <string>
#include <vector>

struct HlslResource
{
    std::string name;
    int binding = -1;
    bool is_sampler = false;  // a sampler state
    bool is_comparison = false;  // a comparison sampler state
    bool is_image = false;  // a read-write texture
};

struct HlslVerdict
{
    bool accepted = false;
    std::string log;
    std::vector<HlslResource> resources;  // textures, samplers and images in use
    std::vector<HlslResource> blocks;  // constant buffers and structured buffers in use
};

// Binding offsets per register class; a register's binding is its number plus the offset.
struct HlslRegisterShifts
{
    int b = 0;
    int t = 0;
    int s = 0;
    int u = 0;
};

enum class HlslJudgement
{
    SpirvValidated,  // compiled, linked, reflected and the SPIR-V checked by spirv-val
    FrontEndOnly,  // compiled, linked and reflected only
};

// profile: "vs_5_0", "ps_5_0" or "cs_5_0"; the stage and the entry point ("vertex_main",
// "fragment_main", "compute_main") follow from it.
HlslVerdict JudgeHlsl(const std::string& text, const std::string& profile, HlslRegisterShifts shifts = {},
                      HlslJudgement judgement = HlslJudgement::SpirvValidated);

const HlslResource* FindResource(const std::vector<HlslResource>& resources, const std::string& name);
