// The HDR processor on the recording back end: sample counts and the reduction shader's defines,
// the buffers, jobs and shaders of Init, the mode choice and constants of Update, and the calls,
// barriers and uniform values of ComputeHDR and WarmUp.
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "hdr_fixture.h"
#include "scene5/hdr_adaptation.h"
#include "scene5/shader_uniforms.h"

namespace VTRL::testing {
namespace {

using ngl::Slot;

// The curve written out for the defaults, independent of the processor's own.
double DefaultCurve(double x)
{
    // Subtracting e / f makes the curve start at zero: at x = 0 the fraction is 0.002 / 0.06,
    // which equals 0.01 / 0.3. At the default white of 7 the result is 10.992 / 12.94 - 0.0333 =
    // 0.816, and its inverse, about 1.225, is the white scale the processor should report.
    const double a = 0.22, b = 0.3, c = 0.1, d = 0.2, e = 0.01, f = 0.3;
    return (x * (a * x + c * b) + d * e) / (x * (a * x + b) + d * f) - e / f;
}

HDRValues WithMode(int32_t mode)
{
    HDRValues values;
    values.exposure_mode = mode;
    return values;
}

std::vector<float> FloatsOf(const std::vector<uint8_t>& bytes)
{
    // The division drops trailing bytes that do not fill a float.
    std::vector<float> floats(bytes.size() / sizeof(float));
    // The data pointer of an empty vector may be null, which memcpy must not be given even for a
    // length of 0.
    if (!floats.empty())
        std::memcpy(floats.data(), bytes.data(), floats.size() * sizeof(float));
    return floats;
}

// The bytes behind the value pointers of one dispatch, by uniform name.
struct CapturedDispatch
{
    // Holds copies, so a test can look at the values after the dispatch, whatever has since become
    // of the memory they came from. A uniform that was not bound has no entry.
    std::map<std::string, std::vector<uint8_t>> values;

    // An unbound uniform reads as 0, just like a bound zero, so compare with nonzero values or
    // check the number of entries too. The copy of four bytes stays inside the entry because the
    // smallest captured size is 4.
    uint32_t Word(const char* name) const
    {
        uint32_t word = 0;
        const auto found = values.find(name);
        if (found != values.end())
            std::memcpy(&word, found->second.data(), sizeof word);
        return word;
    }
    std::vector<float> Floats(const char* name) const
    {
        // An unbound uniform gives an empty vector, which differs from any expected list of
        // values.
        const auto found = values.find(name);
        return found == values.end() ? std::vector<float>{} : FloatsOf(found->second);
    }
};

// Kept at namespace scope because the replacement dispatch is a plain function and has no object
// to store its results in.
std::vector<CapturedDispatch> captured;
// The entry that was in place before the hook; the hook forwards to it and TearDown puts it back.
NGL_Dispatch_fn recording_dispatch = nullptr;

// Copies what the pointers of the passes' uniforms point at, then dispatches on the recording
// back end.
bool CapturingDispatch(uint32_t job, uint32_t shader_code, uint32_t x, uint32_t y, uint32_t z,
                       const void** uniform_values)
{
    // The uniform pointers carry no length, so the byte count of each has to be listed here. When
    // a pass binds a further uniform, it needs an entry too, or the count check below fails.
    static const std::pair<const char*, size_t> kSizes[] = {
        {"input_texture", 4}, {"values", 4}, {"hdr_exposure", 4}, {"delta_time", 4},
        {"texture_samples_inv", 8}, {"hdr_abcd", 16}, {"hdr_efw_tau", 16}, {"hdr_auto_exposure_values", 16},
        {"NumWorkGroups", 16}, {"hdr_predefined_luminance", 4}};
    CapturedDispatch dispatch;
    for (const auto& [name, size] : kSizes) {
        // The table is indexed by built-in uniform slot, with null for a uniform the pass leaves
        // unbound.
        const void* value = uniform_values[FindUniformSlot(name)];
        if (value) {
            const auto* bytes = static_cast<const uint8_t*>(value);
            dispatch.values[name] = std::vector<uint8_t>(bytes, bytes + size);
        }
    }
    // Counts over the whole table, so a bound slot that the list above does not name makes this
    // larger than the number of captured values.
    size_t bound = 0;
    for (size_t slot = 0; slot < kBuiltinUniformCount; ++slot)
        bound += uniform_values[slot] != nullptr;
    EXPECT_EQ(bound, dispatch.values.size()) << "only the passes' uniforms are bound";
    captured.push_back(std::move(dispatch));
    // Forwarding keeps the dispatch among the back end's recorded calls, which the tests read as
    // well.
    return recording_dispatch(job, shader_code, x, y, z, uniform_values);
}

class HdrProcessorTest : public HdrRecordingTest
{
protected:
    void SetUp() override
    {
        HdrRecordingTest::SetUp();
        // The vector outlives a test, so entries left by the previous one are dropped here.
        captured.clear();
        // Saved after the base set-up and before the hook goes in, so that it holds the entry the
        // hook must forward to.
        recording_dispatch = ::Dispatch;
        ::Dispatch = CapturingDispatch;
    }
    // Without putting the entry back, a later SetUp could save the hook itself as the entry to
    // forward to, and the hook would then call itself without end.
    void TearDown() override
    {
        ::Dispatch = recording_dispatch;
        HdrRecordingTest::TearDown();
    }
};

// A sample count is size / downsample / threads, rounded down. There are 8 * 16 = 128 threads
// across and 8 * 8 = 64 down, so 1920 / 4 / 128 = 3.75 gives 3 and 1080 / 4 / 64 = 4.22 gives 4.
// The steps divide the full size further: 1920 / 8 = 240 per workgroup, 240 / 3 = 80 per
// iteration, 80 / 16 = 5 per thread.
TEST_F(HdrProcessorTest, SampleCountsAndReductionDefinesFollowTheSize)
{
    const struct
    {
        const char* name;
        int32_t width, height, downsample;
        // At least 1 on both axes: 256 / 4 / 128 = 0.5 would round down to 0, and the iteration
        // step is a division by this count.
        int32_t samples_x, samples_y;
        // Compared as text, so the eleven decimals belong to the expectation. Only the first case
        // lists the full set; the others name the defines that set them apart.
        std::map<std::string, std::string> defines;
    } kCases[] = {
        {"full HD, downsample 4", 1920, 1080, 4, 3, 4,
         {{"HDR_WIDTH", "1920"}, {"HDR_HEIGHT", "1080"}, {"HDR_DISPATCH_X", "8"}, {"HDR_DISPATCH_Y", "8"},
          {"HDR_WG_SIZE_X", "16"}, {"HDR_WG_SIZE_Y", "8"}, {"HDR_THREAD_STEP_X", "5.00000000000"},
          {"HDR_THREAD_STEP_Y", "4.21875000000"}, {"HDR_WG_STEP_X", "240.00000000000"},
          {"HDR_WG_STEP_Y", "135.00000000000"}, {"HDR_ITERATION_STEP_X", "80.00000000000"},
          {"HDR_ITERATION_STEP_Y", "33.75000000000"}, {"HDR_SAMPLE_COUNT_X", "3"}, {"HDR_SAMPLE_COUNT_Y", "4"},
          {"THREAD_COUNT", "128"}}},
        {"small target clamps to one sample", 256, 128, 4, 1, 1,
         {{"HDR_THREAD_STEP_X", "2.00000000000"}, {"HDR_THREAD_STEP_Y", "2.00000000000"},
          {"HDR_SAMPLE_COUNT_X", "1"}, {"HDR_SAMPLE_COUNT_Y", "1"}}},
        {"full resolution, fractional steps", 600, 300, 1, 4, 4,
         {{"HDR_THREAD_STEP_X", "1.17187500000"}, {"HDR_THREAD_STEP_Y", "1.17187500000"},
          {"HDR_ITERATION_STEP_X", "18.75000000000"}, {"HDR_WG_STEP_Y", "37.50000000000"}}},
        {"a zero factor measures at full resolution", 512, 256, 0, 4, 4, {{"HDR_SAMPLE_COUNT_X", "4"}}},
    };
    for (const auto& c : kCases) {
        HDRProcessor hdr;
        hdr.Init(scene.get(), c.width, c.height, c.downsample);
        EXPECT_EQ(hdr.GetSamplesX(), c.samples_x) << c.name;
        EXPECT_EQ(hdr.GetSamplesY(), c.samples_y) << c.name;
        // One over the total number of samples on the axis: 3 * 128 = 384 across and 4 * 64 = 256
        // down for full HD.
        EXPECT_FLOAT_EQ(hdr.GetTextureSamplesInv()[0], 1.0f / float(c.samples_x * 128)) << c.name;
        EXPECT_FLOAT_EQ(hdr.GetTextureSamplesInv()[1], 1.0f / float(c.samples_y * 64)) << c.name;
        const ShaderDescriptor& reduction = Descriptor(hdr.GetReductionShader());
        EXPECT_EQ(reduction.StageFile(NGL_COMPUTE_SHADER), "hdr_reduction_pass1.shader") << c.name;
        EXPECT_EQ(reduction.WorkgroupSizeX(), 16u);
        EXPECT_EQ(reduction.WorkgroupSizeY(), 8u);
        EXPECT_EQ(reduction.WorkgroupSizeZ(), 1u);
        for (const auto& [name, value] : c.defines) {
            // Asserted first because at() throws on a missing name, and the case name would be
            // lost from the failure.
            ASSERT_TRUE(reduction.Defines().count(name)) << c.name << ": " << name;
            EXPECT_EQ(reduction.Defines().at(name), value) << c.name << ": " << name;
        }
    }
    HDRProcessor full_hd;
    full_hd.Init(scene.get(), 1920, 1080, 4);
    EXPECT_FLOAT_EQ(full_hd.GetTextureSamplesInv()[0], 1.0f / 384.0f);
    EXPECT_FLOAT_EQ(full_hd.GetTextureSamplesInv()[1], 1.0f / 256.0f);
    // Fifteen is the number of defines listed for the full HD case, so an additional one shows up
    // here.
    EXPECT_EQ(Descriptor(full_hd.GetReductionShader()).Defines().size(), 15u);
}

TEST_F(HdrProcessorTest, ResizeRebuildsTheReductionShaderWithNewDefines)
{
    HDRProcessor hdr;
    hdr.Init(scene.get(), 1920, 1080, 4);
    const uint32_t before = hdr.GetReductionShader();
    // Includes the buffers made by Init; an unchanged count after Resize shows that no buffer was
    // generated again.
    const size_t buffers = CallsOf(Slot::GenVertexBuffer).size();

    // Resize takes no downsample factor, so the 4 given to Init still applies and both counts are
    // raised to 1.
    hdr.Resize(256, 128);
    EXPECT_NE(hdr.GetReductionShader(), before);
    EXPECT_EQ(hdr.GetSamplesX(), 1);
    EXPECT_EQ(hdr.GetSamplesY(), 1);
    EXPECT_FLOAT_EQ(hdr.GetTextureSamplesInv()[0], 1.0f / 128.0f);
    const auto& defines = Descriptor(hdr.GetReductionShader()).Defines();
    EXPECT_EQ(defines.at("HDR_WIDTH"), "256");
    EXPECT_EQ(defines.at("HDR_HEIGHT"), "128");
    EXPECT_EQ(defines.at("HDR_SAMPLE_COUNT_X"), "1");
    EXPECT_EQ(CallsOf(Slot::GenVertexBuffer).size(), buffers) << "the buffers stay";

    hdr.Resize(1920, 1080);
    EXPECT_EQ(hdr.GetReductionShader(), before) << "the same defines give the registered code";
}

TEST_F(HdrProcessorTest, InitMakesTrackedStorageBuffersTwoComputeJobsAndBothExposureShaders)
{
    HDRProcessor hdr;
    hdr.Init(scene.get(), 1920, 1080, 4);

    const auto buffers = CallsOf(Slot::GenVertexBuffer);
    ASSERT_EQ(buffers.size(), 2u);
    // The count of 64 equals the 8 * 8 workgroups of the first pass and the 64 threads of the
    // second. Both buffers start without initial data.
    EXPECT_NE(buffers[0].text.find("stride 4, sum 4, count 64, null"), std::string::npos) << buffers[0].text;
    // One element of 16 bytes, the four floats that the fixture's SetExposureElement writes.
    EXPECT_NE(buffers[1].text.find("stride 16, sum 16, count 1, null"), std::string::npos) << buffers[1].text;
    EXPECT_NE(hdr.GetValuesBuffer(), hdr.GetExposureBuffer());
    // The barriers of ComputeHDR name the old state of a buffer, so the tracker has to know both
    // buffers before the first frame.
    EXPECT_EQ(Transitions::Get().GetBufferState(hdr.GetValuesBuffer()), NGL_COMPUTE_SHADER_UNORDERED_ACCESS);
    EXPECT_EQ(Transitions::Get().GetBufferState(hdr.GetExposureBuffer()), NGL_COMPUTE_SHADER_UNORDERED_ACCESS);

    const auto jobs = CallsOf(Slot::GenJob);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_NE(jobs[0].text.find("hdr::reduction_pass1"), std::string::npos) << jobs[0].text;
    EXPECT_NE(jobs[1].text.find("hdr::reduction_pass2"), std::string::npos) << jobs[1].text;
    EXPECT_NE(hdr.GetReductionJob(), hdr.GetExposureJob());

    const struct
    {
        uint32_t code;
        const char* define;
        // The define that must be absent. Both shaders come from the same file, so the define is
        // what tells them apart.
        const char* other;
    } kExposureShaders[] = {{hdr.GetAutomaticShader(), "EXPOSURE_AUTO", "EXPOSURE_ADAPTIVE"},
                            {hdr.GetAdaptiveShader(), "EXPOSURE_ADAPTIVE", "EXPOSURE_AUTO"}};
    for (const auto& shader : kExposureShaders) {
        const ShaderDescriptor& descriptor = Descriptor(shader.code);
        EXPECT_EQ(descriptor.StageFile(NGL_COMPUTE_SHADER), "hdr_reduction_pass2.shader");
        EXPECT_EQ(descriptor.WorkgroupSizeX(), 64u);
        EXPECT_EQ(descriptor.WorkgroupSizeY(), 1u);
        EXPECT_EQ(descriptor.Defines().count(shader.define), 1u) << shader.define;
        EXPECT_EQ(descriptor.Defines().count(shader.other), 0u) << shader.define;
    }
    EXPECT_NE(hdr.GetAutomaticShader(), hdr.GetAdaptiveShader());
    // No Update has run yet, so this is the shader the processor starts with.
    EXPECT_EQ(hdr.GetExposureShader(), hdr.GetAutomaticShader());
}

TEST_F(HdrProcessorTest, UpdateDerivesTheToneMappingConstantsFromTheShot)
{
    HDRProcessor hdr;
    hdr.Init(scene.get(), 1920, 1080, 4);
    hdr.Update(HDRValues{}, 0);
    // The reference is computed in double and the processor's value in float, hence the tolerance.
    EXPECT_NEAR(*hdr.GetTonemapWhite(), 1.0 / DefaultCurve(7.0), 1e-5);
    // The scale is chosen so that the white point itself maps to 1.
    EXPECT_NEAR(HDRProcessor::FilmicCurve(HDRValues{}, 7.0f) * *hdr.GetTonemapWhite(), 1.0, 1e-6);
    const float abcd[] = {0.22f, 0.3f, 0.1f, 0.2f};
    // Two curve terms followed by the linear white and the adaptation speed; the second shot below
    // changes the last two and finds them at indices 2 and 3.
    const float efw_tau[] = {0.01f, 0.3f, 7.0f, 0.8f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(hdr.GetAbcd()[i], abcd[i]) << i;
        EXPECT_EQ(hdr.GetEfwTau()[i], efw_tau[i]) << i;
    }
    // Threshold first, then intensity. The default intensity is 0.
    EXPECT_EQ(hdr.GetBloomParameters()[0], 1.5f);
    EXPECT_EQ(hdr.GetBloomParameters()[1], 0.0f);

    HDRValues shot;
    shot.shoulder_strength = 0.15f;
    shot.linear_white = 11.2f;
    shot.adaptation_speed = 2.0f;
    shot.bloom_threshold = 0.9f;
    shot.bloom_intensity = 0.25f;
    // Only some fields differ from the defaults, among them the shoulder strength and the white
    // point, so the white scale has to be derived again from this shot.
    hdr.Update(shot, 40);
    EXPECT_EQ(hdr.GetAbcd()[0], 0.15f);
    EXPECT_EQ(hdr.GetEfwTau()[2], 11.2f);
    EXPECT_EQ(hdr.GetEfwTau()[3], 2.0f);
    EXPECT_NEAR(*hdr.GetTonemapWhite(), 1.0f / HDRProcessor::FilmicCurve(shot, 11.2f), 1e-6);
    EXPECT_EQ(hdr.GetBloomParameters()[0], 0.9f);
    EXPECT_EQ(hdr.GetBloomParameters()[1], 0.25f);
}

TEST_F(HdrProcessorTest, ExposureValuesOfManualAndMeasuredModes)
{
    HDRProcessor hdr;
    hdr.Init(scene.get(), 1920, 1080, 4);

    HDRValues manual = WithMode(HDRProcessor::kManual);
    manual.exposure = 1.5f;
    hdr.Update(manual, 0);
    // The pair is the exposure value and its power of two: 1.5 and 2^1.5, about 2.83.
    EXPECT_EQ(hdr.GetManualExposure()[0], 1.5f);
    EXPECT_FLOAT_EQ(hdr.GetManualExposure()[1], std::exp2(1.5f));
    EXPECT_EQ(hdr.GetAutoExposureValues()[0], 1.5f);
    EXPECT_FLOAT_EQ(hdr.GetAutoExposureValues()[1], std::exp2(1.5f));
    // Compares addresses: in manual mode the processor hands out the pair itself.
    EXPECT_EQ(hdr.GetExposure(), static_cast<const void*>(hdr.GetManualExposure()));

    HDRValues automatic = WithMode(HDRProcessor::kAutomatic);
    automatic.exposure_bias = -0.5f;
    automatic.exposure_min = -3.0f;
    automatic.exposure_max = 1.0f;
    hdr.Update(automatic, 40);
    EXPECT_EQ(hdr.GetAutoExposureValues()[0], -0.5f);
    // The limits are turned into factors, 2^-3 = 0.125 and 2^1 = 2, while the bias before them
    // stays as given.
    EXPECT_FLOAT_EQ(hdr.GetAutoExposureValues()[1], 0.125f);
    EXPECT_FLOAT_EQ(hdr.GetAutoExposureValues()[2], 2.0f);
    // What the returned pointer refers to depends on the mode: two floats in manual mode, a buffer
    // id in a measured one. A reader has to cast by the mode, or it takes an id for an exposure.
    const uint32_t* bound = static_cast<const uint32_t*>(hdr.GetExposure());
    EXPECT_EQ(*bound, hdr.GetExposureBuffer()) << "a measured mode binds the exposure buffer";
    EXPECT_FLOAT_EQ(hdr.GetManualExposure()[1], std::exp2(1.5f)) << "the manual pair stays";

    automatic.exposure_min = -12.0f;  // 2^-12 is below the floor
    hdr.Update(automatic, 80);
    // 2^-12 is about 0.00024 and is raised to 0.001.
    EXPECT_FLOAT_EQ(hdr.GetAutoExposureValues()[1], 0.001f);
}

TEST_F(HdrProcessorTest, AdaptiveModeRunsAutomaticallyAfterWarmUpOnCutsAndWithoutTimeStep)
{
    HDRProcessor hdr;
    hdr.Init(scene.get(), 1920, 1080, 4);
    const HDRValues adaptive = WithMode(HDRProcessor::kAdaptive);
    // The rows are consecutive frames of one processor, so their order matters. Each step is the
    // row's time less that of the row before, for example 1040 - 1000 = 40 ms, or 0.04 s. Adapting
    // takes a step above zero with neither a cut nor a reset, and each automatic row breaks one of
    // these conditions.
    const struct
    {
        const char* name;
        int32_t time_ms;
        bool cut;
        bool reset;
        int32_t mode;
        float delta_time;
    } kFrames[] = {
        {"first frame", 1000, false, false, HDRProcessor::kAutomatic, 0.0f},
        {"next frame adapts", 1040, false, false, HDRProcessor::kAdaptive, 0.04f},
        {"camera cut", 1080, true, false, HDRProcessor::kAutomatic, 0.04f},
        {"after the cut", 1100, false, false, HDRProcessor::kAdaptive, 0.02f},
        {"same time again", 1100, false, false, HDRProcessor::kAutomatic, 0.0f},
        {"time going back", 900, false, false, HDRProcessor::kAutomatic, -0.2f},
        {"adapts again", 940, false, false, HDRProcessor::kAdaptive, 0.04f},
        {"after ResetAdaptation", 980, false, true, HDRProcessor::kAutomatic, 0.04f},
    };
    for (const auto& frame : kFrames) {
        // The track moves on once per frame and before Update reads it; the following NoCut ends a
        // cut, so it affects a single frame.
        frame.cut ? Cut() : NoCut();
        // The reset row has an ordinary 40 ms step and no cut, so only the reset can make it
        // automatic.
        if (frame.reset)
            hdr.ResetAdaptation();
        hdr.Update(adaptive, frame.time_ms);
        EXPECT_EQ(hdr.GetExposureMode(), frame.mode) << frame.name;
        EXPECT_EQ(hdr.GetExposureShader(),
                  frame.mode == HDRProcessor::kAdaptive ? hdr.GetAdaptiveShader() : hdr.GetAutomaticShader())
            << frame.name;
        // A cut changes the mode but not the step, and a time that goes back gives a negative step
        // instead of one held at 0.
        EXPECT_NEAR(hdr.GetDeltaTime(), frame.delta_time, 1e-6) << frame.name;
        // The last time also follows a jump backwards. After 900 the next frame at 940 has a step
        // of 0.04 again and adapts, where a kept 1100 would hold it in automatic mode.
        EXPECT_EQ(hdr.GetLastTime(), frame.time_ms) << frame.name;
    }
}

TEST_F(HdrProcessorTest, SceneAdaptationModesRewriteTheShotsExposureMode)
{
    // Disabling adaptation turns an adaptive shot automatic and leaves manual and automatic shots
    // alone. The predefined setting overrides even a manual shot. A value outside the three
    // settings, such as 7, leaves the shot's mode as it is.
    const struct
    {
        int32_t adaptation;
        int32_t shot;
        int32_t expected;
    } kCases[] = {
        {kAdaptationEnabled, HDRProcessor::kAdaptive, HDRProcessor::kAdaptive},
        {kAdaptationEnabled, HDRProcessor::kManual, HDRProcessor::kManual},
        {kAdaptationDisabled, HDRProcessor::kAdaptive, HDRProcessor::kAutomatic},
        {kAdaptationDisabled, HDRProcessor::kManual, HDRProcessor::kManual},
        {kAdaptationDisabled, HDRProcessor::kAutomatic, HDRProcessor::kAutomatic},
        {kAdaptationPredefined, HDRProcessor::kManual, HDRProcessor::kPredefined},
        {kAdaptationPredefined, HDRProcessor::kAdaptive, HDRProcessor::kPredefined},
        {7, HDRProcessor::kAdaptive, HDRProcessor::kAdaptive},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(SceneExposureMode(c.adaptation, c.shot), c.expected) << c.adaptation << " " << c.shot;
    EXPECT_STREQ(AdaptationModeName(kAdaptationEnabled), "ENABLED");
    EXPECT_STREQ(AdaptationModeName(kAdaptationDisabled), "DISABLED");
    EXPECT_STREQ(AdaptationModeName(kAdaptationPredefined), "PREDEFINED");
    EXPECT_STREQ(AdaptationModeName(-1), "UNKNOWN");
}

TEST_F(HdrProcessorTest, ComputeHdrRecordsBothPassesWithTheirBarriersAndValues)
{
    HDRProcessor hdr;
    hdr.Init(scene.get(), 1920, 1080, 4);
    const uint32_t input = 42;
    hdr.SetInputTexture(input);
    HDRValues values = WithMode(HDRProcessor::kAdaptive);
    values.exposure_bias = 0.25f;
    // The first update only supplies a last time and runs automatically; the second has a 40 ms
    // step and selects the adaptive shader checked below.
    hdr.Update(values, 1000);
    NoCut();
    hdr.Update(values, 1040);
    // Drops what Init recorded, so the calls and captures below belong to ComputeHDR.
    backend->ClearCalls();
    captured.clear();

    hdr.ComputeHDR(7);
    std::vector<std::string> order;
    for (const auto& call : backend->Calls()) {
        // A GetInteger call is a query and not part of the pass sequence, so it is left out of the
        // order.
        if (call.slot != Slot::GetInteger)
            order.push_back(call.text.substr(0, call.text.find('(')));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Barrier", "Begin", "Dispatch", "End", "Barrier", "Begin", "Dispatch",
                                               "End"}));
    // One barrier precedes each pass. The first makes the input readable and the values buffer
    // writable; the second turns the values buffer from written to readable, so that pass 2 sees
    // what pass 1 wrote, and readies the exposure buffer for writing.
    const auto barriers = CallsOf(Slot::Barrier);
    ASSERT_EQ(barriers.size(), 2u);
    ASSERT_EQ(barriers[0].texture_barriers.size(), 1u);
    EXPECT_EQ(barriers[0].texture_barriers[0].m_texture, int32_t(input));
    EXPECT_EQ(barriers[0].texture_barriers[0].m_new_state, NGL_COMPUTE_SHADER_RESOURCE);
    ASSERT_EQ(barriers[0].buffer_barriers.size(), 1u);
    EXPECT_EQ(barriers[0].buffer_barriers[0].m_buffer, int32_t(hdr.GetValuesBuffer()));
    EXPECT_EQ(barriers[0].buffer_barriers[0].m_new_state, NGL_COMPUTE_SHADER_UNORDERED_ACCESS);
    EXPECT_TRUE(barriers[1].texture_barriers.empty());
    ASSERT_EQ(barriers[1].buffer_barriers.size(), 2u);
    EXPECT_EQ(barriers[1].buffer_barriers[0].m_buffer, int32_t(hdr.GetValuesBuffer()));
    EXPECT_EQ(barriers[1].buffer_barriers[0].m_old_state, NGL_COMPUTE_SHADER_UNORDERED_ACCESS);
    EXPECT_EQ(barriers[1].buffer_barriers[0].m_new_state, NGL_COMPUTE_SHADER_RESOURCE);
    EXPECT_EQ(barriers[1].buffer_barriers[1].m_buffer, int32_t(hdr.GetExposureBuffer()));
    EXPECT_EQ(barriers[1].buffer_barriers[1].m_new_state, NGL_COMPUTE_SHADER_UNORDERED_ACCESS);
    // The leading argument is the command buffer given to ComputeHDR, as in the Begin calls below.
    EXPECT_EQ(barriers[0].text.find("Barrier(7"), 0u) << barriers[0].text;

    const auto begins = CallsOf(Slot::Begin);
    ASSERT_EQ(begins.size(), 2u);
    EXPECT_EQ(begins[0].text, "Begin(" + std::to_string(hdr.GetReductionJob()) + ", 7)");
    EXPECT_EQ(begins[1].text, "Begin(" + std::to_string(hdr.GetExposureJob()) + ", 7)");

    const auto dispatches = CallsOf(Slot::Dispatch);
    ASSERT_EQ(dispatches.size(), 2u);
    // The group count stays 8 by 8 whatever the target size; the sample counts and steps compiled
    // into the shader absorb the difference.
    EXPECT_EQ(dispatches[0].text, "Dispatch(" + std::to_string(hdr.GetReductionJob()) + ", " +
                                      std::to_string(hdr.GetReductionShader()) + ", 8, 8, 1) = true");
    // A single workgroup of 64 threads covers the 64 elements of the values buffer.
    EXPECT_EQ(dispatches[1].text, "Dispatch(" + std::to_string(hdr.GetExposureJob()) + ", " +
                                      std::to_string(hdr.GetAdaptiveShader()) + ", 1, 1, 1) = true");

    ASSERT_EQ(captured.size(), 2u);
    EXPECT_EQ(captured[0].Word("input_texture"), input);
    EXPECT_EQ(captured[0].Word("values"), hdr.GetValuesBuffer());
    EXPECT_EQ(captured[0].values.size(), 2u) << "pass 1 binds the input and the values only";
    EXPECT_EQ(captured[1].Word("values"), hdr.GetValuesBuffer());
    EXPECT_EQ(captured[1].Word("hdr_exposure"), hdr.GetExposureBuffer());
    EXPECT_EQ(captured[1].Floats("texture_samples_inv"), (std::vector<float>{1.0f / 384, 1.0f / 256}));
    // Exact comparison works because the expectation repeats the product of milliseconds and
    // 0.001f.
    EXPECT_EQ(captured[1].Floats("delta_time"), (std::vector<float>{float(40) * 0.001f}));
    const std::vector<float> auto_values = captured[1].Floats("hdr_auto_exposure_values");
    ASSERT_EQ(auto_values.size(), 4u);
    EXPECT_EQ(auto_values[0], 0.25f);
    EXPECT_EQ(captured[1].Floats("hdr_abcd"), (std::vector<float>{0.22f, 0.3f, 0.1f, 0.2f}));
    EXPECT_EQ(captured[1].Floats("hdr_efw_tau"), (std::vector<float>{0.01f, 0.3f, 7.0f, 0.8f}));
    // No playback is active, so the shader gets -1 for the luminance.
    EXPECT_EQ(captured[1].Floats("hdr_predefined_luminance"), (std::vector<float>{-1.0f}));
    // Captured as 16 raw bytes and read back as four 32-bit integers. The first three match the 1,
    // 1, 1 of the second dispatch, and the fourth is 1 as well.
    const std::vector<uint8_t> groups = captured[1].values.at("NumWorkGroups");
    int32_t counts[4] = {};
    std::memcpy(counts, groups.data(), sizeof counts);
    EXPECT_EQ(std::vector<int32_t>(counts, counts + 4), (std::vector<int32_t>{1, 1, 1, 1}));

    // The next frame moves the values buffer back to shader writes; the exposure buffer's
    // write state is re-recorded as a barrier every time.
    backend->ClearCalls();
    // Runs again without an Update, so the mode and its shader are unchanged and only the tracked
    // buffer states differ from the first run.
    hdr.ComputeHDR(7);
    const auto again = CallsOf(Slot::Barrier);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].buffer_barriers[0].m_old_state, NGL_COMPUTE_SHADER_RESOURCE);
    // The buffer is already in its write state, yet a barrier is still needed: it orders this
    // frame's accesses after the previous frame's writes.
    EXPECT_EQ(again[1].buffer_barriers[1].m_old_state, NGL_COMPUTE_SHADER_UNORDERED_ACCESS);
}

TEST_F(HdrProcessorTest, ManualModeRecordsNothing)
{
    HDRProcessor hdr;
    hdr.Init(scene.get(), 1920, 1080, 4);
    hdr.Update(WithMode(HDRProcessor::kManual), 0);
    backend->ClearCalls();
    hdr.ComputeHDR(1);
    // A manual exposure needs no measurement, so not even a barrier may be recorded.
    EXPECT_TRUE(backend->Calls().empty()) << backend->CallTexts().size();
}

TEST_F(HdrProcessorTest, WarmUpRunsTheAutomaticThenTheAdaptiveShaderInSubmittedCommandBuffers)
{
    HDRProcessor hdr;
    hdr.Init(scene.get(), 1920, 1080, 4);
    // The arguments are the command buffer, 3, and the input texture, 11. No Update comes first,
    // so the warm-up has to pick its shaders itself.
    hdr.WarmUp(3, 11);
    std::vector<std::string> order;
    for (const auto& call : backend->Calls()) {
        // Barriers and the Begin and End of the passes are left out; only the dispatches and the
        // command buffer they belong to matter here.
        if (call.slot == Slot::BeginCommandBuffer || call.slot == Slot::EndCommandBuffer ||
            call.slot == Slot::SubmitCommandBuffer || call.slot == Slot::Dispatch)
            order.push_back(call.text);
    }
    const std::string reduction = "Dispatch(" + std::to_string(hdr.GetReductionJob()) + ", " +
                                  std::to_string(hdr.GetReductionShader()) + ", 8, 8, 1) = true";
    auto exposure = [&](uint32_t shader) {
        return "Dispatch(" + std::to_string(hdr.GetExposureJob()) + ", " + std::to_string(shader) + ", 1, 1, 1) = true";
    };
    EXPECT_EQ(order, (std::vector<std::string>{"BeginCommandBuffer(3)", reduction,
                                               exposure(hdr.GetAutomaticShader()), "EndCommandBuffer(3)",
                                               "SubmitCommandBuffer(3)", "BeginCommandBuffer(3)", reduction,
                                               exposure(hdr.GetAdaptiveShader()), "EndCommandBuffer(3)",
                                               "SubmitCommandBuffer(3)"}));
    // The calls were not cleared after Init, so this also relies on Init recording no barrier of
    // its own.
    EXPECT_EQ(CallsOf(Slot::Barrier).front().texture_barriers.at(0).m_texture, 11);
}

TEST_F(HdrProcessorTest, ReloadShadersDeletesTheRenderersOfBothJobs)
{
    HDRProcessor hdr;
    hdr.Init(scene.get(), 1920, 1080, 4);
    hdr.ReloadShaders();
    const auto deletes = CallsOf(Slot::DeleteRenderers);
    // Init's calls are still in the list, so exactly two also means that Init deletes no
    // renderers.
    ASSERT_EQ(deletes.size(), 2u);
    EXPECT_EQ(deletes[0].text, "DeleteRenderers(" + std::to_string(hdr.GetReductionJob()) + ")");
    EXPECT_EQ(deletes[1].text, "DeleteRenderers(" + std::to_string(hdr.GetExposureJob()) + ")");
}

TEST_F(HdrProcessorTest, WarmUpLeavesTheModeAndItsShaderAsTheyWere)
{
    HDRProcessor hdr;
    hdr.Init(scene.get(), 1920, 1080, 4);
    hdr.Update(WithMode(HDRProcessor::kManual), 0);
    // Kept as an address: the check after the warm-up asks for the same pointer, not merely equal
    // values.
    const float* manual = static_cast<const float*>(hdr.GetExposure());
    hdr.WarmUp(3, 11);
    EXPECT_EQ(hdr.GetExposureMode(), HDRProcessor::kManual);
    EXPECT_EQ(hdr.GetExposure(), manual) << "the frames after the warm-up would read the buffer's id as exposure";
    // The last warm-up round dispatched the adaptive shader, so this shows that the selection was
    // put back.
    EXPECT_EQ(hdr.GetExposureShader(), hdr.GetAutomaticShader());
}

// After the warm-up the process-wide factory is gone; a reload collects the scene's shaders into
// a new one, where the processor's codes must name its own shaders again.
TEST_F(HdrProcessorTest, RegisterShadersPutsAllThreeIntoANewFactoryAndKeepsTheModesShader)
{
    HDRProcessor hdr;
    hdr.Init(scene.get(), 1920, 1080, 4);
    NoCut();
    // Two updates 40 ms apart bring the processor into adaptive mode. The current shader then
    // differs from the one it starts with, which the last check depends on.
    hdr.Update(WithMode(HDRProcessor::kAdaptive), 1000);
    NoCut();
    hdr.Update(WithMode(HDRProcessor::kAdaptive), 1040);
    ASSERT_EQ(hdr.GetExposureShader(), hdr.GetAdaptiveShader());
    // A copy, because the factory that owns these descriptors is destroyed below.
    const std::map<uint32_t, ShaderDescriptor> before = ShaderFactory::GetInstance()->Descriptors();
    const uint32_t old_codes[] = {hdr.GetReductionShader(), hdr.GetAutomaticShader(), hdr.GetAdaptiveShader()};

    ShaderFactory::DestroyInstance();
    ShaderFactory& fresh = *ShaderFactory::CreateInstance();
    // Another shader first, so the old codes would now name something else.
    fresh.AddDescriptor(ShaderDescriptor("other.vert", "other.frag"));
    hdr.RegisterShaders(fresh);
    const uint32_t new_codes[] = {hdr.GetReductionShader(), hdr.GetAutomaticShader(), hdr.GetAdaptiveShader()};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The lookup on the next line throws for an unknown code, so this has to stop the test
        // first.
        ASSERT_EQ(fresh.Descriptors().count(new_codes[i]), 1u);
        // A code only has meaning within its own factory, so the descriptors are compared by
        // content and not the codes.
        EXPECT_TRUE(fresh.Descriptors().at(new_codes[i]).Equals(before.at(old_codes[i])));
    }
    // The selected shader has to take on the new code along with the other three, or the next
    // dispatch would use a code from the destroyed factory.
    EXPECT_EQ(hdr.GetExposureShader(), hdr.GetAdaptiveShader());
}

}  // namespace
}  // namespace VTRL::testing
