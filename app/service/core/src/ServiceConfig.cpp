/*
 * Maps each key to a member of the record through two tables, one for texts and one for flags,
 * which set and get share, so a key is written and read at the same place. A key is looked up
 * among the texts first, then among the flags.
 */
#include "service/ServiceConfig.h"

#include <charconv>

namespace {

// These live as long as the program because get returns references to them.
const std::string kTrue = "true";
const std::string kFalse = "false";
const std::string kEmpty;

} // namespace

// Null means the key is not a text: it may still be a flag, or unknown.
std::string ServiceConfig::*ServiceConfig::textField(int key) {
    switch (key) {
    case CONFIG_APP_NAME: return &ServiceConfig::appName;
    case CONFIG_APP_VERSION: return &ServiceConfig::appVersion;
    case CONFIG_PLATFORM: return &ServiceConfig::platform;
    case CONFIG_STORE_NAME: return &ServiceConfig::storeName;
    case CONFIG_PACKAGE_NAME: return &ServiceConfig::packageName;
    case CONFIG_LOCALE: return &ServiceConfig::locale;
    case CONFIG_CONFIG_DIR: return &ServiceConfig::configDir;
    case CONFIG_SYNCHRONIZED_DATA_DIR: return &ServiceConfig::synchronizedDataDir;
    case CONFIG_PLUGIN_DIR: return &ServiceConfig::pluginDir;
    case CONFIG_DATA_DIR: return &ServiceConfig::dataDir;
    case CONFIG_SYNCHRONIZED_DIR: return &ServiceConfig::synchronizedDir;
    case CONFIG_RESOURCE_PREFIX: return &ServiceConfig::resourcePrefix;
    case CONFIG_TEST_IMAGE_DIR: return &ServiceConfig::testImageDir;
    case CONFIG_PLAY_TIME: return &ServiceConfig::playTime;
    case CONFIG_TEST_SURFACE: return &ServiceConfig::testSurface;
    default: return nullptr;
    }
}

bool ServiceConfig::*ServiceConfig::flagField(int key) {
    switch (key) {
    case CONFIG_WINDOWED: return &ServiceConfig::windowed;
    case CONFIG_IS_CORPORATE: return &ServiceConfig::isCorporate;
    case CONFIG_SYNC_ASSETS: return &ServiceConfig::syncAssets;
    default: return nullptr;
    }
}

void ServiceConfig::set(int key, std::string_view value) {
    // flagField knows this key so that get can answer "false"; without this return set would write
    // it.
    if (key == CONFIG_IS_CORPORATE) {
        return;
    }
    if (auto text = textField(key)) {
        (this->*text).assign(value);
    } else if (auto flag = flagField(key)) {
        // "TRUE" and "1" both give false.
        this->*flag = value == kTrue;
    }
}

const std::string& ServiceConfig::get(int key) const {
    if (auto text = textField(key)) {
        return this->*text;
    }
    if (auto flag = flagField(key)) {
        return this->*flag ? kTrue : kFalse;
    }
    return kEmpty;
}

int ServiceConfig::playTimeMs() const {
    int value = 0;
    const char* end = playTime.data() + playTime.size();
    const auto [stop, error] = std::from_chars(playTime.data(), end, value);
    // The whole text must be a number: "1500" gives 1500, while "1500ms" stops at the "m" and
    // gives 0. Empty text, "-5" and a number too large for int also give 0.
    return error == std::errc() && stop == end && value > 0 ? value : 0;
}
