/*
 * Adds a single selection to the scroll list: a row's selected signal reaches onSelect, which
 * announces the new current row and then deselects the others.
 */
#include "ui/SelectableScrollWidget.h"

#include "ui/SelectableWidget.h"

SelectableScrollWidget::SelectableScrollWidget(QWidget* parent) : ScrollWidget(parent) {}

void SelectableScrollWidget::addItem(SelectableWidget* item) {
    ScrollWidget::addItem(item);
    selectable.append(item);
    connect(item, &SelectableWidget::selected, this, &SelectableScrollWidget::onSelect);
}

void SelectableScrollWidget::clear() {
    ScrollWidget::clear();
    selectable.clear();
    current = nullptr;
    previous = nullptr;
}

void SelectableScrollWidget::setCurrentRow(int row) {
    if (selectable.isEmpty()) {
        return;
    }
    // A row out of range falls back to the first: 7 in a list of 3 selects row 0.
    selectable.at(row >= 0 && row < selectable.size() ? row : 0)->select();
}

void SelectableScrollWidget::onSelect() {
    previous = current;
    current = qobject_cast<SelectableWidget*>(sender());
    emit currentItemChanged(current, previous);
    emit currentRowChanged(selectable.indexOf(current));
    // A receiver of the signals above may clear the list; walk a copy.
    const QList<SelectableWidget*> items = selectable;
    for (SelectableWidget* item : items) {
        // Checked anew for each row, because rows removed by a receiver are already deleted.
        if (item != current && selectable.contains(item)) {
            item->deselect();
        }
    }
}
