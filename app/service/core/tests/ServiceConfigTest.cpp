/*
 * Checks a settings object that is written and read as text under integer keys and keeps its
 * values in public fields. Text values come back unchanged, flags are reduced to "true" or
 * "false", and the play time is also offered as a number. The table tests build a new config for
 * each row, so no value carries over from the row before.
 */
#include "service/ServiceConfig.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(ServiceConfig, FreshConfigAnswersItsDefaults) {
    ServiceConfig config;
    EXPECT_EQ(config.get(CONFIG_SYNC_ASSETS), "true");
    EXPECT_EQ(config.get(CONFIG_WINDOWED), "false");
    EXPECT_EQ(config.get(CONFIG_IS_CORPORATE), "false");
    EXPECT_EQ(config.get(CONFIG_DATA_DIR), "");
}

TEST(ServiceConfig, TextKeysStoreTheirValueInTheirField) {
    // The pointer to member names the field a key must write. Reading through get() alone would
    // not notice a key that is stored and read back through the same wrong field.
    struct Case { int key; std::string ServiceConfig::*field; };
    const Case cases[] = {
        {CONFIG_APP_NAME, &ServiceConfig::appName},
        {CONFIG_APP_VERSION, &ServiceConfig::appVersion},
        {CONFIG_PLATFORM, &ServiceConfig::platform},
        {CONFIG_STORE_NAME, &ServiceConfig::storeName},
        {CONFIG_PACKAGE_NAME, &ServiceConfig::packageName},
        {CONFIG_LOCALE, &ServiceConfig::locale},
        {CONFIG_CONFIG_DIR, &ServiceConfig::configDir},
        {CONFIG_SYNCHRONIZED_DATA_DIR, &ServiceConfig::synchronizedDataDir},
        {CONFIG_PLUGIN_DIR, &ServiceConfig::pluginDir},
        {CONFIG_DATA_DIR, &ServiceConfig::dataDir},
        {CONFIG_SYNCHRONIZED_DIR, &ServiceConfig::synchronizedDir},
        {CONFIG_RESOURCE_PREFIX, &ServiceConfig::resourcePrefix},
        {CONFIG_TEST_IMAGE_DIR, &ServiceConfig::testImageDir},
        {CONFIG_PLAY_TIME, &ServiceConfig::playTime},
        {CONFIG_TEST_SURFACE, &ServiceConfig::testSurface},
    };
    for (const Case& c : cases) {
        ServiceConfig config;
        // The key is part of the value, so a mismatch in the output shows which key the text
        // belongs to.
        const std::string value = "value of key " + std::to_string(c.key);
        config.set(c.key, value);
        EXPECT_EQ(config.*c.field, value) << "key " << c.key;
        EXPECT_EQ(config.get(c.key), value) << "key " << c.key;
    }
}

TEST(ServiceConfig, FlagsAreTrueOnlyForExactlyTrue) {
    struct Case { const char* value; const char* expected; };
    const Case cases[] = {
        {"true", "true"}, {"TRUE", "false"}, {"True", "false"}, {"1", "false"},
        {"true ", "false"}, {"", "false"}, {"false", "false"},
    };
    // The two flags start from opposite defaults: sync assets at "true", windowed at "false". So
    // "TRUE" must actively clear the first, and "true" must actively set the second.
    for (const Case& c : cases) {
        ServiceConfig config;
        config.set(CONFIG_SYNC_ASSETS, c.value);
        config.set(CONFIG_WINDOWED, c.value);
        EXPECT_EQ(config.get(CONFIG_SYNC_ASSETS), c.expected) << "'" << c.value << "'";
        EXPECT_EQ(config.get(CONFIG_WINDOWED), c.expected) << "'" << c.value << "'";
    }
}

// The write is ignored without an error, and both the text answer and the field keep their
// default.
TEST(ServiceConfig, CorporateFlagCannotBeSet) {
    ServiceConfig config;
    config.set(CONFIG_IS_CORPORATE, "true");
    EXPECT_EQ(config.get(CONFIG_IS_CORPORATE), "false");
    EXPECT_FALSE(config.isCorporate);
}

TEST(ServiceConfig, UnknownKeysAreIgnoredAndAnswerEmpty) {
    ServiceConfig config;
    config.set(18, "x");
    config.set(-1, "x");
    EXPECT_EQ(config.get(18), "");
    EXPECT_EQ(config.get(-1), "");
    // Spot check that a value under an unknown key did not end up in a text field.
    EXPECT_EQ(config.appName, "");
}

// The whole text has to be digits: "3s" and " 3000" give 0, not 3 or 3000. 99999999999 does not
// fit a 32-bit int and also gives 0, neither wrapped nor cut to the maximum.
TEST(ServiceConfig, PlayTimeIsAPositiveWholeNumberOfMillisecondsOrNone) {
    const std::pair<const char*, int> cases[] = {
        {"", 0}, {"3000", 3000}, {"0", 0}, {"-5", 0}, {"3s", 0}, {" 3000", 0}, {"99999999999", 0},
    };
    for (const auto& [text, expected] : cases) {
        ServiceConfig config;
        config.set(CONFIG_PLAY_TIME, text);
        EXPECT_EQ(config.playTimeMs(), expected) << "'" << text << "'";
    }
}

} // namespace
