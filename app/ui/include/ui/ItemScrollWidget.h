#pragma once
// A list of row widgets over a model of the shell's list models and proxies: a DeviceWidget for
// each configuration row (DeviceRowRole), a GroupWidget for each group header (GroupRowRole), a
// TestWidget for each test. Row i shows model row i.
//
// A model reset rebuilds every row widget; a data change refreshes the existing ones in place;
// inserted and removed rows show only after the next reset. A click changes the row widget at
// once; the list then writes it to the model in a later turn of the event loop and sets the row
// back when the model refuses.
//
// Threads: user-interface thread only.
// Ownership: the model is not owned and must outlive the list or be replaced first; the list owns
// its row widgets.

#include <QModelIndex>
#include <QPointer>

#include "ui/ScrollWidget.h"

class DeviceWidget;
class TestWidget;
class QAbstractItemModel;

class ItemScrollWidget : public ScrollWidget {
    Q_OBJECT

public:
    explicit ItemScrollWidget(QWidget* parent = nullptr);

    // Builds all rows at once and follows the model from then on.
    void setModel(QAbstractItemModel* model);
    QAbstractItemModel* model() const { return model_; }

signals:
    void clicked(QModelIndex modelIndex);
    // The column-0 index of the test row whose description area was clicked.
    void descriptionClicked(QModelIndex modelIndex);
    // The index of the clicked result cell: column 0 on screen, 1 off screen.
    void resultClicked(QModelIndex modelIndex);

private slots:
    void rowsInserted(const QModelIndex& parent, int first, int last);
    void rowsRemoved(const QModelIndex& parent, int first, int last);
    // Rebuilds every row widget.
    virtual void modelReset();
    void onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void onTestToggled(bool checked);
    void onGroupToggled(bool checked);
    void onDeviceToggled(bool checked);
    void onClicked();
    void onDescriptionClicked();

protected:
    // Fills a device row of the home page: shown only while checked and enabled, read-only.
    virtual void setupDeviceRow(DeviceWidget* row, const QModelIndex& index);

    // Drops every row widget, with the clicks of theirs still waiting to reach the model.
    void removeRows();
    void addDeviceRow(const QModelIndex& index);

private:
    void addGroupRow(const QModelIndex& index);
    void addTestRow(const QModelIndex& index);
    void fillTestRow(TestWidget* row, const QModelIndex& index);

    QPointer<QAbstractItemModel> model_;
};
