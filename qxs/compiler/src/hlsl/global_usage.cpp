/*
 * Works out which stage globals each function other than main touches, itself or through calls.
 * QXSCollectGlobalUsage walks each function with a fresh visitor, which sorts the globals it meets
 * by storage into a usage record, and the records are kept by function name. A second phase merges
 * the records of callees into their callers until a full pass changes nothing, so call chains of
 * any length are covered.
 */
#include "hlsl/global_usage.h"

#include <vector>

bool QXSGlobalUsage::Merge(std::set<int32_t>& target, const std::set<int32_t>& source)
{
    // insert tells through second whether the member was new. The closure loop ends on that
    // answer, so a member already present must not count as a change.
    bool added = false;
    for (const int32_t member : source)
        added |= target.insert(member).second;
    return added;
}

bool QXSGlobalUsage::Merge(std::set<std::string>& target, const std::set<std::string>& source)
{
    bool added = false;
    for (const std::string& member : source)
        added |= target.insert(member).second;
    return added;
}

bool QXSGlobalUsage::MergeFrom(const QXSGlobalUsage& source)
{
    bool changed = false;
    // A flag counts as a change only when it goes from false to true; otherwise the loop in
    // QXSCollectGlobalUsage would never end.
    if (source.uses_inputs && !uses_inputs)
        changed = uses_inputs = true;
    if (source.uses_outputs && !uses_outputs)
        changed = uses_outputs = true;
    // The operator |= always evaluates the merge on its right; a short-circuiting || would skip
    // the remaining sets after the first change.
    changed |= Merge(storage_buffers, source.storage_buffers);
    changed |= Merge(images, source.images);
    changed |= Merge(samplers, source.samplers);
    changed |= Merge(shared_variables, source.shared_variables);
    changed |= Merge(builtin_variables, source.builtin_variables);
    changed |= Merge(uniform_kinds, source.uniform_kinds);
    changed |= Merge(called_functions, source.called_functions);
    return changed;
}

QXSCollectGlobalUsageVisitor::QXSCollectGlobalUsageVisitor(const QXSProgram* analysed, const std::set<std::string>* userFunctions)
    : program(analysed), user_functions(userFunctions)
{
    std::vector<int32_t> slots;
    switch (program->stage) {
    case 0: slots = {QXS_BUILTIN_VERTEX_ID}; break;
    case 1: slots = {QXS_BUILTIN_FRAG_COORD, QXS_BUILTIN_FRONT_FACING}; break;
    case 5:
        slots = {QXS_BUILTIN_GLOBAL_INVOCATION_ID, QXS_BUILTIN_LOCAL_INVOCATION_INDEX, QXS_BUILTIN_LOCAL_INVOCATION_ID,
                 QXS_BUILTIN_WORK_GROUP_ID};
        break;
    default: break;
    }
    for (const int32_t slot : slots) {
        if (program->builtin_slots[slot] >= 0)
            stage_builtins.insert(program->builtin_slots[slot]);
    }
}

bool QXSCollectGlobalUsageVisitor::Visit(QXSASTNode* node)
{
    if (node->kind == QXS_NODE_FUNCTION_CALL) {
        const std::string& name = static_cast<QXSFunctionCallExpressionNode*>(node)->name;
        // Calls are matched by name alone; built-in functions are not in the set and leave no
        // record.
        if (user_functions->count(name))
            usage.called_functions.insert(name);
        // An input attachment is read at the fragment's own position.
        const int32_t fragCoord = program->builtin_slots[QXS_BUILTIN_FRAG_COORD];
        if (name == "subpassLoad" && program->stage == 1 && fragCoord >= 0)
            usage.builtin_variables.insert(fragCoord);
        return true;
    }
    if (node->kind == QXS_NODE_VARIABLE) {
        VisitVariable(static_cast<QXSVariableExpressionNode*>(node)->variable);
        return false;
    }
    return true;
}

void QXSCollectGlobalUsageVisitor::VisitVariable(int32_t index)
{
    const QXSVariable& variable = program->variables[static_cast<size_t>(index)];
    switch (variable.storage) {
    // Storage none covers locals as well as images and system values; an ordinary local passes
    // these tests unrecorded.
    case QXS_STORAGE_NONE:
        if (variable.type.Class() == QXS_CLASS_IMAGE)
            usage.images.insert(index);
        if (stage_builtins.count(index))
            usage.builtin_variables.insert(index);
        // The vertex position becomes a member of the output record.
        if (program->stage == 0 && index == program->builtin_slots[QXS_BUILTIN_POSITION])
            usage.uses_outputs = true;
        break;
    case QXS_STORAGE_IN: usage.uses_inputs = true; break;
    case QXS_STORAGE_OUT: usage.uses_outputs = true; break;
    case QXS_STORAGE_UNIFORM:
        // Samplers are recorded one by one, other uniforms only by group: two uniforms of kind 2
        // leave the single entry 2.
        if (variable.type.IsSampler()) {
            usage.samplers.insert(index);
        } else if (kind_map) {
            const auto found = kind_map->find(variable.name);
            if (found != kind_map->end())
                usage.uniform_kinds.insert(found->second);
        }
        break;
    case QXS_STORAGE_BUFFER: usage.storage_buffers.insert(index); break;
    case QXS_STORAGE_SHARED: usage.shared_variables.insert(index); break;
    default: break;
    }
}

QXSGlobalUsageMap QXSCollectGlobalUsage(QXSProgram& program, const std::map<std::string, int32_t>& groups)
{
    std::set<std::string> userFunctions;
    for (const QXSNodePtr& node : program.root->declarations) {
        if (node->kind == QXS_NODE_FUNCTION)
            userFunctions.insert(program.functions[static_cast<size_t>(static_cast<QXSFunctionNode*>(node.get())->function)].name);
    }

    QXSGlobalUsageMap usageMap;
    for (const QXSNodePtr& node : program.root->declarations) {
        if (node->kind != QXS_NODE_FUNCTION)
            continue;
        const std::string& name = program.functions[static_cast<size_t>(static_cast<QXSFunctionNode*>(node.get())->function)].name;
        if (name == "main")
            continue;
        QXSCollectGlobalUsageVisitor visitor(&program, &userFunctions);
        visitor.kind_map = &groups;
        QXSNodeVisitor::Walk(node.get(), visitor);
        // Overloads share one entry, so every call passes what any of them needs.
        usageMap[name].MergeFrom(visitor.usage);
    }

    // Say a calls b, b calls c, and c uses inputs. The first pass gives a the callee c and b the
    // flag, the second gives a the flag, and the third changes nothing. The sets only grow and are
    // bounded by the program, so recursive calls end too.
    bool changed = true;
    while (changed) {
        changed = false;
        for (auto& [name, usage] : usageMap) {
            // MergeFrom may add to called_functions, so the pass walks a copy; callees gained here
            // are followed in the next pass.
            const std::set<std::string> called = usage.called_functions;
            for (const std::string& callee : called)
                changed |= usage.MergeFrom(usageMap[callee]);
        }
    }
    return usageMap;
}
