/*
 * Feeds scripted frame times to ORQ::VSyncComponent through a fake owner and checks the flag and
 * the is_vsync_limited value that come out. Each table row pairs a frame-time function and a frame
 * count with the expected verdict. The rows probe the edges of a window that ends once its sum
 * passes 1000 ms and counts when more than half its frames took 16 or 17 ms.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "testbase/time_component.h"
#include "testbase/vsync_component.h"
#include "testbase/testing/fake_owner.h"
#include "testbase/testing/test_platform.h"

namespace {

using orq_testing::FakeOwner;
using orq_testing::RequiredOnlySettings;
using orq_testing::TestPlatform;

// No TimeComponent is added here, so InitAll must fail; the test below adds one and expects
// success.
TEST(VSyncComponent, NeedsTheClock) {
    FakeOwner owner;
    owner.Add<ORQ::VSyncComponent>();
    EXPECT_FALSE(owner.InitAll());
}

TEST(VSyncComponent, EveryRunHasOneFlagAndOnlyAHeldRunIsLimited) {
    // Frame times repeating `pattern`.
    const auto repeat = [](std::vector<double> pattern) {
        // Captured by value because the returned function outlives this call. An empty pattern
        // would make the modulo divide by zero.
        return [pattern](uint32_t frame) { return pattern[frame % pattern.size()]; };
    };
    struct Case {
        const char* name;
        std::function<double(uint32_t)> frameMs;
        int frames;
        bool held;
    };
    // The exact row sums 54 frames of 16 ms and 8 of 17 ms: 864 + 136 = 1000.
    const Case kCases[] = {
        {"16 and 17 ms past 1000 ms", repeat({16, 17}), 61, true},  // 30 pairs are 990 ms; frame 61 passes 1000
        {"window not yet past 1000 ms", repeat({16, 17}), 60, false},
        {"exactly 1000 ms is not past it", [](uint32_t frame) { return frame < 54 ? 16.0 : 17.0; }, 62, false},
        {"15 ms never counts", repeat({15}), 400, false},
        {"18 ms never counts", repeat({18}), 400, false},
        {"exactly half does not count", repeat({16, 40}), 36, false},  // 18 pairs are 1008 ms
        {"more than half counts", repeat({16, 16, 40}), 42, true},     // 14 triples are 1008 ms
        // A first window of 26 slow frames (1040 ms), then 63 frames of 16 ms (1008 ms).
        {"a later window counts", [](uint32_t frame) { return frame < 26 ? 40.0 : 16.0; }, 89, true},
        {"the slow window alone does not", [](uint32_t frame) { return frame < 26 ? 40.0 : 16.0; }, 88, false},
        {"short run", repeat({16}), 10, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestPlatform platform;
        ORQ::TestSettings settings = RequiredOnlySettings(1000000);
        settings.max_rendered_frames = c.frames;
        FakeOwner owner(settings);
        owner.Add<ORQ::TimeComponent>();
        owner.Add<ORQ::VSyncComponent>();
        ASSERT_TRUE(owner.InitAll());
        owner.Run(c.frameMs);
        const tfw::ResultGroup group = owner.FillResult();
        // Comparing the whole vector also fails a run with no flag or with two.
        EXPECT_EQ(group.flags, std::vector<std::string>{c.held ? "VSYNC_MAXED" : "VSYNC_LIMITED"});
        EXPECT_EQ(group.results.back().gfx_result.is_vsync_limited, c.held);
    }
}

} // namespace
