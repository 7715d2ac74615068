// list_bench [runs]: the home page's list (configurations followed by the grouped tests) over
// 2,000 fixture tests in 100 groups, on the offscreen platform. Times, over `runs` runs (7 by
// default): a full reset, which drops every row widget, builds those in view (the rest wait in a
// blank of their height until they scroll into view) and lets the shown list lay them out, and a
// data change over the whole range, which refreshes every built row widget in place. Prints the
// median, fastest and slowest in milliseconds and the median as a ratio of its budget (300 ms
// for a reset, 50 ms for a data change).

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <ui/ConcatProxyModel.h>
#include <ui/CursorListModel.h>
#include <ui/GroupProxyModel.h>
#include <ui/ItemScrollWidget.h>
#include <ui/testing/FixtureCursor.h>

namespace {

using ui_testing::integer;
using ui_testing::text;
using TestRow = ui_testing::FixtureRow<ui_testing::TestColumns>;
using ConfigurationRow = ui_testing::FixtureRow<ui_testing::ConfigurationColumns>;

constexpr int kTests = 2000;
constexpr int kGroups = 100;
constexpr double kResetBudgetMs = 300.0;
constexpr double kDataChangeBudgetMs = 50.0;

// Every test checked or not by `checkedParity`, so that two fillings differ in every row.
std::vector<TestRow> testRows(int checkedParity) {
    std::vector<TestRow> rows;
    rows.reserve(kTests);
    for (int i = 0; i < kTests; ++i) {
        const std::string id = "test_" + std::to_string(i);
        rows.push_back(TestRow{{integer(i), text(id), text(":/logo.png"), text(id + "_desc"), text(""),
                                integer(i % 17 == 0 ? 0 : 1), integer((i + checkedParity) % 2),
                                text("group_" + std::to_string(i / (kTests / kGroups))), text(""), text(""),
                                integer(0), text("GL")}});
    }
    return rows;
}

struct Figures {
    double medianMs;
    double fastestMs;
    double slowestMs;
};

Figures summarise(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front(), times.back()};
}

void print(const char* name, const Figures& figures, double budgetMs) {
    std::printf("%-12s median %8.1f ms  fastest %8.1f ms  slowest %8.1f ms  median/budget %.2f (budget %.0f ms)\n",
                name, figures.medianMs, figures.fastestMs, figures.slowestMs, figures.medianMs / budgetMs, budgetMs);
}

double elapsedMs(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1.0e6;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    CursorListModel configurations;
    auto configurationCursor = ui_testing::makeFixtureCursor<ui_testing::ConfigurationColumns>(
        {ConfigurationRow{{integer(0), text("Card"), text(""), text("dGPU"), text(""), integer(1), integer(1),
                           text("GL")}}});
    configurations.setCursor(makeCursorPtr(configurationCursor->takeSelfReference()));
    CursorListModel tests;
    GroupProxyModel grouped;
    grouped.setSourceModel(&tests);
    ConcatProxyModel concat;
    concat.addSourceModel(&configurations);
    concat.addSourceModel(&grouped);
    ItemScrollWidget list;
    list.resize(900, 700);
    list.show();
    list.setModel(&concat);

    std::vector<double> resets;
    std::vector<double> changes;
    for (int run = 0; run < runs; ++run) {
        auto cursor = ui_testing::makeFixtureCursor<ui_testing::TestColumns>(testRows(0));
        QElapsedTimer timer;
        timer.start();
        tests.setCursor(makeCursorPtr(cursor->takeSelfReference()));
        QCoreApplication::processEvents();
        resets.push_back(elapsedMs(timer));
        if (list.count() != 1 + kTests + kGroups) {
            std::fprintf(stderr, "list_bench: %d rows instead of %d\n", list.count(), 1 + kTests + kGroups);
            return 1;
        }

        std::vector<TestRow> swapped = testRows(1);
        timer.restart();
        cursor->setRows(swapped);
        QCoreApplication::processEvents();
        changes.push_back(elapsedMs(timer));
    }
    std::printf("list_bench: %d tests in %d groups, %d runs, offscreen platform\n", kTests, kGroups, runs);
    print("reset", summarise(resets), kResetBudgetMs);
    print("data change", summarise(changes), kDataChangeBudgetMs);
    return 0;
}
