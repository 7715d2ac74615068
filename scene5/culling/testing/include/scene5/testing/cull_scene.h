// Test support: small scenes for the culler built in code. Rooms are boxes with their six
// outward cull planes, joined by square portals or plain connections; actors carry scene meshes
// and lights; probes are listed by rooms. Everything made here is owned by the scene (probes by
// this object). Graphics-free.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qxc/aabb.h"
#include "qxc/camera.h"
#include "qxc/env_probe.h"
#include "qxc/testing/test_scene.h"
#include "qxc/vector.h"
#include "scene5/mesh_filter.h"

namespace QXC {
class Actor;
class XPortal;
class XRoom;
}  // namespace QXC

namespace VTRL {
class Light;
class Mesh;
}  // namespace VTRL

namespace VTRL::Testing {

// A box of the given centre and half extents.
QXC::AABB BoxAround(const QXC::Vector3& centre, const QXC::Vector3& half_extents);

// A 60-degree, 512 x 512 perspective camera looking from the eye at the target (up +y).
QXC::Camera CameraLookingAt(const QXC::Vector3& eye, const QXC::Vector3& target, float near_z = 0.1f,
                            float far_z = 100.0f);

// Puts every mesh into bucket `flags & 3` and drops meshes flagged 4; four buckets, the last back
// to front, the others front to back.
class FlagsMeshFilter : public MeshFilter
{
public:
    static constexpr uint32_t kDropFlag = 4;

    int32_t Filter(const QXC::Camera& camera, QXC::Mesh* mesh) override;
    int32_t GetBucketCount() override { return 4; }
    RenderListCompare GetSortFunction(int32_t bucket) override;

    // Meshes passed to Filter, in call order.
    std::vector<QXC::Mesh*> filtered;
};

class CullScene
{
public:
    QXC::XRoom* AddRoom(const std::string& name, const QXC::AABB& box);
    // A VTRL::Mesh listed by the room, its centroid at its box centre.
    Mesh* AddMesh(QXC::XRoom* room, const std::string& name, const QXC::AABB& box, uint32_t flags = 0);
    // Joins the rooms through a square portal of the given centre and half size in the plane
    // x = centre.x; the link is listed in both rooms.
    QXC::XPortal* ConnectThroughPortal(QXC::XRoom* a, QXC::XRoom* b, const QXC::Vector3& centre, float half_size);
    void ConnectWithoutPortal(QXC::XRoom* a, QXC::XRoom* b);
    // An actor of the scene with a root node and the box; listed by the rooms given.
    QXC::Actor* AddActor(const std::string& name, const QXC::AABB& box, const std::vector<QXC::XRoom*>& rooms = {});
    Mesh* AddActorMesh(QXC::Actor* actor, const std::string& name, const QXC::AABB& box, uint32_t flags = 0);
    // A light of the actor with a shape of the type, updated at the position: omni and spot
    // lights have the radius; a type-0 light is a box light of half extents `radius` when
    // `box_light`.
    Light* AddLight(QXC::Actor* actor, const std::string& name, int32_t type, const QXC::Vector3& position,
                    float radius, bool box_light = false);
    QXC::EnvProbe* AddProbe(QXC::XRoom* room, const QXC::AABB& box);

    QXC::Testing::TestScene scene;

private:
    std::vector<std::unique_ptr<QXC::EnvProbe>> m_probes;
};

}  // namespace VTRL::Testing
