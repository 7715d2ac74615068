// Stands in for the analysis's interface collection in generator tests.
#pragma once

#include "qxs/program.h"

// Stands in for the analysis's interface collection: lists the top-level declarations.
inline void ListInterface(QXSProgram& program)
{
    // Fills the program's lists in declaration order. Nodes are listed by raw pointers into the
    // tree, so the tree must outlive their use.
    for (const QXSNodePtr& node : program.root->declarations) {
        if (node->kind == QXS_NODE_IMAGE_DEFINITION) {
            auto* image = static_cast<QXSImageDefinitionNode*>(node.get());
            // Only read-only images are listed; others are passed over.
            if (image->qualifiers.count(QXS_QUALIFIER_READONLY))
                program.readonly_images.push_back(image);
            continue;
        }
        if (node->kind != QXS_NODE_VARIABLE_DEFINITIONS)
            continue;
        auto* definitions = static_cast<QXSVariableDefinitionsNode*>(node.get());
        // Only the first declarator counts, and there must be one.
        QXSDeclarator& declarator = definitions->declarators.front();
        // A literal size is evaluated here, so data[4] gets 4; a missing size or any other
        // expression leaves evaluated_size as it was.
        if (declarator.size && declarator.size->kind == QXS_NODE_LITERAL)
            declarator.evaluated_size = static_cast<int64_t>(static_cast<QXSLiteralExpressionNode*>(declarator.size.get())->integer_value);
        // The declarator holds an index into the variable table, so the table must be filled
        // already.
        const QXSVariable& variable = program.variables[static_cast<size_t>(declarator.variable)];
        if (definitions->storage == QXS_STORAGE_OUT)
            program.outputs.push_back(variable);
        else if (definitions->storage == QXS_STORAGE_IN)
            program.inputs.push_back(variable);
        else if (definitions->storage == QXS_STORAGE_UNIFORM)
            program.uniforms.push_back(definitions);
        else if (definitions->storage == QXS_STORAGE_BUFFER)
            (definitions->qualifiers.count(QXS_QUALIFIER_READONLY) ? program.readonly_buffers : program.buffers).push_back(definitions);
    }
}

