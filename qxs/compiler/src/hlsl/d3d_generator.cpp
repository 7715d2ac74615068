/*
 * Writes one shader stage as HLSL by overriding the steps of QXSGeneratorBase that differ and
 * handing the rest back to it. SetTranslator has to come before Generate, because the translator
 * supplies the stage, the interface records and what each function uses of them. Generate writes
 * two depth-compare helpers first; the base class then drives the tree and comes back through
 * EmitGlobal, EmitFunction and EmitStatement. Two flags carry context downward: in_entry_point
 * changes what a return writes, and global_definitions changes how a constant is qualified. The
 * register counters start at zero with the object and advance in the order resources are defined.
 */
#include "hlsl/d3d_generator.h"

#include "hlsl/d3d_translator.h"

namespace {

// The scalar spellings of one precision. TypeText builds vector and matrix names by adding the
// shape, so min16float with 4x4 gives min16float4x4.
struct ScalarWords
{
    const char* float_word;
    const char* int_word;
    const char* uint_word;
};

// HLSL has a single minimum-precision unsigned type, so low precision shares min16uint with half,
// while the float and signed words do get narrower.
ScalarWords WordsOf(int32_t precision)
{
    switch (precision) {
    case QXS_PRECISION_FULL: return {"float", "int", "uint"};
    case QXS_PRECISION_HALF: return {"min16float", "min16int", "min16uint"};
    case QXS_PRECISION_LOW: return {"min10float", "min12int", "min16uint"};
    case QXS_PRECISION_NONE: return {"float_noprec", "int_noprec", "uint_noprec"};
    default: return {"", "", ""};
    }
}

}  // namespace

// The cast gives null for a translator of another kind, and Generate then returns false before it
// writes anything.
void QXSD3DGenerator::SetTranslator(QXSTranslator* stageTranslator)
{
    translator = dynamic_cast<QXSD3DTranslator*>(stageTranslator);
}

// The result is a reference, so the fallback is a static object that outlives the call. Both the
// signature and the calls of a function read their extra parameters from this record.
const QXSGlobalUsage& QXSD3DGenerator::UsageOf(const std::string& function) const
{
    static const QXSGlobalUsage kEmpty;
    return translator ? translator->UsageOf(function) : kEmpty;
}

// Returns false so that a caller can report and fail in one return statement. The position goes
// into the message fields and also into the text itself.
bool QXSD3DGenerator::Unsupported(const QXSASTNode* node, const std::string& what)
{
    const std::string position = " at (" + std::to_string(node->line) + ":" + std::to_string(node->column) + ")";
    messages.push_back(QXSMakeMessage(QXS_PHASE_GENERATE, QXS_ERROR, static_cast<uint32_t>(node->line),
                                      static_cast<uint32_t>(node->column), "no HLSL form for " + what + position));
    return false;
}

// This check is what allows EmitEntryPoint and EmitReturn to use the translator without testing
// it. The helpers come before the tree because HLSL needs a function declared ahead of its first
// call.
bool QXSD3DGenerator::Generate()
{
    if (!program || !program->root || !translator)
        return false;
    EmitHelperFunctions();
    return QXSGeneratorBase::Generate();
}

// A GLSL shadow lookup packs the reference depth into the last coordinate component, while
// SampleCmp takes it as a separate argument. The helpers split it: xy and z for a 2D texture, xyz
// and w for a cube. As functions they also evaluate the coordinate expression once, although two
// parts of it are needed.
void QXSD3DGenerator::EmitHelperFunctions()
{
    out << "float " << kQXSSample2DDepth << "(Texture2D t, SamplerComparisonState s, float3 tc)";
    NewLine();
    out << "{";
    NewLine();
    out << "   return t.SampleCmp(s, tc.xy, tc.z); ";
    NewLine();
    out << "}";
    NewLine();
    NewLine();
    out << "float " << kQXSSampleCubeDepth << "(TextureCube t, SamplerComparisonState s, float4 tc)";
    NewLine();
    out << "{";
    NewLine();
    out << "   return t.SampleCmp(s, tc.xyz, tc.w); ";
    NewLine();
    out << "}";
    NewLine();
    NewLine();
}

// Nodes with an HLSL form of their own are caught here and cast by their kind, so a node's kind
// and its class must agree. Other kinds go to the base class.
bool QXSD3DGenerator::EmitGlobal(QXSASTNode* node)
{
    switch (node->kind) {
    case QXS_NODE_VARIABLE_DEFINITIONS: {
        // StorageQualifierText reads this flag. The result is kept in a local so that the flag is
        // cleared on failure too; left set, it would turn local constants into static ones.
        global_definitions = true;
        const bool written = EmitVariableDefinitions(static_cast<QXSVariableDefinitionsNode*>(node));
        global_definitions = false;
        return written;
    }
    case QXS_NODE_UNIFORM_INTERFACE: return EmitConstantBuffer(static_cast<QXSD3DUniformInterfaceNode*>(node));
    case QXS_NODE_INPUT_INTERFACE:
    case QXS_NODE_OUTPUT_INTERFACE: return EmitInterfaceRecord(static_cast<QXSD3DInputOutputIntefaceNode*>(node));
    case QXS_NODE_ENTRY_POINT: return EmitEntryPoint(static_cast<QXSFunctionNode*>(node));
    default: return QXSGeneratorBase::EmitGlobal(node);
    }
}

// The group index serves as both the block name and the register, so group 2 becomes cbuffer cb2
// on b2. Group indices must therefore differ within a stage.
bool QXSD3DGenerator::EmitConstantBuffer(QXSD3DUniformInterfaceNode* node)
{
    out << "cbuffer cb" << node->group_index << " : register(b" << node->group_index << ")";
    NewLine();
    EmitMemberBlock(node->members);
    out << "};";
    NewLine();
    return true;
}

// Writes a struct whose fields each carry a semantic, which is how HLSL matches values between
// stages. A member must have at least one declarator, and the first one supplies its variable.
bool QXSD3DGenerator::EmitInterfaceRecord(QXSD3DInputOutputIntefaceNode* node)
{
    AlignToSource(node);
    out << "struct " << node->name;
    NewLine();
    out << "{";
    ++depth;
    for (const auto& member : node->members) {
        NewLine();
        const QXSDeclarator& declarator = member->declarators.front();
        const QXSVariable& variable = VariableOf(declarator.variable);
        out << TypeText(member->type) << " " << variable.generated_name;
        if (variable.type.IsArray()) {
            // An array field can't be written without its size expression. The failure comes after
            // part of the struct has been written, so the output is of no use once this returns
            // false.
            if (!declarator.size)
                return false;
            out << "[";
            EmitExpression(declarator.size.get());
            out << "]";
        }
        // Semantics are looked up by the source name, while the field itself is written with its
        // generated name.
        out << " : " << node->semantics[variable.name] << ";";
    }
    --depth;
    NewLine();
    out << "};";
    NewLine();
    return true;
}

// The stage numbers used here are 0 for vertex, 1 for fragment and 5 for compute. The system
// values of a stage are declared whether or not the body uses them, so expressions can name them
// freely, as the subpassLoad form does with gl_FragCoord.
bool QXSD3DGenerator::EmitEntryPoint(QXSFunctionNode* node)
{
    const int32_t stage = translator->Stage();
    if (stage == 5 && translator->NumThreads()) {
        const QXSNumThreadNode* size = translator->NumThreads();
        out << "[numthreads(" << size->x << ", " << size->y << ", " << size->z << ")]";
        NewLine();
    }
    // With an output record the function returns it by value, and EmitReturn has to make the same
    // choice.
    out << (translator->HasOutputRecord() ? kQXSOutputType : "void");
    out << (stage == 0 ? " vertex_main(" : stage == 1 ? " fragment_main(" : stage == 5 ? " compute_main(" : " (");
    ++depth;
    const bool hasInput = translator->HasInputRecord();
    if (hasInput) {
        NewLine();
        out << kQXSInputType << " " << kQXSInputName;
    }
    // The comma belongs to the system values that follow the input record. It is written inside
    // the stage branches, so a stage without system values gets no dangling comma.
    const char* separator = hasInput ? "," : "";
    if (stage == 1) {
        out << separator;
        NewLine();
        out << "float4 gl_FragCoord : SV_POSITION,";
        NewLine();
        out << "bool gl_FrontFacing : SV_IsFrontFace";
    } else if (stage == 0) {
        out << separator;
        NewLine();
        out << "uint gl_VertexID : SV_VertexID";
    } else if (stage == 5) {
        out << separator;
        NewLine();
        out << "uint3 gl_WorkGroupID : SV_GroupID,";
        NewLine();
        out << "uint3 gl_LocalInvocationID : SV_GroupThreadID,";
        NewLine();
        out << "uint3 gl_GlobalInvocationID : SV_DispatchThreadID,";
        NewLine();
        out << "uint  gl_LocalInvocationIndex : SV_GroupIndex";
    }
    --depth;
    NewLine();
    out << ")";
    NewLine();
    // Set only around the body, so returns in ordinary functions keep their own expression.
    in_entry_point = true;
    EmitBlock(node->body.get());
    in_entry_point = false;
    return true;
}

// Writes the source parameters, then the records, then the built-in variables. EmitCallArguments
// passes them in this same order, so the two must change together. A function with parameter a
// that uses inputs and one built-in gets three lines: a, the input record, the built-in.
bool QXSD3DGenerator::EmitFunction(QXSFunctionNode* node)
{
    AlignToSource(node);
    const QXSFunction& function = program->functions[static_cast<size_t>(node->function)];
    out << TypeText(function.return_type) << " " << function.name << "(";
    EmitParameters(node, function);
    bool listed = !node->parameters.empty();

    // Stage values reach a helper only through parameters, one group per line.
    const QXSGlobalUsage& usage = UsageOf(function.name);
    // Ends the previous group with a comma only if it held something, then clears listed so that
    // the first item of the new line has no comma before it.
    auto startGroup = [&]() {
        if (listed)
            out << ",";
        NewLine();
        listed = false;
    };
    auto item = [&](const std::string& text) {
        if (listed)
            out << ", ";
        out << text;
        listed = true;
    };
    // The records are inout, so what a helper writes to an output field reaches the caller's
    // record and, through it, the value the entry point returns.
    if (usage.uses_inputs || usage.uses_outputs) {
        startGroup();
        if (usage.uses_inputs)
            item(std::string("inout ") + kQXSInputType + " " + kQXSInputName);
        if (usage.uses_outputs)
            item(std::string("inout ") + kQXSOutputType + " " + kQXSOutputName);
    }
    if (!usage.builtin_variables.empty()) {
        startGroup();
        for (const int32_t index : usage.builtin_variables) {
            const QXSVariable& builtin = VariableOf(index);
            item(TypeText(builtin.type) + " " + builtin.generated_name);
        }
    }
    out << ")";
    NewLine();
    EmitBlock(node->body.get());
    return true;
}

// HLSL keeps texture and sampler apart, so one GLSL sampler parameter becomes two. The suffix must
// be the one used by EmitTextureDefinition and EmitSampler.
void QXSD3DGenerator::EmitAfterParameter(const QXSVariable& parameter)
{
    if (parameter.type.IsSampler())
        out << ", " << SamplerTypeText(parameter.type) << " " << parameter.generated_name << kQXSSamplerSuffix;
}

// The first declarator picks the form, and an empty list goes to the base class because front
// needs an element. Buffer storage is tested before the type, since a buffer takes its register by
// access and not by element type.
bool QXSD3DGenerator::EmitVariableDefinitions(QXSVariableDefinitionsNode* node)
{
    AlignToSource(node);
    if (node->declarators.empty())
        return QXSGeneratorBase::EmitVariableDefinitions(node);
    const QXSVariable& variable = VariableOf(node->declarators.front().variable);
    if (node->storage == QXS_STORAGE_BUFFER)
        return EmitStructuredBuffer(node, variable);
    if (variable.type.IsSampler() || variable.type.IsSubpassInput())
        return EmitTextureDefinition(variable);
    return QXSGeneratorBase::EmitVariableDefinitions(node);
}

// A writable buffer needs an unordered access view on a u register; one that is read-only, or
// lacks the SSBO qualifier, is a shader resource on t. An array gives its element type, and any
// other type counts as a single element, which EmitVariable reads with an index of zero.
bool QXSD3DGenerator::EmitStructuredBuffer(QXSVariableDefinitionsNode* node, const QXSVariable& variable)
{
    const bool readWrite = node->qualifiers.count(QXS_QUALIFIER_SSBO) && !node->qualifiers.count(QXS_QUALIFIER_READONLY);
    const QXSType& element = variable.type.IsArray() && variable.type.Element() ? *variable.type.Element() : variable.type;
    out << (readWrite ? "RWStructuredBuffer" : "StructuredBuffer") << "<" << TypeText(element) << "> " << variable.generated_name
        << " : register(";
    if (readWrite)
        out << "u" << unordered_access_register++;
    else
        out << "t" << texture_register++;
    out << ");";
    NewLine();
    return true;
}

// One counter numbers both lines, so it moves on only after the sampler is written. Buffers and
// read-only images also take t numbers and leave gaps among the samplers: a texture on t0 and s0,
// a read-only buffer on t1, then a texture on t2 and s2.
bool QXSD3DGenerator::EmitTextureDefinition(const QXSVariable& variable)
{
    out << TypeText(variable.type) << " " << variable.generated_name << " : register(t" << texture_register << ");";
    NewLine();
    out << SamplerTypeText(variable.type) << " " << variable.generated_name << kQXSSamplerSuffix << " : register(s"
        << texture_register << ");";
    NewLine();
    ++texture_register;
    return true;
}

bool QXSD3DGenerator::EmitImageDefinition(QXSImageDefinitionNode* node)
{
    AlignToSource(node);
    const QXSVariable& image = VariableOf(node->variable);
    // A read-only image is a shader resource; only 8-bit unorm formats may clamp to [0, 1].
    if (image.access == QXS_ACCESS_READ) {
        out << "Texture2D<float4> " << image.generated_name << " : register(t" << texture_register++ << ");";
        return true;
    }
    const bool isUnorm = node->qualifiers.count(QXS_QUALIFIER_RGBA8) > 0;
    out << (isUnorm ? "RWTexture2D<unorm float4> " : "RWTexture2D<float4> ") << image.generated_name << " : register(u"
        << unordered_access_register++ << ");";
    return true;
}

// The attribute asks the HLSL compiler to keep a real loop instead of unrolling it, and it has to
// stand directly before the for statement.
bool QXSD3DGenerator::EmitFor(QXSForStatementNode* node)
{
    AlignToSource(node);
    if (node->loop) {
        out << "[ loop ]";
        NewLine();
    }
    return QXSGeneratorBase::EmitFor(node);
}

bool QXSD3DGenerator::EmitReturn(QXSReturnStatementNode* node)
{
    AlignToSource(node);
    // Outputs are collected in a local record, so leaving the entry point at any return means
    // handing that record back.
    if (in_entry_point && translator->HasOutputRecord()) {
        out << "return " << kQXSOutputName << ";";
        return true;
    }
    return QXSGeneratorBase::EmitReturn(node);
}

// The output declaration node becomes the local record. Casting zero to the struct sets every
// field, since HLSL rejects returning a record that is only partly initialized.
bool QXSD3DGenerator::EmitStatement(QXSASTNode* node)
{
    if (node->kind == QXS_NODE_OUTPUT_DECLARATION) {
        out << kQXSOutputType << " " << kQXSOutputName << " = (" << kQXSOutputType << ")0;";
        return true;
    }
    return QXSGeneratorBase::EmitStatement(node);
}

std::string QXSD3DGenerator::TypeText(const QXSType& type)
{
    const ScalarWords words = WordsOf(type.precision);
    switch (type.kind) {
    case QXS_TYPE_FLOAT: return words.float_word;
    case QXS_TYPE_FLOAT4: return std::string(words.float_word) + "4";
    case QXS_TYPE_FLOAT3: return std::string(words.float_word) + "3";
    case QXS_TYPE_FLOAT2: return std::string(words.float_word) + "2";
    case QXS_TYPE_FLOAT4X4: return std::string(words.float_word) + "4x4";
    case QXS_TYPE_FLOAT3X3: return std::string(words.float_word) + "3x3";
    case QXS_TYPE_FLOAT2X2: return std::string(words.float_word) + "2x2";
    case QXS_TYPE_INT: return words.int_word;
    case QXS_TYPE_UINT: return words.uint_word;
    case QXS_TYPE_INT4: return std::string(words.int_word) + "4";
    case QXS_TYPE_INT3: return std::string(words.int_word) + "3";
    case QXS_TYPE_INT2: return std::string(words.int_word) + "2";
    case QXS_TYPE_UINT4: return std::string(words.uint_word) + "4";
    case QXS_TYPE_UINT3: return std::string(words.uint_word) + "3";
    case QXS_TYPE_UINT2: return std::string(words.uint_word) + "2";
    // Shadow and plain samplers share a texture type; the difference lies in the sampler state
    // that SamplerTypeText names. A subpass input is an ordinary 2D texture here.
    case QXS_TYPE_SAMPLER2D:
    case QXS_TYPE_SAMPLER2DSHADOW:
    case QXS_TYPE_SUBPASSINPUT: return "Texture2D";
    case QXS_TYPE_SAMPLER2DARRAY:
    case QXS_TYPE_SAMPLER2DARRAYSHADOW: return "Texture2DArray";
    case QXS_TYPE_SAMPLERCUBE:
    case QXS_TYPE_SAMPLERCUBESHADOW: return "TextureCube";
    case QXS_TYPE_SAMPLERCUBEARRAY: return "TextureCubeArray";
    default: return QXSGeneratorBase::TypeText(type);
    }
}

std::string QXSD3DGenerator::SamplerTypeText(const QXSType& type)
{
    switch (type.kind) {
    case QXS_TYPE_SAMPLER2D:
    case QXS_TYPE_SAMPLER2DARRAY:
    case QXS_TYPE_SAMPLERCUBE:
    case QXS_TYPE_SAMPLERCUBEARRAY:
    case QXS_TYPE_SUBPASSINPUT: return "SamplerState";
    case QXS_TYPE_SAMPLER2DSHADOW:
    case QXS_TYPE_SAMPLER2DARRAYSHADOW:
    case QXS_TYPE_SAMPLERCUBESHADOW: return "SamplerComparisonState";
    default: return "error_SamplerState";
    }
}

// Interface storage has no keyword in HLSL, as it is expressed by records, constant buffers and
// registers. A global constant needs static, because a plain const global would become a constant
// buffer member.
std::string QXSD3DGenerator::StorageQualifierText(int32_t code)
{
    switch (code) {
    case QXS_STORAGE_CONST: return global_definitions ? "static const " : "const ";
    case QXS_STORAGE_SHARED: return "groupshared ";
    case QXS_STORAGE_NONE:
    case QXS_STORAGE_IN:
    case QXS_STORAGE_OUT:
    case QXS_STORAGE_UNIFORM:
    case QXS_STORAGE_BUFFER: return "";
    default: return "error_qualifer";
    }
}
