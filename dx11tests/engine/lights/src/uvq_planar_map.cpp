/*
 * Owns an off-screen colour and depth target for one mirror pass. Bind selects it, Clear prepares
 * it for drawing, and Finish drops the depth and unbinds it. CreatePlanarMap returns either a map
 * with a ready target or null, so the pass methods use target_ without a check.
 */
#include "dx11tests/uvq_planar_map.h"

#include <new>

namespace UVQ {

namespace {
// Both modes other than 0 give a colour view and a depth view.
constexpr auto kColorMode = static_cast<ORQ::FBO_COLORMODE>(1);
constexpr auto kDepthMode = static_cast<ORQ::FBO_DEPTHMODE>(1);
} // namespace

PlanarMap::PlanarMap(std::uint32_t width, std::uint32_t height, const std::string& name)
    : QXC::PlanarMap(width, height, name) {}

PlanarMap::~PlanarMap() = default;

void PlanarMap::Bind() { ORQ::FBO::bind(target_.get()); }

void PlanarMap::Clear() { ORQ::FBO::discardColor(target_.get()); }

void PlanarMap::Finish() {
    ORQ::FBO::discardDepth(target_.get());
    ORQ::FBO::bind(nullptr);
}

PlanarMap* CreatePlanarMap(std::uint32_t width, std::uint32_t height, const std::string& name) {
    std::unique_ptr<PlanarMap> map(new (std::nothrow) PlanarMap(width, height, name));
    if (!map) return nullptr;
    map->target_ = std::make_unique<ORQ::FBO>();
    // A failed init leaves through the unique_ptr, which frees the half-built map.
    if (!map->target_->init(width, height, kColorMode, kDepthMode, 1)) return nullptr;
    return map.release();
}

} // namespace UVQ
