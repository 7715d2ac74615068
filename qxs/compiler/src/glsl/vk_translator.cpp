/*
 * Prepares stages for Vulkan GLSL in two phases. LinkStages runs first and looks at the stages
 * together: it sorts resources into groups, moves small uniforms into push constants while a
 * shared budget lasts, turns the used groups into descriptor sets and reserves binding ranges.
 * Translate then handles one stage and writes these decisions into its tree as interface blocks
 * and layout arguments. The maps group_map and block_sets remain for the generator, which asks
 * them how to prefix a uniform.
 */
#include "glsl/vk_translator.h"

#include "ngl/ngl_descriptors.h"
#include "qxs/compiler.h"

namespace {

// A type of this size exceeds any smaller budget and so stays out of the push constants.
constexpr int32_t kNeverFits = 2147483647;
constexpr int32_t kComputeStage = 5;
constexpr int32_t kFragmentStage = 1;
// The order in which data flows through the stages; bindings are counted and inputs matched to
// earlier outputs along it.
constexpr int32_t kPipelineOrder[] = {0, 3, 4, 2, 1};
// The fragment stage (1) may spend the push-constant budget first, then the vertex stage (0);
// under a tight budget the later entries lose.
constexpr int32_t kPushConstantOrder[] = {1, 0, 4, 3, 2};

// Record values 1, 2 and 4 become the indices 0, 1 and 2; other values, 3 included, have no group.
int32_t GroupOfKind(int32_t kind)
{
    switch (kind) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    default: return kQXSNoGroup;
    }
}

// GLSL allows no samplers or subpass inputs as block members, so only numeric and bool uniforms
// qualify.
bool IsPlainUniform(const QXSVariableDefinitionsNode& node)
{
    return node.storage == QXS_STORAGE_UNIFORM && (node.type.IsNumeric() || node.type.IsBool());
}

// Skips definitions without declarators, so a visitor may use declarators.front() unchecked. A
// visitor must not add or remove declarations, because the loop is walking that list.
template <typename Visit>
void ForEachDefinition(QXSProgram& program, Visit visit)
{
    for (const QXSNodePtr& node : program.root->declarations) {
        if (node->kind == QXS_NODE_VARIABLE_DEFINITIONS) {
            auto* definitions = static_cast<QXSVariableDefinitionsNode*>(node.get());
            if (!definitions->declarators.empty())
                visit(definitions);
        }
    }
}

}  // namespace

// A message added while linking also makes the later Translate return false.
void QXSVKTranslator::Report(const std::string& text)
{
    messages.push_back(QXSMakeMessage(QXS_PHASE_TRANSLATE, QXS_ERROR, 0, 0, text));
}

const QXSVariable& QXSVKTranslator::FirstVariable(const QXSVariableDefinitionsNode& node) const
{
    return program->variables[static_cast<size_t>(node.declarators.front().variable)];
}

// Returns -1 for a variable without a matching uniform record; RequireGroup reports that case as
// an error.
int32_t QXSVKTranslator::GroupOf(int32_t variable) const
{
    const auto found = group_map.find(variable);
    return found == group_map.end() ? -1 : found->second;
}

// Filled by BuildInterfaceNodes, so the answer is -1 until Translate has run, and also for push
// constants, which are in no set.
int32_t QXSVKTranslator::BlockSetOf(int32_t variable) const
{
    const auto found = block_sets.find(variable);
    return found == block_sets.end() ? -1 : found->second;
}

int32_t QXSVKTranslator::RequireGroup(int32_t variable)
{
    const int32_t group = GroupOf(variable);
    if (group < 0)
        Report("Uniform info not set for: " + program->variables[static_cast<size_t>(variable)].name);
    return group;
}

int32_t QXSVKTranslator::SetOf(int32_t group) const
{
    const auto found = set_map.find(group);
    return found == set_map.end() ? 2147483647 : found->second;
}

// Scalars and short vectors are charged a full 16 bytes, so offsets stay multiples of 16 and a
// matrix can follow a float: the two take offsets 0 and 16, 80 bytes in all. Only full precision
// and the listed types qualify.
int32_t QXSVKTranslator::PushConstantSize(const QXSType& type)
{
    if (type.precision != QXS_PRECISION_FULL)
        return kNeverFits;
    switch (type.kind) {
    case QXS_TYPE_FLOAT:
    case QXS_TYPE_FLOAT2:
    case QXS_TYPE_FLOAT4:
    case QXS_TYPE_INT:
    case QXS_TYPE_UINT:
    case QXS_TYPE_UINT4: return 16;
    case QXS_TYPE_FLOAT4X4: return 64;
    default: return kNeverFits;
    }
}

// Looks up images and the first variable of uniform and buffer definitions by name; the first
// matching record wins. A missing record is reported and the loop goes on, so false means only
// that no records were supplied.
bool QXSVKTranslator::CollectUniformGroups()
{
    if (!uniform_groups) {
        Report("Uniform info not set");
        return false;
    }
    std::set<int32_t> resources;
    for (const QXSNodePtr& node : program->root->declarations) {
        if (node->kind == QXS_NODE_IMAGE_DEFINITION)
            resources.insert(static_cast<QXSImageDefinitionNode*>(node.get())->variable);
    }
    ForEachDefinition(*program, [&](QXSVariableDefinitionsNode* node) {
        if (node->storage == QXS_STORAGE_UNIFORM || node->storage == QXS_STORAGE_BUFFER)
            resources.insert(node->declarators.front().variable);
    });
    for (const int32_t variable : resources) {
        const std::string& name = program->variables[static_cast<size_t>(variable)].name;
        const NGL_shader_uniform* record = nullptr;
        for (const NGL_shader_uniform& entry : *uniform_groups) {
            if (entry.m_name == name) {
                record = &entry;
                break;
            }
        }
        if (record)
            group_map[variable] = GroupOfKind(record->m_group);
        else
            Report("Uniform info not set for: " + name);
    }
    return true;
}

// Takes uniforms of one group in declaration order while they fit. One that is too large is
// skipped, and a smaller one after it may still get in: with 64 bytes left, a float takes 16, a
// float4x4 no longer fits, and a following float4 does.
void QXSVKTranslator::SelectPushConstants(int32_t group, int32_t& budgetBytes)
{
    ForEachDefinition(*program, [&](QXSVariableDefinitionsNode* node) {
        if (node->storage != QXS_STORAGE_UNIFORM || !(node->type.IsNumeric() || node->type.IsBool()))
            return;
        const int32_t variable = node->declarators.front().variable;
        const QXSVariable& record = program->variables[static_cast<size_t>(variable)];
        if (record.type.IsArray() || GroupOf(variable) != group)
            return;
        const int32_t size = PushConstantSize(record.type);
        if (size > budgetBytes)
            return;
        group_map[variable] = kQXSPushConstantGroup;
        budgetBytes -= size;
        // The tree still owns the node, so it has to stay in place until BuildInterfaceNodes
        // compares these pointers.
        push_constants.push_back(node);
    });
}

// The offset runs on from stage to stage: if the fragment stage uses 32 bytes, the first vertex
// member starts at 32.
void QXSVKTranslator::AssignPushConstantOffsets(int32_t& offsetBytes)
{
    for (QXSVariableDefinitionsNode* node : push_constants) {
        node->qualifier_arguments[QXS_QUALIFIER_OFFSET] = offsetBytes;
        offsetBytes += PushConstantSize(FirstVariable(*node).type);
    }
}

// Has to follow SelectPushConstants, because a uniform moved there no longer asks for a block in
// its old group. Counts are added to what groups already holds, so a translator should be linked
// once.
void QXSVKTranslator::CountResources()
{
    auto countIn = [this](int32_t group) -> GroupResources* {
        return group >= 0 && group < 4 ? &groups[static_cast<size_t>(group)] : nullptr;
    };
    for (const QXSNodePtr& node : program->root->declarations) {
        if (node->kind == QXS_NODE_IMAGE_DEFINITION) {
            if (GroupResources* resources = countIn(GroupOf(static_cast<QXSImageDefinitionNode*>(node.get())->variable)))
                ++resources->images;
            continue;
        }
        if (node->kind != QXS_NODE_VARIABLE_DEFINITIONS)
            continue;
        auto* definitions = static_cast<QXSVariableDefinitionsNode*>(node.get());
        if (definitions->declarators.empty() ||
            (definitions->storage != QXS_STORAGE_UNIFORM && definitions->storage != QXS_STORAGE_BUFFER))
            continue;
        const int32_t group = RequireGroup(definitions->declarators.front().variable);
        GroupResources* resources = countIn(group);
        if (!resources)
            continue;
        const QXSType& type = FirstVariable(*definitions).type;
        if (definitions->storage == QXS_STORAGE_BUFFER)
            ++resources->storage_buffers;
        else if (type.IsSampler())
            ++resources->samplers;
        else if (type.IsSubpassInput())
            ++resources->subpass_inputs;
        else if (IsPlainUniform(*definitions))
            resources->has_uniform_block = true;
    }
}

// Reserves a run of bindings per group for each kind of resource. The counters carry over between
// stages: a vertex stage with a block and two samplers in group 0 takes 0, 1 and 2, so a fragment
// block in that group gets 3.
void QXSVKTranslator::NumberBindings(std::array<int32_t, 4>& counters)
{
    for (size_t group = 0; group < 4; ++group) {
        GroupResources& resources = groups[group];
        int32_t& counter = counters[group];
        if (resources.has_uniform_block)
            resources.block_binding = counter++;
        resources.first_sampler = counter;
        counter += resources.samplers;
        resources.first_storage_buffer = counter;
        counter += resources.storage_buffers;
        resources.first_image = counter;
        counter += resources.images;
        resources.first_subpass_input = counter;
        counter += resources.subpass_inputs;
    }
}

// The index in stages is the stage number; null entries and translators of another class leave
// their slot empty. If a compute stage is present, it alone receives push constants and bindings.
bool QXSVKTranslator::LinkStages(const std::vector<QXSTranslator*>& stages)
{
    std::array<QXSVKTranslator*, 6> present{};
    for (size_t i = 0; i < stages.size() && i < present.size(); ++i)
        present[i] = dynamic_cast<QXSVKTranslator*>(stages[i]);
    for (QXSVKTranslator* stage : present) {
        if (stage && stage->program && !stage->CollectUniformGroups())
            return false;
    }
    // From here on a filled slot implies a program, which the steps below use without a check.
    for (QXSVKTranslator*& stage : present) {
        if (stage && !stage->program)
            stage = nullptr;
    }

    int32_t budgetBytes = QXSCompiler::MaxPushConstantSize();
    int32_t offsetBytes = 0;
    QXSVKTranslator* compute = present[kComputeStage];
    // With groups as the outer loop, the group 0 uniforms of the participating stages are
    // considered before any of group 1.
    for (int32_t group = 0; group < 3; ++group) {
        if (compute) {
            compute->SelectPushConstants(group, budgetBytes);
            continue;
        }
        for (const int32_t stage : kPushConstantOrder) {
            if (present[static_cast<size_t>(stage)])
                present[static_cast<size_t>(stage)]->SelectPushConstants(group, budgetBytes);
        }
    }
    if (compute) {
        compute->AssignPushConstantOffsets(offsetBytes);
    } else {
        for (const int32_t stage : kPushConstantOrder) {
            if (present[static_cast<size_t>(stage)])
                present[static_cast<size_t>(stage)]->AssignPushConstantOffsets(offsetBytes);
        }
    }

    std::set<int32_t> usedGroups;
    for (QXSVKTranslator* stage : present) {
        if (!stage)
            continue;
        for (const auto& [variable, group] : stage->group_map)
            usedGroups.insert(group);
    }
    // One map serves the stages, so a group has the same set number in each. C++17 evaluates the
    // right side first, so the size excludes the new entry: groups 0 and 2 become sets 0 and 1.
    std::map<int32_t, int32_t> setMap;
    for (const int32_t group : usedGroups) {
        if (group >= 0 && group < 4)
            setMap[group] = static_cast<int32_t>(setMap.size());
    }
    for (QXSVKTranslator* stage : present) {
        if (stage) {
            stage->set_map = setMap;
            stage->CountResources();
        }
    }

    std::array<int32_t, 4> counters{};
    if (compute) {
        compute->NumberBindings(counters);
    } else {
        for (const int32_t stage : kPipelineOrder) {
            if (present[static_cast<size_t>(stage)])
                present[static_cast<size_t>(stage)]->NumberBindings(counters);
        }
        const QXSVKTranslator* previous = nullptr;
        for (const int32_t stage : kPipelineOrder) {
            QXSVKTranslator* current = present[static_cast<size_t>(stage)];
            if (!current)
                continue;
            // Absent stages are passed over, so the inputs match the outputs of the nearest stage
            // present before this one.
            if (previous && stage != 0)
                current->input_list = previous->program->outputs;
            previous = current;
        }
    }
    return true;
}

// Errors from linking prevent the tree changes. BuildInterfaceNodes comes before the other layout
// steps because it takes the plain uniforms out of the declarations they walk, and the chain stops
// at the first failure.
bool QXSVKTranslator::Translate()
{
    if (!program || !program->root)
        return false;
    bool translated = messages.empty();
    if (translated) {
        RenameBuffers();
        translated = BuildInterfaceNodes() && AssignSetsAndBindings() && AssignLocations() && TranslateSubpassInputs() &&
                     CheckImageFormats();
    }
    // Vulkan GLSL calls the vertex number gl_VertexIndex instead of gl_VertexID; a negative slot
    // is left alone.
    const int32_t vertexId = program->builtin_slots[QXS_BUILTIN_VERTEX_ID];
    if (stage == 0 && vertexId >= 0)
        program->variables[static_cast<size_t>(vertexId)].generated_name = "gl_VertexIndex";
    return translated;
}

// Rebuilds the global declarations with the blocks first, since GLSL needs a name declared before
// its use, and the remaining nodes after them in their old order.
bool QXSVKTranslator::BuildInterfaceNodes()
{
    std::array<std::unique_ptr<QXSVulkanInterfaceNode>, 4> blocks;
    for (size_t group = 0; group < 4; ++group) {
        if (!groups[group].has_uniform_block && !(group == kQXSPushConstantGroup && !push_constants.empty()))
            continue;
        blocks[group] = std::make_unique<QXSVulkanInterfaceNode>();
        blocks[group]->group = static_cast<int32_t>(group);
        blocks[group]->binding = groups[group].block_binding;
        blocks[group]->set = SetOf(static_cast<int32_t>(group));
    }
    std::vector<QXSNodePtr> kept;
    std::vector<QXSNodePtr> pushConstantNodes;
    for (QXSNodePtr& node : program->root->declarations) {
        auto* definitions = node->kind == QXS_NODE_VARIABLE_DEFINITIONS ? static_cast<QXSVariableDefinitionsNode*>(node.get()) : nullptr;
        if (!definitions || definitions->declarators.empty() || !IsPlainUniform(*definitions)) {
            kept.push_back(std::move(node));
            continue;
        }
        definitions->line = 0;
        const int32_t group = RequireGroup(definitions->declarators.front().variable);
        if (group < 0)
            continue;
        if (group == kQXSNoGroup) {
            kept.push_back(std::move(node));
            continue;
        }
        std::unique_ptr<QXSVariableDefinitionsNode> member(static_cast<QXSVariableDefinitionsNode*>(node.release()));
        if (group == kQXSPushConstantGroup) {
            pushConstantNodes.push_back(std::move(member));
        } else {
            // The block exists because CountResources flagged this group by the same
            // IsPlainUniform test; changing one of the two alone could leave a null pointer here.
            for (const QXSDeclarator& declarator : member->declarators)
                block_sets[declarator.variable] = blocks[static_cast<size_t>(group)]->set;
            blocks[static_cast<size_t>(group)]->members.push_back(std::move(member));
        }
    }
    if (blocks[kQXSPushConstantGroup]) {
        // Keep the members in the order of the offsets.
        for (QXSVariableDefinitionsNode* wanted : push_constants) {
            for (QXSNodePtr& candidate : pushConstantNodes) {
                // A released candidate leaves null behind, which matches no later entry.
                if (candidate.get() == wanted)
                    blocks[kQXSPushConstantGroup]->members.emplace_back(static_cast<QXSVariableDefinitionsNode*>(candidate.release()));
            }
        }
    }
    std::vector<QXSNodePtr> declarations;
    for (auto& block : blocks) {
        if (block)
            declarations.push_back(std::move(block));
    }
    for (QXSNodePtr& node : kept)
        declarations.push_back(std::move(node));
    program->root->declarations = std::move(declarations);
    return true;
}

// Hands out the reserved bindings in declaration order: with first_sampler at 1, two samplers get
// 1 and 2. The copy serves as cursors, so groups keeps its start values. Subpass inputs receive
// only their set here and their binding in TranslateSubpassInputs.
bool QXSVKTranslator::AssignSetsAndBindings()
{
    std::array<GroupResources, 4> next = groups;
    for (const QXSNodePtr& node : program->root->declarations) {
        if (node->kind == QXS_NODE_IMAGE_DEFINITION) {
            auto* image = static_cast<QXSImageDefinitionNode*>(node.get());
            const int32_t group = RequireGroup(image->variable);
            if (group >= 0 && group < 4) {
                image->qualifier_arguments[QXS_QUALIFIER_SET] = SetOf(group);
                image->qualifier_arguments[QXS_QUALIFIER_BINDING] = next[static_cast<size_t>(group)].first_image++;
            }
            continue;
        }
        if (node->kind != QXS_NODE_VARIABLE_DEFINITIONS)
            continue;
        auto* definitions = static_cast<QXSVariableDefinitionsNode*>(node.get());
        if (definitions->declarators.empty() ||
            (definitions->storage != QXS_STORAGE_UNIFORM && definitions->storage != QXS_STORAGE_BUFFER))
            continue;
        const int32_t group = RequireGroup(definitions->declarators.front().variable);
        if (group < 0 || group >= 4)
            continue;
        GroupResources& counters = next[static_cast<size_t>(group)];
        if (definitions->storage == QXS_STORAGE_BUFFER)
            definitions->qualifier_arguments[QXS_QUALIFIER_BINDING] = counters.first_storage_buffer++;
        else if (FirstVariable(*definitions).type.IsSampler())
            definitions->qualifier_arguments[QXS_QUALIFIER_BINDING] = counters.first_sampler++;
        definitions->qualifier_arguments[QXS_QUALIFIER_SET] = SetOf(group);
    }
    return true;
}

// A location is the index of the name in an interface list. If one stage outputs uv and then
// color, its output color and the next stage's input color both get 1. Vertex inputs use the
// stage's own list, and fragment outputs are not numbered here.
bool QXSVKTranslator::AssignLocations()
{
    if (stage == kComputeStage)
        return true;
    const std::vector<QXSVariable>* mapping = stage == 0 ? &program->inputs : &input_list;
    if (!program->inputs.empty() && mapping->empty()) {
        // Falling back to the stage's own inputs lets the lookup below continue after the error.
        Report("input attribute mapping not set!");
        mapping = &program->inputs;
    }
    std::map<std::string, int32_t> inputIndex;
    for (size_t i = 0; i < mapping->size(); ++i)
        inputIndex[(*mapping)[i].name] = static_cast<int32_t>(i);
    std::map<std::string, int32_t> outputIndex;
    for (size_t i = 0; i < program->outputs.size(); ++i)
        outputIndex[program->outputs[i].name] = static_cast<int32_t>(i);

    bool located = true;
    ForEachDefinition(*program, [&](QXSVariableDefinitionsNode* node) {
        const bool isInput = node->storage == QXS_STORAGE_IN;
        const bool isOutput = node->storage == QXS_STORAGE_OUT && stage != kFragmentStage;
        if (!isInput && !isOutput)
            return;
        const std::string& name = FirstVariable(*node).name;
        const auto& index = isInput ? inputIndex : outputIndex;
        const auto found = index.find(name);
        if (found == index.end()) {
            // Without a location the stages could not be matched: refuse the name.
            Report(std::string(isInput ? "input" : "output") + " not found in the stage interface: " + name);
            located = false;
            return;
        }
        node->qualifier_arguments[QXS_QUALIFIER_LOCATION] = found->second;
    });
    return located;
}

// A color or depth argument becomes the attachment index, so color 2 gives input_attachment_index
// 2, and with neither it is 0. The old argument is erased because a color would be printed as a
// location. Without subpass inputs the index is left out, as the generator then declares a
// sampler2D.
bool QXSVKTranslator::TranslateSubpassInputs()
{
    std::array<GroupResources, 4> next = groups;
    ForEachDefinition(*program, [&](QXSVariableDefinitionsNode* node) {
        if (node->storage != QXS_STORAGE_UNIFORM || FirstVariable(*node).type.kind != QXS_TYPE_SUBPASSINPUT)
            return;
        int32_t attachment = 0;
        auto& arguments = node->qualifier_arguments;
        if (arguments.count(QXS_QUALIFIER_COLOR)) {
            attachment = arguments[QXS_QUALIFIER_COLOR];
            arguments.erase(QXS_QUALIFIER_COLOR);
        } else if (arguments.count(QXS_QUALIFIER_DEPTH)) {
            attachment = arguments[QXS_QUALIFIER_DEPTH];
            arguments.erase(QXS_QUALIFIER_DEPTH);
        }
        const int32_t group = GroupOf(node->declarators.front().variable);
        if (group >= 0 && group < 4)
            arguments[QXS_QUALIFIER_BINDING] = next[static_cast<size_t>(group)].first_subpass_input++;
        if (subpass_inputs)
            arguments[QXS_QUALIFIER_INPUT_ATTACHMENT_INDEX] = attachment;
    });
    return true;
}
