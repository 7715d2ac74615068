/*
 * Stores size and name; the member defaults supply the rest.
 */
#include "dx11tests/planar_map.h"

namespace QXC {

PlanarMap::PlanarMap(std::uint32_t width_, std::uint32_t height_, const std::string& name_)
    : width(width_), height(height_), name(name_) {}

} // namespace QXC
