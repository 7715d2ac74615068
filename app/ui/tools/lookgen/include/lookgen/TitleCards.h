#pragma once
// Installation images for the tests: title cards with the API badge, the test's name and its
// on-screen or off-screen mark, until rendered frames replace them.

#include <QMap>
#include <QString>
#include <QStringList>

namespace lookgen {

struct CardTest {
    QString id;        // test id or result title
    QString name;      // the English name shown on the card
    QString api;       // type of the first minimum API ("GL", "VULKAN", ...)
    bool isOffscreen = false;
    bool isResultTitle = false;  // gets the list icon only
};

// Every test id ("<test><variant>") and every result title that differs from its test id, from
// the test-list files; names from the English dictionary file, the id where it has none.
QList<CardTest> cardTests(const QStringList& testListFiles, const QString& englishDictionary);

// "<id>.png" (62 x 62), and for test ids "<id>_full.png" (360 x 211); for on-screen test ids,
// which are the test names, "<id>_loading.png" (1920 x 1080) without a screen mark, as the
// loading screen shows it for both screen modes. Needs a QGuiApplication for the fonts. False on
// the first file not written.
bool writeTitleCards(const QList<CardTest>& tests, const QString& folder);

} // namespace lookgen
