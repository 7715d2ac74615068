/*
 * Switches keep-awake on and off and sets the backlight level. Entering suspends the X screen
 * saver, takes the inhibitor and reads the backlight into the saved record; leaving undoes this
 * from the saved states, and active_ makes a repeated call of either do nothing. The workers get
 * copies of what they need, so one that is given up after the timeout can outlive the object. A
 * read has to come before a set, because it supplies both the device and the maximum.
 */
#include "ui/display/DisplayControl.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include <unistd.h>

#include <hexrt/log.h>

#include "BoundedWorker.h"
#include "X11State.h"

namespace ui_display {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSubsystem = "backlight";

// Starts as zeros, unlike BrightnessInfo's own -1 defaults; an empty device means that no
// backlight was readable.
struct BacklightReading {
    BrightnessInfo info{0, 0, 0, {}};
    std::string device;
};

bool readNumber(const fs::path& path, int& value) {
    std::ifstream file(path);
    long number = 0;
    // The upper bound also limits the level list, which gets one entry for each level up to the
    // maximum. On failure value keeps what it had.
    if (!(file >> number) || number < 0 || number > 1'000'000) {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

// The backlights in name order; with several, the last readable one wins.
BacklightReading readBacklight(const fs::path& sysfsRoot) {
    BacklightReading reading;
    const fs::path folder = sysfsRoot / "class" / kSubsystem;
    std::vector<std::string> names;
    std::error_code error;
    // A folder that is missing or can't be listed sets error instead of throwing, which leaves the
    // name list empty or short.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        int maximum = 0;
        int current = 0;
        if (!readNumber(folder / name / "max_brightness", maximum) || maximum <= 0 ||
            !readNumber(folder / name / "brightness", current)) {
            continue;
        }
        reading.device = name;
        // A level above the maximum would make the fraction used for restoring exceed 1.
        reading.info.current = std::min(current, maximum);
        reading.info.firstLevel = 0;
        reading.info.lastLevel = maximum;
        reading.info.levels.resize(static_cast<std::size_t>(maximum) + 1);
        for (int level = 0; level <= maximum; ++level) {
            reading.info.levels[static_cast<std::size_t>(level)] = level;
        }
    }
    return reading;
}

bool writeSysfs(const fs::path& file, int value) {
    std::ofstream out(file);
    out << value << '\n';
    // Flushing before the check makes a rejected write show in the result; left in the buffer, it
    // would fail after the answer was given.
    out.flush();
    return out.good();
}

void closeDescriptor(int& fd) {
    if (fd >= 0) {
        ::close(fd);
    }
}

} // namespace

DisplayControl::DisplayControl(Options options) : options_(std::move(options)) {
    if (options_.useX11) {
        x11_ = std::make_unique<X11State>();
    }
}

DisplayControl::~DisplayControl() {
    leaveKeepAwake();
}

DisplayControl& DisplayControl::instance() {
    // The bus gives up after 1000 ms and the worker after 1500 ms, so about 500 ms remain for the
    // sysfs write when logind does not answer.
    static DisplayControl control(Options{"/sys", connectSystemBus(std::chrono::milliseconds(1000)), true,
                                          std::chrono::milliseconds(1500)});
    return control;
}

void DisplayControl::enterKeepAwake() {
    // Going on would replace the saved level with one set in the meantime and overwrite the
    // descriptor of the first inhibitor.
    if (active_) {
        return;
    }
    if (x11_) {
        x11_->suspend();
    }
    takeInhibitor();
    readBrightness();
    active_ = true;
}

void DisplayControl::leaveKeepAwake() {
    if (!active_) {
        return;
    }
    restoreBrightness();
    releaseInhibitor();
    if (x11_) {
        x11_->restore();
    }
    active_ = false;
}

void DisplayControl::takeInhibitor() {
    if (!options_.bus) {
        if (!logged_.noBus) {
            logged_.noBus = true;
            hexrt::log::Logger::log(hexrt::log::Info, "Keep-awake: no system bus, sleep is not inhibited");
        }
        return;
    }
    auto bus = options_.bus;
    // A descriptor that arrives after the timeout goes to closeDescriptor on the worker, so no
    // inhibitor stays held without an owner.
    const auto fd = runBounded<int>([bus] { return bus->inhibitIdle(); }, options_.workerTimeout, closeDescriptor);
    if (!fd) {
        hexrt::log::Logger::log(hexrt::log::Warning, "Keep-awake: the idle inhibitor did not answer in time");
        return;
    }
    inhibitor_ = *fd;
}

void DisplayControl::releaseInhibitor() {
    closeDescriptor(inhibitor_);
    inhibitor_ = -1;
}

void DisplayControl::readBrightness() {
    const fs::path root = options_.sysfsRoot;
    const auto reading = runBounded<BacklightReading>([root] { return readBacklight(root); }, options_.workerTimeout);
    if (!reading) {
        hexrt::log::Logger::log(hexrt::log::Warning, "Brightness: reading the backlight did not finish in time");
    }
    // A timeout gives the same zero record as a machine without a backlight, so later sets and
    // restores write nothing.
    const BacklightReading result = reading.value_or(BacklightReading{});
    saved_ = result.info;
    device_ = result.device;
    if (device_.empty() && !logged_.noBacklight) {
        logged_.noBacklight = true;
        hexrt::log::Logger::log(hexrt::log::Info, "Brightness: no backlight found");
    }
}

void DisplayControl::setBrightness(double fraction) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    // Rounds to the nearest level: with a maximum of 255, 0.5 gives 127.5 + 0.5 = 128.
    int target = static_cast<int>(std::floor(saved_.lastLevel * fraction + 0.5));
    const bool supported = std::any_of(saved_.levels.begin(), saved_.levels.end(), [target](int level) {
        return static_cast<unsigned>(level) >= static_cast<unsigned>(target);
    });
    if (!supported || target == -1) {
        target = saved_.lastLevel;
    }
    if (!device_.empty()) {
        writeBrightness(target);
    }
    brightnessChanged_ = true;
}

void DisplayControl::restoreBrightness() {
    if (!brightnessChanged_) {
        return;
    }
    // Only a successful read gives a level to go back to; anything else would write a guess.
    if (!device_.empty() && saved_.lastLevel > 0) {
        // With 40 of 100 the fraction 0.4 rounds back to 40. The call raises the changed flag
        // again, so the flag is cleared after it.
        setBrightness(static_cast<double>(saved_.current) / saved_.lastLevel);
    }
    brightnessChanged_ = false;
}

bool DisplayControl::writeBrightness(int value) {
    auto bus = options_.bus;
    const std::string device = device_;
    const fs::path file = options_.sysfsRoot / "class" / kSubsystem / device / "brightness";
    const auto written = runBounded<bool>(
        [bus, device, file, value] {
            if (bus && bus->setBrightness(kSubsystem, device, static_cast<unsigned>(value))) {
                return true;
            }
            return writeSysfs(file, value);
        },
        options_.workerTimeout);
    if (!written || !*written) {
        hexrt::log::Logger::log(hexrt::log::Warning, "Brightness: could not set %s to %d", device, value);
        return false;
    }
    return true;
}

} // namespace ui_display
