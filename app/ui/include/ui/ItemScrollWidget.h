#pragma once
// A list of row widgets over a model of the shell's list models and proxies: a DeviceWidget for
// each configuration row (DeviceRowRole), a GroupWidget for each group header (GroupRowRole), a
// TestWidget for each test. Row i shows model row i.
//
// A model reset rebuilds every row widget; a data change refreshes the existing ones in place;
// inserted and removed rows show only after the next reset. Device rows are built at once; group
// and test rows, each kind of one fixed height, are built as they come into view (or when itemAt
// asks for them) and hold their place with a blank of their height until then. A click changes
// the row widget at once; the list then writes it to the model in a later turn of the event loop
// and sets the row back when the model refuses. The result cells of all test rows take the width
// of the widest one, so that the rows' columns line up.
//
// Threads: user-interface thread only.
// Ownership: the model is not owned and must outlive the list or be replaced first; the list owns
// its row widgets.

#include <QHash>
#include <QIcon>
#include <QModelIndex>
#include <QPointer>

#include "ui/ScrollWidget.h"

class DeviceWidget;
class GroupWidget;
class TestWidget;
class QAbstractItemModel;

class ItemScrollWidget : public ScrollWidget {
    Q_OBJECT

public:
    explicit ItemScrollWidget(QWidget* parent = nullptr);

    // Builds all rows at once and follows the model from then on.
    void setModel(QAbstractItemModel* model);
    QAbstractItemModel* model() const { return model_; }

    // The row widget at `index` (model row `index` as of the last reset), built first if it was
    // not yet; null when the model no longer has that row.
    QWidget* itemAt(int index) override;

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
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Fills a device row of the home page: shown only while checked and enabled, read-only.
    virtual void setupDeviceRow(DeviceWidget* row, const QModelIndex& index);

    // Drops every row widget, with the clicks of theirs still waiting to reach the model.
    void removeRows();
    void addDeviceRow(const QModelIndex& index);

private:
    DeviceWidget* newDeviceRow(const QModelIndex& index);
    QWidget* newRow(const QModelIndex& index);
    QWidget* newGroupRow(const QModelIndex& index);
    void fillGroupRow(GroupWidget* row, const QModelIndex& index);
    QWidget* newTestRow(const QModelIndex& index);
    void fillTestRow(TestWidget* row, const QModelIndex& index);
    // The two result cells of the test row whose column 0 is `c0`.
    void fillResults(TestWidget* row, const QModelIndex& c0);
    // The widest result cell that the model's result rows ask for.
    int widestResultCell();
    // Gives every test row's result cells the widest one's width, so that the column lines up
    // however long a row's score or renderer name is.
    void fitResultColumn();
    // Builds the row in place of its blank, unless the model has no such row any more.
    void buildRow(int position);
    // Builds the blank rows that the viewport shows, so that none is painted as a blank.
    void buildRowsInView();
    // Icons by picture path: the model reads the picture file for every icon it answers.
    QIcon iconFor(const QModelIndex& index);

    QPointer<QAbstractItemModel> model_;
    QHash<QString, QIcon> icons;
    int resultCellWidth = 0;
};
