/*
 * Checks how CreateContext picks a back end, refuses and cleans up, and how instances and jobs
 * behave on their own. The context tests register fixture factories, call CreateContext with an
 * API id and then look at the current instance, the slot table, the captured log and the count of
 * destroyed instances. Those are all globals, so the fixture class clears the log and counters
 * before each test, and loops that create several contexts destroy each one before the next.
 */
#include <gtest/gtest.h>

#include "fixture_backend.h"
#include "ngl/ngl_table.h"
#include "ngl/testing/log_capture.h"

namespace {

using ngl::Backend;
using ngl::testing::CaptureLog;
using ngl::testing::LoggedLines;

// Compares slot by slot with StubFunctions, so one function left behind by a failed back end is
// enough to return false.
bool EverySlotHoldsItsStub()
{
    const ngl::Functions table = ngl::TableFunctions();
    for (uint32_t slot = 0; slot < ngl::kSlotCount; ++slot) {
        if (!ngl::SameFunction(table, ngl::StubFunctions(), static_cast<ngl::Slot>(slot)))
            return false;
    }
    return true;
}

// Asks for each back end and also without an argument, because the two answers come from separate
// variables that have to agree.
bool NoInstanceOfAnyBackend()
{
    for (Backend backend : fixture::kColumns) {
        if (ngl::CurrentInstance(backend))
            return false;
    }
    return ngl::CurrentInstance() == nullptr;
}

NGL_context_descriptor Descriptor(int32_t api)
{
    NGL_context_descriptor descriptor;
    // The cast lets a test pass ids that NGL_api does not name, such as 99 or -1.
    descriptor.m_api = static_cast<NGL_api>(api);
    descriptor.m_log_function = &CaptureLog;
    return descriptor;
}

class CreateContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoggedLines().clear();
        fixture::g_destroyed = 0;
        fixture::g_last_slot = -1;
    }

    // A null argument stands for a back end that is not built into the program.
    void RegisterEvery(ngl::BackendFactory d3d11, ngl::BackendFactory gl, ngl::BackendFactory vulkan,
                       ngl::BackendFactory d3d12)
    {
        ngl::RegisterBackend(Backend::direct3d11, d3d11);
        ngl::RegisterBackend(Backend::opengl4, gl);
        ngl::RegisterBackend(Backend::vulkan, vulkan);
        ngl::RegisterBackend(Backend::direct3d12, d3d12);
    }

    void RegisterSucceeding()
    {
        RegisterEvery(&fixture::Succeeding<Backend::direct3d11>, &fixture::Succeeding<Backend::opengl4>,
                      &fixture::Succeeding<Backend::vulkan>, &fixture::Succeeding<Backend::direct3d12>);
    }

    // Google Test makes a new fixture object for each test, so this member lives exactly as long
    // as one test.
    fixture::Registrations m_registrations;
};

TEST_F(CreateContextTest, EachBuildableIdBuildsItsBackend)
{
    struct Case
    {
        int32_t api;
        Backend backend;
    };
    // Written as numbers and not as NGL_api names, so that renumbering the ids makes the test
    // fail. Ids 0 and 1 share the OpenGL 4 back end.
    const Case cases[] = {
        {0, Backend::opengl4}, {1, Backend::opengl4}, {2, Backend::direct3d11},
        {3, Backend::direct3d12}, {6, Backend::vulkan},
    };
    RegisterSucceeding();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.api);
        // An assertion, since without a context the checks that follow would mean nothing.
        ASSERT_TRUE(CreateContext(Descriptor(c.api)));
        EXPECT_NE(ngl::CurrentInstance(c.backend), nullptr);
        for (Backend other : fixture::kColumns) {
            if (other != c.backend) {
                EXPECT_EQ(ngl::CurrentInstance(other), nullptr);
            }
        }
        // GetInteger is an own slot of every back end.
        EXPECT_EQ(GetInteger(NGL_API), 7);
        // Needed in every round, as CreateContext refuses while an instance exists.
        ngl::DestroyCurrentInstance();
        EXPECT_TRUE(NoInstanceOfAnyBackend());
    }
    // One instance for each of the five cases.
    EXPECT_EQ(fixture::g_destroyed, 5);
}

TEST_F(CreateContextTest, IdsWithoutBackendBuildNothingAndLeaveTheStubs)
{
    // All back ends are registered, so a refusal can only come from the id.
    RegisterSucceeding();
    // Here 4 and 5 lie between the buildable ids, 7 and 99 above them and -1 below.
    for (int32_t api : {4, 5, 7, 99, -1}) {
        SCOPED_TRACE(api);
        // Cleared for each id, so that the count of one line below holds for this attempt alone.
        LoggedLines().clear();
        EXPECT_FALSE(CreateContext(Descriptor(api)));
        EXPECT_TRUE(NoInstanceOfAnyBackend());
        EXPECT_TRUE(EverySlotHoldsItsStub());
        // The stubs answer with value-initialised results, which are 0 here and null on the next
        // line.
        EXPECT_EQ(GetInteger(NGL_API), 0);
        EXPECT_EQ(GetString(NGL_RENDERER), nullptr);
        // Must stop the test on failure, because the next line reads element 0.
        ASSERT_EQ(LoggedLines().size(), 1u);
        EXPECT_EQ(LoggedLines()[0], "!!!error: no graphics back end for API id " + std::to_string(api) + ".");
    }
    EXPECT_EQ(fixture::g_destroyed, 0);
}

TEST_F(CreateContextTest, FreshDescriptorIsRefused)
{
    RegisterSucceeding();
    // With every factory registered, this holds only while the default m_api is an id that maps to
    // no back end.
    EXPECT_FALSE(CreateContext(NGL_context_descriptor{}));
    EXPECT_TRUE(NoInstanceOfAnyBackend());
}

TEST_F(CreateContextTest, BackendNotBuiltIntoTheProgramLogsOneLine)
{
    // The two null factories are for back ends whose ids are valid, so CreateBackend gets past the
    // id and stops at the missing factory.
    RegisterEvery(&fixture::Succeeding<Backend::direct3d11>, nullptr, &fixture::Succeeding<Backend::vulkan>,
                  nullptr);
    EXPECT_FALSE(CreateContext(Descriptor(NGL_OPENGL)));
    EXPECT_FALSE(CreateContext(Descriptor(NGL_DIRECT3D_12)));
    EXPECT_TRUE(NoInstanceOfAnyBackend());
    EXPECT_TRUE(EverySlotHoldsItsStub());
    // Compares the whole list, so each refused call must log exactly one line, in the order of the
    // calls.
    EXPECT_EQ(LoggedLines(), (std::vector<std::string>{
                                 "!!!error: the OpenGL 4 back end is not built into this program.",
                                 "!!!error: the Direct3D 12 back end is not built into this program.",
                             }));
}

TEST_F(CreateContextTest, FailedInitialisationLeavesNoInstanceAndTheStubs)
{
    struct Case
    {
        const char* name;
        ngl::BackendFactory factory;
        int destroyed;
    };
    // The two ways past a factory without success: it returns false after building an instance,
    // which must then be deleted, or it returns true and has built none, which leaves nothing to
    // delete.
    const Case cases[] = {
        {"fails after building", &fixture::Failing<Backend::vulkan>, 1},
        {"reports success without an instance", &fixture::Hollow, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::g_destroyed = 0;
        LoggedLines().clear();
        // Replaces the factory that the previous round registered.
        ngl::RegisterBackend(Backend::vulkan, c.factory);
        EXPECT_FALSE(CreateContext(Descriptor(NGL_VULKAN)));
        EXPECT_TRUE(NoInstanceOfAnyBackend());
        EXPECT_EQ(fixture::g_destroyed, c.destroyed);
        EXPECT_TRUE(EverySlotHoldsItsStub());
        // Both cases log the same line, because CreateBackend tests the result and the instance in
        // one condition.
        EXPECT_EQ(LoggedLines(), (std::vector<std::string>{"!!!error: the Vulkan back end could not be initialised."}));
        // The next attempt starts clean.
        ngl::RegisterBackend(Backend::vulkan, &fixture::Succeeding<Backend::vulkan>);
        EXPECT_TRUE(CreateContext(Descriptor(NGL_VULKAN)));
        // Without this the next case would be refused for an existing context and never reach its
        // factory.
        ngl::DestroyCurrentInstance();
    }
}

TEST_F(CreateContextTest, ExceptionFromInitialisationPassesOnAfterCleaningUp)
{
    ngl::RegisterBackend(Backend::direct3d11, &fixture::Throwing<Backend::direct3d11>);
    // The exception must arrive with its own type, as CreateBackend rethrows it and logs nothing
    // in its place.
    EXPECT_THROW(CreateContext(Descriptor(NGL_DIRECT3D_11)), std::runtime_error);
    EXPECT_TRUE(NoInstanceOfAnyBackend());
    // The instance built before the throw is already gone when the exception reaches the caller.
    EXPECT_EQ(fixture::g_destroyed, 1);
    EXPECT_TRUE(EverySlotHoldsItsStub());
}

TEST_F(CreateContextTest, NullLogFunctionKeepsThePreviousCallback)
{
    RegisterSucceeding();
    // The unknown id 99 makes both calls fail after the log function was handled, so no context
    // stands in the way of the second.
    NGL_context_descriptor descriptor = Descriptor(99);
    EXPECT_FALSE(CreateContext(descriptor));
    EXPECT_EQ(NGL_log_callback, &CaptureLog);

    descriptor.m_log_function = nullptr;
    LoggedLines().clear();
    EXPECT_FALSE(CreateContext(descriptor));
    EXPECT_EQ(NGL_log_callback, &CaptureLog);
    // The one line shows that the kept callback is still in use, not merely stored.
    EXPECT_EQ(LoggedLines().size(), 1u);
}

TEST_F(CreateContextTest, SecondContextIsRefusedAndTheFirstStays)
{
    RegisterSucceeding();
    ASSERT_TRUE(CreateContext(Descriptor(NGL_OPENGL)));
    NGL_instance* first = ngl::CurrentInstance();
    // A copy of the table taken while the first context is in place, to compare with after the
    // refusal.
    const ngl::Functions table = ngl::TableFunctions();

    EXPECT_FALSE(CreateContext(Descriptor(NGL_VULKAN)));
    EXPECT_EQ(ngl::CurrentInstance(), first);
    // Draw is an own slot of all four back ends, so it would show if the refused call had put the
    // stubs or Vulkan's function in.
    EXPECT_TRUE(ngl::SameFunction(ngl::TableFunctions(), table, ngl::Slot::Draw));
    EXPECT_EQ(fixture::g_destroyed, 0);
    EXPECT_EQ(LoggedLines(), (std::vector<std::string>{"!!!error: CreateContext: a context exists already."}));
}

TEST(NglInstance, PropertiesOutsideTheCodesAnswerNullAndZero)
{
    fixture::Registrations registrations;
    // Built directly on the stack, so it is registered until the end of the test without any
    // factory.
    fixture::Instance instance(Backend::opengl4);
    instance.m_strings[NGL_RENDERER] = "llvmpipe";
    instance.m_integers[NGL_SYSTEM_DEPTH_FORMAT] = 24;
    EXPECT_STREQ(instance.String(NGL_RENDERER), "llvmpipe");
    EXPECT_EQ(instance.Integer(NGL_SYSTEM_DEPTH_FORMAT), 24);
    // The values lie just below the range, just past its end, as 30 is still answered below, and
    // far outside.
    for (int32_t property : {-1, 31, 1000}) {
        EXPECT_EQ(instance.String(property), nullptr);
        EXPECT_EQ(instance.Integer(property), 0);
    }
    // Unset strings are texts, never null.
    for (int32_t property : {3, 5, 29, 30})
        EXPECT_STREQ(instance.String(property), "");
}

TEST(NglInstance, IsTheCurrentOneOfItsBackendWhileItLives)
{
    fixture::Registrations registrations;
    {
        // No CreateContext is involved: the constructor registers the instance and the end of the
        // block takes it back.
        fixture::Instance instance(Backend::direct3d12);
        EXPECT_EQ(ngl::CurrentInstance(Backend::direct3d12), &instance);
        EXPECT_EQ(ngl::CurrentInstance(Backend::direct3d11), nullptr);
        EXPECT_EQ(ngl::CurrentInstance(), &instance);
    }
    // The cached pointer has to be cleared too, not just the entry of the back end.
    EXPECT_EQ(ngl::CurrentInstance(), nullptr);
}

struct PlainJob : NGL_job
{
    using NGL_job::NGL_job;
    // Overridden only to make the class concrete; the tests here ask for no renderer.
    NGL_renderer* CreateRenderer() override { return nullptr; }
};

// The job constructor only tests the callback for null, so an empty function will do.
void LoadNothing(const NGL_job_descriptor&, uint32_t, uint32_t, NGL_shader_source*, std::vector<NGL_shader_uniform>&) {}

TEST(NglJob, MissingShaderCallbackIsReportedWithTheFirstSubpassName)
{
    fixture::Registrations registrations;
    // Set by hand, since no CreateContext runs here to install it.
    NGL_log_callback = &CaptureLog;
    LoggedLines().clear();

    NGL_job_descriptor descriptor;
    // Two subpasses, so that the test can tell the first name from another.
    descriptor.m_subpasses = {{"shadow", {3}}, {"lighting", {0}}};
    PlainJob without(descriptor);
    EXPECT_EQ(LoggedLines(), (std::vector<std::string>{"!!!error: m_load_shader_callback is not set for shadow."}));
    EXPECT_EQ(without.Name(), "shadow");

    descriptor.m_load_shader_callback = &LoadNothing;
    PlainJob with(descriptor);
    // Still the one line from before: a job with a callback logs nothing.
    EXPECT_EQ(LoggedLines().size(), 1u);

    // A job without subpasses still has a name to report.
    PlainJob empty(NGL_job_descriptor{});
    EXPECT_EQ(empty.Name(), "");
    // The empty descriptor has no callback either, so this job is reported too, with an empty
    // name.
    EXPECT_EQ(LoggedLines().size(), 2u);
}

TEST(NglJob, FreshStateHasTheJobDefaults)
{
    // Declared without an initialiser, so the values checked below have to come from the type's
    // own defaults.
    NGL_pipeline_state state;
    EXPECT_EQ(state.m_cull_mode, NGL_CULL_NONE);
    EXPECT_EQ(state.m_depth_write, 1);
    for (int32_t mask : state.m_color_mask)
        EXPECT_EQ(mask, 15);
    for (int32_t blend : state.m_blend)
        EXPECT_EQ(blend, NGL_BLEND_DISABLED);
    EXPECT_EQ(state.m_depth_func, NGL_DEPTH_DISABLED);
    EXPECT_EQ(state.m_viewport[2], 0);
}

}  // namespace
