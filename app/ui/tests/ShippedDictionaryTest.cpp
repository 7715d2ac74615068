// The compiled-in dictionaries hold a text for every key the shell looks up, so no page shows a
// raw key; German replaces the English texts and falls back to them where it has none.

#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <iterator>

#include <ui/Dictionary.h>

namespace {

// Keys looked up by the window, splash screen, message boxes and pages.
const char* const kShellKeys[] = {
    "TabHome", "TabResults", "TabCompare", "TabInfo", "TabSettings", "TabGlInfo", "TabClInfo", "OK", "Cancel", "Yes",
    "No", "Close", "ConfirmDialogBody", "Accept", "Decline", "SyncLotDialogTitle", "SyncLotDialogBody",
    "SyncronizingLoadingString", "SyncronizingLoadingStringKB", "SyncQuestionStatus", "NoTestSelectedTitle",
    "NoTestSelectedBody", "Synchronization", "Loading", "ConnectingToServer", "IsLoading", "TestLoading", "StartAll",
    "SelectTests", "Start", "StabilityTestTitle", "StabilityTestBody", "Results_NA", "BestResults", "YourDevice",
    "Your Device", "Search", "CorporateFeatures", "NotRegisteredSectionTitle", "NotRegisteredSectionBody",
    "FollowUs", "ReadLicense", "ReadPrivacy", "ClearHistoryDialogTitle", "ClearHistoryDialogBody",
    "CorporateCommercialTitle", "CorporateCommercial", "SetOnscrResolution", "Width", "Height", "SwitchStateOn",
    "SwitchStateOff", "LicenseDialogTitle", "LicenseDialogBody", "PrivacyDialogTitle", "PrivacyDialogBody", "Login",
    "Logout", "User", "Username", "Password", "Register", "RegistrationForm", "FillTheForm", "Email", "RememberMe",
    "Welcome", "MissingParametersDialogTitle", "MissingParametersDialogBody", "PasswordMismatchDialogTitle",
    "PasswordMismatchDialogBody", "RegistrationFeedbackDialogTitle", "RegistrationFeedbackDialogBody", "ContactUs",
    "FollowUsSectionBody", "Onscreen", "Offscreen", "group_high_level", "gl_5_high", "gl_5_high_off",
    "gl_fangor_battery_lifetime", "dx_fangor_battery_diagram", "cpu", "frontCamera",
    // The message ids, bare and as title and body.
    "AlreadyRunning", "BatteryConnected", "BenchmarkError", "STATUS_CANNOT_CREATE_TEST", "DatabaseError",
    "EmailTakenDialog", "FocusLost", "InternalError", "InvalidCredentials", "InvalidEmailDialog", "NetworkError",
    "OutdatedDialog", "PrimaryScreen", "SyncErrorDialog", "UsernameTakenDialog", "NetworkErrorTitle",
    "NetworkErrorBody", "DamagedResults", "DamagedResultsTitle", "DamagedResultsBody"};

// GoogleTest builds this fixture anew for each test, so a language chosen in one test does not
// carry over into the next.
class ShippedDictionary : public ::testing::Test {
protected:
    // Loading alone does not settle the language: a test that looks up texts calls setLanguage
    // first, so its result does not hang on the locale of the machine.
    void SetUp() override { dictionary.load(QStringLiteral(":/localization")); }
    QtUI::Dictionary dictionary;
};

// Two checks per key: the text must not be empty, and a key that could only be an identifier must
// not come back as its own text.
TEST_F(ShippedDictionary, EnglishHasEveryShellKey) {
    dictionary.setLanguage(QStringLiteral("en_US"));
    for (const char* key : kShellKeys) {
        const QString text = dictionary.lookup(QString::fromLatin1(key));
        // EXPECT lets the loop go on after a failure, so one run names each key that has no text.
        EXPECT_FALSE(text.isEmpty()) << key;
        // The pattern finds a capitalised word that runs straight into another capital, as in
        // "TabHome". "Close", "OK", "Your Device" and "Results_NA" do not match, since a key like
        // "Close" may rightly equal its English text.
        if (QString::fromLatin1(key).contains(QRegularExpression(QStringLiteral("^[A-Z][a-z]+[A-Z]")))) {
            EXPECT_NE(text, QString::fromLatin1(key)) << key << " shows as a raw key";
        }
    }
}

// Every title the information items carry; a key without a blank is a name, never shown raw.
TEST_F(ShippedDictionary, InformationItemTitlesHaveTexts) {
    dictionary.setLanguage(QStringLiteral("en_US"));
    for (const char* title : {"device", "os", "display", "cpu", "gpu", "multiGpu", "memory", "storage", "battery",
                              "frontCamera", "backCamera", "OpenCL device", "Cuda device", "egl", "gles", "gl",
                              "Vulkan device", "DirectX 11 device", "DirectX 12 device", "Metal device", "features",
                              "sensor"}) {
        const QString key = QString::fromLatin1(title);
        const QString text = dictionary.lookup(key);
        EXPECT_FALSE(text.isEmpty()) << title;
        // This is stricter than the pattern used for the shell keys: "cpu" and "frontCamera" start
        // in lower case and pass there with any text, but here they must differ from the key.
        // "OpenCL device" already reads as a title, so for it a text equal to the key is accepted.
        if (!key.contains(QLatin1Char(' '))) {
            EXPECT_NE(text, key) << title << " shows as a raw key";
        }
    }
}

TEST_F(ShippedDictionary, TextsTheShellFillsIn) {
    dictionary.setLanguage(QStringLiteral("en_US"));
    EXPECT_EQ(dictionary.lookup(QStringLiteral("TabHome")), QStringLiteral("Home"));
    EXPECT_EQ(dictionary.lookup(QStringLiteral("NetworkError")), QStringLiteral("Network error"));
    EXPECT_EQ(dictionary.lookup(QStringLiteral("YourDevice")), QStringLiteral("Your Device"));
    EXPECT_EQ(dictionary.lookup(QStringLiteral("gl")), QStringLiteral("OpenGL"));
    EXPECT_EQ(dictionary.lookup(QStringLiteral("gles")), QStringLiteral("OpenGL ES"));
    // The list holds the arguments for the text's markers, here a single name put in front of "is
    // loading".
    EXPECT_EQ(dictionary.lookup(QStringLiteral("IsLoading"), {QStringLiteral("Vantrel")}),
              QStringLiteral("Vantrel is loading"));
    // Arguments go in by position: 40 is the percentage, 2 the amount done and 5 the total. The
    // expected text keeps the doubled percent sign, because lookup fills the markers without
    // treating "%%" as an escape.
    EXPECT_EQ(dictionary.lookup(QStringLiteral("SyncronizingLoadingString"),
                                {QStringLiteral("40"), QStringLiteral("2"), QStringLiteral("5")}),
              QStringLiteral("Synchronizing files 40%% (2 / 5 MB)"));
    EXPECT_GT(dictionary.lookup(QStringLiteral("LicenseDialogBody")).size(), 10000);
    // Checking the last sentence shows that the text was read through to its end.
    EXPECT_TRUE(dictionary.lookup(QStringLiteral("PrivacyDialogBody"))
                    .endsWith(QStringLiteral("Do you allow the outgoing traffic?")));
}

TEST_F(ShippedDictionary, GermanTranslatesAndFallsBackToEnglish) {
    dictionary.setLanguage(QStringLiteral("de_DE"));
    // The region is dropped: "de_DE" selects the language "de". Without German selected the checks
    // below would say nothing, hence ASSERT.
    ASSERT_EQ(dictionary.language(), QStringLiteral("de"));
    EXPECT_EQ(dictionary.lookup(QStringLiteral("TabSettings")), QStringLiteral("Einstellungen"));
    EXPECT_EQ(dictionary.lookup(QStringLiteral("gl_fangor_battery_lifetime")),
              QStringLiteral("OpenGL Fangor Akku: Laufzeit"));
    // The licence is written in English only.
    dictionary.setLanguage(QStringLiteral("en_US"));
    const QString english = dictionary.lookup(QStringLiteral("LicenseDialogBody"));
    // German has to be selected again before the second lookup; otherwise English would be
    // compared with itself and the fallback would go untested.
    dictionary.setLanguage(QStringLiteral("de_DE"));
    EXPECT_EQ(dictionary.lookup(QStringLiteral("LicenseDialogBody")), english);
}

// The start of a run speaks one language in Japanese: the synchronisation question and its
// progress, the loading screen and the battery test's confirmation are translated like the
// buttons beside them, not shown in English.
TEST_F(ShippedDictionary, JapaneseTranslatesTheStartOfARun) {
    const char* const keys[] = {"SyncLotDialogBody", "SyncronizingLoadingString", "SyncronizingLoadingStringKB",
                                "SyncQuestionStatus", "IsLoading", "TestLoading", "StabilityTestBody"};
    dictionary.setLanguage(QStringLiteral("en_US"));
    QStringList english;
    for (const char* key : keys) {
        // The English texts are collected in the order of the keys, so english[i] belongs to
        // keys[i] in the loop below.
        english << dictionary.lookup(QString::fromLatin1(key));
    }
    dictionary.setLanguage(QStringLiteral("ja_JP"));
    ASSERT_EQ(dictionary.language(), QStringLiteral("ja"));
    for (int i = 0; i < int(std::size(keys)); ++i) {
        const QString japanese = dictionary.lookup(QString::fromLatin1(keys[i]));
        EXPECT_NE(japanese, english[i]) << keys[i] << " is the English text";
        // The markers the window fills stay as they are.
        for (const QString& marker : {QStringLiteral("%s"), QStringLiteral("%1$s"), QStringLiteral("%3$s")}) {
            // Comparing the two results works both ways: a marker in the English text must be
            // kept, and one that is absent there must not turn up in the Japanese.
            EXPECT_EQ(japanese.contains(marker), english[i].contains(marker)) << keys[i] << " " << marker.toStdString();
        }
    }
}

// The window puts the moved file's path at the marker (read as "%1"): every language has it once,
// in a text of its own.
TEST_F(ShippedDictionary, EveryLanguageNamesTheMovedResultsFile) {
    dictionary.setLanguage(QStringLiteral("en_US"));
    const QString english = dictionary.lookup(QStringLiteral("DamagedResultsBody"));
    // The count looks for the two characters "%1", so the longer form "%1$s" is counted as well.
    EXPECT_EQ(english.count(QStringLiteral("%1")), 1);
    for (const char* language : {"de_DE", "es_AR", "ja_JP", "pt_BR", "ru_RU", "zh_CN"}) {
        dictionary.setLanguage(QString::fromLatin1(language));
        const QString body = dictionary.lookup(QStringLiteral("DamagedResultsBody"));
        EXPECT_EQ(body.count(QStringLiteral("%1")), 1) << language;
        // A language without its own entry would show the English text, which also has the marker
        // once. The count alone would not notice that, so the texts must differ too.
        EXPECT_NE(body, english) << language;
        EXPECT_NE(dictionary.lookup(QStringLiteral("DamagedResults")), QStringLiteral("Results file damaged")) << language;
    }
}

// Every shipped file holds every key the pages look up in its own entries, not through the English
// fallback; the failure lists the missing keys per language.
TEST_F(ShippedDictionary, EveryLanguageHoldsEveryShellKey) {
    const QStringList files = QDir(QStringLiteral(":/localization")).entryList({QStringLiteral("strings_*.xml")});
    // The exact number keeps the loop from passing on an empty or partial listing. Adding or
    // removing a language file means changing it here.
    ASSERT_EQ(files.size(), 8) << files.join(QLatin1Char(' ')).toStdString();
    for (const QString& name : files) {
        QFile file(QStringLiteral(":/localization/") + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        QDomDocument document;
        ASSERT_TRUE(document.setContent(file.readAll())) << name.toStdString();
        QSet<QString> keys;
        // Only direct children of the root element are visited. An entry without a name attribute
        // adds an empty string, which matches no shell key.
        for (QDomElement entry = document.documentElement().firstChildElement(); !entry.isNull();
             entry = entry.nextSiblingElement()) {
            keys.insert(entry.attribute(QStringLiteral("name")));
        }
        QStringList missing;
        for (const char* key : kShellKeys) {
            if (!keys.contains(QString::fromLatin1(key))) {
                missing << QString::fromLatin1(key);
            }
        }
        // Comparing with an empty list, instead of asking isEmpty, makes the failure print the
        // missing keys.
        EXPECT_EQ(missing, QStringList()) << name.toStdString() << " lacks these keys";
    }
}

TEST_F(ShippedDictionary, GermanTestDescriptionsNameTheSceneOnce) {
    dictionary.setLanguage(QStringLiteral("de_DE"));
    for (const char* key : {"gl_5_normal_desc", "vulkan_5_high_desc", "gl_fangor_desc"}) {
        const QString text = dictionary.lookup(QString::fromLatin1(key));
        // The German sentence already says "Szene", so a scene name that itself begins with
        // "Scene" would read as "Szene Scene".
        EXPECT_FALSE(text.contains(QStringLiteral("Szene Scene"))) << text.toStdString();
        EXPECT_TRUE(text.startsWith(QStringLiteral("Rendert die Szene "))) << text.toStdString();
    }
    dictionary.setLanguage(QStringLiteral("en_US"));
    EXPECT_EQ(dictionary.lookup(QStringLiteral("gl_5_normal_desc")),
              QStringLiteral("Renders the scene 5 Normal with OpenGL. A run takes about 20 seconds."));
}

TEST_F(ShippedDictionary, EveryLanguageIsSelectableByItsCode) {
    for (const char* locale : {"es_AR", "ja_JP", "pt_BR", "ru_RU", "zh_CN", "zh_TW"}) {
        dictionary.setLanguage(QString::fromLatin1(locale));
        // "Home" is the English text, so getting it back would mean that the locale ended in the
        // English fallback.
        EXPECT_NE(dictionary.lookup(QStringLiteral("TabHome")), QStringLiteral("Home")) << locale;
    }
}

} // namespace
