/*
 * Lists the V4L2 capture nodes below a folder and turns them into VideoInputDevice objects.
 * V4l2Inputs collects the numbered video nodes, sorts them, opens them one at a time and lets
 * readNode query capabilities, pixel formats and frame sizes. The answers are copied into a
 * V4l2Device, so the node is closed again before the caller sees the device. Kernel calls go
 * through V4l2Io, which lets another implementation and another folder take the place of the real
 * ones. A node that can't be opened or read is reported and skipped, and the rest are still
 * listed.
 */
#include "systeminfo/video_input.h"

#include <linux/videodev2.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <system_error>

namespace sysinf {

namespace {

class SystemV4l2Io : public V4l2Io {
public:
    int open(const std::filesystem::path& path) override
    {
        // O_NONBLOCK keeps the open from waiting on the device, and O_CLOEXEC keeps the descriptor
        // out of programs this process starts.
        return ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    }
    int ioctl(int fd, unsigned long request, void* arg) override
    {
        int result;
        // A signal can interrupt the call with EINTR. Without the retry, OpenNode::query would
        // take that for a real failure and throw, and the camera would be missing from the list.
        do
            result = ::ioctl(fd, request, arg);
        while (result == -1 && errno == EINTR);
        return result;
    }
    void close(int fd) override { ::close(fd); }
};

// What enumeration read of one node; the device answers from it without touching the node again.
class V4l2Device : public VideoInputDevice {
public:
    V4l2Device(std::string card, std::string path, std::vector<VideoPin> pins)
        : card_(std::move(card)), path_(std::move(path)), pins_(std::move(pins))
    {
    }
    bool bindPropertyBag() override { return true; }
    // Two names are known. For others, such as "Description" or "CLSID", the result is false and
    // out keeps what the caller had in it.
    bool readBagString(const std::string& name, std::string& out) override
    {
        if (name == "FriendlyName")
            out = card_;
        else if (name == "DevicePath")
            out = path_;
        else
            return false;
        return true;
    }
    bool bindFilter() override { return true; }
    std::vector<VideoPin> pins() override { return pins_; }

private:
    std::string card_;
    std::string path_;
    std::vector<VideoPin> pins_;
};

// Owns the descriptor and closes it when the scope ends, also when a query throws. Copying is
// deleted because two owners would close the same descriptor twice. The V4l2Io is borrowed and
// must outlive this object.
class OpenNode {
public:
    OpenNode(V4l2Io& io, int fd) : io_(io), fd_(fd) {}
    ~OpenNode() { io_.close(fd_); }
    OpenNode(const OpenNode&) = delete;
    OpenNode& operator=(const OpenNode&) = delete;

    // True on success; false at the end of a list (EINVAL) or for a call the driver lacks (ENOTTY).
    // Any other failure throws, naming the request.
    bool query(unsigned long request, void* arg, const char* what)
    {
        if (io_.ioctl(fd_, request, arg) == 0)
            return true;
        // Saved at once, since later library calls may overwrite errno.
        const int error = errno;
        if (error == EINVAL || error == ENOTTY)
            return false;
        throw std::system_error(error, std::generic_category(), what);
    }

private:
    V4l2Io& io_;
    int fd_;
};

// The number after "video", or nothing for any other name.
std::optional<unsigned long> nodeNumber(const std::string& name)
{
    constexpr std::string_view prefix = "video";
    // A bare "video" is refused here, which also keeps the digit string below from being empty;
    // all_of would accept an empty one and stoul would throw on it.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    const std::string digits = name.substr(prefix.size());
    // Nine digits at most, so the value can't exceed 999999999 and stoul can't overflow. "video10"
    // gives 10, while "video1a" and "video-1" give nothing.
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) || digits.size() > 9)
        return std::nullopt;
    return std::stoul(digits);
}

VideoMediaType frameSize(uint32_t width, uint32_t height)
{
    // The driver reports unsigned sizes and the record holds signed ones. Limiting first keeps a
    // huge value positive: 4294967295 becomes 2147483647 and not -1.
    const auto clamp = [](uint32_t v) { return static_cast<int32_t>(std::min<uint32_t>(v, INT32_MAX)); };
    return {VideoMediaType::Format::FrameSize, 0, clamp(width), clamp(height)};
}

std::vector<VideoMediaType> frameSizes(OpenNode& node, uint32_t pixelFormat)
{
    std::vector<VideoMediaType> sizes;
    // The driver tells the length of the list by refusing the first index past its end, which
    // query returns as false. A driver without this call stops at index 0 and leaves the list
    // empty.
    for (uint32_t index = 0;; ++index) {
        v4l2_frmsizeenum size{};
        size.index = index;
        size.pixel_format = pixelFormat;
        if (!node.query(VIDIOC_ENUM_FRAMESIZES, &size, "VIDIOC_ENUM_FRAMESIZES"))
            break;
        if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            sizes.push_back(frameSize(size.discrete.width, size.discrete.height));
        } else {
            // A stepwise or continuous range is listed once, at index 0.
            sizes.push_back(frameSize(size.stepwise.max_width, size.stepwise.max_height));
            break;
        }
    }
    return sizes;
}

// The node as a device, or null when it offers no capture.
std::unique_ptr<VideoInputDevice> readNode(OpenNode& node, const std::filesystem::path& path)
{
    v4l2_capability caps{};
    // Here a false result isn't the end of a list: the node doesn't answer the basic V4L2 query,
    // so it becomes an exception. errno still holds the ioctl's error, which is why no other call
    // may come between.
    if (!node.query(VIDIOC_QUERYCAP, &caps, "VIDIOC_QUERYCAP"))
        throw std::system_error(errno, std::generic_category(), "VIDIOC_QUERYCAP");
    // capabilities describes the whole physical device and device_caps just the opened node. A
    // webcam may have a second node for metadata alone; judged by capabilities, it would pass as a
    // camera.
    const uint32_t offered = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
    if (!(offered & V4L2_CAP_VIDEO_CAPTURE))
        return nullptr;

    std::vector<VideoPin> pins;
    for (uint32_t index = 0;; ++index) {
        v4l2_fmtdesc format{};
        format.index = index;
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (!node.query(VIDIOC_ENUM_FMT, &format, "VIDIOC_ENUM_FMT"))
            break;
        // A pixel format takes the place of a pin, with its frame sizes as media types. A format
        // without listed sizes still adds a pin, one with no types.
        pins.push_back({true, frameSizes(node, format.pixelformat)});
    }
    const char* card = reinterpret_cast<const char*>(caps.card);
    // strnlen stops at the array's end, in case a card name fills it and leaves no terminator.
    return std::make_unique<V4l2Device>(std::string(card, strnlen(card, sizeof caps.card)), path.string(),
                                        std::move(pins));
}

class V4l2Inputs : public VideoInputs {
public:
    V4l2Inputs(std::filesystem::path root, std::shared_ptr<V4l2Io> io) : root_(std::move(root)), io_(std::move(io)) {}

    // Appends to devices and returns 0 when at least one was added, 1 when none was, and -1 when
    // the folder can't be listed.
    int32_t enumerate(std::vector<std::unique_ptr<VideoInputDevice>>& devices) override
    {
        std::vector<std::pair<unsigned long, std::filesystem::path>> nodes;
        std::error_code error;
        // The error_code overloads don't throw. A failure while opening or advancing ends the loop
        // and is handled below it, where the nodes gathered so far are dropped.
        for (std::filesystem::directory_iterator it(root_, error), end; !error && it != end; it.increment(error)) {
            if (const auto number = nodeNumber(it->path().filename().string()))
                nodes.emplace_back(*number, it->path());
        }
        if (error) {
            std::cout << "Video inputs: cannot list " << root_.string() << ": " << error.message() << std::endl;
            return -1;
        }
        // Directory order is unspecified. Sorting by number puts video2 before video10, which
        // sorting by name would not; the path decides between equal numbers such as video1 and
        // video01.
        std::sort(nodes.begin(), nodes.end());

        // The caller's vector may already hold devices, so success is judged by growth and not by
        // size.
        const size_t before = devices.size();
        for (const auto& [number, path] : nodes) {
            const int fd = io_->open(path);
            if (fd < 0) {
                std::cout << "Video inputs: cannot open " << path.string() << ": " << std::strerror(errno) << std::endl;
                continue;
            }
            // Declared inside the loop, so the node is closed at the end of this round, before the
            // next one is opened.
            OpenNode node(*io_, fd);
            try {
                if (auto device = readNode(node, path))
                    devices.push_back(std::move(device));
            } catch (const std::system_error& failure) {
                std::cout << "Video inputs: " << path.string() << ": " << failure.what() << std::endl;
            }
        }
        if (devices.size() == before) {
            std::cout << "Video inputs: no capture device below " << root_.string() << std::endl;
            return 1;
        }
        return 0;
    }

private:
    std::filesystem::path root_;
    std::shared_ptr<V4l2Io> io_;
};

} // namespace

std::unique_ptr<VideoInputs> openV4l2Inputs(std::filesystem::path devRoot, std::shared_ptr<V4l2Io> io)
{
    return std::make_unique<V4l2Inputs>(std::move(devRoot), std::move(io));
}

std::unique_ptr<VideoInputs> openVideoInputs()
{
    return openV4l2Inputs("/dev", std::make_shared<SystemV4l2Io>());
}

} // namespace sysinf
