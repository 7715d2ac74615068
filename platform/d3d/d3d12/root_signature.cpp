// D3D12SerializeRootSignature and its reading back. The serialised form is this layer's own: a
// tag, the flags, the parameters with their ranges and the static samplers, little-endian.

#include "pipeline.h"

#include "blob.h"

#include <cstring>
#include <sstream>

namespace d3dref::d3d12 {
namespace {

// Stored little-endian, the low byte 0x56 comes first, so the blob begins with the four letters in
// reading order.
constexpr UINT kTag = 0x31535256;  // "VRS1"

// Appends the raw bytes of each value, so the sequence and types of the put calls are the format
// itself. Any change there needs the same change in deserializeRootSignature. Values must be plain
// data: a pointer member would be written as an address.
class Writer {
public:
    template <class T>
    void put(const T& value) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
        bytes_.insert(bytes_.end(), bytes, bytes + sizeof(T));
    }
    std::vector<unsigned char> take() { return std::move(bytes_); }

private:
    std::vector<unsigned char> bytes_;
};

// Walks over bytes it does not own, so the caller must keep them alive while reading. Position at_
// stays within size_.
class Reader {
public:
    Reader(const void* bytes, SIZE_T size) : bytes_(static_cast<const unsigned char*>(bytes)), size_(size) {}
    template <class T>
    bool get(T& value) {
        // Comparing the remaining size avoids the overflow that at_ + sizeof(T) could have. When
        // too few bytes are left, neither the value nor the position changes.
        if (size_ - at_ < sizeof(T)) return false;
        // Copied rather than cast, since the source bytes need not be aligned for T.
        std::memcpy(&value, bytes_ + at_, sizeof(T));
        at_ += sizeof(T);
        return true;
    }
    bool atEnd() const { return at_ == size_; }

private:
    const unsigned char* bytes_;
    SIZE_T size_;
    SIZE_T at_ = 0;
};

// ALL overlaps with every stage, while two different single stages, such as PIXEL and VERTEX, do
// not overlap.
bool visibilitiesOverlap(D3D12_SHADER_VISIBILITY a, D3D12_SHADER_VISIBILITY b) {
    return a == b || a == D3D12_SHADER_VISIBILITY_ALL || b == D3D12_SHADER_VISIBILITY_ALL;
}

// The problem of a description, or an empty text.
std::string validate(const D3D12_ROOT_SIGNATURE_DESC& desc) {
    // A count without its array is refused first because the loops below index these arrays.
    if (desc.NumParameters > 0 && !desc.pParameters) return "NumParameters is " + std::to_string(desc.NumParameters) + " without parameters";
    if (desc.NumStaticSamplers > 0 && !desc.pStaticSamplers) return "NumStaticSamplers is " + std::to_string(desc.NumStaticSamplers) + " without samplers";
    // Adds up the root signature's cost: 1 per descriptor table, 1 per 32-bit constant and 2 per
    // root descriptor. For example, 62 constants and one CBV make 64 and pass; 63 constants and
    // one CBV make 65 and fail.
    UINT dwords = 0;
    for (UINT i = 0; i < desc.NumParameters; ++i) {
        const D3D12_ROOT_PARAMETER& p = desc.pParameters[i];
        const std::string name = "root parameter [" + std::to_string(i) + "]";
        if (p.ShaderVisibility < D3D12_SHADER_VISIBILITY_ALL || p.ShaderVisibility > D3D12_SHADER_VISIBILITY_MESH)
            return name + " has an unknown shader visibility";
        switch (p.ParameterType) {
        case D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE: {
            dwords += 1;
            const auto& table = p.DescriptorTable;
            if (table.NumDescriptorRanges == 0 || !table.pDescriptorRanges) return name + " is a descriptor table without ranges";
            for (UINT r = 0; r < table.NumDescriptorRanges; ++r) {
                const D3D12_DESCRIPTOR_RANGE& range = table.pDescriptorRanges[r];
                if (range.RangeType < D3D12_DESCRIPTOR_RANGE_TYPE_SRV || range.RangeType > D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER)
                    return name + " range [" + std::to_string(r) + "] has an unknown type";
                if (range.NumDescriptors == 0) return name + " range [" + std::to_string(r) + "] holds no descriptor";
                const bool sampler = range.RangeType == D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER;
                // Comparing each range with the first is enough to find a mix. SRV with UAV
                // passes; SRV followed by a sampler range fails at range 1.
                if (sampler != (table.pDescriptorRanges[0].RangeType == D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER))
                    return name + " mixes sampler ranges with other ranges in one table";
            }
            break;
        }
        case D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS:
            if (p.Constants.Num32BitValues == 0) return name + " has no 32-bit values";
            dwords += p.Constants.Num32BitValues;
            break;
        case D3D12_ROOT_PARAMETER_TYPE_CBV:
        case D3D12_ROOT_PARAMETER_TYPE_SRV:
        case D3D12_ROOT_PARAMETER_TYPE_UAV: dwords += 2; break;
        default: return name + " has an unknown type";
        }
    }
    if (dwords > 64) return "the root signature takes " + std::to_string(dwords) + " DWORDs, more than the 64 allowed";
    // Each pair is visited once with j below i, so the message names the lower index first.
    for (UINT i = 0; i < desc.NumStaticSamplers; ++i)
        for (UINT j = 0; j < i; ++j) {
            const D3D12_STATIC_SAMPLER_DESC &a = desc.pStaticSamplers[i], &b = desc.pStaticSamplers[j];
            if (a.ShaderRegister == b.ShaderRegister && a.RegisterSpace == b.RegisterSpace && visibilitiesOverlap(a.ShaderVisibility, b.ShaderVisibility))
                return "static samplers [" + std::to_string(j) + "] and [" + std::to_string(i) + "] both use register s" +
                       std::to_string(a.ShaderRegister) + " of space " + std::to_string(a.RegisterSpace);
        }
    const UINT known = D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT | D3D12_ROOT_SIGNATURE_FLAG_DENY_VERTEX_SHADER_ROOT_ACCESS |
                       D3D12_ROOT_SIGNATURE_FLAG_DENY_HULL_SHADER_ROOT_ACCESS | D3D12_ROOT_SIGNATURE_FLAG_DENY_DOMAIN_SHADER_ROOT_ACCESS |
                       D3D12_ROOT_SIGNATURE_FLAG_DENY_GEOMETRY_SHADER_ROOT_ACCESS | D3D12_ROOT_SIGNATURE_FLAG_DENY_PIXEL_SHADER_ROOT_ACCESS |
                       D3D12_ROOT_SIGNATURE_FLAG_ALLOW_STREAM_OUTPUT;
    if (desc.Flags & ~known) return "unknown root signature flags";
    return {};
}

} // namespace

// Reads back what D3D12SerializeRootSignature wrote, in the same order. Returns null with a text
// in error, or the complete layout with error empty; a partly filled layout is not handed out.
std::shared_ptr<const RootSignatureLayout> deserializeRootSignature(const void* bytes, SIZE_T size, std::string& error) {
    Reader in(bytes, size);
    UINT tag = 0, count = 0, samplers = 0;
    auto layout = std::make_shared<RootSignatureLayout>();
    // Set before any reading so that every early return below already carries the text; only the
    // successful path clears it.
    error = "the bytes are no serialised root signature";
    // Validation lets at most 64 DWORDs through and each parameter costs at least one, so a larger
    // count cannot come from an accepted description.
    if (!in.get(tag) || tag != kTag || !in.get(layout->flags) || !in.get(count) || count > 64) return nullptr;
    for (UINT i = 0; i < count; ++i) {
        RootSignatureLayout::Parameter p;
        UINT ranges = 0;
        // The range count is bounded before the resize below, because it comes straight from the
        // bytes and would otherwise decide how much is allocated.
        if (!in.get(p.type) || !in.get(p.visibility) || !in.get(p.shaderRegister) || !in.get(p.registerSpace) || !in.get(p.num32BitValues) ||
            !in.get(ranges) || ranges > 4096)
            return nullptr;
        p.ranges.resize(ranges);
        for (auto& range : p.ranges)
            if (!in.get(range)) return nullptr;
        layout->parameters.push_back(std::move(p));
    }
    if (!in.get(samplers) || samplers > 2048) return nullptr;
    layout->staticSamplers.resize(samplers);
    for (auto& sampler : layout->staticSamplers)
        if (!in.get(sampler)) return nullptr;
    // Bytes left over after the last sampler also make the input invalid.
    if (!in.atEnd()) return nullptr;
    error.clear();
    return layout;
}

} // namespace d3dref::d3d12

using namespace d3dref;

HRESULT WINAPI D3D12SerializeRootSignature(const D3D12_ROOT_SIGNATURE_DESC* pRootSignature, D3D_ROOT_SIGNATURE_VERSION Version, ID3DBlob** ppBlob,
                                           ID3DBlob** ppErrorBlob) {
    // Both outputs are cleared before the argument check, so callers can test them after any
    // failure.
    if (ppBlob) *ppBlob = nullptr;
    if (ppErrorBlob) *ppErrorBlob = nullptr;
    if (!pRootSignature || !ppBlob) return E_INVALIDARG;
    // Validation runs before anything is written, so the writing loops below can rely on non-null
    // arrays and known parameter types.
    std::string error = Version == D3D_ROOT_SIGNATURE_VERSION_1_0 ? d3d12::validate(*pRootSignature) : "only version 1.0 is serialised";
    if (!error.empty()) {
        if (ppErrorBlob) *ppErrorBlob = shader::makeTextBlob("Root signature error: " + error);
        return E_INVALIDARG;
    }
    d3d12::Writer out;
    out.put(d3d12::kTag);
    out.put(pRootSignature->Flags);
    out.put(pRootSignature->NumParameters);
    for (UINT i = 0; i < pRootSignature->NumParameters; ++i) {
        const D3D12_ROOT_PARAMETER& p = pRootSignature->pParameters[i];
        out.put(p.ParameterType);
        out.put(p.ShaderVisibility);
        const bool table = p.ParameterType == D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
        const bool constants = p.ParameterType == D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS;
        // The parameter is a union selected by its type. A table has no register of its own, so
        // zeros fill these fields and each parameter's header keeps the same size.
        out.put(table ? 0u : constants ? p.Constants.ShaderRegister : p.Descriptor.ShaderRegister);
        out.put(table ? 0u : constants ? p.Constants.RegisterSpace : p.Descriptor.RegisterSpace);
        out.put(constants ? p.Constants.Num32BitValues : 0u);
        // Parameters that are not tables store a count of 0, which tells the reader that no ranges
        // follow.
        out.put(table ? p.DescriptorTable.NumDescriptorRanges : 0u);
        // The table test must come first, because for other types the descriptor-table member of
        // the union does not hold valid data.
        for (UINT r = 0; table && r < p.DescriptorTable.NumDescriptorRanges; ++r) out.put(p.DescriptorTable.pDescriptorRanges[r]);
    }
    out.put(pRootSignature->NumStaticSamplers);
    for (UINT i = 0; i < pRootSignature->NumStaticSamplers; ++i) out.put(pRootSignature->pStaticSamplers[i]);
    *ppBlob = shader::makeBlob(out.take());
    return S_OK;
}
