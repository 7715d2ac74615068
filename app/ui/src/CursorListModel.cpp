/*
 * Presents the rows of a database-style cursor as a Qt list model. When a cursor is set, setCursor
 * looks up which column serves each role; data then moves the cursor to the row and reads that
 * column. The cursor reports its changes through callbacks, which become the model's signals. The
 * configuration and test models add check box handling on top: they write nothing to the cursor
 * but hand the choice to the benchmark service.
 */
#include "ui/CursorListModel.h"

#include <QIcon>

#include <cstring>
#include <utility>

#include <service/BenchmarkService.h>

namespace {

struct RoleColumn {
    int role;
    const char* column;
};

// Roles 263 and 264 name no column: their models answer them.
constexpr RoleColumn kRoleColumns[] = {
    {Qt::DisplayRole, "title"},
    {Qt::DecorationRole, "icon"},
    {Qt::ToolTipRole, "description"},
    {Qt::CheckStateRole, "isChecked"},
    {IdRole, "_id"},
    {IconTextRole, "icon"},
    {GroupRole, "group"},
    {ValueRole, "value"},
    {MajorRole, "major"},
    {MinorRole, "minor"},
    {AttributesJsonRole, "attributesJson"},
    {RunAloneRole, "isRunalone"},
    {VariantOfRole, "variantOf"},
    {PrimaryScoreRole, "primaryScore"},
    {PrimaryUnitRole, "primaryUnit"},
    {SecondaryScoreRole, "secondaryScore"},
    {SecondaryUnitRole, "secondaryUnit"},
    {DeviceNameRole, "deviceName"},
    {ScoreARole, "scoreA"},
    {ScoreBRole, "scoreB"},
    {DataRole, "data"},
    {MetricRole, "metric"},
    {UnitRole, "unit"},
    {IncompatibilityTextRole, "incompatibilityText"},
    {ApiRole, "api"},
    {FpsARole, "fpsA"},
    {FpsBRole, "fpsB"},
};

enum CursorType { TypeInteger = 1, TypeDouble = 2, TypeText = 3, TypeBytes = 4 };

} // namespace

CursorPtr makeCursorPtr(Cursor* cursor) {
    // The test lets a pointer made from null be destroyed without a call on it.
    return CursorPtr(cursor, [](Cursor* held) {
        if (held) {
            held->release();
        }
    });
}

CursorListModel::CursorListModel(QObject* parent) : QAbstractListModel(parent) {}

CursorListModel::~CursorListModel() {
    // The cursor may still be held elsewhere after the model is gone, so it must not keep calling
    // back into it.
    if (cursor) {
        cursor->setCallback(nullptr);
    }
}

void CursorListModel::setCursor(CursorPtr newCursor) {
    beginResetModel();
    if (cursor) {
        cursor->setCallback(nullptr);
    }
    cursor = std::move(newCursor);
    roleColumns.clear();
    if (cursor) {
        cursor->setCallback(this);
        // Looking the columns up once spares data a name search on each call. A role whose column
        // the cursor lacks is left out and reads as an invalid value; two roles may share a
        // column, as the icon and its text do.
        for (const RoleColumn& entry : kRoleColumns) {
            const int column = columnIndex(entry.column);
            if (column != -1) {
                roleColumns.insert(entry.role, column);
            }
        }
    }
    endResetModel();
}

// Compares whole names, case included, and returns the first match, or -1 without a cursor or a
// match.
int CursorListModel::columnIndex(const char* name) const {
    if (!cursor) {
        return -1;
    }
    const std::size_t length = std::strlen(name);
    const int count = cursor->getColumnCount();
    for (int column = 0; column < count; ++column) {
        const char* candidate = cursor->getColumnName(column);
        if (std::strlen(candidate) == length && std::memcmp(candidate, name, length) == 0) {
            return column;
        }
    }
    return -1;
}

int CursorListModel::rowCount(const QModelIndex&) const {
    return cursor ? cursor->getCount() : 0;
}

// The cursor has a single current row shared by all reads, so data and flags must call this first
// and stop when it returns false.
bool CursorListModel::moveTo(const QModelIndex& index) const {
    if (!cursor || !index.isValid() || index.row() >= cursor->getCount()) {
        return false;
    }
    cursor->moveToPosition(index.row());
    return true;
}

// Expects the cursor to stand on the wanted row. Text becomes a QString and bytes a QByteArray;
// both copy by length, so embedded zeros survive and the value does not depend on the cursor's
// buffer. Other types give an invalid value.
QVariant CursorListModel::valueOf(int column) const {
    switch (cursor->getType(column)) {
    case TypeInteger:
        return QVariant::fromValue<qlonglong>(cursor->getLong(column));
    case TypeDouble:
        return cursor->getDouble(column);
    case TypeText:
    case TypeBytes: {
        const char* text = nullptr;
        std::size_t length = 0;
        cursor->getString(column, &text, &length);
        const int size = static_cast<int>(length);
        if (cursor->getType(column) == TypeText) {
            return QString::fromUtf8(text, size);
        }
        return QByteArray(text, size);
    }
    default:
        return {};
    }
}

QVariant CursorListModel::data(const QModelIndex& index, int role) const {
    if (!moveTo(index)) {
        return {};
    }
    const auto found = roleColumns.constFind(role);
    if (found == roleColumns.constEnd() || found.value() == -1) {
        return {};
    }
    const int column = found.value();
    if (role == Qt::DecorationRole) {
        const char* text = nullptr;
        std::size_t length = 0;
        cursor->getString(column, &text, &length);
        QString path = QString::fromUtf8(text, static_cast<int>(length));
        // Turns an asset path into a Qt resource path: asset:/icons/a.png becomes :/icons/a.png.
        // IconTextRole returns the same column unchanged.
        path.replace(QStringLiteral("asset:"), QStringLiteral(":"));
        return QIcon(path);
    }
    if (role == Qt::CheckStateRole) {
        return cursor->getBool(column) ? int(Qt::Checked) : int(Qt::Unchecked);
    }
    return valueOf(column);
}

Qt::ItemFlags CursorListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags result;
    if (!moveTo(index)) {
        return result;
    }
    const int enabled = columnIndex("isEnabled");
    // A null isEnabled counts as enabled, while a null isChecked below means the row has no check
    // box.
    if (cursor->isNull(enabled) || cursor->getBool(enabled)) {
        result |= Qt::ItemIsEnabled;
    }
    if (!cursor->isNull(columnIndex("isChecked"))) {
        result |= Qt::ItemIsUserCheckable;
    }
    return result;
}

QHash<int, QByteArray> CursorListModel::roleNames() const {
    QHash<int, QByteArray> names;
    if (cursor) {
        const int count = cursor->getColumnCount();
        for (int column = 0; column < count; ++column) {
            names.insert(column, cursor->getColumnName(column));
        }
    }
    return names;
}

void CursorListModel::dataAboutToChange(std::int32_t, std::int32_t) {}

// Ignores the reported range and marks the whole list as changed; the empty role list tells views
// that any role may differ. The signal is qualified because this method hides its name.
void CursorListModel::dataChanged(std::int32_t, std::int32_t) {
    emit QAbstractListModel::dataChanged(index(0, 0), index(rowCount() - 1, 0), {});
}

// Must be followed by endReset. The role columns are built in setCursor alone, so the cursor has
// to keep its column layout across such a reset.
void CursorListModel::beginReset() {
    beginResetModel();
}

void CursorListModel::endReset() {
    endResetModel();
}

void ConfigurationListModel::setBenchmarkService(BenchmarkService* newService) {
    service = newService;
}

QVariant ConfigurationListModel::data(const QModelIndex& index, int role) const {
    if (role == DeviceRowRole) {
        return true;
    }
    return CursorListModel::data(index, role);
}

Qt::ItemFlags ConfigurationListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags result = CursorListModel::flags(index);
    // With a single configuration there is nothing to choose, so its row is disabled.
    if (rowCount() == 1) {
        result &= ~Qt::ItemIsEnabled;
    }
    return result;
}

bool ConfigurationListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Works like a radio button: unchecking is refused, since a configuration is left by checking
    // another one.
    if (!index.isValid() || role != Qt::CheckStateRole || value.toInt() != Qt::Checked || !service) {
        return false;
    }
    service->selectConfiguration(data(index, IdRole).toInt());
    return true;
}

void TestListModel::setBenchmarkService(BenchmarkService* newService) {
    service = newService;
}

// The title column doubles as the test's id. Checking a test that must run alone changes nothing
// yet: it emits runAloneSelected and returns false, and the selection is made only when
// selectRunAlone is called with that id. Unchecking such a test goes straight to the service.
bool TestListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::CheckStateRole) {
        return false;
    }
    const QString testId = data(index, Qt::DisplayRole).toString();
    const bool checked = value.toInt() == Qt::Checked;
    if (data(index, RunAloneRole).toBool() && checked) {
        emit runAloneSelected(testId.toStdString());
        return false;
    }
    if (!service) {
        return false;
    }
    service->setTestSelection(testId.toUtf8().constData(), checked);
    return true;
}

// Completes the selection that setData put off. The id is UTF-8, the same form setData passes to
// the service.
void TestListModel::selectRunAlone(std::string testId) {
    if (service) {
        service->setTestSelection(testId.c_str(), true);
    }
}
