// Placeholder: replaced by the scene shader set.
#include <dx11/uvq_scene.h>

#include <stdexcept>

QXC::QXC_Status UVQ_Scene::CreateShaders() {
    throw std::logic_error("UVQ_Scene::CreateShaders is not built yet");
}
