/*
 * Finds what one camera can see and sorts it for drawing. Cull empties the outputs, draws a new
 * frame number and rebuilds the camera planes; then VisitRoom, FollowConnection and
 * BuildPortalPlanes call each other in turn, each portal giving the next room its own set of
 * planes. Without a camera room, only the first room and the scene's actors are tested. Accepted
 * objects are stamped with the frame number, so several paths to a room do not list them twice.
 * Planes point outward throughout: a negative value is inside. Depth range and sorting are settled
 * after the walk, and AppendMeshes relies on the frame and camera that Cull left behind.
 */
#include "scene5/frustum_cull.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "qxc/actor.h"
#include "qxc/convex_culling.h"
#include "qxc/env_probe.h"
#include "qxc/math_utils.h"
#include "qxc/scene_handler.h"
#include "qxc/xportal.h"
#include "qxc/xroom.h"
#include "scene5/frustum_cull_count.h"
#include "scene5/light.h"
#include "scene5/mesh.h"
#include "scene5/scene_log.h"

namespace VTRL {

namespace {

// Frame numbers are drawn from one process-wide sequence, so that no two culls share one: a
// culler that takes over the stamp slot of a destroyed one, and cullers stamping the same lights
// and probes, never mistake another cull's stamp for their own.
uint32_t g_last_frame = 0;

uint32_t NextFrame()
{
    // Zero is skipped when the counter wraps, because it marks actor stamps that no cull has set:
    // after 0xFFFFFFFF comes 1.
    if (++g_last_frame == 0)
        ++g_last_frame;
    return g_last_frame;
}

// The sign tells the side of the plane; the value is a distance only when the plane's normal has
// unit length.
float PlaneValue(const QXC::Vector4& plane, const QXC::Vector3& point)
{
    return plane.x * point.x + plane.y * point.y + plane.z * point.z + plane.w;
}

void BoxCorners(const QXC::AABB& box, QXC::Vector3 corners[8])
{
    // The bits of i choose between min and max for x, y and z: i = 5 (binary 101) gives max x, min
    // y, max z.
    for (int i = 0; i < 8; ++i) {
        corners[i] = QXC::Vector3((i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                                  (i & 4) ? box.max.z : box.min.z);
    }
}

}  // namespace

// m_can_cull is computed from m_instance_index, so the index has to stay declared before it in the
// class: members are initialised in declaration order.
FrustumCull::FrustumCull(QXC::SceneHandler* scene, MeshFilter* filter)
    : m_scene(scene), m_filter(filter), m_instance_index(FrustumCullCount::Take()),
      m_can_cull(m_instance_index < static_cast<uint32_t>(Mesh::kMaxCullers))
{
    if (!m_can_cull)
        SceneLog("FrustumCull: Too many instances!");
    // A negative bucket count is treated as none; cast directly it would become a huge size.
    buckets.resize(static_cast<size_t>(std::max(filter->GetBucketCount(), 0)));
    for (size_t i = 0; i < scene->actors.size(); ++i)
        m_actor_indices.emplace(scene->actors[i], static_cast<uint32_t>(i));
    m_actor_stamps.assign(scene->actors.size(), 0);
}

FrustumCull::~FrustumCull()
{
    FrustumCullCount::Release();
}

void FrustumCull::ResetInstanceCounter()
{
    FrustumCullCount::Reset();
}

void FrustumCull::Reset()
{
    for (std::vector<Mesh*>& bucket : buckets)
        bucket.clear();
    probes.clear();
    probes_near.clear();
    probes_far.clear();
    m_room_path.clear();
    lights.clear();
    shaft_lights.clear();
    visible_actor_count = 0;
    // The new number outdates all earlier stamps at once, so no mesh, actor, light or probe has to
    // be visited to clear it.
    m_frame = NextFrame();
    // Reversed extremes let the first box set both ends through min and max; Cull also recognises
    // them as "nothing was seen".
    m_near = FLT_MAX;
    m_far = -FLT_MAX;
}

void FrustumCull::Cull(const QXC::Camera& camera)
{
    // Runs before the check of m_can_cull, so a culler that may not cull still ends with empty
    // outputs and default depths.
    Reset();
    m_current_room = nullptr;
    if (m_can_cull) {
        // The culling planes are always those of the -1 to 1 depth convention.
        m_camera = camera;
        // The depth convention is a global setting: it is saved, switched off while the copied
        // camera rebuilds its projection and planes, and put back for the other users.
        const bool zero_to_one = QXC::IsZeroToOneDepth();
        QXC::SetZeroToOneDepth(false);
        // A field of view of 0 marks an orthographic camera, which is rebuilt from its borders
        // instead.
        if (m_camera.fov != 0.0f) {
            m_camera.Perspective(m_camera.fov, static_cast<unsigned>(m_camera.width),
                                 static_cast<unsigned>(m_camera.height), m_camera.nearZ, m_camera.farZ);
        } else {
            m_camera.Ortho(m_camera.left, m_camera.right, m_camera.bottom, m_camera.top, m_camera.nearZ,
                           m_camera.farZ);
        }
        m_camera.Update();
        QXC::SetZeroToOneDepth(zero_to_one);

        // Outward planes: left, right, bottom, top, near, and far when it is enabled.
        int count = 0;
        for (int i : {0, 1, 2, 3, 5})
            m_frustum_planes[count++] = -m_camera.planes[i];
        if (m_far_plane_enabled)
            m_frustum_planes[count++] = -m_camera.planes[4];

        const std::vector<QXC::XRoom*>& rooms = m_scene->rooms;
        // A portal path holds each room once, so no path is deeper than the room count.
        if (m_portal_planes.size() < rooms.size())
            m_portal_planes.resize(rooms.size());
        // With fewer than two rooms there is nothing to walk to, so the search for the camera's
        // room is skipped.
        if (m_portal_culling && rooms.size() >= 2)
            m_current_room = m_scene->FindRoom(m_camera.eye);
        if (m_current_room) {
            VisitRoom(m_current_room, m_frustum_planes, count, true);
        } else {
            // Without a camera room only the first room is tested, with no portals followed.
            // Actors then come from the scene's list, whereas the portal walk takes them from the
            // rooms it enters.
            if (!rooms.empty())
                VisitRoom(rooms[0], m_frustum_planes, count, false);
            if (m_actors_enabled)
                CullActors();
        }
    }

    // A box reaching behind the near plane gives a negative minimum, which is replaced by the
    // default: -9.5 becomes 0.1. A valid far depth of 240 becomes 245, while the default far gets
    // no margin.
    if (m_near < 0.0f || m_near == FLT_MAX)
        m_near = kDefaultNear;
    if (m_far < 0.0f || m_far == -FLT_MAX)
        m_far = kDefaultFar;
    else
        m_far += kFarMargin;

    for (size_t i = 0; i < buckets.size(); ++i) {
        // A bucket without a compare function keeps its discovery order.
        const RenderListCompare compare = m_filter->GetSortFunction(static_cast<int32_t>(i));
        if (compare && !buckets[i].empty())
            SortMeshes(buckets[i], compare);
    }
    if (!shaft_lights.empty())
        SortShaftLights();
}

void FrustumCull::AppendMeshes(const std::vector<QXC::Mesh*>& meshes)
{
    if (!m_can_cull)
        return;
    for (QXC::Mesh* node : meshes) {
        auto* mesh = static_cast<Mesh*>(node);
        uint32_t& stamp = mesh->cull_stamps[m_instance_index];
        if (stamp == m_frame)
            continue;
        // Stamped before the filter is asked, so a mesh the filter turns down is not offered again
        // in this cull.
        stamp = m_frame;
        AddMesh(mesh, m_filter->Filter(m_camera, mesh));
    }
}

// A room can be visited several times in one cull, each time with other planes. Objects outside
// the planes stay unstamped, so that a later path may still accept them.
void FrustumCull::VisitRoom(QXC::XRoom* room, const QXC::Vector4* planes, int count, bool follow_portals)
{
    for (QXC::Mesh* node : room->meshes) {
        auto* mesh = static_cast<Mesh*>(node);
        uint32_t& stamp = mesh->cull_stamps[m_instance_index];
        if (stamp == m_frame || QXC::CullAABB(planes, count, mesh->box) == -1)
            continue;
        stamp = m_frame;
        AddMesh(mesh, m_filter->Filter(m_camera, mesh));
    }

    if (m_actors_enabled) {
        for (QXC::Actor* actor : room->actors) {
            uint32_t& stamp = ActorStamp(actor);
            // An accepted actor had its lights collected on that same visit, so skipping the whole
            // actor loses nothing.
            if (stamp == m_frame)
                continue;
            if (QXC::CullAABB(planes, count, actor->box) != -1) {
                stamp = m_frame;
                if (CollectActorMeshes(actor))
                    ++visible_actor_count;
                ExtendDepthRange(actor->box);
            }
            // Done even when the actor's box is outside, since a light can reach into view from
            // there; CollectLight makes its own test.
            if (m_lights_enabled)
                CollectActorLights(actor);
        }
    }

    if (m_probes_enabled) {
        for (QXC::EnvProbe* probe : room->probes) {
            if (probe->cullStamp == m_frame || QXC::CullAABB(planes, count, probe->box) == -1)
                continue;
            probe->cullStamp = m_frame;
            probes.push_back(probe);
            QXC::Vector3 corners[8];
            BoxCorners(probe->box, corners);
            // The near plane's value is positive in front of the camera, so one corner at or below
            // zero puts the probe into probes_near.
            const bool reaches_camera_side = std::any_of(
                corners, corners + 8, [this](const QXC::Vector3& c) { return -NearPlaneDistance(c) >= 0.0f; });
            (reaches_camera_side ? probes_near : probes_far).push_back(probe);
        }
    }

    if (follow_portals) {
        // The room stays on the path only while its connections are followed. This stops cycles
        // but lets another path enter the same room through a different portal.
        m_room_path.push_back(room);
        for (const QXC::XRoomLink* link : room->connections)
            FollowConnection(room, *link, planes, count);
        m_room_path.pop_back();
    }

    ExtendDepthRange(room->box);
}

void FrustumCull::FollowConnection(QXC::XRoom* room, const QXC::XRoomLink& link, const QXC::Vector4* planes,
                                   int count)
{
    QXC::XRoom* other = link.firstRoom == room ? link.secondRoom : link.firstRoom;
    if (!other || std::find(m_room_path.begin(), m_room_path.end(), other) != m_room_path.end())
        return;
    const std::vector<std::vector<uint8_t>>& visibility = m_scene->roomVisibility;
    // The table is read from the camera's room to the target, not from the room being left. Pairs
    // outside the table count as visible.
    if (!visibility.empty() && m_current_room) {
        const auto from = static_cast<size_t>(m_current_room->index);
        const auto to = static_cast<size_t>(other->index);
        if (from < visibility.size() && to < visibility[from].size() && visibility[from][to] == 0)
            return;
    }
    // A link without a portal does not narrow the view: the other room is tested with the same
    // planes.
    if (!link.portal) {
        if (QXC::CullAABB(planes, count, other->box) != -1)
            VisitRoom(other, planes, count, true);
        return;
    }
    if (link.value != 1)
        return;
    // The path holds this room, so the depth is at least 1 and, for rooms of the scene's list, at
    // most the room count. Growing here moves the inner lists, whose buffers (the callers' planes)
    // stay where they are.
    const size_t depth = m_room_path.size() - 1;
    if (depth >= m_portal_planes.size())
        m_portal_planes.resize(depth + 1);
    // Deeper levels write only to later entries, so the planes handed to VisitRoom stay intact
    // during the recursion. The reference itself may go stale when the outer list grows and is not
    // used after that call.
    std::vector<QXC::Vector4>& edge_planes = m_portal_planes[depth];
    if (BuildPortalPlanes(link, planes, count, edge_planes))
        VisitRoom(other, edge_planes.data(), static_cast<int>(edge_planes.size()), true);
}

bool FrustumCull::BuildPortalPlanes(const QXC::XRoomLink& link, const QXC::Vector4* planes, int count,
                                    std::vector<QXC::Vector4>& out)
{
    // Sutherland-Hodgman: what lies on the inner side (value <= 0) of every plane stays.
    m_clip_in.assign(link.portal->points.begin(), link.portal->points.end());
    // Each plane clips the result of the one before; the loop ends early once the polygon has
    // vanished.
    for (int i = 0; i < count && !m_clip_in.empty(); ++i) {
        m_clip_out.clear();
        const size_t n = m_clip_in.size();
        for (size_t k = 0; k < n; ++k) {
            const QXC::Vector3& v = m_clip_in[k];
            const QXC::Vector3& w = m_clip_in[(k + 1) % n];
            const float sv = PlaneValue(planes[i], v);
            const float sw = PlaneValue(planes[i], w);
            // A vertex exactly on the plane is kept here, and the strict comparisons below add no
            // crossing for it, so it is not doubled.
            if (sv <= 0.0f)
                m_clip_out.push_back(v);
            // The crossing divides the edge in proportion to the two values: sv = -1 and sw = 3
            // give -1 / (-1 - 3) = 0.25, a quarter of the way from v to w.
            if ((sv < 0.0f && sw > 0.0f) || (sv > 0.0f && sw < 0.0f))
                m_clip_out.push_back(v + (w - v) * (sv / (sv - sw)));
        }
        std::swap(m_clip_in, m_clip_out);
    }
    // Emptied before the early return, so planes left by an earlier path at this depth cannot be
    // taken for a result.
    out.clear();
    if (m_clip_in.empty())
        return false;

    const QXC::Vector3& eye = m_camera.eye;
    // Seen from the other side the polygon winds the opposite way; swapping the operands of the
    // cross product keeps the normals pointing outward.
    const bool eye_on_positive_side = PlaneValue(link.portal->plane, eye) > 0.0f;
    const size_t n = m_clip_in.size();
    for (size_t k = 0; k < n; ++k) {
        const QXC::Vector3& v = m_clip_in[k];
        QXC::Vector3 edge = m_clip_in[(k + 1) % n] - v;
        edge.Normalize();
        QXC::Vector3 to_eye = eye - v;
        to_eye.Normalize();
        QXC::Vector3 normal = eye_on_positive_side ? edge.cross(to_eye) : to_eye.cross(edge);
        normal.Normalize();
        // The normal is perpendicular to the edge and to the line to the eye, so with this offset
        // the plane passes through the eye and the portal's edge.
        out.emplace_back(normal, -normal.dot(v));
    }
    return true;
}

void FrustumCull::CullActors()
{
    for (QXC::Actor* actor : m_scene->actors) {
        // An actor the first room listed is not listed twice.
        uint32_t& stamp = ActorStamp(actor);
        // Tests against the whole camera, as no portal has narrowed the view on this route.
        if (stamp != m_frame && m_camera.IsVisible(actor->box)) {
            stamp = m_frame;
            if (CollectActorMeshes(actor))
                ++visible_actor_count;
            ExtendDepthRange(actor->box);
        }
        if (m_lights_enabled)
            CollectActorLights(actor);
    }
}

// The meshes get no box test of their own, because the actor's box has already passed. The actor's
// stamp, not the mesh stamps, keeps this from running twice in a cull.
bool FrustumCull::CollectActorMeshes(QXC::Actor* actor)
{
    bool any = false;
    for (QXC::Node* node : actor->meshes) {
        auto* mesh = static_cast<Mesh*>(node);
        const int32_t bucket = m_filter->Filter(m_camera, mesh);
        if (mesh->visible && bucket != -1) {
            AddMesh(mesh, bucket);
            any = true;
        }
    }
    return any;
}

void FrustumCull::CollectActorLights(QXC::Actor* actor)
{
    for (QXC::Node* node : actor->lights) {
        auto* light = dynamic_cast<Light*>(node);
        if (light && light->visible)
            CollectLight(light);
    }
}

// The reference points into a vector that may grow on the next call, so it must not be held across
// another ActorStamp call.
uint32_t& FrustumCull::ActorStamp(const QXC::Actor* actor)
{
    // Actors that joined the scene after construction get their slot when first seen.
    auto [entry, added] = m_actor_indices.try_emplace(actor, static_cast<uint32_t>(m_actor_stamps.size()));
    // The index was taken from the size before this push, so it names exactly the slot added here.
    if (added)
        m_actor_stamps.push_back(0);
    return m_actor_stamps[entry->second];
}

void FrustumCull::CollectLight(Light* light)
{
    if (light->cull_stamp == m_frame)
        return;
    // Stamped before the visibility test, so a rejected light is not tested again. That is sound
    // because the test uses the whole camera and gives the same answer on every portal path.
    light->cull_stamp = m_frame;
    // Type-0 lights without a box light the whole view.
    const bool has_volume = light->GetLightType() != 0 || light->IsBoxLight();
    if (has_volume && !m_camera.IsVisible(light->world_box))
        return;
    lights.push_back(light);
    // A light without a volume reaches everywhere and has no depth of its own to add.
    if (has_volume)
        ExtendDepthRange(light->world_box);
    if (light->hasLightshaft)
        shaft_lights.push_back(light);
}

void FrustumCull::AddMesh(Mesh* mesh, int32_t bucket)
{
    // Drops a mesh the filter refused with a negative bucket, and one whose bucket does not exist.
    if (bucket < 0 || static_cast<size_t>(bucket) >= buckets.size())
        return;
    buckets[static_cast<size_t>(bucket)].push_back(mesh);
    // Instances 0 and 1 leave no mark; instance 2 writes entry 1, instance 3 entry 2. The
    // condition also keeps the index from wrapping below zero.
    if (m_instance_index > 1)
        mesh->frustum_marks[m_instance_index - 1].x = 1.0f;
}

float FrustumCull::NearPlaneDistance(const QXC::Vector3& point) const
{
    return PlaneValue(m_camera.planes[5], point);
}

void FrustumCull::ExtendDepthRange(const QXC::AABB& box)
{
    QXC::Vector3 corners[8];
    BoxCorners(box, corners);
    float smallest = FLT_MAX;
    float largest = -FLT_MAX;
    for (const QXC::Vector3& corner : corners) {
        const float d = NearPlaneDistance(corner);
        // Comparisons with NaN are false, so min and max would silently pass over such a corner;
        // the whole box is ignored instead.
        if (std::isnan(d))
            return;
        smallest = std::min(smallest, d);
        largest = std::max(largest, d);
    }
    // Empty and unbounded boxes say nothing about the depth range.
    if (largest >= FLT_MAX)
        return;
    m_near = std::min(m_near, smallest);
    m_far = std::max(m_far, largest);
}

void FrustumCull::StableSort(std::vector<SortItem>& items, RenderListCompare compare)
{
    // Equal keys keep their discovery order; unlike std::stable_sort this needs no buffer.
    std::sort(items.begin(), items.end(), [compare](const SortItem& a, const SortItem& b) {
        // Comparing both ways detects equal keys, and the unique order then decides: of two equal
        // entries with orders 3 and 7, 3 comes first.
        if (compare(a.entry, b.entry))
            return true;
        if (compare(b.entry, a.entry))
            return false;
        return a.order < b.order;
    });
}

void FrustumCull::SortMeshes(std::vector<Mesh*>& bucket, RenderListCompare compare)
{
    m_mesh_sort.clear();
    for (size_t i = 0; i < bucket.size(); ++i) {
        Mesh* mesh = bucket[i];
        // Meshes owned by an actor are sorted by the centre of their current box, the others by
        // their stored centre.
        const bool of_actor = mesh->userData && mesh->userData->GetType() == QXC::OBJECT_ACTOR;
        const QXC::Vector3 point = of_actor ? mesh->box.GetCenter() : mesh->centre;
        // The depth is computed once per mesh here, not again in every comparison.
        m_mesh_sort.push_back({{mesh, NearPlaneDistance(point)}, static_cast<uint32_t>(i)});
    }
    StableSort(m_mesh_sort, compare);
    for (size_t i = 0; i < bucket.size(); ++i)
        bucket[i] = static_cast<Mesh*>(m_mesh_sort[i].entry.mesh);
}

void FrustumCull::SortShaftLights()
{
    // The sort items carry no light, only its old position, so the lights are copied first;
    // writing back in place would overwrite entries still to be read.
    m_light_scratch.assign(shaft_lights.begin(), shaft_lights.end());
    m_light_sort.clear();
    for (size_t i = 0; i < shaft_lights.size(); ++i)
        m_light_sort.push_back({{nullptr, NearPlaneDistance(shaft_lights[i]->world_position)}, static_cast<uint32_t>(i)});
    StableSort(m_light_sort, CompareFarToNear);
    // With sorted orders 2, 0, 1 the first place receives the light that was third in discovery
    // order.
    for (size_t i = 0; i < m_light_sort.size(); ++i)
        shaft_lights[i] = m_light_scratch[m_light_sort[i].order];
}

}  // namespace VTRL
