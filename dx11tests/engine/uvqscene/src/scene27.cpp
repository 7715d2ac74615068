// Placeholder: replaced by the 2.7 frame.
#include <dx11/uvq_scene_27.h>

#include <stdexcept>

void UVQ_Scene_27::RenderFrame() {
    throw std::logic_error("UVQ_Scene_27::RenderFrame is not built yet");
}
