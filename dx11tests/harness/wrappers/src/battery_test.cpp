/*
 * Splits the run's single clock into loops of one play time and drives the wrapped test with the
 * time inside the loop. The first animate stores the starting charge and resets the shared last
 * charge and loop; later calls wait for the first drop, start the drain timer there and from then
 * on stop the run if the charge rises. Whenever the loop number grows, the loop just ended becomes
 * a sample. getResults only reads these samples and the estimate, so it belongs after the last
 * animate.
 */
#include "dx11tests/battery_test.h"

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include <qxc/file.h>
#include <qxc/os.h>

namespace {

// Shared by all battery runs; the first animate of a run resets them.
double g_lastCharge = 0.0;
// -1 lies below loop 0, so the first frame counts as a boundary and starts the timing.
std::int32_t g_lastLoop = -1;

// Without a platform object nothing tells that the machine runs on battery.
bool IsOnCharger() { return QXC::g_os == nullptr || QXC::g_os->IsOnCharger(); }

double BatteryLevel() { return QXC::g_os != nullptr ? QXC::g_os->GetBatteryLevel() : -1.0; }

} // namespace

// Only 0 is replaced. A negative count is kept, and animate compares it as unsigned, so -1 means
// about 4.29 billion loops.
std::int32_t BatteryTest::LoopCountOf(const ORQ::TestDescriptor& descriptor) {
    return descriptor.loopCount != 0 ? descriptor.loopCount : kDefaultLoopCount;
}

// The base class is built first, so descriptor_ can already be read in these initialisers. A drop
// of 0 or less selects 200 points, more than a full battery can lose.
BatteryTest::BatteryTest(ORQ::GlobalsSetup* setup, ORQ::TestBase* wrapped, std::int32_t loopCount)
    : TestWrapper(setup, wrapped),
      chargeDropLimit_(descriptor_->batteryChargeDrop > 0 ? descriptor_->batteryChargeDrop : kNoChargeDropLimit),
      loopCount_(loopCount),
      logging_(descriptor_->endless) {}

BatteryTest::~BatteryTest() = default;

QXC::QXC_Status BatteryTest::Initialize() {
    if (IsOnCharger()) {
        status_ = QXC::QXC_BATTERYTEST_PLUGGED_ON_CHARGER;
        return status_;
    }
    return TestWrapper::Initialize();
}

// Unlike the base class version, no time, status or frame count is exchanged with the wrapped
// test.
bool BatteryTest::renderFrame(const char* screenshotName) {
    return wrapped_ ? wrapped_->renderFrame(screenshotName) : false;
}

bool BatteryTest::animate(int timeMs) {
    if (!wrapped_) return false;
    // Checked on every frame, so plugging in the charger ends the run at once.
    if (IsOnCharger()) {
        status_ = QXC::QXC_BATTERYTEST_PLUGGED_ON_CHARGER;
        return false;
    }

    const double charge = BatteryLevel();
    if (startCharge_ == 0.0) {
        startCharge_ = charge;
        g_lastCharge = 0.0;
        g_lastLoop = -1;
        score_ = 0.0f;
        drainTimer_.reset();
        loopTimer_.start();
    } else if (firstDropCharge_ == 0.0) {
        // Timing starts at the first visible fall, not at the start of the run, because the
        // starting charge may already be partly used up within its step.
        if (charge < startCharge_) {
            firstDropCharge_ = charge;
            drainTimer_.start();
        }
    } else if (charge > g_lastCharge) {
        score_ = -1.0f;
        return false;
    }

    const ORQ::TestDescriptor& wrappedDescriptor = *wrapped_->GetDescriptor();
    // A description without a positive play time plays as one loop.
    const std::int32_t playTimeMs = descriptor_->playTimeMs;
    // With a play time of 30000, 65000 ms is loop 2 at scene time 5000.
    const std::int32_t loop = playTimeMs > 0 ? timeMs / playTimeMs : 0;
    const int sceneTimeMs = playTimeMs > 0 ? timeMs % playTimeMs : timeMs;

    const bool boundary = loop > g_lastLoop;
    if (boundary) {
        // Finishing the frame before the timer stops makes its time count towards the loop.
        wrapped_->finishFrame();
        loopTimer_.stop();
        Sample sample;
        sample.durationMs = static_cast<std::uint32_t>(loopTimer_.elapsed().wall * 1000.0);
        sample.frames = wrapped_->GetFrameCount();
        sample.score = wrapped_->getScore();
        // Scales the score to the planned play time: 1000 in a 30000 ms loop that really took
        // 31000 ms becomes about 968.
        if (wrappedDescriptor.playTimeMs > 0 && sample.durationMs != 0) {
            sample.score = static_cast<float>(wrappedDescriptor.playTimeMs) * sample.score /
                           static_cast<float>(sample.durationMs);
        }
        // A NaN would make every comparison in getResults false and block the search for the
        // slowest loop.
        if (std::isnan(sample.score)) sample.score = -1.0f;
        sample.fps = static_cast<float>(sample.frames) / static_cast<float>(sample.durationMs) * 1000.0f;
        sample.charge = charge;
        loopTimer_.start();

        // The boundary met by the first frame closes no loop.
        if (g_lastLoop >= 0) samples_.push_back(sample);
        // The next sample must count only its own loop's frames.
        wrapped_->ResetFrameCount();

        if (logging_) {
            // The row prints score_, so the estimate has to be renewed first.
            UpdateEstimate(charge);
            LogStability(loop, timeMs, sample);
        }
    }

    // Past the loop count or the drop limit, the run still goes on until the charge is below the
    // first-drop charge, unless debugBattery is set; the estimate divides by that difference. A
    // first drop at 0.95 and a charge of 0.90 make 5 points.
    const bool keepGoing =
        wrappedDescriptor.endless ||
        (static_cast<std::uint32_t>(loop) < static_cast<std::uint32_t>(loopCount_) &&
         (firstDropCharge_ - charge) * 100.0 < chargeDropLimit_) ||
        (!(charge < firstDropCharge_) && !wrappedDescriptor.debugBattery);
    if (keepGoing) {
        g_lastCharge = charge;
        g_lastLoop = loop;
        wrapped_->animate(sceneTimeMs);
        return true;
    }

    // At a boundary the frame has already been finished above.
    if (!boundary) wrapped_->finishFrame();
    UpdateEstimate(charge);
    return false;
}

void BatteryTest::UpdateEstimate(double charge) {
    // Without a drop there is no estimate: -1. (The drain timer then stands at zero and the
    // first-drop charge at 0, so the formula alone gives 0 / (0 - c) = -0, a finite "-0 min".)
    if (firstDropCharge_ == 0.0) {
        score_ = -1.0f;
        return;
    }
    // Losing half the charge in 3600 seconds gives 3600000 / 0.5 / 1000 / 60 = 120 minutes.
    score_ = static_cast<float>(drainTimer_.elapsed().wall * 1000.0) / (firstDropCharge_ - charge) / 1000.0 / 60.0;
}

void BatteryTest::LogStability(std::int32_t loop, int timeMs, const Sample& sample) {
    // The inner file leaves scope before the same file is opened for appending.
    if (loop == 0) {
        QXC::File file(kStabilityFile, QXC::File::kWrite, QXC::File::kWritePath, true);
        if (file.Opened()) {
            file.WriteString("\"Index\", \"Time\", \"Score\", \"Frames\", \"FPS\", \"Charge\", "
                             "\"Estimated battery life\"\n");
        }
    }
    QXC::File file(kStabilityFile, QXC::File::kAppend, QXC::File::kWritePath, true);
    if (!file.Opened()) return;
    file.Printf("%d, %d, %f, %d, %f, %f, %f", loop, timeMs, sample.score, static_cast<int>(sample.frames), sample.fps,
                sample.charge, score_);
    file.WriteString("\n");
}

// A null `records` asks for the count only. Otherwise the caller receives an array made with new[]
// and owns it.
void BatteryTest::getResults(ORQ::TestResultRecord** records, int& count) {
    count = 2;
    if (records == nullptr) return;

    Sample slowest;
    // -1 marks that no loop has been taken yet; without samples it is reported as the score.
    slowest.score = -1.0f;
    for (const Sample& sample : samples_) {
        if (sample.score < slowest.score || slowest.score < 0.0f) slowest = sample;
    }

    std::vector<std::string> chart;
    // The first finished loop is left out of the chart, though it can still be the slowest.
    for (std::size_t i = 1; i < samples_.size(); ++i) {
        std::ostringstream entry;
        entry << samples_[i].charge << "|" << samples_[i].score;
        chart.push_back(entry.str());
    }

    // Hybrid mode also counts as off screen here and reports the test size.
    const bool offscreen = descriptor_->GetScreenMode() != ORQ::TestDescriptor::kOnScreen;
    const std::int32_t width = offscreen ? descriptor_->testWidth : descriptor_->windowWidth;
    const std::int32_t height = offscreen ? descriptor_->testHeight : descriptor_->windowHeight;
    const std::string& testId = setup_->GetTestId();

    auto out = std::make_unique<ORQ::TestResultRecord[]>(2);
    out[0] = ORQ::TestResultRecord(slowest.score, slowest.fps, wrapped_ ? wrapped_->getUnit() : "",
                                   testId + "_performance", static_cast<std::int32_t>(slowest.frames), width, height,
                                   -1, static_cast<std::int32_t>(slowest.durationMs), status_, std::move(chart));
    out[1] = ORQ::TestResultRecord(getScore(), -1.0, getUnit(), testId + "_lifetime", -1, width, height, -1, -1,
                                   status_);
    *records = out.release();
}
