// What the scene exports' community entries make from the adapter's setup record: an Engine2, or
// a new Engine2 inside the battery run or the quality match.

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <qxc/file.h>
#include <qxc/testing/recording_os.h>

#include "dx11tests/battery_test.h"
#include "dx11tests/d3d_state_stack.h"
#include "dx11tests/device_globals.h"
#include "dx11tests/engine2.h"
#include "dx11tests/fbo.h"
#include "dx11tests/globals_setup.h"
#include "dx11tests/quality_match.h"
#include "dx11tests/testing/reference_host.h"
#include "vantrel30_dx/vantrel_community.h"

namespace {

namespace fs = std::filesystem;

// Makes the protected CreateTest callable, so a test can build the scene object without init and
// its service report.
template <typename T>
class Maker : public VantrelCommunityA<T> {
public:
    using VantrelCommunityA<T>::CreateTest;
};

// Draining, off the charger.
class DrainingOS : public QXC::Testing::RecordingOS {
public:
    // Each reading lowers the level before returning it, so the first gives 0.899 and no two
    // readings are equal.
    double GetBatteryLevel() override { return level -= 0.001; }
    bool IsOnCharger() override { return false; }

    double level = 0.9;
};

class SceneTestCreation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host_.isValid());
        // The process id and test name keep parallel runs apart. The directory is removed first in
        // case an earlier process with the same id left one behind.
        scratch_ = fs::path(::testing::TempDir()) /
                   ("dx11_community_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(scratch_);
        fs::create_directories(scratch_ / "root");
        fs::create_directories(scratch_ / "write");
        // A link avoids copying the shaders. Removing the scratch tree later deletes the link and
        // not the directory it points to.
        fs::create_directory_symlink(fs::path(DX11_DATA) / "shaders_dx_bin", scratch_ / "root" / "shaders_dx_bin");
        ORQ::SetGraphicsContext(&host_.context());
        ASSERT_TRUE(ORQ::CreateGlobals((scratch_ / "root").c_str(), (scratch_ / "write").c_str()));
        // The object in g_os is released before the pointer is overwritten, as nothing here could
        // reach it afterwards. TearDown releases the draining one through the same pointer.
        QXC::OS::Release(&QXC::g_os);
        os_ = new DrainingOS;
        QXC::g_os = os_;
        descriptor_.SetTestName("dx_fangor_battery").SetEngine("Engine2").SetPlayTime(100);
        descriptor_.SetWindowWidth(640).SetWindowHeight(360).SetTestWidth(64).SetTestHeight(32);
    }
    void TearDown() override {
        ORQ::FBO::SetCurrent(nullptr);
        ORQ::DestroyGlobals();
        D3DStateStack::Install(nullptr);
        QXC::File::ClearDataPaths();
        QXC::OS::Release(&QXC::g_os);
        // With an error code, remove_all reports a failed clean-up there instead of throwing out
        // of TearDown.
        std::error_code ignored;
        fs::remove_all(scratch_, ignored);
    }

    // The loop at whose start the battery run made for the description stops.
    int loopsPlayed() {
        Maker<BatteryTestA<Engine2>> maker;
        const std::unique_ptr<ORQ::TestBase> made = maker.CreateTest(setup_);
        auto* battery = dynamic_cast<BatteryTestA<Engine2>*>(made.get());
        EXPECT_NE(battery, nullptr);
        // The function returns a value, so it cannot use ASSERT. It returns -1, which no case
        // expects as a loop count.
        if (battery == nullptr) return -1;
        EXPECT_NE(dynamic_cast<Engine2*>(battery->GetWrapped()), nullptr);
        // Each step asks for the time at which a loop would start, in units of the 100 ms play
        // time. With a count of 3 the calls at 0, 100 and 200 go on and the one at 300 stops,
        // giving 3. The limit of 100 ends the search if the run never stops.
        int loop = 0;
        while (loop < 100 && battery->animate(loop * descriptor_.playTimeMs)) ++loop;
        return loop;
    }

    dx11testing::ReferenceHost host_{D3D_FEATURE_LEVEL_11_1, 640, 360};
    ORQ::TestDescriptor descriptor_;
    // Must stay declared after the host and the descriptor, since members are built in declaration
    // order and this one takes the context from the host. It refers to the descriptor by address,
    // so a test can change the description after SetUp and before CreateTest.
    ORQ::GlobalsSetup setup_{&host_.context(), &descriptor_, "dx_fangor"};
    DrainingOS* os_ = nullptr;
    fs::path scratch_;
};

TEST_F(SceneTestCreation, ThePlainSceneTestIsAnEngine2) {
    Maker<Engine2> maker;
    const std::unique_ptr<ORQ::TestBase> made = maker.CreateTest(setup_);
    auto* engine = dynamic_cast<Engine2*>(made.get());
    ASSERT_NE(engine, nullptr);
    // Compares addresses, not contents: the engine has to work on the caller's descriptor and
    // setup, which must therefore outlive it.
    EXPECT_EQ(engine->GetDescriptor(), &descriptor_);
    EXPECT_EQ(engine->GetSetup(), &setup_);
}

TEST_F(SceneTestCreation, TheBatteryRunPlaysTheDescriptionsLoopsOrThirty) {
    struct Case {
        int loopCount;
        int loops;
    };
    // Zero selects the default of 30. The values 3 and 45 lie on either side of it, showing that
    // 30 is neither a minimum nor a maximum. Keep new counts below the limit of 100 in
    // loopsPlayed.
    const Case cases[] = {{0, 30}, {3, 3}, {45, 45}};
    for (const Case& c : cases) {
        descriptor_.SetLoopCount(c.loopCount);
        EXPECT_EQ(loopsPlayed(), c.loops) << "loop_count " << c.loopCount;
    }
}

TEST_F(SceneTestCreation, TheQualityMatchOwnsItsEngine2AndUsesNoReferenceFolder) {
    // Set before the match is made, because the expected reference file name below contains the
    // test name.
    descriptor_.SetTestName("dx_fangor_qmatch");
    Maker<QualityMatchA<Engine2>> maker;
    const std::unique_ptr<ORQ::TestBase> made = maker.CreateTest(setup_);
    auto* match = dynamic_cast<QualityMatchA<Engine2>*>(made.get());
    ASSERT_NE(match, nullptr);
    EXPECT_NE(dynamic_cast<Engine2*>(match->GetWrapped()), nullptr);
    // With an empty folder argument the name has no leading directory before "common/".
    EXPECT_EQ(match->GetReferenceFileName(), "common/ref_dx_fangor_qmatch.png");
    // Owned: the sanitizer's leak check sees the Engine2 go with the match.
}

} // namespace
