// Time of one FrustumCull::Cull over a generated scene of 3600 meshes in twelve rooms joined by
// portals, as a ratio against the peer measured in the same run: every mesh box tested against
// the view frustum, filtered and bucketed, with the same per-bucket sorts (a culler without
// rooms or portals). Prints the median of several runs with their spread, and how many meshes
// each lists. Run by hand on a release-type build.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "qxc/convex_culling.h"
#include "qxc/os.h"
#include "qxc/xroom.h"
#include "scene5/frustum_cull.h"
#include "scene5/mesh.h"
#include "scene5/testing/cull_scene.h"

namespace {

constexpr int kRooms = 12;
constexpr int kMeshesPerRoom = 300;
constexpr float kRoomWidth = 20.0f;
// Each timed sample covers 200 culls, so the cost of reading the clock is spread over many of
// them.
constexpr int kCullsPerRun = 200;
// Odd, so that the sorted ratios have a true middle element, ratios[3].
constexpr int kRuns = 7;

double TimeMs(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The peer: every room mesh against the frustum, then the filter and the sorts.
class BruteForceCull
{
public:
    BruteForceCull(QXC::SceneHandler& scene, VTRL::MeshFilter& filter) : m_scene(scene), m_filter(filter)
    {
        buckets.resize(static_cast<size_t>(filter.GetBucketCount()));
    }

    void Cull(const QXC::Camera& camera)
    {
        QXC::Vector4 planes[5];
        int count = 0;
        // Left, right, bottom, top and near, negated to point outward as CullAABB is given them in
        // FrustumCull. The far plane (index 4) is left out, which matches the culler's default.
        for (int i : {0, 1, 2, 3, 5})
            planes[count++] = -camera.planes[i];
        for (std::vector<VTRL::RenderListEntry>& bucket : buckets)
            bucket.clear();
        for (QXC::XRoom* room : m_scene.rooms) {
            for (QXC::Mesh* mesh : room->meshes) {
                if (QXC::CullAABB(planes, count, mesh->box) == -1)
                    continue;
                const int32_t b = m_filter.Filter(camera, mesh);
                // The sort key is the value of the near plane at the mesh centre, the same depth
                // the culler uses for room meshes.
                if (b >= 0)
                    buckets[static_cast<size_t>(b)].push_back({mesh, camera.planes[5].dot(QXC::Vector4(mesh->centre))});
            }
        }
        // Stable, so meshes of equal depth stay in discovery order, as the culler arranges with
        // its order field.
        for (size_t i = 0; i < buckets.size(); ++i)
            std::stable_sort(buckets[i].begin(), buckets[i].end(), m_filter.GetSortFunction(static_cast<int32_t>(i)));
    }

    size_t Listed() const
    {
        size_t total = 0;
        for (const auto& bucket : buckets)
            total += bucket.size();
        return total;
    }

    std::vector<std::vector<VTRL::RenderListEntry>> buckets;

private:
    QXC::SceneHandler& m_scene;
    VTRL::MeshFilter& m_filter;
};

}  // namespace

int main()
{
    // Makes the culler below instance 0, a number that is allowed to cull.
    VTRL::FrustumCull::ResetInstanceCounter();
    VTRL::Testing::CullScene scene;
    // A fixed seed gives the same scene on every run of a build, so results can be compared.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float half = kRoomWidth * 0.5f;
    QXC::XRoom* previous = nullptr;
    // The rooms form a row along x: room r spans 20r to 20r + 20, so its centre is at 20r + 10.
    for (int r = 0; r < kRooms; ++r) {
        const float centre_x = kRoomWidth * static_cast<float>(r) + half;
        QXC::XRoom* room = scene.AddRoom("room" + std::to_string(r), VTRL::Testing::BoxAround({centre_x, 0.0f, 0.0f}, {half, half, half}));
        for (int m = 0; m < kMeshesPerRoom; ++m) {
            // Each coordinate lies within 10 units of the room centre on its axis, so centres stay
            // in the room while a box close to a wall may reach past it.
            const QXC::Vector3 centre(centre_x + (unit(random) - 0.5f) * kRoomWidth, (unit(random) - 0.5f) * kRoomWidth,
                                      (unit(random) - 0.5f) * kRoomWidth);
            const float size = 0.1f + unit(random) * 0.5f;
            // The four flag values take turns, which gives 75 meshes of each value per room.
            scene.AddMesh(room, "mesh", VTRL::Testing::BoxAround(centre, {size, size, size}), static_cast<uint32_t>(m % 4));
        }
        // The portal sits in the wall shared with the previous room, at x = 20r. Twelve rooms thus
        // get eleven portals.
        if (previous)
            scene.ConnectThroughPortal(previous, room, {kRoomWidth * static_cast<float>(r), 0.0f, 0.0f}, 3.0f);
        previous = room;
    }

    VTRL::Testing::FlagsMeshFilter filter;
    filter.filtered.reserve(kRooms * kMeshesPerRoom);
    VTRL::FrustumCull culler(&scene.scene, &filter);
    BruteForceCull peer(scene.scene, filter);
    // The eye is in the first room and looks down the row, so every further room can be reached
    // only through a chain of portals.
    const QXC::Camera camera = VTRL::Testing::CameraLookingAt({2.0f, 1.0f, 0.5f}, {200.0f, 0.0f, 0.0f}, 0.1f, 1000.0f);

    const auto ours = [&] {
        for (int i = 0; i < kCullsPerRun; ++i) {
            // Cleared before each cull on both sides, so the filter's record does not grow over
            // the 200 culls and costs both the same.
            filter.filtered.clear();
            culler.Cull(camera);
        }
    };
    const auto theirs = [&] {
        for (int i = 0; i < kCullsPerRun; ++i) {
            filter.filtered.clear();
            peer.Cull(camera);
        }
    };
    // One untimed round each lets the lists reach their working capacity before anything is
    // measured.
    ours();
    theirs();

    std::vector<double> ratios;
    double ours_total = 0.0;
    double theirs_total = 0.0;
    for (int run = 0; run < kRuns; ++run) {
        // Both sides are timed back to back in every run, so a slow change in machine speed
        // largely cancels out in the ratio.
        const double a = TimeMs(ours);
        const double b = TimeMs(theirs);
        ours_total += a;
        theirs_total += b;
        ratios.push_back(a / b);
    }
    // After sorting, front, middle and back are the minimum, the median and the maximum.
    std::sort(ratios.begin(), ratios.end());
    size_t listed = 0;
    for (const auto& bucket : culler.buckets)
        listed += bucket.size();
    // A ratio below 1 means the culler is faster than the peer. The means divide the totals by 7 *
    // 200 = 1400 culls, and the listed counts are those of the last cull.
    std::printf("Cull over %d meshes in %d rooms: %.2fx frustum-only peer (runs %d, spread %.2f-%.2f; "
                "mean %.3f ms vs %.3f ms per cull; %zu vs %zu meshes listed)\n",
                kRooms * kMeshesPerRoom, kRooms, ratios[kRuns / 2], kRuns, ratios.front(), ratios.back(),
                ours_total / kRuns / kCullsPerRun, theirs_total / kRuns / kCullsPerRun, listed, peer.Listed());
    return 0;
}
