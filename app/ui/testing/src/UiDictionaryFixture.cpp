/*
 * Feeds the dictionary through its normal loading path: the entries are written as a resources XML
 * file into a temporary folder, and the dictionary loads that folder. The dictionary is a
 * process-wide singleton, so each call affects every later user in the test program. shellEnglish
 * supplies a ready set of entries for loadEnglish.
 */
#include "ui/testing/UiDictionaryFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <ui/Dictionary.h>

namespace ui_testing {

void loadEnglish(const std::map<QString, QString>& entries) {
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<resources>\n");
    for (const auto& [key, text] : entries) {
        // Escaping keeps characters such as & and < from breaking the XML. The two-value arg fills
        // both places in one pass, so a %1 inside a key or text, as in "Synchronizing files
        // %1$s%%", is not taken for a place to fill.
        xml += QStringLiteral("  <string name=\"%1\">%2</string>\n").arg(key.toHtmlEscaped(), text.toHtmlEscaped());
    }
    xml += QStringLiteral("</resources>\n");
    // The folder and its file are deleted when this function returns, so nothing can be read from
    // them later.
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("strings_en.xml")));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(xml.toUtf8());
        // Closing writes out the buffered text before the dictionary reads the file.
        file.close();
    }
    QtUI::Dictionary& dictionary = QtUI::Dictionary::instance();
    dictionary.clear();
    dictionary.load(folder.path());
    dictionary.setLanguage(QStringLiteral("en"));
}

const std::map<QString, QString>& shellEnglish() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Placeholders such as %s and the doubled %% are kept as a localisation file has them.
    static const std::map<QString, QString> entries = {
        {QStringLiteral("Loading"), QStringLiteral("Loading...")},
        {QStringLiteral("ConnectingToServer"), QStringLiteral("Connecting to server")},
        {QStringLiteral("SyncronizingLoadingString"), QStringLiteral("Synchronizing files %1$s%% (%2$s / %3$s MB)")},
        {QStringLiteral("SyncronizingLoadingStringKB"), QStringLiteral("Synchronizing files %1$s%% (%2$s / %3$s kB)")},
        {QStringLiteral("SyncQuestionStatus"), QStringLiteral("%s of test data to download")},
        {QStringLiteral("OK"), QStringLiteral("OK")},
        {QStringLiteral("Cancel"), QStringLiteral("Cancel")},
        {QStringLiteral("Yes"), QStringLiteral("Yes")},
        {QStringLiteral("No"), QStringLiteral("No")},
        {QStringLiteral("Close"), QStringLiteral("Close")},
        {QStringLiteral("ConfirmDialogBody"), QStringLiteral("Are you sure?")},
        {QStringLiteral("SyncLotDialogTitle"), QStringLiteral("Data synchronization")},
        {QStringLiteral("SyncLotDialogBody"),
         QStringLiteral("The benchmark will now synchronize the application data with the server. This requires "
                        "downloading %s. Do you allow this?")},
        {QStringLiteral("DamagedResults"), QStringLiteral("Results file damaged")},
        {QStringLiteral("DamagedResultsBody"),
         QStringLiteral("The results file could not be read and was moved to %s. A new, empty results file is used "
                        "from now on.")},
        {QStringLiteral("BatteryConnectedTitle"), QStringLiteral("Unplug charger")},
        {QStringLiteral("BatteryConnectedBody"),
         QStringLiteral("This test cannot be started with the battery charger plugged in.")},
        {QStringLiteral("TabHome"), QStringLiteral("Home")},
        {QStringLiteral("TabResults"), QStringLiteral("Results")},
        {QStringLiteral("TabCompare"), QStringLiteral("Compare")},
        {QStringLiteral("TabInfo"), QStringLiteral("Info")},
        {QStringLiteral("TabSettings"), QStringLiteral("Settings")},
    };
    return entries;
}

} // namespace ui_testing
