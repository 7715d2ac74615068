/*
 * Loads translated strings from XML files and resolves keys to text in the language chosen for the
 * system locale. Each language starts as a copy of the English table and is then overlaid with its
 * own entries, so a missing translation falls back to English, and a key unknown to both is
 * returned as it is. Loading therefore has to take English first and choose the language last.
 */
#include "ui/Dictionary.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QLocale>

#include <hexrt/log.h>

namespace QtUI {

Dictionary& Dictionary::instance() {
    static Dictionary dictionary;
    return dictionary;
}

void Dictionary::load(const QString& folder) {
    QStringList files = QDir(folder).entryList({QStringLiteral("strings*.xml")}, QDir::Files, QDir::Unsorted);
    // The pattern matches the English file as well, so it is read again later in the list; that
    // repeats the same entries.
    files.prepend(QStringLiteral("strings_en.xml"));
    for (const QString& name : files) {
        QFile file(folder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            continue;
        }
        QString language = name;
        language.remove(QStringLiteral("strings_")).remove(QStringLiteral(".xml"));
        parseXml(language, QString::fromUtf8(file.readAll()));
    }
    setLanguage(QLocale::system().name());
}

void Dictionary::clear() {
    languages.clear();
    // The pointer refers into the map just emptied. Clearing the language name too makes lookup()
    // return keys without touching it.
    currentTable = nullptr;
    currentLanguage.clear();
}

void Dictionary::parseXml(const QString& language, const QString& xml) {
    QDomDocument document;
    QString error;
    if (!document.setContent(xml, false, &error)) {
        hexrt::log::Logger::log(hexrt::log::Warning, "Error parsing localization XML: %s", error.toStdString());
        return;
    }
    // Taken by value, since the table assigned below may be the English one itself.
    const Table english = languages[QStringLiteral("en")];
    Table& table = languages[language];
    table = english;
    for (QDomElement entry = document.documentElement().firstChildElement(); !entry.isNull();
         entry = entry.nextSiblingElement()) {
        QString text = entry.text();
        // Turns printf-style markers into those of QString::arg(): "%s" becomes "%1", and "%2$s"
        // becomes "%2".
        text.replace(QStringLiteral("%s"), QStringLiteral("%1")).remove(QStringLiteral("$s"));
        table[entry.attribute(QStringLiteral("name"))] = text;
    }
}

void Dictionary::setLanguage(const QString& localeName) {
    if (languages.empty()) {
        hexrt::log::Logger::log(hexrt::log::Warning, "Empty dictionary");
        return;
    }
    // English is set first and stays in force if no code matches. A locale "de_AT" is tried as
    // "de-AT" and by its part "de", so a table named "de" is found.
    currentLanguage = QStringLiteral("en");
    currentTable = &languages[currentLanguage];
    QString wanted = localeName;
    wanted.replace(QLatin1Char('_'), QLatin1Char('-'));
    const QString languagePart = wanted.section(QLatin1Char('-'), 0, 0);
    for (auto& [code, table] : languages) {
        if (code == wanted || code.contains(languagePart)) {
            currentLanguage = code;
            currentTable = &table;
            break;
        }
    }
    emit languageChanged();
}

QString Dictionary::translate(const QString& key, const QStringList& arguments) {
    return instance().lookup(key, arguments);
}

QString Dictionary::lookup(const QString& key, const QStringList& arguments) const {
    QString text = key;
    if (!currentLanguage.isEmpty()) {
        const auto entry = currentTable->find(key);
        if (entry != currentTable->end()) {
            text = entry->second;
        }
    }
    for (const QString& argument : arguments) {
        // Arguments fill the lowest marker first: "%1 of %2" with 3 and 7 gives "3 of 7". Surplus
        // arguments are dropped here, as arg() would warn about a text without a marker.
        if (!text.contains(QLatin1Char('%'))) {
            break;
        }
        text = text.arg(argument);
    }
    return text;
}

QStringList Dictionary::languageCodes() const {
    QStringList codes;
    for (const auto& entry : languages) {
        codes << entry.first;
    }
    return codes;
}

} // namespace QtUI
