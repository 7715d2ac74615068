/*
 * Draws PNG cards for benchmark tests, each coloured by graphics API. cardTests reads the test
 * lists, looks each id up in the dictionary that readNames loads, and returns CardTest records;
 * writeTitleCards takes those records and calls card once per picture. Files that can't be read
 * only leave out names or tests, while a failed save stops the writing and returns false. Text is
 * measured and painted with Qt fonts, so a QGuiApplication must exist before writeTitleCards runs.
 */
#include "lookgen/TitleCards.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QSet>
#include <QXmlStreamReader>

namespace lookgen {

namespace {

// Maps each string element's name attribute to its text, the last one winning when a name repeats.
// A file that can't be opened gives an empty map, which makes cardTests show ids instead of names.
QMap<QString, QString> readNames(const QString& path) {
    QMap<QString, QString> names;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return names;
    }
    QXmlStreamReader xml(&file);
    // readNextStartElement also returns false at every closing tag, so atEnd decides when to stop.
    // A parse error sets atEnd too, and the names read before it are kept.
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (xml.isStartElement() && xml.name() == QLatin1String("string")) {
            const QString key = xml.attributes().value(QStringLiteral("name")).toString();
            names.insert(key, xml.readElementText());
        }
    }
    return names;
}

struct Badge { const char* api; const char* text; QColor color; };
const Badge kBadges[] = {
    {"GL", "OpenGL", QColor(0x43, 0x89, 0xb9)}, {"ES", "OpenGL ES", QColor(0x43, 0x89, 0xb9)},
    {"VULKAN", "Vulkan", QColor(0x83, 0xb5, 0x53)}, {"DX", "Direct3D 11", QColor(0x2a, 0x56, 0x74)},
    {"DX12", "Direct3D 12", QColor(0x34, 0x2f, 0x27)}, {"METAL", "Metal", QColor(0x54, 0xab, 0xe7)},
};

// An unknown or empty api gets the first entry of kBadges, so that entry must stay the wanted
// default.
const Badge& badgeFor(const QString& api) {
    for (const Badge& badge : kBadges) {
        if (api == QLatin1String(badge.api)) {
            return badge;
        }
    }
    return kBadges[0];
}

// The largest pixel size up to the given one at which the text, wrapped, fits the rectangle.
int fittedPixelSize(QFont font, const QRectF& rect, int flags, const QString& text, int largest) {
    // Size 6 is the floor and is returned unmeasured, so a very long name can still overflow the
    // rectangle. The font is a copy, and the caller has to set the returned size itself.
    int pixelSize = qMax(6, largest);
    for (; pixelSize > 6; --pixelSize) {
        font.setPixelSize(pixelSize);
        const QRectF needed = QFontMetricsF(font).boundingRect(rect, flags, text);
        if (needed.height() <= rect.height() && needed.width() <= rect.width()) {
            break;
        }
    }
    return pixelSize;
}

// A card of the given size: the API colour, a darker band below with the name, the API badge
// and the screen mark.
QImage card(const CardTest& test, QSize size, bool withName) {
    const Badge& badge = badgeFor(test.api);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(badge.color);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // All positions are in tenths of the height, so one layout serves every size: at 1080 pixels a
    // unit is 108 and the band starts at 756.
    const qreal unit = size.height() / 10.0;
    p.fillRect(QRectF(0, size.height() - 3 * unit, size.width(), 3 * unit), QColor(0x34, 0x2f, 0x27, 200));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(qMax(6, int(unit * (withName ? 1.1 : 2.0))));
    p.setFont(font);
    p.setPen(Qt::white);
    // The icon keeps only the first letters of this text: Direct3D 11 gives "Dir", Vulkan gives
    // "Vu", and both OpenGL entries give "Op".
    const QString api = QString::fromLatin1(badge.text);
    if (withName) {
        p.drawText(QRectF(unit, unit * 0.6, size.width() - 2 * unit, 2 * unit), Qt::AlignLeft | Qt::AlignVCenter, api);
        p.drawText(QRectF(unit, unit * 0.6, size.width() - 2 * unit, 2 * unit), Qt::AlignRight | Qt::AlignVCenter,
                   test.isOffscreen ? QStringLiteral("OFFSCREEN") : QStringLiteral("ONSCREEN"));
        // The name sits in the band's lower part, which the loading screen's panel leaves visible,
        // as large as its wrapped lines fit there.
        const QRectF nameRect(unit, 7.6 * unit, size.width() - 2 * unit, 2.1 * unit);
        const int flags = Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap;
        font.setPixelSize(fittedPixelSize(font, nameRect, flags, test.name, int(unit * 1.4)));
        // The painter holds its own copy of the font, so the new size counts only after this
        // second setFont.
        p.setFont(font);
        p.drawText(nameRect, flags, test.name);
    } else {
        // The list icon: the API's initial letters large in the band.
        p.drawText(QRectF(0, size.height() - 3 * unit, size.width(), 3 * unit), Qt::AlignCenter,
                   api.left(api.startsWith(QLatin1String("Direct3D")) ? 3 : 2));
    }
    // The mark spans 3.2 to 5.7 units from the top, clear of the band that begins at 7.
    if (test.isOffscreen) {
        p.setPen(QPen(Qt::white, qMax(1.0, unit / 4)));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(size.width() / 2.0 - 1.5 * unit, 3.2 * unit, 3 * unit, 2.5 * unit));
    }
    return image;
}

} // namespace

QList<CardTest> cardTests(const QStringList& testListFiles, const QString& englishDictionary) {
    const QMap<QString, QString> names = readNames(englishDictionary);
    QList<CardTest> tests;
    QSet<QString> seen;
    // The first record with an id wins across all lists, which keeps one set of files per id.
    // Without a dictionary entry the id itself becomes the name.
    const auto add = [&](const QString& id, const QString& api, bool isOffscreen, bool isResultTitle) {
        if (!seen.contains(id)) {
            seen.insert(id);
            tests.append({id, names.value(id, id), api, isOffscreen, isResultTitle});
        }
    };
    for (const QString& path : testListFiles) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QJsonArray list = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("tests")).toArray();
        for (const QJsonValue& entry : list) {
            const QJsonObject test = entry.toObject();
            const QString name = test.value(QStringLiteral("test_name")).toString();
            const QString api =
                test.value(QStringLiteral("minimum_api")).toArray().first().toObject().value(QStringLiteral("type")).toString();
            // A test with no variant_postfixes yields no card. Name "a", variant "_off" and result
            // postfix "_2" yield "a_off" and then "a_off_2", both marked as offscreen.
            for (const QJsonValue& variant : test.value(QStringLiteral("variant_postfixes")).toArray()) {
                const QString id = name + variant.toString();
                const bool isOffscreen = variant.toString() == QLatin1String("_off");
                add(id, api, isOffscreen, false);
                for (const QJsonValue& result : test.value(QStringLiteral("results")).toArray()) {
                    const QString postfix = result.toObject().value(QStringLiteral("result_postfix")).toString();
                    // An empty postfix would only repeat the id of the test just added.
                    if (!postfix.isEmpty()) {
                        add(id + postfix, api, isOffscreen, true);
                    }
                }
            }
        }
    }
    return tests;
}

bool writeTitleCards(const QList<CardTest>& tests, const QString& folder) {
    const QDir root(folder);
    if (!QDir().mkpath(folder)) {
        return false;
    }
    // Every record gets the small icon, result titles included; the two large cards below are for
    // the tests themselves. Files written before a failure stay in the folder.
    for (const CardTest& test : tests) {
        if (!card(test, {62, 62}, false).save(root.filePath(test.id + QStringLiteral(".png")), "PNG")) {
            return false;
        }
    }
    for (const CardTest& test : tests) {
        if (test.isResultTitle) {
            continue;
        }
        if (!card(test, {360, 211}, true).save(root.filePath(test.id + QStringLiteral("_full.png")), "PNG") ||
            !card(test, {1920, 1080}, true).save(root.filePath(test.id + QStringLiteral("_loading.png")), "PNG")) {
            return false;
        }
    }
    return true;
}

} // namespace lookgen
