/*
 * Lets a test render at a fixed size and shows the frame on a window of another size. Init creates
 * two colour targets, a window job and a full-screen quad, and works out how the quad must be
 * turned. BeginFrame switches to the other target, and Present samples the current one while
 * drawing the quad over the whole window. Present only records into the open command buffer, so
 * its caller must begin and submit that buffer.
 */
#include "testbase/virtual_resolution_manager.h"

#include "ngl/ngl_table.h"
#include "testbase/test_settings.h"
#include "ngl/transitions/transitions.h"

namespace ORQ {

namespace {

const char* const kBackBufferName = "screen_manager_backbuffer";
const char* const kOnscreenJob = "screen_manager_onscreen_job";

// The vertex layout in Init depends on this order: position at byte 0, texture coordinates at byte
// 8 after two floats.
struct QuadVertex {
    float x, y, u, v;
};

} // namespace

VirtualResolutionManagerComponent::VirtualResolutionManagerComponent(ComponentOwner* owner, const TestSettings& settings,
                                                                     int32_t windowWidth, int32_t windowHeight)
    : ScreenManagerComponent(owner, windowWidth, windowHeight),
      virtualWidth_(settings.test_width),
      virtualHeight_(settings.test_height),
      portrait_(windowHeight > windowWidth),
      readBackWanted_(!settings.screenshot_frame_list.empty()) {
    // Exactly two slots, because BeginFrame picks the index with a mask of 1. Init fills in the
    // ids.
    renderTargets_.assign(2, 0);
}

bool VirtualResolutionManagerComponent::Init() {
    for (uint32_t& target : renderTargets_) {
        NGL_texture_descriptor texture;
        texture.m_name = kBackBufferName;
        texture.m_type = NGL_TEXTURE_2D;
        texture.m_format = NGL_R8_G8_B8_A8_UNORM;
        texture.m_wrap_mode = 1;
        texture.m_filter = 0;
        texture.m_num_levels = 1;
        texture.m_num_array = 1;
        texture.m_is_renderable = true;
        texture.m_width = static_cast<uint32_t>(virtualWidth_);
        texture.m_height = static_cast<uint32_t>(virtualHeight_);
        texture.m_depth = 1;
        // Read-back is requested only when the settings list screenshot frames.
        texture.m_readable = readBackWanted_;
        GenTexture(target, texture, nullptr);
        // Registered with the same descriptor it was created from, before Present asks for its
        // first transition.
        VTRL::Transitions::Get().RegisterTexture(target, texture);
    }

    onscreenJob_ = GenJob(BlitJob(kOnscreenJob, 0, NGL_LOAD_CLEAR, this));

    NGL_vertex_descriptor layout;
    layout.m_attribs = {{"in_position", NGL_R32_G32_FLOAT, 0}, {"in_texcoord", NGL_R32_G32_FLOAT, 8}};
    layout.m_stride = sizeof(QuadVertex);
    const QuadVertex vertices[] = {{-1, -1, 0, 0}, {1, -1, 1, 0}, {1, 1, 1, 1}, {-1, 1, 0, 1}};
    GenVertexBuffer(quadVertexBuffer_, layout, 4, vertices);
    // Two triangles share the diagonal from (-1, -1) to (1, 1), so four vertices cover the window.
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    GenIndexBuffer(quadIndexBuffer_, NGL_R16_UINT, 6, indices);

    GetBlitOrientation();
    return true;
}

// Portrait adds 2 to the landscape value: 0 becomes 2 and 1 becomes 3. Init stores the answer in
// orientation_, and Present passes it on as the shader code, so a later change of origin needs
// another call.
int32_t VirtualResolutionManagerComponent::GetBlitOrientation() {
    // An upper-left origin without the NDC flip keeps clip y -1 in the target's first row, which
    // the window shows at the top: the frame is turned upright by flipping v.
    switch (GetInteger(NGL_ORIGIN)) {
    case NGL_ORIGIN_UPPER_LEFT: orientation_ = portrait_ ? 3 : 1; break;
    case NGL_ORIGIN_UPPER_LEFT_AND_NDC_FLIP: orientation_ = portrait_ ? 3 : 1; break;
    default: orientation_ = portrait_ ? 2 : 0; break;
    }
    return orientation_;
}

// Alternates between the two targets: from 0, -1 & 1 gives 1, and from 1, 0 & 1 gives 0.
void VirtualResolutionManagerComponent::BeginFrame() { currentTarget_ = (currentTarget_ - 1) & 1; }

// Reports the virtual size, not the window's, so callers that size by it match the render targets.
void VirtualResolutionManagerComponent::GetSize(int32_t& width, int32_t& height) {
    width = virtualWidth_;
    height = virtualHeight_;
}

// The uniform entry is the address of the texture id, not the id itself, so the pointer must stay
// valid through the Draw call.
void VirtualResolutionManagerComponent::DrawQuad(uint32_t job, uint32_t shaderCode, const uint32_t* texture) {
    const void* uniforms[] = {texture};
    Draw(job, NGL_TRIANGLES, shaderCode, 1, &quadVertexBuffer_, quadIndexBuffer_, NGL_CULL_NONE, uniforms);
}

void VirtualResolutionManagerComponent::Present() {
    const int32_t window[4] = {0, 0, windowWidth_, windowHeight_};
    ViewportScissor(onscreenJob_, window, window);
    const uint32_t* texture = &renderTargets_[currentTarget_];
    // The target was last drawn into, so it is moved to a shader-readable state first. The flush
    // records that into the command buffer ahead of the job that samples it.
    VTRL::Transitions::Get().TransitionTexture(*texture, NGL_SHADER_RESOURCE).Flush(commandBuffer_);
    Begin(onscreenJob_, commandBuffer_);
    DrawQuad(onscreenJob_, static_cast<uint32_t>(orientation_), texture);
    End(onscreenJob_);
}

// The leading :: is needed because this method hides the free function of the same name.
void VirtualResolutionManagerComponent::Finish(bool /*gl*/) { ::Finish(); }

// Presents once outside the frame loop, so it opens, closes and submits the command buffer itself.
// warmUp_ is set just for that span.
void VirtualResolutionManagerComponent::WarmUp() {
    warmUp_ = true;
    BeginCommandBuffer(commandBuffer_);
    Present();
    EndCommandBuffer(commandBuffer_);
    SubmitCommandBuffer(commandBuffer_);
    warmUp_ = false;
}

} // namespace ORQ
