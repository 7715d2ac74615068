#pragma once
// Several models shown one after another as one table: rows are the sum of the sources' rows,
// columns the widest source's. Any change in a source is reported as one dataChanged over the
// whole table, any source reset as one reset.
//
// Threads: user-interface thread only.
// Ownership: the sources are not owned and must outlive the proxy.

#include <QAbstractTableModel>
#include <QList>

class ConcatProxyModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ConcatProxyModel(QObject* parent = nullptr);

    // Appends a source after the others (one reset); sources cannot be removed.
    void addSourceModel(QAbstractItemModel* source);
    // The source's index of the row in the same column; invalid beyond all sources or past the
    // columns of the source that holds the row.
    QModelIndex mapToSource(const QModelIndex& index) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QHash<int, QByteArray> roleNames() const override;

private slots:
    void sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QVector<int>& roles);
    void sourceModelReset();

private:
    QList<QAbstractItemModel*> sources;
};
