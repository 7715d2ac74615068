/*
 * Feeds scripted cameras through describeCamera and camerasFrom and checks the sizes, names and
 * order that come out. A ScriptedDevice answers from fields the test sets, and ScriptedInputs
 * hands such devices over with a chosen result code. The last check asks the real openVideoInputs
 * instead.
 */
#include "systeminfo/video_input.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace sysinf;
using Format = VideoMediaType::Format;

class ScriptedDevice : public VideoInputDevice {
public:
    bool bag = true;
    bool filter = true;
    std::map<std::string, std::string> properties;
    std::vector<VideoPin> offered;

    bool bindPropertyBag() override { return bag; }
    bool readBagString(const std::string& name, std::string& out) override
    {
        // A name that was not scripted reports failure and leaves the caller's string as it was.
        const auto it = properties.find(name);
        if (it == properties.end())
            return false;
        out = it->second;
        return true;
    }
    bool bindFilter() override { return filter; }
    std::vector<VideoPin> pins() override { return offered; }
};

class ScriptedInputs : public VideoInputs {
public:
    int32_t result = 0;
    std::vector<std::unique_ptr<ScriptedDevice>> devices;

    int32_t enumerate(std::vector<std::unique_ptr<VideoInputDevice>>& out) override
    {
        // Ownership moves to the caller while the emptied slots stay behind, so one ScriptedInputs
        // delivers its devices only once.
        for (auto& d : devices)
            out.push_back(std::move(d));
        // Devices are handed over whatever the result, which lets a test pair a failing code with
        // a filled list.
        return result;
    }
};

// 88 is the size these tests expect to be accepted for this format; 87 is scripted below as too
// short.
VideoMediaType info(int32_t w, int32_t h)
{
    return {Format::VideoInfo, 88, w, h};
}

TEST(Cameras, LargestSizesOverAllPinsAndFormats)
{
    ScriptedDevice device;
    device.properties = {{"FriendlyName", "Cam"}, {"DevicePath", "/dev/video0"}};
    device.offered = {{true, {info(640, 480), info(1280, 720)}}, {true, {{Format::VideoInfo2, 112, 1920, 1080}}}};
    const CameraDescription d = describeCamera(device);
    EXPECT_EQ(d.friendlyName, "Cam");
    EXPECT_EQ(d.devicePath, "/dev/video0");
    EXPECT_TRUE(d.clsid.empty());
    EXPECT_EQ(d.videoWidth, 1920);
    EXPECT_EQ(d.pictureHeight, 1080);

    // Width and height are maximised separately: 1920 comes from the first type and 1080 from the
    // second, though no type offers 1920x1080.
    device.offered = {{true, {info(1920, 480), info(640, 1080)}}};
    EXPECT_EQ(describeCamera(device).videoWidth, 1920);
    EXPECT_EQ(describeCamera(device).videoHeight, 1080);

    // Short format blocks, other formats and pins that cannot list their types add nothing.
    device.offered = {{true, {{Format::VideoInfo, 87, 4000, 3000}, {Format::VideoInfo2, 111, 4000, 3000},
                          {Format::Other, 200, 4000, 3000}}},
        {false, {info(4000, 3000)}}, {true, {info(320, 240)}}};
    EXPECT_EQ(describeCamera(device).videoWidth, 320);

    // Without the filter the sizes are 0 rather than -1, and the name still arrives from the
    // property bag.
    device.filter = false;
    EXPECT_EQ(describeCamera(device).videoWidth, 0);
    EXPECT_EQ(describeCamera(device).friendlyName, "Cam");
    device.bag = false;
    EXPECT_TRUE(describeCamera(device).friendlyName.empty());
}

TEST(Cameras, TheManagementCameraFirstThenTheVideoInputs)
{
    ScriptedInputs inputs;
    auto device = std::make_unique<ScriptedDevice>();
    device->properties = {{"FriendlyName", "Integrated Webcam"}};
    device->offered = {{true, {info(1920, 1080)}}};
    inputs.devices.push_back(std::move(device));
    const auto cameras = camerasFrom("Integrated Webcam", inputs);
    ASSERT_EQ(cameras.size(), 2u);
    EXPECT_EQ(cameras[0].type, "CAMERA_TYPE_FRONT");
    EXPECT_EQ(cameras[0].videoWidthPixels, -1);
    EXPECT_EQ(cameras[1].name, "Integrated Webcam");
    EXPECT_TRUE(cameras[1].type.empty());
    EXPECT_EQ(cameras[1].pictureWidthPixels, 1920);
    // 1920 * 1080 = 2,073,600 pixels, divided by a million.
    EXPECT_DOUBLE_EQ(cameras[1].pictureResolutionMP, 2.0736);
    EXPECT_DOUBLE_EQ(cameras[1].videoResolutionMP, 2.0736);
    EXPECT_FALSE(cameras[1].hasAutofocus);
}

TEST(Cameras, AnEmptyOrMissingEnumerationAddsNothing)
{
    // Neither a positive nor a negative non-zero result may let the scripted device through; only
    // the named management camera remains.
    for (int32_t result : {1, -5}) {
        ScriptedInputs inputs;
        inputs.result = result;
        inputs.devices.push_back(std::make_unique<ScriptedDevice>());
        EXPECT_EQ(camerasFrom("Cam", inputs).size(), 1u) << result;
        EXPECT_TRUE(camerasFrom("", inputs).empty()) << result;
    }
    EXPECT_TRUE(camerasFrom("", *openVideoInputs()).empty());
}

} // namespace
