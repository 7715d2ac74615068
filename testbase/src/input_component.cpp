/*
 * Keeps two snapshots of the keyboard and mouse, one for the current frame and one for the frame
 * before. BeginFrame copies the current one to the previous one and then applies all waiting
 * events. The "pressed" queries compare the two, so they are true only in the frame in which a key
 * or button went down.
 */
#include "testbase/input_component.h"

#include "ngl/ngl_enums.h"
#include "testfw/InputSource.h"

namespace ORQ {

InputComponent::InputComponent(ComponentOwner* owner)
    : TestComponent(kName, owner), current_(std::make_unique<State>()), previous_(std::make_unique<State>()),
      ready_(true) {}

InputComponent::~InputComponent() = default;

void InputComponent::BeginFrame() {
    if (!ready_) {
        return;
    }
    *previous_ = *current_;
    // Without a source the state is held, and since the two snapshots are now equal, nothing reads
    // as newly pressed.
    if (!source_) {
        return;
    }
    while (source_->hasEvents()) {
        tfw::InputEvent event;
        source_->pollEvent(event);
        switch (event.type) {
        case tfw::InputEvent::KEY:
            // Codes outside the array are dropped, as they would write past its end.
            if (event.a >= 0 && event.a < kKeyCount) {
                current_->keys[event.a] = event.b != 0;
            }
            break;
        case tfw::InputEvent::MOUSE_MOVED:
            current_->mouseX = event.a;
            current_->mouseY = event.b;
            break;
        case tfw::InputEvent::MOUSE_BUTTON:
            if (event.a >= 0 && event.a < kButtonCount) {
                current_->buttons[event.a] = event.b != 0;
            }
            break;
        case tfw::InputEvent::RESIZED:
            // A resize changes no input state and is passed on to the graphics layer through the
            // owner.
            GetOwner()->CustomAction(0, NGL_ACTION_WINDOW_CHANGED);
            break;
        default:
            break;
        }
    }
}

bool InputComponent::IsKeyDown(int key) const {
    return ready_ && key >= 0 && key < kKeyCount && current_->keys[key] != 0;
}

bool InputComponent::IsKeyPressed(int key) const {
    // IsKeyDown comes first because it also checks the range and ready_, which makes the index
    // valid for the previous snapshot.
    return IsKeyDown(key) && previous_->keys[key] == 0;
}

bool InputComponent::IsMouseButtonDown(int button) const {
    return ready_ && button >= 0 && button < kButtonCount && current_->buttons[button] != 0;
}

bool InputComponent::IsMouseButtonPressed(int button) const {
    return IsMouseButtonDown(button) && previous_->buttons[button] == 0;
}

int32_t InputComponent::GetMouseX() const { return ready_ ? current_->mouseX : 0; }
int32_t InputComponent::GetMouseY() const { return ready_ ? current_->mouseY : 0; }
int32_t InputComponent::GetPrevMouseX() const { return ready_ ? previous_->mouseX : 0; }
int32_t InputComponent::GetPrevMouseY() const { return ready_ ? previous_->mouseY : 0; }

} // namespace ORQ
