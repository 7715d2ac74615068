/*
 * Gives a device test its own reference device and a record of what was logged. SetUp installs a
 * fresh global logger with a capturing sink, creates the host, and takes the device, the context
 * and the inspection interface from it; TearDown gives them up in reverse. Objects that a test
 * creates are held in Com, so their references go at the end of the scope. The description helpers
 * shorten resource creation, while readBack and the message helpers let a test judge the outcome,
 * either through a mapped staging copy or through the inspection interface.
 */
#pragma once
// A host device with its inspection interface and a capture of the core logger's lines.

#include <d3dcompiler.h>
#include <d3dref/host.h>
#include <d3dref/reference_device.h>
#include <hexrt/log.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace d3dtest {

// Owns one reference.
template <class T>
class Com {
public:
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    Com(Com&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    // Without the self check, reset() would release the reference and a null pointer would be
    // copied back.
    Com& operator=(Com&& other) noexcept {
        if (this != &other) {
            reset();
            p_ = other.p_;
            other.p_ = nullptr;
        }
        return *this;
    }
    ~Com() { reset(); }
    // Clearing p_ after Release makes a second reset, or the destructor after a reset, do nothing.
    void reset() {
        if (p_) p_->Release();
        p_ = nullptr;
    }
    // Releases the held reference before exposing the address, so a creation call can overwrite
    // the pointer without leaking.
    T** put() {
        reset();
        return &p_;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

class LogCapture : public hexrt::log::Sink {
public:
    void output(const hexrt::log::Message& message) override { lines.push_back(message.text()); }
    std::vector<std::string> lines;
};

// Compiled code of an HLSL text; empty (with a test failure) when it does not compile.
inline std::vector<BYTE> compileShader(const std::string& text, const char* entry, const char* target) {
    ID3DBlob* code = nullptr;
    ID3DBlob* errors = nullptr;
    // A successful compile can still return warnings in errors, so both blobs are released
    // separately below.
    const HRESULT hr = D3DCompile(text.data(), text.size(), nullptr, nullptr, nullptr, entry, target, 0, 0, &code, &errors);
    std::vector<BYTE> bytes;
    if (SUCCEEDED(hr)) {
        const BYTE* p = static_cast<const BYTE*>(code->GetBufferPointer());
        bytes.assign(p, p + code->GetBufferSize());
    } else {
        ADD_FAILURE() << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "no error text");
    }
    if (code) code->Release();
    if (errors) errors->Release();
    return bytes;
}

inline const char* const kPositionVertexShader =
    "float4 vertex_main(float3 position : POSITION) : SV_Position { return float4(position, 1.0); }";
inline const char* const kPixelShader = "float4 fragment_main() : SV_Target { return float4(1.0, 0.0, 0.0, 1.0); }";
inline const char* const kComputeShader = "[numthreads(1, 1, 1)] void compute_main() {}";

// The caller must hold a reference. With two references the count goes to 3 and back, and Release
// returns 2.
inline ULONG refCount(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

class RefDevice : public ::testing::Test {
protected:
    void SetUp() override {
        logger_ = std::make_shared<hexrt::log::Logger>();
        log = std::make_shared<LogCapture>();
        log->setMinSeverity(hexrt::log::Debug);
        logger_->addSink(log);
        // Set before the host is created, so that lines logged during creation can reach the
        // capture.
        hexrt::log::Logger::setTheGlobal(logger_);
        host = d3dref::Host::create(desc());
        ASSERT_TRUE(host);
        device = host->device();
        context = host->context();
        ASSERT_EQ(device->QueryInterface(IID_ID3D11ReferenceInspection, reinterpret_cast<void**>(inspect.put())), S_OK);
    }
    void TearDown() override {
        inspect.reset();
        host.reset();
        // Comes last, so that the logger is still installed while the host goes down.
        hexrt::log::Logger::setTheGlobal(nullptr);
    }
    // SetUp calls this after construction, so an override takes effect; overrides start from this
    // description and change single fields.
    virtual d3dref::HostDesc desc() const {
        d3dref::HostDesc d;
        d.width = 64;
        d.height = 32;
        return d;
    }

    Com<ID3D11Buffer> buffer(UINT bytes, UINT bind, D3D11_USAGE usage = D3D11_USAGE_DEFAULT, UINT cpu = 0,
                             const void* data = nullptr, UINT misc = 0, UINT stride = 0) {
        const D3D11_BUFFER_DESC d{bytes, usage, bind, cpu, misc, stride};
        const D3D11_SUBRESOURCE_DATA init{data, 0, 0};
        Com<ID3D11Buffer> b;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // one to return.
        EXPECT_EQ(device->CreateBuffer(&d, data ? &init : nullptr, b.put()), S_OK);
        return b;
    }

    // A mips of 0 asks Direct3D for the full chain. Callers change the returned struct for arrays
    // or multisampling.
    static D3D11_TEXTURE2D_DESC texture2D(UINT width, UINT height, DXGI_FORMAT format, UINT bind,
                                          D3D11_USAGE usage = D3D11_USAGE_DEFAULT, UINT cpu = 0, UINT mips = 1) {
        return {width, height, mips, 1, format, {1, 0}, usage, bind, cpu, 0};
    }

    // The bytes of a texture's subresource as a staging copy mapped for reading sees them.
    std::vector<BYTE> readBack(ID3D11Texture2D* texture, UINT subresource, UINT* rowPitch = nullptr) {
        D3D11_TEXTURE2D_DESC d;
        texture->GetDesc(&d);
        // Size, mips, array size and format stay as they are because CopyResource needs them to
        // match; a staging resource cannot have bind flags.
        d.Usage = D3D11_USAGE_STAGING;
        d.BindFlags = 0;
        d.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        d.MiscFlags = 0;
        Com<ID3D11Texture2D> staging;
        EXPECT_EQ(device->CreateTexture2D(&d, nullptr, staging.put()), S_OK);
        context->CopyResource(staging.get(), texture);
        D3D11_MAPPED_SUBRESOURCE mapped;
        EXPECT_EQ(context->Map(staging.get(), subresource, D3D11_MAP_READ, 0, &mapped), S_OK);
        // Supplies just the size; the returned bytes are read through the mapped pointer, so the
        // test sees what Map hands out.
        const std::vector<BYTE> all = inspect->ResourceBytes(staging.get(), subresource);
        std::vector<BYTE> bytes(static_cast<const BYTE*>(mapped.pData), static_cast<const BYTE*>(mapped.pData) + all.size());
        if (rowPitch) *rowPitch = mapped.RowPitch;
        context->Unmap(staging.get(), subresource);
        return bytes;
    }

    size_t messageCount() { return inspect->Messages().size(); }
    bool hasMessage(D3D11_MESSAGE_ID id) {
        for (const auto& m : inspect->Messages())
            if (m.id == id) return true;
        return false;
    }

    std::shared_ptr<LogCapture> log;
    std::unique_ptr<d3dref::Host> host;
    // Borrowed from host without a reference of their own, so neither pointer may be used after
    // the host is reset.
    ID3D11Device1* device = nullptr;
    ID3D11DeviceContext1* context = nullptr;
    Com<ID3D11ReferenceInspection> inspect;

private:
    std::shared_ptr<hexrt::log::Logger> logger_;
};

} // namespace d3dtest
