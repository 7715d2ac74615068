// The stage's interface lists, which translators, generators and the reflection read.
#include "analyzer.h"

// The uniform, buffer and image lists hold raw pointers to nodes of the syntax tree, so the tree
// must outlive every reader of those lists.
void QXSAnalyzer::CollectInterfaces()
{
    program->inputs.clear();
    program->outputs.clear();
    if (!program->root)
        return;

    for (const QXSNodePtr& declaration : program->root->declarations) {
        if (declaration->kind != QXS_NODE_VARIABLE_DEFINITIONS)
            continue;
        auto* definitions = static_cast<QXSVariableDefinitionsNode*>(declaration.get());
        // Guards the front() call below, which is undefined on an empty list.
        if (definitions->declarators.empty())
            continue;
        QXSDeclarator& first = definitions->declarators.front();
        const QXSVariable& variable = program->variables[first.variable];
        switch (definitions->storage) {
        case QXS_STORAGE_IN: program->inputs.push_back(variable); break;
        case QXS_STORAGE_OUT: program->outputs.push_back(variable); break;
        case QXS_STORAGE_UNIFORM:
            program->uniforms.push_back(definitions);
            if (variable.type.IsArray()) {
                // -1 marks a size that could not be evaluated. An array declared without a size
                // expression takes the same error path as one whose size is not constant. With [4]
                // the declarator gets evaluated_size 4. After an error the loop carries on with
                // the remaining declarations.
                int64_t size = -1;
                if (first.size && EvaluateArraySize(first.size.get(), size)) {
                    first.evaluated_size = size;
                } else {
                    ReportArraySizeNotConstant(definitions, variable.name);
                    first.evaluated_size = -1;
                }
            }
            break;
        case QXS_STORAGE_BUFFER: program->buffers.push_back(definitions); break;
        default: break;
        }
    }

    // Needs the finished buffers list, so it follows the loop above. A readonly buffer stands in
    // both lists, as the same node.
    for (QXSVariableDefinitionsNode* buffer : program->buffers) {
        if (buffer->qualifiers.count(QXS_QUALIFIER_READONLY))
            program->readonly_buffers.push_back(buffer);
    }
    std::vector<QXSImageDefinitionNode*> images;
    program->CollectImageDefinitions(images);
    for (QXSImageDefinitionNode* image : images) {
        if (image->qualifiers.count(QXS_QUALIFIER_READONLY))
            program->readonly_images.push_back(image);
    }
}
