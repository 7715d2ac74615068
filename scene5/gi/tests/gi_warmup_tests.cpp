// The SH work-group search on the recording back end, with a platform clock that moves only by
// the scripted cost of each dispatch of a size, and a device whose limits each case sets.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gi_recording_fixture.h"
#include "scene5/warmup_helper.h"

namespace VTRL::testing {
namespace {

using ngl::Slot;

// Runs the work-group size search against scripted time instead of real time. Run rebuilds the
// fixture for a device limit, puts ScriptedDispatch in place of the global Dispatch pointer, lets
// the search run and restores the pointer. Each dispatch moves the clock by the cost listed for
// its shader's size, so the timings the search sees are exact. Costs and refused sizes are static
// and outlive a test, so the cases that time candidates set both before calling Run.
class TestClock : public QXC::Testing::RecordingOS
{
public:
    double GetTimeMs() override { return now_ms; }
    double now_ms = 1000.0;
};

// Moves the clock by the cost of the dispatched shader's work-group size, counts the dispatches
// of each size and refuses the sizes listed.
struct ScriptedDispatch
{
    // Static because Dispatch is a plain function pointer and can carry no object; Run points
    // these at the objects of the rebuilt fixture.
    static inline TestClock* clock = nullptr;
    static inline ShaderFactory* factory = nullptr;
    static inline std::map<uint32_t, double> cost_ms;
    static inline std::set<uint32_t> refused;
    static inline std::map<uint32_t, int> counts;
    static inline std::vector<uint32_t> groups_y;
    static inline NGL_Dispatch_fn original = nullptr;

    static bool Dispatch(uint32_t job, uint32_t code, uint32_t x, uint32_t y, uint32_t z, const void** values)
    {
        const uint32_t size = factory->Descriptors().at(code).WorkgroupSizeX();
        ++counts[size];
        groups_y.push_back(y);
        // A size without a listed cost is inserted with 0 ms and leaves the clock where it is.
        clock->now_ms += cost_ms[size];
        const bool done = original(job, code, x, y, z, values);
        // A refused size is still counted, timed and recorded; only the result turns false, so its
        // single trial shows up in counts.
        return done && !refused.count(size);
    }
};

class GiWarmupTest : public GiRecordingTest
{
protected:
    ngl::testing::RecordingSettings Settings() override
    {
        ngl::testing::RecordingSettings settings;
        // The X limit and the invocation limit share one number, so a single value bounds the
        // sizes a device accepts.
        settings.integers = {{NGL_MAX_COMPUTE_WORK_GROUP_SIZE_X, int32_t(max_size)},
                             {NGL_MAX_COMPUTE_WORK_GROUP_SIZE_Y, 1024},
                             {NGL_MAX_COMPUTE_WORK_GROUP_SIZE_Z, 64},
                             {NGL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS, int32_t(max_size)},
                             {NGL_MAX_COMPUTE_SHARED_MEMORY_SIZE, 32768}};
        return settings;
    }
    QXC::Testing::RecordingOS* InstallOs() override
    {
        // The platform object in place is released before the pointer is overwritten; g_os then
        // holds the clock, and the member is a typed view of the same object.
        QXC::OS::Release(&QXC::g_os);
        clock = new TestClock;
        QXC::g_os = clock;
        return clock;
    }

    // Sets the device's limit, builds the object for 32 probes and runs the search.
    uint32_t Run(uint32_t limit, const std::string& overrides = "")
    {
        // Settings reads the limit while the fixture is rebuilt, so it has to be set before SetUp.
        max_size = limit;
        TearDown();
        SetUp();
        ScriptedDispatch::clock = clock;
        ScriptedDispatch::factory = factory;
        ScriptedDispatch::counts.clear();
        ScriptedDispatch::groups_y.clear();
        // Saved anew after each rebuild and restored after the search. If the scripted function
        // stayed installed, the next Run would save it as its own original and the forwarded call
        // would recurse without end.
        ScriptedDispatch::original = ::Dispatch;
        ::Dispatch = &ScriptedDispatch::Dispatch;
        GlobalIllumination gi;
        gi.Setup(32, 0, 0, false);
        WarmupHelper helper;
        helper.ParseOverrides(overrides);
        clock->ClearLines();
        backend->ClearCalls();
        gi.WarmUpGenerateSh(helper, 1);
        ::Dispatch = ScriptedDispatch::original;
        // The chosen size must agree in three places: the helper's override, the GI object and the
        // descriptor of the registered shader.
        EXPECT_EQ(helper.GetOverride("gi_gen_sh").x, gi.GetShWorkgroupSize());
        EXPECT_EQ(Descriptor(gi.GetShShader()).WorkgroupSizeX(), gi.GetShWorkgroupSize());
        return gi.GetShWorkgroupSize();
    }

    bool LoggedLine(const std::string& line) const
    {
        // Whole lines are compared, so a longer line that only contains the text does not count.
        for (const std::string& logged : clock->Lines())
            if (logged == line)
                return true;
        return false;
    }

    TestClock* clock = nullptr;
    uint32_t max_size = 1024;
};

TEST_F(GiWarmupTest, ManualSizeSkipsAllTiming)
{
    EXPECT_EQ(Run(1024, "gi_gen_sh 32"), 32u);
    EXPECT_TRUE(ScriptedDispatch::counts.empty());
    EXPECT_TRUE(clock->Logged("generate sh workgroup size manually set to 32")) << LogText();
    EXPECT_FALSE(clock->Logged("Workgroup size:"));
}

TEST_F(GiWarmupTest, DeviceLimitOf64TriesOnlyUpTo64)
{
    // 128 and 256 are the cheapest at 1 ms but lie above the limit of 64, so 32 with 11 ms has to
    // win.
    ScriptedDispatch::cost_ms = {{8, 20.0}, {16, 12.0}, {32, 11.0}, {64, 30.0}, {128, 1.0}, {256, 1.0}};
    ScriptedDispatch::refused.clear();
    EXPECT_EQ(Run(64), 32u);
    for (uint32_t size : {8u, 16u, 32u, 64u})
        EXPECT_TRUE(LoggedLine("Workgroup size: " + std::to_string(size))) << size << "\n" << LogText();
    EXPECT_EQ(ScriptedDispatch::counts.count(128), 0u);
    EXPECT_EQ(ScriptedDispatch::counts.count(256), 0u);
    EXPECT_TRUE(clock->Logged("Best result: 32 -> ")) << LogText();
    // Every trial reduces every other probe: 16 groups for 32 probes.
    for (uint32_t y : ScriptedDispatch::groups_y)
        EXPECT_EQ(y, 16u);
}

TEST_F(GiWarmupTest, TimingRulesOfTheFiveDispatches)
{
    // The extra counts agree with 200 ms divided by the cost and capped at 200: 9 ms gives 22,
    // while 0.8 ms would give 250 and stops at 200.
    const struct
    {
        const char* name;
        double cost_per_dispatch;
        int dispatches;  // of the size in all: trial, five timed, the re-measurement
    } kCases[] = {
        {"five taking 50 ms are not timed again", 10.0, 1 + 5},
        {"five taking 4 ms lead to 200 more", 0.8, 1 + 5 + 200},
        {"five taking 0 ms lead to 200 more", 0.0, 1 + 5 + 200},
        {"five taking 45 ms lead to 22 more", 9.0, 1 + 5 + 22},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ScriptedDispatch::cost_ms = {{8, c.cost_per_dispatch}};
        // With all the other sizes refused, 8 is the only one that can win, and a refused size
        // costs one trial and no timed dispatches.
        ScriptedDispatch::refused = {16, 32, 64, 128, 256};
        EXPECT_EQ(Run(1024), 8u);
        // The chosen size is dispatched once more after the search.
        EXPECT_EQ(ScriptedDispatch::counts[8], c.dispatches + 1);
        EXPECT_EQ(ScriptedDispatch::counts[16], 1);
        EXPECT_TRUE(clock->Logged("Invalid workgroup size: 16")) << LogText();
    }
}

TEST_F(GiWarmupTest, EveryCandidateFailingFallsBackAndLogsIt)
{
    const struct
    {
        uint32_t limit;
        uint32_t fallback;
    } kCases[] = {{1024, 8}, {4, 4}};
    // A limit of 1024 falls back to 8. A limit of 4 has no room for 8, so the fallback shrinks to
    // 4.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.limit);
        ScriptedDispatch::cost_ms = {};
        ScriptedDispatch::refused = {4, 8, 16, 32, 64, 128, 256};
        EXPECT_EQ(Run(c.limit), c.fallback);
        EXPECT_TRUE(clock->Logged("No workgroup size passed for gi_gen_sh, using the default " +
                                  std::to_string(c.fallback)))
            << LogText();
        EXPECT_FALSE(clock->Logged("Best result"));
    }
}

}  // namespace
}  // namespace VTRL::testing
