/*
 * Builds small scenes by filling the engine's own lists directly, so that a culler can be run on
 * geometry whose distances are known. Rooms come first, since room meshes, links and probes are
 * attached to them; an actor must exist before its meshes and lights, which hang from the root
 * node made for it. A link is one object shared by the scene and both rooms it joins. The camera
 * helper and the flag-driven filter supply the other two inputs of a cull.
 */
#include "scene5/testing/cull_scene.h"

#include "qxc/actor.h"
#include "qxc/light_shape.h"
#include "qxc/node.h"
#include "qxc/xportal.h"
#include "qxc/xroom.h"
#include "scene5/light.h"
#include "scene5/mesh.h"

namespace VTRL::Testing {

QXC::AABB BoxAround(const QXC::Vector3& centre, const QXC::Vector3& half_extents)
{
    return QXC::AABB(centre - half_extents, centre + half_extents);
}

QXC::Camera CameraLookingAt(const QXC::Vector3& eye, const QXC::Vector3& target, float near_z, float far_z)
{
    QXC::Camera camera;
    camera.Perspective(60.0f, 512, 512, near_z, far_z);
    camera.LookAt(eye, target, QXC::Vector3(0.0f, 1.0f, 0.0f));
    camera.Update();
    return camera;
}

int32_t FlagsMeshFilter::Filter(const QXC::Camera& /*camera*/, QXC::Mesh* mesh)
{
    filtered.push_back(mesh);
    // Recorded above even when dropped, so filtered shows what reached the filter rather than what
    // was bucketed. Flags 3 give bucket 3; flags 5 have the drop bit and give -1.
    return (mesh->flags & kDropFlag) != 0 ? -1 : static_cast<int32_t>(mesh->flags & 3u);
}

RenderListCompare FlagsMeshFilter::GetSortFunction(int32_t bucket)
{
    return bucket == 3 ? CompareFarToNear : CompareNearToFar;
}

QXC::XRoom* CullScene::AddRoom(const std::string& name, const QXC::AABB& box)
{
    auto* room = new QXC::XRoom(name);
    // Taken before the push, so the index equals the room's position in scene.rooms.
    room->index = static_cast<int>(scene.rooms.size());
    room->box = box;
    // Each plane is a normal and an offset whose value is positive outside the box: with box.max.x
    // = 5 the first gives x - 5, which is 1 at x = 6 and negative inside.
    room->cullPlanes = {
        {1.0f, 0.0f, 0.0f, -box.max.x}, {-1.0f, 0.0f, 0.0f, box.min.x}, {0.0f, 1.0f, 0.0f, -box.max.y},
        {0.0f, -1.0f, 0.0f, box.min.y}, {0.0f, 0.0f, 1.0f, -box.max.z}, {0.0f, 0.0f, -1.0f, box.min.z},
    };
    scene.rooms.push_back(room);
    scene.sceneBox.Merge(box);
    return room;
}

Mesh* CullScene::AddMesh(QXC::XRoom* room, const std::string& name, const QXC::AABB& box, uint32_t flags)
{
    auto* mesh = new Mesh(name, nullptr, nullptr);
    mesh->box = box;
    mesh->centre = box.GetCenter();
    mesh->flags = flags;
    mesh->room = room;
    room->meshes.push_back(mesh);
    return mesh;
}

QXC::XPortal* CullScene::ConnectThroughPortal(QXC::XRoom* a, QXC::XRoom* b, const QXC::Vector3& centre,
                                              float half_size)
{
    auto* portal = new QXC::XPortal(a->GetName() + "_" + b->GetName());
    const float x = centre.x;
    // The corners run round the square in order; the plane is calculated from them, so they must
    // be set first.
    portal->points = {{x, centre.y - half_size, centre.z - half_size},
                      {x, centre.y + half_size, centre.z - half_size},
                      {x, centre.y + half_size, centre.z + half_size},
                      {x, centre.y - half_size, centre.z + half_size}};
    portal->CalculatePlane();
    portal->Connect(a, b);
    scene.portals.push_back(portal);
    // The value 1 leaves the link open; a test closes it by setting 0.
    auto* link = new QXC::XRoomLink{a, b, portal, 1};
    scene.roomLinks.push_back(link);
    a->connections.push_back(link);
    b->connections.push_back(link);
    return portal;
}

void CullScene::ConnectWithoutPortal(QXC::XRoom* a, QXC::XRoom* b)
{
    auto* link = new QXC::XRoomLink{a, b, nullptr, 1};
    scene.roomLinks.push_back(link);
    a->connections.push_back(link);
    b->connections.push_back(link);
}

QXC::Actor* CullScene::AddActor(const std::string& name, const QXC::AABB& box, const std::vector<QXC::XRoom*>& rooms)
{
    auto* actor = new QXC::Actor(name, false);
    // The root is no mesh of the actor: it is created without the actor as user data.
    actor->root = new QXC::Node(name + "_root", QXC::OBJECT_MESH_NODE, nullptr, nullptr);
    actor->box = box;
    scene.actors.push_back(actor);
    for (QXC::XRoom* room : rooms)
        room->actors.push_back(actor);
    return actor;
}

Mesh* CullScene::AddActorMesh(QXC::Actor* actor, const std::string& name, const QXC::AABB& box, uint32_t flags)
{
    auto* mesh = new Mesh(name, actor->root, actor);
    mesh->box = box;
    mesh->centre = box.GetCenter();
    mesh->flags = flags;
    return mesh;
}

Light* CullScene::AddLight(QXC::Actor* actor, const std::string& name, int32_t type, const QXC::Vector3& position,
                           float radius, bool box_light)
{
    auto* shape = new QXC::LightShape(name + "_shape");
    scene.lightShapes.push_back(shape);
    shape->lightType = type;
    shape->intensity = 1.0f;
    shape->radius = radius;
    shape->fovDeg = 60.0f;
    if (box_light) {
        shape->width = shape->height = shape->depth = radius;
        shape->isBoxLight = true;
    }
    auto* light = new Light(nullptr, name, actor->root, actor);
    light->shape = shape;
    // Elements 12 to 14 hold the translation. Shape and position are set before Update, so that it
    // works from the final values.
    light->worldTransforms[0].m[12] = position.x;
    light->worldTransforms[0].m[13] = position.y;
    light->worldTransforms[0].m[14] = position.z;
    light->Update(0);
    return light;
}

QXC::EnvProbe* CullScene::AddProbe(QXC::XRoom* room, const QXC::AABB& box)
{
    // The vector owns the probe through a pointer, so the address given to the room stays good
    // when the vector grows.
    QXC::EnvProbe* probe = m_probes.emplace_back(std::make_unique<QXC::EnvProbe>()).get();
    probe->box = box;
    room->probes.push_back(probe);
    return probe;
}

}  // namespace VTRL::Testing
