/*
 * Shows the rows of an item model as a scrolling list of widgets and builds most of them late.
 * modelReset puts a blank of the right height in place of each group and test row, and
 * buildRowsInView swaps blanks for real widgets as scrolling or resizing brings them into view. A
 * list position equals a model row throughout. User actions travel from a row through a queued
 * slot into the model's setData, and model changes come back through onDataChanged, which refills
 * the rows already built.
 */
#include "ui/ItemScrollWidget.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QLayout>

#include <algorithm>
#include <memory>

#include "ui/CursorListModel.h"
#include "ui/DeviceWidget.h"
#include "ui/GroupWidget.h"
#include "ui/TestWidget.h"
#include "UnitText.h"

namespace {

// The icon path a test row's icon was last built from.
const char* const kIconSourceProperty = "iconSource";

// A partly checked state counts as unchecked, and so does an index without data, whose value
// converts to 0.
bool isChecked(const QModelIndex& index) {
    return index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

// An invalid index has no flags, so a missing second column reads as not checkable.
bool isUserCheckable(const QModelIndex& index) {
    return index.flags().testFlag(Qt::ItemIsUserCheckable);
}

QVariant checkValue(bool checked) {
    return checked ? int(Qt::Checked) : int(Qt::Unchecked);
}

// Data that is missing or holds something other than an icon gives a null icon.
QIcon iconOf(const QVariant& value) {
    return value.canConvert<QIcon>() ? value.value<QIcon>() : QIcon();
}

} // namespace

ItemScrollWidget::ItemScrollWidget(QWidget* parent) : ScrollWidget(parent) {
    // A new size of either shows another stretch of rows.
    viewportWidget()->installEventFilter(this);
    contentsWidget()->installEventFilter(this);
    connect(this, &ScrollWidget::scrolled, this, &ItemScrollWidget::buildRowsInView);
}

void ItemScrollWidget::setModel(QAbstractItemModel* model) {
    if (model_) {
        // Cuts the old model's signals to this list, so that its changes cannot touch rows built
        // from the new one.
        disconnect(model_, nullptr, this, nullptr);
    }
    model_ = model;
    // The list is filled before the signals are connected; a null model gets no connections.
    modelReset();
    if (!model) {
        return;
    }
    connect(model, &QAbstractItemModel::dataChanged, this, &ItemScrollWidget::onDataChanged);
    connect(model, &QAbstractItemModel::rowsInserted, this, &ItemScrollWidget::rowsInserted);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &ItemScrollWidget::rowsRemoved);
    connect(model, &QAbstractItemModel::modelReset, this, &ItemScrollWidget::modelReset);
}

// Builds the row on demand, so a caller gets the real widget even for a position that has not been
// scrolled into view.
QWidget* ItemScrollWidget::itemAt(int index) {
    if (isBlank(index)) {
        buildRow(index);
    }
    return widgetAt(index);
}

bool ItemScrollWidget::eventFilter(QObject* watched, QEvent* event) {
    // Only watches: the event goes on to the base class, whose answer is returned.
    if (event->type() == QEvent::Resize && (watched == viewportWidget() || watched == contentsWidget())) {
        buildRowsInView();
    }
    return ScrollWidget::eventFilter(watched, event);
}

void ItemScrollWidget::rowsInserted(const QModelIndex&, int, int) {}

void ItemScrollWidget::rowsRemoved(const QModelIndex&, int, int) {}

// Must run before new rows are added. It drops every queued slot call to this object, not just
// clicks, and empties the icon cache, so the next rows take their icons from the model again.
void ItemScrollWidget::removeRows() {
    // The rows' queued clicks name their senders; none may arrive once the rows are gone.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    clear();
    icons.clear();
}

void ItemScrollWidget::modelReset() {
    if (!model_) {
        return;
    }
    const BatchUpdate batch(*this);
    removeRows();
    // Runs between clearing and building: there are no old rows left to adjust, and new test rows
    // get the final column width as they are filled.
    fitResultColumn();
    for (int row = 0; row < model_->rowCount(); ++row) {
        const QModelIndex index = model_->index(row, 0);
        // Device rows are built at once, because whether they take any room depends on their
        // state: setupDeviceRow may hide them, while a blank always counts with its full height.
        if (index.data(DeviceRowRole).toBool()) {
            addDeviceRow(index);
        } else {
            addBlank(index.data(GroupRowRole).toBool() ? GroupWidget::rowHeight : TestWidget::rowHeight);
        }
    }
    buildRowsInView();
}

// Walks the entries from the top, adding up heights, and builds the blanks that overlap the
// visible stretch. With no margin, rows 40 high and 100 to 199 in view, row 1 ends at 80 and is
// skipped, rows 2 to 4 are built, and the walk stops at row 5, which starts at 200. Spacing is not
// added, so the sums match the layout only while it has none.
void ItemScrollWidget::buildRowsInView() {
    const QRect shown = shownContentsRect();
    const int top = shown.top();
    const int bottom = shown.bottom();
    // Where the layout puts each entry: hidden rows take no room, the rest their size hint.
    int y = contentsLayout()->contentsMargins().top();
    for (int position = 0; position < count() && y <= bottom; ++position) {
        QLayoutItem* entry = contentsLayout()->itemAt(position);
        const bool blank = isBlank(position);
        // Read before buildRow, which replaces the entry; the old pointer is not used after that.
        const int height = blank || !entry->isEmpty() ? entry->sizeHint().height() : 0;
        if (blank && y + height > top) {
            buildRow(position);
        }
        y += height;
    }
}

// A position the model does not have, or no longer has, keeps its blank.
void ItemScrollWidget::buildRow(int position) {
    const QModelIndex index = model_ ? model_->index(position, 0) : QModelIndex();
    if (index.isValid()) {
        fillBlank(position, newRow(index));
    }
}

// The device role is asked first and the group role second, the same order as in modelReset; a row
// with neither is a test.
QWidget* ItemScrollWidget::newRow(const QModelIndex& index) {
    if (index.data(DeviceRowRole).toBool()) {
        return newDeviceRow(index);
    }
    return index.data(GroupRowRole).toBool() ? newGroupRow(index) : newTestRow(index);
}

void ItemScrollWidget::addDeviceRow(const QModelIndex& index) {
    addItem(newDeviceRow(index));
}

DeviceWidget* ItemScrollWidget::newDeviceRow(const QModelIndex& index) {
    // In the list from the start: shown while it had no parent, the row would open as a window of
    // its own, and a row styled before it joins the list is styled again when it joins.
    auto* row = new DeviceWidget(contentsWidget());
    setupDeviceRow(row, index);
    // Queued, like the other row signals here: the slot runs after the row has finished handling
    // its own event, so a model reset caused by the slot does not destroy the row in the middle of
    // its signal.
    connect(row, &DeviceWidget::toggled, this, &ItemScrollWidget::onDeviceToggled, Qt::QueuedConnection);
    return row;
}

QWidget* ItemScrollWidget::newGroupRow(const QModelIndex& index) {
    // The header itself does not say whether its tests have a second column, so the row right
    // after it is asked for data in column 1.
    const bool secondColumn = model_->data(index.sibling(index.row() + 1, 1), Qt::DisplayRole).isValid();
    auto* row = new GroupWidget(index.data(Qt::DisplayRole).toString(), isUserCheckable(index), secondColumn,
                                contentsWidget());
    connect(row, &GroupWidget::toggled, this, &ItemScrollWidget::onGroupToggled, Qt::QueuedConnection);
    fillGroupRow(row, index);
    return row;
}

QWidget* ItemScrollWidget::newTestRow(const QModelIndex& index) {
    auto* row = new TestWidget(index.data(Qt::DisplayRole).toString(), index.data(Qt::ToolTipRole).toString(), {},
                               TestWidget::Kind::Selection, contentsWidget());
    row->setOnscreenArrowVisible(false);
    row->setOffscreenArrowVisible(false);
    fillTestRow(row, index);
    connect(row, &TestWidget::toggled, this, &ItemScrollWidget::onTestToggled, Qt::QueuedConnection);
    connect(row, &TestWidget::descriptionClicked, this, &ItemScrollWidget::onDescriptionClicked,
            Qt::QueuedConnection);
    connect(row, &TestWidget::resultClicked, this, &ItemScrollWidget::resultClicked, Qt::QueuedConnection);
    return row;
}

// Rows with the same icon path share one icon; the decoration is asked for only when a path is met
// for the first time.
QIcon ItemScrollWidget::iconFor(const QModelIndex& index) {
    const QString path = index.data(IconTextRole).toString();
    auto known = icons.constFind(path);
    if (known == icons.constEnd()) {
        known = icons.insert(path, iconOf(index.data(Qt::DecorationRole)));
    }
    return *known;
}

// Writes the whole row from both model columns, column 0 for the onscreen part and column 1 for
// the offscreen part. It serves new rows and changed ones alike, so nothing may depend on what the
// row showed before, apart from the icon.
void ItemScrollWidget::fillTestRow(TestWidget* row, const QModelIndex& index) {
    const QModelIndex c0 = index.sibling(index.row(), 0);
    const QModelIndex c1 = index.sibling(index.row(), 1);
    row->setIndex(c0);
    row->setEnabled(c0.flags().testFlag(Qt::ItemIsEnabled));
    row->setTitle(c0.data(Qt::DisplayRole).toString());
    row->setDescription(c0.data(Qt::ToolTipRole).toString());
    // A test shows either its check boxes or its results: while it can be chosen the result panel
    // is hidden.
    const bool choosable = isUserCheckable(c0);
    row->setCheckPanelVisible(choosable);
    row->setResultPanelVisible(!choosable);
    row->setOnscreenChecked(isChecked(c0));
    row->setOffscreenCheckVisible(isUserCheckable(c1));
    row->setOffscreenChecked(isChecked(c1));
    fillResults(row, c0);
    row->setResultCellWidth(resultCellWidth);
    // A row whose icon path is unchanged keeps its icon.
    const QVariant iconSource = c0.data(IconTextRole);
    // A new row has no such property yet, so its first path always differs and the icon is set.
    // Without a path there is nothing to compare, and the icon is taken from the decoration each
    // time.
    if (!iconSource.isValid() || iconSource != row->property(kIconSourceProperty)) {
        row->setIcon(iconSource.isValid() ? iconFor(c0) : iconOf(c0.data(Qt::DecorationRole)));
        row->setProperty(kIconSourceProperty, iconSource);
    }
    row->setIncompatibility(c0.data(IncompatibilityTextRole).toString());
}

// Also used by widestResultCell, so the texts measured there are the same translated ones that the
// rows show.
void ItemScrollWidget::fillResults(TestWidget* row, const QModelIndex& c0) {
    const QModelIndex c1 = c0.sibling(c0.row(), 1);
    // The service writes the units in English; they are shown in the user's language.
    const auto shown = [](const QModelIndex& cell, int role) {
        return unit_text::translatedUnits(cell.data(role).toString(), {cell.data(PrimaryUnitRole).toString(),
                                                                       cell.data(SecondaryUnitRole).toString()});
    };
    row->setOnscreenResult(shown(c0, MajorRole), shown(c0, MinorRole));
    // The offscreen result appears only when column 1 has something to display and is not a check
    // box.
    row->setOffscreenResultVisible(!isUserCheckable(c1) && c1.data(Qt::DisplayRole).isValid());
    row->setOffscreenResult(shown(c1, MajorRole), shown(c1, MinorRole));
}

// Goes through the whole model and not just the built rows, so the column does not change width
// while scrolling. Results measuring 80, 120 and 95 give 120; a model without result rows gives 0.
int ItemScrollWidget::widestResultCell() {
    // A row that is never shown measures each test row's results in turn, with the rows' look.
    std::unique_ptr<TestWidget> probe;
    int widest = 0;
    for (int position = 0; position < model_->rowCount(); ++position) {
        const QModelIndex c0 = model_->index(position, 0);
        // Devices and groups have no results, and a test that can be chosen hides its own.
        if (c0.data(DeviceRowRole).toBool() || c0.data(GroupRowRole).toBool() || isUserCheckable(c0)) {
            continue;
        }
        if (!probe) {
            // Made only when a result row turns up. As a child of the contents widget it gets the
            // same style sheets as real rows, and the smart pointer removes it on return.
            probe = std::make_unique<TestWidget>(QString(), QString(), QStringList(), TestWidget::Kind::Selection,
                                                 contentsWidget());
            probe->setOnscreenArrowVisible(false);
            probe->setOffscreenArrowVisible(false);
            probe->setCheckPanelVisible(false);
            probe->setResultPanelVisible(true);
        }
        fillResults(probe.get(), c0);
        widest = std::max(widest, probe->resultTextWidth());
    }
    return widest;
}

void ItemScrollWidget::fitResultColumn() {
    const int widest = model_ ? widestResultCell() : 0;
    if (widest == resultCellWidth) {
        return;
    }
    resultCellWidth = widest;
    // Blanks are passed over; they get the width from fillTestRow when they are built.
    for (int position = 0; position < count(); ++position) {
        if (auto* test = qobject_cast<TestWidget*>(widgetAt(position))) {
            test->setResultCellWidth(resultCellWidth);
        }
    }
}

void ItemScrollWidget::fillGroupRow(GroupWidget* row, const QModelIndex& index) {
    row->setIndex(index);
    // A header stands for its group's tests: when they cannot be chosen, neither can it.
    row->setEnabled(index.flags().testFlag(Qt::ItemIsEnabled));
    row->setChecked(isChecked(index));
}

void ItemScrollWidget::setupDeviceRow(DeviceWidget* row, const QModelIndex& index) {
    row->setModelIndex(index);
    row->setTitle(index.data(Qt::DisplayRole).toString() + QStringLiteral(" (") + index.data(ApiRole).toString() +
                  QStringLiteral(")"));
    row->setImageType(index.data(Qt::ToolTipRole).toString());
    row->setComment(index.data(MajorRole).toString());
    row->setChecked(isChecked(index));
    const bool enabled = index.flags().testFlag(Qt::ItemIsEnabled);
    // Only a device that is both checked and enabled is seen. A hidden row takes no room, which
    // buildRowsInView allows for.
    row->setVisible(isChecked(index) && enabled);
    row->setRowEnabled(enabled);
    row->setRowEnabled(false);
}

// The columns of the range do not matter, because each row is refilled from both. Blanks match
// none of the casts and are left alone: they read the model when they are built.
void ItemScrollWidget::onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
    if (!model_ || !topLeft.isValid() || !bottomRight.isValid()) {
        return;
    }
    // Comes first: a changed result can widen or narrow the column for rows outside the changed
    // range too.
    fitResultColumn();
    // Only rows that both the model and the list still have.
    const int last = std::min({bottomRight.row(), model_->rowCount() - 1, count() - 1});
    for (int position = std::max(topLeft.row(), 0); position <= last; ++position) {
        const QModelIndex index = model_->index(position, 0);
        QWidget* row = widgetAt(position);
        if (auto* group = qobject_cast<GroupWidget*>(row)) {
            fillGroupRow(group, index);
        } else if (auto* test = qobject_cast<TestWidget*>(row)) {
            fillTestRow(test, index);
        } else if (auto* device = qobject_cast<DeviceWidget*>(row)) {
            setupDeviceRow(device, index);
        }
    }
}

void ItemScrollWidget::onTestToggled(bool onScreen) {
    auto* row = qobject_cast<TestWidget*>(sender());
    if (!model_ || !row) {
        return;
    }
    // The argument tells which of the two boxes was toggled, not its new state, so that is read
    // from the row.
    const bool mark = onScreen ? row->onscreenChecked() : row->offscreenChecked();
    const QModelIndex c0 = row->modelIndex();
    const QModelIndex cell = onScreen ? c0 : c0.sibling(c0.row(), 1);
    if (model_->setData(cell, checkValue(mark), Qt::CheckStateRole)) {
        return;
    }
    // The model refused the change, so the box goes back to its former state.
    if (onScreen) {
        row->setOnscreenChecked(!mark);
    } else {
        row->setOffscreenChecked(!mark);
    }
}

void ItemScrollWidget::onGroupToggled(bool checked) {
    auto* row = qobject_cast<GroupWidget*>(sender());
    if (!model_ || !row) {
        return;
    }
    // A header of tests that cannot be chosen changes no selection.
    if (!row->modelIndex().flags().testFlag(Qt::ItemIsEnabled)) {
        // The click has already changed the header's box, so it is put back to what the model
        // holds.
        row->setChecked(isChecked(row->modelIndex()));
        return;
    }
    if (!model_->setData(row->modelIndex(), checkValue(checked), Qt::CheckStateRole)) {
        row->setChecked(false);
    }
}

void ItemScrollWidget::onDeviceToggled(bool checked) {
    auto* row = qobject_cast<DeviceWidget*>(sender());
    if (!model_ || !row) {
        return;
    }
    // Only the model is written here. When it reports the change, setupDeviceRow hides a device
    // that is no longer checked.
    model_->setData(row->modelIndex(), checkValue(checked), Qt::CheckStateRole);
}

void ItemScrollWidget::onClicked() {
    auto* row = qobject_cast<TestWidget*>(sender());
    if (model_ && row) {
        emit clicked(row->modelIndex());
    }
}

void ItemScrollWidget::onDescriptionClicked() {
    auto* row = qobject_cast<TestWidget*>(sender());
    if (model_ && row) {
        emit descriptionClicked(row->modelIndex());
    }
}
