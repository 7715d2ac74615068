// Placeholder: replaced by the mesh drawing.
#include <dx11/uvq_scene.h>

#include <stdexcept>

void UVQ_Scene::Render(const QXC::Camera&, const std::vector<QXC::Mesh*>&, QXC::Material*, QXC::PlanarMap*, int,
                       QXC::Light*) {
    throw std::logic_error("UVQ_Scene::Render is not built yet");
}

void UVQ_Scene::RenderMeshes(const QXC::Camera&, const std::vector<QXC::Mesh*>&, QXC::Material*, QXC::PlanarMap*,
                             int, QXC::Light*, int) {
    throw std::logic_error("UVQ_Scene::RenderMeshes is not built yet");
}

void UVQ_Scene::RenderWithZPrepass(const QXC::Camera&, const std::vector<QXC::Mesh*>&, QXC::Material*,
                                   QXC::PlanarMap*, int, QXC::Light*) {
    throw std::logic_error("UVQ_Scene::RenderWithZPrepass is not built yet");
}

void UVQ_Scene::RenderShadowMap(ShadowMap&) {
    throw std::logic_error("UVQ_Scene::RenderShadowMap is not built yet");
}

void UVQ_Scene::RenderPlanarReflection(UVQ::PlanarMap&) {
    throw std::logic_error("UVQ_Scene::RenderPlanarReflection is not built yet");
}
