/*
 * PrintTo overloads sit in Qt's own namespace because GoogleTest finds them by argument-dependent
 * lookup; byte arrays print as hex, so unprintable bytes stay visible.
 */
#pragma once
// Readable GoogleTest output for Qt values.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* out) { *out << bytes.toHex().toStdString(); }
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '{' << list.join(QStringLiteral(", ")).toStdString() << '}';
}
QT_END_NAMESPACE
