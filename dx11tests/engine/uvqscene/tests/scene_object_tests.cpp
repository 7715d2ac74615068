/*
 * Checks a scene object on its own, with no device or data folder set up: which factories it
 * answers for, the values its counters begin with, and how a tessellation change picks materials
 * by name and limits the result. Each test builds its own scene, so none depends on another.
 */
#include <gtest/gtest.h>

#include <dx11tests/uvq_scene_27.h>
#include <qxc/material.h>

namespace {

TEST(SceneObject, RegistersItsObjectFactories) {
    UVQ_Scene_27 scene;
    EXPECT_EQ(scene.GetFactory(2), &scene.GetLightFactory());
    EXPECT_EQ(scene.GetFactory(7), &scene.GetEmitterFactory());
    EXPECT_NE(scene.GetFactory(6), nullptr);
    EXPECT_EQ(scene.GetFactory(3), nullptr);

    // Slot 3 stays null until this call, so the null check above has to come first.
    scene.CreateMaterialFactory();
    ASSERT_NE(scene.GetMaterialFactory(), nullptr);
    EXPECT_EQ(scene.GetFactory(3), scene.GetMaterialFactory());
    EXPECT_NE(scene.GetTextureFactory(), nullptr);
    EXPECT_NE(scene.GetMesh3Factory(), nullptr);
}

TEST(SceneObject, CountersStartUnmeasured) {
    UVQ_Scene_27 scene;
    EXPECT_EQ(scene.textureCount, -1);
    EXPECT_EQ(scene.samplesPassed, -1);
    EXPECT_EQ(scene.instructionCount, -1);
    EXPECT_EQ(scene.coveredPixels, 0u);
    EXPECT_TRUE(scene.bloom);
    // Nothing was created, so releasing twice is harmless.
    scene.ReleaseResources();
    scene.ReleaseResources();
}

TEST(SceneObject, AdjustsTessellationOfMatchingMaterials) {
    UVQ_Scene_27 scene;
    auto* car = new QXC::Material("vtrl4_car_disp_body");
    auto* cliff = new QXC::Material("vtrl4_cliff1_disp");
    scene.materials = {car, cliff};
    car->tessellationReserved = 16.0f;
    cliff->tessellationReserved = 16.0f;

    struct Step {
        const char* pattern;
        float value;
        bool absolute;
        float car;
        float cliff;
    };
    // The steps build on each other. The pattern may match any part of a name. Absolute values
    // replace and others add: 16 becomes 32, then 32 - 0.1 = 31.9. Results stay within 1 to 64, so
    // 128 ends as 64 and 31.9 - 100 as 1.
    const Step steps[] = {
        {"vtrl4_car_disp", 32.0f, true, 32.0f, 16.0f},
        {"vtrl4_car_disp", -0.1f, false, 31.9f, 16.0f},
        {"vtrl4_cliff1_disp", 128.0f, true, 31.9f, 64.0f},
        {"_disp", -100.0f, false, 1.0f, 1.0f},
        {"nothing", 50.0f, true, 1.0f, 1.0f},
    };
    for (const Step& step : steps) {
        scene.AdjustTessellationFactor(step.pattern, step.value, step.absolute);
        EXPECT_FLOAT_EQ(car->tessellationReserved, step.car) << step.pattern;
        EXPECT_FLOAT_EQ(cliff->tessellationReserved, step.cliff) << step.pattern;
    }
}

} // namespace
