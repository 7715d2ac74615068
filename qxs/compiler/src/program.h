// The analysed program of one shader stage: the syntax tree and the symbol tables.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ast.h"
#include "type.h"

enum QXSStorageQualifier : int32_t
{
    QXS_STORAGE_NONE = 1,
    QXS_STORAGE_IN = 2,
    QXS_STORAGE_OUT = 3,
    QXS_STORAGE_UNIFORM = 4,
    QXS_STORAGE_CONST = 5,
    QXS_STORAGE_BUFFER = 6,
    QXS_STORAGE_SHARED = 7,
};

enum QXSAttributeQualifier : int32_t
{
    QXS_QUALIFIER_COLOR = 1,
    QXS_QUALIFIER_DEPTH = 2,
    QXS_QUALIFIER_SSBO = 3,
    QXS_QUALIFIER_READONLY = 4,
    QXS_QUALIFIER_WRITEONLY = 5,
    QXS_QUALIFIER_RGBA8 = 6,
    QXS_QUALIFIER_RGBA16F = 7,
};

enum QXSAccess : int32_t
{
    QXS_ACCESS_READ = 0,
    QXS_ACCESS_WRITE = 1,
    QXS_ACCESS_READ_WRITE = 2,
};

enum QXSParameterDirection : int32_t
{
    QXS_DIRECTION_IN = 0,
    QXS_DIRECTION_OUT = 1,
    QXS_DIRECTION_INOUT = 2,
};

// "in ", "uniform " ... ("" for none, "error_qualifer " for unknown codes).
std::string QXSStorageQualifierText(int32_t code);
// "color", "readonly" ... ("error_qualifier" for unknown codes).
std::string QXSImageQualifierText(int32_t code);

struct QXSVariable
{
    QXSType type;  // arrays: kind 30 with the declared type as element
    std::string name;
    std::string generated_name;  // what generators write; translators may change it
    int32_t access = QXS_ACCESS_READ_WRITE;
    int32_t storage = QXS_STORAGE_NONE;
    bool used = false;
};

struct QXSFunction
{
    QXSFunction() = default;
    QXSFunction(std::string name, QXSType returnType) : return_type(std::move(returnType)), name(std::move(name)) {}
    QXSFunction(std::string name, QXSType returnType, QXSType p0);
    QXSFunction(std::string name, QXSType returnType, QXSType p0, QXSType p1);
    QXSFunction(std::string name, QXSType returnType, QXSType p0, QXSType p1, QXSType p2);
    QXSFunction(std::string name, QXSType returnType, QXSType p0, QXSType p1, QXSType p2, QXSType p3);

    QXSType return_type;  // kind 0 when the return-type name was unknown
    std::string name;
    std::vector<QXSType> parameter_types;
    std::vector<int32_t> parameter_directions;  // empty for built-ins (all inputs)
};

enum QXSBuiltinSlot : int32_t
{
    QXS_BUILTIN_POSITION = 0,
    QXS_BUILTIN_VERTEX_ID,
    QXS_BUILTIN_GLOBAL_INVOCATION_ID,
    QXS_BUILTIN_LOCAL_INVOCATION_INDEX,
    QXS_BUILTIN_LOCAL_INVOCATION_ID,
    QXS_BUILTIN_WORK_GROUP_ID,
    QXS_BUILTIN_FRAG_COORD,
    QXS_BUILTIN_FRONT_FACING,
    QXS_BUILTIN_SLOT_COUNT,
};

class QXSProgram
{
public:
    QXSProgram() = default;
    QXSProgram(const QXSProgram&) = delete;
    QXSProgram& operator=(const QXSProgram&) = delete;

    // Struct kinds by the struct's name, every other type by QXSType::Text.
    std::string TypeText(const QXSType& type) const;

    // Position of the first function named "main" among the root's declarations, or -1.
    int32_t FindMain();

    void CollectImageDefinitions(std::vector<QXSImageDefinitionNode*>& images) const;

    std::unique_ptr<QXSProgramNode> root;
    std::vector<QXSVariable> variables;  // built-ins first; named everywhere by index
    std::vector<QXSFunction> functions;  // built-ins first; records of one name are overloads
    std::vector<QXSStructDefinitionNode*> structs;  // nodes belong to the tree
    std::vector<QXSExpressionNode*> expression_roots;  // visited by the type check
    int32_t stage = -1;
    std::vector<QXSVariable> inputs;
    std::vector<QXSVariable> outputs;
    std::vector<QXSVariableDefinitionsNode*> uniforms;
    std::vector<QXSVariableDefinitionsNode*> buffers;
    std::vector<QXSVariableDefinitionsNode*> readonly_buffers;
    std::vector<QXSImageDefinitionNode*> readonly_images;
    // Set only for the built-ins of the stage; -1 otherwise.
    int32_t builtin_slots[QXS_BUILTIN_SLOT_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1};
    bool force_highp = false;
    bool uses_discard = false;
    int32_t main_index = -1;
};
