// State objects (cached by description), shaders, input layouts and queries.

#include "container.h"
#include "device.h"
#include "formats.h"
#include "objects.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>
#include <cstring>

namespace d3dref {
namespace {

// A cache key: every field as a 32-bit value, so padding never takes part.
class Key {
public:
    // All four kinds of state object share the one stateCache_, so the leading letter keeps their
    // keys apart. Without it a depth-stencil and a sampler description with equal field bytes
    // could find each other's object.
    explicit Key(char kind) { text_.push_back(kind); }
    template <class V>
    Key& operator<<(V value) {
        // Each field adds exactly four bytes, whatever its own size. With a fixed field order per
        // kind, two keys are equal only when the kind and every field are equal, bit for bit. A
        // BOOL of 1 and a BOOL of 2 therefore give different keys.
        UINT bits = 0;
        // A float goes in by its bit pattern. A numeric cast would turn both 0.25 and 0.5 into 0
        // and make two different descriptions share one object. By the same rule 0.0 and -0.0 are
        // different keys.
        if constexpr (std::is_same_v<V, FLOAT>) std::memcpy(&bits, &value, sizeof bits);
        else bits = static_cast<UINT>(value);
        // The length is passed explicitly because most of these bytes are zero, and a zero must
        // not end the text.
        text_.append(reinterpret_cast<const char*>(&bits), sizeof bits);
        return *this;
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// The enumeration has a gap: values run from 1 (ZERO) to 11 (SRC_ALPHA_SAT) and then from 14
// (BLEND_FACTOR) to 19 (INV_SRC1_ALPHA). Two ranges are needed so that 12 and 13 are refused.
bool isBlend(D3D11_BLEND b) { return (b >= D3D11_BLEND_ZERO && b <= D3D11_BLEND_SRC_ALPHA_SAT) || (b >= D3D11_BLEND_BLEND_FACTOR && b <= D3D11_BLEND_INV_SRC1_ALPHA); }
// The alpha channel has no colour to multiply by, so the six factors that read a colour are
// excluded. SRC_ALPHA passes here, while SRC_COLOR passes only isBlend.
bool isAlphaBlend(D3D11_BLEND b) {
    return isBlend(b) && b != D3D11_BLEND_SRC_COLOR && b != D3D11_BLEND_INV_SRC_COLOR && b != D3D11_BLEND_DEST_COLOR &&
           b != D3D11_BLEND_INV_DEST_COLOR && b != D3D11_BLEND_SRC1_COLOR && b != D3D11_BLEND_INV_SRC1_COLOR;
}
bool isBlendOp(D3D11_BLEND_OP op) { return op >= D3D11_BLEND_OP_ADD && op <= D3D11_BLEND_OP_MAX; }
bool isComparison(D3D11_COMPARISON_FUNC f) { return f >= D3D11_COMPARISON_NEVER && f <= D3D11_COMPARISON_ALWAYS; }
bool isStencilOp(D3D11_STENCIL_OP op) { return op >= D3D11_STENCIL_OP_KEEP && op <= D3D11_STENCIL_OP_DECR; }
bool isAddress(D3D11_TEXTURE_ADDRESS_MODE m) { return m >= D3D11_TEXTURE_ADDRESS_WRAP && m <= D3D11_TEXTURE_ADDRESS_MIRROR_ONCE; }
// Bit 0x80 marks the comparison form of a filter, so it is masked off and one list serves both
// forms. For example 0x95 becomes 0x15, the trilinear filter, and is accepted. A value such as
// 0x2, or one with a higher bit set such as 0x100, matches nothing in the list.
bool isFilter(D3D11_FILTER f) {
    const UINT base = static_cast<UINT>(f) & ~0x80u;
    return base == 0x0 || base == 0x1 || base == 0x4 || base == 0x5 || base == 0x10 || base == 0x11 || base == 0x14 ||
           base == 0x15 || base == 0x55;
}

// Like the other check functions here, this returns the reason for a refusal, and an empty string
// means the description is accepted. Callers test the result with empty() and pass the text on to
// refuse().
std::string checkBlend(const D3D11_BLEND_DESC& d) {
    for (const auto& rt : d.RenderTarget) {
        // The write mask is tested before the BlendEnable skip because it still applies to a
        // target that does not blend. The blend factors and operations have no effect then, so any
        // value in them is let through.
        if (rt.RenderTargetWriteMask > D3D11_COLOR_WRITE_ENABLE_ALL) return "write mask above 15";
        if (!rt.BlendEnable) continue;
        if (!isBlend(rt.SrcBlend) || !isBlend(rt.DestBlend)) return "unknown colour blend factor";
        if (!isAlphaBlend(rt.SrcBlendAlpha) || !isAlphaBlend(rt.DestBlendAlpha)) return "alpha blend factor is unknown or a colour factor";
        if (!isBlendOp(rt.BlendOp) || !isBlendOp(rt.BlendOpAlpha)) return "unknown blend operation";
    }
    return {};
}

// Fields that a disabled test does not use are not checked: DepthFunc matters only with
// DepthEnable, and the two faces only with StencilEnable. The write mask is checked in either
// case, so a zeroed description passes, with DEPTH_WRITE_MASK_ZERO being 0.
std::string checkDepthStencil(const D3D11_DEPTH_STENCIL_DESC& d) {
    if (d.DepthWriteMask != D3D11_DEPTH_WRITE_MASK_ZERO && d.DepthWriteMask != D3D11_DEPTH_WRITE_MASK_ALL) return "unknown depth write mask";
    if (d.DepthEnable && !isComparison(d.DepthFunc)) return "unknown depth function";
    if (d.StencilEnable) {
        // Both faces obey the same rules, so a temporary list of copies lets one condition cover
        // them. The first bad value on either face ends the check.
        for (const auto& face : {d.FrontFace, d.BackFace})
            if (!isStencilOp(face.StencilFailOp) || !isStencilOp(face.StencilDepthFailOp) || !isStencilOp(face.StencilPassOp) ||
                !isComparison(face.StencilFunc))
                return "unknown stencil operation or function";
    }
    return {};
}

std::string checkRasterizer(const D3D11_RASTERIZER_DESC& d) {
    if (d.FillMode != D3D11_FILL_SOLID && d.FillMode != D3D11_FILL_WIREFRAME) return "unknown fill mode";
    if (d.CullMode < D3D11_CULL_NONE || d.CullMode > D3D11_CULL_BACK) return "unknown cull mode";
    return {};
}

std::string checkSampler(const D3D11_SAMPLER_DESC& d) {
    if (!isFilter(d.Filter)) return "unknown filter";
    if (!isAddress(d.AddressU) || !isAddress(d.AddressV) || !isAddress(d.AddressW)) return "unknown address mode";
    // The comparison bit is removed first, so the comparison form 0xD5 counts as anisotropic just
    // as 0x55 does. MaxAnisotropy is ignored for every other filter, which lets a description
    // leave it at 0 there.
    const bool isAnisotropic = (d.Filter & ~0x80) == D3D11_FILTER_ANISOTROPIC;
    if (isAnisotropic && (d.MaxAnisotropy < 1 || d.MaxAnisotropy > D3D11_MAX_MAXANISOTROPY)) return "MaxAnisotropy out of 1 to 16";
    // ComparisonFunc is looked at only when the filter compares. Otherwise any value passes,
    // although it still becomes part of the cache key.
    if ((d.Filter & 0x80) && !isComparison(d.ComparisonFunc)) return "comparison filter with an unknown comparison";
    // Equal limits are allowed and pin sampling to one level of detail.
    if (d.MinLOD > d.MaxLOD) return "MinLOD above MaxLOD";
    return {};
}

const char* stageName(UINT programType) {
    // The order must follow D3D12_SHADER_VERSION_TYPE, where pixel is 0 and compute is 5, because
    // the program type is used directly as the index. Types beyond the table come from the
    // supplied byte code and give "unknown" instead of reading past the end.
    static const char* const kNames[] = {"pixel", "vertex", "geometry", "hull", "domain", "compute"};
    return programType < std::size(kNames) ? kNames[programType] : "unknown";
}

// The code must be a compiled container of the stage `programType` (D3D12_SHADER_VERSION_TYPE).
std::string checkShader(const void* bytes, SIZE_T length, ID3D11ClassLinkage* linkage, UINT programType) {
    // The cheap argument tests come first, so shader::read is given a non-null pointer and a
    // length above zero.
    if (!bytes || length == 0) return "no shader byte code";
    if (linkage) return "class linkage is not supported";
    const std::optional<shader::Container> container = shader::read(bytes, length);
    if (!container) return "the byte code is not a compiled shader";
    // The program type sits in the upper 16 bits of the version word. A version of 0x00010050
    // gives type 1, a vertex shader of model 5.0, so handing it to CreatePixelShader is refused
    // with a message that names both stages.
    const UINT type = D3D12_SHVER_GET_TYPE(container->reflection.version);
    if (type != programType) return std::string("the byte code is a ") + stageName(type) + " shader, not a " + stageName(programType) + " shader";
    return {};
}

} // namespace

// Gives equal descriptions the same object. The caller must have validated the description and
// built the key from all of its fields, since a key that left a field out would return an object
// with the wrong settings.
template <class Object, class Interface, class Desc>
HRESULT Device::cachedState(const std::string& key, const Desc& desc, Interface** out) {
    // A null output pointer asks for validation only. The caller has checked the description by
    // now, so S_FALSE means it is valid and nothing was created.
    if (!out) return S_FALSE;
    {
        // The inner braces end this lock before the object is constructed. The lookup and the
        // AddRef happen under one hold of the mutex.
        std::lock_guard lock(mutex_);
        if (auto it = stateCache_.find(key); it != stateCache_.end()) {
            // The caller receives a reference of its own, as COM requires. The map stores every
            // kind of state under one pointer type, so the result is cast back to Object, and the
            // letter at the front of the key is what makes that cast match.
            it->second->AddRef();
            *out = dynamic_cast<Object*>(it->second);
            return S_OK;
        }
    }
    // Created outside the lock: a new object registers itself with the device.
    auto* created = new Object(*this, desc);
    // The key is stored in the object before the object goes into the map, so an entry that
    // another thread can find already knows the key it is filed under.
    created->cacheKey = key;
    std::lock_guard lock(mutex_);
    // No AddRef is made for the map's pointer, so being cached does not by itself add a reference.
    // The one from construction goes to the caller.
    stateCache_[key] = created;
    *out = created;
    return S_OK;
}

HRESULT Device::CreateBlendState(const D3D11_BLEND_DESC* pDesc, ID3D11BlendState** ppBlendState) {
    // The output is cleared before anything can fail, so a refused call leaves null and not a
    // stale pointer. The other creation functions below do the same.
    if (ppBlendState) *ppBlendState = nullptr;
    if (!pDesc) return refuse("CreateBlendState", "no description");
    // Validation comes before the key is built, so a refused description does not reach the cache.
    if (std::string why = checkBlend(*pDesc); !why.empty()) return refuse("CreateBlendState", why);
    Key key('B');
    key << pDesc->AlphaToCoverageEnable << pDesc->IndependentBlendEnable;
    // All eight targets go into the key, in order. With the two leading flags that is 2 + 8 * 8 =
    // 66 fields, so the key has 1 + 66 * 4 = 265 bytes.
    for (const auto& rt : pDesc->RenderTarget)
        key << rt.BlendEnable << rt.SrcBlend << rt.DestBlend << rt.BlendOp << rt.SrcBlendAlpha << rt.DestBlendAlpha
            << rt.BlendOpAlpha << rt.RenderTargetWriteMask;
    return cachedState<BlendState>(key.text(), *pDesc, ppBlendState);
}

HRESULT Device::CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* pDesc, ID3D11DepthStencilState** ppState) {
    if (ppState) *ppState = nullptr;
    if (!pDesc) return refuse("CreateDepthStencilState", "no description");
    if (std::string why = checkDepthStencil(*pDesc); !why.empty()) return refuse("CreateDepthStencilState", why);
    Key key('D');
    // Fields that the check skipped still enter the key. Two descriptions with depth testing off
    // but different DepthFunc values therefore get separate objects, each keeping the description
    // it was made from.
    key << pDesc->DepthEnable << pDesc->DepthWriteMask << pDesc->DepthFunc << pDesc->StencilEnable
        << pDesc->StencilReadMask << pDesc->StencilWriteMask;
    for (const auto& f : {pDesc->FrontFace, pDesc->BackFace})
        key << f.StencilFailOp << f.StencilDepthFailOp << f.StencilPassOp << f.StencilFunc;
    return cachedState<DepthStencilState>(key.text(), *pDesc, ppState);
}

HRESULT Device::CreateRasterizerState(const D3D11_RASTERIZER_DESC* pDesc, ID3D11RasterizerState** ppState) {
    if (ppState) *ppState = nullptr;
    if (!pDesc) return refuse("CreateRasterizerState", "no description");
    if (std::string why = checkRasterizer(*pDesc); !why.empty()) return refuse("CreateRasterizerState", why);
    Key key('R');
    // DepthBias is signed, and the conversion to UINT keeps negative values distinct: -1 becomes
    // 0xFFFFFFFF. DepthBiasClamp and SlopeScaledDepthBias are floats and are keyed by their bits.
    key << pDesc->FillMode << pDesc->CullMode << pDesc->FrontCounterClockwise << pDesc->DepthBias
        << pDesc->DepthBiasClamp << pDesc->SlopeScaledDepthBias << pDesc->DepthClipEnable << pDesc->ScissorEnable
        << pDesc->MultisampleEnable << pDesc->AntialiasedLineEnable;
    return cachedState<RasterizerState>(key.text(), *pDesc, ppState);
}

HRESULT Device::CreateSamplerState(const D3D11_SAMPLER_DESC* pDesc, ID3D11SamplerState** ppState) {
    if (ppState) *ppState = nullptr;
    if (!pDesc) return refuse("CreateSamplerState", "no description");
    if (std::string why = checkSampler(*pDesc); !why.empty()) return refuse("CreateSamplerState", why);
    Key key('S');
    key << pDesc->Filter << pDesc->AddressU << pDesc->AddressV << pDesc->AddressW << pDesc->MipLODBias
        << pDesc->MaxAnisotropy << pDesc->ComparisonFunc;
    // The border colour is keyed whatever the address modes are, so samplers that differ only in
    // an unused border colour are separate objects.
    for (FLOAT c : pDesc->BorderColor) key << c;
    key << pDesc->MinLOD << pDesc->MaxLOD;
    return cachedState<SamplerState>(key.text(), *pDesc, ppState);
}

// The common path of the shader stages without extra arguments: clear the output, validate the
// byte code, then create. Each call makes a new object, since shaders are not cached as the state
// objects are.
template <class Object, class Interface>
static HRESULT createShader(Device& device, const char* call, const void* bytes, SIZE_T length,
                            ID3D11ClassLinkage* linkage, UINT programType, Interface** out) {
    if (out) *out = nullptr;
    if (std::string why = checkShader(bytes, length, linkage, programType); !why.empty()) return device.refuse(call, why);
    // This test follows the validation on purpose: a null output pointer with bad byte code
    // reports the error, and with good byte code it returns S_FALSE.
    if (!out) return S_FALSE;
    *out = new Object(device, bytes, length);
    return S_OK;
}

// The stage constant decides which byte code is accepted and must agree with the object class. The
// call name is used only for the refusal message. The four other stages that use createShader
// follow the same pattern.
HRESULT Device::CreateVertexShader(const void* pBytecode, SIZE_T length, ID3D11ClassLinkage* pLinkage, ID3D11VertexShader** ppShader) {
    return createShader<VertexShader>(*this, "CreateVertexShader", pBytecode, length, pLinkage, D3D12_SHVER_VERTEX_SHADER, ppShader);
}

HRESULT Device::CreatePixelShader(const void* pBytecode, SIZE_T length, ID3D11ClassLinkage* pLinkage, ID3D11PixelShader** ppShader) {
    return createShader<PixelShader>(*this, "CreatePixelShader", pBytecode, length, pLinkage, D3D12_SHVER_PIXEL_SHADER, ppShader);
}

HRESULT Device::CreateComputeShader(const void* pBytecode, SIZE_T length, ID3D11ClassLinkage* pLinkage, ID3D11ComputeShader** ppShader) {
    return createShader<ComputeShader>(*this, "CreateComputeShader", pBytecode, length, pLinkage, D3D12_SHVER_COMPUTE_SHADER, ppShader);
}

HRESULT Device::CreateHullShader(const void* pBytecode, SIZE_T length, ID3D11ClassLinkage* pLinkage, ID3D11HullShader** ppShader) {
    return createShader<HullShader>(*this, "CreateHullShader", pBytecode, length, pLinkage, D3D12_SHVER_HULL_SHADER, ppShader);
}

HRESULT Device::CreateDomainShader(const void* pBytecode, SIZE_T length, ID3D11ClassLinkage* pLinkage, ID3D11DomainShader** ppShader) {
    return createShader<DomainShader>(*this, "CreateDomainShader", pBytecode, length, pLinkage, D3D12_SHVER_DOMAIN_SHADER, ppShader);
}

// A plain geometry shader is one with no stream-output entries, no strides and stream 0
// rasterized, so both calls share one set of checks.
HRESULT Device::CreateGeometryShader(const void* pBytecode, SIZE_T length, ID3D11ClassLinkage* pLinkage, ID3D11GeometryShader** ppShader) {
    return CreateGeometryShaderWithStreamOutput(pBytecode, length, nullptr, 0, nullptr, 0, 0, pLinkage, ppShader);
}

HRESULT Device::CreateGeometryShaderWithStreamOutput(const void* pBytecode, SIZE_T length, const D3D11_SO_DECLARATION_ENTRY* pEntries,
                                                     UINT NumEntries, const UINT* pStrides, UINT NumStrides,
                                                     UINT RasterizedStream, ID3D11ClassLinkage* pLinkage,
                                                     ID3D11GeometryShader** ppShader) {
    // CreateGeometryShader arrives here with zero entries, so the count picks the name that
    // refusals are reported under.
    const char* call = NumEntries ? "CreateGeometryShaderWithStreamOutput" : "CreateGeometryShader";
    if (ppShader) *ppShader = nullptr;
    if (std::string why = checkShader(pBytecode, length, pLinkage, D3D12_SHVER_GEOMETRY_SHADER); !why.empty()) return refuse(call, why);
    // The limit is 4 streams of 128 entries, 512 in all. A null list is accepted only together
    // with a count of 0, so the loop below can index it freely.
    if (NumEntries > D3D11_SO_STREAM_COUNT * 128 || (NumEntries && !pEntries)) return refuse(call, "stream-output declaration missing or too long");
    if (NumStrides > D3D11_SO_BUFFER_SLOT_COUNT || (NumStrides && !pStrides)) return refuse(call, "more than four stream-output strides");
    // The value for "no rasterized stream" is 0xFFFFFFFF, far above the stream count, so it has to
    // be exempted before the range test. Otherwise only 0 to 3 are valid.
    if (RasterizedStream != D3D11_SO_NO_RASTERIZED_STREAM && RasterizedStream >= D3D11_SO_STREAM_COUNT)
        return refuse(call, "rasterized stream out of range");
    std::vector<StreamOutEntry> entries;
    for (UINT i = 0; i < NumEntries; ++i) {
        const auto& e = pEntries[i];
        if (e.Stream >= D3D11_SO_STREAM_COUNT || e.OutputSlot >= D3D11_SO_BUFFER_SLOT_COUNT) return refuse(call, "stream or output slot out of range");
        // A named entry must stay inside one four-component register: start 2 with count 2 ends at
        // 4 and passes, start 2 with count 3 ends at 5 and is refused. An entry without a name is
        // a gap in the output, so its start component has no meaning and is not checked.
        if (e.ComponentCount < 1 || e.ComponentCount > 4 || (e.SemanticName && e.StartComponent + e.ComponentCount > 4))
            return refuse(call, "stream-output components out of range");
        entries.push_back({e.Stream, e.SemanticName ? e.SemanticName : "", e.SemanticIndex, e.StartComponent, e.ComponentCount, e.OutputSlot});
    }
    // With no strides pStrides may be null, and the range is then empty.
    std::vector<UINT> strides(pStrides, pStrides + NumStrides);
    // Stream output writes 32-bit components, so a vertex has to span whole 4-byte units: a stride
    // of 12 passes and 10 does not.
    for (UINT stride : strides)
        if (stride % 4) return refuse(call, "stream-output stride is not a multiple of 4");
    if (!ppShader) return S_FALSE;
    *ppShader = new GeometryShader(*this, pBytecode, length, std::move(entries), std::move(strides), RasterizedStream);
    return S_OK;
}

HRESULT Device::CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* pElements, UINT NumElements, const void* pSignature,
                                  SIZE_T length, ID3D11InputLayout** ppInputLayout) {
    const char* call = "CreateInputLayout";
    if (ppInputLayout) *ppInputLayout = nullptr;
    if (NumElements > D3D11_IA_VERTEX_INPUT_STRUCTURE_ELEMENT_COUNT || (NumElements && !pElements)) return refuse(call, "element list missing or longer than 32");
    if (!pSignature || length == 0) return refuse(call, "no shader byte code with an input signature");
    const std::optional<shader::Container> shaderCode = shader::read(pSignature, length);
    if (!shaderCode) return refuse(call, "the byte code is not a compiled shader");
    std::vector<InputElement> elements;
    // Holds, for each input slot, the byte just after the element last listed for it. It starts at
    // 0, so a first appended element begins the vertex.
    UINT nextOffset[D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT] = {};
    for (UINT i = 0; i < NumElements; ++i) {
        const auto& e = pElements[i];
        const std::string which = "element " + std::to_string(i) + ": ";
        if (!e.SemanticName || !*e.SemanticName) return refuse(call, which + "no semantic name");
        const FormatInfo* info = formatInfo(e.Format);
        // A vertex element needs a typed format with a size per element, which rules out typeless,
        // depth and block-compressed formats.
        if (!info || info->isTypeless || info->isDepth || info->blockSize > 1) return refuse(call, which + "format is not a vertex format");
        // This must come before the offset is worked out, because the slot indexes nextOffset.
        if (e.InputSlot >= D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT) return refuse(call, which + "input slot above 31");
        if (e.InputSlotClass != D3D11_INPUT_PER_VERTEX_DATA && e.InputSlotClass != D3D11_INPUT_PER_INSTANCE_DATA) return refuse(call, which + "unknown slot class");
        if (e.InputSlotClass == D3D11_INPUT_PER_VERTEX_DATA && e.InstanceDataStepRate != 0) return refuse(call, which + "per-vertex data with a step rate");
        // An appended element starts where the previous one in the same slot ended. After a
        // 12-byte position at offset 0, an appended 4-byte colour gets offset 12 and the next one
        // would get 16. Explicit offsets move this position too, and other slots are unaffected.
        const UINT offset = e.AlignedByteOffset == D3D11_APPEND_ALIGNED_ELEMENT ? nextOffset[e.InputSlot] : e.AlignedByteOffset;
        // Alignment is the element size, but at most 4 bytes. A 2-byte format may start at offset
        // 6, while a 12-byte format may not, because 6 % 4 is 2.
        if (offset % std::min(4u, info->bytesPerElement)) return refuse(call, which + "offset is not aligned");
        nextOffset[e.InputSlot] = offset + info->bytesPerElement;
        // The resolved offset is stored, so the append marker does not reach the InputLayout.
        elements.push_back({e.SemanticName, e.SemanticIndex, e.Format, e.InputSlot, offset, info->bytesPerElement, e.InputSlotClass, e.InstanceDataStepRate});
    }
    // Every value the shader reads from the vertex buffers needs an element; system values do not.
    for (const shader::Parameter& p : shaderCode->reflection.inputs) {
        // Inputs such as SV_VertexID are generated by the pipeline and have no vertex buffer
        // behind them.
        if (p.systemValue != D3D_NAME_UNDEFINED) continue;
        // Name and index must both match, so TEXCOORD1 is not satisfied by TEXCOORD0. Elements the
        // shader does not read are allowed. With an empty list nothing is found, so an empty
        // layout fits only a shader without vertex-buffer inputs.
        const bool found = std::any_of(pElements, pElements + NumElements, [&](const D3D11_INPUT_ELEMENT_DESC& e) {
            return sameSemantic(p.semanticName, e.SemanticName) && e.SemanticIndex == p.semanticIndex;
        });
        if (!found)
            return refuse(call, "the vertex shader reads " + p.semanticName + std::to_string(p.semanticIndex) + ", which the layout does not provide");
    }
    if (!ppInputLayout) return S_FALSE;
    *ppInputLayout = new InputLayout(*this, std::move(elements), pSignature, length);
    return S_OK;
}

// An occlusion query yields a 64-bit sample count. The two other kinds that CreateQuery accepts,
// event and occlusion predicate, yield a BOOL of 4 bytes.
UINT QueryCore::dataSize() const {
    switch (desc_.Query) {
    case D3D11_QUERY_OCCLUSION: return sizeof(UINT64);
    default: return sizeof(BOOL);
    }
}

HRESULT Device::CreateQuery(const D3D11_QUERY_DESC* pDesc, ID3D11Query** ppQuery) {
    if (ppQuery) *ppQuery = nullptr;
    if (!pDesc) return refuse("CreateQuery", "no description");
    if (pDesc->Query != D3D11_QUERY_EVENT && pDesc->Query != D3D11_QUERY_OCCLUSION && pDesc->Query != D3D11_QUERY_OCCLUSION_PREDICATE)
        return refuse("CreateQuery", "query kind " + std::to_string(pDesc->Query) + " is not supported");
    // Bit 0, the predicate hint, is the only flag D3D11 defines for queries here, so 0 and 1 are
    // the valid values.
    if (pDesc->MiscFlags > 1) return refuse("CreateQuery", "unknown flags");
    if (!ppQuery) return S_FALSE;
    // A predicate asked for through this call is still built as a Predicate, so the object is of
    // the same class as one from CreatePredicate.
    if (pDesc->Query == D3D11_QUERY_OCCLUSION_PREDICATE) *ppQuery = new Predicate(*this, *pDesc);
    else *ppQuery = new Query(*this, *pDesc);
    return S_OK;
}

HRESULT Device::CreatePredicate(const D3D11_QUERY_DESC* pDesc, ID3D11Predicate** ppPredicate) {
    if (ppPredicate) *ppPredicate = nullptr;
    if (!pDesc) return refuse("CreatePredicate", "no description");
    // Narrower than CreateQuery: an event or plain occlusion query has no true-or-false result to
    // predicate drawing on.
    if (pDesc->Query != D3D11_QUERY_OCCLUSION_PREDICATE) return refuse("CreatePredicate", "not a predicate kind");
    if (pDesc->MiscFlags > 1) return refuse("CreatePredicate", "unknown flags");
    if (!ppPredicate) return S_FALSE;
    *ppPredicate = new Predicate(*this, *pDesc);
    return S_OK;
}

} // namespace d3dref
