/*
 * Turns a renderer's compiled shader stages into one D3D12 root signature, plus the records that
 * say where each uniform's value goes. Build drives the work: each stage present is reflected
 * once, then walked once per update group to collect uniform records, descriptor ranges and a
 * constant buffer into m_bindings. The DWORD budget is settled only after all stages have been
 * counted, because tables and views are charged first. CreateRootSignature then lays out the
 * parameters and writes their indices and offsets back into the same bindings. m_names and
 * m_uniforms carry the caller's uniform list to the private methods.
 */
#include "d3d12_root_signature.h"

#include "d3d12_conversions.h"
#include "ngl/ngl_table.h"

namespace D3D12_backend {

namespace {

// D3D12 limits a root signature to 64 DWORDs: a descriptor table costs 1, a root constant-buffer
// view 2 and each root constant 1.
constexpr uint32_t kRootBudget = 64;
// The suffix the shader generator gives a texture's sampler.
const std::string kSamplerSuffix = "__qxs_sampler__";

// Converts an update group index to the m_group value used in the uniform list. The reflection
// walks compare against it, so a declared uniform with another value is skipped in that pass.
int32_t ListGroup(uint32_t group) { return group == 0 ? 1 : 2; }

// Covers a single register in space 0. The table offset is given explicitly and equals the range's
// position, so a place stored in a record is both the range index and the descriptor index within
// the table.
D3D12_DESCRIPTOR_RANGE OneDescriptor(D3D12_DESCRIPTOR_RANGE_TYPE type, uint32_t bind_point, size_t position)
{
    return {type, 1, bind_point, 0, static_cast<UINT>(position)};
}

}  // namespace

// Copies out what the later steps need, because the reflection object and the strings it hands out
// are gone once this returns. m_resources is appended to without being emptied, so call this on a
// fresh object, as Build does for each stage.
void D3D12_stage_reflection::Reflect(ID3DBlob* code)
{
    ComPtr<ID3D12ShaderReflection> reflection;
    ThrowIfFailed(D3DReflect(code->GetBufferPointer(), code->GetBufferSize(), IID_ID3D12ShaderReflection,
                             reinterpret_cast<void**>(reflection.GetAddressOf())));
    D3D12_SHADER_DESC desc{};
    ThrowIfFailed(reflection->GetDesc(&desc));

    // One slot per reflected buffer, whatever its kind. Slots that are not constant buffers keep
    // an empty variable list, so ReflectConstantBuffers counts nothing in them and passes over
    // them.
    m_constant_buffers.assign(desc.ConstantBuffers, {});
    for (UINT i = 0; i < desc.ConstantBuffers; ++i) {
        ID3D12ShaderReflectionConstantBuffer* buffer = reflection->GetConstantBufferByIndex(i);
        D3D12_SHADER_BUFFER_DESC buffer_desc{};
        ThrowIfFailed(buffer->GetDesc(&buffer_desc));
        if (buffer_desc.Type != D3D_CT_CBUFFER)
            continue;
        D3D12_constant_buffer_info& info = m_constant_buffers[i];
        info.m_name = buffer_desc.Name ? buffer_desc.Name : "";
        info.m_size = buffer_desc.Size;
        for (UINT v = 0; v < buffer_desc.Variables; ++v) {
            ID3D12ShaderReflectionVariable* variable = buffer->GetVariableByIndex(v);
            D3D12_variable_info entry;
            ThrowIfFailed(variable->GetDesc(&entry.m_desc));
            ThrowIfFailed(variable->GetType()->GetDesc(&entry.m_type));
            entry.m_name = entry.m_desc.Name ? entry.m_desc.Name : "";
            // Variables the shader declares but does not read get no uniform record and do not by
            // themselves cause a buffer to be bound.
            entry.m_used = (entry.m_desc.uFlags & D3D_SVF_USED) != 0;
            info.m_variables.push_back(std::move(entry));
        }
    }

    size_t constant_buffer = 0;
    for (UINT i = 0; i < desc.BoundResources; ++i) {
        D3D12_SHADER_INPUT_BIND_DESC bind{};
        ThrowIfFailed(reflection->GetResourceBindingDesc(i, &bind));
        if (bind.Type == D3D_SIT_CBUFFER) {
            if (constant_buffer < m_constant_buffers.size())
                m_constant_buffers[constant_buffer].m_register = bind.BindPoint;
            ++constant_buffer;
            continue;
        }
        m_resources.push_back({bind.Name ? bind.Name : "", bind});
    }
}

// Resets the results of an earlier call first, so the object can be built again. The lists receive
// one record per stage that uses a uniform, not one merged record: a matrix read by the vertex and
// fragment stages appears twice, each time with a single entry of m_places filled.
void D3D12_root_signature::Build(ID3D12Device* device, const std::array<ID3DBlob*, kStageCount>& stages,
                                 const std::vector<NGL_shader_uniform>& uniforms, const std::string& subpass_name,
                                 std::array<std::vector<D3D12_uniform>, 2>& uniform_lists)
{
    m_static_samplers.clear();
    m_names.clear();
    // Maps each name to its position in the list; if a name occurs twice, the later position wins.
    for (size_t i = 0; i < uniforms.size(); ++i)
        m_names[uniforms[i].m_name] = static_cast<int32_t>(i);
    m_uniforms = &uniforms;
    m_subpass_name = subpass_name;
    m_flags = D3D12_ROOT_SIGNATURE_FLAG_NONE;
    m_bindings = {};
    uniform_lists[0].clear();
    uniform_lists[1].clear();

    for (uint32_t stage : kStageOrder) {
        if (!stages[stage]) {
            // An absent stage only adds its deny flag; its bindings stay at their defaults, and
            // the zero sizes and empty ranges make the later loops skip it.
            m_flags |= D3D12_ConvertShaderDenyFlag(static_cast<NGL_shader_type>(stage));
            continue;
        }
        // D3D12 needs this flag before a pipeline with this root signature may use a vertex input
        // layout.
        if (stage == NGL_VERTEX_SHADER)
            m_flags |= D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT;
        D3D12_stage_reflection reflection;
        reflection.Reflect(stages[stage]);
        for (uint32_t group = 0; group < 2; ++group) {
            D3D12_stage_bindings& bindings = m_bindings[group][stage];
            // Set before the two calls below, which read the group to filter uniforms and the
            // stage to choose the entry of m_places.
            bindings.m_group = group;
            bindings.m_stage = stage;
            if (!reflection.m_constant_buffers.empty())
                ReflectConstantBuffers(bindings, reflection, uniform_lists[group]);
            ReflectResources(bindings, reflection, uniform_lists[group]);
        }
    }

    // Fixed costs come first: one table for each non-empty range list, and every constant buffer
    // charged as a root view until it is promoted below.
    uint32_t tables = 0;
    uint32_t constant_buffers = 0;
    for (auto& group : m_bindings)
        for (D3D12_stage_bindings& bindings : group) {
            tables += (bindings.m_view_ranges.empty() ? 0 : 1) + (bindings.m_sampler_ranges.empty() ? 0 : 1);
            constant_buffers += bindings.m_constant_buffer_size != 0 ? 1 : 0;
        }

    // Root constants wherever the DWORD budget allows.
    int64_t remaining = kRootBudget - tables - 2 * int64_t{constant_buffers} -
                        ((m_flags & D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT) ? 1 : 0);
    uint32_t constant_values = 0;
    m_has_root_constants = false;
    // Here `remaining` is what is left if all constant buffers stay views. With 3 tables, 2
    // constant buffers and the input-layout flag it is 64 - 3 - 4 - 1 = 56.
    if (remaining > 0) {
        // Promotion is first come, first served: group 0 before group 1, and within a group in
        // kStageOrder, so the fragment stage has first claim on the budget.
        for (auto& group : m_bindings)
            for (uint32_t stage : kStageOrder) {
                D3D12_stage_bindings& bindings = group[stage];
                // Promoting a buffer gives back the 2 DWORDs charged for its view. With 56
                // remaining, an 80-byte buffer has 20 values; 20 does not exceed 58, so it is
                // promoted and 56 + 2 - 20 = 38 remain. A 60-value buffer after it exceeds 40 and
                // stays a view.
                if (bindings.m_constant_buffer_size == 0 || bindings.m_has_array ||
                    bindings.m_constant_values > remaining + 2)
                    continue;
                bindings.m_as_root_constants = true;
                m_has_root_constants = true;
                remaining += 2 - int64_t{bindings.m_constant_values};
                constant_values += bindings.m_constant_values;
            }
    }
    // Room for the values of all promoted buffers, zero until written. CreateRootSignature hands
    // out the offsets into it.
    m_root_constants.assign(constant_values, 0);

    CreateRootSignature(device);
    m_names.clear();
    m_uniforms = nullptr;
}

// Appends root views, then descriptor tables, then root constants, and stores each parameter's
// index in its stage bindings. Needs m_as_root_constants decided and the range lists complete.
void D3D12_root_signature::CreateRootSignature(ID3D12Device* device)
{
    std::vector<D3D12_ROOT_PARAMETER> parameters;
    auto visibility = [](const D3D12_stage_bindings& b) {
        return D3D12_ConvertShaderVisibility(static_cast<NGL_shader_type>(b.m_stage));
    };

    for (auto& group : m_bindings)
        for (uint32_t stage : kStageOrder) {
            D3D12_stage_bindings& b = group[stage];
            if (b.m_constant_buffer_size == 0 || b.m_as_root_constants)
                continue;
            b.m_constant_buffer_parameter = static_cast<uint32_t>(parameters.size());
            D3D12_ROOT_PARAMETER parameter{};
            parameter.ParameterType = D3D12_ROOT_PARAMETER_TYPE_CBV;
            parameter.Descriptor = {b.m_constant_buffer_register, 0};
            parameter.ShaderVisibility = visibility(b);
            parameters.push_back(parameter);
        }

    uint32_t view_total = 0;
    uint32_t sampler_total = 0;
    for (auto& group : m_bindings)
        for (uint32_t stage : kStageOrder) {
            D3D12_stage_bindings& b = group[stage];
            b.m_view_count = static_cast<uint32_t>(b.m_view_ranges.size());
            b.m_sampler_count = static_cast<uint32_t>(b.m_sampler_ranges.size());
            D3D12_ROOT_PARAMETER parameter{};
            parameter.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
            parameter.ShaderVisibility = visibility(b);
            if (b.m_view_count > 0) {
                b.m_view_table_parameter = static_cast<uint32_t>(parameters.size());
                // The parameter keeps a raw pointer into the range vector, so the ranges must not
                // grow or move until the signature has been serialised.
                parameter.DescriptorTable = {b.m_view_count, b.m_view_ranges.data()};
                parameters.push_back(parameter);
                // Offsets run on across groups and stages. If the first table has 3 views and the
                // next has 2, their offsets are 0 and 3 and m_view_indices gets 5 entries.
                b.m_view_offset = view_total;
                view_total += b.m_view_count;
            }
            // Samplers get a table of their own because D3D12 does not allow them in a table with
            // shader resource or unordered access views. The same parameter variable is reused, so
            // its type and visibility carry over.
            if (b.m_sampler_count > 0) {
                b.m_sampler_table_parameter = static_cast<uint32_t>(parameters.size());
                parameter.DescriptorTable = {b.m_sampler_count, b.m_sampler_ranges.data()};
                parameters.push_back(parameter);
                b.m_sampler_offset = sampler_total;
                sampler_total += b.m_sampler_count;
            }
        }
    m_view_indices.assign(view_total, 0);
    m_sampler_indices.assign(sampler_total, 0);

    uint32_t constant_offset = 0;
    for (auto& group : m_bindings)
        for (uint32_t stage : kStageOrder) {
            D3D12_stage_bindings& b = group[stage];
            if (!b.m_as_root_constants)
                continue;
            // The same field holds the index of either kind of parameter; m_as_root_constants
            // tells which kind it refers to.
            b.m_constant_buffer_parameter = static_cast<uint32_t>(parameters.size());
            b.m_root_constant_offset = constant_offset;
            constant_offset += b.m_constant_values;
            D3D12_ROOT_PARAMETER parameter{};
            parameter.ParameterType = D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS;
            // The count covers the whole buffer, including variables the shader leaves unused,
            // because the shader addresses the values by their offsets in the buffer.
            parameter.Constants = {b.m_constant_buffer_register, 0, b.m_constant_values};
            parameter.ShaderVisibility = visibility(b);
            parameters.push_back(parameter);
        }

    D3D12_ROOT_SIGNATURE_DESC desc{};
    desc.NumParameters = static_cast<UINT>(parameters.size());
    desc.pParameters = parameters.empty() ? nullptr : parameters.data();
    desc.NumStaticSamplers = static_cast<UINT>(m_static_samplers.size());
    desc.pStaticSamplers = m_static_samplers.empty() ? nullptr : m_static_samplers.data();
    desc.Flags = m_flags;

    ComPtr<ID3DBlob> serialized;
    ComPtr<ID3DBlob> error;
    const HRESULT result =
        D3D12SerializeRootSignature(&desc, D3D_ROOT_SIGNATURE_VERSION_1, &serialized, &error);
    // Logged before the result is checked, since the exception would otherwise end the call
    // without the serialiser's explanation. The text is taken by its length, not by a terminator.
    if (error && error->GetBufferSize() > 0) {
        const char* text = static_cast<const char*>(error->GetBufferPointer());
        NGL_log_callback("DX12 - ERROR! Serialize root signature: %s",
                         std::string(text, text + error->GetBufferSize()).c_str());
    }
    ThrowIfFailed(result);
    ThrowIfFailed(device->CreateRootSignature(0, serialized->GetBufferPointer(), serialized->GetBufferSize(),
                                              IID_PPV_ARGS(&m_root_signature)));
}

// Records the used variables of one update group and, if a buffer yields at least one record,
// describes that buffer in the bindings. The bindings have room for one buffer, so a later buffer
// with records replaces an earlier one.
void D3D12_root_signature::ReflectConstantBuffers(D3D12_stage_bindings& bindings,
                                                  const D3D12_stage_reflection& reflection,
                                                  std::vector<D3D12_uniform>& list)
{
    const int32_t list_group = ListGroup(bindings.m_group);
    for (const D3D12_constant_buffer_info& buffer : reflection.m_constant_buffers) {
        uint32_t count = 0;
        bool has_array = false;
        for (const D3D12_variable_info& variable : buffer.m_variables) {
            if (!variable.m_used)
                continue;
            const auto named = m_names.find(variable.m_name);
            // Only declared uniforms can be filtered by group. An undeclared name passes here and
            // is logged further down, without a record.
            if (named != m_names.end() && (*m_uniforms)[named->second].m_group != list_group)
                continue;
            const D3D12_SHADER_TYPE_DESC& type = variable.m_type;
            if (type.Type != D3D_SVT_INT && type.Type != D3D_SVT_FLOAT && type.Type != D3D_SVT_UINT) {
                NGL_log_callback("DX12 - Unsupported uniform type: %d", static_cast<int>(type.Type));
                continue;
            }
            uint32_t elements = 1;
            // Elements is 0 for a variable that is not an array, so the element count stays 1 in
            // that case.
            if (type.Elements != 0) {
                has_array = true;
                elements = type.Elements;
            }
            D3D12_uniform record;
            record.m_name = variable.m_name;
            record.m_type = NGL_FLOAT;
            uint32_t element_size = 0;
            // The recorded type follows the shape alone, so an int scalar is recorded as NGL_FLOAT
            // with 4 bytes. A shape that is not supported is logged and leaves the element size at
            // 0.
            switch (type.Class) {
            case D3D_SVC_SCALAR:
                element_size = 4;
                break;
            case D3D_SVC_VECTOR:
                if (type.Columns == 2) {
                    record.m_type = NGL_FLOAT2;
                    element_size = 8;
                } else if (type.Columns == 4) {
                    record.m_type = NGL_FLOAT4;
                    element_size = 16;
                } else {
                    NGL_log_callback("DX12 - Unsupported vector type: %d", static_cast<int>(type.Columns));
                }
                break;
            case D3D_SVC_MATRIX_COLUMNS:
                if (type.Columns == 4 && type.Rows == 4) {
                    record.m_type = NGL_FLOAT4X4;
                    element_size = 64;
                    break;
                }
                [[fallthrough]];
            case D3D_SVC_MATRIX_ROWS:
                NGL_log_callback("DX12 - Unsupported matrix type: %dx%d", static_cast<int>(type.Columns),
                                 static_cast<int>(type.Rows));
                break;
            default:
                NGL_log_callback("DX12 - Unsupported uniform class: %d", static_cast<int>(type.Class));
                break;
            }
            // A float4 array of 3 elements gives 3 * 16 = 48 bytes, a single float4x4 gives 64.
            record.m_size = elements * element_size;
            record.m_places[bindings.m_stage] = static_cast<int32_t>(variable.m_desc.StartOffset);
            if (named == m_names.end()) {
                NGL_log_callback("DX12 - Not set uniform: %s in %s\n", variable.m_name.c_str(), m_subpass_name.c_str());
                continue;
            }
            record.m_value_index = named->second;
            list.push_back(std::move(record));
            ++count;
        }
        // Only listed variables count, so a buffer whose variables all belong to the other group
        // leaves the bindings untouched. An 80-byte buffer gives 80 / 4 = 20 values.
        if (count > 0) {
            bindings.m_constant_buffer_size = buffer.m_size;
            bindings.m_constant_values = buffer.m_size / 4;
            bindings.m_constant_buffer_register = buffer.m_register;
            bindings.m_has_array = has_array;
        }
    }
}

// Gives each texture, buffer or sampler of one update group a slot in the stage's view or sampler
// table, and a record if the uniform is declared. A texture and its sampler produce two records
// that share one value index.
void D3D12_root_signature::ReflectResources(D3D12_stage_bindings& bindings, const D3D12_stage_reflection& reflection,
                                            std::vector<D3D12_uniform>& list)
{
    const int32_t list_group = ListGroup(bindings.m_group);
    const D3D12_SHADER_VISIBILITY visibility = D3D12_ConvertShaderVisibility(static_cast<NGL_shader_type>(bindings.m_stage));
    for (const D3D12_bound_resource& resource : reflection.m_resources) {
        const D3D12_SHADER_INPUT_BIND_DESC& bind = resource.m_desc;
        D3D12_uniform record;
        record.m_name = resource.m_name;
        // Cuts the 15 characters of the suffix so that the sampler finds its texture's entry:
        // "albedo__qxs_sampler__" becomes "albedo".
        if (bind.Type == D3D_SIT_SAMPLER && record.m_name.size() >= kSamplerSuffix.size())
            record.m_name.resize(record.m_name.size() - kSamplerSuffix.size());
        // Multiplying by 4 leaves the two low bits free. D3D_SIT_TEXTURE is 2, so a texture gets
        // 8, or 10 once the subresource mark is added below.
        record.m_binding_flags = static_cast<uint32_t>(bind.Type) * 4;
        const auto named = m_names.find(record.m_name);
        if (named != m_names.end() && (*m_uniforms)[named->second].m_group != list_group)
            continue;

        std::vector<D3D12_DESCRIPTOR_RANGE>* ranges = &bindings.m_view_ranges;
        D3D12_DESCRIPTOR_RANGE_TYPE range_type = D3D12_DESCRIPTOR_RANGE_TYPE_SRV;
        switch (bind.Type) {
        case D3D_SIT_TEXTURE:
            record.m_type = NGL_TEXTURE;
            break;
        case D3D_SIT_SAMPLER:
            record.m_type = NGL_TEXTURE;
            // A comparison sampler is built into the root signature, so it takes no table slot and
            // has no record for the back end to fill.
            if (bind.uFlags & D3D_SIF_COMPARISON_SAMPLER) {
                AddStaticSampler(bind.BindPoint, visibility);
                continue;
            }
            ranges = &bindings.m_sampler_ranges;
            range_type = D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER;
            break;
        case D3D_SIT_UAV_RWTYPED:
            // Read-write typed resources are accepted only as plain 2D textures; other dimensions
            // are logged and get neither a range nor a record.
            if (bind.Dimension != D3D_SRV_DIMENSION_TEXTURE2D) {
                NGL_log_callback("DX12 - Unsupported UAV dimension: %d %s", static_cast<int>(bind.Dimension),
                                 resource.m_name.c_str());
                continue;
            }
            record.m_type = NGL_TEXTURE;
            range_type = D3D12_DESCRIPTOR_RANGE_TYPE_UAV;
            break;
        case D3D_SIT_STRUCTURED:
            record.m_type = NGL_BUFFER;
            break;
        case D3D_SIT_UAV_RWSTRUCTURED:
            record.m_type = NGL_BUFFER;
            range_type = D3D12_DESCRIPTOR_RANGE_TYPE_UAV;
            break;
        default:
            NGL_log_callback("DX12 - Unsupported shader input type: %d %s", static_cast<int>(bind.Type),
                             resource.m_name.c_str());
            continue;
        }
        // Taken before the push, so the place is the new range's own index: the third view gets
        // place 2 and table offset 2. Views and samplers are counted separately.
        record.m_places[bindings.m_stage] = static_cast<int32_t>(ranges->size());
        ranges->push_back(OneDescriptor(range_type, bind.BindPoint, ranges->size()));

        if (named == m_names.end()) {
            NGL_log_callback("DX12 - Uniform not set: %s in %s", record.m_name.c_str(), m_subpass_name.c_str());
            continue;
        }
        record.m_value_index = named->second;
        // The reflected type cannot show whether the value names a whole resource or a part of it,
        // so this comes from the declared format.
        const int32_t declared = (*m_uniforms)[named->second].m_format;
        if (declared == NGL_TEXTURE_SUBRESOURCE || declared == NGL_BUFFER_SUBRESOURCE)
            record.m_binding_flags += 2;
        list.push_back(std::move(record));
    }
}

// One static sampler per register: the second group pass, or another stage, finds it there; a
// sampler seen by several stages becomes visible to all.
void D3D12_root_signature::AddStaticSampler(uint32_t shader_register, D3D12_SHADER_VISIBILITY visibility)
{
    for (D3D12_STATIC_SAMPLER_DESC& sampler : m_static_samplers) {
        if (sampler.ShaderRegister != shader_register || sampler.RegisterSpace != 0)
            continue;
        if (sampler.ShaderVisibility != visibility)
            sampler.ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
        // A second entry for the same register with overlapping visibility would make
        // serialisation fail, so the existing one is widened instead.
        return;
    }
    D3D12_STATIC_SAMPLER_DESC sampler{};
    D3D12_MakeShadowStaticSampler(shader_register, visibility, sampler);
    m_static_samplers.push_back(sampler);
}

}  // namespace D3D12_backend
