// Prepares the analysed tree of one stage for HLSL: stage inputs and outputs move into
// two records with semantics, plain uniforms into one constant buffer per uniform group,
// "main" becomes the entry point, and the usage map says what every other function needs
// passed to it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "hlsl/global_usage.h"
#include "ast.h"
#include "translator.h"

// Node kinds that only the HLSL translation makes.
enum QXSD3DNodeKind : int32_t
{
    QXS_NODE_ENTRY_POINT = 30,  // the function node of "main" after translation
    QXS_NODE_OUTPUT_DECLARATION = 31,  // the entry point's declaration of the output record
};

// Names shared by the translator, the generator and the Direct3D back ends.
constexpr const char* kQXSInputType = "qxs_d3d_input_layout_type__";
constexpr const char* kQXSInputName = "_qxs_d3d_input_";
constexpr const char* kQXSOutputType = "qxs_d3d_output_layout_type__";
constexpr const char* kQXSOutputName = "_qxs_d3d_output_";
constexpr const char* kQXSSamplerSuffix = "__qxs_sampler__";
constexpr const char* kQXSSample2DDepth = "__qxs_sample_2d_depth__";
constexpr const char* kQXSSampleCubeDepth = "__qxs_sample_cube_depth__";

// The input record (kind 28) or the output record (kind 29).
class QXSD3DInputOutputIntefaceNode : public QXSStructDefinitionNode
{
public:
    explicit QXSD3DInputOutputIntefaceNode(int32_t recordKind) { kind = recordKind; }
    std::map<std::string, std::string> semantics;  // source name of a member to its semantic
};

// One constant buffer (kind 27).
class QXSD3DUniformInterfaceNode : public QXSStructDefinitionNode
{
public:
    explicit QXSD3DUniformInterfaceNode(int32_t groupIndex) : group_index(groupIndex) { kind = QXS_NODE_UNIFORM_INTERFACE; }
    int32_t group_index;
};

class QXSD3DTranslator : public QXSTranslator
{
public:
    bool Translate() override;

    bool CollectGlobalUsage();
    bool BuildInterfaceRecords();
    bool BuildConstantBuffers();
    std::unique_ptr<QXSVariableDefinitionsNode> MakePositionOutput();

    int32_t Stage() const { return stage; }
    bool HasInputRecord() const { return has_input_record; }
    bool HasOutputRecord() const { return has_output_record; }
    const QXSNumThreadNode* NumThreads() const { return numthreads.get(); }
    // The record of a function; built-ins and unknown names have an empty one.
    const QXSGlobalUsage& UsageOf(const std::string& function) const;
    const QXSGlobalUsageMap& UsageMap() const { return usage_map; }

private:
    void Report(const std::string& text, const QXSASTNode* node = nullptr);
    const QXSVariable& FirstVariable(const QXSVariableDefinitionsNode& node) const;
    bool MarkEntryPoint();

    QXSGlobalUsageMap usage_map;
    std::unique_ptr<QXSNumThreadNode> numthreads;
    bool has_input_record = false;
    bool has_output_record = false;
};
