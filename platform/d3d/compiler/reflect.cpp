// D3DReflect: the reflection record of a container behind the Direct3D 11 and 12 reflection
// interfaces, which have the same shape.
#include "container.h"

#include <d3dcompiler.h>

#include <atomic>
#include <cstring>
#include <memory>

// The system's identifier library does not carry the reflection identifier its header declares.
extern "C" const GUID IID_ID3D12ShaderReflection = {0x5a58797d, 0xa72c, 0x478d, {0x8b, 0xa2, 0xef, 0xc6, 0xb0, 0xef, 0xe8, 0x8e}};

namespace d3dref::shader {
namespace {

// Names the Direct3D 11 types for the templates below, so that one implementation serves both
// interface families.
struct Api11 {
    using IReflection = ID3D11ShaderReflection;
    using IBuffer = ID3D11ShaderReflectionConstantBuffer;
    using IVariable = ID3D11ShaderReflectionVariable;
    using IType = ID3D11ShaderReflectionType;
    using BindDesc = D3D11_SHADER_INPUT_BIND_DESC;
    static const IID& iid() { return IID_ID3D11ShaderReflection; }
};

// The Direct3D 12 counterpart. BindDesc has to differ between the two because this version also
// carries a register space and an id.
struct Api12 {
    using IReflection = ID3D12ShaderReflection;
    using IBuffer = ID3D12ShaderReflectionConstantBuffer;
    using IVariable = ID3D12ShaderReflectionVariable;
    using IType = ID3D12ShaderReflectionType;
    using BindDesc = D3D12_SHADER_INPUT_BIND_DESC;
    static const IID& iid() { return IID_ID3D12ShaderReflection; }
};

// The name pointer is borrowed from the binding, so it is good only while the reflection object
// that owns the record lives.
void fill(D3D11_SHADER_INPUT_BIND_DESC& d, const Binding& b) {
    d = {b.name.c_str(), D3D_SHADER_INPUT_TYPE(b.type), b.bindPoint, b.bindCount, b.flags,
         D3D_RESOURCE_RETURN_TYPE(b.returnType), D3D_SRV_DIMENSION(b.dimension), b.numSamples};
}

void fill(D3D12_SHADER_INPUT_BIND_DESC& d, const Binding& b) {
    d = {b.name.c_str(), D3D_SHADER_INPUT_TYPE(b.type), b.bindPoint, b.bindCount, b.flags,
         D3D_RESOURCE_RETURN_TYPE(b.returnType), D3D_SRV_DIMENSION(b.dimension), b.numSamples, b.space, b.id};
}

// A type; an empty one (no record) stands for "not found", as the interfaces never return null.
template <class Api>
class TypeNode final : public Api::IType {
public:
    TypeNode() = default;
    // Builds a tree of nodes parallel to the record, with members_[i] standing for
    // type->members[i]. Nodes point into the record without owning it, so its vectors must not
    // change afterwards.
    explicit TypeNode(const Type* type) : type_(type) {
        for (const Type& m : type->members) members_.push_back(std::make_unique<TypeNode>(&m));
    }
    HRESULT STDMETHODCALLTYPE GetDesc(D3D12_SHADER_TYPE_DESC* d) override {
        // This failure is how a caller recognises the empty node that a lookup hands out.
        if (!d || !type_) return E_FAIL;
        *d = {D3D_SHADER_VARIABLE_CLASS(type_->typeClass), D3D_SHADER_VARIABLE_TYPE(type_->baseType), type_->rows, type_->columns,
              type_->elements, UINT(type_->members.size()), type_->offset, type_->name.c_str()};
        return S_OK;
    }
    typename Api::IType* STDMETHODCALLTYPE GetMemberTypeByIndex(UINT i) override {
        return i < members_.size() ? members_[i].get() : &empty();
    }
    typename Api::IType* STDMETHODCALLTYPE GetMemberTypeByName(LPCSTR name) override {
        // The type_ test guards the empty node, which has no names to compare. Matching is exact
        // and case-sensitive, and with duplicate names the first member wins.
        for (size_t i = 0; type_ && name && i < members_.size(); ++i)
            if (type_->memberNames[i] == name) return members_[i].get();
        return &empty();
    }
    LPCSTR STDMETHODCALLTYPE GetMemberTypeName(UINT i) override {
        return type_ && i < type_->memberNames.size() ? type_->memberNames[i].c_str() : nullptr;
    }
    // Compares node identity, not content: two fields of the same structure type have separate
    // nodes and are unequal. S_FALSE is a success code, so callers must compare with S_OK instead
    // of using SUCCEEDED.
    HRESULT STDMETHODCALLTYPE IsEqual(typename Api::IType* other) override { return other == this ? S_OK : S_FALSE; }
    typename Api::IType* STDMETHODCALLTYPE GetSubType() override { return nullptr; }
    typename Api::IType* STDMETHODCALLTYPE GetBaseClass() override { return nullptr; }
    UINT STDMETHODCALLTYPE GetNumInterfaces() override { return 0; }
    typename Api::IType* STDMETHODCALLTYPE GetInterfaceByIndex(UINT) override { return nullptr; }
    HRESULT STDMETHODCALLTYPE IsOfType(typename Api::IType* other) override { return IsEqual(other); }
    HRESULT STDMETHODCALLTYPE ImplementsInterface(typename Api::IType*) override { return S_FALSE; }

    // One node per interface family, shared by all reflection objects and not freed with them.
    // Lookups on it find no members and so lead back to it, which lets callers chain calls without
    // null checks.
    static TypeNode& empty() {
        static TypeNode none;
        return none;
    }

private:
    const Type* type_ = nullptr;
    // Held by pointer to the exact class, so deletion needs no virtual destructor in the
    // interfaces, and the addresses given to callers stay fixed.
    std::vector<std::unique_ptr<TypeNode>> members_;
};

template <class Api>
class VariableNode final : public Api::IVariable {
public:
    VariableNode() = default;
    // The buffer is a plain back pointer; the buffer node owns this variable and therefore
    // outlives it.
    VariableNode(const Variable* v, typename Api::IBuffer* buffer) : variable_(v), buffer_(buffer), type_(&v->type) {}
    HRESULT STDMETHODCALLTYPE GetDesc(D3D12_SHADER_VARIABLE_DESC* d) override {
        if (!d || !variable_) return E_FAIL;
        *d = {variable_->name.c_str(), variable_->offset, variable_->size, variable_->flags, nullptr, UINT(-1), 0, UINT(-1), 0};
        return S_OK;
    }
    // An empty variable answers the shared empty type, not its own blank type_, so that "not
    // found" is one address per family.
    typename Api::IType* STDMETHODCALLTYPE GetType() override { return variable_ ? &type_ : &TypeNode<Api>::empty(); }
    typename Api::IBuffer* STDMETHODCALLTYPE GetBuffer() override { return buffer_; }
    UINT STDMETHODCALLTYPE GetInterfaceSlot(UINT) override { return UINT(-1); }

    static VariableNode& empty() {
        static VariableNode none;
        return none;
    }

private:
    const Variable* variable_ = nullptr;
    typename Api::IBuffer* buffer_ = nullptr;
    TypeNode<Api> type_;
};

template <class Api>
class BufferNode final : public Api::IBuffer {
public:
    BufferNode() = default;
    explicit BufferNode(const ConstantBuffer* b) : buffer_(b) {
        // Each variable keeps this node's address, so a buffer node must not move once built. That
        // is why the reflection object holds its buffers through unique_ptr.
        for (const Variable& v : b->variables) variables_.push_back(std::make_unique<VariableNode<Api>>(&v, this));
    }
    HRESULT STDMETHODCALLTYPE GetDesc(D3D12_SHADER_BUFFER_DESC* d) override {
        if (!d || !buffer_) return E_FAIL;
        *d = {buffer_->name.c_str(), D3D_CBUFFER_TYPE(buffer_->type), UINT(buffer_->variables.size()), buffer_->size, 0};
        return S_OK;
    }
    typename Api::IVariable* STDMETHODCALLTYPE GetVariableByIndex(UINT i) override {
        return i < variables_.size() ? variables_[i].get() : &VariableNode<Api>::empty();
    }
    typename Api::IVariable* STDMETHODCALLTYPE GetVariableByName(LPCSTR name) override {
        // variables_ was filled in the order of the record, so the index of a matching name is
        // also the index of its node.
        for (size_t i = 0; buffer_ && name && i < variables_.size(); ++i)
            if (buffer_->variables[i].name == name) return variables_[i].get();
        return &VariableNode<Api>::empty();
    }

    static BufferNode& empty() {
        static BufferNode none;
        return none;
    }

private:
    const ConstantBuffer* buffer_ = nullptr;
    std::vector<std::unique_ptr<VariableNode<Api>>> variables_;
};

// The reference-counted root that owns the record and the whole node tree. Buffers, variables and
// types have no counts of their own, so each pointer or string obtained from it, apart from the
// shared empty nodes, dies with the last Release.
template <class Api>
class ShaderReflection final : public Api::IReflection {
public:
    explicit ShaderReflection(Reflection r) : r_(std::move(r)) {
        // Walks r_ and not the parameter, which has just been moved from; the nodes keep pointers
        // to these elements.
        for (const ConstantBuffer& b : r_.constantBuffers) buffers_.push_back(std::make_unique<BufferNode<Api>>(&b));
    }
    virtual ~ShaderReflection() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppObject) override {
        if (!ppObject) return E_POINTER;
        // An object answers only for its own family: one built for Direct3D 11 refuses the
        // Direct3D 12 identifier.
        if (riid == IID_IUnknown || riid == Api::iid()) {
            AddRef();
            *ppObject = static_cast<typename Api::IReflection*>(this);
            return S_OK;
        }
        *ppObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The result is kept in a local because no member may be touched after the delete. The
        // atomic decrement lets just one thread see zero.
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE GetDesc(D3D12_SHADER_DESC* d) override {
        if (!d) return E_FAIL;
        *d = {};
        // Fields not set from here on stay zero, so instruction counts and the like read as 0 and
        // not as measured values.
        d->Version = r_.version;
        d->Creator = "vantrel HLSL compiler";
        d->ConstantBuffers = UINT(r_.constantBuffers.size());
        d->BoundResources = UINT(r_.bindings.size());
        d->InputParameters = UINT(r_.inputs.size());
        d->OutputParameters = UINT(r_.outputs.size());
        return S_OK;
    }
    typename Api::IBuffer* STDMETHODCALLTYPE GetConstantBufferByIndex(UINT i) override {
        return i < buffers_.size() ? buffers_[i].get() : &BufferNode<Api>::empty();
    }
    typename Api::IBuffer* STDMETHODCALLTYPE GetConstantBufferByName(LPCSTR name) override {
        for (size_t i = 0; name && i < buffers_.size(); ++i)
            if (r_.constantBuffers[i].name == name) return buffers_[i].get();
        return &BufferNode<Api>::empty();
    }
    HRESULT STDMETHODCALLTYPE GetResourceBindingDesc(UINT i, typename Api::BindDesc* d) override {
        if (!d || i >= r_.bindings.size()) return E_INVALIDARG;
        fill(*d, r_.bindings[i]);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetResourceBindingDescByName(LPCSTR name, typename Api::BindDesc* d) override {
        for (UINT i = 0; name && i < r_.bindings.size(); ++i)
            if (r_.bindings[i].name == name) return GetResourceBindingDesc(i, d);
        return E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE GetInputParameterDesc(UINT i, D3D12_SIGNATURE_PARAMETER_DESC* d) override { return parameter(r_.inputs, i, d); }
    HRESULT STDMETHODCALLTYPE GetOutputParameterDesc(UINT i, D3D12_SIGNATURE_PARAMETER_DESC* d) override { return parameter(r_.outputs, i, d); }
    HRESULT STDMETHODCALLTYPE GetPatchConstantParameterDesc(UINT, D3D12_SIGNATURE_PARAMETER_DESC*) override { return E_INVALIDARG; }
    typename Api::IVariable* STDMETHODCALLTYPE GetVariableByName(LPCSTR name) override {
        // Searches buffers in record order. Comparing with the shared empty node's address tells a
        // miss from a hit, so the search goes on until a buffer really has the name; a null name
        // misses everywhere.
        for (auto& b : buffers_)
            if (auto* v = b->GetVariableByName(name); v != &VariableNode<Api>::empty()) return v;
        return &VariableNode<Api>::empty();
    }
    UINT STDMETHODCALLTYPE GetMovInstructionCount() override { return 0; }
    UINT STDMETHODCALLTYPE GetMovcInstructionCount() override { return 0; }
    UINT STDMETHODCALLTYPE GetConversionInstructionCount() override { return 0; }
    UINT STDMETHODCALLTYPE GetBitwiseInstructionCount() override { return 0; }
    D3D_PRIMITIVE STDMETHODCALLTYPE GetGSInputPrimitive() override { return D3D_PRIMITIVE_UNDEFINED; }
    BOOL STDMETHODCALLTYPE IsSampleFrequencyShader() override { return FALSE; }
    UINT STDMETHODCALLTYPE GetNumInterfaceSlots() override { return 0; }
    HRESULT STDMETHODCALLTYPE GetMinFeatureLevel(D3D_FEATURE_LEVEL* level) override {
        if (!level) return E_INVALIDARG;
        *level = D3D_FEATURE_LEVEL_11_0;
        return S_OK;
    }
    UINT STDMETHODCALLTYPE GetThreadGroupSize(UINT* x, UINT* y, UINT* z) override {
        // Each output is optional, and the product is returned regardless: a group of 8, 8, 1
        // gives 64, while the default zeros give 0.
        if (x) *x = r_.threadGroup[0];
        if (y) *y = r_.threadGroup[1];
        if (z) *z = r_.threadGroup[2];
        return r_.threadGroup[0] * r_.threadGroup[1] * r_.threadGroup[2];
    }
    UINT64 STDMETHODCALLTYPE GetRequiresFlags() override { return 0; }

private:
    // Serves both signatures. The low eight bits of the stored mask fill both the mask and the
    // read-write mask, and the stream is always 0.
    static HRESULT parameter(const std::vector<Parameter>& list, UINT i, D3D12_SIGNATURE_PARAMETER_DESC* d) {
        if (!d || i >= list.size()) return E_INVALIDARG;
        const Parameter& p = list[i];
        *d = {p.semanticName.c_str(), p.semanticIndex, p.reg, D3D_NAME(p.systemValue), D3D_REGISTER_COMPONENT_TYPE(p.componentType),
              BYTE(p.mask), BYTE(p.mask), 0, D3D_MIN_PRECISION_DEFAULT};
        return S_OK;
    }

    // Declared before buffers_ so that it is destroyed after the nodes that point into it.
    Reflection r_;
    std::vector<std::unique_ptr<BufferNode<Api>>> buffers_;
    // Starts at one: that reference belongs to whoever receives the new object, so D3DReflect
    // doesn't call AddRef.
    std::atomic<ULONG> refs_{1};
};

} // namespace
} // namespace d3dref::shader

HRESULT D3DReflect(LPCVOID pSrcData, SIZE_T SrcDataSize, REFIID pInterface, void** ppReflector) {
    using namespace d3dref::shader;
    if (!ppReflector) return E_INVALIDARG;
    *ppReflector = nullptr;
    // The output is already null here, so each failure below leaves it null. Null or malformed
    // input is caught before the identifier is looked at, and so gives E_INVALIDARG even with an
    // unknown identifier.
    std::optional<Container> c = read(pSrcData, SrcDataSize);
    if (!c) return E_INVALIDARG;
    // The cast to the interface comes before the conversion to void*, since the caller will read
    // the pointer as that interface. Only the reflection record is moved out; the SPIR-V is freed
    // with the container on return.
    if (pInterface == IID_ID3D11ShaderReflection) *ppReflector = static_cast<ID3D11ShaderReflection*>(new ShaderReflection<Api11>(std::move(c->reflection)));
    else if (pInterface == IID_ID3D12ShaderReflection) *ppReflector = static_cast<ID3D12ShaderReflection*>(new ShaderReflection<Api12>(std::move(c->reflection)));
    else return E_NOINTERFACE;
    return S_OK;
}
