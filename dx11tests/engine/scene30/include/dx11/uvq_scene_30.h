#pragma once
// The deferred frame of the 3.0 scenes. Test thread only.

#include <dx11/uvq_scene.h>

class UVQ_Scene_30 : public UVQ_Scene {
public:
    UVQ_Scene_30();
    ~UVQ_Scene_30() override;

    void RenderFrame() override;
    void Render(const QXC::Camera& camera, const std::vector<QXC::Mesh*>& meshes, QXC::Material* overrideMaterial,
                QXC::PlanarMap* planarMap, int lod, QXC::Light* light) override;
};
