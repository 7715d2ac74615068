#pragma once
// Rows and models for the tests of the proxies and lists: list models over fixture cursors, and
// a collector that turns the model tester's and Qt's warnings into test failures.

#include <QAbstractItemModelTester>

#include <memory>
#include <string>
#include <vector>

#include <ui/CursorListModel.h>
#include <ui/testing/FixtureCursor.h>

namespace list_fixtures {

using ui_testing::integer;
using ui_testing::null;
using ui_testing::text;
using TestRow = ui_testing::FixtureRow<ui_testing::TestColumns>;
using ConfigurationRow = ui_testing::FixtureRow<ui_testing::ConfigurationColumns>;
using ResultRow = ui_testing::FixtureRow<ui_testing::ResultColumns>;

// A choosable test; `checked` < 0 leaves the check state null (not checkable).
inline TestRow testRow(const std::string& id, const std::string& group, int checked = 1, bool enabled = true,
                       bool runAlone = false) {
    return TestRow{{integer(0), text(id), text(":/logo.png"), text(id + "_desc"), text("Missing_battery"),
                    integer(enabled ? 1 : 0), checked < 0 ? null() : integer(checked), text(group), text(""),
                    text(""), integer(runAlone ? 1 : 0), text("GL")}};
}

inline ConfigurationRow configurationRow(int id, const std::string& title, const std::string& api, bool checked) {
    return ConfigurationRow{{integer(id), text(title), text(""), text("dGPU"), text(""), integer(1),
                             integer(checked ? 1 : 0), text(api)}};
}

inline ResultRow resultRow(const std::string& id, const std::string& group, const std::string& major) {
    ResultRow row;
    row.cells = {integer(0), text(id), text(id + "_desc"), text(major), text("")};
    row.cells.resize(ui_testing::ResultColumns::names.size(), text(""));
    row.cells[7] = text(group);
    return row;
}

template <typename Columns>
CursorPtr attachRows(CursorListModel& model, std::vector<ui_testing::FixtureRow<Columns>> rows,
                     std::shared_ptr<ui_testing::FixtureCursor<Columns>>* keep = nullptr) {
    auto cursor = ui_testing::makeFixtureCursor<Columns>(std::move(rows));
    if (keep) {
        *keep = cursor;
    }
    CursorPtr held = makeCursorPtr(cursor->takeSelfReference());
    model.setCursor(held);
    return held;
}

inline CursorPtr attachRows(CursorListModel& model, std::vector<TestRow> rows,
                            std::shared_ptr<ui_testing::FixtureCursor<ui_testing::TestColumns>>* keep = nullptr) {
    return attachRows<ui_testing::TestColumns>(model, std::move(rows), keep);
}
inline CursorPtr attachRows(CursorListModel& model, std::vector<ConfigurationRow> rows) {
    return attachRows<ui_testing::ConfigurationColumns>(model, std::move(rows));
}
inline CursorPtr attachRows(CursorListModel& model, std::vector<ResultRow> rows) {
    return attachRows<ui_testing::ResultColumns>(model, std::move(rows));
}

// Collects every warning while it lives. The list models answer their row count under any
// parent; the tester's objection to that ("childIndex.isValid()") concerns them, not the proxies,
// and is only collected for testers watching a proxy.
class WarningCollector {
public:
    WarningCollector() {
        current = this;
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type != QtDebugMsg && type != QtInfoMsg && current) {
                current->collected.push_back(message.toStdString());
            }
        });
    }
    ~WarningCollector() {
        qInstallMessageHandler(previous);
        current = nullptr;
    }
    WarningCollector(const WarningCollector&) = delete;
    WarningCollector& operator=(const WarningCollector&) = delete;

    void watch(QAbstractItemModel* model) {
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Warning));
    }
    const std::vector<std::string>& warnings() const { return collected; }

private:
    static inline WarningCollector* current = nullptr;
    QtMessageHandler previous = nullptr;
    std::vector<std::string> collected;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

} // namespace list_fixtures
