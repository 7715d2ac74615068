/*
 * Feeds queued events to the input component and checks the key, button and pointer state it
 * reports. Events wait in the source until BeginFrame drains them, so a test pushes first, begins
 * a frame and then reads. State stays as it was until an event changes it, while "pressed"
 * compares a frame with the one before. Most tests step frames by hand; one goes through the
 * owner's run loop.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "testbase/input_component.h"
#include "testbase/testing/fake_owner.h"

namespace {

using orq_testing::FakeOwner;
using orq_testing::QueuedInputSource;
using Event = tfw::InputEvent;

// The source is attached before InitAll, so each test starts with an initialised component and an
// empty queue. input is a plain pointer to the component that the owner initialises.
class InputComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        input = owner.Add<ORQ::InputComponent>();
        input->SetSource(&source);
        ASSERT_TRUE(owner.InitAll());
    }

    FakeOwner owner;
    QueuedInputSource source;
    ORQ::InputComponent* input = nullptr;
};

TEST_F(InputComponentTest, ZeroedAndReadyWithoutSource) {
    // This component gets neither a source nor an Init call, so BeginFrame has to cope with having
    // nothing to read.
    ORQ::InputComponent alone(&owner);
    alone.BeginFrame();
    EXPECT_TRUE(alone.IsReady());
    EXPECT_FALSE(alone.IsKeyDown(87));
    EXPECT_FALSE(alone.IsMouseButtonDown(0));
    EXPECT_EQ(alone.GetMouseX(), 0);
    EXPECT_EQ(alone.GetPrevMouseY(), 0);
}

TEST_F(InputComponentTest, EventsSetKeysButtonsAndPointer) {
    source.Push(Event::KEY, 87, 1);
    // 511 is the highest valid key, and the value 5 shows that down means non-zero rather than
    // exactly 1.
    source.Push(Event::KEY, 511, 5);
    source.Push(Event::KEY, 0, 1);
    source.Push(Event::MOUSE_BUTTON, 2, 1);
    source.Push(Event::MOUSE_MOVED, 640, -20);
    input->BeginFrame();
    EXPECT_FALSE(source.hasEvents());
    EXPECT_TRUE(input->IsKeyDown(87));
    EXPECT_TRUE(input->IsKeyDown(511));
    EXPECT_TRUE(input->IsKeyDown(0));
    EXPECT_FALSE(input->IsKeyDown(88));
    EXPECT_TRUE(input->IsMouseButtonDown(2));
    EXPECT_FALSE(input->IsMouseButtonDown(0));
    EXPECT_EQ(input->GetMouseX(), 640);
    EXPECT_EQ(input->GetMouseY(), -20);

    // Key 511 gets no event here and must stay down, since a new frame does not reset what is
    // held. The pointer's old position, 640 and -20, moves to the previous one.
    source.Push(Event::KEY, 87, 0);
    source.Push(Event::MOUSE_BUTTON, 2, 0);
    source.Push(Event::MOUSE_MOVED, 10, 11);
    input->BeginFrame();
    EXPECT_FALSE(input->IsKeyDown(87));
    EXPECT_TRUE(input->IsKeyDown(511));
    EXPECT_FALSE(input->IsMouseButtonDown(2));
    EXPECT_EQ(input->GetMouseX(), 10);
    EXPECT_EQ(input->GetPrevMouseX(), 640);
    EXPECT_EQ(input->GetPrevMouseY(), -20);
}

TEST_F(InputComponentTest, OutOfRangeAndUnknownEventsChangeNothing) {
    // Sets a position other than zero first, so that the checks at the end can tell "unchanged"
    // from "reset".
    source.Push(Event::MOUSE_MOVED, 3, 4);
    input->BeginFrame();
    // Just past both ends of the key range (0 to 511) and the button range (0 to 2), then two
    // event types the component does not know.
    const std::vector<Event> ignored = {
        {Event::KEY, 512, 1}, {Event::KEY, -1, 1},          {Event::MOUSE_BUTTON, 3, 1},
        {Event::MOUSE_BUTTON, -1, 1}, {0, 87, 1},           {5, 87, 1},
    };
    for (const Event& e : ignored) {
        source.Push(e.type, e.a, e.b);
    }
    input->BeginFrame();
    // Reads each key, so an out-of-range event that landed on some other key would show up too.
    for (int key = 0; key < ORQ::InputComponent::kKeyCount; ++key) {
        EXPECT_FALSE(input->IsKeyDown(key)) << key;
    }
    for (int button = 0; button < 4; ++button) {
        EXPECT_FALSE(input->IsMouseButtonDown(button)) << button;
    }
    EXPECT_FALSE(input->IsKeyDown(512));
    EXPECT_FALSE(input->IsKeyPressed(-1));
    EXPECT_EQ(input->GetMouseX(), 3);
    EXPECT_EQ(input->GetMouseY(), 4);
    EXPECT_TRUE(owner.customActions.empty());
}

TEST_F(InputComponentTest, KeyIsPressedForExactlyOneFrame) {
    // Runs one frame with the key up, so that the event arrives between two frames.
    input->BeginFrame();
    source.Push(Event::KEY, 340, 1);
    std::vector<std::pair<bool, bool>> downPressed;
    for (int frame = 0; frame < 3; ++frame) {
        input->BeginFrame();
        downPressed.emplace_back(input->IsKeyDown(340), input->IsKeyPressed(340));
    }
    // The single event keeps the key down in all three frames, but only the first has an "up"
    // frame before it.
    EXPECT_EQ(downPressed, (std::vector<std::pair<bool, bool>>{{true, true}, {true, false}, {true, false}}));
}

TEST_F(InputComponentTest, MouseButtonIsPressedForExactlyOneFrameOfEachHold) {
    input->BeginFrame();
    const std::vector<int32_t> button1 = {1, 1, 0, 1};  // down, held, up, down again
    std::vector<std::pair<bool, bool>> downPressed;
    for (int32_t down : button1) {
        source.Push(Event::MOUSE_BUTTON, 1, down);
        input->BeginFrame();
        downPressed.emplace_back(input->IsMouseButtonDown(1), input->IsMouseButtonPressed(1));
    }
    // The second "down" event arrives while the button is held and makes no new press. The release
    // in the third frame is what lets the fourth count as one.
    EXPECT_EQ(downPressed,
              (std::vector<std::pair<bool, bool>>{{true, true}, {true, false}, {false, false}, {true, true}}));
    EXPECT_FALSE(input->IsMouseButtonPressed(0));
    EXPECT_FALSE(input->IsMouseButtonPressed(3));
    EXPECT_FALSE(input->IsMouseButtonPressed(-1));
}

TEST_F(InputComponentTest, KeyDownBeforeTheRunIsNotPressedInTheFirstFrame) {
    source.Push(Event::KEY, 258, 1);  // arrives while the test loads
    std::vector<std::pair<bool, bool>> downPressed;
    owner.Run([&](uint32_t) {
        downPressed.emplace_back(input->IsKeyDown(258), input->IsKeyPressed(258));
        // Ends the run from inside its second frame; the two expected pairs also show that no
        // third frame follows.
        if (downPressed.size() == 2) {
            owner.SetFinished();
        }
        return 1.0;
    });
    EXPECT_EQ(downPressed, (std::vector<std::pair<bool, bool>>{{true, false}, {true, false}}));
}

TEST_F(InputComponentTest, WindowResizeReachesTheGraphicsLayer) {
    source.Push(Event::RESIZED, 800, 600);
    source.Push(Event::KEY, 87, 1);
    input->BeginFrame();
    // The resize causes exactly one custom action, and neither 800 nor 600 is passed on with it.
    EXPECT_EQ(owner.customActions, (std::vector<std::pair<uint32_t, int32_t>>{{0u, 235173}}));
    EXPECT_TRUE(input->IsKeyDown(87));  // events after the resize still apply
    EXPECT_EQ(input->GetMouseX(), 0);   // a resize carries no pointer position
}

} // namespace
