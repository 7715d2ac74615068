// Placeholder: replaced by the scene's GPU loading.
#include <dx11/uvq_scene.h>

#include <stdexcept>

QXC::QXC_Status UVQ_Scene::Process_GL(ORQ::FBO_COLORMODE, ORQ::FBO_DEPTHMODE, int) {
    throw std::logic_error("UVQ_Scene::Process_GL is not built yet");
}
