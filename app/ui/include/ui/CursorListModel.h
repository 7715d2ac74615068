#pragma once
// Qt list models over the service's cursors. Roles map to cursor columns by name; the cursor's
// row replacements arrive through CursorCallback and become model resets or dataChanged.
//
// Threads: user-interface thread only (the cursor calls back inside BenchmarkService::processEvents).
// Ownership: a model shares its cursor; the service is not owned and must outlive the model.

#include <QAbstractListModel>
#include <QHash>

#include <cstdint>
#include <memory>
#include <string>

#include <cursors/Cursor.h>

class BenchmarkService;

using CursorPtr = std::shared_ptr<Cursor>;

// Wraps a cursor from the service in a shared pointer whose deleter calls Cursor::release.
CursorPtr makeCursorPtr(Cursor* cursor);

enum ItemRole : int {
    IdRole = Qt::UserRole,          // 256 "_id"
    IconTextRole = 257,             // "icon" as text
    GroupRole = 258,
    ValueRole = 259,
    MajorRole = 260,
    MinorRole = 261,
    AttributesJsonRole = 262,
    DeviceRowRole = 263,            // configuration rows only
    GroupRowRole = 264,             // group headers of the group proxy only
    RunAloneRole = 265,
    VariantOfRole = 266,
    PrimaryScoreRole = 267,
    PrimaryUnitRole = 268,
    SecondaryScoreRole = 269,
    SecondaryUnitRole = 270,
    DeviceNameRole = 271,
    ScoreARole = 272,
    ScoreBRole = 273,
    DataRole = 274,
    MetricRole = 275,
    UnitRole = 276,
    IncompatibilityTextRole = 277,
    ApiRole = 278,
    FpsARole = 279,
    FpsBRole = 280,
};

class CursorListModel : public QAbstractListModel, public CursorCallback {
    Q_OBJECT

public:
    explicit CursorListModel(QObject* parent = nullptr);
    ~CursorListModel() override;

    // Attaches a cursor (an empty pointer detaches): one model reset.
    void setCursor(CursorPtr cursor);
    // The index of the column whose name equals `name` byte for byte; -1 when none.
    int columnIndex(const char* name) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Column i under role i (a plain naming of the columns, not the role map).
    QHash<int, QByteArray> roleNames() const override;

    void dataAboutToChange(std::int32_t first, std::int32_t last) override;
    void dataChanged(std::int32_t first, std::int32_t last) override;
    void beginReset() override;
    void endReset() override;

protected:
    // True when a cursor is attached and the index names one of its rows; moves the cursor there.
    bool moveTo(const QModelIndex& index) const;

private:
    QVariant valueOf(int column) const;

    CursorPtr cursor;
    QHash<int, int> roleColumns;
};

class ConfigurationListModel : public CursorListModel {
    Q_OBJECT

public:
    using CursorListModel::CursorListModel;

    void setBenchmarkService(BenchmarkService* service);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Never enabled while it is the only row.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Checking a row chooses that configuration; unchecking is refused.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    BenchmarkService* service = nullptr;
};

class TestListModel : public CursorListModel {
    Q_OBJECT

public:
    using CursorListModel::CursorListModel;

    void setBenchmarkService(BenchmarkService* service);

    // Checking a run-alone test only emits runAloneSelected; other changes go to the service.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Selects a run-alone test once the user confirmed it.
    void selectRunAlone(std::string testId);

signals:
    void runAloneSelected(std::string testId);

private:
    BenchmarkService* service = nullptr;
};

Q_DECLARE_METATYPE(std::string)
