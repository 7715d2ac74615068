// Compiles shader texts with glslang and reports whether they are accepted, together with the
// compiler's log. Both GLSL and HLSL go through one parse-and-link step; the Vulkan and HLSL paths
// then turn the linked stages into SPIR-V, and the two judging functions on those paths also pass
// it to the external spirv-val tool. The shader objects must live longer than the program that
// links them, so callers declare them first and C++ destroys them last. The macro is set before
// the glslang headers so that it is in force when they are read.
#define ENABLE_HLSL 1
#include "shader_judge.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace {

struct GlslangProcess {
    GlslangProcess() { glslang::InitializeProcess(); }
    ~GlslangProcess() { glslang::FinalizeProcess(); }
};

// The function-local static starts glslang on the first call and shuts it down at process exit, so
// repeated calls cost nothing more.
void EnsureProcess() { static GlslangProcess process; }

EShLanguage Language(int stage) { return stage == 0 ? EShLangVertex : EShLangFragment; }

// Writes the module to a temporary file and takes the validator's exit status as the verdict. The
// process id and a running counter keep file names apart between processes and between calls.
bool SpirvValidates(const std::vector<uint32_t>& spirv, std::string& log) {
    static int counter = 0;
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("orq_blit_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + ".spv");
    {
        std::ofstream file(path, std::ios::binary);
        // The size is in 32-bit words, hence the factor of four. The enclosing block closes the
        // file, so its bytes are flushed before the validator opens it.
        file.write(reinterpret_cast<const char*>(spirv.data()), static_cast<std::streamsize>(spirv.size() * 4));
    }
    const std::string command = "spirv-val --target-env vulkan1.0 '" + path.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[256];
    while (pipe && fgets(buffer, sizeof(buffer), pipe)) {
        log += buffer;
    }
    // pclose waits for the tool to end, so the file can be removed afterwards. A pipe that failed
    // to open, or a shell that can't find the tool, counts as a rejection.
    const bool valid = pipe && pclose(pipe) == 0;
    std::filesystem::remove(path);
    return valid;
}

// Parses and links the stages; with `vulkan`, for SPIR-V 1.0 under Vulkan rules.
ShaderVerdict Link(const std::vector<ShaderStageText>& stages, bool vulkan, bool hlsl, glslang::TProgram& program,
                   std::vector<std::unique_ptr<glslang::TShader>>& shaders) {
    EnsureProcess();
    ShaderVerdict verdict{true, ""};
    int rules = EShMsgDefault;
    if (vulkan) {
        rules |= EShMsgSpvRules | EShMsgVulkanRules;
    }
    if (hlsl) {
        rules |= EShMsgReadHlsl;
    }
    // A stage that fails to parse does not end the loop, so the log covers the remaining stages
    // too.
    for (const ShaderStageText& stage : stages) {
        const EShLanguage language = Language(stage.stage);
        auto shader = std::make_unique<glslang::TShader>(language);
        const char* text = stage.text.c_str();
        // glslang keeps the pointer it is given here, so the text variable has to stay alive until
        // parse has run.
        shader->setStrings(&text, 1);
        if (vulkan) {
            shader->setEnvInput(hlsl ? glslang::EShSourceHlsl : glslang::EShSourceGlsl, language,
                                glslang::EShClientVulkan, 100);
            shader->setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
            shader->setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
        }
        if (hlsl) {
            shader->setEntryPoint(stage.entryPoint.c_str());
            shader->setSourceEntryPoint(stage.entryPoint.c_str());
            shader->setHlslIoMapping(true);
            // Textures and samplers share register numbers; keep their bindings apart.
            shader->setShiftBinding(glslang::EResSampler, 16);
        }
        const bool parsed = shader->parse(GetDefaultResources(), 100, false, static_cast<EShMessages>(rules));
        verdict.log += shader->getInfoLog();
        verdict.accepted = verdict.accepted && parsed;
        // The program stores a bare pointer; ownership moves to the caller's vector on the next
        // line.
        program.addShader(shader.get());
        shaders.push_back(std::move(shader));
    }
    if (verdict.accepted) {
        // Linking is skipped after a parse failure, and the input/output mapping runs only for
        // Vulkan and only once the link has succeeded.
        verdict.accepted = program.link(static_cast<EShMessages>(rules)) && (!vulkan || program.mapIO());
        verdict.log += program.getInfoLog();
    }
    return verdict;
}

std::vector<std::vector<uint32_t>> ToSpirv(const std::vector<ShaderStageText>& stages, bool hlsl, std::string& log) {
    std::vector<std::unique_ptr<glslang::TShader>> shaders;  // outlive the program that links them
    glslang::TProgram program;
    const ShaderVerdict verdict = Link(stages, true, hlsl, program, shaders);
    log += verdict.log;
    std::vector<std::vector<uint32_t>> modules;
    for (const ShaderStageText& stage : stages) {
        if (!verdict.accepted) {
            break;
        }
        modules.emplace_back();
        glslang::GlslangToSpv(*program.getIntermediate(Language(stage.stage)), modules.back());
    }
    return modules;
}

ShaderVerdict ToValidSpirv(const std::vector<ShaderStageText>& stages, bool hlsl) {
    ShaderVerdict verdict;
    const std::vector<std::vector<uint32_t>> modules = ToSpirv(stages, hlsl, verdict.log);
    // An empty module list means glslang refused the stages, and an empty stage list is rejected
    // in the same way. After one module fails, the later ones are not sent to the validator.
    verdict.accepted = !modules.empty();
    for (const std::vector<uint32_t>& spirv : modules) {
        verdict.accepted = verdict.accepted && SpirvValidates(spirv, verdict.log);
    }
    return verdict;
}

} // namespace

ShaderVerdict JudgeGlslProgram(const std::vector<ShaderStageText>& stages) {
    std::vector<std::unique_ptr<glslang::TShader>> shaders;  // outlive the program that links them
    glslang::TProgram program;
    return Link(stages, false, false, program, shaders);
}

ShaderVerdict JudgeVulkanProgram(const std::vector<ShaderStageText>& stages) { return ToValidSpirv(stages, false); }

std::vector<std::vector<uint32_t>> VulkanSpirv(const std::vector<ShaderStageText>& stages, std::string& log) {
    return ToSpirv(stages, false, log);
}

ShaderVerdict JudgeHlslStage(const ShaderStageText& stage) { return ToValidSpirv({stage}, true); }
