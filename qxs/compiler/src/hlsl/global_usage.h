// What each function other than the entry point uses of the stage's globals, directly or
// through the functions it calls. HLSL has no global stage inputs, outputs or system
// values, so the HLSL translation passes them as extra parameters, from this record.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "ast.h"
#include "program.h"

struct QXSGlobalUsage
{
    bool uses_inputs = false;
    bool uses_outputs = false;
    std::set<int32_t> storage_buffers;  // variable indices
    std::set<int32_t> images;
    std::set<int32_t> samplers;
    std::set<int32_t> shared_variables;
    std::set<int32_t> builtin_variables;
    std::set<int32_t> uniform_kinds;  // uniform-group kinds 1, 2, 4
    std::set<std::string> called_functions;  // user functions only

    // Adds every member of source to target; true when one was new.
    static bool Merge(std::set<int32_t>& target, const std::set<int32_t>& source);
    static bool Merge(std::set<std::string>& target, const std::set<std::string>& source);
    // Adds everything source uses; true when anything changed.
    bool MergeFrom(const QXSGlobalUsage& source);
};

using QXSGlobalUsageMap = std::map<std::string, QXSGlobalUsage>;

// Fills one usage record from a walk over one function.
class QXSCollectGlobalUsageVisitor : public QXSNodeVisitor
{
public:
    QXSCollectGlobalUsageVisitor(const QXSProgram* program, const std::set<std::string>* userFunctions);

    bool Visit(QXSASTNode* node) override;

    QXSGlobalUsage usage;
    const std::map<std::string, int32_t>* kind_map = nullptr;  // uniform name to group kind

private:
    void VisitVariable(int32_t index);

    const QXSProgram* program;
    const std::set<std::string>* user_functions;
    std::set<int32_t> stage_builtins;
};

// The usage map of a program: an entry per function other than "main", closed over calls.
// groups maps uniform names to their group kinds.
QXSGlobalUsageMap QXSCollectGlobalUsage(QXSProgram& program, const std::map<std::string, int32_t>& groups);
