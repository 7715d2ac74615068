// Placeholder: replaced by the 3.0 scene.
#include <dx11/uvq_scene_30.h>

#include <stdexcept>

// Supplies a scene that can be constructed and destroyed but not drawn: both RenderFrame and
// Render throw std::logic_error at once, whatever their arguments.
UVQ_Scene_30::UVQ_Scene_30() = default;
UVQ_Scene_30::~UVQ_Scene_30() = default;

void UVQ_Scene_30::RenderFrame() { throw std::logic_error("UVQ_Scene_30::RenderFrame is not built yet"); }

void UVQ_Scene_30::Render(const QXC::Camera&, const std::vector<QXC::Mesh*>&, QXC::Material*, QXC::PlanarMap*, int,
                          QXC::Light*) {
    throw std::logic_error("UVQ_Scene_30::Render is not built yet");
}
