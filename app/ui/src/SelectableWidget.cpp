/*
 * A widget that is selected by a mouse press and release both inside it; a release outside drops
 * the press. select() emits its signal even if the widget is already selected.
 */
#include "ui/SelectableWidget.h"

#include <QMouseEvent>

SelectableWidget::SelectableWidget(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
}

void SelectableWidget::select() {
    selectedFlag = true;
    emit selected();
}

void SelectableWidget::deselect() {
    selectedFlag = false;
    emit deselected();
}

void SelectableWidget::mousePressEvent(QMouseEvent* event) {
    if (rect().contains(event->pos())) {
        pressedFlag = true;
    }
}

void SelectableWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (pressedFlag && rect().contains(event->pos())) {
        select();
    }
    pressedFlag = false;
}
