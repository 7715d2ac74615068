/*
 * Paints a push button from pictures named in its style sheet. Each paint first calls refreshLook,
 * which searches the sheet text for picture urls and the caption colour and keeps the results
 * until the text changes. The mouse events set the hover and pressed flags that choose the
 * picture. The caption is drawn on top, and for a button that fits in a circle it is first split
 * and shrunk by caption().
 */
#include "ui/PushButton.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

const QString kPictureMarker = QStringLiteral("border-image: url(");

// The text after the first `marker` at or after `from`, up to the next `end`; empty when absent.
QString textAfter(const QString& sheet, const QString& marker, const QString& end, int from = 0) {
    // A negative start comes from a state word that was not found. Given to indexOf it would count
    // back from the end of the sheet, so it is treated as absent.
    const int start = from < 0 ? -1 : sheet.indexOf(marker, from);
    if (start < 0) {
        return QString();
    }
    const int begin = start + marker.size();
    const int stop = sheet.indexOf(end, begin);
    return stop < 0 ? QString() : sheet.mid(begin, stop - begin);
}

// The picture of the first url after the first `state` word; the normal picture without one.
QPixmap statePicture(const QString& sheet, const QString& state, const QPixmap& normal) {
    const QString path = textAfter(sheet, kPictureMarker, QStringLiteral(")"), sheet.indexOf(state));
    return path.isEmpty() ? normal : QPixmap(path);
}

} // namespace

PushButton::PushButton(QWidget* parent) : QPushButton(parent) {}

int PushButton::captionRoom() const {
    // Inside a circle, a band two lines high through the middle is about 0.78 of the diameter wide.
    return fitsInCircle ? static_cast<int>(std::min(width(), height()) * 0.78) : width();
}

// Tries each size from full down to half, the single line before the split one. A larger font in
// two lines therefore wins over a smaller font in one.
PushButton::Caption PushButton::caption() const {
    const QString caption = text();
    QFont shown = font();
    if (!fitsInCircle) {
        return {caption.split(QLatin1Char('\n')), shown};
    }
    QList<QStringList> candidates{QStringList{caption}};
    const QStringList words = caption.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() > 1) {
        int best = 1;
        int bestLonger = -1;
        for (int split = 1; split < words.size(); ++split) {
            const int longer = int(std::max(words.mid(0, split).join(QLatin1Char(' ')).size(),
                                            words.mid(split).join(QLatin1Char(' ')).size()));
            // Picks the split with the shortest longer line, counted in characters: "Run all
            // tests" gives 9 after the first word and 7 after the second, so it becomes "Run all"
            // and "tests". On a tie the earlier split stays.
            if (bestLonger < 0 || longer < bestLonger) {
                best = split;
                bestLonger = longer;
            }
        }
        candidates.append(QStringList{words.mid(0, best).join(QLatin1Char(' ')), words.mid(best).join(QLatin1Char(' '))});
    }
    const int room = captionRoom();
    // pixelSize() is -1 for a font set in points, so the line height serves as the starting size.
    const int fullSize = shown.pixelSize() > 0 ? shown.pixelSize() : QFontMetrics(shown).height();
    for (int size = fullSize; size >= std::max(1, fullSize / 2); --size) {
        shown.setPixelSize(size);
        const QFontMetrics metrics(shown);
        for (const QStringList& lines : candidates) {
            int widest = 0;
            for (const QString& line : lines) {
                widest = std::max(widest, metrics.horizontalAdvance(line));
            }
            if (widest <= room && metrics.height() * lines.size() <= room) {
                return {lines, shown};
            }
        }
    }
    // Nothing fitted: use the last candidate at the smallest size tried, even though it may reach
    // past the room.
    return {candidates.back(), shown};
}

void PushButton::enterEvent(QEvent* event) {
    hover = true;
    QPushButton::enterEvent(event);
}

void PushButton::leaveEvent(QEvent* event) {
    // Dragging out with the button held and coming back shows the hover picture, not the pressed
    // one.
    pressed = false;
    hover = false;
    QPushButton::leaveEvent(event);
}

void PushButton::mousePressEvent(QMouseEvent* event) {
    pressed = true;
    QPushButton::mousePressEvent(event);
}

void PushButton::mouseReleaseEvent(QMouseEvent* event) {
    pressed = false;
    QPushButton::mouseReleaseEvent(event);
}

void PushButton::refreshLook() {
    const QString sheet = styleSheet();
    // Without lookRead, an empty sheet would match a lookSheet that was never filled, and the
    // fallback colour would not be set.
    if (lookRead && sheet == lookSheet) {
        return;
    }
    lookRead = true;
    lookSheet = sheet;
    const QString normalPath = textAfter(sheet, kPictureMarker, QStringLiteral(")"));
    normalPicture = normalPath.isEmpty() ? QPixmap() : QPixmap(normalPath);
    hoverPicture = statePicture(sheet, QStringLiteral("hover"), normalPicture);
    pressedPicture = statePicture(sheet, QStringLiteral("pressed"), normalPicture);
    const QColor named(textAfter(sheet, QStringLiteral("color: "), QStringLiteral(";")).trimmed());
    captionColor = named.isValid() ? named : palette().color(QPalette::ButtonText);
}

void PushButton::paintEvent(QPaintEvent*) {
    refreshLook();
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRect target = rect();
    const QPixmap& picture = pressed && hover ? pressedPicture : hover ? hoverPicture : normalPicture;
    if (!picture.isNull()) {
        painter.drawPixmap(target, picture);
    }
    painter.setPen(captionColor);
    if (!fitsInCircle) {
        painter.setFont(font());
        painter.drawText(target, Qt::AlignCenter | Qt::TextWordWrap, text());
        return;
    }
    const Caption shown = caption();
    painter.setFont(shown.font);
    painter.drawText(target, Qt::AlignCenter, shown.lines.join(QLatin1Char('\n')));
}
