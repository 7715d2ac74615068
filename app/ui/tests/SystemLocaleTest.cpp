// Run with LANG=de_DE.UTF-8: the dictionary follows the system locale, with English for the keys
// that the German file lacks.

#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <iostream>

#include <ui/Dictionary.h>

namespace {

TEST(SystemLocale, GermanSystemShowsGermanWithEnglishFallback) {
    ASSERT_EQ(QLocale::system().name(), QStringLiteral("de_DE")) << "run with LANG=de_DE.UTF-8";
    QtUI::Dictionary& dictionary = QtUI::Dictionary::instance();
    dictionary.load(QStringLiteral(":/localization"));
    EXPECT_EQ(dictionary.language(), QStringLiteral("de"));

    // A synchronised German file with a single entry: every other key shows its English text.
    QTemporaryDir folder;
    QFile german(folder.filePath(QStringLiteral("strings_de.xml")));
    ASSERT_TRUE(german.open(QIODevice::WriteOnly));
    german.write("<resources><string name=\"Loading\">Wird geladen…</string></resources>");
    german.close();
    dictionary.load(folder.path());
    ASSERT_EQ(dictionary.language(), QStringLiteral("de"));

    const QString loading = QtUI::Dictionary::translate(QStringLiteral("Loading"));
    const QString connecting = QtUI::Dictionary::translate(QStringLiteral("ConnectingToServer"));
    std::cout << "Loading: " << loading.toStdString() << "\nConnectingToServer: " << connecting.toStdString() << "\n";
    EXPECT_EQ(loading, QStringLiteral("Wird geladen…"));
    EXPECT_EQ(connecting, QStringLiteral("Connecting to the server…"));
}

} // namespace
