// The warm-up object on the recording back end, with a platform clock that moves only by the
// scripted cost of each dispatch, so every measurement of the search is exact.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "recording_context.h"
#include "scene5/warmup_helper.h"

namespace VTRL {
namespace {

// The recording platform object with a clock the test moves.
class TestClock : public QXC::Testing::RecordingOS
{
public:
    double GetTimeMs() override { return now_ms; }
    // Tests assign this directly or let the scripted dispatch in Search add to it; reading the
    // time never advances it.
    double now_ms = 1000.0;
};

// Refuses dispatches of the listed shader codes and passes the others on.
struct RefusingDispatch
{
    // Static because the replacement is installed as a plain function pointer, which has no object
    // to carry state. Two instances alive at once would therefore share the set and the saved
    // pointer.
    static inline std::set<uint32_t> refused;
    static inline NGL_Dispatch_fn original = nullptr;

    static bool Dispatch(uint32_t job, uint32_t code, uint32_t x, uint32_t y, uint32_t z, const void** values)
    {
        // The original runs first, so a refused dispatch is still passed on to the back end and
        // only its result turns false.
        const bool done = original(job, code, x, y, z, values);
        return done && !refused.count(code);
    }
    RefusingDispatch()
    {
        // The set outlives the object, so codes left by an earlier test have to be dropped here.
        refused.clear();
        // Inside the struct the bare name means the static member, hence the :: prefix for the
        // global pointer. It is saved before being replaced, otherwise the member would end up
        // calling itself.
        original = ::Dispatch;
        ::Dispatch = &Dispatch;
    }
    ~RefusingDispatch() { ::Dispatch = original; }
};

// Leaves the source and the uniforms untouched; the tests look at calls, sizes and times, not at
// shader text.
void NoShader(const NGL_job_descriptor&, uint32_t, uint32_t, NGL_shader_source*, std::vector<NGL_shader_uniform>&) {}

// Wires a WarmupHelper to the recording back end, the scripted clock and the refusing dispatch. A
// test fills cost_ms, passes the result of Search to the helper, then compares the returned size
// with the log lines, the recorded calls and the callback traces.
class WarmupHelperTest : public testing::RecordingTest
{
protected:
    ngl::testing::RecordingSettings Settings() override
    {
        ngl::testing::RecordingSettings settings;
        // With 1024 invocations a 32x32 group fills the limit exactly (32 * 32 = 1024), while
        // 64x64 exceeds it (4096) although it fits the x and y limits.
        settings.integers = {{NGL_MAX_COMPUTE_WORK_GROUP_SIZE_X, 1024},
                             {NGL_MAX_COMPUTE_WORK_GROUP_SIZE_Y, 512},
                             {NGL_MAX_COMPUTE_WORK_GROUP_SIZE_Z, 64},
                             {NGL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS, 1024},
                             {NGL_MAX_COMPUTE_SHARED_MEMORY_SIZE, 32768}};
        return settings;
    }

    void SetUp() override
    {
        RecordingTest::SetUp();
        clock = new TestClock;
        // The platform object in place is released before the clock takes over, and the fixture's
        // os pointer is moved along so that it does not refer to the released one.
        QXC::OS::Release(&QXC::g_os);
        QXC::g_os = clock;
        os = clock;
        NGL_job_descriptor compute;
        compute.m_kind = 1;
        compute.m_subpasses = {{"warmup", {}}};
        compute.m_load_shader_callback = NoShader;
        job = ::GenJob(compute);
        helper = std::make_unique<WarmupHelper>();
        // The hook saves whatever dispatch pointer is current at this moment, so it is installed
        // after the base set-up and removed before the base tear-down.
        refusing = std::make_unique<RefusingDispatch>();
        // Set-up makes calls of its own; dropping them lets a test read the first call and exact
        // counts as the work of its search.
        backend->ClearCalls();
    }

    void TearDown() override
    {
        refusing.reset();
        helper.reset();
        RecordingTest::TearDown();
    }

    // A search whose shader code for size s is s, and whose every dispatch of size s moves the
    // clock by cost_ms[s].
    WorkgroupSearch Search(std::vector<uint32_t> candidates, bool square = false)
    {
        WorkgroupSearch search;
        search.key = "mb_tile_max";
        search.candidates = std::move(candidates);
        search.square = square;
        search.default_size = 16;
        search.manual_message = "motion blur tilemax workgroup size manually set to ";
        search.start_message = "Warm up TileMax shader...";
        search.job = job;
        search.command_buffer = 3;
        // Remembers the size for the dispatch callback below, so the search has to rebuild for a
        // candidate before it dispatches it.
        search.rebuild = [this](uint32_t size) {
            rebuilt.push_back(size);
            current = size;
        };
        search.prepare = [this](uint32_t command_buffer) { prepared.push_back(command_buffer); };
        // The clock moves before the call, so a refused dispatch costs time too. A size missing
        // from cost_ms is inserted with cost 0.
        search.dispatch = [this] {
            clock->now_ms += cost_ms[current];
            return ::Dispatch(job, current, 4, 4, 1, nullptr);
        };
        return search;
    }

    // Lines containing the text, in log order. The match is case sensitive: "warmup" finds the
    // iteration lines but not the "Warm up" start line.
    std::vector<std::string> LinesWith(const std::string& part) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : clock->Lines()) {
            if (line.find(part) != std::string::npos)
                lines.push_back(line);
        }
        return lines;
    }

    // The same object as QXC::g_os, kept with its own type so that tests can reach now_ms.
    TestClock* clock = nullptr;
    uint32_t job = 0;
    std::unique_ptr<WarmupHelper> helper;
    std::unique_ptr<RefusingDispatch> refusing;
    std::map<uint32_t, double> cost_ms;
    // Sizes passed to the rebuild callback, in call order, including the final rebuild for the
    // chosen size.
    std::vector<uint32_t> rebuilt;
    std::vector<uint32_t> prepared;
    uint32_t current = 0;
};

TEST_F(WarmupHelperTest, ReadsTheFiveComputeLimits)
{
    EXPECT_EQ(helper->max_group_size_x, 1024u);
    EXPECT_EQ(helper->max_group_size_y, 512u);
    EXPECT_EQ(helper->max_group_size_z, 64u);
    EXPECT_EQ(helper->max_group_invocations, 1024u);
    EXPECT_EQ(helper->max_shared_memory, 32768u);
    EXPECT_TRUE(helper->overrides.empty());
}

TEST_F(WarmupHelperTest, ParsesOverrides)
{
    using Entries = std::map<std::string, std::vector<uint32_t>>;
    struct Case
    {
        const char* name;
        const char* text;
        Entries entries;
    };
    const Case cases[] = {
        {"empty text gives none", "", {}},
        {"example of the setting", "mb_tile_max 64, mb_neighbor_max 16 16",
         {{"mb_tile_max", {64, 0, 0}}, {"mb_neighbor_max", {16, 16, 0}}}},
        {"later piece overwrites what it reaches", "a 8, b 1 2 3, a 16 4", {{"a", {16, 4, 0}}, {"b", {1, 2, 3}}}},
        {"word instead of a number gives x 0", "a 8 8, a big", {{"a", {0, 8, 0}}}},
        {"piece without a name is ignored", " , ,a 2", {{"a", {2, 0, 0}}}},
        {"name without sizes gives zeros", "a", {{"a", {0, 0, 0}}}},
        {"bad y keeps x, zeroes y", "a 32 x 4", {{"a", {32, 0, 0}}}},
        {"fields after z are ignored", "a 1 2 3 4 5", {{"a", {1, 2, 3}}}},
        {"leading and extra spaces are skipped", "   a\t 7   9 ", {{"a", {7, 9, 0}}}},
        {"negative and trailing garbage are not numbers", "a -1, b 8x8", {{"a", {0, 0, 0}}, {"b", {0, 0, 0}}}},
    };
    for (const Case& c : cases) {
        // A fresh helper per case, since parsing adds to the entries already there and would mix
        // the cases.
        WarmupHelper fresh;
        fresh.ParseOverrides(c.text);
        Entries parsed;
        for (const auto& [name, entry] : fresh.overrides)
            parsed[name] = {entry.x, entry.y, entry.z};
        EXPECT_EQ(parsed, c.entries) << c.name;
    }
}

TEST_F(WarmupHelperTest, GetOverrideCreatesZeroEntries)
{
    WorkgroupOverride& entry = helper->GetOverride("dof");
    EXPECT_EQ(entry.x, 0u);
    entry.x = 32;
    // The write through the reference is seen by the second lookup, so the helper hands out the
    // stored entry itself and does not create another.
    EXPECT_EQ(helper->GetOverride("dof").x, 32u);
    EXPECT_EQ(helper->overrides.size(), 1u);
}

TEST_F(WarmupHelperTest, ValidSizesStayWithinEveryLimit)
{
    struct Case
    {
        uint32_t x, y, z;
        bool valid;
    };
    // The sizes sit on both sides of each axis limit and of the invocation limit: 8 * 8 * 16 =
    // 1024 passes, 16 * 16 * 8 = 2048 does not. Zero sizes pass as well.
    const Case cases[] = {
        {1024, 1, 1, true}, {1025, 1, 1, false}, {1, 512, 1, true},   {1, 513, 1, false}, {1, 1, 64, true},
        {1, 1, 65, false},  {32, 32, 1, true},   {64, 64, 1, false},  {8, 8, 16, true},   {16, 16, 8, false},
        {0, 0, 0, true},    {65536, 65536, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(helper->IsValidWorkgroupSize(c.x, c.y, c.z), c.valid) << c.x << "x" << c.y << "x" << c.z;
    // A product that wraps 32 bits is still too large.
    helper->max_group_size_x = helper->max_group_size_y = 1u << 20;
    // 65536 * 65536 is 2^32, which is 0 in 32 bits. With the x and y limits raised to 2^20, only
    // the product check can reject this size.
    EXPECT_FALSE(helper->IsValidWorkgroupSize(65536, 65536, 1));
}

TEST_F(WarmupHelperTest, TimerWaitsForTheGpuAndDropsFractions)
{
    clock->now_ms = 100.75;
    helper->StartTimer();
    // 100.75 is cut to 100 and 112.5 to 112, so the elapsed time reads 12, not 11.
    EXPECT_EQ(helper->start_time_ms, 100u);
    clock->now_ms = 112.5;
    EXPECT_EQ(helper->ElapsedMs(), 12u);
    // One wait comes from starting the timer and one from reading it.
    EXPECT_EQ(CountOf(ngl::Slot::Finish), 2u);
    // A clock that ran backwards gives 0 instead of an unsigned difference wrapped to a huge
    // value.
    clock->now_ms = 50.0;
    EXPECT_EQ(helper->ElapsedMs(), 0u);
}

TEST_F(WarmupHelperTest, PicksTheFastestAverageAndStoresIt)
{
    cost_ms = {{8, 4.0}, {16, 2.0}, {32, 3.0}, {64, 12.0}};
    EXPECT_EQ(helper->SearchWorkgroupSize(Search({8, 16, 32, 64})), 16u);
    EXPECT_EQ(helper->GetOverride("mb_tile_max").x, 16u);
    // The fifth rebuild restores the winner, since the last candidate measured would otherwise
    // stay in place.
    EXPECT_EQ(rebuilt, (std::vector<uint32_t>{8, 16, 32, 64, 16}));
    // Preparation runs once per search, not once per candidate.
    EXPECT_EQ(prepared, (std::vector<uint32_t>{3}));
    EXPECT_EQ(LinesWith("Best result"), (std::vector<std::string>{"Best result: 16 -> 2.000000ms (avg)"}));
    // 64 costs 60 ms over five dispatches: not measured again.
    EXPECT_EQ(LinesWith("warmup").size(), 3u);
    EXPECT_EQ(clock->Lines().front(), "Warm up TileMax shader...");
}

TEST_F(WarmupHelperTest, OneCandidateFollowsTheMeasuringProtocol)
{
    cost_ms = {{32, 3.0}};
    helper->SearchWorkgroupSize(Search({32}));
    // 5 x 3 ms = 15 ms < 50: again with 200 / 3 = 66 dispatches.
    EXPECT_EQ(clock->Lines(), (std::vector<std::string>{
                                  "Warm up TileMax shader...",
                                  "Workgroup size: 32",
                                  "  result after 5 interations: sum: 15.000000ms, avg time: 3.000000ms",
                                  "  warmup 66 iterations...",
                                  "  result: sum: 198.000000ms, avg time: 3.000000ms\n",
                                  "Best result: 32 -> 3.000000ms (avg)",
                              }));
    // Prepare; one untimed; five timed; 66 timed; one after the choice, each its own command buffer.
    const std::vector<size_t> dispatches_per_buffer = {0, 1, 5, 66, 1};
    // Each BeginCommandBuffer opens a new count and dispatches add to the latest one, so a buffer
    // has to begin before the first dispatch.
    std::vector<size_t> counted;
    for (const auto& call : backend->Calls()) {
        if (call.slot == ngl::Slot::BeginCommandBuffer)
            counted.push_back(0);
        if (call.slot == ngl::Slot::Dispatch)
            ++counted.back();
    }
    EXPECT_EQ(counted, dispatches_per_buffer);
    EXPECT_EQ(CountOf(ngl::Slot::SubmitCommandBuffer), 5u);
    // One less than the submits: the buffer used for preparation opens no job.
    EXPECT_EQ(CountOf(ngl::Slot::Begin), 4u);
    EXPECT_EQ(CountOf(ngl::Slot::End), 4u);
    // Two timed measurements, of 5 and 66 dispatches, with a wait at the start and at the end of
    // each.
    EXPECT_EQ(CountOf(ngl::Slot::Finish), 4u);
    EXPECT_EQ(backend->Calls().front().text, "BeginCommandBuffer(3)");
}

TEST_F(WarmupHelperTest, ReMeasurementCountIsClampedAndZeroTimesUse200)
{
    struct Case
    {
        double cost;
        const char* line;
    };
    const Case cases[] = {
        {0.0, "  warmup 200 iterations..."},   // 5 dispatches read 0 ms
        {0.1, "  warmup 200 iterations..."},   // 0 ms in whole milliseconds too
        {1.0, "  warmup 200 iterations..."},   // average 1 ms
        {9.0, "  warmup 22 iterations..."},    // 45 ms: 200 / 9
    };
    for (const Case& c : cases) {
        // The previous case stored its result as an override, which would make this search skip
        // the measurement.
        helper->overrides.clear();
        clock->ClearLines();
        cost_ms = {{8, c.cost}};
        helper->SearchWorkgroupSize(Search({8}));
        EXPECT_EQ(LinesWith("iterations...").at(0), c.line) << c.cost;
    }
}

TEST_F(WarmupHelperTest, TiesKeepTheFirstCandidate)
{
    // All averages are 2 ms, so only the order of the candidates decides, and 32 is listed first.
    cost_ms = {{8, 2.0}, {16, 2.0}, {32, 2.0}};
    EXPECT_EQ(helper->SearchWorkgroupSize(Search({32, 8, 16})), 32u);
}

TEST_F(WarmupHelperTest, OversizedSquareCandidateIsSkippedSilently)
{
    // 64 is by far the cheapest and would win if it were measured, but 64 * 64 = 4096 invocations
    // exceed 1024. The other three tie, so 8 wins as the first.
    cost_ms = {{8, 4.0}, {16, 4.0}, {32, 4.0}, {64, 1.0}};
    EXPECT_EQ(helper->SearchWorkgroupSize(Search({8, 16, 32, 64}, true)), 8u);
    EXPECT_EQ(LinesWith("Workgroup size:"),
              (std::vector<std::string>{"Workgroup size: 8x8", "Workgroup size: 16x16", "Workgroup size: 32x32"}));
    EXPECT_TRUE(LinesWith("64").empty());
    EXPECT_EQ(LinesWith("Best result"), (std::vector<std::string>{"Best result: 8x8 -> 4.000000ms (avg)"}));
}

TEST_F(WarmupHelperTest, RefusedCandidateIsLoggedAndSkipped)
{
    // 16 has the lowest cost, so choosing 32 shows that the refused candidate took no part in the
    // comparison.
    cost_ms = {{8, 4.0}, {16, 1.0}, {32, 3.0}};
    RefusingDispatch::refused = {16};
    EXPECT_EQ(helper->SearchWorkgroupSize(Search({8, 16, 32})), 32u);
    EXPECT_EQ(LinesWith("Invalid"), (std::vector<std::string>{"Invalid workgroup size: 16\n"}));
    EXPECT_EQ(LinesWith("result after").size(), 2u);
}

TEST_F(WarmupHelperTest, WithEveryCandidateRefusedTheDefaultIsStoredAndLogged)
{
    RefusingDispatch::refused = {8, 16, 32};
    EXPECT_EQ(helper->SearchWorkgroupSize(Search({8, 16, 32})), 16u);
    EXPECT_EQ(helper->GetOverride("mb_tile_max").x, 16u);
    // The last candidate tried was 32, so a final 16 means the shader was rebuilt for the default,
    // even though that size was refused as a candidate.
    EXPECT_EQ(rebuilt.back(), 16u);
    EXPECT_EQ(LinesWith("Invalid").size(), 3u);
    EXPECT_TRUE(LinesWith("Best result").empty());
    EXPECT_EQ(clock->Lines().back(), "No workgroup size passed for mb_tile_max, using the default 16");

    // The first half stored 16 as an override; without clearing it the second search would return
    // that. Here nothing is refused: 64x64 breaks the invocation limit, and the square default is
    // logged as 8x8.
    helper->overrides.clear();
    clock->ClearLines();
    RefusingDispatch::refused.clear();
    WorkgroupSearch search = Search({64}, true);
    search.default_size = 8;
    EXPECT_EQ(helper->SearchWorkgroupSize(search), 8u);
    EXPECT_EQ(clock->Lines().back(), "No workgroup size passed for mb_tile_max, using the default 8x8");
}

TEST_F(WarmupHelperTest, OverrideSkipsTheMeasurement)
{
    helper->ParseOverrides("mb_tile_max 64");
    // 64 is not among the candidates; an override is taken as it stands, with one rebuild and no
    // back-end call.
    EXPECT_EQ(helper->SearchWorkgroupSize(Search({8, 16})), 64u);
    EXPECT_EQ(clock->Lines(), (std::vector<std::string>{"motion blur tilemax workgroup size manually set to 64"}));
    EXPECT_EQ(rebuilt, (std::vector<uint32_t>{64}));
    EXPECT_TRUE(backend->Calls().empty());
}

TEST_F(WarmupHelperTest, SecondSearchReusesTheMeasuredSize)
{
    cost_ms = {{8, 1.0}, {16, 2.0}};
    EXPECT_EQ(helper->SearchWorkgroupSize(Search({8, 16})), 8u);
    // Only the calls of the second search are to be counted; the override stored by the first
    // should leave it without a dispatch.
    backend->ClearCalls();
    EXPECT_EQ(helper->SearchWorkgroupSize(Search({8, 16})), 8u);
    EXPECT_EQ(CountOf(ngl::Slot::Dispatch), 0u);
}

}  // namespace
}  // namespace VTRL
