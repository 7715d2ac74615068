/*
 * Defines the classes behind the device children that carry a description or code instead of
 * resource memory. Each one joins a Child base, which supplies the COM side for a given interface
 * and Kind, with a plain base or members holding the data. ShaderCode, CachedState and QueryCore
 * are those plain bases: they do not depend on the interface type, so the same code can handle
 * different kinds of shader, state or query. State objects also have an ending of their own, as
 * they must leave the device's cache before they are deleted.
 */
#pragma once
// The device children without memory: shaders, input layouts, state objects and queries.

#include "child.h"
#include "container.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace d3dref {

// Every shader keeps the bytes it was created from and their reflection, which draws check the
// bound state against. The bytes were checked to be a whole container when the shader was made.
class ShaderCode {
public:
    // Copies the bytes, so the caller's memory is needed only while the constructor runs. The
    // reflection is read from the caller's bytes, not from the copy.
    ShaderCode(const void* bytes, SIZE_T length)
        : bytes_(static_cast<const BYTE*>(bytes), static_cast<const BYTE*>(bytes) + length),
          reflection_(shader::read(bytes, length).value().reflection) {}
    // Makes the class polymorphic, so a ShaderCode pointer can be cast across to the interface
    // side of the same object.
    virtual ~ShaderCode() = default;
    const std::vector<BYTE>& bytes() const { return bytes_; }
    const shader::Reflection& reflection() const { return reflection_; }

private:
    std::vector<BYTE> bytes_;
    shader::Reflection reflection_;
};

template <class Leaf, Kind K>
class ShaderObject : public Child<Leaf>, public ShaderCode {
public:
    ShaderObject(Device& device, const void* bytes, SIZE_T length) : Child<Leaf>(device, K), ShaderCode(bytes, length) {}
};

using VertexShader = ShaderObject<ID3D11VertexShader, Kind::VertexShader>;
using PixelShader = ShaderObject<ID3D11PixelShader, Kind::PixelShader>;
using ComputeShader = ShaderObject<ID3D11ComputeShader, Kind::ComputeShader>;
using HullShader = ShaderObject<ID3D11HullShader, Kind::HullShader>;
using DomainShader = ShaderObject<ID3D11DomainShader, Kind::DomainShader>;

// Owns its semantic name, so an entry does not depend on the caller's declaration strings.
// Components count from 0: a start of 1 with a count of 2 selects y and z.
struct StreamOutEntry {
    UINT stream;
    std::string semanticName;  // empty for a gap
    UINT semanticIndex;
    BYTE startComponent, componentCount, outputSlot;
};

class GeometryShader : public ShaderObject<ID3D11GeometryShader, Kind::GeometryShader> {
public:
    GeometryShader(Device& device, const void* bytes, SIZE_T length, std::vector<StreamOutEntry> entries,
                   std::vector<UINT> strides, UINT rasterizedStream)
        : ShaderObject(device, bytes, length), entries_(std::move(entries)), strides_(std::move(strides)),
          rasterizedStream_(rasterizedStream) {}
    const std::vector<StreamOutEntry>& streamOutEntries() const { return entries_; }
    const std::vector<UINT>& streamOutStrides() const { return strides_; }
    UINT rasterizedStream() const { return rasterizedStream_; }

private:
    std::vector<StreamOutEntry> entries_;
    std::vector<UINT> strides_;
    UINT rasterizedStream_;
};

// Semantic names compare without regard to case.
inline bool sameSemantic(std::string_view a, std::string_view b) {
    // The size test must come first, because this form of std::equal reads as many characters from
    // b as a has. "Position" equals "POSITION", while "TEXCOORD" and "TEXCOORD1" already differ in
    // length. The casts are needed because toupper is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

struct InputElement {
    std::string semanticName;
    UINT semanticIndex;
    DXGI_FORMAT format;
    UINT inputSlot;
    // Being a real offset, it can be added to byteSize to find where the element ends: offset 12
    // and size 12 end at byte 24 of the vertex.
    UINT byteOffset;  // resolved from D3D11_APPEND_ALIGNED_ELEMENT
    UINT byteSize;
    D3D11_INPUT_CLASSIFICATION slotClass;
    UINT instanceStepRate;
};

class InputLayout : public Child<ID3D11InputLayout> {
public:
    // The signature must be readable for length bytes during this call; the layout keeps its own
    // copy.
    InputLayout(Device& device, std::vector<InputElement> elements, const void* signature, SIZE_T length)
        : Child(device, Kind::InputLayout), elements_(std::move(elements)),
          signature_(static_cast<const BYTE*>(signature), static_cast<const BYTE*>(signature) + length) {}
    const std::vector<InputElement>& elements() const { return elements_; }

private:
    std::vector<InputElement> elements_;
    std::vector<BYTE> signature_;
};

// State objects live in the device's cache under the key of their description.
class CachedState {
public:
    virtual ~CachedState() = default;
    // Declared here so that code holding only a CachedState pointer can take a reference without
    // knowing which state interface is behind it.
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    // The StateObject constructor does not fill this in; the code that creates the object has to
    // assign it.
    std::string cacheKey;
};

// Takes a state object out of its device's cache.
void forgetCachedState(Device& device, const CachedState& state);

template <class Leaf, class Desc, Kind K>
class StateObject : public Child<Leaf>, public CachedState {
public:
    StateObject(Device& device, const Desc& desc) : Child<Leaf>(device, K), desc_(desc) {}
    void STDMETHODCALLTYPE GetDesc(Desc* pDesc) override {
        if (pDesc) *pDesc = desc_;
    }
    const Desc& desc() const { return desc_; }

    // Overrides AddRef for both bases at once and forwards to Child, so there is a single
    // reference count. Without it the pure virtual in CachedState would stay open and the class
    // could not be instantiated.
    ULONG STDMETHODCALLTYPE AddRef() override { return Child<Leaf>::AddRef(); }

protected:
    // The object leaves the cache first, while its key and device are still readable. Deleting it
    // first would leave the cache with an entry for a dead object.
    void lastReleased() override {
        forgetCachedState(this->device(), *this);
        delete this;
    }

private:
    Desc desc_;
};

using BlendState = StateObject<ID3D11BlendState, D3D11_BLEND_DESC, Kind::BlendState>;
using DepthStencilState = StateObject<ID3D11DepthStencilState, D3D11_DEPTH_STENCIL_DESC, Kind::DepthStencilState>;
using RasterizerState = StateObject<ID3D11RasterizerState, D3D11_RASTERIZER_DESC, Kind::RasterizerState>;
using SamplerState = StateObject<ID3D11SamplerState, D3D11_SAMPLER_DESC, Kind::SamplerState>;

class QueryCore {
public:
    explicit QueryCore(const D3D11_QUERY_DESC& desc) : desc_(desc) {}
    virtual ~QueryCore() = default;
    const D3D11_QUERY_DESC& desc() const { return desc_; }
    UINT dataSize() const;

    // Progress of the query, public because the code that runs queries updates it; no method of
    // this class changes it.
    bool hasBegun = false;
    bool hasEnded = false;
    UINT pollsLeft = 0;

private:
    D3D11_QUERY_DESC desc_;
};

// Chain names the interfaces between Leaf and ID3D11Asynchronous. Query has none, while Predicate
// lists ID3D11Query because ID3D11Predicate derives from it.
template <class Leaf, Kind K, class... Chain>
class QueryObject : public Child<Leaf, Chain..., ID3D11Asynchronous>, public QueryCore {
public:
    QueryObject(Device& device, const D3D11_QUERY_DESC& desc) : Child<Leaf, Chain..., ID3D11Asynchronous>(device, K), QueryCore(desc) {}
    UINT STDMETHODCALLTYPE GetDataSize() override { return dataSize(); }
    void STDMETHODCALLTYPE GetDesc(D3D11_QUERY_DESC* pDesc) override {
        if (pDesc) *pDesc = desc();
    }
};

using Query = QueryObject<ID3D11Query, Kind::Query>;
using Predicate = QueryObject<ID3D11Predicate, Kind::Predicate, ID3D11Query>;

} // namespace d3dref
