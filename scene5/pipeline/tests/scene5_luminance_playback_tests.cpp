// Playback of the shipped luminance files: the authored scene in its PREDEFINED adaptation mode
// finds "scene5_luminance_values_<tier>.bin" beside its scene files, for both tiers, and every
// frame at the recorded step takes its exposure from the file. Recording back end.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ngl/ngl_table.h"
#include "qxc/file.h"
#include "scene5/hdr_processor.h"
#include "scene5/scene5_pipeline.h"
#include "scene5/testing/scene_driver.h"
#include "ngl/transitions/transitions.h"

namespace {

using VTRL::RenderSwitches;

// What the recording tool steps the frames by.
constexpr int32_t kRecordedStepMs = 40;
// At 40 ms a step, 30 frames play the times 40 to 1200 ms.
constexpr int kFrames = 30;

// The switches are set before the base Init runs, so that it already sees them.
class TonemappedPipeline : public VTRL::Scene5Pipeline
{
public:
    QXC::QXC_Status Init() override
    {
        SetRenderSwitch(RenderSwitches::kGlobalIllumination, false);
        SetRenderSwitch(RenderSwitches::kFilmicTonemapper, true);
        return Scene5Pipeline::Init();
    }
};

// Counts lines, not occurrences: a line that holds the text twice adds 1.
size_t LogCount(VTRL::Testing::SceneDriver& driver, const std::string& text)
{
    size_t count = 0;
    for (const std::string& line : driver.Log().Lines())
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

TEST(LuminancePlayback, TheAuthoredSceneFindsItsFileForEachTierAndEveryFramePlaysItsValue)
{
    for (const char* tier : {"normal", "high"}) {
        SCOPED_TRACE(tier);
        // Transitions outlive a driver, so each tier starts from released ones.
        VTRL::Transitions::Release();
        VTRL::Testing::HarnessSettings settings;
        settings.scene_file = std::string("scene_5_") + tier + ".xml";
        settings.texture_format = "ETC2";
        settings.surface_width = 320;
        settings.surface_height = 180;
        settings.adaptation_mode = 2;
        VTRL::Scene5Pipeline* scene = nullptr;
        // The driver takes ownership of the pipeline; the factory keeps only a plain pointer in
        // "scene", which is null until the factory has run and must not be used after the driver
        // is gone.
        VTRL::Testing::SceneDriver driver(
            [&scene] {
                auto created = std::make_unique<TonemappedPipeline>();
                scene = created.get();
                return created;
            },
            settings);
        QXC::File::SetWorkingDirectory(QXC_GENERATED_SCENES);
        QXC::File::AddDataPath("scene5");
        ASSERT_EQ(driver.Load(), QXC::QXC_OK);

        const std::string file = VTRL::HDRProcessor::LuminanceFileName(tier);
        EXPECT_EQ(LogCount(driver, "Loaded predefined luminance values from " + file), 1u);
        // The missing villain is the one failure accepted: with its line alone both counts are 1,
        // while another "Can not" line would make them 2 and 1.
        EXPECT_EQ(LogCount(driver, "Can not"), LogCount(driver, "Can not find Golem!"));
        const VTRL::HDRProcessor& hdr = *scene->GetHDR();
        const auto& recorded = hdr.GetLuminanceValues();
        ASSERT_GE(recorded.size(), static_cast<size_t>(kFrames));
        EXPECT_FLOAT_EQ(hdr.GetDeltaTime(), kRecordedStepMs * 0.001f);

        // Starts at 1 because the first step already moves the time to 40 ms, the key looked up
        // for that frame. The count is asserted first, since at() throws on a missing key. The
        // luminance is compared exactly: it has to be the stored value itself, not one blended
        // from its neighbours.
        for (int frame = 1; frame <= kFrames; ++frame) {
            driver.Frame(kRecordedStepMs);
            const int32_t time = frame * kRecordedStepMs;
            ASSERT_EQ(recorded.count(time), 1u) << time;
            EXPECT_TRUE(hdr.IsPredefinedActive()) << time;
            EXPECT_EQ(hdr.GetPredefinedLuminance(), recorded.at(time)) << time;
        }
        // Read after the last frame, so that it covers loading and playback alike.
        EXPECT_EQ(LogCount(driver, "Predefined luminance value"), 0u);
    }
    VTRL::Transitions::Release();
}

}  // namespace
