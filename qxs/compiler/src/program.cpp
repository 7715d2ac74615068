/*
 * Turns qualifier codes and types into text and searches the top-level declarations of the tree
 * for the main function and for image definitions. Unknown qualifier codes yield an error text
 * instead of a failure. Struct types and function nodes hold only indices, which are resolved
 * through the program's `structs` and `functions` tables, so the results depend on those tables
 * being filled.
 */
#include "program.h"

std::string QXSStorageQualifierText(int32_t code)
{
    switch (code) {
    case QXS_STORAGE_NONE: return "";
    case QXS_STORAGE_IN: return "in ";
    case QXS_STORAGE_OUT: return "out ";
    case QXS_STORAGE_UNIFORM: return "uniform ";
    case QXS_STORAGE_CONST: return "const ";
    case QXS_STORAGE_BUFFER: return "buffer ";
    case QXS_STORAGE_SHARED: return "shared ";
    default: return "error_qualifer ";
    }
}

std::string QXSImageQualifierText(int32_t code)
{
    switch (code) {
    case QXS_QUALIFIER_COLOR: return "color";
    case QXS_QUALIFIER_DEPTH: return "depth";
    case QXS_QUALIFIER_SSBO: return "ssbo";
    case QXS_QUALIFIER_READONLY: return "readonly";
    case QXS_QUALIFIER_WRITEONLY: return "writeonly";
    case QXS_QUALIFIER_RGBA8: return "rgba8";
    case QXS_QUALIFIER_RGBA16F: return "rgba16f";
    default: return "error_qualifier";
    }
}

// Each longer constructor delegates to the one with one parameter fewer and then appends its own
// last type, so `parameter_types` ends up in parameter order. `parameter_directions` stays empty.
QXSFunction::QXSFunction(std::string name, QXSType returnType, QXSType p0) : QXSFunction(std::move(name), std::move(returnType))
{
    parameter_types.push_back(std::move(p0));
}

QXSFunction::QXSFunction(std::string name, QXSType returnType, QXSType p0, QXSType p1)
    : QXSFunction(std::move(name), std::move(returnType), std::move(p0))
{
    parameter_types.push_back(std::move(p1));
}

QXSFunction::QXSFunction(std::string name, QXSType returnType, QXSType p0, QXSType p1, QXSType p2)
    : QXSFunction(std::move(name), std::move(returnType), std::move(p0), std::move(p1))
{
    parameter_types.push_back(std::move(p2));
}

QXSFunction::QXSFunction(std::string name, QXSType returnType, QXSType p0, QXSType p1, QXSType p2, QXSType p3)
    : QXSFunction(std::move(name), std::move(returnType), std::move(p0), std::move(p1), std::move(p2))
{
    parameter_types.push_back(std::move(p3));
}

std::string QXSProgram::TypeText(const QXSType& type) const
{
    // The distance from QXS_TYPE_STRUCT is the index into `structs`: QXS_TYPE_STRUCT + 2 names
    // structs[2]. An index past the table falls through to the general text.
    if (type.kind >= QXS_TYPE_STRUCT) {
        const size_t index = static_cast<size_t>(type.kind - QXS_TYPE_STRUCT);
        if (index < structs.size())
            return structs[index]->name;
    }
    return type.Text();
}

int32_t QXSProgram::FindMain()
{
    // Only a successful search is cached. A declaration inserted before main after that would
    // leave the cached position stale, while a failed search is repeated on the next call.
    if (main_index != -1)
        return main_index;
    if (!root)
        return -1;
    for (size_t i = 0; i < root->declarations.size(); ++i) {
        const QXSASTNode* node = root->declarations[i].get();
        if (node->kind != QXS_NODE_FUNCTION)
            continue;
        const int32_t function = static_cast<const QXSFunctionNode*>(node)->function;
        // The function index is range-checked before use, so a node without a valid record is
        // passed over. What gets stored is the position among the declarations, not the index into
        // `functions`.
        if (function >= 0 && static_cast<size_t>(function) < functions.size() && functions[function].name == "main") {
            main_index = static_cast<int32_t>(i);
            return main_index;
        }
    }
    return -1;
}

// Appends in declaration order without clearing `images`. The pointers stay owned by the tree and
// must not outlive it.
void QXSProgram::CollectImageDefinitions(std::vector<QXSImageDefinitionNode*>& images) const
{
    if (!root)
        return;
    for (const auto& node : root->declarations) {
        if (node->kind == QXS_NODE_IMAGE_DEFINITION)
            images.push_back(static_cast<QXSImageDefinitionNode*>(node.get()));
    }
}
