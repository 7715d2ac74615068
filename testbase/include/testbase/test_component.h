#pragma once
// The components of a graphics test and the owner they hook into. The owner (the graphics test
// base) creates the components, calls Init on each in creation order, then per frame
// BeginFrame, EndFrame and AfterFrame on each, and FillResult once after a measured run.
// Everything runs on the thread that runs the test.

#include <cstdint>
#include <string>

namespace tfw {
class ResultGroup;
}

namespace ORQ {

class TestComponent;
struct TestSettings;

// What the components need of the test that owns them.
class ComponentOwner {
public:
    virtual ~ComponentOwner() = default;

    // The first component, in creation order, whose name equals `name` exactly; null when none.
    virtual TestComponent* GetComponent(const char* name) = 0;
    virtual const TestSettings& GetSettings() const = 0;
    // Milliseconds of scene time the current frame shows; kept by the time component.
    virtual int32_t GetAnimationTime() const = 0;
    virtual void SetAnimationTime(int32_t timeMs) = 0;
    // Frames rendered so far; increased after each frame's EndFrame and before its AfterFrame.
    virtual uint32_t GetFrameCount() const = 0;
    // Ends the frame loop before the next frame.
    virtual void SetFinished() = 0;
    // Writes the current colour target as "<name>.tga" in the write folder.
    virtual void SaveScreenshot(const char* name) = 0;
    // The graphics layer's CustomAction (id, action).
    virtual void CustomAction(uint32_t id, int32_t action) = 0;
};

class TestComponent {
public:
    TestComponent(const char* name, ComponentOwner* owner) : name_(name), owner_(owner) {}
    TestComponent(const TestComponent&) = delete;
    TestComponent& operator=(const TestComponent&) = delete;
    virtual ~TestComponent() = default;

    // False stops the test's initialisation.
    virtual bool Init() { return true; }
    virtual void EndFrame() {}
    virtual void BeginFrame() {}
    virtual void AfterFrame() {}
    virtual void BeginRun() {}
    // Adds to the group, whose last result is this run's.
    virtual void FillResult(tfw::ResultGroup& /*group*/) {}

    const std::string& GetName() const { return name_; }
    ComponentOwner* GetOwner() const { return owner_; }

protected:
    // The owner's component of type T named `name`; null when absent or of another type.
    template <typename T>
    T* FindComponent(const char* name) const {
        return dynamic_cast<T*>(owner_->GetComponent(name));
    }

private:
    std::string name_;
    ComponentOwner* owner_;  // not owned
};

} // namespace ORQ
