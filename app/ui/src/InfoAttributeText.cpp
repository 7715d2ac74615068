#include "ui/InfoAttributeText.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <cmath>

#include "ui/Dictionary.h"

namespace QtUI {

namespace {

const QString kUnknown = QStringLiteral("Unknown");

enum class Unit { None, Bytes, MegaHertz, Inches, Dpi, Fraction, MilliampHours, Flag, Count };

// The record fields that the information page describes, by the name the item gives them.
Unit unitOf(const QString& name) {
    static const QHash<QString, Unit> units = {
        {QStringLiteral("size"), Unit::Bytes},          {QStringLiteral("memory"), Unit::Bytes},
        {QStringLiteral("frequency"), Unit::MegaHertz}, {QStringLiteral("diagonal"), Unit::Inches},
        {QStringLiteral("xDpi"), Unit::Dpi},            {QStringLiteral("yDpi"), Unit::Dpi},
        {QStringLiteral("level"), Unit::Fraction},      {QStringLiteral("mah"), Unit::MilliampHours},
        {QStringLiteral("isRemovable"), Unit::Flag},    {QStringLiteral("isCharging"), Unit::Flag},
        {QStringLiteral("isConnected"), Unit::Flag},    {QStringLiteral("enabled"), Unit::Flag},
        {QStringLiteral("cores"), Unit::Count},         {QStringLiteral("threads"), Unit::Count},
        {QStringLiteral("widthPixels"), Unit::Count},   {QStringLiteral("heightPixels"), Unit::Count},
        {QStringLiteral("gpuCount"), Unit::Count},
    };
    return units.value(name, Unit::None);
}

// Device texts that are empty only when the collector could not read them.
bool isDeviceText(const QString& name) {
    static const QSet<QString> texts = {
        QStringLiteral("name"),   QStringLiteral("manufacturer"), QStringLiteral("driver"),
        QStringLiteral("vendor"), QStringLiteral("ids"),          QStringLiteral("details"),
        QStringLiteral("arch"),   QStringLiteral("build"),        QStringLiteral("technology"),
    };
    return texts.contains(name);
}

// The device properties' names of the fields whose record name differs (the same renaming the
// service applies to the keys it sends).
QString dictionaryKey(const QString& name) {
    static const QHash<QString, QString> keys = {
        {QStringLiteral("widthPixels"), QStringLiteral("res/x")},
        {QStringLiteral("heightPixels"), QStringLiteral("res/y")},
        {QStringLiteral("xDpi"), QStringLiteral("dpi/x")},
        {QStringLiteral("yDpi"), QStringLiteral("dpi/y")},
        {QStringLiteral("isRemovable"), QStringLiteral("is/removable")},
        {QStringLiteral("isCharging"), QStringLiteral("is/charging")},
        {QStringLiteral("isConnected"), QStringLiteral("is/connected")},
        {QStringLiteral("CL_DRIVER_VERSION"), QStringLiteral("driver_version")},
    };
    return keys.value(name, name);
}

// "23.5 GiB", "512 B": at most one decimal, none when it is 0.
QString byteText(double bytes) {
    static const char* const units[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    int unit = 0;
    while (bytes >= 1024.0 && unit < 6) {
        bytes /= 1024.0;
        ++unit;
    }
    const double tenths = std::floor(bytes * 10.0) / 10.0;
    const QString number = tenths == std::floor(tenths) ? QString::number(static_cast<qint64>(tenths))
                                                        : QString::number(tenths, 'f', 1);
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString numberText(double value, int decimals) {
    return value == std::floor(value) ? QString::number(static_cast<qint64>(value)) : QString::number(value, 'f', decimals);
}

} // namespace

QString attributeTitle(const QString& name) {
    return Dictionary::translate(dictionaryKey(name));
}

QString attributeValueText(const QString& name, const QVariant& value) {
    const Unit unit = unitOf(name);
    if (unit == Unit::None) {
        const QString text = value.toString();
        return text.isEmpty() && isDeviceText(name) ? Dictionary::translate(kUnknown) : text;
    }
    bool isNumber = false;
    const double number = value.toDouble(&isNumber);
    if (!isNumber) {
        return value.toString();
    }
    if (unit == Unit::Flag) {
        return Dictionary::translate(number != 0 ? QStringLiteral("Yes") : QStringLiteral("No"));
    }
    // The records' mark of a number that could not be determined.
    if (number < 0) {
        return Dictionary::translate(kUnknown);
    }
    switch (unit) {
    case Unit::Bytes: return byteText(number);
    case Unit::MegaHertz: return numberText(number, 0) + QStringLiteral(" MHz");
    case Unit::Inches: return QString::number(number, 'f', 1) + QStringLiteral(" in");
    case Unit::Dpi: return QString::number(number, 'f', 0) + QStringLiteral(" dpi");
    case Unit::Fraction: return numberText(number * 100.0, 1) + QLatin1Char('%');
    case Unit::MilliampHours: return QString::number(number, 'f', 0) + QStringLiteral(" mAh");
    default: return numberText(number, 2);
    }
}

QString itemText(const QString& text) {
    if (text == QLatin1String("N/A")) {
        return Dictionary::translate(kUnknown);
    }
    const QString whole = Dictionary::translate(text);
    if (whole != text) {
        return whole;
    }
    // "Label: value, Label: value" as the records write their counts: each label that the
    // dictionary knows is translated, the values and every other part stay as they are.
    const QString separator = QStringLiteral(": ");
    QStringList parts = text.split(QStringLiteral(", "));
    for (QString& part : parts) {
        const int colon = part.indexOf(separator);
        if (colon > 0) {
            part = Dictionary::translate(part.left(colon)) + part.mid(colon);
        }
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace QtUI
