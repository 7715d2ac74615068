/*
 * Sets up and takes down what the scene itself owns, and offers two small services on it. The
 * constructor registers the emitter and light factories, while the material factory is registered
 * by a separate call that has to come before materials are created through the map. The destructor
 * releases the GPU objects, then empties the map.
 */
#include <dx11tests/uvq_scene.h>

#include <algorithm>

#include <dx11tests/uvq_planar_map.h>
#include <qxc/material.h>

namespace {

// Object types of the scene loader's factory map.
constexpr std::int32_t kLightObject = 2;
constexpr std::int32_t kMaterialObject = 3;
constexpr std::int32_t kBaseEmitterObject = 6;
constexpr std::int32_t kEmitterObject = 7;

constexpr float kMinTessellationFactor = 1.0f;
constexpr float kMaxTessellationFactor = 64.0f;

} // namespace

UVQ_Scene::UVQ_Scene() {
    auto& factories = GetFactories();
    factories[kBaseEmitterObject] = &baseEmitterFactory_;
    factories[kEmitterObject] = &emitterFactory_;
    factories[kLightObject] = &lightFactory_;
}

UVQ_Scene::~UVQ_Scene() {
    ReleaseResources();
    // The map must not outlive the factories it points at.
    GetFactories().clear();
}

void UVQ_Scene::CreateMaterialFactory() {
    materialFactory_ = std::make_unique<UVQ::MaterialFactory>();
    GetFactories()[kMaterialObject] = materialFactory_.get();
}

// The pattern matches any part of a material's name, so an empty one matches every material.
// Relative changes are clamped too: 60 plus 10 gives 64, and 2 minus 5 gives 1.
void UVQ_Scene::AdjustTessellationFactor(const std::string& pattern, float value, bool absolute) {
    for (QXC::Material* material : materials) {
        if (!material || material->GetName().find(pattern) == std::string::npos) continue;
        const float factor = absolute ? value : material->tessellationReserved + value;
        material->tessellationReserved = std::clamp(factor, kMinTessellationFactor, kMaxTessellationFactor);
    }
}

std::unique_ptr<QXC::PlanarMap> UVQ_Scene::NewPlanarMap(std::uint32_t width, std::uint32_t height,
                                                        const std::string& name) {
    return std::unique_ptr<QXC::PlanarMap>(UVQ::CreatePlanarMap(width, height, name));
}

// Each pointer is cleared before its Release, so a second call, such as the destructor's after an
// explicit one, finds nothing left to release.
void UVQ_Scene::ReleaseResources() {
    motionBlurColorTarget.reset();
    motionBlurVelocityTarget.reset();
    for (ID3D11SamplerState*& sampler : samplers) {
        ID3D11SamplerState* released = sampler;
        sampler = nullptr;
        if (released) released->Release();
    }
    ID3D11InputLayout* layout = quadInputLayout;
    quadInputLayout = nullptr;
    if (layout) layout->Release();
}
