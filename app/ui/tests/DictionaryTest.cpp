/*
 * Checks a string table that loads localisation XML per language, picks a language for a locale
 * and looks texts up by key. Tests feed it XML strings through parseXml or files through load,
 * then call setLanguage and judge the result by lookup. English serves as the base: another
 * language's table starts from it, so keys a translation lacks come out in English, and a key
 * found nowhere comes back itself. Signal spies count language changes, and a log capture collects
 * the messages of failed loads.
 */
#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <ui/Dictionary.h>
#include <ui/testing/LogCapture.h>

namespace {

using QtUI::Dictionary;

// arg fills the %1 of this template in a single pass, so markers such as %1$s inside the entries
// are left as they are.
QString document(const QString& entries) {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<resources>%1</resources>").arg(entries);
}

// ASSERT_TRUE needs a function that returns void, and on failure it leaves this helper but not the
// calling test. The file is closed when the QFile goes out of scope, so its content is written
// before load reads it.
void writeFile(const QTemporaryDir& folder, const QString& name, const QByteArray& content) {
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

TEST(Dictionary, ChoosesTheLanguageOfALocale) {
    Dictionary dictionary;
    // Each language stores its own code under k, so a lookup shows which table is in use.
    for (const char* code : {"en", "de", "es-AR", "pt-BR", "zh", "zh-TW"}) {
        dictionary.parseXml(QString::fromLatin1(code), document(QStringLiteral("<string name=\"k\">%1</string>").arg(code)));
    }
    struct Case {
        const char* locale;
        const char* language;
    };
    const Case cases[] = {
        {"de_DE", "de"},
        {"pt_BR", "pt-BR"},
        {"pt_PT", "pt-BR"},  // "pt-BR" contains "pt"
        {"es_AR", "es-AR"},
        {"fr_FR", "en"},
        {"zh_TW", "zh"},     // "zh" comes first in the walk and contains "zh"
        {"en_US", "en"},
    };
    for (const Case& c : cases) {
        // A fresh spy for each locale. pt_PT follows pt_BR and chooses pt-BR again, yet one signal
        // is still expected: setLanguage announces an unchanged choice too.
        QSignalSpy changed(&dictionary, &Dictionary::languageChanged);
        dictionary.setLanguage(QString::fromLatin1(c.locale));
        EXPECT_EQ(dictionary.language(), QString::fromLatin1(c.language)) << c.locale;
        EXPECT_EQ(dictionary.lookup(QStringLiteral("k")), QString::fromLatin1(c.language)) << c.locale;
        EXPECT_EQ(changed.count(), 1) << c.locale;
    }
}

TEST(Dictionary, TurnsFilePlaceholdersIntoNumberedMarkers) {
    struct Case {
        const char* stored;
        const char* expected;
    };
    const Case cases[] = {
        {"%1$s%%", "%1%%"},
        {"Synchronizing files %1$s%% (%2$s / %3$s MB)", "Synchronizing files %1%% (%2 / %3 MB)"},
        {"Downloading %s.", "Downloading %1."},
        {"No markers", "No markers"},
    };
    Dictionary dictionary;
    // Each round overwrites k in English. A %s without a number counts as the first argument and
    // becomes %1, while a doubled percent sign stays doubled.
    for (const Case& c : cases) {
        dictionary.parseXml(QStringLiteral("en"), document(QStringLiteral("<string name=\"k\">%1</string>")
                                                               .arg(QString::fromLatin1(c.stored).toHtmlEscaped())));
        dictionary.setLanguage(QStringLiteral("en_GB"));
        EXPECT_EQ(dictionary.lookup(QStringLiteral("k")), QString::fromLatin1(c.expected)) << c.stored;
    }
}

TEST(Dictionary, FillsArgumentsOnlyWhileTheTextHoldsAPercentSign) {
    Dictionary dictionary;
    // With the arguments a and b, %2$s takes b and %1$s takes a, so a translation may change the
    // word order. Plain has no percent sign, and its two arguments are dropped.
    dictionary.parseXml(QStringLiteral("en"), document(QStringLiteral(
        "<string name=\"AlreadyRunningBody\">%s is already running</string>"
        "<string name=\"Plain\">No arguments here</string>"
        "<string name=\"Two\">%2$s before %1$s</string>")));
    dictionary.setLanguage(QStringLiteral("en"));
    EXPECT_EQ(dictionary.lookup(QStringLiteral("AlreadyRunningBody"), {QStringLiteral("Vantrel")}),
              QStringLiteral("Vantrel is already running"));
    EXPECT_EQ(dictionary.lookup(QStringLiteral("Plain"), {QStringLiteral("x"), QStringLiteral("y")}),
              QStringLiteral("No arguments here"));
    EXPECT_EQ(dictionary.lookup(QStringLiteral("Two"), {QStringLiteral("a"), QStringLiteral("b")}),
              QStringLiteral("b before a"));
    // A key without an entry comes back itself, its markers filled all the same.
    EXPECT_EQ(dictionary.lookup(QStringLiteral("Missing")), QStringLiteral("Missing"));
    EXPECT_EQ(dictionary.lookup(QStringLiteral("Missing %1"), {QStringLiteral("a")}), QStringLiteral("Missing a"));
}

TEST(Dictionary, RootChildrenAreEntriesAndTheLastDuplicateWins) {
    Dictionary dictionary;
    // The comment is skipped, and item counts as an entry just as string does. The string inside
    // group is not a direct child of the root, so looking up "nested" returns the key.
    dictionary.parseXml(QStringLiteral("en"), document(QStringLiteral(
        "<!-- a comment between entries -->"
        "<string name=\"a\">first</string>"
        "<item name=\"b\">any element</item>"
        "<group><string name=\"nested\">deep</string></group>"
        "<string name=\"a\">second</string>")));
    dictionary.setLanguage(QStringLiteral("en"));
    EXPECT_EQ(dictionary.lookup(QStringLiteral("a")), QStringLiteral("second"));
    EXPECT_EQ(dictionary.lookup(QStringLiteral("b")), QStringLiteral("any element"));
    EXPECT_EQ(dictionary.lookup(QStringLiteral("nested")), QStringLiteral("nested"));
}

TEST(Dictionary, AReloadedLanguageStartsAgainFromEnglish) {
    Dictionary dictionary;
    dictionary.parseXml(QStringLiteral("en"), document(QStringLiteral(
        "<string name=\"a\">A</string><string name=\"b\">B</string><string name=\"c\">C</string>")));
    dictionary.parseXml(QStringLiteral("de"), document(QStringLiteral(
        "<string name=\"a\">DA</string><string name=\"b\">DB</string>")));
    // The second German load discards DB: the table starts again from English and takes DA2 on
    // top, so b reads B.
    dictionary.parseXml(QStringLiteral("de"), document(QStringLiteral("<string name=\"a\">DA2</string>")));
    dictionary.setLanguage(QStringLiteral("de_DE"));
    EXPECT_EQ(dictionary.lookup(QStringLiteral("a")), QStringLiteral("DA2"));
    EXPECT_EQ(dictionary.lookup(QStringLiteral("b")), QStringLiteral("B"));
    EXPECT_EQ(dictionary.lookup(QStringLiteral("c")), QStringLiteral("C"));
}

// English adds to what earlier loads held; clear() starts again from nothing.
TEST(Dictionary, EnglishAddsUpUntilCleared) {
    Dictionary dictionary;
    dictionary.parseXml(QStringLiteral("en"), document(QStringLiteral("<string name=\"a\">A</string>")));
    dictionary.parseXml(QStringLiteral("en"), document(QStringLiteral("<string name=\"b\">B</string>")));
    // The German load must not write through to English, where a stays A.
    dictionary.parseXml(QStringLiteral("de"), document(QStringLiteral("<string name=\"a\">DA</string>")));
    dictionary.setLanguage(QStringLiteral("en"));
    EXPECT_EQ(dictionary.lookup(QStringLiteral("a")), QStringLiteral("A"));
    EXPECT_EQ(dictionary.lookup(QStringLiteral("b")), QStringLiteral("B"));

    // The chosen language goes along with the tables, so setLanguage is called again after the
    // next load.
    dictionary.clear();
    EXPECT_EQ(dictionary.languageCodes(), QStringList{});
    EXPECT_EQ(dictionary.language(), QString());
    EXPECT_EQ(dictionary.lookup(QStringLiteral("a")), QStringLiteral("a")) << "the key itself";
    dictionary.parseXml(QStringLiteral("en"), document(QStringLiteral("<string name=\"c\">C</string>")));
    dictionary.setLanguage(QStringLiteral("en"));
    EXPECT_EQ(dictionary.lookup(QStringLiteral("a")), QStringLiteral("a"));
    EXPECT_EQ(dictionary.lookup(QStringLiteral("c")), QStringLiteral("C"));
}

TEST(Dictionary, MalformedFileIsLoggedAndTheOthersStillLoad) {
    QTemporaryDir folder;
    writeFile(folder, QStringLiteral("strings_en.xml"), document(QStringLiteral("<string name=\"a\">A</string>")).toUtf8());
    writeFile(folder, QStringLiteral("strings_de.xml"), "<resources><string name=\"a\">broken</resources>");
    writeFile(folder, QStringLiteral("strings_ru.xml"), document(QStringLiteral("<string name=\"a\">RA</string>")).toUtf8());
    writeFile(folder, QStringLiteral("notes.txt"), "not a localisation file");

    // The capture has to exist before load runs, since that is where the parse error is logged.
    ui_testing::LogCapture log;
    Dictionary dictionary;
    dictionary.load(folder.path());

    std::size_t parseErrors = 0;
    for (const auto& [severity, text] : log.lines()) {
        // rfind with position 0 can match at the very start alone, which makes this a prefix test.
        if (text.rfind("Error parsing localization XML: ", 0) == 0) {
            EXPECT_EQ(severity, 4);
            ++parseErrors;
        }
    }
    // The one error belongs to the broken German file. notes.txt is not XML either, so a second
    // error would mean that load had tried to parse it.
    EXPECT_EQ(parseErrors, 1u);
    // A file that fails to parse leaves no table behind, not even a copy of English: de is missing
    // here.
    EXPECT_EQ(dictionary.languageCodes(), (QStringList{QStringLiteral("en"), QStringLiteral("ru")}));
    dictionary.setLanguage(QStringLiteral("ru_RU"));
    EXPECT_EQ(dictionary.lookup(QStringLiteral("a")), QStringLiteral("RA"));
}

TEST(Dictionary, FilesThatCannotBeOpenedAreSkipped) {
    // No English file: the entry put in front of the listing fails to open and is skipped.
    QTemporaryDir folder;
    writeFile(folder, QStringLiteral("strings_de.xml"), document(QStringLiteral("<string name=\"a\">DA</string>")).toUtf8());

    ui_testing::LogCapture log;
    Dictionary dictionary;
    dictionary.load(folder.path());
    // A file that cannot be opened is passed over silently, unlike one that fails to parse.
    EXPECT_TRUE(log.lines().empty());
    // The lookup of English created its empty table; German holds its own entry.
    EXPECT_EQ(dictionary.languageCodes(), (QStringList{QStringLiteral("de"), QStringLiteral("en")}));
    dictionary.setLanguage(QStringLiteral("de_AT"));
    EXPECT_EQ(dictionary.lookup(QStringLiteral("a")), QStringLiteral("DA"));
}

TEST(Dictionary, WithoutLanguagesKeysComeBackAndNoSignalIsSent) {
    ui_testing::LogCapture log;
    Dictionary dictionary;
    QSignalSpy changed(&dictionary, &Dictionary::languageChanged);
    dictionary.setLanguage(QStringLiteral("de_DE"));
    // With no table to choose from, setLanguage logs at severity 4, the level parse errors carry,
    // and keeps quiet towards listeners.
    EXPECT_EQ(log.count(4, "Empty dictionary"), 1u);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(dictionary.lookup(QStringLiteral("Loading")), QStringLiteral("Loading"));
}

TEST(Dictionary, CompiledInFilesLoadAndASynchronisedFileRebuildsItsLanguage) {
    Dictionary dictionary;
    QSignalSpy changed(&dictionary, &Dictionary::languageChanged);
    dictionary.load(QStringLiteral(":/localization"));
    // One signal for the whole folder, not one for each of the eight languages.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(dictionary.languageCodes(),
              (QStringList{"de", "en", "es-AR", "ja", "pt-BR", "ru", "zh", "zh-TW"}));
    dictionary.setLanguage(QStringLiteral("de_DE"));
    const QString compiledLoading = dictionary.lookup(QStringLiteral("Loading"));
    // Makes sure that German really translates "Loading"; a failed lookup would return the key.
    EXPECT_NE(compiledLoading, QStringLiteral("Loading"));

    // A synchronised German file that lacks "Loading": the key falls back to English.
    QTemporaryDir folder;
    writeFile(folder, QStringLiteral("strings_de.xml"),
              document(QStringLiteral("<string name=\"Battery\">Akku (neu)</string>")).toUtf8());
    // This folder holds German alone. English stays from the first load and is the base on which
    // German is rebuilt.
    dictionary.load(folder.path());
    dictionary.setLanguage(QStringLiteral("de_DE"));
    EXPECT_EQ(dictionary.lookup(QStringLiteral("Battery")), QStringLiteral("Akku (neu)"));
    // The expected English text is read from the dictionary, so the test does not depend on the
    // compiled-in wording.
    dictionary.setLanguage(QStringLiteral("en"));
    const QString englishLoading = dictionary.lookup(QStringLiteral("Loading"));
    dictionary.setLanguage(QStringLiteral("de_DE"));
    EXPECT_EQ(dictionary.lookup(QStringLiteral("Loading")), englishLoading);
    // If both texts were the same, the check above would pass even with the old German table still
    // in place.
    EXPECT_NE(englishLoading, compiledLoading);
}

} // namespace
