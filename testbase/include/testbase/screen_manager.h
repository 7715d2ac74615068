#pragma once
// The screen manager: the component that decides what the scene renders into and how the picture
// reaches the window. Exactly one per test, the owner's last component. Its textures, buffers and
// jobs live in the graphics layer until the layer's context is destroyed; it never deletes them.
// Everything runs on the thread that runs the test, with the host's graphics context current.

#include <cstdint>
#include <memory>
#include <vector>

#include "ngl/ngl.h"
#include "testbase/test_component.h"
#include "qxc/status.h"

namespace ORQ {

class ScreenManagerComponent : public TestComponent {
public:
    static constexpr const char* kName = "ScreenManagerComponent";

    ScreenManagerComponent(ComponentOwner* owner, int32_t windowWidth, int32_t windowHeight)
        : TestComponent(kName, owner), windowWidth_(windowWidth), windowHeight_(windowHeight) {}

    // Index into GetRenderTargets of the texture the scene renders into this frame.
    virtual uint32_t GetRenderTarget() = 0;
    // The size, in pixels, the scene renders at.
    virtual void GetSize(int32_t& width, int32_t& height) = 0;
    // After the frame loop, into the command buffer.
    virtual void FinishFrames() = 0;
    // Every frame after the scene's render, into the command buffer.
    virtual void Present() = 0;
    // After the loop; gl is true for OpenGL and OpenGL ES host contexts.
    virtual void Finish(bool gl) = 0;
    // Graphics-layer texture ids; 0 is the window's back buffer.
    virtual const std::vector<uint32_t>& GetRenderTargets() { return renderTargets_; }
    // Read by the owner after every frame's EndFrame and once after FinishFrames.
    virtual bool NeedsSwap() { return swapRequested_; }
    // Called once before the test's own warm-up.
    virtual void WarmUp() {}

    // Clears the back buffer once; the owner calls it after the warm-up.
    void CreateClearJob();

    // The owner sets the frame's last command buffer before Present and FinishFrames.
    void SetCommandBuffer(uint32_t commandBuffer) { commandBuffer_ = commandBuffer; }
    uint32_t GetCommandBuffer() const { return commandBuffer_; }
    bool IsWarmUp() const { return warmUp_; }
    int32_t GetWindowWidth() const { return windowWidth_; }
    int32_t GetWindowHeight() const { return windowHeight_; }
    // QXC_SHADER_ERROR once the blit shader failed to compile for a job of this manager; the
    // owner fails its initialisation with it after WarmUp.
    QXC::QXC_Status GetError() const { return error_; }

    // The shader-source callback of every job of the managers. Fills the vertex and fragment
    // records with the blit shader of orientation `shaderCode` in the current API's language and
    // cuts the uniform list to the one entry "tex". On a compile error it logs the compiler's log,
    // empties every record and marks the job's manager (its user pointer, when set) with
    // QXC_SHADER_ERROR.
    static void LoadBlitShader(const NGL_job_descriptor& job, uint32_t subpass, uint32_t shaderCode,
                               NGL_shader_source* sources, std::vector<NGL_shader_uniform>& uniforms);

protected:
    // A graphics job on one attachment (level, layer and face 0, stored) with one subpass named
    // `name` that uses it as colour attachment, drawing with the blit shader.
    static NGL_job_descriptor BlitJob(const char* name, uint32_t texture, NGL_load_action load, void* user);

    std::vector<uint32_t> renderTargets_;
    int32_t windowWidth_;
    int32_t windowHeight_;
    bool swapRequested_ = true;
    uint32_t commandBuffer_ = 0;
    bool warmUp_ = false;

private:
    QXC::QXC_Status error_ = QXC::QXC_OK;
};

// The manager the settings ask for, logged through the platform log: screen mode 0 gives the
// on-screen manager ("Using OnScreenManager") or, with virtual_resolution, the virtual-resolution
// manager ("Using VirtualResolutionManager"); on a back end of upper-left origin without the NDC
// flip (Vulkan) screen mode 0 without virtual_resolution gives the virtual-resolution manager at
// the window's size, landscape ("Using VirtualResolutionManager at the window's size"), whose blit
// shows the frame upright; screen mode 1 the off-screen manager ("Using
// OffScreenManager"). Null for any other screen mode; the caller must not use a null manager.
std::unique_ptr<ScreenManagerComponent> CreateScreenManager(ComponentOwner& owner, const TestSettings& settings,
                                                            int32_t windowWidth, int32_t windowHeight);

} // namespace ORQ
