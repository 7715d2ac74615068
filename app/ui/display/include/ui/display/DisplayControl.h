#pragma once
// Keeps the display and the system awake while the benchmark page is shown, and reads, sets and
// restores the backlight brightness. X11: the screen saver (XScreenSaverSuspend and its timeout)
// and DPMS; the system bus: a logind idle inhibitor and Session.SetBrightness; the sysfs backlight
// class for the levels and as the write path when logind is not there. Each back end is optional:
// one that is missing is logged once and then skipped.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ui_display {

// The saved brightness. The backlight's levels 0..max_brightness stand for the level list.
struct BrightnessInfo {
    int current = -1;
    int firstLevel = -1;
    int lastLevel = -1; // the maximum
    std::vector<int> levels;
};

// The system services reached over D-Bus. Calls may block; DisplayControl makes them on worker
// threads and waits for them a bounded time. Implementations must be callable from any thread.
class DisplayBus {
public:
    virtual ~DisplayBus() = default;
    // Takes an "idle:sleep" inhibitor; answers the descriptor that holds it (the caller closes it
    // to release), or -1.
    virtual int inhibitIdle() = 0;
    // logind's Session.SetBrightness(subsystem, name, value); false when it failed.
    virtual bool setBrightness(const std::string& subsystem, const std::string& name, unsigned value) = 0;
};

// The system bus, or null when there is none. Each call waits at most `timeout`.
std::shared_ptr<DisplayBus> connectSystemBus(std::chrono::milliseconds timeout);

// All operations are for the user-interface thread.
class DisplayControl {
public:
    struct Options {
        std::filesystem::path sysfsRoot = "/sys";
        std::shared_ptr<DisplayBus> bus;    // null: no bus
        bool useX11 = true;                 // on the display named by $DISPLAY
        std::chrono::milliseconds workerTimeout{1500};
    };

    explicit DisplayControl(Options options);
    // Leaves the keep-awake state when still active.
    ~DisplayControl();
    DisplayControl(const DisplayControl&) = delete;
    DisplayControl& operator=(const DisplayControl&) = delete;

    // The process-wide instance over /sys, the system bus and $DISPLAY; restored at process exit.
    static DisplayControl& instance();

    // The first call after a leave saves the screen-saver and DPMS states, suspends them, takes
    // the idle inhibitor and reads the brightness; further calls change nothing.
    void enterKeepAwake();
    // Restores the brightness when it was set, releases the inhibitor and restores exactly the
    // saved screen-saver and DPMS states.
    void leaveKeepAwake();

    // Reads the backlight on a worker thread into the saved brightness; a failed read leaves the
    // zero-filled record (no device).
    void readBrightness();
    // Sets the fraction (clamped to 0..1) of the maximum level. Writes nothing without a device.
    void setBrightness(double fraction);
    // Sets the saved brightness back when it was changed and a read had found a device.
    void restoreBrightness();

    bool active() const { return active_; }
    bool brightnessChanged() const { return brightnessChanged_; }
    const BrightnessInfo& brightness() const { return saved_; }

private:
    class X11State;
    struct Logged {
        bool noBacklight = false;
        bool noBus = false;
        bool lateWorker = false;
    };

    bool writeBrightness(int value);
    void takeInhibitor();
    void releaseInhibitor();

    Options options_;
    std::unique_ptr<X11State> x11_;
    bool active_ = false;
    bool brightnessChanged_ = false;
    BrightnessInfo saved_;
    std::string device_; // the backlight the read found; empty: none
    int inhibitor_ = -1;
    Logged logged_;
};

} // namespace ui_display
