/*
 * Paints each line of a plain-text label through the widget style, cut to the free width at every
 * paint, so a resize needs no stored copy of the shortened text.
 */
#include "ElidedLabel.h"

#include <QPainter>
#include <QStringList>
#include <QStyle>

#include <algorithm>

#include "TextFit.h"

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QString ElidedLabel::shownText() const {
    // Clamped at zero so that elidedText is not handed a negative width when the label is too
    // small for any text.
    const int room = std::max(text_fit::textRoom(this).width(), 0);
    QStringList lines = text().split(QLatin1Char('\n'));
    for (QString& line : lines) {
        line = fontMetrics().elidedText(line, Qt::ElideRight, room);
    }
    return lines.join(QLatin1Char('\n'));
}

QSize ElidedLabel::minimumSizeHint() const { return QSize(0, QLabel::minimumSizeHint().height()); }

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, text_fit::textRoom(this), QStyle::visualAlignment(layoutDirection(), alignment()),
                          palette(), isEnabled(), shownText(), foregroundRole());
}
