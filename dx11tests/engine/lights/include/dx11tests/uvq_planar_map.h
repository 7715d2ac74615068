#pragma once
// A planar reflection surface of the Direct3D 11 scenes: the earlier scenes' planar map with its
// own colour and depth render target, into which the 2.7 frame renders what the mirror sees.
// Owned by the scene. Test thread only.

#include <cstdint>
#include <memory>
#include <string>

#include <dx11tests/fbo.h>
#include <dx11tests/planar_map.h>

namespace UVQ {

class PlanarMap : public QXC::PlanarMap {
public:
    // No target yet; CreatePlanarMap makes one.
    PlanarMap(std::uint32_t width, std::uint32_t height, const std::string& name);
    // Releases the target's Direct3D objects, then the base.
    ~PlanarMap() override;

    // Binds the reflection target.
    void Bind();
    // Discards its colour and clears its depth to 1.
    void Clear();
    // Discards its depth, then binds the current target (the back buffer when there is none).
    void Finish();

    // The reflection target; its texture is read through ORQ::FBO::GetTexture.
    ORQ::FBO* GetTarget() const { return target_.get(); }

private:
    friend PlanarMap* CreatePlanarMap(std::uint32_t width, std::uint32_t height, const std::string& name);

    std::unique_ptr<ORQ::FBO> target_;
};

// A map with an empty box, the default camera and a width x height colour and depth target of one
// sample. Null when the map cannot be allocated or the target refuses the size's sample count;
// the target's creation errors (std::runtime_error "Unexpected error code at: ...") pass through.
PlanarMap* CreatePlanarMap(std::uint32_t width, std::uint32_t height, const std::string& name);

} // namespace UVQ
