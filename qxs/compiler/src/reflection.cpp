/*
 * Copies a program's interface into a shader record by walking its lists and appending one entry
 * per reflected item. Declaration nodes carry variable indices, so names and types are fetched
 * from the program's `variables` table, and the type then selects the record's format code. Types
 * without a format code still get an entry, marked as having no known format, and do not make the
 * reflection fail.
 */
#include "reflection.h"

#include <cstdio>

#include "ngl/ngl_descriptors.h"

namespace {

// The group mask of every reflected entry.
constexpr int32_t kReflectedGroup = 1;

int32_t VertexInputFormat(const QXSType& type)
{
    switch (type.kind) {
    case QXS_TYPE_FLOAT: return NGL_R32_FLOAT;
    case QXS_TYPE_FLOAT2: return NGL_R32_G32_FLOAT;
    case QXS_TYPE_FLOAT3: return NGL_R32_G32_B32_FLOAT;
    case QXS_TYPE_FLOAT4: return NGL_R32_G32_B32_A32_FLOAT;
    default: return NGL_NO_FORMAT;
    }
}

int32_t UniformFormat(const QXSType& type)
{
    // Samplers are settled before the switch, so they all share one format whatever their exact
    // kind.
    if (type.IsSampler())
        return NGL_TEXTURE;
    switch (type.kind) {
    case QXS_TYPE_FLOAT4X4: return NGL_FLOAT4X4;
    case QXS_TYPE_FLOAT4: return NGL_FLOAT4;
    case QXS_TYPE_FLOAT2: return NGL_FLOAT2;
    case QXS_TYPE_FLOAT: return NGL_FLOAT;
    case QXS_TYPE_INT: return NGL_INT;
    case QXS_TYPE_INT2: return NGL_INT2;
    case QXS_TYPE_INT4: return NGL_INT4;
    case QXS_TYPE_UINT: return NGL_UINT;
    case QXS_TYPE_UINT2: return NGL_UINT2;
    case QXS_TYPE_UINT4: return NGL_UINT4;
    default:
        // The message goes to standard output only. The caller still appends the entry and
        // QXSReflect still returns true.
        std::fputs("shader reflection: unknown uniform type\n", stdout);
        return NGL_UNIFORM_UNDECLARED;
    }
}

NGL_shader_uniform Entry(const std::string& name, int32_t format, int32_t count)
{
    NGL_shader_uniform entry;
    entry.m_name = name;
    entry.m_format = format;
    entry.m_size = count;
    entry.m_group = kReflectedGroup;
    return entry;
}

// The node must have at least one declarator, because front() on an empty vector is undefined.
// Both callers skip empty nodes first.
const QXSVariable& FirstVariable(const QXSProgram& program, const QXSVariableDefinitionsNode& node)
{
    return program.variables[static_cast<size_t>(node.declarators.front().variable)];
}

void ReflectBuffers(const QXSProgram& program, const std::vector<QXSVariableDefinitionsNode*>& buffers,
                    std::vector<NGL_shader_uniform>& entries)
{
    for (const QXSVariableDefinitionsNode* node : buffers) {
        if (!node->declarators.empty())
            entries.push_back(Entry(FirstVariable(program, *node).name, NGL_BUFFER, 1));
    }
}

}  // namespace

bool QXSReflect(const QXSProgram* program, NGL_shader_source& record)
{
    if (!program)
        return false;
    // Only stage 0 has its inputs reflected; for other stages `m_vertex_inputs` is left untouched.
    if (program->stage == 0) {
        for (const QXSVariable& input : program->inputs)
            record.m_vertex_inputs.push_back({input.name, VertexInputFormat(input.type), 0});
    }
    for (const QXSVariableDefinitionsNode* node : program->uniforms) {
        if (node->declarators.empty())
            continue;
        const QXSVariable& variable = FirstVariable(*program, *node);
        // Subpass inputs appear in neither the uniform nor the sampler list.
        if (variable.type.IsSubpassInput())
            continue;
        // An array is described by its element's format plus a count: a float4 array of evaluated
        // size 8 gives NGL_FLOAT4 with count 8, a plain float4 gives NGL_FLOAT4 with count 1. The
        // element pointer is tested because it is dereferenced on the next line.
        const bool isArray = variable.type.IsArray() && variable.type.Element();
        const QXSType& formatType = isArray ? *variable.type.Element() : variable.type;
        const int32_t count = isArray ? static_cast<int32_t>(node->declarators.front().evaluated_size) : 1;
        auto& list = variable.type.IsSampler() ? record.m_samplers : record.m_uniforms;
        list.push_back(Entry(variable.name, UniformFormat(formatType), count));
    }
    ReflectBuffers(*program, program->buffers, record.m_buffers);
    ReflectBuffers(*program, program->readonly_buffers, record.m_readonly_buffers);
    // Image nodes refer to their variable directly, without declarators, so no emptiness check is
    // needed here.
    for (const QXSImageDefinitionNode* image : program->readonly_images)
        record.m_readonly_images.push_back(Entry(program->variables[static_cast<size_t>(image->variable)].name, NGL_TEXTURE, 1));
    return true;
}
