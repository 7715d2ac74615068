// GLSL to SPIR-V with glslang: compile and link the stages of one shader code, generate each
// stage's words and reflect them; one compile per distinct set of stage texts and entry points in
// a process, and the words kept in the user's cache folder between runs.
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/build_info.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include "ngl/ngl_table.h"
#include "ngl/disk_cache.h"
#include "vk_spirv.h"

namespace VULKAN {
namespace {

constexpr int kDefaultVersion = 110;
constexpr EShMessages kMessages = EShMessages(EShMsgSpvRules | EShMsgVulkanRules);

// glslang's process-wide tables, set up at the first compile and kept until the process ends.
void Glslang()
{
    struct Process
    {
        Process() { glslang::InitializeProcess(); }
        ~Process() { glslang::FinalizeProcess(); }
    };
    static const Process process;
}

const TBuiltInResource& DefaultResources()
{
    static const TBuiltInResource resources = [] {
        TBuiltInResource decoded{};
        std::string config = GetDefaultTBuiltInResourceString();
        DecodeResourceLimits(&decoded, config.data());
        return decoded;
    }();
    return resources;
}

// One record's part of the cache key: its entry point and text, each preceded by its length so
// that no two different records give the same part.
void AppendKeyPart(std::string& key, const NGL_shader_source& source)
{
    for (const std::string* text : {&source.m_entry_point, &source.m_source_data}) {
        key += std::to_string(text->size());
        key += ':';
        key += *text;
    }
}

struct SpirvCache
{
    std::mutex m_mutex;
    std::unordered_map<std::string, std::shared_ptr<const VK_spirv_stages>> m_entries;
};

SpirvCache& Cache()
{
    static SpirvCache cache;
    return cache;
}

// The words of earlier runs, written by this build of the back end (glslang is linked into it).
ngl::DiskCache& SpirvDiskCache()
{
    static ngl::DiskCache cache = [] {
        const std::string code = ngl::DiskCache::CodeStamp(reinterpret_cast<const void*>(&SpirvDiskCache));
        const std::string folder = ngl::DiskCache::UserFolder();
        const std::string stamp = "glslang " + std::to_string(GLSLANG_VERSION_MAJOR) + "." +
                                  std::to_string(GLSLANG_VERSION_MINOR) + "." + std::to_string(GLSLANG_VERSION_PATCH) +
                                  " spirv 1.0 vulkan 1.0; " + code;
        return ngl::DiskCache(code.empty() || folder.empty() ? std::string() : folder + "/shaders/spirv", stamp,
                                    ngl::DiskCache::kUserMaxBytes);
    }();
    return cache;
}

void PrintFailure(const NGL_shader_source* sources)
{
    for (int record = 0; record < NGL_NUM_SHADER_TYPES; ++record) {
        std::fputs("shader begin:\n", stdout);
        if (!sources[record].m_source_data.empty())
            std::fputs(sources[record].m_source_data.c_str(), stdout);
        std::fputs("shader end:\n", stdout);
    }
    std::fputs("Bil is not generated for failed compile or link\n", stdout);
    std::fflush(stdout);
}

void AppendInfo(std::string& messages, const char* what, const char* log)
{
    if (log && *log)
        messages += std::string(what) + ": " + log;
}

// glslang compile and link of the six records; null after the failure's dump and log lines, and
// when no stage is present.
std::shared_ptr<const VK_spirv_stages> Compile(const NGL_shader_source* sources)
{
    Glslang();
    const TBuiltInResource& resources = DefaultResources();
    std::vector<std::unique_ptr<glslang::TShader>> shaders;
    bool failed = false;
    std::string messages;  // glslang's info logs, logged after the dump
    for (int stage = 0; stage < NGL_NUM_SHADER_TYPES; ++stage) {
        const NGL_shader_source& source = sources[VK_compiler_stage_record[stage]];
        if (source.m_source_data.empty())
            continue;
        const auto language = EShLanguage(stage);
        auto shader = std::make_unique<glslang::TShader>(language);
        const char* text = source.m_source_data.c_str();
        shader->setStrings(&text, 1);
        shader->setEntryPoint(source.m_entry_point.empty() ? "main" : source.m_entry_point.c_str());
        shader->setEnvInput(glslang::EShSourceGlsl, language, glslang::EShClientVulkan, 100);
        shader->setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
        shader->setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
        if (!shader->parse(&resources, kDefaultVersion, false, kMessages)) {
            failed = true;
            AppendInfo(messages, "shader compile failed", shader->getInfoLog());
        }
        shaders.push_back(std::move(shader));
    }
    if (shaders.empty()) {
        std::fputs("no shaders.\n", stdout);
        std::fflush(stdout);
        return nullptr;
    }
    // One program per stage: a pipeline takes one module per stage, and a joint link would refuse
    // stages whose push-constant blocks (one block name in every stage) hold different members.
    // The interface between the stages is the pipeline's to check. Declared after the shaders,
    // the programs that refer to them go first.
    std::vector<std::unique_ptr<glslang::TProgram>> programs;
    for (auto& shader : shaders) {
        programs.push_back(std::make_unique<glslang::TProgram>());
        programs.back()->addShader(shader.get());
        if (!failed && !programs.back()->link(kMessages)) {
            failed = true;
            AppendInfo(messages, "shader link failed", programs.back()->getInfoLog());
        }
    }
    if (failed) {
        PrintFailure(sources);
        NGL_log_callback("%s", messages.c_str());
        return nullptr;
    }
    auto compiled = std::make_shared<VK_spirv_stages>();
    for (int stage = 0; stage < NGL_NUM_SHADER_TYPES; ++stage) {
        for (const auto& program : programs) {
            const glslang::TIntermediate* code = program->getIntermediate(EShLanguage(stage));
            if (!code)
                continue;
            std::vector<uint32_t> words;
            glslang::GlslangToSpv(*code, words);
            ReflectSpirv(words, stage, compiled->m_lists);
            compiled->m_words[VK_compiler_stage_record[stage]] = std::move(words);
        }
    }
    return compiled;
}

}  // namespace

std::string SerializeSpirvStages(const VK_spirv_stages& stages)
{
    std::string bytes;
    for (const std::vector<uint32_t>& words : stages.m_words) {
        const uint64_t count = words.size();
        bytes.append(reinterpret_cast<const char*>(&count), sizeof count);
        if (!words.empty())
            bytes.append(reinterpret_cast<const char*>(words.data()), words.size() * sizeof(uint32_t));
    }
    return bytes;
}

std::shared_ptr<const VK_spirv_stages> DeserializeSpirvStages(const std::string& bytes)
{
    auto stages = std::make_shared<VK_spirv_stages>();
    size_t at = 0;
    for (std::vector<uint32_t>& words : stages->m_words) {
        uint64_t count = 0;
        if (bytes.size() - at < sizeof count)
            return nullptr;
        std::memcpy(&count, bytes.data() + at, sizeof count);
        at += sizeof count;
        if ((bytes.size() - at) / sizeof(uint32_t) < count)
            return nullptr;
        words.resize(count);
        if (count != 0)
            std::memcpy(words.data(), bytes.data() + at, count * sizeof(uint32_t));
        at += count * sizeof(uint32_t);
    }
    if (at != bytes.size())
        return nullptr;
    for (int stage = 0; stage < NGL_NUM_SHADER_TYPES; ++stage) {
        const std::vector<uint32_t>& words = stages->m_words[VK_compiler_stage_record[stage]];
        if (!words.empty())
            ReflectSpirv(words, stage, stages->m_lists);
    }
    return stages;
}

std::shared_ptr<const VK_spirv_stages> CompileGLSLToSpirvCached(const NGL_shader_source* sources)
{
    std::string key;
    for (int record = 0; record < NGL_NUM_SHADER_TYPES; ++record)
        AppendKeyPart(key, sources[record]);
    SpirvCache& cache = Cache();
    {
        const std::lock_guard<std::mutex> lock(cache.m_mutex);
        const auto found = cache.m_entries.find(key);
        if (found != cache.m_entries.end())
            return found->second;
    }
    std::shared_ptr<const VK_spirv_stages> compiled;
    if (const std::optional<std::string> stored = SpirvDiskCache().Load(key))
        compiled = DeserializeSpirvStages(*stored);
    if (!compiled) {
        compiled = Compile(sources);
        if (!compiled)
            return nullptr;
        SpirvDiskCache().Store(key, SerializeSpirvStages(*compiled));
    }
    const std::lock_guard<std::mutex> lock(cache.m_mutex);
    // Another thread may have compiled the same code meanwhile: every caller gets the first.
    return cache.m_entries.emplace(std::move(key), std::move(compiled)).first->second;
}

void CompileGLSLToSpirv(NGL_shader_source* sources, VK_reflection_lists& lists)
{
    const std::shared_ptr<const VK_spirv_stages> compiled = CompileGLSLToSpirvCached(sources);
    if (!compiled)
        return;
    for (int record = 0; record < NGL_NUM_SHADER_TYPES; ++record) {
        if (!compiled->m_words[record].empty())
            sources[record].m_binary = compiled->m_words[record];
    }
    lists.m_inputs.insert(lists.m_inputs.end(), compiled->m_lists.m_inputs.begin(), compiled->m_lists.m_inputs.end());
    lists.m_resources.insert(lists.m_resources.end(), compiled->m_lists.m_resources.begin(),
                             compiled->m_lists.m_resources.end());
}

}  // namespace VULKAN
