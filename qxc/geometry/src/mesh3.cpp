/*
 * Sets the default joint-slot count and names a new geometry.
 */
#include "qxc/mesh3.h"

namespace QXC {

std::uint32_t g_max_joints = 32;

Mesh3::Mesh3(const std::string& name_) : name(name_) {}

} // namespace QXC
