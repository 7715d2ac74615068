/*
 * Holds byte vectors behind the COM interface ID3D10Blob, so that compiled code, messages and
 * caller-sized buffers reach callers in one form. A new blob already carries one reference, which
 * belongs to whoever receives the pointer, and the Release that brings the count to zero deletes
 * it. makeTextBlob and D3DCreateBlob both go through makeBlob.
 */
#include "blob.h"

#include <d3dcompiler.h>

#include <atomic>
#include <new>

namespace d3dref::shader {
namespace {

class Blob final : public ID3D10Blob {
public:
    explicit Blob(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
    virtual ~Blob() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppObject) override {
        if (!ppObject) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_ID3D10Blob) {
            AddRef();
            *ppObject = static_cast<ID3D10Blob*>(this);
            return S_OK;
        }
        *ppObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The new count is kept in a local because refs_ no longer exists once the object has
        // deleted itself.
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    LPVOID STDMETHODCALLTYPE GetBufferPointer() override { return bytes_.empty() ? nullptr : bytes_.data(); }
    SIZE_T STDMETHODCALLTYPE GetBufferSize() override { return bytes_.size(); }

private:
    std::vector<unsigned char> bytes_;
    std::atomic<ULONG> refs_{1};
};

} // namespace

ID3D10Blob* makeBlob(std::vector<unsigned char> bytes) { return new Blob(std::move(bytes)); }

ID3D10Blob* makeTextBlob(const std::string& text) {
    std::vector<unsigned char> bytes(text.begin(), text.end());
    // The terminator counts in GetBufferSize: "abc" gives 4.
    bytes.push_back(0);
    return makeBlob(std::move(bytes));
}

} // namespace d3dref::shader

HRESULT D3DCreateBlob(SIZE_T Size, ID3DBlob** ppBlob) {
    if (!ppBlob) return E_INVALIDARG;
    try {
        *ppBlob = d3dref::shader::makeBlob(std::vector<unsigned char>(Size));
    } catch (const std::bad_alloc&) {
        *ppBlob = nullptr;
        return E_OUTOFMEMORY;
    }
    return S_OK;
}
