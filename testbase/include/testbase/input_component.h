#pragma once
// Keyboard and mouse state of the current and the previous frame, fed from the host's input
// source at the start of each frame. Key codes are GLFW's (87 W, 340 left shift, 258 tab).

#include <cstdint>
#include <memory>

#include "testbase/test_component.h"

namespace tfw {
class InputSource;
}

namespace ORQ {

class InputComponent : public TestComponent {
public:
    static constexpr const char* kName = "InputComponent";
    static constexpr int kKeyCount = 512;
    static constexpr int kButtonCount = 3;

    explicit InputComponent(ComponentOwner* owner);
    ~InputComponent() override;

    // The source is borrowed; null leaves the state untouched (all zero).
    void SetSource(tfw::InputSource* source) { source_ = source; }
    // Keeps the current state as the previous one, then applies every pending event.
    void BeginFrame() override;

    bool IsReady() const { return ready_; }
    // False for keys outside 0..511.
    bool IsKeyDown(int key) const;
    // Down now and up in the previous frame.
    bool IsKeyPressed(int key) const;
    // False for buttons outside 0..2.
    bool IsMouseButtonDown(int button) const;
    // Down now and up in the previous frame.
    bool IsMouseButtonPressed(int button) const;
    int32_t GetMouseX() const;
    int32_t GetMouseY() const;
    int32_t GetPrevMouseX() const;
    int32_t GetPrevMouseY() const;

private:
    // Zeroed at construction; copied whole from current to previous each frame.
    struct State {
        uint8_t keys[kKeyCount];
        uint8_t buttons[kButtonCount];
        int32_t mouseX;
        int32_t mouseY;
    };

    std::unique_ptr<State> current_;
    std::unique_ptr<State> previous_;
    bool ready_ = false;
    tfw::InputSource* source_ = nullptr;
};

} // namespace ORQ
