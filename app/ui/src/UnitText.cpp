#include "UnitText.h"

#include <QRegularExpression>

#include "ui/Dictionary.h"

namespace unit_text {

QString translatedUnits(const QString& text, const QStringList& units) {
    QString shown = text;
    for (const QString& unit : units) {
        const QString translated = QtUI::Dictionary::translate(unit);
        if (unit.isEmpty() || translated == unit) {
            continue;
        }
        // After a figure and a space, before the end of the text or line, a vsync mark or a bracket.
        const QRegularExpression figureUnit(QStringLiteral("(?<=\\d )%1(?=$|[*)\\n])").arg(QRegularExpression::escape(unit)));
        shown.replace(figureUnit, translated);
    }
    return shown;
}

} // namespace unit_text
