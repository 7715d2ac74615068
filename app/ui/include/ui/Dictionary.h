#pragma once
// The user interface's translated texts: one table from key to text per language, read from
// "strings_<language>.xml" files, with English under every other language.
//
// Threads: user-interface thread only. The one instance lives until the process ends.

#include <QObject>
#include <QString>
#include <QStringList>

#include <map>

namespace QtUI {

class Dictionary : public QObject {
    Q_OBJECT

public:
    using Table = std::map<QString, QString>;

    // Separate objects serve tests; the application uses the instance.
    explicit Dictionary(QObject* parent = nullptr) : QObject(parent) {}

    static Dictionary& instance();

    // Reads the folder's "strings*.xml" files (English first), then selects the system language.
    // English entries add to those of earlier loads; the other languages are rebuilt.
    void load(const QString& folder);
    // Forgets every language and the current one, as before the first load.
    void clear();
    // Rebuilds one language's table from a copy of the English table and the document's entries.
    void parseXml(const QString& language, const QString& xml);
    // Chooses the language for a locale name such as "de_DE" and emits languageChanged; with no
    // language loaded it only logs "Empty dictionary".
    void setLanguage(const QString& localeName);

    // The key's text in the current language (the key itself without an entry), its "%1", "%2"
    // ... markers filled in turn while the text holds a "%".
    static QString translate(const QString& key, const QStringList& arguments = {});
    // The same on this object.
    QString lookup(const QString& key, const QStringList& arguments = {}) const;

    const QString& language() const { return currentLanguage; }
    QStringList languageCodes() const;

signals:
    void languageChanged();

private:
    std::map<QString, Table> languages;
    Table* currentTable = nullptr;
    QString currentLanguage;
};

} // namespace QtUI
