#include "ui/PushButton.h"

#include <QPainter>

namespace {

const QString kPictureMarker = QStringLiteral("border-image: url(");

// The text after the first `marker` at or after `from`, up to the next `end`; empty when absent.
QString textAfter(const QString& sheet, const QString& marker, const QString& end, int from = 0) {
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

void PushButton::enterEvent(QEvent* event) {
    hover = true;
    QPushButton::enterEvent(event);
}

void PushButton::leaveEvent(QEvent* event) {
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
    painter.setFont(font());
    painter.drawText(target, Qt::AlignCenter | Qt::TextWordWrap, text());
}
