#pragma once
// The battery run: the wrapped scene test plays over and over, one play time per loop, while the
// machine runs on battery. Every loop's frame rate and the battery charge are sampled, and the
// minutes a full charge would last are estimated from the drain since the charge first fell.
// Results: "<test id>_performance", the slowest loop, and "<test id>_lifetime", the estimate.
// Charges and the charger state come from the platform object (QXC::g_os); the loop and drain
// times from hexrt::cpu_timer's wall clock. With the descriptor's endless flag each loop also
// adds a row to "stabilityruns.csv" in the write folder. Test thread only; one battery run at
// a time (the last charge and loop are process-wide).

#include <cstdint>
#include <vector>

#include <hexrt/timer.h>

#include "dx11tests/test_descriptor.h"
#include "dx11tests/test_wrapper.h"

class BatteryTest : public TestWrapper {
public:
    // One finished loop.
    struct Sample {
        std::uint32_t frames = 0;
        std::uint32_t durationMs = 0;
        float score = 0.0f;
        float fps = 0.0f;
        // Fraction of full charge at the loop's end.
        double charge = 0.0;
    };

    // Loops of a description whose loop_count is 0.
    static constexpr std::int32_t kDefaultLoopCount = 30;
    // The charge drop limit (percentage points) of a description without one: never reached.
    static constexpr double kNoChargeDropLimit = 200.0;
    static constexpr char kStabilityFile[] = "stabilityruns.csv";

    // The loop count a battery run of the description is made with: its loop_count, or
    // kDefaultLoopCount when that is 0.
    static std::int32_t LoopCountOf(const ORQ::TestDescriptor& descriptor);

    // Takes ownership of `wrapped`. Both timers start here.
    BatteryTest(ORQ::GlobalsSetup* setup, ORQ::TestBase* wrapped, std::int32_t loopCount);
    ~BatteryTest() override;

    // Status 12 on a charger, else the wrapped test's Initialize.
    QXC::QXC_Status Initialize() override;
    // One frame at `timeMs` of the whole run: loop timeMs / play time, the scene at the rest.
    bool animate(int timeMs) override;
    // Passed straight to the wrapped test.
    bool renderFrame(const char* screenshotName) override;
    // Always two records; neither carries a copy of the descriptor.
    void getResults(ORQ::TestResultRecord** records, int& count) override;
    // The estimated battery life in minutes; -1 when the charge rose during the run.
    float getScore() override { return score_; }
    const char* getUnit() override { return " min"; }

    const std::vector<Sample>& GetSamples() const { return samples_; }

private:
    void UpdateEstimate(double charge);
    // The stability log's row of loop `loop` (a new file with its header at loop 0).
    void LogStability(std::int32_t loop, int timeMs, const Sample& sample);

    std::vector<Sample> samples_;
    hexrt::cpu_timer drainTimer_;
    hexrt::cpu_timer loopTimer_;
    double chargeDropLimit_;
    // 0 until read.
    double startCharge_ = 0.0;
    // 0 until the charge first falls below the start charge.
    double firstDropCharge_ = 0.0;
    float score_ = 0.0f;
    std::int32_t loopCount_;
    bool logging_;
};

// The exported battery test's class; adds nothing.
template <typename T>
class BatteryTestA : public BatteryTest {
public:
    using BatteryTest::BatteryTest;
};
