#include "scene5/mesh.h"

namespace VTRL {

Mesh::Mesh(const std::string& name, QXC::Node* parent, QXC::Object* user_data) : QXC::Mesh(name, parent, user_data) {}

Mesh::~Mesh() = default;

void Mesh::UpdateCenter()
{
    const QXC::Vector3& min = box.min;
    const QXC::Vector3& max = box.max;
    // The empty box's extremes would overflow to infinities.
    if (min.x > max.x || min.y > max.y || min.z > max.z) {
        center = QXC::Vector3();
        return;
    }
    center = min + (max - min) * 0.5f;
}

}  // namespace VTRL
