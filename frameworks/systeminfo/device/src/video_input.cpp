/*
 * Reduces video devices to camera records with their largest picture size. camerasFrom starts with
 * the camera named by the caller's webcam text, then enumerates the inputs and passes the devices
 * to describeCamera, which reads the names and scans the media types of their pins. Picture and
 * video sizes come from the same scan and are therefore equal.
 */
#include "systeminfo/video_input.h"

#include <algorithm>

namespace sysinf {

namespace {

bool holdsBitmapSize(const VideoMediaType& type)
{
    // The two header formats count only if their block is long enough to contain the size: a
    // VideoInfo block of 87 bytes is refused, one of 88 accepted. A FrameSize entry has no
    // minimum.
    switch (type.format) {
    case VideoMediaType::Format::VideoInfo: return type.formatSize >= 88;
    case VideoMediaType::Format::VideoInfo2: return type.formatSize >= 112;
    case VideoMediaType::Format::FrameSize: return true;
    case VideoMediaType::Format::Other: break;
    }
    return false;
}

double megapixels(int32_t width, int32_t height)
{
    // Multiplying as unsigned makes a large product wrap, where signed overflow would be
    // undefined. 1920 x 1080 is 2073600, which gives 2.0736.
    return static_cast<int32_t>(static_cast<uint32_t>(width) * static_cast<uint32_t>(height)) * 0.000001;
}

} // namespace

CameraDescription describeCamera(VideoInputDevice& device)
{
    CameraDescription description;
    if (!device.bindPropertyBag())
        return description;
    // The results are ignored on purpose: a device without one of these properties can still be
    // described by the others.
    device.readBagString("FriendlyName", description.friendlyName);
    device.readBagString("Description", description.description);
    device.readBagString("DevicePath", description.devicePath);
    device.readBagString("CLSID", description.clsid);
    if (device.bindFilter()) {
        for (const auto& pin : device.pins()) {
            if (!pin.canEnumerate)
                continue;
            for (const auto& type : pin.mediaTypes) {
                if (!holdsBitmapSize(type))
                    continue;
                // The maxima are taken separately for width and height, across the pins. Types of
                // 1920x1080 and 1600x1200 give 1920x1200.
                description.videoWidth = std::max(description.videoWidth, type.width);
                description.videoHeight = std::max(description.videoHeight, type.height);
            }
        }
    }
    description.pictureWidth = description.videoWidth;
    description.pictureHeight = description.videoHeight;
    return description;
}

std::vector<CameraInfo> camerasFrom(const std::string& webcamDescription, VideoInputs& inputs)
{
    std::vector<CameraInfo> cameras;
    if (!webcamDescription.empty()) {
        CameraInfo camera;
        camera.name = webcamDescription;
        camera.type = "CAMERA_TYPE_FRONT";
        cameras.push_back(std::move(camera));
    }
    std::vector<std::unique_ptr<VideoInputDevice>> devices;
    // Any nonzero result, also the one for "nothing found", leaves just the camera from the webcam
    // text, or an empty list.
    if (inputs.enumerate(devices) != 0)
        return cameras;
    for (const auto& device : devices) {
        const CameraDescription d = describeCamera(*device);
        CameraInfo camera;
        camera.name = d.friendlyName;
        camera.pictureWidthPixels = d.pictureWidth;
        camera.pictureHeightPixels = d.pictureHeight;
        camera.pictureResolutionMP = megapixels(d.pictureWidth, d.pictureHeight);
        camera.videoWidthPixels = d.videoWidth;
        camera.videoHeightPixels = d.videoHeight;
        camera.videoResolutionMP = megapixels(d.videoWidth, d.videoHeight);
        cameras.push_back(std::move(camera));
    }
    return cameras;
}

} // namespace sysinf
