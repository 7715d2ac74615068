/*
 * Shows a single texture as a quad over the host's back buffer. The constructor loads the program,
 * then makes the quad, its input layout and the scale constants; without a program it stops early
 * and Draw does nothing. LoadImage and SetImage both hand their texture to ReplaceTexture, and
 * Draw uses whichever is current. The shared shader directory and the blend and depth states are
 * changed only for a while and then put back.
 */
#include "dx11tests/notification_manager.h"

#include <cstring>
#include <vector>

#include "dx11tests/buffer_pool.h"
#include "dx11tests/d3d_state_stack.h"
#include "dx11tests/device_access.h"
#include "dx11tests/device_globals.h"
#include "dx11tests/unexpected_error.h"
#include "dx11tests/uvq_texture.h"
#include "qxc/os.h"

namespace ORQ {
namespace {

constexpr char kConstructorSignature[] = "__cdecl ORQ::NewNotificationManagerDX::NewNotificationManagerDX(void)";
constexpr char kVertexSource[] = "newnotificationmanager.vs";
constexpr char kPixelSource[] = "offscreenmanager.fs";

constexpr float kQuadVertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f};
// Two triangles that share the diagonal from corner 0 to corner 2.
constexpr std::uint16_t kQuadIndices[] = {0, 1, 2, 0, 2, 3};
constexpr std::uint32_t kVertexStride = 2 * sizeof(float);
// Direct3D 11 wants constant buffer sizes in multiples of 16 bytes, so the two floats take 16 and
// not 8.
constexpr std::uint64_t kScaleConstantsBytes = 16;

// Nearest filtering, no mip levels, repeat, and the bit the asset core passes on unread.
constexpr unsigned kLoadFlags = QXC::TextureFactory::kNearest | QXC::TextureFactory::kNoMipmaps |
                                QXC::TextureFactory::kRepeat | 16;

// Restores the shader directory it found when it goes.
class ShaderDirectoryScope {
public:
    explicit ShaderDirectoryScope(const std::string& directory) : saved_(Shader::GetCurrentDirectory()) {
        Shader::SetCurrentDirectory(directory);
    }
    ~ShaderDirectoryScope() { Shader::SetCurrentDirectory(saved_); }
    ShaderDirectoryScope(const ShaderDirectoryScope&) = delete;
    ShaderDirectoryScope& operator=(const ShaderDirectoryScope&) = delete;

private:
    std::string saved_;
};

} // namespace

NewNotificationManager::~NewNotificationManager() = default;

// The texture must not be null, as it is committed right after the old one is deleted.
void NewNotificationManager::ReplaceTexture(QXC::Texture* texture) {
    texture_.reset(texture);
    texture_->commit();
}

std::unique_ptr<NewNotificationManagerDX> NewNotificationManagerDX::Create() {
    return std::make_unique<NewNotificationManagerDX>();
}

NewNotificationManagerDX::NewNotificationManagerDX() {
    {
        // The inner block ends before anything below can return or throw, so the caller's
        // directory is back in either case.
        const ShaderDirectoryScope emptyDirectory("");
        program_ = Shader::CreateShader(kVertexSource, kPixelSource, nullptr);
    }
    // The layout and the constants stay null, which Draw and the destructor both test for.
    if (!program_) return;

    std::uint32_t offset = 0;
    VboPool::Instance()->AddData(sizeof(kQuadVertices), kQuadVertices, vertexBufferIndex_, offset, kVertexStride);
    IndexBufferPool::Instance()->AddData(sizeof(kQuadIndices), kQuadIndices, indexBufferIndex_, offset, 0);

    const D3D11_INPUT_ELEMENT_DESC position{"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT,
                                            D3D11_INPUT_PER_VERTEX_DATA, 0};
    const std::vector<unsigned char>& code = program_->vertex.byteCode;
    // The device checks the layout against the inputs in the vertex shader's byte code, so a
    // program that reads something other than POSITION is refused here.
    if (FAILED(GetD3DDevice()->CreateInputLayout(&position, 1, code.data(), code.size(), &inputLayout_))) {
        inputLayout_ = nullptr;
        UVQ::ThrowUnexpectedError(kConstructorSignature);
    }

    QXC::ConstantBuffer::Factory* factory = QXC::GetConstantBufferFactory();
    if (factory) scaleConstants_.reset(factory->create(kScaleConstantsBytes));
    // Without a factory or a buffer the constants stay null and Draw returns at once.
    if (scaleConstants_) scaleConstants_->commit();
}

NewNotificationManagerDX::~NewNotificationManagerDX() {
    // The program is left alone because the shader cache owns it.
    if (inputLayout_) inputLayout_->Release();
}

QXC::Texture* NewNotificationManagerDX::CreateTexture(QXC::Image* image, bool ownsImage) {
    return new UVQ::UVQTexture(image, ownsImage);
}

void NewNotificationManagerDX::ShowLoading() { Show(kLoadingImage); }

void NewNotificationManagerDX::ShowRunning() { Show(kRunningImage); }

void NewNotificationManagerDX::Show(const char* fileName) {
    // The result is not needed: after a failed load the texture held before is drawn again, and
    // with none held the back buffer is not even cleared.
    LoadImage(fileName);
    if (GetTexture()) Draw(false, true);
}

bool NewNotificationManagerDX::LoadImage(const std::string& fileName) {
    // The factory commits what it creates.
    QXC::Texture* loaded = CreateAndSetup(QXC::IMAGE_2D, fileName, kLoadFlags);
    if (!loaded) {
        if (QXC::g_os) QXC::g_os->Log("missing %s", fileName.c_str());
        return false;
    }
    // Reached only after a successful load, so a failure leaves the old texture in place.
    ReplaceTexture(loaded);
    return true;
}

void NewNotificationManagerDX::SetImage(QXC::Image& image) {
    // The texture does not own the image, so deleting it leaves the caller's image alone.
    QXC::Texture* texture = CreateTexture(&image, false);
    // Set before ReplaceTexture, which commits the texture. The filter is not touched and keeps
    // the texture's default.
    texture->mipmapMode = QXC::Texture::kMipmapOff;
    texture->wrapS = QXC::Texture::kWrapRepeat;
    texture->wrapT = QXC::Texture::kWrapRepeat;
    texture->wrapR = QXC::Texture::kWrapRepeat;
    ReplaceTexture(texture);
    // Uploaded; the caller's image is not looked at again.
    texture->image = nullptr;
}

void NewNotificationManagerDX::Draw(bool fullSize, bool blend) {
    // Tested before the clear: a manager that cannot draw leaves the back buffer as it was, while
    // a missing texture further down still leaves it black.
    if (!program_ || !scaleConstants_) return;
    ClearBackBufferBlack();
    QXC::Texture* texture = GetTexture();
    if (!texture) return;

    float scale[2] = {1.0f, 1.0f};
    if (!fullSize) {
        // The quad spans -1 to 1, the whole target, so the scale is the image's share of it. A
        // 512-pixel image on a width of 1920 gives 0.2667, which is 256 pixels to either side of
        // the centre.
        scale[0] = static_cast<float>(texture->width) / GetBackBufferWidth();
        scale[1] = static_cast<float>(texture->height) / GetBackBufferHeight();
    }
    if (void* constants = scaleConstants_->map()) std::memcpy(constants, scale, sizeof(scale));
    scaleConstants_->unmap();
    scaleConstants_->bind(0);

    // The host's back buffer even while an off-screen target is current.
    BindBackBuffer();
    Shader::Bind(program_);
    texture->bind();
    VboPool::Instance()->Bind(vertexBufferIndex_);
    ID3D11DeviceContext* context = GetD3DContext();
    context->IASetInputLayout(inputLayout_);
    IndexBufferPool::Instance()->Bind(indexBufferIndex_);

    D3DStateStack* states = D3DStateStack::Instance();
    // Blending and depth testing are changed between Push and Pop, so the caller's states return
    // after the draw.
    states->Push();
    states->SetBlendEnable(blend);
    // Colour is mixed by the image's alpha, while the alpha written is the image's own. Over the
    // black clear, an alpha of one half shows the colour at half strength.
    states->SetBlendFunc(D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_OP_ADD, D3D11_BLEND_ONE,
                         D3D11_BLEND_ZERO, D3D11_BLEND_OP_ADD);
    states->SetDepthTest(0);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->DrawIndexed(6, 0, 0);
    states->Pop();
}

} // namespace ORQ
