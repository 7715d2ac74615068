/*
 * Reshapes one stage's analysed tree in place so that it can be written as HLSL. Translate runs
 * the steps in a fixed order: it collects the usage of globals, moves stage inputs and outputs
 * into records, moves plain uniforms into constant buffers, and then turns main into the entry
 * point. The two moving steps rebuild the root's declaration list with their new nodes in front,
 * so the result is buffers, input record, output record, then the rest. Nodes change owner on the
 * way, while variable indices into the program's table stay valid.
 */
#include "hlsl/d3d_translator.h"

#include <algorithm>
#include <array>

#include "ngl/ngl_descriptors.h"
#include "program.h"

namespace {

// Constant-buffer index of a uniform-group kind, or -1 for a kind without one.
int32_t ConstantBufferOf(int32_t groupKind)
{
    // The results index the three-element array in BuildConstantBuffers, so a new case needs that
    // array and its loop to grow too.
    switch (groupKind) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    default: return -1;
    }
}

}  // namespace

void QXSD3DTranslator::Report(const std::string& text, const QXSASTNode* node)
{
    const uint32_t line = node ? static_cast<uint32_t>(node->line) : 0;
    const uint32_t column = node ? static_cast<uint32_t>(node->column) : 0;
    messages.push_back(QXSMakeMessage(QXS_PHASE_TRANSLATE, QXS_ERROR, line, column, text));
}

const QXSVariable& QXSD3DTranslator::FirstVariable(const QXSVariableDefinitionsNode& node) const
{
    return program->variables[static_cast<size_t>(node.declarators.front().variable)];
}

const QXSGlobalUsage& QXSD3DTranslator::UsageOf(const std::string& function) const
{
    static const QXSGlobalUsage kEmpty;
    const auto found = usage_map.find(function);
    return found == usage_map.end() ? kEmpty : found->second;
}

bool QXSD3DTranslator::Translate()
{
    if (!program || !program->root)
        return false;
    CollectGlobalUsage();
    if (!BuildInterfaceRecords())
        return false;
    if (!BuildConstantBuffers())
        return false;
    // Runs after both builders, since it needs has_output_record and looks main up in the rebuilt
    // list.
    if (!MarkEntryPoint())
        return false;
    if (stage != 5)
        return true;
    auto& declarations = program->root->declarations;
    const auto found = std::find_if(declarations.begin(), declarations.end(),
                                    [](const QXSNodePtr& node) { return node->kind == QXS_NODE_NUMTHREADS; });
    if (found == declarations.end())
        return false;
    // release leaves a null pointer in the list, which erase then removes; numthreads owns the
    // node from here on.
    numthreads.reset(static_cast<QXSNumThreadNode*>(found->release()));
    declarations.erase(found);
    return true;
}

bool QXSD3DTranslator::MarkEntryPoint()
{
    // The records moved the declarations, so the cached position is stale.
    program->main_index = -1;
    const int32_t position = program->FindMain();
    if (position < 0) {
        Report("Entry point not found: the stage has no function named main");
        return false;
    }
    auto* entry = static_cast<QXSFunctionNode*>(program->root->declarations[static_cast<size_t>(position)].get());
    entry->kind = QXS_NODE_ENTRY_POINT;
    if (has_output_record && entry->body) {
        // With an output record, a body of a; b; becomes declaration; a; b; return. The
        // declaration goes first so that statements writing an output find the record already
        // declared.
        auto& statements = entry->body->statements;
        statements.insert(statements.begin(), std::make_unique<QXSASTNode>(QXS_NODE_OUTPUT_DECLARATION));
        statements.push_back(std::make_unique<QXSReturnStatementNode>());
    }
    return true;
}

bool QXSD3DTranslator::CollectGlobalUsage()
{
    std::map<std::string, int32_t> kinds;
    // Without uniform info the map stays empty and only uniform kinds go unrecorded;
    // BuildConstantBuffers is the step that fails on it.
    if (uniform_groups) {
        for (const NGL_shader_uniform& entry : *uniform_groups)
            kinds[entry.m_name] = entry.m_group;
    }
    usage_map = QXSCollectGlobalUsage(*program, kinds);
    return true;
}

std::unique_ptr<QXSVariableDefinitionsNode> QXSD3DTranslator::MakePositionOutput()
{
    // The caller has checked that the slot is not negative. With its storage changed to out, the
    // variable looks like a declared stage output with a definition of its own.
    const int32_t position = program->builtin_slots[QXS_BUILTIN_POSITION];
    QXSVariable& variable = program->variables[static_cast<size_t>(position)];
    variable.storage = QXS_STORAGE_OUT;
    auto node = std::make_unique<QXSVariableDefinitionsNode>();
    node->storage = QXS_STORAGE_OUT;
    node->type = variable.type;
    QXSDeclarator declarator;
    declarator.variable = position;
    node->declarators.push_back(std::move(declarator));
    return node;
}

bool QXSD3DTranslator::BuildInterfaceRecords()
{
    if (stage == 5)
        return true;
    auto input = std::make_unique<QXSD3DInputOutputIntefaceNode>(QXS_NODE_INPUT_INTERFACE);
    input->name = kQXSInputType;
    auto output = std::make_unique<QXSD3DInputOutputIntefaceNode>(QXS_NODE_OUTPUT_INTERFACE);
    output->name = kQXSOutputType;

    bool complete = true;
    std::vector<QXSNodePtr> staying;
    for (QXSNodePtr& node : program->root->declarations) {
        auto* definitions = node->kind == QXS_NODE_VARIABLE_DEFINITIONS ? static_cast<QXSVariableDefinitionsNode*>(node.get()) : nullptr;
        const int32_t storage = definitions && !definitions->declarators.empty() ? definitions->storage : QXS_STORAGE_NONE;
        if (storage != QXS_STORAGE_IN && storage != QXS_STORAGE_OUT) {
            staying.push_back(std::move(node));
            continue;
        }
        const std::string& name = FirstVariable(*definitions).name;
        QXSD3DInputOutputIntefaceNode& record = storage == QXS_STORAGE_IN ? *input : *output;
        // By default the semantic is the variable's name, so a vertex output and a fragment input
        // of the same name agree. A fragment output takes its target from the color argument
        // instead: color 1 gives SV_TARGET1.
        std::string semantic = name;
        if (storage == QXS_STORAGE_OUT && stage == 1) {
            const auto color = definitions->qualifier_arguments.find(QXS_QUALIFIER_COLOR);
            if (color == definitions->qualifier_arguments.end()) {
                // The loop goes on after a missing index, so further ones are reported too. The
                // report reads the node's line, which is cleared below.
                Report("Fragment output without color index: " + name, definitions);
                complete = false;
            } else {
                semantic = "SV_TARGET" + std::to_string(color->second);
            }
        }
        record.semantics[name] = semantic;
        definitions->line = 0;
        // Ownership passes from the generic pointer to the typed member list; the null left behind
        // goes when the list is replaced.
        node.release();
        record.members.emplace_back(definitions);
    }

    for (QXSD3DInputOutputIntefaceNode* record : {input.get(), output.get()}) {
        // Sorting by name makes the layout independent of source order: outputs uv, color become
        // color, uv, as they do in a fragment stage that declares them the other way round.
        std::stable_sort(record->members.begin(), record->members.end(), [this](const auto& a, const auto& b) {
            return FirstVariable(*a).name < FirstVariable(*b).name;
        });
    }
    if (stage == 0 && program->builtin_slots[QXS_BUILTIN_POSITION] >= 0) {
        // Appended after the sort, so the position comes last and the other members keep the
        // leading places.
        output->members.push_back(MakePositionOutput());
        output->semantics["gl_Position"] = "SV_POSITION";
    }

    has_input_record = !input->members.empty();
    has_output_record = !output->members.empty();
    std::vector<QXSNodePtr> declarations;
    if (has_input_record)
        declarations.push_back(std::move(input));
    if (has_output_record)
        declarations.push_back(std::move(output));
    for (QXSNodePtr& node : staying)
        declarations.push_back(std::move(node));
    program->root->declarations = std::move(declarations);
    return complete;
}

bool QXSD3DTranslator::BuildConstantBuffers()
{
    if (!uniform_groups) {
        Report("Uniform info not set");
        return false;
    }
    // Only uniforms whose kind has a buffer enter the map; one of another kind is treated below
    // like one without info.
    std::map<std::string, int32_t> groupMap;
    for (const NGL_shader_uniform& entry : *uniform_groups) {
        const int32_t index = ConstantBufferOf(entry.m_group);
        if (index >= 0)
            groupMap[entry.m_name] = index;
    }

    std::array<std::unique_ptr<QXSD3DUniformInterfaceNode>, 3> buffers;
    for (int32_t index = 0; index < 3; ++index)
        buffers[static_cast<size_t>(index)] = std::make_unique<QXSD3DUniformInterfaceNode>(index);

    std::vector<QXSNodePtr> staying;
    for (QXSNodePtr& node : program->root->declarations) {
        auto* definitions = node->kind == QXS_NODE_VARIABLE_DEFINITIONS ? static_cast<QXSVariableDefinitionsNode*>(node.get()) : nullptr;
        const bool isMember = definitions && definitions->storage == QXS_STORAGE_UNIFORM && !definitions->declarators.empty() &&
                              (definitions->type.IsNumeric() || definitions->type.IsBool());
        if (!isMember) {
            staying.push_back(std::move(node));
            continue;
        }
        definitions->line = 0;
        // Only the node loses its uniform storage; the variable in the program's table keeps it.
        definitions->storage = QXS_STORAGE_NONE;
        const std::string& name = FirstVariable(*definitions).name;
        const auto found = groupMap.find(name);
        if (found == groupMap.end()) {
            Report("Uniform info not set for: " + name);
            // The uniform list refers to the node without owning it, so the entry goes before the
            // node is destroyed.
            auto& uniforms = program->uniforms;
            uniforms.erase(std::remove(uniforms.begin(), uniforms.end(), definitions), uniforms.end());
            continue;  // the node is dropped with the old list
        }
        node.release();
        buffers[static_cast<size_t>(found->second)]->members.emplace_back(definitions);
    }

    std::vector<QXSNodePtr> declarations;
    for (auto& buffer : buffers) {
        // Empty buffers are dropped without renumbering: with only kind 4 uniforms, the single
        // node left still has group_index 2.
        if (!buffer->members.empty())
            declarations.push_back(std::move(buffer));
    }
    for (QXSNodePtr& node : staying)
        declarations.push_back(std::move(node));
    program->root->declarations = std::move(declarations);
    return true;
}
