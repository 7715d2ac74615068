// What the main frustum culler lists for the frame of the authored test scene, on the recording
// back end: the visible irradiance probes (none behind the camera, the near/far split at the
// camera's near plane) as the GI passes and the irradiance volumes take them, and switch 4, which
// adds the view camera's extra meshes and a selected room's meshes to the culled meshes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "qxc/camera.h"
#include "qxc/env_probe.h"
#include "qxc/mesh.h"
#include "qxc/xroom.h"
#include "scene5/frustum_cull.h"
#include "scene5/global_illumination.h"
#include "scene5/mesh.h"
#include "scene5/mesh3.h"
#include "scene5/scene5_pipeline.h"
#include "scene5/shader_uniforms.h"
#include "scene5/testing/authored_scene_test.h"

namespace {

using VTRL::RenderSwitches;

// A Draw or Dispatch: its job, shader, cull mode, first vertex buffer, and the probe index it
// gave ("envprobe_index" as a float for draws, the index list's first words for dispatches).
struct Work
{
    uint32_t job = 0;
    uint32_t shader = 0;
    NGL_cull_mode cull = NGL_CULL_NONE;
    uint32_t vertex_buffer = 0;
    bool dispatch = false;
    uint32_t groups_y = 0;
    float probe_index = -1.0f;
    std::vector<uint32_t> index_list;
};

std::vector<Work>& Recorded()
{
    static std::vector<Work> work;
    return work;
}

const void* SlotValue(const void** values, const char* name)
{
    const int32_t slot = VTRL::FindUniformSlot(name);
    return slot >= 0 ? values[slot] : nullptr;
}

void CapturingDraw(uint32_t job, NGL_primitive, uint32_t shader, uint32_t count, const uint32_t* buffers, uint32_t,
                   NGL_cull_mode cull, const void** values)
{
    Work work;
    work.job = job;
    work.shader = shader;
    work.cull = cull;
    work.vertex_buffer = count > 0 ? buffers[0] : 0;
    if (const void* index = SlotValue(values, "envprobe_index"))
        std::memcpy(&work.probe_index, index, sizeof(float));
    Recorded().push_back(work);
}

void CapturingDispatch(uint32_t job, uint32_t shader, uint32_t, uint32_t y, uint32_t, const void** values)
{
    Work work;
    work.job = job;
    work.shader = shader;
    work.dispatch = true;
    work.groups_y = y;
    if (const auto* list = static_cast<const uint32_t*>(SlotValue(values, "envprobe_index"))) {
        for (uint32_t i = 0; i < y; ++i)
            work.index_list.push_back(list[4 * i]);
    }
    Recorded().push_back(work);
}

class CulledListsTest : public VTRL::Testing::AuthoredSceneTest
{
protected:
    void SetUp() override
    {
        Load(
            [this] {
                auto created = std::make_unique<VTRL::Scene5Pipeline>();
                scene = created.get();
                return created;
            },
            VTRL::Testing::AuthoredSceneSettings(), CapturingDraw, CapturingDispatch);
        ASSERT_FALSE(HasFatalFailure());
        scene->EnableFreeCamera(true);
    }

    // One frame seen by the free camera from `eye` towards `target`.
    void FrameFrom(const QXC::Vector3& eye, const QXC::Vector3& target)
    {
        scene->GetFreeCamera()->LookAt(eye, target, QXC::Vector3(0.0f, 1.0f, 0.0f));
        Recorded().clear();
        driver->Frame(40);
    }

    std::vector<const Work*> Matching(bool (*match)(const Work&, uint32_t), uint32_t value) const
    {
        std::vector<const Work*> found;
        for (const Work& work : Recorded())
            if (match(work, value))
                found.push_back(&work);
        return found;
    }
    std::vector<const Work*> OfJob(uint32_t job) const
    {
        return Matching([](const Work& w, uint32_t j) { return w.job == j; }, job);
    }
    std::vector<const Work*> OfShader(int32_t shader) const
    {
        return Matching([](const Work& w, uint32_t s) { return w.shader == s; }, static_cast<uint32_t>(shader));
    }

    // The scene's probe with the given index in the GI object's list.
    const QXC::EnvProbe* Probe(int32_t index) const { return &scene->GetProbes()[static_cast<size_t>(index)]; }

    static std::vector<int32_t> Indices(const std::vector<VTRL::IrradianceProbe>& probes)
    {
        std::vector<int32_t> indices;
        for (const VTRL::IrradianceProbe& probe : probes)
            indices.push_back(probe.index);
        return indices;
    }

    static bool Contains(const std::vector<int32_t>& indices, int32_t index)
    {
        return std::find(indices.begin(), indices.end(), index) != indices.end();
    }

    size_t Listed(const QXC::Mesh* mesh) const
    {
        size_t count = 0;
        for (const auto& bucket : scene->GetVisibleLists().buckets)
            count += static_cast<size_t>(std::count(bucket.begin(), bucket.end(), mesh));
        return count;
    }

    VTRL::Scene5Pipeline* scene = nullptr;
};

// The test scene's six probes lie along x at -6, -6, -2, 2, 6, 6 (boxes of half extent 2, the
// middle two 4 deep in z). Seen from x = -1 along +x, probes 0 and 1 are behind the camera,
// probe 2 holds the camera and probe 3 starts 1 ahead.
TEST_F(CulledListsTest, TheVisibleProbesAreTheCullersWithTheNearPlaneSplit)
{
    ASSERT_FALSE(HasFatalFailure());
    FrameFrom(QXC::Vector3(-1.0f, 1.5f, 0.0f), QXC::Vector3(5.0f, 1.5f, 0.0f));
    const VTRL::FrustumCull& culler = *scene->GetFrustumCull();
    const VTRL::GlobalIllumination& gi = *scene->GetGlobalIllumination();
    const VTRL::VisibleLists& visible = scene->GetVisibleLists();

    EXPECT_EQ(visible.probes, culler.probes);
    std::vector<int32_t> culled_near, culled_far;
    for (const QXC::EnvProbe* probe : culler.probes_near)
        culled_near.push_back(gi.ProbeIndex(probe));
    for (const QXC::EnvProbe* probe : culler.probes_far)
        culled_far.push_back(gi.ProbeIndex(probe));
    const std::vector<int32_t> near_indices = Indices(visible.near_probes);
    const std::vector<int32_t> far_indices = Indices(visible.far_probes);
    EXPECT_EQ(near_indices, culled_near);
    EXPECT_EQ(far_indices, culled_far);
    EXPECT_FALSE(Contains(near_indices, 0) || Contains(far_indices, 0));
    EXPECT_FALSE(Contains(near_indices, 1) || Contains(far_indices, 1));
    EXPECT_EQ(near_indices, std::vector<int32_t>{2});
    EXPECT_TRUE(Contains(far_indices, 3));
    for (const VTRL::IrradianceProbe& drawn : visible.far_probes) {
        EXPECT_EQ(drawn.center, Probe(drawn.index)->position);
        EXPECT_EQ(drawn.half_extent, Probe(drawn.index)->halfExtent);
    }

    // The GI passes: one transfer per listed probe, the reduction over their indices in order.
    const size_t count = visible.probes.size();
    EXPECT_EQ(OfJob(gi.GetTransferJob()).size(), count);
    const auto sh = OfJob(gi.GetShJob());
    ASSERT_EQ(sh.size(), 1u);
    EXPECT_EQ(sh[0]->groups_y, count);
    std::vector<uint32_t> expected_list;
    for (const QXC::EnvProbe* probe : culler.probes)
        expected_list.push_back(static_cast<uint32_t>(gi.ProbeIndex(probe)));
    EXPECT_EQ(sh[0]->index_list, expected_list);

    // The volumes: the near probes inside out first, then the far ones.
    const auto volumes = OfShader(scene->m_shader_codes.light_irradiance);
    ASSERT_EQ(volumes.size(), near_indices.size() + far_indices.size());
    for (size_t i = 0; i < volumes.size(); ++i) {
        const bool near = i < near_indices.size();
        const int32_t index = near ? near_indices[i] : far_indices[i - near_indices.size()];
        EXPECT_EQ(volumes[i]->probe_index, static_cast<float>(index)) << i;
        EXPECT_EQ(volumes[i]->cull, near ? NGL_CULL_FRONT : NGL_CULL_BACK) << i;
    }
}

TEST_F(CulledListsTest, AProbeReachingTheNearPlaneIsListedAsNear)
{
    ASSERT_FALSE(HasFatalFailure());
    // Probe 3's box starts at x = 0; the free camera's near plane is 0.1 ahead of the eye.
    const struct
    {
        float eye_x;
        bool near;
    } kCases[] = {{-0.05f, true}, {-0.15f, false}, {-1.0f, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.eye_x);
        FrameFrom(QXC::Vector3(c.eye_x, 1.5f, 0.0f), QXC::Vector3(5.0f, 1.5f, 0.0f));
        const VTRL::VisibleLists& visible = scene->GetVisibleLists();
        EXPECT_EQ(Contains(Indices(visible.near_probes), 3), c.near);
        EXPECT_EQ(Contains(Indices(visible.far_probes), 3), !c.near);
    }
}

TEST_F(CulledListsTest, NoVisibleProbeMeansNoGiWorkForProbes)
{
    ASSERT_FALSE(HasFatalFailure());
    // High above the scene, looking up.
    FrameFrom(QXC::Vector3(0.0f, 60.0f, 0.0f), QXC::Vector3(0.0f, 100.0f, 0.1f));
    const VTRL::GlobalIllumination& gi = *scene->GetGlobalIllumination();
    EXPECT_TRUE(scene->GetVisibleLists().probes.empty());
    EXPECT_TRUE(OfJob(gi.GetTransferJob()).empty());
    EXPECT_TRUE(OfJob(gi.GetShJob()).empty());
    EXPECT_TRUE(OfShader(scene->m_shader_codes.light_irradiance).empty());
    // The direct light still accumulates into the lightmap.
    EXPECT_FALSE(OfJob(gi.GetDirectLightJob()).empty());
}

// Switch 4: the extra meshes and the selected room's meshes join the culled lists, each once.
TEST_F(CulledListsTest, SwitchFourAddsTheExtraMeshesAndTheSelectedRoomsMeshes)
{
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GE(scene->rooms.size(), 2u);
    const QXC::Vector3 eye(0.0f, 60.0f, 0.0f), up_there(0.0f, 100.0f, 0.1f);
    FrameFrom(eye, up_there);
    const std::vector<QXC::Mesh*>& room_meshes = scene->rooms[1]->meshes;
    ASSERT_FALSE(room_meshes.empty());
    auto* extra = dynamic_cast<VTRL::Mesh*>(scene->rooms[0]->meshes.front());
    ASSERT_NE(extra, nullptr);
    ASSERT_EQ(Listed(extra), 0u) << "the sky view sees no room mesh";

    scene->SetExtraVisibleMeshes({extra, extra});
    EXPECT_TRUE(scene->SelectRoom(1));
    FrameFrom(eye, up_there);
    EXPECT_EQ(Listed(extra), 0u) << "switch 4 is off";

    scene->SetRenderSwitch(RenderSwitches::kExtraMeshList, true);
    FrameFrom(eye, up_there);
    EXPECT_EQ(Listed(extra), 1u);
    // Through the main filter: a mesh kept out of the main view (flags 5) stays out.
    for (const QXC::Mesh* mesh : room_meshes)
        EXPECT_EQ(Listed(mesh), (mesh->flags & 5u) == 5u ? 0u : 1u) << mesh->GetName();
    // The G-buffer draws the extra mesh's geometry.
    const auto* geometry = dynamic_cast<const VTRL::Mesh3*>(extra->geometry);
    ASSERT_NE(geometry, nullptr);
    EXPECT_TRUE(std::any_of(Recorded().begin(), Recorded().end(),
                            [&](const Work& w) { return w.vertex_buffer == geometry->vertex_buffer; }));

    // Room 0 selects no room; an index outside the list is refused and changes nothing.
    EXPECT_FALSE(scene->SelectRoom(static_cast<int32_t>(scene->rooms.size())));
    EXPECT_FALSE(scene->SelectRoom(-1));
    EXPECT_EQ(scene->GetSelectedRoom(), 1);
    EXPECT_TRUE(scene->SelectRoom(0));
    scene->SetExtraVisibleMeshes({});
    FrameFrom(eye, up_there);
    for (const auto& bucket : scene->GetVisibleLists().buckets)
        EXPECT_TRUE(bucket.empty());
}

TEST_F(CulledListsTest, AMeshTheCullAlreadyListedIsNotListedAgain)
{
    ASSERT_FALSE(HasFatalFailure());
    scene->SetRenderSwitch(RenderSwitches::kExtraMeshList, true);
    const QXC::Vector3 eye(-1.0f, 1.5f, 0.0f), target(5.0f, 1.5f, 0.0f);
    FrameFrom(eye, target);
    const std::vector<QXC::Mesh*>& room_meshes = scene->rooms[0]->meshes;
    std::vector<VTRL::Mesh*> seen;
    std::vector<size_t> before;
    for (QXC::Mesh* mesh : room_meshes) {
        if (Listed(mesh) > 0) {
            seen.push_back(dynamic_cast<VTRL::Mesh*>(mesh));
            before.push_back(Listed(mesh));
        }
    }
    ASSERT_FALSE(seen.empty());
    scene->SetExtraVisibleMeshes(seen);
    FrameFrom(eye, target);
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(Listed(seen[i]), before[i]) << seen[i]->GetName();
}

}  // namespace
