/*
 * Builds a whole set of background tasks for the tests, with collaborators that write their calls
 * into one shared journal and pass them on to a scripted or working gateway. Because callback,
 * system information, database and network share the journal, a test can check the order of calls
 * across all of them. Application is one start of the service; BackgroundTest owns the folders,
 * the configuration and the journal, and can start another application on the same ones. Cursor
 * updates are held back until the test drains them, and locks guard what several threads may
 * touch.
 */
#include "BackgroundFixture.h"

#include <sqlcipher/sqlite3.h>

#include <filesystem>
#include <fstream>

#include <service/BenchmarkException.h>
#include <service/testing/LibraryStubs.h>
#include <testfw/descriptor.h>

namespace background_test {

namespace fs = std::filesystem;

namespace {

// One device with a single result, joined by device_id 1.
const char* const kCompareDatabase =
    "CREATE TABLE device (_id INTEGER PRIMARY KEY, name TEXT, image TEXT, form_factor TEXT);"
    "CREATE TABLE result (_id INTEGER PRIMARY KEY, device_id INTEGER, score DOUBLE, fps DOUBLE, api TEXT,"
    " test_base TEXT, variant TEXT, sub_type TEXT);"
    "INSERT INTO device VALUES (1, 'Alpha Phone', 'alpha.png', 'phone');"
    "INSERT INTO result VALUES (11, 1, 100, 50, 'gl', 'velmora31', 'on', '');";

// These must equal the texts that initialize logs before each path, including the colon and the
// space.
const char* const kPathLines[] = {"App data path: ", "Synchronization path: ", "Config path: ", "Data path: ",
                                  "Plugin path: ", "Test image path: ", "Asset image path: "};

// Puts the logged paths into the journal.
class PathLines : public hexrt::log::Sink {
public:
    explicit PathLines(Journal& journal) : journal_(journal) {}
    void output(const hexrt::log::Message& message) override {
        for (const char* prefix : kPathLines) {
            // Searching backwards from position 0 can match only at the start, so this asks
            // whether the text begins with the prefix. No prefix here begins with another, so a
            // message gives at most one entry.
            if (message.severity() == hexrt::log::Info && message.text().rfind(prefix, 0) == 0) {
                journal_.add("log " + message.text());
            }
        }
    }

private:
    Journal& journal_;
};

// Opening creates the file. No key is set, so it is a plain SQLite file although the library can
// encrypt. A failed open leaves the function at once; a failed statement is only noted, so that
// the connection is still closed.
void writePlainDatabase(const std::string& path, const char* sql) {
    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &connection), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(connection, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(connection);
}

} // namespace

// Entries may come from the command thread and from others, so every access to the list takes the
// lock.
void Journal::add(const std::string& entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
}

std::vector<std::string> Journal::entries() {
    std::lock_guard lock(mutex_);
    // The copy is made while the lock is held, so the caller can go through it while new entries
    // arrive.
    return entries_;
}

// Keeps the order of the entries. The prefix "log " gives the path lines alone, and an empty
// prefix gives everything.
std::vector<std::string> Journal::withPrefix(const std::string& prefix) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> found;
    for (const std::string& entry : entries_) {
        if (entry.rfind(prefix, 0) == 0) found.push_back(entry);
    }
    return found;
}

void Journal::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

// The task is only stored. It runs when the test calls drain, on the thread of that call, so the
// test decides when cursors see new rows.
void RecordingCallback::postCursorUpdate(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(task));
}

// Records the id alone, not the text or path that the error carries.
void RecordingCallback::reportError(const BenchmarkException& error) { journal_.add("reportError " + error.id); }

void RecordingCallback::finishInitialization(std::int64_t bytesToDownload) {
    journal_.add("finishInitialization " + std::to_string(bytesToDownload));
}

void RecordingCallback::finishSynchronization() { journal_.add("finishSynchronization"); }

void RecordingCallback::showProgressMessage(const std::string& key) { journal_.add("showProgressMessage " + key); }

// The reports go into a list of their own and not into the journal, where their number, which
// depends on timing, would disturb a comparison of entries.
void RecordingCallback::showProgress(float fraction, std::int64_t bytesTotal, std::int64_t bytesDone) {
    {
        std::lock_guard lock(mutex_);
        progress_.emplace_back(fraction, bytesTotal, bytesDone);
    }
    // Called after the lock is released, so the hook may itself use this callback, for instance to
    // read the progress. It runs on the reporting thread.
    if (onProgress) onProgress();
}

void RecordingCallback::loggedIn(const std::string& userName) { journal_.add("loggedIn " + userName); }

void RecordingCallback::loggedOut() { journal_.add("loggedOut"); }

void RecordingCallback::signedUp() { journal_.add("signedUp"); }

void RecordingCallback::showServerMessage(const std::string& message) {
    journal_.add("showServerMessage " + message);
}

void RecordingCallback::finishTests() { journal_.add("finishTests"); }

void RecordingCallback::finishSession() { journal_.add("finishSession"); }

void RecordingCallback::startTest(const TestItem& item, const tfw::Graphics&, const tfw::Descriptor& descriptor) {
    journal_.add("startTest " + item.getTestId() + " on " + descriptor.env.device);
}

void RecordingCallback::testLoaded() { journal_.add("testLoaded"); }

void RecordingCallback::setDictionary(std::shared_ptr<Dictionary> dictionary) {
    // Written before the lock is taken; the journal has its own lock, and the two are not held
    // together.
    journal_.add("setDictionary");
    std::lock_guard lock(mutex_);
    // Only the latest dictionary is kept, so after a synchronisation the getter returns the one
    // published at its end.
    dictionary_ = std::move(dictionary);
}

// Takes the whole list under the lock and runs it outside, so that a task may post another without
// blocking. Such a task waits for the next drain: with two posted tasks, one of which posts a
// third, this returns 2 and one update stays pending.
std::size_t RecordingCallback::drain() {
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(mutex_);
        tasks.swap(posted_);
    }
    for (const auto& task : tasks) task();
    return tasks.size();
}

std::size_t RecordingCallback::pendingUpdates() {
    std::lock_guard lock(mutex_);
    return posted_.size();
}

std::vector<std::tuple<float, std::int64_t, std::int64_t>> RecordingCallback::progress() {
    std::lock_guard lock(mutex_);
    return progress_;
}

std::shared_ptr<Dictionary> RecordingCallback::dictionary() {
    std::lock_guard lock(mutex_);
    return dictionary_;
}

// As in the other recording methods, the entry is written before the call is passed on, so it is
// there even when that call throws.
void RecordingSystemInfo::collect() {
    journal_.add("collect");
    ScriptedSystemInfoGateway::collect();
}

sysinf::PropertyMap RecordingSystemInfo::getProperties() {
    journal_.add("getProperties");
    return ScriptedSystemInfoGateway::getProperties();
}

sysinf::SystemInfo RecordingSystemInfo::getSystemInfo() {
    journal_.add("getSystemInfo");
    return ScriptedSystemInfoGateway::getSystemInfo();
}

void RecordingSystemInfo::updateFromProperties(const sysinf::PropertyMap& updated) {
    journal_.add("updateFromProperties");
    ScriptedSystemInfoGateway::updateFromProperties(updated);
}

// The first initialize asks for the items twice, before and after the properties are merged, and a
// later one asks once, which the entries make visible.
std::vector<SystemInfoItem> RecordingSystemInfo::getSystemInfoItems(const std::string& imagePrefix) {
    journal_.add("getSystemInfoItems " + imagePrefix);
    return ScriptedSystemInfoGateway::getSystemInfoItems(imagePrefix);
}

std::vector<Configuration> RecordingSystemInfo::getConfigurations() {
    journal_.add("getConfigurations");
    return ScriptedSystemInfoGateway::getConfigurations();
}

// Reads the restrictions from the properties it is given, so a test can set them as the service
// would. The key "server/restriction_reason/slow_test" with the value "memory" becomes the entry
// "slow_test" with the reason "memory".
std::map<std::string, std::string> RecordingSystemInfo::getRestrictions(const sysinf::PropertyMap& merged) {
    journal_.add("getRestrictions");
    const std::string prefix = "server/restriction_reason/";
    std::map<std::string, std::string> found;
    for (auto entry = merged.withPrefix(prefix); !entry.atEnd(); entry.next()) {
        // The iterator returns the full key, so the prefix has to be cut off to leave the test id.
        found[entry.key().substr(prefix.size())] = entry.value();
    }
    return found;
}

// The call is recorded and then really carried out by the gateway, so the tests work on database
// files in the given folder.
void RecordingDatabase::open(const std::string& folder) {
    journal_.add("open " + folder);
    CommunityDataGateway::open(folder);
}

bool RecordingDatabase::storeServerMessage(const std::string& timestamp, const std::string& message) {
    journal_.add("storeServerMessage " + timestamp);
    return CommunityDataGateway::storeServerMessage(timestamp, message);
}

std::vector<std::pair<std::string, bool>> RecordingDatabase::loadTestSelections() {
    journal_.add("loadTestSelections");
    return CommunityDataGateway::loadTestSelections();
}

std::string RecordingDatabase::loadResource(const std::string& name) {
    journal_.add("loadResource " + name);
    return CommunityDataGateway::loadResource(name);
}

void RecordingDatabase::attachCompareDatabase(const std::string& path) {
    journal_.add("attachCompareDatabase " + path);
    CommunityDataGateway::attachCompareDatabase(path);
}

std::string RecordingNetwork::getStoredUserName() {
    journal_.add("getStoredUserName");
    return inner_.getStoredUserName();
}

// Neither this nor the progress query leaves an entry: both can run beside the command thread, and
// their place among the other entries would vary.
void RecordingNetwork::cancelSynchronization() { inner_.cancelSynchronization(); }

void RecordingNetwork::getSynchronizationProgress(float& fraction, std::int64_t& total, std::int64_t& transferred) {
    inner_.getSynchronizationProgress(fraction, total, transferred);
}

void RecordingNetwork::initialize(sysinf::PropertyMap& deviceProperties, const std::vector<std::string>& properties,
                                  std::string& message, std::string& messageTimestamp,
                                  std::int64_t& bytesToDownload) {
    journal_.add("network initialize");
    // Keeps the flags made from the platform and the system information for the test to inspect;
    // they are stored before the call and so survive a failure.
    fileProperties = properties;
    inner_.initialize(deviceProperties, properties, message, messageTimestamp, bytesToDownload);
}

void RecordingNetwork::synchronize() {
    journal_.add("network synchronize");
    inner_.synchronize();
}

// The account calls are not recorded here; their success shows in the entries that the callback
// writes.
void RecordingNetwork::login(const std::string& userName, const std::string& password) {
    inner_.login(userName, password);
}

void RecordingNetwork::logout() { inner_.logout(); }

void RecordingNetwork::registerUser(const std::string& email, const std::string& userName,
                                    const std::string& password) {
    inner_.registerUser(email, userName, password);
}

// Configurations made here have the same two features and are enabled, so they differ only in name
// and interface.
Configuration makeConfiguration(const std::string& name, tfw::ApiDefinition::Type type, int major, int minor) {
    tfw::ApiDefinition definition;
    definition.type = type;
    definition.major = major;
    definition.minor = minor;
    Configuration configuration;
    configuration.setName(name);
    configuration.setApiDefinitions({definition});
    configuration.setFeatures({"battery", "tessellation"});
    configuration.setEnabled(true);
    return configuration;
}

// Passes everything to the timer it wraps and lowers the clock's count when it is destroyed. It
// holds a reference to that count, so the clock must outlive its timers.
class TimerCountingClock::Timer : public ServiceTimer {
public:
    Timer(std::unique_ptr<ServiceTimer> inner, std::atomic<int>& left) : inner_(std::move(inner)), left_(left) {}
    // The inner timer is stopped, its running callback waited for, before the count goes down.
    ~Timer() override {
        inner_.reset();
        --left_;
    }
    void start(std::chrono::milliseconds delay, std::chrono::milliseconds period, Callback callback) override {
        inner_->start(delay, period, std::move(callback));
    }
    void stop() override { inner_->stop(); }

private:
    std::unique_ptr<ServiceTimer> inner_;
    std::atomic<int>& left_;
};

// The first count only grows, the second falls again with each destroyed timer. Starting from
// zero, three timers made and two destroyed leave 3 and 1, so a test can tell that no timer stayed
// behind.
std::unique_ptr<ServiceTimer> TimerCountingClock::makeTimer() {
    ++made_;
    ++left_;
    return std::make_unique<Timer>(system_->makeTimer(), left_);
}

// The gateway and the tasks are given the address of the configuration, so it must outlive the
// application. The scripted data can be filled in after the tasks are constructed, because they
// first read it in initialize.
Application::Application(Journal& journal, const ServiceConfig& configuration, const std::string& powerSupplyRoot)
    : callback(journal),
      systemInfo(journal),
      database(journal),
      gateway(&configuration),
      network(gateway, journal),
      runtime(powerSupplyRoot),
      tasks(&configuration, &callback, &database, &network, &runtime, &systemInfo, &runner, progressClock) {
    // Two different interfaces, so that a mask can admit one configuration and refuse the other.
    systemInfo.configurations = {makeConfiguration("GL rig", tfw::ApiDefinition::GL, 4, 6),
                                 makeConfiguration("DX rig", tfw::ApiDefinition::DX, 11, 0)};
    // The renderer and the manufacturer are the two parts from which initialize builds the name of
    // a device that has none.
    systemInfo.properties.setString("api/gl/features/GL_RENDERER", "Mesa Rig");
    systemInfo.properties.setString("device/manufacturer", "rig");
    for (const char* name : {"device", "os", "battery"}) {
        SystemInfoItem item;
        item.name = name;
        item.major = std::string(name) + " major";
        item.minor = std::string(name) + " minor";
        systemInfo.items.push_back(item);
    }
}

BackgroundTest::BackgroundTest() {
    // The paths are logged through the process-wide logger, so the sink has to be added before an
    // application is initialised.
    hexrt::log::Logger::theGlobal()->addSink(std::make_shared<PathLines>(journal_));
}

// Lays out the source of a download with one file in each of three folders: 3000 bytes of data,
// the compare database and a text file. The text "SyncedGreeting" shows whether a dictionary was
// published after the download.
void BackgroundTest::layMirror() {
    fs::create_directories(mirrorSource_.path() + "/data");
    fs::create_directories(mirrorSource_.path() + "/compare");
    fs::create_directories(mirrorSource_.path() + "/localization");
    netgw_test::writeFile(mirrorSource_.path() + "/data/scene.txt", std::string(3000, 's'));
    writePlainDatabase(mirrorSource_.path() + "/compare/top-results.sqlite", kCompareDatabase);
    netgw_test::writeFile(mirrorSource_.path() + "/localization/strings_en.xml",
                          R"(<?xml version="1.0" encoding="utf-8"?><resources>)"
                          R"(<string name="SyncedGreeting">Fresh from the mirror</string></resources>)");
}

void BackgroundTest::startApplication(const std::string& configMembers) {
    start(configMembers);
    config_.locale = "en_US";
    config_.configDir = "/config";
    config_.synchronizedDataDir = synchronized_.path() + "/data";
    config_.pluginDir = plugins_.path();
    // Needs the plug-in folder set on the line before, and has to be done before the application
    // is constructed.
    layLibraryStubs(config_.pluginDir);
    config_.testImageDir = "/images";
    config_.resourcePrefix = "asset:";
    app_ = restart();
}

// A new application on the same folders, configuration and journal, like a second start of the
// service: its first initialize takes the full path again but finds what the earlier one stored.
std::unique_ptr<Application> BackgroundTest::restart() {
    return std::make_unique<Application>(journal_, config_, power_.path());
}

void BackgroundTest::layBattery(const std::vector<std::pair<std::string, std::string>>& files) {
    const fs::path battery = fs::path(power_.path()) / "BAT0";
    // Removes what an earlier call wrote, so that the battery has only the files named this time.
    fs::remove_all(battery);
    fs::create_directories(battery);
    std::ofstream(battery / "type") << "Battery\n";
    for (const auto& [file, content] : files) std::ofstream(battery / file) << content << "\n";
}

// Adds up the sizes of all files below the mirror source and skips the folders themselves. After
// layMirror the scene file accounts for 3000 of the bytes; the size of the database is read from
// disk and not assumed.
std::int64_t BackgroundTest::mirrorBytes() const {
    std::int64_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(mirrorSource_.path())) {
        if (entry.is_regular_file()) bytes += static_cast<std::int64_t>(entry.file_size());
    }
    return bytes;
}

} // namespace background_test
