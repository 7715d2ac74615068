/*
 * Checks the bucket choice, the per-frame mesh values and the sort orders of the main and shadow
 * filters. Most checks go through Filter, which also runs Scene5Mesh::Update, so the values left
 * on the mesh can be compared afterwards. The tables hold one case per row, and a fresh fixture
 * for each row keeps values from leaking between cases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "qxc/camera.h"
#include "qxc/keyframe_node.h"
#include "qxc/light.h"
#include "qxc/material.h"
#include "scene5/mesh_filter.h"
#include "scene5/scene5_mesh.h"

namespace {

using QXC::Material;

// A mesh with a unit box centred at `centre`, drawn with its own material.
struct MeshFixture
{
    // With a parent given, the fixture does not take ownership of the mesh; only a parentless one
    // goes into the smart pointer.
    explicit MeshFixture(QXC::Vector3 centre = {}, QXC::Node* parent = nullptr) : mesh(new VTRL::Scene5Mesh("m", parent, nullptr))
    {
        mesh->box = QXC::AABB(centre - QXC::Vector3(0.5f, 0.5f, 0.5f), centre + QXC::Vector3(0.5f, 0.5f, 0.5f));
        mesh->SetMaterials(&material, &material);
        if (!parent)
            owned.reset(mesh);
    }

    // Declared before the owning pointer, so it is destroyed after an owned mesh that still points
    // to it.
    Material material{"mat"};
    VTRL::Scene5Mesh* mesh;
    std::unique_ptr<VTRL::Scene5Mesh> owned;
};

TEST(MeshFilterTest, BucketsOfTheMainAndShadowFilters)
{
    struct Case {
        const char* name;
        uint32_t flags;
        int32_t opacity;
        bool has_emissive;
        float emissive;
        int32_t main_bucket;
        int32_t shadow_bucket;
    };
    // Flags 5 and flags 4 show that the main filter needs both bits to drop a mesh. The last row
    // has a negative intensity but no emissive texture, so the intensity must be ignored and the
    // mesh stays in bucket 3.
    const Case cases[] = {
        {"flags 5 only cast shadows", 5, Material::OPACITY_OPAQUE, false, 0.0f, -1, 0},
        {"flags 5 transparent is nowhere", 5, Material::OPACITY_ALPHA_BLEND, false, 0.0f, -1, -1},
        {"flags 4 without bit 0 is drawn", 4, Material::OPACITY_OPAQUE, false, 0.0f, 0, -1},
        {"opaque emissive off", 1, Material::OPACITY_OPAQUE, true, 0.0f, 0, 0},
        {"opaque emissive on", 1, Material::OPACITY_OPAQUE, true, 0.5f, 1, 0},
        {"opaque intensity without emissive texture", 0, Material::OPACITY_OPAQUE, false, 0.5f, 0, -1},
        {"alpha-tested", 1, Material::OPACITY_ALPHA_TEST, true, 0.5f, 2, 0},
        {"transparent emissive off is dropped", 1, Material::OPACITY_ALPHA_BLEND, true, 0.0f, -1, -1},
        {"transparent emissive on", 0, Material::OPACITY_ALPHA_BLEND, true, 0.5f, 3, -1},
        {"transparent without emissive texture", 0, Material::OPACITY_ALPHA_BLEND, false, 0.0f, 3, -1},
        {"transparent negative intensity without texture", 0, Material::OPACITY_ALPHA_BLEND, false, -1.0f, 3, -1},
    };
    const QXC::Camera camera;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshFixture f;
        f.mesh->flags = c.flags;
        f.material.opacityMode = c.opacity;
        f.material.hasEmissive = c.has_emissive;
        f.material.emissiveIntensity = c.emissive;
        VTRL::Scene5MainMeshFilter main;
        VTRL::Scene5ShadowMeshFilter shadow;
        // The main filter runs first and updates the mesh; the shadow filter's answer depends on
        // flags and opacity alone.
        EXPECT_EQ(main.Filter(camera, f.mesh), c.main_bucket);
        EXPECT_EQ(shadow.Filter(camera, f.mesh), c.shadow_bucket);
        shadow.SetAllCasters(1);
        // With all casters on, the flags no longer matter and only transparent meshes are refused,
        // so the expected value comes from the opacity and not from the table.
        EXPECT_EQ(shadow.Filter(camera, f.mesh), c.opacity == Material::OPACITY_ALPHA_BLEND ? -1 : 0);
    }
}

TEST(MeshFilterTest, DitherFadeFollowsTheDistance)
{
    struct Case {
        const char* name;
        float distance;
        float interval;
        float fade;
        int32_t bucket;
    };
    // The fade is (distance - 10) / interval. Interval 0 becomes 0.01, so 10.005 gives 0.005 /
    // 0.01 = 0.5. From a fade of 1 the mesh is dropped.
    const Case cases[] = {
        {"interval 0 is taken as 0.01", 10.005f, 0.0f, 0.5f, 0},
        {"fully faded at one interval", 10.01f, 0.0f, 1.0f, -1},
        {"past one interval", 10.02f, 0.0f, 2.0f, -1},
        {"nearer than the start", 9.0f, 2.0f, -0.5f, 0},
        {"half way", 11.0f, 2.0f, 0.5f, 0},
        {"one interval is dropped", 12.0f, 2.0f, 1.0f, -1},
    };
    QXC::Camera camera;
    // An eye away from the origin makes the test fail if the distance were measured from the
    // origin instead of the camera.
    camera.eye = QXC::Vector3(1.0f, 2.0f, 3.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshFixture f(camera.eye + QXC::Vector3(0.0f, 0.0f, c.distance));
        f.material.dithered = true;
        f.material.ditherStartDistance = 10.0f;
        f.material.ditherInterval = c.interval;
        VTRL::Scene5MainMeshFilter filter;
        EXPECT_EQ(filter.Filter(camera, f.mesh), c.bucket);
        // The tolerance is needed because subtracting 10 from a nearby float and dividing by 0.01
        // enlarges the rounding error.
        EXPECT_NEAR(f.mesh->dither_fade, c.fade, 1e-3f);
    }
    // An undithered mesh, far away and with an old fade of 3, must be reset to -1 before the drop
    // test; otherwise it would vanish.
    MeshFixture plain(camera.eye + QXC::Vector3(0.0f, 0.0f, 100.0f));
    plain.mesh->dither_fade = 3.0f;
    VTRL::Scene5MainMeshFilter filter;
    EXPECT_EQ(filter.Filter(camera, plain.mesh), 0);
    EXPECT_EQ(plain.mesh->dither_fade, -1.0f);
}

TEST(MeshFilterTest, FireTakesItsIntensityFromTheLight)
{
    struct Case {
        float light_intensity;
        float emissive;
    };
    // 1.5 / 3 is 0.5 and 6 / 3 is capped at 1; -1 and 0 are taken over as they are.
    const Case cases[] = {{1.5f, 0.5f}, {6.0f, 1.0f}, {-1.0f, -1.0f}, {0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.light_intensity);
        QXC::Light light("torch", nullptr, nullptr);
        light.intensity = c.light_intensity;
        MeshFixture f({}, &light);
        f.material.materialType = QXC::MATERIAL_FIRE;
        // A value none of the cases expects, so a result of 7 would show that the light was not
        // used.
        f.material.emissiveIntensity = 7.0f;
        f.mesh->time_offset_ms = 157;
        // Calls Update directly, since the bucket is of no interest here. The time is 2000 + 157
        // ms.
        f.mesh->Update(2000, QXC::Camera());
        EXPECT_FLOAT_EQ(f.mesh->emissive_intensity, c.emissive);
        EXPECT_FLOAT_EQ(f.mesh->fire_time, 2.157f);
    }
}

// The material's own intensity is 0, which would give bucket 0. Bucket 1 shows that the track was
// evaluated before the bucket was chosen.
TEST(MeshFilterTest, EmissiveTrackOverridesTheMaterialValue)
{
    // One constant segment holding 0.25.
    auto* track = new QXC::KeyframeNode;
    track->segment = new QXC::KeyframeSegment;
    track->segment->type = QXC::KEYFRAME_CONSTANT;
    track->segment->firstValue = QXC::Vector4(0.25f, 0.0f, 0.0f, 0.0f);
    MeshFixture f;
    f.material.hasEmissive = true;
    f.material.emissiveIntensity = 0.0f;
    f.material.emissiveAnimation = track;
    VTRL::Scene5MainMeshFilter filter;
    filter.SetTime(500);
    EXPECT_EQ(filter.Filter(QXC::Camera(), f.mesh), 1);
    EXPECT_FLOAT_EQ(f.mesh->emissive_intensity, 0.25f);
}

TEST(MeshFilterTest, SortOrders)
{
    // Three materials are enough to tell the orders apart: the shadow order treats opaque and
    // blended alike and puts only the tested mesh last.
    MeshFixture tested;
    tested.material.opacityMode = Material::OPACITY_ALPHA_TEST;
    MeshFixture opaque;
    MeshFixture blended;
    blended.material.opacityMode = Material::OPACITY_ALPHA_BLEND;
    // Entries may repeat a mesh, and the distances are set by hand, so they need not fit the mesh
    // boxes. Each distance is unique and identifies its entry after sorting.
    const std::vector<VTRL::RenderListEntry> entries = {
        {tested.mesh, 1.0f}, {opaque.mesh, 5.0f}, {tested.mesh, 0.5f}, {opaque.mesh, 2.0f}, {blended.mesh, 3.0f}};
    auto sorted = [&](VTRL::RenderListCompare compare) {
        // Works on a copy so that each order starts from the same unsorted list.
        std::vector<VTRL::RenderListEntry> list = entries;
        std::stable_sort(list.begin(), list.end(), compare);
        std::vector<float> distances;
        for (const auto& entry : list)
            distances.push_back(entry.distance);
        return distances;
    };
    VTRL::Scene5MainMeshFilter main;
    VTRL::Scene5ShadowMeshFilter shadow;
    EXPECT_EQ(main.GetBucketCount(), 4);
    EXPECT_EQ(shadow.GetBucketCount(), 1);
    for (int32_t bucket = 0; bucket < 3; ++bucket)
        EXPECT_EQ(sorted(main.GetSortFunction(bucket)), (std::vector<float>{0.5f, 1.0f, 2.0f, 3.0f, 5.0f}));
    EXPECT_EQ(sorted(main.GetSortFunction(3)), (std::vector<float>{5.0f, 3.0f, 2.0f, 1.0f, 0.5f}));
    // Untested entries come first as 2, 3, 5, then the tested ones as 0.5, 1, although those are
    // nearer.
    EXPECT_EQ(sorted(shadow.GetSortFunction(0)), (std::vector<float>{2.0f, 3.0f, 5.0f, 0.5f, 1.0f}));
}

}  // namespace
