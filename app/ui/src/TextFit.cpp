/*
 * Lowers a font size one pixel at a time until the text measures inside a rectangle, then breaks
 * or elides it at the size reached. The trials use a local copy of the label's font, so the label
 * gets only the final size, through its style sheet, and the final string.
 */
#include "TextFit.h"

#include <QFontMetrics>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

#include "FormParts.h"

namespace text_fit {

namespace {

bool fits(const QString& text, Lines lines, const QFont& font, const QRect& room) {
    const int flags = lines == Lines::Wrapped ? Qt::TextWordWrap : 0;
    // The huge height leaves only the width as a limit. Word wrap does not split words, so one
    // word wider than the room makes `needed` too wide and forces a smaller size.
    const QRect needed = QFontMetrics(font).boundingRect(QRect(0, 0, room.width(), 1 << 20), flags, text);
    return needed.width() <= room.width() && needed.height() <= room.height();
}

// The text broken into lines of the room's width, as many as fit its height and at least one; when
// the text goes on past them, the last is elided.
QString brokenLines(const QString& text, const QFont& font, const QRect& room) {
    QTextLayout layout(text, font);
    QTextOption option;
    // At the smallest size a word can still be wider than the room; it is then broken inside.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    QList<int> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room.width());
        starts << line.textStart();
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    const QFontMetrics metrics(font);
    // The last line needs no leading below it. With height 52, leading 2 and line spacing 18, 54 /
    // 18 gives 3 lines, where 52 / 18 would give 2.
    const int roomLines = std::max(1, (room.height() + metrics.leading()) / metrics.lineSpacing());
    if (lines.size() > roomLines) {
        lines = lines.mid(0, roomLines);
        // Elides everything from the start of the last kept line, not that line alone, so the
        // ellipsis appears; simplified() turns line breaks into spaces.
        lines.last() =
            metrics.elidedText(text.mid(starts.at(roomLines - 1)).simplified(), Qt::ElideRight, room.width());
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QRect textRoom(const QLabel* label) {
    const int margin = label->margin();
    return label->contentsRect().adjusted(margin, margin, -margin, -margin);
}

void fitText(QLabel* label, const QString& text, PixelSizes sizes, Lines lines) {
    label->ensurePolished();
    fitText(label, text, sizes, lines, textRoom(label));
}

void fitText(QLabel* label, const QString& text, PixelSizes sizes, Lines lines, const QRect& room) {
    label->ensurePolished();
    QFont font = label->font();
    int size = sizes.largest;
    QString shown = text;
    if (!text.isEmpty() && label->isVisible() && room.width() > 0 && room.height() > 0) {
        // The smallest size is never measured here: for 20 down to 12 the loop tries 20 to 13 and
        // ends at 12.
        for (; size > sizes.smallest; --size) {
            font.setPixelSize(size);
            if (fits(text, lines, font, room)) {
                break;
            }
        }
        font.setPixelSize(size);
        if (lines == Lines::Wrapped) {
            shown = brokenLines(text, font, room);
        } else if (!fits(text, lines, font, room)) {
            shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, room.width());
        }
    }
    form_parts::setSheet(label, QStringLiteral("QLabel#%1 { font-size: %2px; }").arg(label->objectName()).arg(size));
    label->setText(shown);
}

} // namespace text_fit
