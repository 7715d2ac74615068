#pragma once
// The geometry of the Direct3D 11 scenes' render lists: a QXC::Mesh3 with the instance records
// that QXR_Scene::BuildInstanceData groups by material, and the materials already drawn as
// instances since the records were built. The Direct3D geometry derives from it. Test thread
// only.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "qxc/matrix4x4.h"
#include "qxc/mesh3.h"

namespace QXC {
class Material;
}

namespace QXR {

// 128 bytes per instance: the mesh's world matrix and its transposed rotation with negated
// translation.
struct InstanceRecord {
    QXC::Matrix4x4 world;
    QXC::Matrix4x4 inverseRotation;
};
static_assert(sizeof(InstanceRecord) == 128);

class Mesh3 : public QXC::Mesh3 {
public:
    explicit Mesh3(const std::string& name) : QXC::Mesh3(name) {}

    // Not owned keys.
    std::map<QXC::Material*, std::vector<InstanceRecord>> instanceRecords;
    std::set<QXC::Material*> drawnInstanceMaterials;
};

} // namespace QXR
