#pragma once
// Puts a header row before each run of source rows that share a group (role GroupRole): header A,
// test, test, header B, test. A header's check state summarises its tests (unchecked, partly,
// fully checked); setting data on a header only emits setGroupData, for the owner to pass on as
// one request for the whole group. Column 1 is always empty.
//
// The rows are rebuilt at every source reset (one proxy reset) and data change (one dataChanged
// over all rows, even when the number of rows changed).
//
// Threads: user-interface thread only.
// Ownership: the source is not owned and must outlive the proxy or be replaced first.

#include <QAbstractTableModel>

#include <memory>

class GroupProxyModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit GroupProxyModel(QObject* parent = nullptr);
    ~GroupProxyModel() override;

    // Follows the new source from its next reset or data change on; changes nothing now.
    void setSourceModel(QAbstractItemModel* source);
    // Hides the tests whose "major" is "Results_NA" from the next rebuild on. A header stays
    // while any test of its group stays.
    void setHideRowsWithoutResults(bool hide);
    // For a cell: the source index of its row (a header's first test); otherwise invalid.
    QModelIndex mapToSource(const QModelIndex& index) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void setGroupData(QModelIndex index, QVariant value, int role = Qt::CheckStateRole);

private slots:
    void sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QVector<int>& roles);
    void sourceModelReset();

private:
    struct State;
    struct GroupCell;
    const GroupCell* cellAt(const QModelIndex& index) const;
    void rebuildRows();
    void updateGroupCheckStates();
    void removeRowsWithoutResults();

    std::unique_ptr<State> state;
};
