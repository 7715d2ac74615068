/*
 * Drives test components through init, a frame loop and result collection with no graphics behind
 * them. Settings come from parsing a minimal config, components are found through a name lookup,
 * and the loop passes time by advancing the fake clock. Add comes first, then InitAll, Run and
 * FillResult; each of these walks the components in creation order.
 */
#include "testbase/testing/fake_owner.h"


#include "testbase/input_component.h"
#include "testbase/time_component.h"
#include "testbase/testing/test_platform.h"
#include "testfw/descriptor.h"

namespace orq_testing {

ORQ::TestSettings RequiredOnlySettings(int32_t playTimeMs) {
    tfw::Descriptor descriptor;
    descriptor.test_id = "gl_test";
    descriptor.raw_config = hexrt::JsonValue::object();
    descriptor.raw_config["engine"] = "scene5";
    descriptor.raw_config["color_bpp"] = 24;
    descriptor.raw_config["depth_bpp"] = 24;
    descriptor.raw_config["stencil_bpp"] = 8;
    descriptor.raw_config["texture_type"] = "DXT1";
    descriptor.raw_config["play_time"] = playTimeMs;
    ORQ::TestSettings settings;
    ORQ::ReadTestSettings(settings, descriptor);
    return settings;
}

FakeOwner::FakeOwner(ORQ::TestSettings initial) : settings(std::move(initial)) {}

bool FakeOwner::InitAll() {
    for (const auto& component : components_) {
        if (!component->Init()) {
            return false;
        }
    }
    return true;
}

void FakeOwner::Run(const std::function<double(uint32_t frame)>& frameWorkMs, uint32_t frameLimit) {
    // The input component gets one BeginFrame more than the frames run, and this extra one comes
    // before BeginRun.
    if (auto* input = dynamic_cast<ORQ::InputComponent*>(GetComponent(ORQ::InputComponent::kName))) {
        input->BeginFrame();
    }
    for (const auto& component : components_) {
        component->BeginRun();
    }
    // The flag is read only between frames: a component that calls SetFinished in BeginFrame still
    // gets EndFrame and AfterFrame, and that frame is counted.
    while (!finished_ && frameCount_ < frameLimit) {
        for (const auto& component : components_) {
            component->BeginFrame();
        }
        shownTimesMs.push_back(animationTimeMs_);
        TestPlatform::AdvanceMs(frameWorkMs(frameCount_));
        for (const auto& component : components_) {
            component->EndFrame();
        }
        // Raised between the two calls, so in the first frame EndFrame sees a count of 0 and
        // AfterFrame sees 1.
        ++frameCount_;
        for (const auto& component : components_) {
            component->AfterFrame();
        }
    }
    if (auto* clock = dynamic_cast<ORQ::TimeComponent*>(GetComponent(ORQ::TimeComponent::kName))) {
        clock->Stop();
    }
}

tfw::ResultGroup FakeOwner::FillResult() {
    tfw::ResultGroup group;
    group.results.emplace_back();
    for (const auto& component : components_) {
        component->FillResult(group);
    }
    return group;
}

ORQ::TestComponent* FakeOwner::GetComponent(const char* name) {
    for (const auto& component : components_) {
        if (component->GetName() == name) {
            return component.get();
        }
    }
    return nullptr;
}

void QueuedInputSource::pollEvent(tfw::InputEvent& event) {
    // The queue must not be empty here, so callers ask hasEvents first.
    event = events_.front();
    events_.pop_front();
}

} // namespace orq_testing
