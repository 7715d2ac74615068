/*
 * Checks DisplayControl against a temporary sysfs tree and a recording bus, and its screen-saver
 * part against a real X server. The first fixture gives each test its own backlight folder and
 * switches X11 off; what was written shows in the bus's calls or, without a bus, in the brightness
 * file. The second fixture watches the saver timeout over a connection of its own, so it needs a
 * server on $DISPLAY.
 */
#include <ui/display/DisplayControl.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include <ui/testing/LogCapture.h>

// Last: its macros (None, Bool) clash with the test framework's names.
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using ui_display::DisplayBus;
using ui_display::DisplayControl;

struct BrightnessCall {
    std::string subsystem;
    std::string name;
    unsigned value;
};

// Records the calls; `hang()` makes every call wait until `release()`.
class FakeBus final : public DisplayBus {
public:
    // Answers a real descriptor, because DisplayControl closes the one it gets.
    int inhibitIdle() override {
        // Has to come before the lock: waitIfHung takes the same mutex, which is not recursive.
        waitIfHung();
        std::lock_guard lock(mutex_);
        ++inhibits_;
        return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    bool setBrightness(const std::string& subsystem, const std::string& name, unsigned value) override {
        waitIfHung();
        std::lock_guard lock(mutex_);
        calls_.push_back({subsystem, name, value});
        // Success keeps DisplayControl from falling back to sysfs, so with this bus the brightness
        // file stays as the test wrote it.
        return true;
    }
    void hang() {
        std::lock_guard lock(mutex_);
        hung_ = true;
    }
    void release() {
        std::lock_guard lock(mutex_);
        hung_ = false;
        // Several abandoned workers may be waiting, so all of them are woken.
        released_.notify_all();
    }
    std::vector<BrightnessCall> calls() {
        // Copies under the lock, since workers append from their own threads.
        std::lock_guard lock(mutex_);
        return calls_;
    }
    int inhibits() {
        std::lock_guard lock(mutex_);
        return inhibits_;
    }

private:
    void waitIfHung() {
        std::unique_lock lock(mutex_);
        // The wait gives up the mutex, so release can take it while calls hang.
        released_.wait(lock, [this] { return !hung_; });
    }
    std::mutex mutex_;
    std::condition_variable released_;
    bool hung_ = false;
    int inhibits_ = 0;
    std::vector<BrightnessCall> calls_;
};

class DisplayControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep parallel runs apart.
        root_ = fs::temp_directory_path() /
                ("vantrel-display-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "class" / "backlight");
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path addBacklight(const std::string& name, int maximum, int current) {
        const fs::path folder = root_ / "class" / "backlight" / name;
        fs::create_directories(folder);
        // The temporary stream closes at the end of the statement, so the number is in the file
        // before a control reads it.
        std::ofstream(folder / "max_brightness") << maximum << '\n';
        std::ofstream(folder / "brightness") << current << '\n';
        return folder / "brightness";
    }

    static int readNumber(const fs::path& file) {
        std::ifstream in(file);
        // Stays -1 when the file can't be opened, which no expected level equals.
        int value = -1;
        in >> value;
        return value;
    }

    // The bound on each bus or sysfs call: far beyond what a loaded machine takes, unless a test
    // waits for it to run out.
    DisplayControl::Options options(bool withBus = true,
                                    std::chrono::milliseconds workerTimeout = std::chrono::seconds(30)) {
        DisplayControl::Options result;
        result.sysfsRoot = root_;
        result.bus = withBus ? bus_ : nullptr;
        // These tests run without an X server and leave the screen saver alone.
        result.useX11 = false;
        result.workerTimeout = workerTimeout;
        return result;
    }

    fs::path root_;
    std::shared_ptr<FakeBus> bus_ = std::make_shared<FakeBus>();
};

// A second enter must not read again, and leaving without a set must not write.
TEST_F(DisplayControlTest, SecondShowReadsNothingAndHideWithoutSetWritesNothing) {
    const fs::path file = addBacklight("panel", 100, 40);
    DisplayControl control(options());
    control.enterKeepAwake();
    // Changes the level behind the control's back: a second read would show 70, and an unwanted
    // restore would send 40 to the bus.
    std::ofstream(file) << 70 << '\n';
    control.enterKeepAwake();

    EXPECT_TRUE(control.active());
    EXPECT_EQ(control.brightness().current, 40);
    EXPECT_EQ(bus_->inhibits(), 1);

    control.leaveKeepAwake();
    EXPECT_FALSE(control.active());
    EXPECT_TRUE(bus_->calls().empty());
    EXPECT_EQ(readNumber(file), 70);
}

// The names sort as acpi_video0, panel, so the values 100 and 40 win over 15 and 3. Levels 0 to
// 100 make 101 entries.
TEST_F(DisplayControlTest, ReadGivesLevelsOfTheLastBacklight) {
    addBacklight("acpi_video0", 15, 3);
    addBacklight("panel", 100, 40);
    DisplayControl control(options());
    control.readBrightness();
    const auto& saved = control.brightness();
    EXPECT_EQ(saved.current, 40);
    EXPECT_EQ(saved.firstLevel, 0);
    EXPECT_EQ(saved.lastLevel, 100);
    ASSERT_EQ(saved.levels.size(), 101u);
    EXPECT_EQ(saved.levels.front(), 0);
    EXPECT_EQ(saved.levels.back(), 100);
}

TEST_F(DisplayControlTest, SetClampsAndRoundsTheFraction) {
    struct Case {
        const char* name;
        double fraction;
        unsigned expected;
    };
    // With a maximum of 100, adding the half turns 0.335 into 34.0, which stays 34, and 0.334 into
    // 33.9, which is floored to 33.
    static const Case kCases[] = {
        {"half", 0.5, 50},
        {"above one is clamped", 1.7, 100},
        {"below zero is clamped", -0.3, 0},
        {"rounds to nearest", 0.335, 34},
        {"rounds down", 0.334, 33},
    };
    addBacklight("panel", 100, 40);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh bus, so exactly one call is expected in it.
        auto bus = std::make_shared<FakeBus>();
        auto opts = options();
        opts.bus = bus;
        DisplayControl control(opts);
        control.readBrightness();
        control.setBrightness(c.fraction);
        EXPECT_TRUE(control.brightnessChanged());
        const auto calls = bus->calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].subsystem, "backlight");
        EXPECT_EQ(calls[0].name, "panel");
        EXPECT_EQ(calls[0].value, c.expected);
    }
}

// Leaving computes 40 / 100 from the level read at entry and writes 40, after the 90 set in
// between.
TEST_F(DisplayControlTest, HideRestoresTheBrightnessReadAtShow) {
    addBacklight("panel", 100, 40);
    DisplayControl control(options());
    control.enterKeepAwake();
    control.setBrightness(0.9);
    control.leaveKeepAwake();
    const auto calls = bus_->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].value, 90u);
    EXPECT_EQ(calls[1].value, 40u);
    EXPECT_FALSE(control.brightnessChanged());
}

// 255 * 0.5 = 127.5 rounds up to 128. The inner block ends the control's life, and its destructor
// writes 200 / 255 of the maximum, which is 200 again.
TEST_F(DisplayControlTest, WithoutBusTheSysfsFileIsWritten) {
    const fs::path file = addBacklight("panel", 255, 200);
    {
        DisplayControl control(options(false));
        control.enterKeepAwake();
        control.setBrightness(0.5);
        EXPECT_EQ(readNumber(file), 128);
    }
    // Leaving at destruction restores.
    EXPECT_EQ(readNumber(file), 200);
}

// A maximum of 0 is rejected just as an absent device is. setBrightness still raises the changed
// flag in both cases, so the restore on leaving has to hold back its write as well.
TEST_F(DisplayControlTest, FailedReadGivesZeroRecordAndNeverWrites) {
    struct Case {
        const char* name;
        int maximum; // < 0: no backlight at all
    };
    static const Case kCases[] = {{"no backlight", -1}, {"maximum zero", 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root_ / "class" / "backlight");
        fs::create_directories(root_ / "class" / "backlight");
        // An empty path marks the case that has no file to check at the end.
        const fs::path file = c.maximum >= 0 ? addBacklight("panel", c.maximum, 0) : fs::path();
        auto bus = std::make_shared<FakeBus>();
        auto opts = options();
        opts.bus = bus;
        ui_testing::LogCapture log;
        DisplayControl control(opts);
        // The second round reads the backlight again, yet the message is expected once per
        // control.
        for (int round = 0; round < 2; ++round) {
            control.enterKeepAwake();
            const auto& saved = control.brightness();
            EXPECT_EQ(saved.current, 0);
            EXPECT_EQ(saved.firstLevel, 0);
            EXPECT_EQ(saved.lastLevel, 0);
            EXPECT_TRUE(saved.levels.empty());
            control.setBrightness(0.5);
            control.leaveKeepAwake();
        }
        EXPECT_TRUE(bus->calls().empty());
        EXPECT_EQ(log.count(hexrt::log::Info, "Brightness: no backlight found"), 1u);
        if (!file.empty()) {
            EXPECT_EQ(readNumber(file), 0);
        }
    }
}

// Three bus calls each run into the 200 ms limit: the inhibitor, the set to 50 and the restore to
// 40, about 0.6 s together. The backlight read does not use the bus, so there is a device to set.
TEST_F(DisplayControlTest, BusThatNeverAnswersIsAbandoned) {
    addBacklight("panel", 100, 40);
    bus_->hang();
    ui_testing::LogCapture log;
    auto control = std::make_unique<DisplayControl>(options(true, std::chrono::milliseconds(200)));
    // On a thread of its own, so that the wait below can tell a blocked control from one that
    // returned.
    auto done = std::async(std::launch::async, [&] {
        control->enterKeepAwake();
        control->setBrightness(0.5);
        control->leaveKeepAwake();
    });
    const bool returned = done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // Comes before the assertion because a future from std::async waits in its destructor: a
    // control still stuck on the bus would block the test's exit. It also lets the abandoned
    // workers end.
    bus_->release();
    ASSERT_TRUE(returned);
    EXPECT_FALSE(control->active());
    EXPECT_EQ(log.count(hexrt::log::Warning, "Keep-awake: the idle inhibitor did not answer in time"), 1u);
    // The restore logs its own message with 40, so the one with 50 is counted once.
    EXPECT_EQ(log.count(hexrt::log::Warning, "Brightness: could not set panel to 50"), 1u);
}

// The X server of the test program: the screen saver's timeout as `xset q` shows it.
class ScreenSaverTest : public ::testing::Test {
protected:
    void SetUp() override {
        display_ = XOpenDisplay(nullptr);
        // A failure here skips the test body, but TearDown still runs, hence its null check.
        ASSERT_NE(display_, nullptr);
    }
    void TearDown() override {
        if (display_ != nullptr) {
            XSetScreenSaver(display_, 600, 600, DefaultBlanking, DefaultExposures);
            XCloseDisplay(display_);
        }
    }
    int timeout() {
        int timeout = 0, interval = 0, blanking = 0, exposures = 0;
        // Waits for the server's answer, so the test sees the state in the server, including what
        // the control changed over its own connection.
        XGetScreenSaver(display_, &timeout, &interval, &blanking, &exposures);
        return timeout;
    }
    Display* display_ = nullptr;
};

TEST_F(ScreenSaverTest, SuspendedWhileShownAndPriorStateRestored) {
    struct Case {
        const char* name;
        int timeoutBefore;
    };
    // The 0 shows that a saver which was off is not switched on by restoring; 37 would expose a
    // restore that writes a fixed 600.
    static const Case kCases[] = {{"saver on", 600}, {"saver off by the user", 0}, {"short timeout", 37}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        XSetScreenSaver(display_, c.timeoutBefore, 600, DefaultBlanking, DefaultExposures);
        // The control reads over another connection, so the server must have handled this request
        // before that.
        XSync(display_, False);
        DisplayControl::Options opts;
        // With no backlight to find and no bus set, the X11 part alone has an effect; useX11 keeps
        // its default of true.
        opts.sysfsRoot = "/nonexistent";
        DisplayControl control(opts);
        control.enterKeepAwake();
        // If this second call saved the state again, it would save the 0, and leaving would no
        // longer bring back 600 or 37.
        control.enterKeepAwake();
        EXPECT_EQ(timeout(), 0);
        control.leaveKeepAwake();
        EXPECT_EQ(timeout(), c.timeoutBefore);
        // A second leave must not touch the timeout again.
        control.leaveKeepAwake();
        EXPECT_EQ(timeout(), c.timeoutBefore);
        // Stays active to the end of the iteration, so that the destructor has to restore. The
        // last case leaves 37, which is checked after the loop.
        control.enterKeepAwake();
        EXPECT_EQ(timeout(), 0);
    }
    // Each control restored at its destruction.
    EXPECT_EQ(timeout(), 37);
}

} // namespace
