/*
 * Tests the Video4Linux enumeration with scripted devices, and once with the inputs of the running
 * machine. The fixture keeps a temporary directory of plain files named like device nodes, while
 * ScriptedIo answers open, ioctl and close from a table with the same names: the directory decides
 * which nodes are found, the table what they say. node() fills both and has to run before
 * cameras(), which enumerates, keeps the log, checks that no descriptor is left open and returns
 * the camera records.
 */
#include "systeminfo/video_input.h"

#include <linux/videodev2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <unistd.h>

namespace {

using namespace sysinf;
namespace fs = std::filesystem;

struct Size {
    uint32_t type;
    uint32_t width;
    uint32_t height;
};

// The tests fill this by position, so reordering the members or inserting one changes what their
// initialisers mean.
struct ScriptedNode {
    std::string card = "Cam";
    uint32_t capabilities = V4L2_CAP_VIDEO_CAPTURE;
    // An errno value to fail the open with; 0 lets it succeed.
    int openError = 0;
    // One entry per pixel format; a format's sizes as ENUM_FRAMESIZES lists them.
    std::vector<std::pair<uint32_t, std::vector<Size>>> formats;
    // A request that fails with EIO.
    unsigned long failing = 0;
};

// Answers the Video4Linux calls from a table keyed by node name; tracks open descriptors.
class ScriptedIo : public V4l2Io {
public:
    std::map<std::string, ScriptedNode> nodes;
    std::map<int, std::string> open_;
    // Starts above the three standard streams and only counts up. A number is therefore never
    // reused, and a call on a closed one makes open_.at() throw.
    int next_ = 3;
    int closes = 0;

    int open(const fs::path& path) override
    {
        const ScriptedNode& node = nodes.at(path.filename().string());
        if (node.openError) {
            errno = node.openError;
            return -1;
        }
        open_[next_] = path.filename().string();
        return next_++;
    }
    int ioctl(int fd, unsigned long request, void* arg) override
    {
        const ScriptedNode& node = nodes.at(open_.at(fd));
        // Tested before the request is answered, so one kind of call can fail while the others on
        // the same node still work.
        if (request == node.failing)
            return fail(EIO);
        if (request == VIDIOC_QUERYCAP) {
            auto* caps = static_cast<v4l2_capability*>(arg);
            std::strncpy(reinterpret_cast<char*>(caps->card), node.card.c_str(), sizeof caps->card - 1);
            // This bit says that device_caps is filled in and describes the node itself.
            caps->capabilities = node.capabilities | V4L2_CAP_DEVICE_CAPS;
            caps->device_caps = node.capabilities;
            return 0;
        }
        if (request == VIDIOC_ENUM_FMT) {
            auto* format = static_cast<v4l2_fmtdesc*>(arg);
            // EINVAL for an index past the end is how Video4Linux closes a list, so the reader
            // must take it as the end and not as a failure like EIO.
            if (format->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || format->index >= node.formats.size())
                return fail(EINVAL);
            format->pixelformat = node.formats[format->index].first;
            return 0;
        }
        if (request == VIDIOC_ENUM_FRAMESIZES) {
            auto* size = static_cast<v4l2_frmsizeenum*>(arg);
            for (const auto& [pixelFormat, sizes] : node.formats) {
                if (pixelFormat != size->pixel_format)
                    continue;
                if (size->index >= sizes.size())
                    return fail(EINVAL);
                const Size& s = sizes[size->index];
                size->type = s.type;
                if (s.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                    size->discrete = {s.width, s.height};
                } else {
                    // The order is minimum, maximum and step, first for the width and then for the
                    // height, so the scripted size is the largest one.
                    size->stepwise = {16, s.width, 8, 16, s.height, 8};
                }
                return 0;
            }
            return fail(EINVAL);
        }
        // The errno for a request the device does not support.
        return fail(ENOTTY);
    }
    void close(int fd) override
    {
        // Erasing gives 0 for a descriptor that was never opened or is already closed, so a double
        // close fails the test.
        EXPECT_EQ(open_.erase(fd), 1u);
        ++closes;
    }

private:
    static int fail(int error)
    {
        errno = error;
        return -1;
    }
};

constexpr uint32_t kDiscrete = V4L2_FRMSIZE_TYPE_DISCRETE;
constexpr uint32_t kStepwise = V4L2_FRMSIZE_TYPE_STEPWISE;

class V4l2Inputs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep tests that run at the same time out of each other's
        // directory.
        root_ = fs::temp_directory_path() / ("v4l2_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root_);
        io_ = std::make_shared<ScriptedIo>();
    }
    void TearDown() override { fs::remove_all(root_); }

    void node(const std::string& name, ScriptedNode scripted)
    {
        // An ordinary file is enough, since only its name in the directory listing matters;
        // opening goes through ScriptedIo.
        std::ofstream(root_ / name).put('\n');
        io_->nodes[name] = std::move(scripted);
    }
    // Enumerates twice over the same nodes: the first pass gives the result code and the log, the
    // second builds the records through camerasFrom. The log of the second pass is discarded, so
    // logLines() counts one pass only.
    std::vector<CameraInfo> cameras(int32_t* result = nullptr)
    {
        const auto inputs = openV4l2Inputs(root_, io_);
        testing::internal::CaptureStdout();
        std::vector<std::unique_ptr<VideoInputDevice>> devices;
        const int32_t r = inputs->enumerate(devices);
        log_ = testing::internal::GetCapturedStdout();
        if (result)
            *result = r;
        // Checked while the devices are still held, so enumerate() must have closed its nodes
        // itself and cannot leave that to their destructors.
        EXPECT_TRUE(io_->open_.empty()) << "a node was left open";
        const auto scripted = openV4l2Inputs(root_, io_);
        testing::internal::CaptureStdout();
        auto list = camerasFrom("", *scripted);
        testing::internal::GetCapturedStdout();
        return list;
    }
    size_t logLines() const { return static_cast<size_t>(std::count(log_.begin(), log_.end(), '\n')); }

    fs::path root_;
    std::shared_ptr<ScriptedIo> io_;
    std::string log_;
};

TEST_F(V4l2Inputs, LargestSizesOverFormatsInNodeOrder)
{
    // Added first but expected last: nodes are ordered by number, and as text "video10" would come
    // before "video2".
    node("video10", {"Second", V4L2_CAP_VIDEO_CAPTURE, 0, {{V4L2_PIX_FMT_YUYV, {{kDiscrete, 320, 240}}}}, 0});
    node("video2", {"First", V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING, 0,
                    {{V4L2_PIX_FMT_YUYV, {{kDiscrete, 640, 480}, {kDiscrete, 1280, 720}}},
                     {V4L2_PIX_FMT_MJPEG, {{kDiscrete, 1920, 1080}}}},
                    0});
    // Width and height are maximised separately: 1920 comes from one format and 1080 from the
    // other, giving 1920 x 1080 although neither offers that size.
    node("video3", {"Independent", V4L2_CAP_VIDEO_CAPTURE, 0,
                    {{V4L2_PIX_FMT_YUYV, {{kDiscrete, 1920, 480}}}, {V4L2_PIX_FMT_MJPEG, {{kDiscrete, 640, 1080}}}}, 0});
    node("video4", {"Stepwise", V4L2_CAP_VIDEO_CAPTURE, 0, {{V4L2_PIX_FMT_YUYV, {{kStepwise, 2592, 1944}}}}, 0});
    // The list of sizes ends at once; the camera is still reported, with 0 x 0.
    node("video5", {"No sizes", V4L2_CAP_VIDEO_CAPTURE, 0, {{V4L2_PIX_FMT_GREY, {}}}, 0});
    // Neither of these two files has a table entry, so opening one would throw out of nodes.at().
    // They must be passed over by name.
    std::ofstream(root_ / "vbi0").put('\n');
    std::ofstream(root_ / "videoX").put('\n');

    // A value the test does not expect back, so the 0 below must have been written by the call.
    int32_t result = -9;
    const auto list = cameras(&result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(logLines(), 0u) << log_;

    struct Row {
        const char* name;
        int32_t width, height;
    };
    const Row expected[] = {{"First", 1920, 1080}, {"Independent", 1920, 1080}, {"Stepwise", 2592, 1944},
                            {"No sizes", 0, 0}, {"Second", 320, 240}};
    ASSERT_EQ(list.size(), std::size(expected));
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(list[i].name, expected[i].name);
        EXPECT_EQ(list[i].videoWidthPixels, expected[i].width);
        EXPECT_EQ(list[i].videoHeightPixels, expected[i].height);
        EXPECT_EQ(list[i].pictureWidthPixels, expected[i].width);
        EXPECT_EQ(list[i].pictureHeightPixels, expected[i].height);
        EXPECT_TRUE(list[i].type.empty());
    }
    // 1920 * 1080 is 2073600 pixels, or 2.0736 million.
    EXPECT_DOUBLE_EQ(list[0].videoResolutionMP, 2.0736);

    std::vector<std::unique_ptr<VideoInputDevice>> devices;
    openV4l2Inputs(root_, io_)->enumerate(devices);
    const CameraDescription first = describeCamera(*devices.at(0));
    EXPECT_EQ(first.devicePath, (root_ / "video2").string());
    EXPECT_TRUE(first.description.empty());
    EXPECT_TRUE(first.clsid.empty());
}

TEST_F(V4l2Inputs, NodesThatCannotBeReadAreLeftOutWithOneLineEach)
{
    // The template for the failing nodes, which differ from it only in their name and in the one
    // request that fails.
    const ScriptedNode good{"Good", V4L2_CAP_VIDEO_CAPTURE, 0, {{V4L2_PIX_FMT_YUYV, {{kDiscrete, 640, 480}}}}, 0};
    node("video0", {"Output", V4L2_CAP_VIDEO_OUTPUT, 0, {}, 0});
    node("video1", {"Denied", V4L2_CAP_VIDEO_CAPTURE, EACCES, {}, 0});
    ScriptedNode failing = good;
    failing.card = "Failing caps";
    failing.failing = VIDIOC_QUERYCAP;
    node("video2", failing);
    failing.card = "Failing formats";
    failing.failing = VIDIOC_ENUM_FMT;
    node("video3", failing);
    failing.card = "Failing sizes";
    failing.failing = VIDIOC_ENUM_FRAMESIZES;
    node("video4", failing);
    node("video5", good);

    int32_t result = -9;
    const auto list = cameras(&result);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "Good");
    // One line each for the refused open and the three failing requests. The output-only node is
    // skipped without a line, because not being a capture device is no failure.
    EXPECT_EQ(logLines(), 4u) << log_;
    EXPECT_NE(log_.find("Permission denied"), std::string::npos) << log_;
    EXPECT_NE(log_.find("VIDIOC_ENUM_FRAMESIZES"), std::string::npos) << log_;
}

TEST_F(V4l2Inputs, NoCaptureNodeOrNoRootIsAnAbsence)
{
    int32_t result = 0;
    EXPECT_TRUE(cameras(&result).empty());
    // Finding no capture device gives 1 and one log line, whether the directory is empty or holds
    // only an output node. A missing directory gives a negative result instead.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(logLines(), 1u);

    node("video0", {"Output", V4L2_CAP_VIDEO_OUTPUT, 0, {}, 0});
    EXPECT_TRUE(cameras(&result).empty());
    EXPECT_EQ(result, 1);
    EXPECT_EQ(logLines(), 1u);

    fs::remove_all(root_);
    EXPECT_TRUE(cameras(&result).empty());
    EXPECT_LT(result, 0);
    EXPECT_EQ(logLines(), 1u);
    fs::create_directories(root_);
}

// Cameras may or may not be present, so this checks agreement: the result is 0 exactly when at
// least one device was found.
TEST(V4l2InputsOnThisMachine, ReportAbsenceOrCaptureDevicesCleanly)
{
    testing::internal::CaptureStdout();
    std::vector<std::unique_ptr<VideoInputDevice>> devices;
    const int32_t result = openVideoInputs()->enumerate(devices);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(result == 0, !devices.empty());
    if (!fs::exists("/dev/video0")) {
        EXPECT_NE(result, 0);
    }
}

} // namespace
