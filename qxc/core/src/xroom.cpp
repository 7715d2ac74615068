#include "qxc/xroom.h"

namespace QXC {

// The mesh nodes are destroyed with the room once their type joins this library.
XRoom::~XRoom() = default;

} // namespace QXC
