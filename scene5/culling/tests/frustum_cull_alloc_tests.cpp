// A steady-state cull allocates nothing: the global allocator is replaced by one that counts
// while a test asks it to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "qxc/actor.h"
#include "qxc/testing/recording_os.h"
#include "qxc/xroom.h"
#include "scene5/frustum_cull.h"
#include "scene5/light.h"
#include "scene5/testing/cull_scene.h"

namespace {

// Switched on only around Cull, so scene building and the test framework's own allocations stay
// out of the count.
bool g_counting = false;
int g_allocations = 0;

}  // namespace

void* operator new(std::size_t size)
{
    if (g_counting)
        ++g_allocations;
    // malloc may return null for size 0 without being out of memory, so one byte is asked for
    // instead.
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

// The sized form needs replacing too: the compiler may choose it, and memory from malloc must go
// back through free.
void operator delete(void* memory, std::size_t /*size*/) noexcept
{
    std::free(memory);
}

namespace VTRL::testing {
namespace {

using Testing::BoxAround;
using Testing::CameraLookingAt;

TEST(FrustumCullAllocation, SteadyStateCullAllocatesNothing)
{
    QXC::Testing::RecordingOS::Install();
    FrustumCull::ResetInstanceCounter();
    Testing::CullScene s;
    const QXC::Vector3 half(5.0f, 5.0f, 5.0f);
    QXC::XRoom* a = s.AddRoom("A", BoxAround({-5.0f, 0.0f, 0.0f}, half));
    QXC::XRoom* b = s.AddRoom("B", BoxAround({5.0f, 0.0f, 0.0f}, half));
    QXC::XRoom* c = s.AddRoom("C", BoxAround({15.0f, 0.0f, 0.0f}, half));
    // Two portals lead from A into B, so the scene has a room that can be reached by more than one
    // path.
    s.ConnectThroughPortal(a, b, {0.0f, 0.0f, 0.0f}, 2.0f);
    s.ConnectThroughPortal(a, b, {0.0f, 3.0f, 0.0f}, 1.0f);
    s.ConnectWithoutPortal(b, c);
    for (QXC::XRoom* room : {a, b, c}) {
        for (int i = 0; i < 20; ++i) {
            const float x = room->box.min.x + 0.5f * static_cast<float>(i);
            s.AddMesh(room, "m", BoxAround({x, 0.0f, 0.0f}, {0.2f, 0.2f, 0.2f}), static_cast<uint32_t>(i % 4));
        }
        s.AddProbe(room, BoxAround(room->box.GetCenter(), {1.0f, 1.0f, 1.0f}));
    }
    QXC::Actor* actor = s.AddActor("actor", BoxAround({5.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}), {a, b});
    s.AddActorMesh(actor, "actor_mesh", BoxAround({5.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}));
    for (int i = 0; i < 4; ++i) {
        Light* light = s.AddLight(actor, "lamp", 1 + i % 2, {static_cast<float>(2 * i), 0.0f, 0.0f}, 1.0f);
        light->hasLightshaft = true;
    }

    Testing::FlagsMeshFilter filter;
    FrustumCull culler(&s.scene, &filter);
    culler.SetLightsEnabled(true);
    culler.SetProbesEnabled(true);
    // The filter's record must not grow during a measured cull. The scene holds 3 * 20 + 1 = 61
    // meshes, so even three culls in a row without a clear need 183 entries at one call per mesh.
    filter.filtered.reserve(1000);
    const QXC::Camera cameras[] = {
        CameraLookingAt({-8.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}),
        CameraLookingAt({-8.0f, 1.0f, 1.0f}, {10.0f, 2.0f, 0.0f}),
        CameraLookingAt({-20.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}),
    };
    // The first culls grow the lists, which the counter sees.
    g_allocations = 0;
    g_counting = true;
    for (const QXC::Camera& camera : cameras)
        culler.Cull(camera);
    g_counting = false;
    // Shows that the counter works; without it the zeros below would prove nothing. The shaft list
    // must be filled as well, or its handling would go unmeasured.
    EXPECT_GT(g_allocations, 0);
    ASSERT_FALSE(culler.shaft_lights.empty());

    for (const QXC::Camera& camera : cameras) {
        // clear keeps the capacity, so recording again allocates nothing.
        filter.filtered.clear();
        g_allocations = 0;
        g_counting = true;
        culler.Cull(camera);
        g_counting = false;
        EXPECT_EQ(g_allocations, 0);
        EXPECT_FALSE(culler.buckets[0].empty());
    }
    QXC::OS::Release(&QXC::g_os);
}

}  // namespace
}  // namespace VTRL::testing
