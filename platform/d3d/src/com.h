#pragma once
// Reference counting and interface lookup shared by every object of the reference device.

#include <d3d11_1.h>

#include <atomic>
#include <utility>

namespace d3dref {

// True when `riid` names one of the interfaces.
template <class... Interfaces>
bool isOneOf(REFIID riid) {
    return ((riid == __uuidof(Interfaces)) || ...);
}

// An object with one interface chain: Leaf and the interfaces it derives from (Chain).
template <class Leaf, class... Chain>
class Unknown : public Leaf {
public:
    virtual ~Unknown() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppObject) override {
        if (!ppObject) return E_POINTER;
        if (isOneOf<IUnknown, Leaf, Chain...>(riid)) {
            *ppObject = static_cast<Leaf*>(this);
            AddRef();
            return S_OK;
        }
        *ppObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) lastReleased();
        return left;
    }

protected:
    ULONG references() const { return refs_; }
    // Runs when the last reference goes.
    virtual void lastReleased() { delete this; }

private:
    std::atomic<ULONG> refs_{1};
};

// An owning interface pointer.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    explicit RefPtr(T* p) : p_(p) { if (p_) p_->AddRef(); }
    RefPtr(const RefPtr& other) : RefPtr(other.p_) {}
    RefPtr(RefPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    RefPtr& operator=(RefPtr other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~RefPtr() { if (p_) p_->Release(); }

    // Takes over a reference the caller already holds.
    static RefPtr adopt(T* p) {
        RefPtr r;
        r.p_ = p;
        return r;
    }
    void reset() { RefPtr().swapWith(*this); }
    void swapWith(RefPtr& other) noexcept { std::swap(p_, other.p_); }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // A new reference for an output parameter.
    T* share() const {
        if (p_) p_->AddRef();
        return p_;
    }

private:
    T* p_ = nullptr;
};

} // namespace d3dref
