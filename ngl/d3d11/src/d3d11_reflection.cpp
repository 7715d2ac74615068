// Reflection of compiled code into the back end's reflection records.
#include <d3dcompiler.h>

#include <cstring>
#include <string>

#include "d3d11_com.h"
#include "d3d11_renderers.h"

namespace D3D11 {

namespace {

// Links a texture to its sampler by name: texture "albedo" is paired with the sampler
// "albedo__qxs_sampler__".
constexpr const char* kSamplerSuffix = "__qxs_sampler__";

// Returns an interface with one reference, which the caller must release. Code that cannot be
// reflected raises.
ID3D11ShaderReflection* Reflect(const void* code, size_t size)
{
    ID3D11ShaderReflection* reflection = nullptr;
    Check(D3DReflect(code, size, IID_ID3D11ShaderReflection, reinterpret_cast<void**>(&reflection)));
    return reflection;
}

// 1 to 4 for scalars and vectors of float, int or uint, 5 for a 4 x 4 matrix, 0 otherwise.
int32_t MemberFormat(const D3D11_SHADER_TYPE_DESC& type)
{
    // A float3 has 1 row and 3 columns and gives 3; a bool, a struct or a 3 x 3 matrix gives 0.
    // Signed, unsigned and float members of one shape share a number, so the base type is lost
    // from here on.
    if (type.Type != D3D_SVT_FLOAT && type.Type != D3D_SVT_INT && type.Type != D3D_SVT_UINT)
        return 0;
    if (type.Rows == 1 && type.Columns >= 1 && type.Columns <= 4)
        return static_cast<int32_t>(type.Columns);
    if (type.Rows == 4 && type.Columns == 4)
        return 5;
    return 0;
}

// Appends one item per constant buffer, with its usable variables as members. In the buffer's item
// m_offset is the register and m_count the size in bytes; in a member they are the byte offset and
// the number of array elements.
void ReflectConstantBuffers(ID3D11ShaderReflection& reflection, const D3D11_SHADER_DESC& shader, int32_t stage,
                            std::vector<D3D11_reflection>& items)
{
    for (UINT i = 0; i < shader.ConstantBuffers; ++i) {
        ID3D11ShaderReflectionConstantBuffer* buffer = reflection.GetConstantBufferByIndex(i);
        D3D11_SHADER_BUFFER_DESC desc{};
        if (!buffer || FAILED(buffer->GetDesc(&desc)))
            continue;
        D3D11_SHADER_INPUT_BIND_DESC binding{};
        // Reflection also lists structured buffers among the constant buffers. The binding type
        // keeps them out here; ReflectBoundResources records them.
        if (FAILED(reflection.GetResourceBindingDescByName(desc.Name, &binding)) || binding.Type != D3D_SIT_CBUFFER)
            continue;
        // Uniforms declared outside any cbuffer land in $Globals, which yields no item, so shaders
        // have to put their uniforms in a named cbuffer.
        if (std::strcmp(desc.Name, "$Globals") == 0 || std::strcmp(desc.Name, "$Param") == 0)
            continue;
        D3D11_reflection item;
        item.m_name = desc.Name;
        item.m_format = D3D11_REFLECT_CONSTANT_BUFFER;
        item.m_class = 10;
        item.m_offset = static_cast<int32_t>(binding.BindPoint);
        item.m_count = static_cast<int32_t>(desc.Size);
        item.m_stage = stage;
        for (UINT v = 0; v < desc.Variables; ++v) {
            ID3D11ShaderReflectionVariable* variable = buffer->GetVariableByIndex(v);
            D3D11_SHADER_VARIABLE_DESC variable_desc{};
            D3D11_SHADER_TYPE_DESC type{};
            if (!variable || FAILED(variable->GetDesc(&variable_desc)) || FAILED(variable->GetType()->GetDesc(&type)))
                continue;
            const int32_t format = MemberFormat(type);
            // Only this variable is left out. The others keep correct places, as StartOffset
            // counts from the start of the buffer.
            if (format == 0) {
                NGL_log_callback("DX11 - Unsupported shader variable type: %s", variable_desc.Name);
                continue;
            }
            D3D11_reflection member;
            member.m_name = variable_desc.Name;
            member.m_format = format;
            member.m_class = 11;
            member.m_offset = static_cast<int32_t>(variable_desc.StartOffset);
            // Elements is 0 for a variable that is not an array, which counts as 1; float4 a[8]
            // gives 8.
            member.m_count = static_cast<int32_t>(type.Elements > 0 ? type.Elements : 1);
            member.m_stage = stage;
            item.m_members.push_back(member);
        }
        items.push_back(std::move(item));
    }
}

// Appends one item per texture, image or structured buffer. In the switch, break leads to the push
// at the end of the loop, while continue goes to the next resource and records nothing.
void ReflectBoundResources(ID3D11ShaderReflection& reflection, const D3D11_SHADER_DESC& shader, int32_t stage,
                           std::vector<D3D11_reflection>& items)
{
    for (UINT i = 0; i < shader.BoundResources; ++i) {
        D3D11_SHADER_INPUT_BIND_DESC binding{};
        if (FAILED(reflection.GetResourceBindingDesc(i, &binding)))
            continue;
        D3D11_reflection item;
        item.m_name = binding.Name;
        item.m_offset = static_cast<int32_t>(binding.BindPoint);
        item.m_count = static_cast<int32_t>(binding.BindCount);
        item.m_stage = stage;
        switch (binding.Type) {
        case D3D_SIT_CBUFFER:
        // Constant buffers are already recorded by ReflectConstantBuffers, and a sampler is
        // expressed through the format of its texture's item.
        case D3D_SIT_SAMPLER: continue;
        case D3D_SIT_TEXTURE: {
            const std::string sampler_name = item.m_name + kSamplerSuffix;
            D3D11_SHADER_INPUT_BIND_DESC sampler{};
            // A texture without a matching sampler is a valid case, for example one read only with
            // Load.
            if (FAILED(reflection.GetResourceBindingDescByName(sampler_name.c_str(), &sampler)) ||
                sampler.Type != D3D_SIT_SAMPLER) {
                item.m_format = D3D11_REFLECT_TEXTURE;
            } else {
                item.m_format = (sampler.uFlags & D3D_SIF_COMPARISON_SAMPLER) ? D3D11_REFLECT_TEXTURE_COMPARISON_SAMPLER
                                                                               : D3D11_REFLECT_TEXTURE_SAMPLER;
                // The item carries a single slot number, the texture's, for both objects, so their
                // registers have to agree. A difference is logged and the item is still recorded.
                if (sampler.BindPoint != binding.BindPoint)
                    NGL_log_callback("Reflection error: %s texture and its sampler have different binding points",
                                     binding.Name);
            }
            item.m_class = 20;
            break;
        }
        case D3D_SIT_UAV_RWTYPED:
            item.m_format = D3D11_REFLECT_IMAGE;
            item.m_class = 20;
            break;
        case D3D_SIT_STRUCTURED:
            item.m_format = D3D11_REFLECT_STRUCTURED_BUFFER;
            item.m_class = 10;
            item.m_count = 1;
            break;
        case D3D_SIT_UAV_RWSTRUCTURED:
            item.m_format = D3D11_REFLECT_RW_STRUCTURED_BUFFER;
            item.m_class = 10;
            break;
        // Other kinds, such as byte-address buffers, are logged and left out.
        default:
            NGL_log_callback("DX11 - Unsupported input binding type: %s", binding.Name);
            continue;
        }
        items.push_back(std::move(item));
    }
}

}  // namespace

// Appends to items without clearing it, so a caller can gather several stages in one list. The
// stage is stored as passed, in the compiler's numbering.
void ReflectResources(const void* code, size_t size, int32_t stage, std::vector<D3D11_reflection>& items)
{
    ID3D11ShaderReflection* reflection = Reflect(code, size);
    D3D11_SHADER_DESC shader{};
    reflection->GetDesc(&shader);
    ReflectConstantBuffers(*reflection, shader, stage, items);
    ReflectBoundResources(*reflection, shader, stage, items);
    reflection->Release();
}

// Lists the inputs that vertex buffers must feed, in signature order.
void ReflectVertexInputs(const void* code, size_t size, std::vector<D3D11_reflection>& inputs)
{
    ID3D11ShaderReflection* reflection = Reflect(code, size);
    D3D11_SHADER_DESC shader{};
    reflection->GetDesc(&shader);
    for (UINT i = 0; i < shader.InputParameters; ++i) {
        D3D11_SIGNATURE_PARAMETER_DESC parameter{};
        // System values such as SV_VertexID are generated by the pipeline and need no attribute.
        if (FAILED(reflection->GetInputParameterDesc(i, &parameter)) || parameter.SystemValueType != D3D_NAME_UNDEFINED)
            continue;
        // Integer inputs are reported but still recorded, by component count alone.
        if (parameter.ComponentType == D3D_REGISTER_COMPONENT_UINT32 ||
            parameter.ComponentType == D3D_REGISTER_COMPONENT_SINT32)
            NGL_log_callback("DX11 - Unsupported vertex attrib: %s", parameter.SemanticName);
        D3D11_reflection input;
        input.m_name = parameter.SemanticName;
        const BYTE mask = parameter.Mask;
        // The mask has one bit per component, x = 1 up to w = 8, so the highest bit gives the
        // count: a float2 has mask 3 and gives 2, a float3 has mask 7 and gives 3.
        input.m_format = mask <= 1 ? 1 : mask <= 3 ? 2 : mask <= 7 ? 3 : 4;
        input.m_class = 0;
        // The position in the signature, not a byte offset.
        input.m_offset = static_cast<int32_t>(i);
        input.m_stage = 0;
        inputs.push_back(std::move(input));
    }
    reflection->Release();
}

}  // namespace D3D11
