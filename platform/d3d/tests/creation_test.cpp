// Every Create call: valid descriptions give objects, each invalid one E_INVALIDARG and one line.

#include "fixture.h"

#include <algorithm>
#include <cwchar>

using namespace d3dtest;

namespace {

// Runs the device's creation calls over tables and single descriptions, and judges them by return
// code, log and, in places, the object made. Tests on this fixture hand expectCreation a case
// name, the expected verdict and a lambda that makes one call; the helper compares the shared log
// before and after it. Tests that need another check, such as S_FALSE, object identity or the
// wording of a message, call the device directly. The closing tests vary the host instead:
// FeatureLevel10_1 overrides desc() to change the settings, and the Host test creates hosts
// without any fixture.
class Creation : public RefDevice {
protected:
    // Runs a creation and checks the result and the log: one line naming the call when refused.
    template <class F>
    void expectCreation(const char* name, bool valid, const char* call, F create) {
        // The log keeps growing over a whole test, so only the difference counts: a refusal that
        // follows four others must take it from 4 lines to 5.
        const size_t before = log->lines.size();
        const HRESULT hr = create();
        if (valid) {
            EXPECT_EQ(hr, S_OK) << name;
            // A valid call must also be silent, so a stray warning on a good description fails the
            // case.
            EXPECT_EQ(log->lines.size(), before) << name;
        } else {
            EXPECT_EQ(hr, E_INVALIDARG) << name;
            // This has to be an ASSERT, because back() on an empty log is undefined. It leaves
            // only this helper; the calling test goes on with its next case.
            ASSERT_EQ(log->lines.size(), before + 1) << name;
            EXPECT_NE(log->lines.back().find(call), std::string::npos) << name << ": " << log->lines.back();
        }
    }
};

// One row of the buffer table. desc is filled by position: byte width, usage, bind flags, CPU
// access, misc flags, structure stride.
struct BufferCase {
    const char* name;
    D3D11_BUFFER_DESC desc;
    // Whether the call gets initial data; it tells the two kinds of immutable row apart, since an
    // immutable buffer can't be filled later.
    bool withData;
    bool valid;
};

// The helper sees that a call was refused but not which rule refused it, so a new invalid row
// should break one rule only. For example, the structured row of 64 bytes with stride 16 holds 4
// whole elements and passes, while 60 bytes would end inside the fourth and is refused. Likewise
// 20 bytes are enough for indirect arguments (five 32-bit values) but not for a constant buffer,
// whose size goes in steps of 16.
const BufferCase kBufferCases[] = {
    {"vertex buffer", {64, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0}, false, true},
    {"dynamic constant buffer", {256, D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0}, false, true},
    {"staging read-back", {64, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0}, false, true},
    {"immutable with data", {64, D3D11_USAGE_IMMUTABLE, D3D11_BIND_INDEX_BUFFER, 0, 0, 0}, true, true},
    {"structured with stride", {64, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS, 0, D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, 16}, false, true},
    {"indirect arguments", {20, D3D11_USAGE_DEFAULT, D3D11_BIND_UNORDERED_ACCESS, 0, D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS, 0}, false, true},
    {"zero size", {0, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0}, false, false},
    {"constant buffer not a multiple of 16", {20, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0}, false, false},
    {"constant buffer with another bind", {64, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER | D3D11_BIND_VERTEX_BUFFER, 0, 0, 0}, false, false},
    {"staging with a bind flag", {64, D3D11_USAGE_STAGING, D3D11_BIND_VERTEX_BUFFER, D3D11_CPU_ACCESS_READ, 0, 0}, false, false},
    {"dynamic with read access", {64, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER, D3D11_CPU_ACCESS_READ, 0, 0}, false, false},
    {"dynamic unordered access", {64, D3D11_USAGE_DYNAMIC, D3D11_BIND_UNORDERED_ACCESS, D3D11_CPU_ACCESS_WRITE, 0, 0}, false, false},
    {"default with CPU access", {64, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0}, false, false},
    {"immutable without data", {64, D3D11_USAGE_IMMUTABLE, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0}, false, false},
    {"structured without stride", {64, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0, D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, 0}, false, false},
    {"structured size not a multiple of stride", {60, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0, D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, 16}, false, false},
    {"depth-stencil bind", {64, D3D11_USAGE_DEFAULT, D3D11_BIND_DEPTH_STENCIL, 0, 0, 0}, false, false},
    {"unknown usage", {64, static_cast<D3D11_USAGE>(7), D3D11_BIND_VERTEX_BUFFER, 0, 0, 0}, false, false},
    {"texture-only misc flag", {64, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0, D3D11_RESOURCE_MISC_TEXTURECUBE, 0}, false, false},
};

TEST_F(Creation, Buffers) {
    // Creation reads as many bytes as the description's width, so a row with withData set must not
    // ask for more than these 64.
    const BYTE data[64] = {};
    for (const BufferCase& c : kBufferCases) {
        // A fresh pointer for each row, so that an object from the row before can't satisfy or
        // spoil the check after the call.
        Com<ID3D11Buffer> b;
        const D3D11_SUBRESOURCE_DATA init{data, 0, 0};
        expectCreation(c.name, c.valid, "CreateBuffer",
                       [&] { return device->CreateBuffer(&c.desc, c.withData ? &init : nullptr, b.put()); });
        // Ties the output to the verdict: an accepted call must fill the pointer, a refused one
        // must leave it empty.
        EXPECT_EQ(bool(b), c.valid) << c.name;
    }
}

// One row of the 2D texture table. desc goes by position: width, height, mip levels, array size,
// format, {sample count, quality}, usage, bind flags, CPU access, misc flags.
struct TextureCase {
    const char* name;
    D3D11_TEXTURE2D_DESC desc;
    bool valid;
};

// Short forms of the bind flags, as plain UINT so that they combine with | and fit the BindFlags
// field without a cast.
constexpr UINT kRT = D3D11_BIND_RENDER_TARGET;
constexpr UINT kSR = D3D11_BIND_SHADER_RESOURCE;
constexpr UINT kDS = D3D11_BIND_DEPTH_STENCIL;

// A mip count of 0 asks for the full chain. The limits are probed just past their edge: 16385 is
// one above the D3D11 maximum of 16384, and 8 levels is one more than a 64x32 texture has (64, 32,
// 16, 8, 4, 2, 1 makes 7). A width of 6 is no whole number of 4x4 blocks, and a cube needs its
// faces in sixes, so 5 slices are refused.
const TextureCase kTextureCases[] = {
    {"colour target", {64, 32, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, kRT | kSR, 0, 0}, true},
    {"full mip chain", {64, 32, 0, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, kSR, 0, 0}, true},
    {"typeless depth", {64, 32, 1, 1, DXGI_FORMAT_R24G8_TYPELESS, {1, 0}, D3D11_USAGE_DEFAULT, kDS | kSR, 0, 0}, true},
    {"multisampled target", {64, 32, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {4, 0}, D3D11_USAGE_DEFAULT, kRT, 0, 0}, true},
    {"cube", {16, 16, 1, 6, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, kSR, 0, D3D11_RESOURCE_MISC_TEXTURECUBE}, true},
    {"block-compressed", {16, 16, 1, 1, DXGI_FORMAT_BC3_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, kSR, 0, 0}, true},
    {"mip generation", {16, 16, 0, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, kRT | kSR, 0, D3D11_RESOURCE_MISC_GENERATE_MIPS}, true},
    {"zero width", {0, 32, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, kSR, 0, 0}, false},
    {"above the size limit", {16385, 32, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, kSR, 0, 0}, false},
    {"render target on staging", {64, 32, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_STAGING, kRT, D3D11_CPU_ACCESS_READ, 0}, false},
    {"render target on a block format", {64, 32, 1, 1, DXGI_FORMAT_BC1_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, kRT, 0, 0}, false},
    {"block format size not a multiple of 4", {6, 8, 1, 1, DXGI_FORMAT_BC1_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, kSR, 0, 0}, false},
    {"depth bind on a colour format", {64, 32, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, kDS, 0, 0}, false},
    {"more levels than the chain", {64, 32, 8, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, kSR, 0, 0}, false},
    {"cube with five faces", {16, 16, 1, 5, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, kSR, 0, D3D11_RESOURCE_MISC_TEXTURECUBE}, false},
    {"multisampled with mips", {64, 32, 2, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {4, 0}, D3D11_USAGE_DEFAULT, kRT, 0, 0}, false},
    {"unsupported sample count", {64, 32, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {3, 0}, D3D11_USAGE_DEFAULT, kRT, 0, 0}, false},
    {"mip generation without target bind", {16, 16, 0, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, kSR, 0, D3D11_RESOURCE_MISC_GENERATE_MIPS}, false},
    {"dynamic with mips", {16, 16, 2, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DYNAMIC, kSR, D3D11_CPU_ACCESS_WRITE, 0}, false},
    {"unknown format", {16, 16, 1, 1, DXGI_FORMAT_UNKNOWN, {1, 0}, D3D11_USAGE_DEFAULT, kSR, 0, 0}, false},
};

TEST_F(Creation, Textures2D) {
    for (const TextureCase& c : kTextureCases) {
        Com<ID3D11Texture2D> t;
        expectCreation(c.name, c.valid, "CreateTexture2D", [&] { return device->CreateTexture2D(&c.desc, nullptr, t.put()); });
        // A refused row has no texture to ask for its description.
        if (!c.valid) continue;
        D3D11_TEXTURE2D_DESC back;
        t->GetDesc(&back);
        UINT fullChain = 1;
        // Counts the levels by halving the larger side down to 1, with the count starting at 1 for
        // the last level. For 64x32 the loop sees 64, 32, 16, 8, 4 and 2, so it adds 6 and gives
        // 7; for 16x16 it gives 5.
        for (UINT size = std::max(c.desc.Width, c.desc.Height); size > 1; size >>= 1) ++fullChain;
        // The texture must report the resolved number of levels, never the 0 of the request; any
        // other count comes back as asked.
        EXPECT_EQ(back.MipLevels, c.desc.MipLevels ? c.desc.MipLevels : fullChain) << c.name;
    }
}

// Covers the 1D and 3D calls with single descriptions. The refused volumes are copies of the
// accepted one, so that the changed fields are what gets them refused.
TEST_F(Creation, OtherTextureKinds) {
    // Mip count 0 again asks for the full chain, here for an array of four 1D textures.
    const D3D11_TEXTURE1D_DESC line{256, 0, 4, DXGI_FORMAT_R32_FLOAT, D3D11_USAGE_DEFAULT, kSR, 0, 0};
    Com<ID3D11Texture1D> t1;
    expectCreation("1D array", true, "CreateTexture1D", [&] { return device->CreateTexture1D(&line, nullptr, t1.put()); });
    const D3D11_TEXTURE3D_DESC volume{16, 16, 16, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_USAGE_DEFAULT, kSR, 0, 0};
    Com<ID3D11Texture3D> t3;
    expectCreation("volume", true, "CreateTexture3D", [&] { return device->CreateTexture3D(&volume, nullptr, t3.put()); });
    D3D11_TEXTURE3D_DESC tooDeep = volume;
    // D3D11 limits each side of a volume to 2048, below the 16384 for 2D textures, so 4096 is too
    // deep although a 2D texture could be that wide.
    tooDeep.Depth = 4096;
    expectCreation("volume too deep", false, "CreateTexture3D", [&] { return device->CreateTexture3D(&tooDeep, nullptr, t3.put()); });
    // Copied from volume and not from tooDeep, so the depth of 16 is valid again. R32_TYPELESS
    // belongs to a family that can hold depth, which leaves the texture kind as the reason for
    // refusal.
    D3D11_TEXTURE3D_DESC depthVolume = volume;
    depthVolume.Format = DXGI_FORMAT_R32_TYPELESS;
    depthVolume.BindFlags = kDS;
    expectCreation("depth volume", false, "CreateTexture3D", [&] { return device->CreateTexture3D(&depthVolume, nullptr, t3.put()); });
}

TEST_F(Creation, ValidDescriptionWithoutOutputAnswersFalse) {
    const D3D11_BUFFER_DESC d{64, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    // A null output asks for validation alone: S_FALSE means the description would have worked.
    // The object count after it shows that nothing was made and kept.
    EXPECT_EQ(device->CreateBuffer(&d, nullptr, nullptr), S_FALSE);
    EXPECT_EQ(inspect->LiveObjectCount(), 2u);  // the host's back buffer and its view
}

enum class ViewKind { SRV, RTV, DSV, UAV };

// One row of the view table. The rows share a single struct for all four kinds, and the switch in
// the test copies the fields into the matching description.
struct ViewCase {
    const char* name;
    ViewKind kind;
    DXGI_FORMAT format;
    // Stored as a plain number because the enumerations differ: a 2D texture is 4 as a shader
    // resource dimension but 3 as a depth-stencil one. It must be cast according to kind.
    UINT dimension;  // of the kind's enumeration
    // Read only for SRV rows; the other kinds ignore them and look at mip 0.
    UINT firstMip, mips;
    bool valid;
};

// The verdicts hold only for the texture the test makes: typeless 24-bit depth with 8-bit stencil,
// bound for depth and shader reading, with a single mip. That is why starting at mip 1 is past the
// last, and why render target and unordered access views are refused. A change to that texture
// means going through these rows again.
const ViewCase kViewCases[] = {
    {"readable depth", ViewKind::SRV, DXGI_FORMAT_R24_UNORM_X8_TYPELESS, D3D11_SRV_DIMENSION_TEXTURE2D, 0, 1, true},
    {"depth target", ViewKind::DSV, DXGI_FORMAT_D24_UNORM_S8_UINT, D3D11_DSV_DIMENSION_TEXTURE2D, 0, 0, true},
    {"stencil plane", ViewKind::SRV, DXGI_FORMAT_X24_TYPELESS_G8_UINT, D3D11_SRV_DIMENSION_TEXTURE2D, 0, 1, true},
    {"format outside the family", ViewKind::SRV, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_SRV_DIMENSION_TEXTURE2D, 0, 1, false},
    {"depth format read as shader resource", ViewKind::SRV, DXGI_FORMAT_D24_UNORM_S8_UINT, D3D11_SRV_DIMENSION_TEXTURE2D, 0, 1, false},
    {"typeless view format", ViewKind::SRV, DXGI_FORMAT_R24G8_TYPELESS, D3D11_SRV_DIMENSION_TEXTURE2D, 0, 1, false},
    {"3D dimension on a 2D texture", ViewKind::SRV, DXGI_FORMAT_R24_UNORM_X8_TYPELESS, D3D11_SRV_DIMENSION_TEXTURE3D, 0, 1, false},
    {"cube dimension on a plain texture", ViewKind::SRV, DXGI_FORMAT_R24_UNORM_X8_TYPELESS, D3D11_SRV_DIMENSION_TEXTURECUBE, 0, 1, false},
    {"multisampled dimension", ViewKind::SRV, DXGI_FORMAT_R24_UNORM_X8_TYPELESS, D3D11_SRV_DIMENSION_TEXTURE2DMS, 0, 1, false},
    {"mip past the last", ViewKind::SRV, DXGI_FORMAT_R24_UNORM_X8_TYPELESS, D3D11_SRV_DIMENSION_TEXTURE2D, 1, 1, false},
    {"colour format as depth target", ViewKind::DSV, DXGI_FORMAT_R24_UNORM_X8_TYPELESS, D3D11_DSV_DIMENSION_TEXTURE2D, 0, 0, false},
    {"render target without the bind", ViewKind::RTV, DXGI_FORMAT_R24_UNORM_X8_TYPELESS, D3D11_RTV_DIMENSION_TEXTURE2D, 0, 0, false},
    {"unordered access without the bind", ViewKind::UAV, DXGI_FORMAT_R24_UNORM_X8_TYPELESS, D3D11_UAV_DIMENSION_TEXTURE2D, 0, 0, false},
};

TEST_F(Creation, ViewsOfATypelessDepthTexture) {
    // A typeless format lets one texture be viewed in several ways: D24_UNORM_S8_UINT for depth
    // testing, R24_UNORM_X8_TYPELESS to read depth and X24_TYPELESS_G8_UINT to read stencil.
    const D3D11_TEXTURE2D_DESC d = texture2D(64, 32, DXGI_FORMAT_R24G8_TYPELESS, kDS | kSR);
    Com<ID3D11Texture2D> depth;
    // Fatal, since each row below makes a view of this texture.
    ASSERT_EQ(device->CreateTexture2D(&d, nullptr, depth.put()), S_OK);
    for (const ViewCase& c : kViewCases) {
        switch (c.kind) {
        case ViewKind::SRV: {
            D3D11_SHADER_RESOURCE_VIEW_DESC v{};
            v.Format = c.format;
            v.ViewDimension = static_cast<D3D11_SRV_DIMENSION>(c.dimension);
            // Written through the 2D member whatever the dimension. The description holds a union,
            // and its 3D and cube members begin with the same two fields, so those rows get the
            // same mip range.
            v.Texture2D = {c.firstMip, c.mips};
            Com<ID3D11ShaderResourceView> view;
            expectCreation(c.name, c.valid, "CreateShaderResourceView", [&] { return device->CreateShaderResourceView(depth.get(), &v, view.put()); });
            break;
        }
        case ViewKind::DSV: {
            // The zeroed description leaves the mip at 0 and the flags at 0, which asks for a
            // writable view; the read-only flags have their own test.
            D3D11_DEPTH_STENCIL_VIEW_DESC v{};
            v.Format = c.format;
            v.ViewDimension = static_cast<D3D11_DSV_DIMENSION>(c.dimension);
            Com<ID3D11DepthStencilView> view;
            expectCreation(c.name, c.valid, "CreateDepthStencilView", [&] { return device->CreateDepthStencilView(depth.get(), &v, view.put()); });
            break;
        }
        case ViewKind::RTV: {
            D3D11_RENDER_TARGET_VIEW_DESC v{};
            v.Format = c.format;
            v.ViewDimension = static_cast<D3D11_RTV_DIMENSION>(c.dimension);
            Com<ID3D11RenderTargetView> view;
            expectCreation(c.name, c.valid, "CreateRenderTargetView", [&] { return device->CreateRenderTargetView(depth.get(), &v, view.put()); });
            break;
        }
        case ViewKind::UAV: {
            D3D11_UNORDERED_ACCESS_VIEW_DESC v{};
            v.Format = c.format;
            v.ViewDimension = static_cast<D3D11_UAV_DIMENSION>(c.dimension);
            Com<ID3D11UnorderedAccessView> view;
            expectCreation(c.name, c.valid, "CreateUnorderedAccessView", [&] { return device->CreateUnorderedAccessView(depth.get(), &v, view.put()); });
            break;
        }
        }
    }
}

// Makes each family's texture once and then both views on it, so the writable and the read-only
// view are judged on the same kind of resource. These creations must all succeed, so it checks the
// result directly.
TEST_F(Creation, ReadOnlyDepthViewsOfBothDepthFamilies) {
    // What a back end makes for each renderable depth texture: a writable and a read-only view.
    for (auto [resource, view] : {std::pair{DXGI_FORMAT_R24G8_TYPELESS, DXGI_FORMAT_D24_UNORM_S8_UINT},
                                  std::pair{DXGI_FORMAT_R16_TYPELESS, DXGI_FORMAT_D16_UNORM}}) {
        const D3D11_TEXTURE2D_DESC d = texture2D(16, 16, resource, kDS | kSR);
        Com<ID3D11Texture2D> depth;
        ASSERT_EQ(device->CreateTexture2D(&d, nullptr, depth.put()), S_OK);
        // The list needs one element type, hence the UINT around the combined flags to match 0u.
        // Both flags go to the D16 view too, although that format has no stencil, and success is
        // expected there as well.
        for (UINT flags : {0u, UINT{D3D11_DSV_READ_ONLY_DEPTH | D3D11_DSV_READ_ONLY_STENCIL}}) {
            D3D11_DEPTH_STENCIL_VIEW_DESC v{};
            v.Format = view;
            v.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2D;
            v.Flags = flags;
            Com<ID3D11DepthStencilView> dsv;
            EXPECT_EQ(device->CreateDepthStencilView(depth.get(), &v, dsv.put()), S_OK) << view << " flags " << flags;
        }
    }
}

TEST_F(Creation, BufferViews) {
    // 64 bytes with a stride of 16 make 4 elements, the count that the structured cases are
    // measured against.
    Com<ID3D11Buffer> structured = buffer(64, kSR | D3D11_BIND_UNORDERED_ACCESS, D3D11_USAGE_DEFAULT, 0, nullptr,
                                          D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, 16);
    Com<ID3D11Buffer> typed = buffer(64, kSR);
    // The buffer pointers here are borrowed: structured and typed own the buffers and must outlive
    // the loop. A structured buffer takes its element size from the stride, so its view format has
    // to be UNKNOWN; a typed view needs a real format for the same purpose. Four elements of 16
    // bytes fill the typed buffer exactly, while 4 elements starting at 1 would need a fifth in
    // the structured one.
    struct Case {
        const char* name;
        ID3D11Buffer* buffer;
        DXGI_FORMAT format;
        UINT first, count;
        bool valid;
    } cases[] = {
        {"structured, all elements", structured.get(), DXGI_FORMAT_UNKNOWN, 0, 4, true},
        {"structured with a format", structured.get(), DXGI_FORMAT_R32_FLOAT, 0, 4, false},
        {"structured past the end", structured.get(), DXGI_FORMAT_UNKNOWN, 1, 4, false},
        {"typed", typed.get(), DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 4, true},
        {"typed without a format", typed.get(), DXGI_FORMAT_UNKNOWN, 0, 4, false},
        {"no elements", typed.get(), DXGI_FORMAT_R32_FLOAT, 0, 0, false},
    };
    for (const Case& c : cases) {
        D3D11_SHADER_RESOURCE_VIEW_DESC v{};
        v.Format = c.format;
        v.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
        v.Buffer.FirstElement = c.first;
        v.Buffer.NumElements = c.count;
        Com<ID3D11ShaderResourceView> view;
        expectCreation(c.name, c.valid, "CreateShaderResourceView", [&] { return device->CreateShaderResourceView(c.buffer, &v, view.put()); });
    }
    Com<ID3D11ShaderResourceView> whole;
    // Without a description the view covers the whole resource, and a structured buffer needs no
    // format for that.
    EXPECT_EQ(device->CreateShaderResourceView(structured.get(), nullptr, whole.put()), S_OK);
    Com<ID3D11Resource> seen;
    whole->GetResource(seen.put());
    // The two pointers have different interface types, so they are compared as plain addresses:
    // the view must hand back the very buffer it was made from.
    EXPECT_EQ(static_cast<void*>(seen.get()), static_cast<void*>(structured.get()));
}

// Equal state descriptions share one object for as long as somebody holds it. The order matters:
// sharing is checked first, then a differing description, then what happens after the last
// release.
TEST_F(Creation, IdenticalStateDescriptionsGiveTheSameObject) {
    // Targets 1 to 7 stay zeroed, which is no valid blend factor. With IndependentBlendEnable at
    // FALSE only target 0 counts, so the description still passes.
    D3D11_BLEND_DESC blend{};
    blend.RenderTarget[0] = {TRUE, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_OP_ADD,
                             D3D11_BLEND_ONE, D3D11_BLEND_ZERO, D3D11_BLEND_OP_ADD, D3D11_COLOR_WRITE_ENABLE_ALL};
    Com<ID3D11BlendState> a, b, c;
    ASSERT_EQ(device->CreateBlendState(&blend, a.put()), S_OK);
    ASSERT_EQ(device->CreateBlendState(&blend, b.put()), S_OK);
    EXPECT_EQ(a.get(), b.get());
    // One object held by a and b: the second creation added a reference and made nothing new.
    EXPECT_EQ(refCount(a.get()), 2u);
    blend.RenderTarget[0].RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_RED;
    ASSERT_EQ(device->CreateBlendState(&blend, c.put()), S_OK);
    // A single differing field, the write mask, is enough to get another object, and reading it
    // back shows that it carries its own values and not those of a.
    EXPECT_NE(a.get(), c.get());
    D3D11_BLEND_DESC back;
    c->GetDesc(&back);
    EXPECT_EQ(back.RenderTarget[0].RenderTargetWriteMask, D3D11_COLOR_WRITE_ENABLE_RED);

    // Once the last reference goes, the description makes a new object.
    a.reset();
    b.reset();
    // Counted only after a and b have let go, while c still lives. If the old object had been
    // kept, the next creation would find it and the count would stay the same; one more proves
    // that it was made anew.
    const UINT liveBefore = inspect->LiveObjectCount();
    blend.RenderTarget[0].RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    ASSERT_EQ(device->CreateBlendState(&blend, a.put()), S_OK);
    EXPECT_EQ(inspect->LiveObjectCount(), liveBefore + 1);

    // The same sharing is expected of sampler states.
    const D3D11_SAMPLER_DESC sampler{D3D11_FILTER_MIN_MAG_MIP_LINEAR, D3D11_TEXTURE_ADDRESS_WRAP, D3D11_TEXTURE_ADDRESS_WRAP,
                                     D3D11_TEXTURE_ADDRESS_CLAMP, 0.0f, 1, D3D11_COMPARISON_NEVER, {0, 0, 0, 0}, 0.0f, D3D11_FLOAT32_MAX};
    Com<ID3D11SamplerState> s1, s2;
    ASSERT_EQ(device->CreateSamplerState(&sampler, s1.put()), S_OK);
    ASSERT_EQ(device->CreateSamplerState(&sampler, s2.put()), S_OK);
    EXPECT_EQ(s1.get(), s2.get());
}

// Each description is broken in one place, and the blend and sampler ones are then repaired step
// by step, so that each later verdict depends on one field.
TEST_F(Creation, InvalidStateDescriptions) {
    D3D11_BLEND_DESC blend{};
    // Blend operations run from 1 to 5, so 9 is none of them.
    blend.RenderTarget[0] = {TRUE, D3D11_BLEND_ONE, D3D11_BLEND_ONE, static_cast<D3D11_BLEND_OP>(9), D3D11_BLEND_ONE,
                             D3D11_BLEND_ONE, D3D11_BLEND_OP_ADD, 15};
    Com<ID3D11BlendState> b;
    expectCreation("unknown blend operation", false, "CreateBlendState", [&] { return device->CreateBlendState(&blend, b.put()); });
    // The operation has to be valid again, or it would hide whether the alpha factor is checked.
    // Colour factors such as SRC_COLOR are not allowed for the alpha channel.
    blend.RenderTarget[0].BlendOp = D3D11_BLEND_OP_ADD;
    blend.RenderTarget[0].SrcBlendAlpha = D3D11_BLEND_SRC_COLOR;
    expectCreation("colour factor for alpha", false, "CreateBlendState", [&] { return device->CreateBlendState(&blend, b.put()); });

    D3D11_SAMPLER_DESC sampler{D3D11_FILTER_ANISOTROPIC, D3D11_TEXTURE_ADDRESS_WRAP, D3D11_TEXTURE_ADDRESS_WRAP,
                               D3D11_TEXTURE_ADDRESS_WRAP, 0.0f, 0, D3D11_COMPARISON_NEVER, {}, 0.0f, 1.0f};
    Com<ID3D11SamplerState> s;
    expectCreation("anisotropy 0", false, "CreateSamplerState", [&] { return device->CreateSamplerState(&sampler, s.put()); });
    // Anisotropic filtering takes 1 to 16 samples. The upper end passing with all else unchanged
    // shows that the 0 alone caused the refusal above.
    sampler.MaxAnisotropy = 16;
    expectCreation("anisotropy 16", true, "CreateSamplerState", [&] { return device->CreateSamplerState(&sampler, s.put()); });

    // The cull modes start at 1, so a field left at zero is an invalid value and not "no culling".
    D3D11_RASTERIZER_DESC raster{D3D11_FILL_SOLID, static_cast<D3D11_CULL_MODE>(0), FALSE, 0, 0, 0, TRUE, FALSE, FALSE, FALSE};
    Com<ID3D11RasterizerState> r;
    expectCreation("cull mode 0", false, "CreateRasterizerState", [&] { return device->CreateRasterizerState(&raster, r.put()); });

    // Comparison functions start at 1 as well. Depth testing is on, so the function matters; the
    // stencil test is off, with its operations left zeroed.
    D3D11_DEPTH_STENCIL_DESC depth{TRUE, D3D11_DEPTH_WRITE_MASK_ALL, static_cast<D3D11_COMPARISON_FUNC>(0), FALSE, 0xff, 0xff, {}, {}};
    Com<ID3D11DepthStencilState> d;
    expectCreation("depth function 0", false, "CreateDepthStencilState", [&] { return device->CreateDepthStencilState(&depth, d.put()); });
}

// Compiles one valid shader for each of three stages and reuses the code for the refused cases:
// cut short, or handed to the wrong stage.
TEST_F(Creation, ShadersAndInputLayouts) {
    // A vertex shader that reads only a system value, so that any layout fits its signature.
    const std::vector<BYTE> code =
        compileShader("float4 vertex_main(uint id : SV_VertexID) : SV_Position { return float4(float(id), 0.0, 0.0, 1.0); }", "vertex_main", "vs_5_0");
    const std::vector<BYTE> gsCode = compileShader(
        "struct V { float4 p : SV_Position; };\n[maxvertexcount(3)] void geometry_main(triangle V v[3], inout TriangleStream<V> s) { s.Append(v[0]); }",
        "geometry_main", "gs_5_0");
    const std::vector<BYTE> psCode = compileShader(kPixelShader, "fragment_main", "ps_5_0");
    const BYTE garbage[] = {1, 2, 3, 4};
    Com<ID3D11VertexShader> vs;
    Com<ID3D11PixelShader> ps;
    expectCreation("vertex shader", true, "CreateVertexShader", [&] { return device->CreateVertexShader(code.data(), code.size(), nullptr, vs.put()); });
    expectCreation("no byte code", false, "CreateVertexShader", [&] { return device->CreateVertexShader(nullptr, 0, nullptr, vs.put()); });
    expectCreation("not compiled code", false, "CreateVertexShader", [&] { return device->CreateVertexShader(garbage, sizeof garbage, nullptr, vs.put()); });
    // The beginning of the code is intact and the same code passed in full above, so the missing
    // last four bytes must be noticed.
    expectCreation("cut-off code", false, "CreateVertexShader", [&] { return device->CreateVertexShader(code.data(), code.size() - 4, nullptr, vs.put()); });
    // Well-formed code for another stage: it isn't enough that the code can be read, its stage
    // must match the call.
    expectCreation("pixel code as a vertex shader", false, "CreateVertexShader", [&] { return device->CreateVertexShader(psCode.data(), psCode.size(), nullptr, vs.put()); });
    expectCreation("vertex code as a pixel shader", false, "CreatePixelShader", [&] { return device->CreatePixelShader(code.data(), code.size(), nullptr, ps.put()); });
    expectCreation("pixel shader", true, "CreatePixelShader", [&] { return device->CreatePixelShader(psCode.data(), psCode.size(), nullptr, ps.put()); });

    // An entry goes by position: stream, semantic, semantic index, first component, component
    // count, output slot. The first call passes only one entry; the second passes both and so
    // includes the one with 5 components, where a register has 4.
    const D3D11_SO_DECLARATION_ENTRY entries[] = {{0, "SV_Position", 0, 0, 4, 0}, {0, "TEXCOORD", 0, 0, 5, 0}};
    // The four floats of SV_Position take 4 x 4 = 16 bytes for each vertex.
    const UINT stride = 16;
    Com<ID3D11GeometryShader> gs;
    expectCreation("stream output", true, "CreateGeometryShaderWithStreamOutput", [&] {
        return device->CreateGeometryShaderWithStreamOutput(gsCode.data(), gsCode.size(), entries, 1, &stride, 1, D3D11_SO_NO_RASTERIZED_STREAM, nullptr, gs.put());
    });
    expectCreation("five components", false, "CreateGeometryShaderWithStreamOutput", [&] {
        return device->CreateGeometryShaderWithStreamOutput(gsCode.data(), gsCode.size(), entries, 2, &stride, 1, 0, nullptr, gs.put());
    });
    expectCreation("vertex code as a geometry shader", false, "CreateGeometryShader", [&] { return device->CreateGeometryShader(code.data(), code.size(), nullptr, gs.put()); });

    // Each element is a layout of its own. Input slots run from 0 to 31, so 32 is one too many;
    // the step rate must be 0 for per-vertex data; and a 4-byte format can't start at offset 2.
    struct Case {
        const char* name;
        D3D11_INPUT_ELEMENT_DESC element;
        bool valid;
    } cases[] = {
        {"position", {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0}, true},
        {"instance data", {"TEXCOORD", 1, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, 0, D3D11_INPUT_PER_INSTANCE_DATA, 1}, true},
        {"no semantic", {nullptr, 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0}, false},
        {"slot 32", {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 32, 0, D3D11_INPUT_PER_VERTEX_DATA, 0}, false},
        {"per-vertex step rate", {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 1}, false},
        {"block format", {"POSITION", 0, DXGI_FORMAT_BC1_UNORM, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0}, false},
        {"misaligned offset", {"POSITION", 0, DXGI_FORMAT_R32_FLOAT, 0, 2, D3D11_INPUT_PER_VERTEX_DATA, 0}, false},
    };
    for (const Case& c : cases) {
        Com<ID3D11InputLayout> layout;
        expectCreation(c.name, c.valid, "CreateInputLayout", [&] { return device->CreateInputLayout(&c.element, 1, code.data(), code.size(), layout.put()); });
    }
}

// Checks a layout against what the vertex shader reads: each semantic it reads must be provided,
// by name and index, while extra elements do no harm.
TEST_F(Creation, InputLayoutsMatchTheVertexSignature) {
    // Both vertex inputs go into the result, so both count as read. TEXCOORD1 splits into the name
    // TEXCOORD and index 1, and in_position has index 0. SV_VertexID is generated by the pipeline
    // and needs no element.
    const std::vector<BYTE> code = compileShader(
        "float4 vertex_main(float3 in_position : in_position, float2 uv : TEXCOORD1, uint id : SV_VertexID) : SV_Position"
        " { return float4(in_position + float3(uv, float(id)), 1.0); }",
        "vertex_main", "vs_5_0");
    // The appended elements follow each other: the position takes bytes 0 to 11, the texture
    // coordinate starts at 12 and the colour at 20. The shader doesn't read COLOR, which makes it
    // the extra element.
    const D3D11_INPUT_ELEMENT_DESC full[] = {
        {"in_position", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 1, DXGI_FORMAT_R32G32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, D3D11_APPEND_ALIGNED_ELEMENT, D3D11_INPUT_PER_VERTEX_DATA, 0},
    };
    // The second element sits at the same offset 12 with the same format as in full, so only the
    // semantic index, 0 in place of 1, differs.
    const D3D11_INPUT_ELEMENT_DESC wrongIndex[] = {full[0], {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0}};
    const BYTE garbage[] = {1, 2, 3, 4};
    Com<ID3D11InputLayout> layout;
    expectCreation("all read semantics, and one more", true, "CreateInputLayout", [&] { return device->CreateInputLayout(full, 3, code.data(), code.size(), layout.put()); });
    expectCreation("semantic index differs", false, "CreateInputLayout", [&] { return device->CreateInputLayout(wrongIndex, 2, code.data(), code.size(), layout.put()); });
    expectCreation("not compiled code", false, "CreateInputLayout", [&] { return device->CreateInputLayout(full, 3, garbage, sizeof garbage, layout.put()); });
    const size_t before = log->lines.size();
    // Starting at full + 1 leaves out in_position. This call doesn't go through the helper because
    // the message itself is checked: it must name the missing semantic together with its index.
    EXPECT_EQ(device->CreateInputLayout(full + 1, 2, code.data(), code.size(), layout.put()), E_INVALIDARG);
    ASSERT_EQ(log->lines.size(), before + 1);
    EXPECT_NE(log->lines.back().find("reads in_position0, which the layout does not provide"), std::string::npos) << log->lines.back();
    // The first creation above put an object here, so this also shows that the old layout doesn't
    // linger after refused calls.
    EXPECT_FALSE(layout);
}

// CreatePredicate accepts only predicate kinds, so the event description that CreateQuery takes is
// refused there. Pipeline statistics are a defined D3D11 query type, but this device is expected
// to refuse them.
TEST_F(Creation, QueriesAndPredicates) {
    const D3D11_QUERY_DESC event{D3D11_QUERY_EVENT, 0}, predicate{D3D11_QUERY_OCCLUSION_PREDICATE, 0},
        statistics{D3D11_QUERY_PIPELINE_STATISTICS, 0};
    Com<ID3D11Query> q;
    Com<ID3D11Predicate> p;
    expectCreation("event", true, "CreateQuery", [&] { return device->CreateQuery(&event, q.put()); });
    // An event's answer is a single BOOL, done or not yet.
    EXPECT_EQ(q->GetDataSize(), sizeof(BOOL));
    expectCreation("predicate", true, "CreatePredicate", [&] { return device->CreatePredicate(&predicate, p.put()); });
    expectCreation("event as predicate", false, "CreatePredicate", [&] { return device->CreatePredicate(&event, p.put()); });
    expectCreation("statistics", false, "CreateQuery", [&] { return device->CreateQuery(&statistics, q.put()); });
}

TEST_F(Creation, MultisampleQualityLevels) {
    struct Case {
        DXGI_FORMAT format;
        UINT samples, levels;
    } cases[] = {
        {DXGI_FORMAT_R8G8B8A8_UNORM, 1, 1}, {DXGI_FORMAT_R8G8B8A8_UNORM, 4, 1}, {DXGI_FORMAT_D24_UNORM_S8_UINT, 8, 1},
        {DXGI_FORMAT_R8G8B8A8_UNORM, 3, 0}, {DXGI_FORMAT_R8G8B8A8_UNORM, 16, 0}, {DXGI_FORMAT_BC1_UNORM, 4, 0},
    };
    for (const Case& c : cases) {
        // A start value that no row expects, so the call has to write the result even when the
        // answer is 0.
        UINT levels = 99;
        // An unsupported combination is no error: 3 samples also give S_OK, and only a level count
        // of 0 says that it can't be used.
        EXPECT_EQ(device->CheckMultisampleQualityLevels(c.format, c.samples, &levels), S_OK);
        EXPECT_EQ(levels, c.levels) << c.format << " x" << c.samples;
    }
}

TEST_F(Creation, FeatureLevelDefaultsTo11_0) { EXPECT_EQ(device->GetFeatureLevel(), D3D_FEATURE_LEVEL_11_0); }

// Feeds changed settings into the fixture's set-up. It derives from RefDevice directly, as its
// test has no use for expectCreation.
class FeatureLevel10_1 : public RefDevice {
protected:
    d3dref::HostDesc desc() const override {
        // Starts from the fixture's own description, so that fields not set here keep their
        // values; the test relies on that for the 64x32 back buffer.
        d3dref::HostDesc d = RefDevice::desc();
        d.featureLevel = D3D_FEATURE_LEVEL_10_1;
        d.backBufferFormat = DXGI_FORMAT_B8G8R8A8_UNORM;
        d.adapter.DedicatedVideoMemory = 123456;
        // The description array holds 128 characters. wcsncpy copies the 12 of the name and fills
        // up to 127 with zeros, so nothing of a longer earlier name is left.
        std::wcsncpy(d.adapter.Description, L"Test adapter", 127);
        return d;
    }
};

TEST_F(FeatureLevel10_1, SettingsReachTheDeviceAndTheAdapter) {
    EXPECT_EQ(device->GetFeatureLevel(), D3D_FEATURE_LEVEL_10_1);
    D3D11_TEXTURE2D_DESC back;
    host->backBuffer()->GetDesc(&back);
    EXPECT_EQ(back.Format, DXGI_FORMAT_B8G8R8A8_UNORM);
    // The size isn't set in desc() above; it comes from the base fixture and changes along with
    // it.
    EXPECT_EQ(back.Width, 64u);
    EXPECT_EQ(back.Height, 32u);

    // The path a back end takes to list adapters: DXGI device, its adapter, the adapter's factory.
    Com<IDXGIDevice1> dxgiDevice;
    ASSERT_EQ(device->QueryInterface(IID_IDXGIDevice1, reinterpret_cast<void**>(dxgiDevice.put())), S_OK);
    Com<IDXGIAdapter> adapter;
    ASSERT_EQ(dxgiDevice->GetAdapter(adapter.put()), S_OK);
    Com<IDXGIFactory2> factory;
    ASSERT_EQ(adapter->GetParent(IID_IDXGIFactory2, reinterpret_cast<void**>(factory.put())), S_OK);
    Com<IDXGIAdapter1> first, second;
    ASSERT_EQ(factory->EnumAdapters1(0, first.put()), S_OK);
    // There is exactly one adapter. DXGI_ERROR_NOT_FOUND at index 1 is what ends a caller's
    // enumeration loop.
    EXPECT_EQ(factory->EnumAdapters1(1, second.put()), DXGI_ERROR_NOT_FOUND);
    DXGI_ADAPTER_DESC1 d;
    ASSERT_EQ(first->GetDesc1(&d), S_OK);
    // Description is a character array, so it is turned into a string to compare the text and not
    // the addresses.
    EXPECT_EQ(std::wstring(d.Description), L"Test adapter");
    EXPECT_EQ(d.DedicatedVideoMemory, 123456u);
}

// Needs no fixture, since no host must come into being here. Each round changes one field of a
// default description, which has to be valid itself for the refusal to say anything about that
// field.
TEST(Host, RefusesBadDescriptions) {
    // Each lambda has its own type; the leading + turns them into plain function pointers, so that
    // the list has one element type.
    for (auto change : {+[](d3dref::HostDesc& d) { d.width = 0; }, +[](d3dref::HostDesc& d) { d.height = 16385; },
                        +[](d3dref::HostDesc& d) { d.backBufferFormat = DXGI_FORMAT_R16G16B16A16_FLOAT; },
                        +[](d3dref::HostDesc& d) { d.featureLevel = static_cast<D3D_FEATURE_LEVEL>(0x1234); }}) {
        d3dref::HostDesc d;
        change(d);
        // Starts as S_OK, so E_INVALIDARG can only have come from create.
        HRESULT hr = S_OK;
        EXPECT_FALSE(d3dref::Host::create(d, &hr));
        EXPECT_EQ(hr, E_INVALIDARG);
    }
}

} // namespace
