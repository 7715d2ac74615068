#pragma once
// The home page's model chain over a scripted service: configurations followed by the grouped
// tests, shown in one ItemScrollWidget. Header edits go to setGroupSelection as the page does.

#include <QCoreApplication>

#include <string>
#include <vector>

#include <ui/ConcatProxyModel.h>
#include <ui/CursorListModel.h>
#include <ui/GroupProxyModel.h>
#include <ui/ItemScrollWidget.h>
#include <ui/testing/ScriptedBenchmarkService.h>

#include "ListFixtures.h"

namespace list_fixtures {

struct HomeList {
    HomeList() {
        configurations.setBenchmarkService(&service);
        tests.setBenchmarkService(&service);
        grouped.setSourceModel(&tests);
        concat.addSourceModel(&configurations);
        concat.addSourceModel(&grouped);
        QObject::connect(&grouped, &GroupProxyModel::setGroupData,
                         [this](const QModelIndex& index, const QVariant& value, int) {
                             service.setGroupSelection(index.data(GroupRole).toString().toUtf8().constData(),
                                                       value.toInt() == Qt::Checked);
                         });
        QObject::connect(&tests, &TestListModel::runAloneSelected,
                         [this](const std::string& id) { runAloneAsked.push_back(id); });
    }

    // Hands the fixture rows out through the service, as the main window does.
    void load(std::vector<ConfigurationRow> configurationRows, std::vector<TestRow> testRows) {
        service.configurations = std::move(configurationRows);
        service.tests = std::move(testRows);
        configurations.setCursor(makeCursorPtr(service.getConfigurations()));
        tests.setCursor(makeCursorPtr(service.getTests()));
        service.clearCalls();
    }
    // The service's new state for the same tests: a data change (same count) or a reset.
    void swapTests(std::vector<TestRow> rows) { service.lastTestsCursor->setRows(rows); }

    template <typename Row>
    Row* row(int position) {
        return qobject_cast<Row*>(list.itemAt(position));
    }
    // Runs the queued writes from the rows to the model.
    static void settle() { QCoreApplication::processEvents(); }

    ui_testing::ScriptedBenchmarkService service;
    ConfigurationListModel configurations;
    TestListModel tests;
    GroupProxyModel grouped;
    ConcatProxyModel concat;
    ItemScrollWidget list;
    std::vector<std::string> runAloneAsked;
};

} // namespace list_fixtures
