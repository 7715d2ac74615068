#include "glsl/vk_generator.h"

#include "glsl/vk_translator.h"

namespace {

constexpr const char* kPushConstantInstance = "qxs_push_constant_";
// Followed by the set and "_": the instance of a stage's uniform block of that set.
constexpr const char* kUniformBlockInstance = "qxs_uniform_object_";

}  // namespace

void QXSVKGenerator::SetTranslator(QXSTranslator* stageTranslator)
{
    translator = dynamic_cast<QXSVKTranslator*>(stageTranslator);
}

bool QXSVKGenerator::Generate()
{
    if (!program)
        return false;
    if (program->stage == 0) {
        out << "out gl_PerVertex";
        NewLine();
        out << "{";
        NewLine();
        out << "  vec4 gl_Position;";
        NewLine();
        out << "};";
        NewLine();
        NewLine();
    } else if (program->stage == 1) {
        if (!program->uses_discard) {
            out << "layout(early_fragment_tests) in;";
            NewLine();
            NewLine();
        }
        NewLine();
    }
    return QXSGLGeneratorBase::Generate();
}

bool QXSVKGenerator::EmitGlobal(QXSASTNode* node)
{
    if (node->kind == QXS_NODE_UNIFORM_INTERFACE)
        return EmitInterfaceBlock(static_cast<QXSVulkanInterfaceNode*>(node));
    return QXSGLGeneratorBase::EmitGlobal(node);
}

bool QXSVKGenerator::EmitInterfaceBlock(QXSVulkanInterfaceNode* node)
{
    out << "layout(";
    // Block names are per stage: glslang links the stages of a program and refuses blocks of one
    // name whose members differ, which each stage's own push constants do. Every block has an
    // instance, so that a uniform in the blocks of two stages is no global name of both.
    if (node->group == kQXSPushConstantGroup)
        out << "push_constant) uniform uniformObject" << program->stage << "_push";
    else
        out << "std140, binding = " << node->binding << ", set = " << node->set << ") uniform uniformObject"
            << program->stage << "_" << node->set;
    NewLine();
    EmitMemberBlock(node->members);
    if (node->group == kQXSPushConstantGroup)
        out << "} " << kPushConstantInstance << ";";
    else
        out << "} " << kUniformBlockInstance << node->set << "_;";
    NewLine();
    return true;
}

bool QXSVKGenerator::EmitVariable(QXSVariableExpressionNode* node)
{
    if (translator && translator->GroupOf(node->variable) == kQXSPushConstantGroup)
        out << kPushConstantInstance << ".";
    else if (const int32_t set = translator ? translator->BlockSetOf(node->variable) : -1; set >= 0)
        out << kUniformBlockInstance << set << "_.";
    return QXSGLGeneratorBase::EmitVariable(node);
}

bool QXSVKGenerator::EmitFunctionCall(QXSFunctionCallExpressionNode* node)
{
    if (node->name == "subpassLoad" && !node->arguments.empty()) {
        if (subpass_inputs)
            return QXSGeneratorBase::EmitFunctionCall(node);
        out << "texelFetch(";
        EmitExpression(node->arguments.front().get());
        out << ", ivec2(gl_FragCoord.xy), 0)";
        return true;
    }
    return QXSGLGeneratorBase::EmitFunctionCall(node);
}

std::string QXSVKGenerator::TypeText(const QXSType& type)
{
    if (type.kind == QXS_TYPE_SUBPASSINPUT)
        return PrecisionText(type.precision) + (subpass_inputs ? "subpassInput" : "sampler2D");
    return QXSGLGeneratorBase::TypeText(type);
}

std::string QXSVKGenerator::AttributeText(int32_t code)
{
    switch (code) {
    case QXS_QUALIFIER_LOCATION: return "location";
    case QXS_QUALIFIER_INPUT_ATTACHMENT_INDEX: return "input_attachment_index";
    case QXS_QUALIFIER_SET: return "set";
    case QXS_QUALIFIER_OFFSET: return "offset";
    default: return QXSGLGeneratorBase::AttributeText(code);
    }
}
