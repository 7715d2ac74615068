#include "ui/InfoAttributeText.h"

#include <QHash>
#include <QRegularExpression>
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

// Graphics makers by their PCI vendor id, and the vendor ids of the Khronos registry (above 0xffff)
// for devices without a PCI id.
QString vendorName(quint32 id) {
    static const QHash<quint32, QString> names = {
        {0x1002, QStringLiteral("AMD")},       {0x1010, QStringLiteral("Imagination")},
        {0x106b, QStringLiteral("Apple")},     {0x10de, QStringLiteral("NVIDIA")},
        {0x13b5, QStringLiteral("ARM")},       {0x1414, QStringLiteral("Microsoft")},
        {0x14e4, QStringLiteral("Broadcom")},  {0x1ae0, QStringLiteral("Google")},
        {0x5143, QStringLiteral("Qualcomm")},  {0x8086, QStringLiteral("Intel")},
        {0x10001, QStringLiteral("Vivante")},  {0x10002, QStringLiteral("VeriSilicon")},
        {0x10003, QStringLiteral("Kazan")},    {0x10004, QStringLiteral("Codeplay")},
        {0x10005, QStringLiteral("Mesa")},     {0x10006, QStringLiteral("PoCL")},
        {0x10007, QStringLiteral("Mobileye")},
    };
    return names.value(id);
}

QString hexText(quint32 id) {
    return QStringLiteral("0x") + QString::number(id, 16);
}

// "Mesa (0x10005)"; an id without a known name stays in hexadecimal.
QString vendorText(quint32 id) {
    const QString name = vendorName(id);
    return name.isEmpty() ? hexText(id) : QStringLiteral("%1 (%2)").arg(name, hexText(id));
}

// A driver version packed into 32 bits, by the maker's own packing where it has one
// (10.8.8.6 bits), else as an interface version (10.10.12 bits).
QString packedVersionText(quint32 version, quint32 vendorId) {
    if (vendorId == 0x10de) {
        return QStringLiteral("%1.%2.%3").arg(version >> 22).arg((version >> 14) & 0xff).arg((version >> 6) & 0xff);
    }
    return QStringLiteral("%1.%2.%3").arg(version >> 22).arg((version >> 12) & 0x3ff).arg(version & 0xfff);
}

// The vendor of a text such as "0x10005" or "4318"; 0 when it is no number.
quint32 vendorIdOf(const QString& text) {
    bool isNumber = false;
    const quint32 id = text.startsWith(QLatin1String("0x")) ? text.mid(2).toUInt(&isNumber, 16) : text.toUInt(&isNumber);
    return isNumber ? id : 0;
}

QString numberText(double value, int decimals) {
    return value == std::floor(value) ? QString::number(static_cast<qint64>(value)) : QString::number(value, 'f', decimals);
}

} // namespace

QString attributeTitle(const QString& name) {
    return Dictionary::translate(dictionaryKey(name));
}

QString attributeValueText(const QString& name, const QVariant& value, quint32 vendorId) {
    if (name == QLatin1String("vendorID") || (name == QLatin1String("vendor") && vendorIdOf(value.toString()) != 0)) {
        const quint32 id = name == QLatin1String("vendor") ? vendorIdOf(value.toString()) : value.toUInt();
        return vendorText(id);
    }
    if (name == QLatin1String("driverVersion") && vendorId != 0 && value.canConvert<quint32>()) {
        return packedVersionText(value.toUInt(), vendorId);
    }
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
    // "1 x 23 GiB Unknown Unknown": the fields the collector could not read are left out.
    static const QRegularExpression unknownParts(QStringLiteral("(\\s+Unknown)+$"));
    if (text.contains(unknownParts) && !text.startsWith(kUnknown)) {
        return itemText(QString(text).remove(unknownParts));
    }
    for (const QString& prefix : {QStringLiteral("OS Build")}) {
        if (text.startsWith(prefix + QLatin1Char(' '))) {
            return Dictionary::translate(prefix) + text.mid(prefix.size());
        }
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
