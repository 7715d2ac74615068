#pragma once
// Stands in for the graphics test base: owns components, keeps the animation time, the frame
// count and the finished flag, runs the frame loop in the test base's order and records what
// the components ask of it.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "testbase/test_component.h"
#include "testbase/test_settings.h"
#include "testfw/InputSource.h"
#include "testfw/result.h"

namespace orq_testing {

// What ReadTestSettings gives for a raw_config holding only the required keys and this play time.
ORQ::TestSettings RequiredOnlySettings(int32_t playTimeMs);

class FakeOwner : public ORQ::ComponentOwner {
public:
    explicit FakeOwner(ORQ::TestSettings settings = RequiredOnlySettings(30000));

    template <typename T>
    T* Add() {
        components_.push_back(std::make_unique<T>(this));
        return static_cast<T*>(components_.back().get());
    }
    // Init on each component in creation order; false at the first that fails.
    bool InitAll();
    // The run: BeginFrame of the input component once, BeginRun of all, then frames until
    // finished (or `frameLimit` frames, a guard against endless loops): BeginFrame, the frame's
    // work of frameWorkMs(frame index) on the fake clock, EndFrame, frame count + 1, AfterFrame.
    // Afterwards the clock is stopped.
    void Run(const std::function<double(uint32_t frame)>& frameWorkMs, uint32_t frameLimit = 1000000);
    // A result group with one result, after FillResult of every component.
    tfw::ResultGroup FillResult();

    ORQ::TestComponent* GetComponent(const char* name) override;
    const ORQ::TestSettings& GetSettings() const override { return settings; }
    int32_t GetAnimationTime() const override { return animationTimeMs_; }
    void SetAnimationTime(int32_t timeMs) override { animationTimeMs_ = timeMs; }
    uint32_t GetFrameCount() const override { return frameCount_; }
    void SetFinished() override { finished_ = true; }
    void SaveScreenshot(const char* name) override { screenshots.emplace_back(name); }
    void CustomAction(uint32_t id, int32_t action) override { customActions.emplace_back(id, action); }

    bool IsFinished() const { return finished_; }

    ORQ::TestSettings settings;
    std::vector<int32_t> shownTimesMs;  // the animation time of each frame, in order
    std::vector<std::string> screenshots;
    std::vector<std::pair<uint32_t, int32_t>> customActions;

private:
    std::vector<std::unique_ptr<ORQ::TestComponent>> components_;
    int32_t animationTimeMs_ = 0;
    uint32_t frameCount_ = 0;
    bool finished_ = false;
};

// Hands out the events pushed into it, oldest first.
class QueuedInputSource : public tfw::InputSource {
public:
    void Push(int32_t type, int32_t a, int32_t b) { events_.push_back({type, a, b}); }
    void pollEvent(tfw::InputEvent& event) override;
    bool hasEvents() override { return !events_.empty(); }

private:
    std::deque<tfw::InputEvent> events_;
};

} // namespace orq_testing
