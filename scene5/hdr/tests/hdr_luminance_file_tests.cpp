// Luminance files: the name, recording in save mode (one pair per frame, -1 where there is no
// adaptive measurement or the read-back fails), the file's bytes, and playback with its edge
// cases: short files, a trailing partial pair, a missing file, save-mode refusal.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "hdr_fixture.h"

namespace VTRL::testing {
namespace {

// The tests build the bytes of a luminance file by hand, or let the processor write one, and
// compare bytes, loaded pairs and played-back values. SetUp initialises the shared processor with
// the fixture's scene; a test that needs save mode initialises it again, because the setting is
// taken there. Recording runs Update and then ComputeHDR for a frame, and SaveLuminanceValues
// writes the collected pairs at the end. Playback loads a file first and then calls Update in
// predefined mode. File names are relative and resolve inside the temporary folder, which is both
// working directory and write path.
constexpr const char* kFile = "scene5_luminance_values_high.bin";

// Shifting writes the lowest byte first whatever the host's byte order: 0x01020304 is appended as
// 04 03 02 01.
void PutWord(std::string& bytes, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((word >> (8 * i)) & 0xFF));
}

// The layout is the step as one float, then eight bytes per pair with the time first, so two pairs
// give 4 + 2 * 8 = 20 bytes. Taking a vector instead of a map lets a test repeat a time.
std::string FileBytes(float delta_time, const std::vector<std::pair<int32_t, float>>& pairs)
{
    std::string bytes;
    PutWord(bytes, std::bit_cast<uint32_t>(delta_time));
    for (const auto& [time, value] : pairs) {
        PutWord(bytes, std::bit_cast<uint32_t>(time));
        PutWord(bytes, std::bit_cast<uint32_t>(value));
    }
    return bytes;
}

HDRValues WithMode(int32_t mode)
{
    HDRValues values;
    values.exposure_mode = mode;
    return values;
}

class HdrLuminanceFileTest : public HdrRecordingTest
{
protected:
    void SetUp() override
    {
        HdrRecordingTest::SetUp();
        hdr.Init(scene.get(), 1920, 1080, 4);
        hdr.SetInputTexture(5);
    }

    // The scene's setting, taken by Init.
    void InitInSaveMode(bool save_mode)
    {
        // The setting has to be in place before Init reads it. SetUp has already run Init once, so
        // this is a second initialisation of the same processor.
        scene->m_hdr_save_luminance_values = save_mode;
        hdr.Init(scene.get(), 1920, 1080, 4);
        ASSERT_EQ(hdr.IsSaveMode(), save_mode);
    }

    std::string ReadFile(const std::string& name) const
    {
        // Binary mode keeps the bytes as written. A file that cannot be opened gives an empty
        // string.
        std::ifstream in(folder->Path() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Plays a frame back and returns (mode, predefined luminance).
    std::pair<int32_t, float> Play(int32_t time_ms)
    {
        // The mode returned is the one Update settled on, not the requested kPredefined: a stored
        // -1 gives kAutomatic, a measured value such as 0.6 gives kAdaptive.
        hdr.Update(WithMode(HDRProcessor::kPredefined), time_ms);
        return {hdr.GetExposureMode(), hdr.GetPredefinedLuminance()};
    }

    HDRProcessor hdr;
};

TEST_F(HdrLuminanceFileTest, FileNameCarriesTheTier)
{
    EXPECT_EQ(HDRProcessor::LuminanceFileName("high"), "scene5_luminance_values_high.bin");
    EXPECT_EQ(HDRProcessor::LuminanceFileName("normal"), "scene5_luminance_values_normal.bin");
}

TEST_F(HdrLuminanceFileTest, SaveModeRecordsOnePairPerFrameAndPlaybackFollowsIt)
{
    InitInSaveMode(true);
    // The warm-up is no frame: it records nothing.
    hdr.WarmUp(2, 5);
    hdr.ResetAdaptation();
    EXPECT_TRUE(hdr.GetLuminanceValues().empty());
    // The exposure buffer's z as the GPU would leave it after each frame.
    const float adapted[] = {0.5f, 0.45f, 0.41f, 0.38f};
    const int32_t times[] = {0, 40, 80, 120};
    for (int frame = 0; frame < 4; ++frame) {
        NoCut();
        // The shot asks for playback; save mode measures adaptively instead.
        hdr.Update(WithMode(HDRProcessor::kPredefined), times[frame]);
        EXPECT_EQ(hdr.GetExposureMode(), frame == 0 ? HDRProcessor::kAutomatic : HDRProcessor::kAdaptive) << frame;
        EXPECT_FALSE(hdr.IsPredefinedActive());
        // ComputeHDR stores this frame's pair from what the buffer holds now, so it has to run
        // before the new element is written. The 0.5 written in frame 0 therefore lands under time
        // 40.
        hdr.ComputeHDR(1);
        SetExposureElement(hdr, {0.0f, 1.0f, adapted[frame], 0.3f});
    }
    // Frame 0 is automatic; each later frame stores what the previous frame left in the buffer.
    const std::map<int32_t, float> expected = {{0, -1.0f}, {40, 0.5f}, {80, 0.45f}, {120, 0.41f}};
    EXPECT_EQ(hdr.GetLuminanceValues(), expected);

    hdr.SaveLuminanceValues(kFile);
    EXPECT_TRUE(os->Logged(std::string("Saving luminance values to ") + kFile));
    // The same float product the processor is expected to form, because the bytes are compared
    // exactly. It rounds to the float just above 0.04f, so the plain literal would not match.
    const float step = float(40) * 0.001f;
    EXPECT_EQ(ReadFile(kFile), FileBytes(step, {{0, -1.0f}, {40, 0.5f}, {80, 0.45f}, {120, 0.41f}}));

    // A second processor plays the file, so the pairs can only come from the load and not from the
    // recording.
    HDRProcessor player;
    scene->m_hdr_save_luminance_values = false;
    player.Init(scene.get(), 1920, 1080, 4);
    player.LoadLuminanceValues(kFile);
    EXPECT_TRUE(os->Logged(std::string("Loaded predefined luminance values from ") + kFile));
    EXPECT_EQ(player.GetLuminanceValues(), expected);
    EXPECT_EQ(player.GetDeltaTime(), step);
    for (int frame = 0; frame < 4; ++frame) {
        player.Update(WithMode(HDRProcessor::kPredefined), times[frame]);
        EXPECT_TRUE(player.IsPredefinedActive()) << frame;
        EXPECT_EQ(player.GetPredefinedFlag(), 1);
        EXPECT_EQ(player.GetPredefinedLuminance(), expected.at(times[frame])) << frame;
        // Frame 0 carries -1, meaning no measurement, and plays automatically; the other three
        // frames have a value to adapt with.
        EXPECT_EQ(player.GetExposureMode(), frame == 0 ? HDRProcessor::kAutomatic : HDRProcessor::kAdaptive) << frame;
        EXPECT_EQ(player.GetExposureShader(), frame == 0 ? player.GetAutomaticShader() : player.GetAdaptiveShader());
        // Taken from the frame times, the step of frame 0 would be 0 instead.
        EXPECT_EQ(player.GetDeltaTime(), step) << "playback keeps the file's step";
    }
    EXPECT_FALSE(os->Logged("missing"));
}

TEST_F(HdrLuminanceFileTest, FailedReadBackRecordsMinusOne)
{
    InitInSaveMode(true);
    // This frame only gives the next one a 40 ms step to adapt over. ComputeHDR is not called for
    // it, so time 0 has no pair in the map expected below.
    hdr.Update(WithMode(HDRProcessor::kAdaptive), 0);
    NoCut();
    hdr.Update(WithMode(HDRProcessor::kAdaptive), 40);
    // A buffer of no bytes reads back too little.
    NGL_vertex_descriptor layout;
    layout.m_stride = 16;
    layout.m_unordered_access = true;
    // Generating under the existing id swaps the storage while the processor goes on using the
    // same buffer id.
    uint32_t buffer = hdr.GetExposureBuffer();
    ASSERT_TRUE(::GenVertexBuffer(buffer, layout, 0, nullptr));
    hdr.ComputeHDR(1);
    EXPECT_EQ(os->CountOf("ComputeHDR - Can not read back exposure value!"), 1);

    // Without a context the back end refuses the read-back.
    NoCut();
    hdr.Update(WithMode(HDRProcessor::kAdaptive), 80);
    ::DestroyContext();
    hdr.ComputeHDR(1);
    EXPECT_EQ(os->CountOf("ComputeHDR - Can not read back exposure value!"), 2);
    // A failed read-back still stores a pair, so the recording keeps an entry for the frame.
    EXPECT_EQ(hdr.GetLuminanceValues(), (std::map<int32_t, float>{{40, -1.0f}, {80, -1.0f}}));
}

TEST_F(HdrLuminanceFileTest, PlaybackOfAShortFileKeepsThePreviousValueAndLogsEachMissingFrame)
{
    folder->Write(kFile, FileBytes(0.04f, {{0, -1.0f}, {40, 0.6f}}));
    hdr.LoadLuminanceValues(kFile);
    EXPECT_EQ(Play(0), std::make_pair(HDRProcessor::kAutomatic, -1.0f));
    EXPECT_EQ(Play(40), std::make_pair(HDRProcessor::kAdaptive, 0.6f));
    // The file ends at time 40, so its 0.6 and the adaptive mode carry on, with one log line for
    // each frame without a pair.
    EXPECT_EQ(Play(80), std::make_pair(HDRProcessor::kAdaptive, 0.6f));
    EXPECT_EQ(Play(120), std::make_pair(HDRProcessor::kAdaptive, 0.6f));
    EXPECT_EQ(os->CountOf("Predefined luminance value missing for frame 80"), 1);
    EXPECT_EQ(os->CountOf("Predefined luminance value missing for frame 120"), 1);
    EXPECT_FALSE(os->Logged("ALL frames"));
}

TEST_F(HdrLuminanceFileTest, TrailingBytesOfAnIncompletePairAreIgnored)
{
    const struct
    {
        const char* name;
        size_t extra_bytes;
    } kCases[] = {{"half a pair", 4}, {"a pair but one byte", 7}, {"one byte", 1}};
    for (const auto& c : kCases) {
        std::string bytes = FileBytes(0.02f, {{0, 0.25f}, {20, 0.5f}, {20, 0.75f}});
        // Offset 4 skips the helper's delta_time, so the extra bytes begin with the time of the
        // pair (60, 1.0f). Four bytes are that time alone, and seven stop one byte short of the
        // value.
        bytes += FileBytes(0.0f, {{60, 1.0f}}).substr(4, c.extra_bytes);
        folder->Write(kFile, bytes);
        hdr.LoadLuminanceValues(kFile);
        // A repeated time keeps the later value.
        EXPECT_EQ(hdr.GetLuminanceValues(), (std::map<int32_t, float>{{0, 0.25f}, {20, 0.75f}})) << c.name;
        EXPECT_FLOAT_EQ(hdr.GetDeltaTime(), 0.02f) << c.name;
    }
}

TEST_F(HdrLuminanceFileTest, FilesWithoutPairsLoadNothing)
{
    const struct
    {
        const char* name;
        std::string bytes;
        // Tells whether the four bytes of delta_time are there. If they are, only the message
        // about the missing pairs is expected, otherwise both messages.
        bool delta_time_parsed;
    } kCases[] = {
        {"empty file", "", false},
        {"part of delta_time", "\x01\x02", false},
        {"delta_time only", FileBytes(0.04f, {}), true},
    };
    for (const auto& c : kCases) {
        // Lines from the previous case would push the count below past one.
        os->ClearLines();
        folder->Write(kFile, c.bytes);
        hdr.LoadLuminanceValues(kFile);
        EXPECT_TRUE(hdr.GetLuminanceValues().empty()) << c.name;
        EXPECT_EQ(os->Logged("Can not parse delta_time from: " + std::string(kFile)), !c.delta_time_parsed) << c.name;
        EXPECT_EQ(os->CountOf("LoadLuminanceValues - Can not parse: " + std::string(kFile)), 1) << c.name;
    }
}

TEST_F(HdrLuminanceFileTest, AMissingFileLogsOnceAndLoadsNothing)
{
    hdr.LoadLuminanceValues("scene5_luminance_values_none.bin");
    // This covers the whole log, so the set-up must not have logged a line either.
    ASSERT_EQ(os->Lines().size(), 1u);
    EXPECT_EQ(os->Lines()[0], "LoadLuminanceValues - Can not open: scene5_luminance_values_none.bin");
    EXPECT_TRUE(hdr.GetLuminanceValues().empty());

    EXPECT_EQ(Play(0), std::make_pair(HDRProcessor::kAutomatic, -1.0f));
    // The 40 ms step alone would allow adaptation; the mode stays automatic because there is no
    // luminance to play.
    EXPECT_EQ(Play(40), std::make_pair(HDRProcessor::kAutomatic, -1.0f));
    EXPECT_EQ(os->CountOf("Predefined luminance values missing for ALL frames"), 2);
}

TEST_F(HdrLuminanceFileTest, SaveModeRefusesToLoadAndOnlySaveModeWrites)
{
    // The file is well formed, so an empty result can only come from the refusal.
    folder->Write(kFile, FileBytes(0.04f, {{0, 0.5f}}));
    InitInSaveMode(true);
    hdr.LoadLuminanceValues(kFile);
    EXPECT_TRUE(os->Logged("Cannot load predefined luminance values in save mode"));
    EXPECT_TRUE(hdr.GetLuminanceValues().empty());

    InitInSaveMode(false);
    const std::string other = "scene5_luminance_values_other.bin";
    hdr.SaveLuminanceValues(other);
    EXPECT_FALSE(std::filesystem::exists(folder->Path() / other));
    EXPECT_FALSE(os->Logged("Saving"));
}

TEST_F(HdrLuminanceFileTest, AFileThatCannotBeCreatedIsReported)
{
    // A write path that runs through a regular file cannot exist as a folder, so creating the
    // output fails whatever rights the process has.
    folder->Write("blocked", "a file where a folder is needed");
    QXC::File::SetWritePath((folder->Path() / "blocked" / "out").string());
    // Save mode is needed to reach the file creation, since outside it SaveLuminanceValues writes
    // and logs nothing.
    InitInSaveMode(true);
    hdr.SaveLuminanceValues(kFile);
    EXPECT_TRUE(os->Logged(std::string("SaveLuminanceValues - Can not create: ") + kFile));
}

}  // namespace
}  // namespace VTRL::testing
