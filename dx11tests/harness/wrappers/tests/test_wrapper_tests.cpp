// The pass-through wrapper: what reaches the wrapped test, how the frame state travels both
// ways, the answers without a wrapped test, and the ownership of the wrapped test.

#include "dx11tests/test_wrapper.h"

#include "wrapper_fixture.h"

namespace {

using wrappertest::ProbeTest;

class PassThrough : public TestWrapper {
public:
    using TestWrapper::TestWrapper;
    float getScore() override { return 0.0f; }
    const char* getUnit() override { return "frames"; }
};

class TestWrapperTest : public wrappertest::WrapperFixture {};

TEST_F(TestWrapperTest, PassesTheOperationsToTheWrappedTest) {
    ProbeTest* probe = newProbe();
    probe->initStatus = QXC::QXC_UNSUPPORTED_TC_TYPE;
    PassThrough wrapper(&setup_, probe);

    EXPECT_EQ(wrapper.Initialize(), QXC::QXC_UNSUPPORTED_TC_TYPE);
    EXPECT_EQ(wrapper.GetStatus(), QXC::QXC_UNSUPPORTED_TC_TYPE);
    EXPECT_EQ(probe->initCalls, 1);

    float progress = 0.0f;
    wrapper.setProgress(&progress);
    EXPECT_EQ(probe->progress(), &progress);

    probe->resizeAnswer = false;
    EXPECT_FALSE(wrapper.resize(800, 600));
    EXPECT_EQ(probe->resizedTo, (std::vector<int>{800, 600}));

    probe->hides = true;
    probe->flag = false;
    EXPECT_TRUE(wrapper.hidesFrameRate());
    EXPECT_FALSE(wrapper.reservedFlag());
    EXPECT_EQ(wrapper.reservedCount(), 7);

    wrapper.beginFrame();
    wrapper.freeResources();
    wrapper.reservedHook();
    wrapper.finishFrame();
    EXPECT_EQ(probe->beginCalls, 1);
    EXPECT_EQ(probe->freeCalls, 1);
    EXPECT_EQ(probe->hookCalls, 1);
    EXPECT_EQ(probe->finishCalls, 1);
}

// The wrapped test sees the wrapper's frame count and hands back its time, status and count, so
// that the wrapper's records describe the frames the wrapped test rendered.
TEST_F(TestWrapperTest, FrameStateTravelsToTheWrappedTestAndBack) {
    ProbeTest* probe = newProbe();
    PassThrough wrapper(&setup_, probe);
    ASSERT_EQ(wrapper.Initialize(), QXC::QXC_OK);

    for (int time : {0, 16, 33}) {
        EXPECT_TRUE(wrapper.animate(time));
        EXPECT_TRUE(wrapper.renderFrame(nullptr));
    }
    EXPECT_EQ(probe->renderCalls, 3);
    EXPECT_EQ(probe->framesSeenByAnimate, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(wrapper.GetFrameCount(), 3u);
    EXPECT_EQ(wrapper.GetCurrentTimeMs(), 33);

    // The wrapper's state wins over what the wrapped test holds when a call begins.
    probe->ResetFrameCount();
    EXPECT_TRUE(wrapper.renderFrame(nullptr));
    EXPECT_EQ(probe->GetFrameCount(), 4u);
    EXPECT_EQ(wrapper.GetFrameCount(), 4u);

    probe->animateStatus = QXC::QXC_OUT_OF_MEMORY;
    probe->keepRunning = false;
    EXPECT_FALSE(wrapper.animate(50));
    EXPECT_EQ(wrapper.GetStatus(), QXC::QXC_OUT_OF_MEMORY);

    wrapper.setElapsedTime(1000);
    std::vector<ORQ::TestResultRecord> records;
    ASSERT_EQ(wrapper.appendResults(records), 1);
    EXPECT_EQ(records[0].frames, 4);
    EXPECT_EQ(records[0].errorCode, QXC::QXC_OUT_OF_MEMORY);
    EXPECT_FLOAT_EQ(static_cast<float>(records[0].fps), 4.0f);
}

TEST_F(TestWrapperTest, WithoutAWrappedTestAnswersTheDefaults) {
    PassThrough wrapper(&setup_, nullptr);
    EXPECT_EQ(wrapper.Initialize(), QXC::QXC_OK);
    EXPECT_FALSE(wrapper.animate(0));
    EXPECT_FALSE(wrapper.renderFrame(nullptr));
    EXPECT_TRUE(wrapper.resize(10, 10));
    EXPECT_FALSE(wrapper.hidesFrameRate());
    EXPECT_FALSE(wrapper.reservedFlag());
    EXPECT_EQ(wrapper.reservedCount(), 0);
    float progress = 0.0f;
    wrapper.setProgress(&progress);
    wrapper.beginFrame();
    wrapper.freeResources();
    wrapper.reservedHook();
    wrapper.finishFrame();
    EXPECT_EQ(wrapper.GetFrameCount(), 0u);
}

TEST_F(TestWrapperTest, DeletesTheWrappedTestWithItself) {
    bool destroyed = false;
    {
        PassThrough wrapper(&setup_, newProbe(&destroyed));
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
}

} // namespace
