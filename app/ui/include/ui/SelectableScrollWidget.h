#pragma once
// A ScrollWidget with single selection over SelectableWidget items.
//
// Threads: user-interface thread only; the selection signals are emitted synchronously.

#include <QList>

#include "ui/ScrollWidget.h"

class SelectableWidget;

class SelectableScrollWidget : public ScrollWidget {
    Q_OBJECT

public:
    explicit SelectableScrollWidget(QWidget* parent = nullptr);

    void addItem(SelectableWidget* item);
    // Removes every item and forgets the current and previous items.
    void clear();
    // Selects the item at the row; a row out of range selects row 0; an empty list does nothing.
    void setCurrentRow(int row);

signals:
    void currentItemChanged(SelectableWidget* current, SelectableWidget* previous);
    void currentRowChanged(int currentRow);

private slots:
    // Order: currentItemChanged, currentRowChanged, then deselect() on every other item.
    void onSelect();

private:
    SelectableWidget* current = nullptr;
    SelectableWidget* previous = nullptr;
    QList<SelectableWidget*> selectable;
};
