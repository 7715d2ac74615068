/*
 * Stacks the rows of several source models into one table, in the order they were added. Each read
 * or write first goes through mapToSource and is then answered by the source that holds the row,
 * while changes and resets of a source are passed on to the views.
 */
#include "ui/ConcatProxyModel.h"

#include <algorithm>

ConcatProxyModel::ConcatProxyModel(QObject* parent) : QAbstractTableModel(parent) {}

// Rows are expected to change by a model reset, the one row change followed here. Adding a source
// resets the proxy too, as both its row and column counts may grow.
void ConcatProxyModel::addSourceModel(QAbstractItemModel* source) {
    connect(source, &QAbstractItemModel::dataChanged, this, &ConcatProxyModel::sourceDataChanged);
    connect(source, &QAbstractItemModel::modelReset, this, &ConcatProxyModel::sourceModelReset);
    beginResetModel();
    sources.append(source);
    endResetModel();
}

// Takes each source's row count off the row until the rest falls inside a source. With sources of
// 3 and 5 rows, row 4 becomes row 1 of the second; row 8 is past the end and gives an invalid
// index.
QModelIndex ConcatProxyModel::mapToSource(const QModelIndex& index) const {
    if (!index.isValid()) {
        return QModelIndex();
    }
    int row = index.row();
    for (QAbstractItemModel* source : sources) {
        const int rows = source->rowCount();
        if (row < rows) {
            return source->index(row, index.column());
        }
        row -= rows;
    }
    return QModelIndex();
}

int ConcatProxyModel::rowCount(const QModelIndex& parent) const {
    // A table: rows below a valid parent would make the model a tree.
    if (parent.isValid()) {
        return 0;
    }
    int rows = 0;
    for (const QAbstractItemModel* source : sources) {
        rows += source->rowCount();
    }
    return rows;
}

int ConcatProxyModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    int columns = 0;
    for (const QAbstractItemModel* source : sources) {
        columns = std::max(columns, source->columnCount());
    }
    return columns;
}

QVariant ConcatProxyModel::data(const QModelIndex& index, int role) const {
    const QModelIndex mapped = mapToSource(index);
    return mapped.isValid() ? mapped.data(role) : QVariant();
}

Qt::ItemFlags ConcatProxyModel::flags(const QModelIndex& index) const {
    const QModelIndex mapped = mapToSource(index);
    return mapped.isValid() ? mapped.flags() : Qt::NoItemFlags;
}

bool ConcatProxyModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const QModelIndex mapped = mapToSource(index);
    // The cast is needed because an index hands out its model as const.
    return mapped.isValid() && const_cast<QAbstractItemModel*>(mapped.model())->setData(mapped, value, role);
}

QHash<int, QByteArray> ConcatProxyModel::roleNames() const {
    // The first source speaks for all, so the sources should agree on their role names.
    return sources.isEmpty() ? QHash<int, QByteArray>() : sources.first()->roleNames();
}

// The source's own range is not translated; the whole table is reported as changed. The test
// avoids building a range from row -1 when there are no rows.
void ConcatProxyModel::sourceDataChanged(const QModelIndex&, const QModelIndex&, const QVector<int>& roles) {
    if (rowCount() > 0 && columnCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), roles);
    }
}

void ConcatProxyModel::sourceModelReset() {
    beginResetModel();
    endResetModel();
}
