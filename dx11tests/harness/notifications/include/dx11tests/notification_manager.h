#pragma once
// The notification screens: one image drawn over the host's back buffer, on black. The loading
// screen while a test initialises, the running screen when an off-screen run starts, and any
// picture a caller hands over (a captured frame). The manager is a texture factory that keeps one
// current texture and draws it with its own program. Create it after ORQ::SetGraphicsContext and
// ORQ::CreateGlobals and delete it before the context is retired: its quad lives in the
// process-wide buffer pools and its program in the shader cache. The caller presents the back
// buffer after a draw. Test thread only.

#include <d3d11.h>

#include <cstdint>
#include <memory>
#include <string>

#include "dx11tests/qxc_buffers.h"
#include "dx11tests/shader.h"
#include "qxc/image.h"
#include "qxc/texture.h"

namespace ORQ {

class NewNotificationManager : public QXC::TextureFactory {
public:
    // Deletes the current texture.
    ~NewNotificationManager() override;

    QXC::Texture* CreateTexture(QXC::Image* image, bool ownsImage) override = 0;
    // Clears the back buffer to opaque black and draws the current texture over it: across the
    // whole back buffer with fullSize, else at the texture's own pixel size, centred; alpha-blended
    // with blend.
    virtual void Draw(bool fullSize, bool blend) = 0;

    // Null until an image has been loaded or set.
    QXC::Texture* GetTexture() const { return texture_.get(); }

protected:
    NewNotificationManager() = default;
    // Makes `texture` current (deleting the one before) and commits it.
    void ReplaceTexture(QXC::Texture* texture);

private:
    std::unique_ptr<QXC::Texture> texture_;
};

class NewNotificationManagerDX : public NewNotificationManager {
public:
    // Files below the read root.
    static constexpr char kLoadingImage[] = "common/loading_orq_square.png";
    static constexpr char kRunningImage[] = "common/running_orq_square.png";

    // A new manager; the caller owns it.
    static std::unique_ptr<NewNotificationManagerDX> Create();

    // Loads the program "newnotificationmanager.vs" / "offscreenmanager.fs" from the empty shader
    // directory (the current directory is kept). Without a compiled program the manager draws
    // nothing. Throws std::runtime_error "Unexpected error code at: ..." when the device refuses
    // the input layout, the quad or the constants.
    NewNotificationManagerDX();
    ~NewNotificationManagerDX() override;

    // A UVQ::UVQTexture over the image.
    QXC::Texture* CreateTexture(QXC::Image* image, bool ownsImage) override;
    void Draw(bool fullSize, bool blend) override;

    // LoadImage with the loading (running) screen, then, when a texture is current, a draw at the
    // image's pixel size with blending.
    void ShowLoading();
    void ShowRunning();
    // Makes the 2D image of the file (nearest filtering, no mip levels, repeat) the current
    // texture. When it cannot be loaded, logs "missing <fileName>", keeps the texture held before
    // and returns false.
    bool LoadImage(const std::string& fileName);
    // Makes a texture over `image` current (linear filtering, no mip levels, repeat) and uploads
    // it. The caller keeps the image; it may go once this returns.
    void SetImage(QXC::Image& image);

    // Null when the program did not load.
    const Shader* GetProgram() const { return program_; }

private:
    void Show(const char* fileName);

    Shader* program_ = nullptr;  // owned by the shader cache
    std::uint32_t vertexBufferIndex_ = 0;
    std::uint32_t indexBufferIndex_ = 0;
    ID3D11InputLayout* inputLayout_ = nullptr;
    // Two floats: the quad's scale in x and y.
    std::unique_ptr<QXC::ConstantBuffer> scaleConstants_;
};

} // namespace ORQ
