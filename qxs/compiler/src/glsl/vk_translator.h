// Prepares the trees of one shader's stages for Vulkan GLSL: uniform groups become
// descriptor sets, plain uniforms uniform blocks or push constants, inputs and outputs get
// locations that agree between stages, input attachments become subpass inputs.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "glsl/gl_translator.h"
#include "ast.h"
#include "program.h"

enum QXSVulkanQualifier : int32_t
{
    QXS_QUALIFIER_LOCATION = 11,
    QXS_QUALIFIER_INPUT_ATTACHMENT_INDEX = 12,
    QXS_QUALIFIER_SET = 13,
    QXS_QUALIFIER_OFFSET = 14,
};

constexpr int32_t kQXSPushConstantGroup = 3;
constexpr int32_t kQXSNoGroup = 4;

// A uniform block of one group (or the push-constant block), made by the translator.
class QXSVulkanInterfaceNode : public QXSASTNode
{
public:
    QXSVulkanInterfaceNode() : QXSASTNode(QXS_NODE_UNIFORM_INTERFACE) {}
    std::vector<std::unique_ptr<QXSVariableDefinitionsNode>> members;
    int32_t binding = 0;
    int32_t set = 2147483647;
    int32_t group = kQXSNoGroup;
};

class QXSVKTranslator : public QXSGLTranslator
{
public:
    explicit QXSVKTranslator(bool subpassInputs) : subpass_inputs(subpassInputs) {}

    // Translators indexed by stage (six entries, null for absent stages).
    static bool LinkStages(const std::vector<QXSTranslator*>& stages);

    bool Translate() override;

    // The variable's group: 0-2 descriptor groups, 3 push constants, 4 none.
    int32_t GroupOf(int32_t variable) const;
    // The set of the uniform block that holds the variable, or -1 when no uniform block does.
    int32_t BlockSetOf(int32_t variable) const;

protected:
    bool TranslateSubpassInputs() override;

private:
    struct GroupResources
    {
        bool has_uniform_block = false;
        int32_t samplers = 0;
        int32_t storage_buffers = 0;
        int32_t images = 0;
        int32_t subpass_inputs = 0;
        int32_t block_binding = 0;
        int32_t first_sampler = 0;
        int32_t first_storage_buffer = 0;
        int32_t first_image = 0;
        int32_t first_subpass_input = 0;
    };

    bool CollectUniformGroups();
    void SelectPushConstants(int32_t group, int32_t& budgetBytes);
    void AssignPushConstantOffsets(int32_t& offsetBytes);
    void CountResources();
    // One running counter per group; the uniform block first, then each resource range.
    void NumberBindings(std::array<int32_t, 4>& counters);
    bool BuildInterfaceNodes();
    bool AssignSetsAndBindings();
    bool AssignLocations();
    // Group of a known variable; reports the name and gives -1 otherwise.
    int32_t RequireGroup(int32_t variable);
    int32_t SetOf(int32_t group) const;
    const QXSVariable& FirstVariable(const QXSVariableDefinitionsNode& node) const;
    void Report(const std::string& text);

    static int32_t PushConstantSize(const QXSType& type);

    std::map<int32_t, int32_t> group_map;
    std::array<GroupResources, 4> groups{};
    std::map<int32_t, int32_t> set_map;
    std::map<int32_t, int32_t> block_sets;  // uniform block members: variable to set
    std::vector<QXSVariable> input_list;
    std::vector<QXSVariableDefinitionsNode*> push_constants;
    bool subpass_inputs;
};
