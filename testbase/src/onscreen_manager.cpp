/*
 * Renders straight into the window: the only render target is texture 0, the frame has the
 * window's size, and finishing is left to the graphics layer.
 */
#include "testbase/onscreen_manager.h"

#include "ngl/ngl_table.h"

namespace ORQ {

OnScreenManagerComponent::OnScreenManagerComponent(ComponentOwner* owner, int32_t windowWidth, int32_t windowHeight)
    : ScreenManagerComponent(owner, windowWidth, windowHeight) {
    renderTargets_ = {0};
}

void OnScreenManagerComponent::GetSize(int32_t& width, int32_t& height) {
    width = windowWidth_;
    height = windowHeight_;
}

void OnScreenManagerComponent::Finish(bool /*gl*/) { ::Finish(); }

} // namespace ORQ
