/*
 * Turns each rendered test frame into a small tile of a mosaic and decides when the window is
 * redrawn. A frame goes BindTarget, then the test's own drawing, then Render, which needs Init to
 * have succeeded. SyncFrame flips currentIndex_ in the middle of Render, so code before the flip
 * sees the frame just submitted at that index and code after it sees the older, finished one,
 * which is also the next target to be drawn into. Mosaic and window draws share one quad, one
 * input layout and the pushed state_, while mosaicCounter_ carries the mosaic's progress from
 * frame to frame.
 */
#include "dx11tests/offscreen_manager.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "dx11tests/buffer_pool.h"
#include "dx11tests/device_access.h"
#include "dx11tests/device_globals.h"
#include "dx11tests/shader.h"
#include "dx11tests/unexpected_error.h"

namespace {

constexpr char kCreateProgramSignature[] = "bool __cdecl OffscreenManager::createOffscrProg(void)";

// Position and texture coordinates of the corners; two triangles.
constexpr float kQuadVertices[16] = {-1, -1, 0, 0, 1, -1, 1, 0, 1, 1, 1, 1, -1, 1, 0, 1};
constexpr std::uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};
// Four floats per corner: position at byte 0, texture coordinates at byte 8, matching the two
// R32G32 elements of the input layout.
constexpr std::uint32_t kQuadStride = 16;

void UnbindPixelView() {
    ID3D11ShaderResourceView* none = nullptr;
    ORQ::GetD3DContext()->PSSetShaderResources(0, 1, &none);
}

void BindPixelView(ID3D11ShaderResourceView* view) { ORQ::GetD3DContext()->PSSetShaderResources(0, 1, &view); }

} // namespace

// The caller owns the returned object and must delete it.
OffscreenManager* OffscreenManager::Create(int testWidth, int testHeight) {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    return new OffscreenManager(testWidth, testHeight);
}

OffscreenManager::OffscreenManager(int testWidth, int testHeight) : testWidth_(testWidth), testHeight_(testHeight) {
    FillMosaicTable();
}

// The queries and the layout are raw COM references, so they are released by hand. The shader
// pointers are left alone because the shader cache owns them.
OffscreenManager::~OffscreenManager() {
    Reset();
    for (ID3D11Query*& query : queries_) {
        if (query) query->Release();
        query = nullptr;
    }
    if (inputLayout_) inputLayout_->Release();
}

// Ten columns by ten rows fill the 480 x 270 thumbnail exactly. Tile 37 is column 7, row 3, so its
// corner is at (336, 81).
void OffscreenManager::FillMosaicTable() {
    for (std::uint32_t i = 0; i < kMosaicTiles; ++i)
        mosaicTable_[i] = {static_cast<int>(i % 10) * kTileWidth, static_cast<int>(i / 10) * kTileHeight};
}

// Afterwards Render and BindTarget return early until Init makes targets again.
void OffscreenManager::Reset() {
    for (auto& target : targets_) target.reset();
    thumbnail_.reset();
    mosaicCounter_ = 0;
}

std::int32_t OffscreenManager::Init(int windowWidth, int windowHeight, const ORQ::TestDescriptor& descriptor) {
    presentIntervalMs_ = static_cast<std::uint32_t>(descriptor.presentIntervalMs);
    hybrid_ = descriptor.GetScreenMode() != ORQ::TestDescriptor::kOffScreen ? 1 : 0;
    // Only -1 selects the test size; 0 or another negative value is kept and rejected by the size
    // check below.
    targetWidth_ = descriptor.windowWidth == -1 ? testWidth_ : descriptor.windowWidth;
    targetHeight_ = descriptor.windowHeight == -1 ? testHeight_ : descriptor.windowHeight;
    state_.blend.RenderTarget[0].BlendEnable = FALSE;
    state_.depthStencil.DepthEnable = FALSE;
    // With culling off the quad is drawn whatever its winding, and with blending off each draw
    // replaces the pixels beneath it instead of adding to them.
    state_.rasterizer.CullMode = D3D11_CULL_NONE;
    if (targetWidth_ < 1 || targetHeight_ < 1) return kTargetSizeInvalid;

    ORQ::FBO::SetCurrent(nullptr);
    targetViewport_ = {0.0f, 0.0f, static_cast<float>(targetWidth_), static_cast<float>(targetHeight_), 0.0f, 1.0f};
    // A square window counts as landscape. Render and PresentThumbnail choose the rotated program
    // by the opposite test, width < height, and the two must stay in agreement or the picture is
    // turned inside an unturned rectangle.
    const bool landscape = windowWidth >= windowHeight;
    thumbnailPlacement_.width = landscape ? kThumbnailWidth : kThumbnailHeight;
    thumbnailPlacement_.height = landscape ? kThumbnailHeight : kThumbnailWidth;
    // Centres the mosaic, or pins it to 0 on an axis where the window is too small. A 1280 x 720
    // window gives (400, 225).
    thumbnailPlacement_.x = windowWidth > thumbnailPlacement_.width ? (windowWidth - thumbnailPlacement_.width) / 2 : 0;
    thumbnailPlacement_.y =
        windowHeight > thumbnailPlacement_.height ? (windowHeight - thumbnailPlacement_.height) / 2 : 0;

    if (!createOffscrProg()) return kProgramsMissing;
    previousTarget_ = ORQ::FBO::GetCurrent();
    programsRetireCount_ = ORQ::GetRetireCount();

    const auto colorMode = static_cast<ORQ::FBO_COLORMODE>(descriptor.colorBpp >= 24 ? 2 : 1);
    const auto depthMode = static_cast<ORQ::FBO_DEPTHMODE>(descriptor.depthBpp >= 24 ? 2 : 1);
    // The thumbnail only receives flat quads, so it needs neither depth nor multisampling.
    thumbnail_ = std::make_unique<ORQ::FBO>();
    thumbnail_->init(kThumbnailWidth, kThumbnailHeight, colorMode, ORQ::FBO_DEPTH_NONE, 1);
    sampleCount_ = descriptor.fsaa != 0 ? 4 : 1;
    for (auto& target : targets_) {
        target = std::make_unique<ORQ::FBO>();
        target->init(static_cast<unsigned>(targetWidth_), static_cast<unsigned>(targetHeight_), colorMode, depthMode,
                     sampleCount_);
    }

    // The whole frame fitted into the window, exactly in integers.
    const std::int64_t longSide = std::max(windowWidth, windowHeight);
    const std::int64_t shortSide = std::min(windowWidth, windowHeight);
    std::int64_t fittedLong = longSide;
    std::int64_t fittedShort = shortSide;
    // Compares the aspect ratios by cross-multiplying in 64 bits, which avoids rounding and
    // overflow. Target 1920 x 1080 in window 1280 x 1024: 1966080 > 1382400, so the long side
    // stays 1280, the short side becomes 720 and y is 152. Target 1024 x 768 in window 1920 x 1080
    // takes the other branch: 1440 x 1080 at x 240.
    if (std::int64_t{targetWidth_} * shortSide > longSide * targetHeight_) {
        fittedShort = longSide * targetHeight_ / targetWidth_;
    } else {
        fittedLong = std::int64_t{targetWidth_} * shortSide / targetHeight_;
    }
    // Long and short sides map back to width and height; in a portrait window the frame's width
    // runs along the window's height.
    windowFit_.width = static_cast<int>(landscape ? fittedLong : fittedShort);
    windowFit_.height = static_cast<int>(landscape ? fittedShort : fittedLong);
    windowFit_.x = (windowWidth - windowFit_.width) / 2;
    windowFit_.y = (windowHeight - windowFit_.height) / 2;
    return 0;
}

// Finds both programs and adds the quad to the pools. It overwrites previousTarget_ with whatever
// is current, so a caller in mid-frame has to save that pointer.
bool OffscreenManager::createOffscrProg() {
    previousTarget_ = ORQ::FBO::GetCurrent();
    normalProgram_ = Shader::CreateShader("offscreenmanager.vs", "offscreenmanager.fs", nullptr);
    rotatedProgram_ = Shader::CreateShader("offscreenmanager.rotated.vs", "offscreenmanager.fs", nullptr);
    if (!normalProgram_ || !rotatedProgram_) return false;

    std::uint32_t offset = 0;
    VboPool::Instance()->AddData(sizeof(kQuadVertices), kQuadVertices, vertexIndex_, offset, kQuadStride);
    IndexBufferPool::Instance()->AddData(sizeof(kQuadIndices), kQuadIndices, indexIndex_, offset, 0);

    if (inputLayout_) inputLayout_->Release();
    inputLayout_ = nullptr;
    const D3D11_INPUT_ELEMENT_DESC elements[2] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"TEX_COORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT, D3D11_INPUT_PER_VERTEX_DATA, 0},
    };
    // The layout is checked against the normal vertex shader but also used with the rotated one,
    // so both must declare the same inputs.
    const std::vector<unsigned char>& code = normalProgram_->vertex.byteCode;
    if (FAILED(ORQ::GetD3DDevice()->CreateInputLayout(elements, 2, code.data(), code.size(), &inputLayout_))) {
        inputLayout_ = nullptr;
        UVQ::ThrowUnexpectedError(kCreateProgramSignature);
    }
    return true;
}

bool OffscreenManager::ProgramsCurrent() {
    if (!ORQ::GetGraphicsContext()) return false;
    if (programsRetireCount_ == ORQ::GetRetireCount()) return normalProgram_ && rotatedProgram_;
    // The retire deleted the cached programs and the pools holding the quad.
    normalProgram_ = rotatedProgram_ = nullptr;
    // During Render the current target can be the off-screen one; keeping the saved pointer stops
    // window draws from going there.
    ORQ::FBO* const previous = previousTarget_;
    const bool made = createOffscrProg();
    previousTarget_ = previous;
    if (!made) normalProgram_ = rotatedProgram_ = nullptr;
    // Stored on failure too: later calls then find null programs and return false without retrying
    // until the next retire.
    programsRetireCount_ = ORQ::GetRetireCount();
    return made;
}

void OffscreenManager::BindTarget() {
    ORQ::FBO* target = GetCurrentTarget();
    if (!target || !ORQ::GetGraphicsContext()) return;
    // Slot 0 may still hold this target's texture from the last tile draw, and D3D11 does not
    // allow a texture to be read and rendered to at once.
    UnbindPixelView();
    ORQ::FBO::SetCurrent(target);
    ORQ::FBO::bind(target);
    ORQ::GetD3DContext()->RSSetViewports(1, &targetViewport_);
}

// Marks the end of the submitted frame with an event query, flips the index and waits for the
// other frame's query. Returns false when there is none, as on the first frame, and the caller
// then draws nothing.
bool OffscreenManager::SyncFrame() {
    ID3D11DeviceContext* context = ORQ::GetD3DContext();
    ID3D11Query*& submitted = queries_[currentIndex_];
    if (submitted) submitted->Release();
    submitted = nullptr;
    const D3D11_QUERY_DESC desc{D3D11_QUERY_EVENT, 0};
    if (FAILED(ORQ::GetD3DDevice()->CreateQuery(&desc, &submitted))) submitted = nullptr;
    if (submitted) context->End(submitted);
    // The wait loop polls without flushing, so the commands have to be sent to the GPU here.
    context->Flush();

    currentIndex_ ^= 1;
    ID3D11Query* previous = queries_[currentIndex_];
    if (!previous) return false;
    // Any answer but "not yet" (done, or a lost device) ends the wait.
    HRESULT result = context->GetData(previous, nullptr, 0, 0);
    while (result == S_FALSE) result = context->GetData(previous, nullptr, 0, D3D11_ASYNC_GETDATA_DONOTFLUSH);
    return true;
}

void OffscreenManager::SetViewport(float x, float y, float width, float height) {
    const D3D11_VIEWPORT viewport{x, y, width, height, 0.0f, 1.0f};
    ORQ::GetD3DContext()->RSSetViewports(1, &viewport);
}

void OffscreenManager::BindQuad() {
    VboPool::Instance()->Bind(vertexIndex_);
    ID3D11DeviceContext* context = ORQ::GetD3DContext();
    context->IASetInputLayout(inputLayout_);
    IndexBufferPool::Instance()->Bind(indexIndex_);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
}

void OffscreenManager::DrawMosaicTile() {
    // The counter rests at 100 after a full mosaic or a hybrid present; the wrap to 0 starts a new
    // mosaic, which is cleared once before its first tile.
    mosaicCounter_ %= kMosaicTiles;
    ORQ::FBO::bind(thumbnail_.get());
    if (mosaicCounter_ == 0) ORQ::FBO::clear(thumbnail_.get(), 0.0f, 0.0f, 0.0f, 1.0f);
    const std::array<int, 2>& tile = mosaicTable_[mosaicCounter_];
    SetViewport(static_cast<float>(tile[0]), static_cast<float>(tile[1]), kTileWidth, kTileHeight);
    ++mosaicCounter_;
    // After the flip this is the older frame, whose GPU work SyncFrame has waited for.
    BindPixelView(targets_[currentIndex_]->GetTexture());
    BindQuad();
    ORQ::GetD3DContext()->DrawIndexed(6, 0, 0);
}

void OffscreenManager::Render(std::uint32_t timeMs, int /*frameCount*/, int windowWidth, int windowHeight,
                              bool presentDue) {
    if (!thumbnail_ || !targets_[0] || !targets_[1] || !ProgramsCurrent()) return;
    D3DStateStack* stack = D3DStateStack::Instance();
    // These settings go in beneath the pushed state_, so they are what Pop brings back for the
    // test's next drawing.
    stack->SetDepthTest(false);
    stack->SetDepthRange(0.0f, 1.0f);
    stack->SetBlendEnable(true);
    stack->SetBlendFunc(D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_OP_ADD, D3D11_BLEND_ONE, D3D11_BLEND_ONE,
                        D3D11_BLEND_OP_ADD);
    stack->SetCullMode(D3D11_CULL_NONE);

    if (!hybrid_) {
        PresentThumbnail(windowWidth, windowHeight, presentDue);
        return;
    }
    if (!SyncFrame()) return;
    stack->PushState(state_);
    Shader::Bind(normalProgram_);
    DrawMosaicTile();
    ORQ::FBO::SetCurrent(previousTarget_);
    // Unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFFF0 to 0x20
    // is 48 ms, enough for an interval of 40.
    if (timeMs - lastPresentMs_ >= presentIntervalMs_) {
        Shader::Bind(windowWidth < windowHeight ? rotatedProgram_ : normalProgram_);
        ORQ::FBO::bind(previousTarget_);
        ORQ::ClearBackBuffer(0.0f, 0.0f, 0.0f, 1.0f);
        SetViewport(static_cast<float>(windowFit_.x), static_cast<float>(windowFit_.y),
                    static_cast<float>(windowFit_.width), static_cast<float>(windowFit_.height));
        // The other index is the frame just submitted, so the window shows the newest picture
        // while the tile shows the one before.
        BindPixelView(targets_[currentIndex_ ^ 1]->GetTexture());
        BindQuad();
        ORQ::GetD3DContext()->DrawIndexed(6, 0, 0);
        UnbindPixelView();
        lastPresentMs_ = timeMs;
        // Signals the present through GetMosaicCounter and also makes the next tile start a fresh
        // mosaic.
        mosaicCounter_ = kMosaicTiles;
    }
    stack->Pop();
}

void OffscreenManager::PresentThumbnail(int windowWidth, int windowHeight, bool presentDue) {
    if (!SyncFrame()) return;
    D3DStateStack* stack = D3DStateStack::Instance();
    stack->PushState(state_);
    Shader::Bind(normalProgram_);
    DrawMosaicTile();
    ORQ::FBO::SetCurrent(previousTarget_);
    // A present that is due early shows a partly filled mosaic and leaves the counter alone, so
    // filling continues with the next tile.
    if (mosaicCounter_ == kMosaicTiles || presentDue) {
        ORQ::FBO::bind(previousTarget_);
        Shader::Bind(windowWidth < windowHeight ? rotatedProgram_ : normalProgram_);
        ORQ::ClearBackBuffer(0.0f, 0.0f, 0.0f, 1.0f);
        SetViewport(static_cast<float>(thumbnailPlacement_.x), static_cast<float>(thumbnailPlacement_.y),
                    static_cast<float>(thumbnailPlacement_.width), static_cast<float>(thumbnailPlacement_.height));
        BindPixelView(thumbnail_->GetTexture());
        BindQuad();
        ORQ::GetD3DContext()->DrawIndexed(6, 0, 0);
    }
    stack->Pop();
}
