#pragma once
// Video-input devices and the formats their pins offer, the way the camera list reads them.
// Here the devices are the Video4Linux capture nodes: one pin per pixel format, one media type
// per frame size it lists. Tests script devices through the same interfaces, or script the
// Video4Linux calls below the enumerator.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "systeminfo/device_records.h"

namespace sysinf {

// One media type of a pin: its format block's kind and size, and the bitmap size it holds.
struct VideoMediaType {
    // FrameSize: a size a Video4Linux format lists (the largest one of a stepwise range).
    enum class Format { VideoInfo, VideoInfo2, FrameSize, Other };
    Format format = Format::Other;
    // Bytes of the format block; VideoInfo needs at least 88, VideoInfo2 at least 112.
    uint32_t formatSize = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct VideoPin {
    // False for a pin whose media types cannot be enumerated.
    bool canEnumerate = true;
    std::vector<VideoMediaType> mediaTypes;
};

class VideoInputDevice {
public:
    virtual ~VideoInputDevice() = default;
    // The device's property storage; false when it cannot be bound.
    virtual bool bindPropertyBag() = 0;
    // A string property of the bound storage; false when it is missing or not a string.
    virtual bool readBagString(const std::string& name, std::string& out) = 0;
    // The device as a capture filter; false when it cannot be bound.
    virtual bool bindFilter() = 0;
    virtual std::vector<VideoPin> pins() = 0;
};

class VideoInputs {
public:
    virtual ~VideoInputs() = default;
    // Negative when the enumerator cannot be created or fails, 1 for an empty category, 0 and
    // the devices in order otherwise.
    virtual int32_t enumerate(std::vector<std::unique_ptr<VideoInputDevice>>& devices) = 0;
};

// The Video4Linux calls of the enumerator. ioctl returns -1 and sets errno on failure.
class V4l2Io {
public:
    virtual ~V4l2Io() = default;
    // A descriptor, or -1 with errno set.
    virtual int open(const std::filesystem::path& path) = 0;
    virtual int ioctl(int fd, unsigned long request, void* arg) = 0;
    virtual void close(int fd) = 0;
};

// The "video<N>" nodes of `devRoot` in the order of N, each read once when enumerated and
// closed again: nodes without the capture capability are left out; a node that cannot be
// opened or whose query fails is left out with one line on standard output. enumerate gives
// 1 (with one line) when no capture node is left, negative when the root cannot be listed.
std::unique_ptr<VideoInputs> openV4l2Inputs(std::filesystem::path devRoot, std::shared_ptr<V4l2Io> io);

// The machine's capture nodes below /dev.
std::unique_ptr<VideoInputs> openVideoInputs();

struct CameraDescription {
    std::string friendlyName;
    std::string description;
    std::string devicePath;
    std::string clsid;
    int32_t videoWidth = 0;
    int32_t videoHeight = 0;
    int32_t pictureWidth = 0;
    int32_t pictureHeight = 0;
};

// Names from the property storage; sizes the largest width and the largest height offered,
// each on its own, over all pins and media types.
CameraDescription describeCamera(VideoInputDevice& device);

// The camera the management classes name (when `webcamDescription` is not empty, as the front
// camera), then one camera per video-input device with its sizes.
std::vector<CameraInfo> camerasFrom(const std::string& webcamDescription, VideoInputs& inputs);

} // namespace sysinf
