#pragma once
// The service's configuration: integer keys with text values, set by the application shell
// before the service starts. The background tasks and the network gateway hold a pointer to the
// record and read its fields directly. Folders use "/" and end without one.
//
// Threads: set and read on the user-interface thread before the service starts; read only
// afterwards.

#include <string>
#include <string_view>

enum ServiceConfigKey : int {
    CONFIG_APP_NAME = 0,
    CONFIG_APP_VERSION = 1,
    CONFIG_PLATFORM = 2,
    CONFIG_STORE_NAME = 3,
    CONFIG_PACKAGE_NAME = 4,
    CONFIG_LOCALE = 5,
    CONFIG_WINDOWED = 6,       // tests run full screen unless "true"
    CONFIG_IS_CORPORATE = 7,   // cannot be set; always false
    CONFIG_CONFIG_DIR = 8,
    CONFIG_SYNCHRONIZED_DATA_DIR = 9,
    CONFIG_PLUGIN_DIR = 10,
    CONFIG_DATA_DIR = 11,
    CONFIG_SYNCHRONIZED_DIR = 12,
    CONFIG_RESOURCE_PREFIX = 13,
    CONFIG_TEST_IMAGE_DIR = 14,
    CONFIG_SYNC_ASSETS = 15,
    // Overrides for short runs (tests, CI); empty keeps what each test description says.
    CONFIG_PLAY_TIME = 16,     // every test's play time in milliseconds
    CONFIG_TEST_SURFACE = 17,  // "<width>x<height>" of the window tests run in, read by the shell
};

struct ServiceConfig {
    std::string appName;
    std::string appVersion;
    std::string platform;
    std::string storeName;
    std::string packageName;
    std::string locale;
    bool syncAssets = true;
    bool isCorporate = false;
    bool windowed = false;
    std::string configDir;
    std::string synchronizedDataDir;
    std::string pluginDir;
    std::string dataDir;
    std::string synchronizedDir;
    std::string testImageDir;
    std::string resourcePrefix;
    std::string playTime;
    std::string testSurface;

    // Stores a value. A flag becomes true only for exactly "true". Key 7 and keys outside 0 to 17
    // change nothing.
    void set(int key, std::string_view value);
    // The stored text, "true" or "false" for the flags, an empty text for any other key. The
    // reference stays valid until the key is set again.
    const std::string& get(int key) const;

    // The play-time override in milliseconds; 0 when none or not a positive number.
    int playTimeMs() const;

private:
    static std::string ServiceConfig::*textField(int key);
    static bool ServiceConfig::*flagField(int key);
};
