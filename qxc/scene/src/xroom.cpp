#include "qxc/xroom.h"

#include "qxc/mesh.h"

namespace QXC {

// Defined with the mesh type, which the foundation library does not know.
XRoom::~XRoom() {
    for (Mesh* mesh : meshes) {
        delete mesh;
    }
}

} // namespace QXC
