// Generated Vulkan GLSL of each stage, in the order the sources came.
// with a uniform-group list made from the names the stages declare.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ngl/ngl_descriptors.h"
#include "program.h"
#include "qxs/compiler.h"

// Compiles a group of shader stages for one Vulkan target, links them and gathers the generated
// text. The order is fixed: the sources are compiled first, the group list is then built from the
// compiled programs, and linking comes before generation and reflection. A stage that fails to
// compile ends the run before linking, so the result then holds only the log.
constexpr int32_t kVulkanApi = 6;

// Generated Vulkan GLSL of each stage, in the order the sources came.
struct LinkedShader
{
    bool ok = true;
    std::string log;
    std::vector<std::pair<int32_t, std::string>> texts;
    std::vector<int32_t> vertex_input_formats;  // from the vertex stage's reflection
};

// Kind 1 for every resource, or spread over the kinds: samplers 2, buffers and images 4.
inline std::vector<NGL_shader_uniform> UniformGroups(const std::vector<std::unique_ptr<QXSCompiler>>& compilers, bool spreadKinds)
{
    std::vector<NGL_shader_uniform> groups;
    auto add = [&groups](const std::string& name, int32_t kind) {
        NGL_shader_uniform entry;
        entry.m_name = name;
        entry.m_group = kind;
        groups.push_back(entry);
    };
    for (const auto& compiler : compilers) {
        const QXSProgram& program = compiler->Program();
        for (const QXSVariableDefinitionsNode* node : program.uniforms) {
            const QXSVariable& variable = program.variables[static_cast<size_t>(node->declarators.front().variable)];
            // The condition reads as (spreadKinds and sampler), so a uniform that is no sampler
            // keeps kind 1 even when kinds are spread. A name declared in two stages gives two
            // entries.
            add(variable.name, spreadKinds && variable.type.IsSampler() ? 2 : 1);
        }
        for (const QXSVariableDefinitionsNode* node : program.buffers)
            add(program.variables[static_cast<size_t>(node->declarators.front().variable)].name, spreadKinds ? 4 : 1);
        std::vector<QXSImageDefinitionNode*> images;
        program.CollectImageDefinitions(images);
        for (const QXSImageDefinitionNode* image : images)
            add(program.variables[static_cast<size_t>(image->variable)].name, spreadKinds ? 4 : 1);
    }
    return groups;
}

inline LinkedShader CompileLinked(const std::vector<std::pair<int32_t, std::string>>& sources, bool spreadKinds)
{
    LinkedShader linked;
    std::vector<std::unique_ptr<QXSCompiler>> compilers;
    std::vector<NGL_shader_uniform> groups;
    // Indexed by stage number, so a stage must lie in 0 to 5; stages without a source stay null.
    std::vector<QXSCompiler*> slots(6, nullptr);
    for (const auto& [stage, source] : sources) {
        auto compiler = std::make_unique<QXSCompiler>();
        compiler->SetSource(source);
        compiler->SetStage(stage);
        compiler->SetTargetApi(kVulkanApi);
        compiler->SetUniformGroups(&groups);  // read when the stages are linked
        if (!compiler->Compile()) {
            linked.ok = false;
            linked.log += compiler->GetLog();
        }
        slots[static_cast<size_t>(stage)] = compiler.get();
        compilers.push_back(std::move(compiler));
    }
    // Checked after the loop, so the log holds the errors of every failing stage, not just the
    // first.
    if (!linked.ok)
        return linked;
    // Fills the very vector whose address the compilers already hold, so it must come before
    // LinkStages.
    groups = UniformGroups(compilers, spreadKinds);
    QXSCompiler::LinkStages(slots);
    for (const auto& compiler : compilers) {
        if (!compiler->Generate()) {
            linked.ok = false;
            linked.log += compiler->GetLog();
        }
        // Added even when Generate failed, which keeps one text per source; ok tells whether they
        // count.
        linked.texts.emplace_back(compiler->Program().stage, compiler->GetGeneratedCode());
        NGL_shader_source record;
        compiler->Reflect(record);
        for (const NGL_shader_vertex_input& input : record.m_vertex_inputs)
            linked.vertex_input_formats.push_back(input.m_format);
    }
    return linked;
}
