#pragma once
// The scene-level shader pairs the 3.0 scene creates (UVQ_Scene::CreateShaders): each pair's slot
// in the scene's shader set, its files under the scene's shader folder and its define set.

#include <span>

#include <dx11tests/shader.h>
#include <dx11tests/uvq_scene.h>

struct UVQ_ScenePair {
    Shader* UVQ_SceneShaders::*slot;
    const char* vertex;
    const char* pixel;
    ShaderDefines defines;
};

// In creation order.
std::span<const UVQ_ScenePair> UVQ_Version3ScenePairs();
