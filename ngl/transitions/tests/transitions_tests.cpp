/*
 * Drives the tracker through its public methods and checks which Barrier calls reach a recording
 * back end. Each test that flushes first builds a RecordingContext, which drops any earlier
 * tracker and installs the recorder, and only then asks for the tracker. Barriers are compared as
 * short texts, "texture level layer face old->new", so a failure prints something readable. The
 * job tests use the static GetJobTransitions, and one of them feeds its lists back into a tracker
 * the way a render pass would.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "recording_context.h"
#include "ngl/transitions/transitions.h"

namespace {

using vtrl_tests::RecordingContext;
using VTRL::Transitions;

// Sets just the fields that registration reads, apart from the array size, which stays at its
// default of 1.
NGL_texture_descriptor Texture(NGL_format format, bool renderable, bool storage, NGL_texture_type type = NGL_TEXTURE_2D,
                               uint32_t levels = 1) {
    NGL_texture_descriptor descriptor;
    descriptor.m_format = format;
    descriptor.m_is_renderable = renderable;
    descriptor.m_unordered_access = storage;
    descriptor.m_type = type;
    descriptor.m_num_levels = levels;
    return descriptor;
}

// Level and face come last because most callers leave them at 0; the layer is not settable here
// and keeps its default.
NGL_texture_barrier TextureBarrier(uint32_t texture, int32_t oldState, int32_t newState, uint32_t level = 0,
                                   uint32_t face = 0) {
    NGL_texture_barrier barrier;
    barrier.m_texture = static_cast<int32_t>(texture);
    barrier.m_level = static_cast<int32_t>(level);
    barrier.m_face = static_cast<int32_t>(face);
    barrier.m_old_state = oldState;
    barrier.m_new_state = newState;
    return barrier;
}

// Example: texture 4, level 1, layer 2, face 5 going from state 3 to 5 gives "4 1 2 5 3->5".
std::string Text(const NGL_texture_barrier& b) {
    return std::to_string(b.m_texture) + " " + std::to_string(b.m_level) + " " + std::to_string(b.m_layer) + " " +
           std::to_string(b.m_face) + " " + std::to_string(b.m_old_state) + "->" + std::to_string(b.m_new_state);
}

std::vector<std::string> Texts(const std::vector<NGL_texture_barrier>& barriers) {
    std::vector<std::string> texts;
    for (const NGL_texture_barrier& barrier : barriers) {
        texts.push_back(Text(barrier));
    }
    return texts;
}

// The texture barriers of every Barrier call the back end received, one list per call.
std::vector<std::vector<std::string>> BarrierCalls(const RecordingContext& context) {
    // One inner list per call keeps batching visible: two barriers in one flush give one list of
    // two, while two flushes give two lists.
    std::vector<std::vector<std::string>> calls;
    for (const ngl::testing::RecordedCall& call : context.recorder.Calls()) {
        if (call.slot == ngl::Slot::Barrier) {
            calls.push_back(Texts(call.texture_barriers));
        }
    }
    return calls;
}

using Calls = std::vector<std::vector<std::string>>;

TEST(Transitions, SameStateIsRecordedOnlyForStorageStates) {
    struct Case {
        const char* name;
        NGL_texture_descriptor descriptor;
        int32_t state;
        Calls expected;
    };
    // Each case asks for the same state twice. State 6 yields one barrier because the second
    // request changes nothing; 7 and 9 yield a second one from the state to itself. In the last
    // case registration adds no entry, so the first transition starts from 0.
    const Case kCases[] = {
        {"shader resource twice gives one barrier", Texture(NGL_R8_G8_B8_A8_UNORM, true, false), NGL_SHADER_RESOURCE,
         {{"1 0 0 0 0->6"}}},
        {"compute storage twice gives two barriers", Texture(NGL_R8_G8_B8_A8_UNORM, false, true),
         NGL_COMPUTE_SHADER_UNORDERED_ACCESS, {{"1 0 0 0 9->9", "1 0 0 0 9->9"}}},
        {"fragment storage twice gives two barriers", Texture(NGL_R8_G8_B8_A8_UNORM, true, false),
         NGL_SHADER_RESOURCE_READ_WRITE, {{"1 0 0 0 0->7", "1 0 0 0 7->7"}}},
        {"unregistered texture starts in colour attachment", Texture(NGL_R8_G8_B8_A8_UNORM, false, false),
         NGL_SHADER_RESOURCE, {{"1 0 0 0 0->6"}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Must come before Get: its constructor releases the tracker, which would leave an earlier
        // reference dangling. A new context per case also gives each one an empty tracker and an
        // empty call list.
        RecordingContext context;
        Transitions& tracker = Transitions::Get();
        tracker.RegisterTexture(1, c.descriptor).TransitionTexture(1, c.state).TransitionTexture(1, c.state).Flush(3);
        EXPECT_EQ(BarrierCalls(context), c.expected);
        // The first ten characters end just after the first argument, so this checks that the
        // command buffer given to Flush is passed on.
        EXPECT_EQ(context.Texts(ngl::Slot::Barrier).front().substr(0, 10), "Barrier(3,");
        EXPECT_EQ(tracker.GetTextureState(1), c.state);
    }
}

TEST(Transitions, RegistrationGivesTheInitialState) {
    struct Case {
        const char* name;
        NGL_texture_descriptor descriptor;
        int32_t expected;  // -1: not tracked
    };
    // The table crosses the three inputs that matter: storage, renderable and format. Depth
    // formats change the result only when the texture is renderable and not storage.
    const Case kCases[] = {
        {"renderable D24 is a depth attachment", Texture(NGL_D24_UNORM, true, false), NGL_DEPTH_ATTACHMENT},
        {"renderable D16 is a depth attachment", Texture(NGL_D16_UNORM, true, false), NGL_DEPTH_ATTACHMENT},
        {"renderable D32 is a depth attachment", Texture(NGL_D32_UNORM, true, false), NGL_DEPTH_ATTACHMENT},
        {"renderable colour is a colour attachment", Texture(NGL_R8_G8_B8_A8_UNORM, true, false), NGL_COLOR_ATTACHMENT},
        {"storage wins over renderable", Texture(NGL_R8_G8_B8_A8_UNORM, true, true), NGL_COMPUTE_SHADER_UNORDERED_ACCESS},
        {"storage depth is storage", Texture(NGL_D24_UNORM, true, true), NGL_COMPUTE_SHADER_UNORDERED_ACCESS},
        {"sampled only is not tracked", Texture(NGL_R8_G8_B8_A8_UNORM, false, false), -1},
        {"sampled depth is not tracked", Texture(NGL_D24_UNORM, false, false), -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingContext context;
        Transitions& tracker = Transitions::Get();
        tracker.RegisterTexture(5, c.descriptor);
        // An untracked texture has no entry, so the lookup has to throw instead of returning a
        // default.
        if (c.expected < 0) {
            EXPECT_THROW(tracker.GetTextureState(5), std::out_of_range);
        } else {
            EXPECT_EQ(tracker.GetTextureState(5), c.expected);
        }
        // Flushing with nothing queued must not reach the back end, so an empty call list proves
        // registration only wrote states.
        tracker.Flush(0);
        EXPECT_TRUE(context.Texts(ngl::Slot::Barrier).empty()) << "registration records no barrier";
    }
}

TEST(Transitions, CubeRegistersEveryLevelAndFace) {
    RecordingContext context;
    Transitions& tracker = Transitions::Get();
    tracker.RegisterTexture(2, Texture(NGL_D16_UNORM, true, false, NGL_TEXTURE_CUBE, 3));
    std::vector<NGL_subresource> keys;
    std::vector<std::string> expected;
    for (uint32_t level = 0; level < 3; ++level) {
        for (uint32_t face = 0; face < 6; ++face) {
            // Built in the same order as the expected texts, since barriers must come out in
            // request order.
            keys.push_back({2, level, 0, face});
            expected.push_back(Text(TextureBarrier(2, NGL_DEPTH_ATTACHMENT, NGL_SHADER_RESOURCE, level, face)));
        }
    }
    // A level the texture does not have is unknown and starts in 0.
    keys.push_back({2, 3, 0, 0});
    expected.push_back("2 3 0 0 0->6");
    tracker.TransitionSubresources(keys, NGL_SHADER_RESOURCE).Flush(1);
    // The outer braces hold a single list: all the barriers travel in one call.
    EXPECT_EQ(BarrierCalls(context), Calls{expected});
    // 3 levels * 6 faces = 18, plus the one unknown level.
    EXPECT_EQ(expected.size(), 19u);
}

TEST(Transitions, LevelAndLayerKeysAreDistinct) {
    RecordingContext context;
    // Two levels and two layers give four tracked keys, all starting in 0.
    NGL_texture_descriptor array = Texture(NGL_R8_G8_B8_A8_UNORM, true, false, NGL_TEXTURE_2D_ARRAY, 2);
    array.m_num_array = 2;
    Transitions::Get()
        .RegisterTexture(4, array)
        .TransitionTextureLevel(4, 1, NGL_SHADER_RESOURCE)
        .TransitionSubresource({4, 1, 1, 0}, NGL_COMPUTE_SHADER_RESOURCE)
        .TransitionTexture(4, NGL_COLOR_ATTACHMENT)  // unchanged: nothing
        .TransitionTextureLevel(4, 1, NGL_SHADER_RESOURCE)  // unchanged: nothing
        .Flush(0);
    // Level 1 layer 0 goes to 6 and level 1 layer 1 goes to 8 independently. Repeating 6 on layer
    // 0 adds nothing, which shows that the change to layer 1 did not touch it.
    EXPECT_EQ(BarrierCalls(context), (Calls{{"4 1 0 0 0->6", "4 1 1 0 0->8"}}));
}

TEST(Transitions, BackBufferIsNeverTracked) {
    RecordingContext context;
    Transitions& tracker = Transitions::Get();
    // Registered as both storage and renderable, which would start any other texture in 9. The
    // state read below is still 0, so the registration was ignored.
    tracker.RegisterTexture(0, Texture(NGL_R8_G8_B8_A8_UNORM, true, true))
        .TransitionTexture(0, NGL_SHADER_RESOURCE)
        .TransitionSubresources({{0, 0, 0, 0}}, NGL_COMPUTE_SHADER_UNORDERED_ACCESS)
        .Flush(0);
    EXPECT_TRUE(context.Texts(ngl::Slot::Barrier).empty());
    EXPECT_EQ(tracker.GetTextureState(0), NGL_COLOR_ATTACHMENT);
}

TEST(Transitions, FlushBatchesAndEmptiesBothLists) {
    RecordingContext context;
    Transitions& tracker = Transitions::Get();
    NGL_vertex_descriptor storage;
    storage.m_unordered_access = true;
    // Buffer 3 uses a default descriptor, which has no unordered access, so no entry is made for
    // it.
    tracker.RegisterBuffer(0, storage).RegisterBuffer(3, NGL_vertex_descriptor{});
    EXPECT_EQ(tracker.GetBufferState(0), NGL_COMPUTE_SHADER_UNORDERED_ACCESS);
    EXPECT_THROW(tracker.GetBufferState(3), std::out_of_range) << "vertex buffers are not tracked";

    tracker.Flush(0);
    EXPECT_TRUE(context.Texts(ngl::Slot::Barrier).empty()) << "nothing pending, no Barrier";

    // Buffer 0 is an ordinary buffer; an unseen buffer starts in 0.
    tracker.TransitionBuffer(0, NGL_COMPUTE_SHADER_RESOURCE).TransitionBuffer(7, NGL_SHADER_RESOURCE).Flush(2);
    // Texture 8 is unseen and starts in 0, the very state asked for, so it adds no barrier; only
    // texture 9 appears.
    tracker.TransitionTexture(9, NGL_SHADER_RESOURCE).TransitionTexture(8, NGL_COLOR_ATTACHMENT).Flush(2);
    // A repeated flush finds both lists empty. Were they not cleared, a third call would show up
    // below.
    tracker.Flush(2);
    EXPECT_EQ(context.Texts(ngl::Slot::Barrier),
              (std::vector<std::string>{"Barrier(2, [buffer 0 9->8, buffer 7 0->6])", "Barrier(2, [texture 9 0 0 0 0->6])"}));
    const auto& calls = context.recorder.Calls();
    const auto first = std::find_if(calls.begin(), calls.end(), [](const auto& c) { return c.slot == ngl::Slot::Barrier; });
    // Fatal on failure, because the iterator is dereferenced next.
    ASSERT_NE(first, calls.end());
    EXPECT_TRUE(first->texture_barriers.empty()) << "an empty texture list is still passed";
    EXPECT_EQ(first->buffer_barriers.size(), 2u);
    EXPECT_EQ(tracker.GetBufferState(7), NGL_SHADER_RESOURCE);
}

TEST(Transitions, StorageBufferTwiceGivesTwoBarriers) {
    RecordingContext context;
    NGL_vertex_descriptor storage;
    storage.m_unordered_access = true;
    Transitions::Get()
        .RegisterBuffer(2, storage)
        .TransitionBuffer(2, NGL_COMPUTE_SHADER_UNORDERED_ACCESS)
        .TransitionBuffer(2, NGL_SHADER_RESOURCE)
        .TransitionBuffer(2, NGL_SHADER_RESOURCE)
        .Flush(0);
    // The third request, 6 to 6, leaves no trace: a buffer that has left the storage state follows
    // the ordinary rule again.
    EXPECT_EQ(context.Texts(ngl::Slot::Barrier), (std::vector<std::string>{"Barrier(0, [buffer 2 9->9, buffer 2 9->6])"}));
}

// Builds a job with two fixed attachments and one subpass per inner list; entry n of a list is the
// state of attachment n.
NGL_job_descriptor Job(std::vector<std::vector<int32_t>> subpassStates) {
    NGL_job_descriptor job;
    // The second attachment uses different values for level, layer and face, so fields mixed up on
    // the way into the key would show in the text.
    job.m_attachments = {{3, 0, 0, 0, NGL_LOAD_CLEAR, NGL_STORE_KEEP}, {4, 1, 2, 5, NGL_LOAD_CLEAR, NGL_STORE_KEEP}};
    for (size_t i = 0; i < subpassStates.size(); ++i) {
        job.m_subpasses.push_back({"pass" + std::to_string(i), subpassStates[i]});
    }
    return job;
}

TEST(Transitions, JobTransitionsOfTheFirstAndLastSubpass) {
    // Both lists start with an unrelated record, so the checks also prove that old contents are
    // removed.
    std::vector<NGL_texture_barrier> first = {TextureBarrier(9, 0, 0)};
    std::vector<NGL_texture_barrier> last = {TextureBarrier(9, 0, 0)};

    Transitions::GetJobTransitions(Job({{NGL_COLOR_ATTACHMENT, NGL_DEPTH_ATTACHMENT}}), first, last);
    EXPECT_EQ(Texts(first), (std::vector<std::string>{"3 0 0 0 -1->0", "4 1 2 5 -1->3"}));
    EXPECT_TRUE(last.empty()) << "one subpass: the last list stays empty";

    // The middle subpass puts the second attachment in a read-only depth state that must not
    // appear: its last barrier runs from 3 straight to 5.
    Transitions::GetJobTransitions(Job({{NGL_COLOR_ATTACHMENT, NGL_DEPTH_ATTACHMENT},
                                        {NGL_COLOR_ATTACHMENT, NGL_READ_ONLY_DEPTH_ATTACHMENT},
                                        {NGL_SHADER_RESOURCE, NGL_READ_ONLY_DEPTH_ATTACHMENT_SHADER_RESOURCE}}),
                                   first, last);
    EXPECT_EQ(Texts(first), (std::vector<std::string>{"3 0 0 0 -1->0", "4 1 2 5 -1->3"}));
    EXPECT_EQ(Texts(last), (std::vector<std::string>{"3 0 0 0 0->6", "4 1 2 5 3->5"}));
}

TEST(Transitions, RenderPassAppliesFirstAndSetsLastStates) {
    RecordingContext context;
    Transitions& tracker = Transitions::Get();
    tracker.RegisterTexture(3, Texture(NGL_R8_G8_B8_A8_UNORM, true, false));
    // Leaves texture 3 in state 6, so the old state that ApplyTransitions reports can be told
    // apart from the starting state 0.
    tracker.TransitionTexture(3, NGL_SHADER_RESOURCE).Flush(0);
    // Drops the barrier of the setup flush, so later counts cover only the render pass.
    context.recorder.ClearCalls();

    std::vector<NGL_texture_barrier> first, last;
    Transitions::GetJobTransitions(Job({{NGL_COLOR_ATTACHMENT, NGL_DEPTH_ATTACHMENT}, {NGL_SHADER_RESOURCE, NGL_DEPTH_ATTACHMENT}}),
                                   first, last);
    // The list says -1 for both old states, yet the barriers say 6 for texture 3 and 0 for the
    // piece of texture 4 that was never seen.
    tracker.ApplyTransitions(first).Flush(1);
    EXPECT_EQ(BarrierCalls(context), (Calls{{"3 0 0 0 6->0", "4 1 2 5 0->3"}})) << "old states come from the tracker";

    tracker.SetStates(last).Flush(1);
    // The recorder was not cleared in between, so the single call counted is the one from
    // ApplyTransitions.
    EXPECT_EQ(BarrierCalls(context).size(), 1u) << "SetStates records no barrier";
    EXPECT_EQ(tracker.GetTextureState(3), NGL_SHADER_RESOURCE);
}

TEST(Transitions, ReleaseForgetsEverything) {
    RecordingContext context;
    // Leaves a barrier queued on purpose, without flushing it.
    Transitions::Get().RegisterTexture(6, Texture(NGL_R8_G8_B8_A8_UNORM, true, false)).TransitionTexture(6, NGL_SHADER_RESOURCE);
    Transitions::Release();
    Transitions::Release();  // again, with no tracker
    // Fetched anew, since a reference to the released tracker would be invalid.
    Transitions& fresh = Transitions::Get();
    EXPECT_THROW(fresh.GetTextureState(6), std::out_of_range);
    fresh.Flush(0);
    EXPECT_TRUE(context.Texts(ngl::Slot::Barrier).empty()) << "pending barriers went with the old tracker";
}

} // namespace
