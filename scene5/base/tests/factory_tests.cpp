/*
 * Checks how objects made by the two factories are linked, first by calling the factories directly
 * and then by loading a small scene from text files. Two further tests cover the shaft's shot list
 * and the early return of a hidden light. The tests that need a scene take it from the SceneTest
 * fixture; the others run without one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qxc/actor.h"
#include "qxc/light_shape.h"
#include "scene5/light.h"
#include "scene5/light_factory.h"
#include "scene5/particle_system_factory.h"
#include "scene_fixture.h"

namespace VTRL::testing {
namespace {

// The light is reachable from its parent node and its actor only; making it adds nothing to the
// scene's own lists.
TEST_F(SceneTest, LightFactoryMakesSceneLightsThatNoSceneListHolds)
{
    QXC::Actor actor("lamp_post", false);
    QXC::Node parent("post", QXC::OBJECT_MESH_NODE, nullptr, nullptr);
    LightFactory factory(scene.get());
    Light* light = factory.Create("lamp", &parent, &actor);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetFactory(), &factory);
    EXPECT_EQ(light->GetFactory()->GetScene(), scene.get());
    EXPECT_EQ(light->GetName(), "lamp");
    EXPECT_EQ(light->GetType(), QXC::OBJECT_LIGHT);
    EXPECT_EQ(light->parent, &parent);
    EXPECT_EQ(parent.children, std::vector<QXC::Node*>{light});
    EXPECT_EQ(actor.lights, std::vector<QXC::Node*>{light});
    EXPECT_EQ(light->GetLightshaft()->name, "lamp_lightshaft");
    // No shot has been selected yet, so current still holds the defaults of ShaftValues.
    EXPECT_EQ(light->GetLightshaft()->current, (ShaftValues{42, 32, 0.0f}));
    EXPECT_TRUE(scene->actors.empty());
    EXPECT_TRUE(scene->lightShapes.empty());
    EXPECT_TRUE(scene->engineList.empty());
}

TEST(Lightshaft, SelectShotFillsMissingShotsWithDefaults)
{
    Lightshaft shaft("lamp_lightshaft");
    shaft.values = {{0, 16, 0.5f}, {1, 8, 0.25f}};
    // Two entries exist, so positions 2, 3, 4 and 5 are filled in and the last one becomes
    // current.
    shaft.SelectShot(5);
    const std::vector<ShaftValues> expected = {{0, 16, 0.5f}, {1, 8, 0.25f}, {2, 32, 0.0f},
                                               {3, 32, 0.0f}, {4, 32, 0.0f}, {5, 32, 0.0f}};
    EXPECT_EQ(shaft.values, expected);
    EXPECT_EQ(shaft.current, (ShaftValues{5, 32, 0.0f}));

    // Going back to an earlier shot neither shrinks the list nor changes the entries from the
    // file.
    shaft.SelectShot(1);
    EXPECT_EQ(shaft.values.size(), 6u);
    EXPECT_EQ(shaft.current, (ShaftValues{1, 8, 0.25f}));

    Lightshaft empty("x");
    // Even shot 0 needs an entry added when the list is empty.
    empty.SelectShot(0);
    EXPECT_EQ(empty.values, std::vector<ShaftValues>{(ShaftValues{0, 32, 0.0f})});
}

// With a null factory there is no scene to be warming up, so the shape's values apply. The first
// call returns early and leaves the intensity at 0; once visible, the light gets 5.0 * 0.5 = 2.5.
TEST(Light, HiddenLightIsNotUpdated)
{
    QXC::LightShape shape("s");
    shape.intensity = 5.0f;
    Light light(nullptr, "lamp", nullptr, nullptr);
    light.shape = &shape;
    light.visible = false;
    light.Update(0);
    EXPECT_EQ(light.current_intensity, 0.0f);
    light.visible = true;
    light.intensity_multiplier = 0.5f;
    light.Update(0);
    EXPECT_EQ(light.current_intensity, 2.5f);
}

// With a null system the call returns null and leaves the parent untouched, so no half-attached
// child remains.
TEST(ParticleSystemFactory, CreatesNoEmitterYet)
{
    ParticleSystemFactory factory(nullptr);
    QXC::Node parent("torch", QXC::OBJECT_MESH_NODE, nullptr, nullptr);
    EXPECT_EQ(factory.Create("flames", &parent, nullptr), nullptr);
    EXPECT_TRUE(parent.children.empty());
    EXPECT_EQ(factory.GetParticleSystem(), nullptr);
}

TEST_F(SceneTest, SceneFilesLoadThroughTheEngineFactories)
{
    // The shape file must exist before Process, since the light line in actors.txt names it.
    folder.Write("lights/lamp_shape.json", R"({"light_type": 1, "light_intensity": 4.0})");
    folder.Write("actors.txt",
                 "xActor_a _ _ 0\n"
                 "root xActor_a _\n"
                 "lamp root light lamp_shape\n"
                 "fire root emitter flames\n");
    ASSERT_EQ(scene->Process(0xFFFFFFFFu, "scene.xml"), QXC::QXC_OK);
    ASSERT_EQ(scene->actors.size(), 1u);
    QXC::Actor* actor = scene->actors[0];
    ASSERT_EQ(actor->lights.size(), 1u);
    auto* light = dynamic_cast<Light*>(actor->lights[0]);
    ASSERT_NE(light, nullptr);
    // Proves that the reader went through the scene's own factory and not another way of making
    // lights.
    EXPECT_EQ(light->GetFactory(), &scene->light_factory);
    ASSERT_NE(light->shape, nullptr);
    EXPECT_EQ(light->shape->intensity, 4.0f);
    // The emitter line leaves a plain node: no emitter is made yet.
    EXPECT_TRUE(actor->emitters.empty());
    QXC::Node* fire = actor->root->FindByName("fire");
    ASSERT_NE(fire, nullptr);
    // The node is still in the tree under its name, so the rest of the actor loads around the
    // emitter line.
    EXPECT_EQ(dynamic_cast<Light*>(fire), nullptr);
}

}  // namespace
}  // namespace VTRL::testing
