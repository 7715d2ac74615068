/*
 * Turns a flat source list into one with a header row wherever the group value changes between
 * neighbouring source rows. A row's cell holds only a source row number, through which data, flags
 * and edits reach the source at call time; just the header check states are stored. Source signals
 * lead to rebuildRows, which lists the rows, then computes the header states, then may drop rows.
 * An edit of a header is not written to the source but emitted as setGroupData for a listener to
 * carry out.
 */
#include "ui/GroupProxyModel.h"

#include <QPointer>

#include <vector>

#include "ui/CursorListModel.h"
#include "ui/Dictionary.h"

// For a header, sourceRow is the first test of its group, which lends it its name and flags.
// checkState is used for headers only; a test's own state is read from the source.
struct GroupProxyModel::GroupCell {
    int sourceRow = 0;
    int checkState = Qt::Unchecked;
    bool isGroup = false;
};

struct GroupProxyModel::State {
    // Becomes null by itself when the source is destroyed, which the null checks in the methods
    // rely on.
    QPointer<QAbstractItemModel> source;
    std::vector<std::vector<GroupCell>> rows;
    bool hideRowsWithoutResults = false;
};

GroupProxyModel::GroupProxyModel(QObject* parent) : QAbstractTableModel(parent), state(std::make_unique<State>()) {}

GroupProxyModel::~GroupProxyModel() = default;

// Only connects: the rows are built at the source's next dataChanged or modelReset, so with a
// fresh proxy a source that is already filled shows nothing until then.
void GroupProxyModel::setSourceModel(QAbstractItemModel* source) {
    if (state->source) {
        disconnect(state->source, nullptr, this, nullptr);
    }
    state->source = source;
    if (source) {
        connect(source, &QAbstractItemModel::dataChanged, this, &GroupProxyModel::sourceDataChanged);
        connect(source, &QAbstractItemModel::modelReset, this, &GroupProxyModel::sourceModelReset);
    }
}

void GroupProxyModel::setHideRowsWithoutResults(bool hide) {
    // Takes effect at the next rebuild, not at once.
    state->hideRowsWithoutResults = hide;
}

// The one gate between an index and the stored rows: an index beyond them gives null instead of a
// read past the vectors. The pointer leads into state->rows, so it must not be kept across a
// rebuild.
const GroupProxyModel::GroupCell* GroupProxyModel::cellAt(const QModelIndex& index) const {
    if (!state->source || !index.isValid() || index.row() < 0 ||
        static_cast<std::size_t>(index.row()) >= state->rows.size()) {
        return nullptr;
    }
    const auto& row = state->rows[static_cast<std::size_t>(index.row())];
    return index.column() >= 0 && static_cast<std::size_t>(index.column()) < row.size()
               ? &row[static_cast<std::size_t>(index.column())]
               : nullptr;
}

QModelIndex GroupProxyModel::mapToSource(const QModelIndex& index) const {
    const GroupCell* cell = cellAt(index);
    return cell ? state->source->index(cell->sourceRow, 0) : QModelIndex();
}

int GroupProxyModel::rowCount(const QModelIndex& parent) const {
    return state->source && !parent.isValid() ? static_cast<int>(state->rows.size()) : 0;
}

int GroupProxyModel::columnCount(const QModelIndex& parent) const {
    // Rows are built with one cell each, so cellAt gives null for column 1, and data and flags
    // come out empty there.
    return parent.isValid() ? 0 : 2;
}

QVariant GroupProxyModel::data(const QModelIndex& index, int role) const {
    const GroupCell* cell = cellAt(index);
    if (!cell) {
        return QVariant();
    }
    const QModelIndex sourceIndex = state->source->index(cell->sourceRow, 0);
    if (!cell->isGroup) {
        return sourceIndex.data(role);
    }
    switch (role) {
    case Qt::DisplayRole:
        return QtUI::Dictionary::translate(sourceIndex.data(GroupRole).toString());
    case Qt::CheckStateRole:
        return cell->checkState;
    case GroupRole:
        return sourceIndex.data(GroupRole);
    case GroupRowRole:
        return true;
    default:
        return QVariant();
    }
}

Qt::ItemFlags GroupProxyModel::flags(const QModelIndex& index) const {
    const GroupCell* cell = cellAt(index);
    return cell ? state->source->index(cell->sourceRow, 0).flags() : Qt::NoItemFlags;
}

bool GroupProxyModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const GroupCell* cell = cellAt(index);
    if (!cell) {
        return false;
    }
    if (cell->isGroup) {
        // True here means that the request was passed on. The header's own state changes only when
        // the source reports the new test states and the rows are rebuilt.
        emit setGroupData(index, value, role);
        return true;
    }
    return state->source->setData(state->source->index(cell->sourceRow, 0), value, role);
}

QHash<int, QByteArray> GroupProxyModel::roleNames() const {
    return state->source ? state->source->roleNames() : QHash<int, QByteArray>();
}

void GroupProxyModel::sourceDataChanged(const QModelIndex&, const QModelIndex&, const QVector<int>& roles) {
    // One changed test can change its header's state, so all rows are rebuilt and reported, not
    // just the source's range.
    rebuildRows();
    if (rowCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), roles);
    }
}

void GroupProxyModel::sourceModelReset() {
    beginResetModel();
    rebuildRows();
    endResetModel();
}

void GroupProxyModel::rebuildRows() {
    state->rows.clear();
    QAbstractItemModel* source = state->source;
    if (!source) {
        return;
    }
    // No real group has this name, so the first row always opens a group.
    QVariant previousGroup = QStringLiteral("XXX");
    // Groups A, A, B give five rows: header, test 0, test 1, header, test 2. Only neighbours are
    // compared, so a group that returns further down gets a second header.
    for (int row = 0; row < source->rowCount(); ++row) {
        const QVariant group = source->index(row, 0).data(GroupRole);
        if (group != previousGroup) {
            previousGroup = group;
            state->rows.push_back({GroupCell{row, Qt::Unchecked, true}});
        }
        state->rows.push_back({GroupCell{row, Qt::Unchecked, false}});
    }
    // Must come before the removal, so that tests about to be hidden still count towards their
    // header's state.
    updateGroupCheckStates();
    if (state->hideRowsWithoutResults) {
        removeRowsWithoutResults();
    }
}

// A header is checked when every test of its group that can be chosen is checked; tests that
// cannot be chosen (disabled) count only in a group that has no other kind.
void GroupProxyModel::updateGroupCheckStates() {
    int checked = 0;
    int total = 0;
    int enabledChecked = 0;
    int enabled = 0;
    // Walking backwards meets the tests of a group before its header, so the counts are complete
    // there and start again from zero for the group above.
    for (auto row = state->rows.rbegin(); row != state->rows.rend(); ++row) {
        for (auto cell = row->rbegin(); cell != row->rend(); ++cell) {
            if (!cell->isGroup) {
                const QModelIndex test = state->source->index(cell->sourceRow, 0);
                const bool isChecked = test.data(Qt::CheckStateRole).toInt() == Qt::Checked;
                const bool isEnabled = state->source->flags(test).testFlag(Qt::ItemIsEnabled);
                ++total;
                checked += isChecked ? 1 : 0;
                enabled += isEnabled ? 1 : 0;
                enabledChecked += isEnabled && isChecked ? 1 : 0;
                continue;
            }
            // With two enabled tests checked and a disabled one unchecked, 2 of 2 are considered
            // and the header is checked. With one of the enabled two checked it is 1 of 2, hence
            // partially checked; a checked disabled test is enough for that too.
            const int considered = enabled > 0 ? enabled : total;
            const int consideredChecked = enabled > 0 ? enabledChecked : checked;
            cell->checkState = considered == consideredChecked ? Qt::Checked
                               : checked != 0                  ? Qt::PartiallyChecked
                                                               : Qt::Unchecked;
            checked = 0;
            total = 0;
            enabledChecked = 0;
            enabled = 0;
        }
    }
}

void GroupProxyModel::removeRowsWithoutResults() {
    const QString noResult = QStringLiteral("Results_NA");
    std::vector<std::vector<GroupCell>> kept;
    bool groupHasRows = false;
    // Backwards again, so that on reaching a header it is known whether any of its tests was kept;
    // a header without one is dropped.
    for (auto row = state->rows.rbegin(); row != state->rows.rend(); ++row) {
        const GroupCell& cell = row->front();
        if (cell.isGroup) {
            if (groupHasRows) {
                kept.push_back(*row);
            }
            groupHasRows = false;
        } else if (state->source->index(cell.sourceRow, 0).data(MajorRole).toString() != noResult) {
            kept.push_back(*row);
            groupHasRows = true;
        }
    }
    // The kept rows were gathered from last to first; reading them in reverse restores the list's
    // order.
    state->rows.assign(kept.rbegin(), kept.rend());
}
