/*
 * Adapts one analysed tree in place so that the generator can print it without further decisions.
 * Translate renames the buffers, strips attachment arguments, numbers the bindings and checks the
 * image formats, in that order. The steps communicate through the tree and the program's variable
 * table, and errors collect in messages. It should run once per tree, because renaming appends a
 * suffix each time.
 */
#include "glsl/gl_translator.h"

#include <string>

#include "program.h"

bool QXSGLTranslator::Translate()
{
    if (!program || !program->root)
        return false;
    RenameBuffers();
    // The results are combined only at the end, so a failing step would not keep the later ones
    // from running and reporting.
    const bool subpassInputs = TranslateSubpassInputs();
    const bool bindings = AssignBindings();
    const bool formats = CheckImageFormats();
    return subpassInputs && bindings && formats;
}

// Images with any access other than write-only need rgba8 or rgba16f. The loop continues after an
// error, so one run reports all images that lack a format.
bool QXSGLTranslator::CheckImageFormats()
{
    bool formatted = true;
    for (const QXSNodePtr& node : program->root->declarations) {
        if (node->kind != QXS_NODE_IMAGE_DEFINITION)
            continue;
        const auto* image = static_cast<const QXSImageDefinitionNode*>(node.get());
        const QXSVariable& variable = program->variables[static_cast<size_t>(image->variable)];
        if (variable.access == QXS_ACCESS_WRITE || image->qualifiers.count(QXS_QUALIFIER_RGBA8) > 0 ||
            image->qualifiers.count(QXS_QUALIFIER_RGBA16F) > 0)
            continue;
        const auto line = static_cast<uint32_t>(image->line);
        const auto column = static_cast<uint32_t>(image->column);
        messages.push_back(QXSMakeMessage(QXS_PHASE_TRANSLATE, QXS_ERROR, line, column,
                                          "no GLSL form for a read-only image without a format (rgba8 or rgba16f): " +
                                              variable.name + " at " + std::to_string(line) + ":" + std::to_string(column)));
        formatted = false;
    }
    return formatted;
}

// The block is printed under variable.name and its member under generated_name. The suffix keeps
// the two apart, since a block without an instance name puts its members into the global scope.
void QXSGLTranslator::RenameBuffers()
{
    for (const QXSNodePtr& node : program->root->declarations) {
        if (node->kind != QXS_NODE_VARIABLE_DEFINITIONS)
            continue;
        auto* definitions = static_cast<QXSVariableDefinitionsNode*>(node.get());
        if (definitions->storage != QXS_STORAGE_BUFFER || definitions->declarators.empty())
            continue;
        QXSVariable& variable = program->variables[static_cast<size_t>(definitions->declarators.front().variable)];
        variable.generated_name += "_inner_data_";
    }
}

bool QXSGLTranslator::TranslateSubpassInputs()
{
    for (const QXSNodePtr& node : program->root->declarations) {
        if (node->kind != QXS_NODE_VARIABLE_DEFINITIONS)
            continue;
        auto* definitions = static_cast<QXSVariableDefinitionsNode*>(node.get());
        if (definitions->storage != QXS_STORAGE_UNIFORM || definitions->declarators.empty())
            continue;
        const QXSVariable& variable = program->variables[static_cast<size_t>(definitions->declarators.front().variable)];
        if (variable.type.kind != QXS_TYPE_SUBPASSINPUT)
            continue;
        // The generator prints a color argument as "location", so it must not remain on what is
        // now a plain texture uniform.
        definitions->qualifier_arguments.erase(QXS_QUALIFIER_COLOR);
        definitions->qualifier_arguments.erase(QXS_QUALIFIER_DEPTH);
    }
    return true;
}

// Uniform and storage blocks both have buffer storage and therefore share one counter. The order
// buffer, image, buffer gives bindings 0, 0 and 1; a binding already present is overwritten.
bool QXSGLTranslator::AssignBindings()
{
    int32_t bufferBinding = 0;
    int32_t imageBinding = 0;
    for (const QXSNodePtr& node : program->root->declarations) {
        if (node->kind == QXS_NODE_VARIABLE_DEFINITIONS) {
            auto* definitions = static_cast<QXSVariableDefinitionsNode*>(node.get());
            if (definitions->storage == QXS_STORAGE_BUFFER)
                definitions->qualifier_arguments[QXS_QUALIFIER_BINDING] = bufferBinding++;
        } else if (node->kind == QXS_NODE_IMAGE_DEFINITION) {
            static_cast<QXSImageDefinitionNode*>(node.get())->qualifier_arguments[QXS_QUALIFIER_BINDING] = imageBinding++;
        }
    }
    return true;
}
