// compare_bench [runs]: the compare page over a comparison database of 5,000 top results of one
// test, on the offscreen platform. The page's service answers getCompareResults with the real
// query of app/database on that file attached to an encrypted results database, synchronously
// (the program runs it on the service's thread and hands the rows over a little later). Times,
// over `runs` runs (7 by default): from selecting a test to its first 25 bars laid out, and each
// further page of 25 bars appended as the list is scrolled to its end. Prints the median, fastest
// and slowest in milliseconds and the median as a ratio of its budget (150 ms for the first page,
// 50 ms for a further page).

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <cursors/ListCursor.h>
#include <database/DataGateway.h>
#include <records/CompareResult.h>
#include <records/ResultItem.h>
#include <ui/ComparePage.h>
#include <ui/CursorListModel.h>
#include <ui/ScrollWidget.h>
#include <ui/TestWidget.h>
#include <ui/testing/ScriptedBenchmarkService.h>

namespace {

using namespace ui_testing;

constexpr int kDevices = 5000;
constexpr int kFurtherPages = 8;
constexpr double kFirstPageBudgetMs = 150.0;
constexpr double kFurtherPageBudgetMs = 50.0;

// The comparison database: one device and one top result per row, scores falling.
bool writeCompareDatabase(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        return false;
    }
    std::string sql =
        "BEGIN;"
        "CREATE TABLE device (_id INTEGER PRIMARY KEY, name TEXT, image TEXT, form_factor TEXT);"
        "CREATE TABLE result (_id INTEGER PRIMARY KEY, device_id INTEGER, score DOUBLE, fps DOUBLE, api TEXT,"
        " test_base TEXT, variant TEXT, sub_type TEXT);";
    for (int i = 1; i <= kDevices; ++i) {
        const std::string id = std::to_string(i);
        sql += "INSERT INTO device VALUES (" + id + ", 'Card " + id + "', 'card.png', 'desktop');";
        sql += "INSERT INTO result VALUES (" + id + ", " + id + ", " + std::to_string(100000 - i * 10) + ", " +
               std::to_string(200.0 - i * 0.03) + ", '" + (i % 2 ? "gl" : "vulkan") + "', 'cascade', 'on', '');";
    }
    sql += "COMMIT;";
    const bool written = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return written;
}

ResultItem bestResultRow() {
    TestInfo info;
    info.testName = "gl_cascade";
    info.testBase = "cascade";
    info.apiPrefix = "gl_";
    info.variantPostfixes = {""};
    info.results = {ResultInfo{"", "frames"}};
    ResultItem row;
    row.setTestInfo(info);
    return row;
}

// Answers getCompareResults from the database; everything else as the scripted service does.
class DatabaseCompareService : public ScriptedBenchmarkService {
public:
    explicit DatabaseCompareService(DataGateway& gateway) : gateway(gateway) {}

    Cursor* getCompareResults(const char*, const char* deviceFilter) override {
        std::vector<CompareResult> rows = gateway.loadCompareResults(bestResultRow(), deviceFilter, false);
        auto cursor = std::make_shared<ListCursor<CompareResult>>();
        cursor->setRows(rows);
        return cursor->takeSelfReference();
    }

private:
    DataGateway& gateway;
};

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
    std::printf("%-13s median %8.1f ms  fastest %8.1f ms  slowest %8.1f ms  median/budget %.2f (budget %.0f ms)\n",
                name, figures.medianMs, figures.fastestMs, figures.slowestMs, figures.medianMs / budgetMs, budgetMs);
}

double elapsedMs(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1.0e6;
}

FixtureRow<ResultColumns> bestResult(const char* test) {
    return {{integer(1), text(test), text(""), text(""), text(""), text(":/logo.png"), text(test), text("high"),
             null(), null(), text("OK"), real(50000.0), text("Frames"), real(90.0), text("fps"), text("Own Card")}};
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    QTemporaryDir folder;
    const std::string comparePath = folder.filePath(QStringLiteral("top-results.sqlite")).toStdString();
    if (!folder.isValid() || !writeCompareDatabase(comparePath)) {
        std::fprintf(stderr, "compare_bench: cannot write the comparison database\n");
        return 1;
    }
    DataGateway gateway;
    gateway.open(folder.path().toStdString());
    gateway.attachCompareDatabase(comparePath);

    DatabaseCompareService service(gateway);
    // Two tests, so that every selection is a change.
    service.results = {bestResult("gl_cascade"), bestResult("gl_cascade_copy")};
    CursorListModel results;
    CursorListModel compare;
    CursorListModel duel;
    {
        QtUI::ComparePage page;
        page.resize(1180, 640);
        page.setBenchmarkService(&service);
        page.setResultModel(&results);
        page.setCompareModel(&compare);
        page.setDuelModel(&duel);
        page.show();
        results.setCursor(makeCursorPtr(service.getBestResults()));
        QCoreApplication::processEvents();

        auto* list = page.findChild<ScrollWidget*>(QStringLiteral("compareScrollWidget"));
        QScrollBar* bar = list->findChild<QScrollArea*>()->verticalScrollBar();
        const QList<TestWidget*> tests = page.findChild<QWidget*>(QStringLiteral("testListWidget"))
                                             ->findChildren<TestWidget*>();
        std::vector<double> firstPages;
        std::vector<double> furtherPages;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            tests.at((run + 1) % 2)->select();
            QCoreApplication::processEvents();
            firstPages.push_back(elapsedMs(timer));
            if (list->count() != QtUI::ComparePage::kPageSize) {
                std::fprintf(stderr, "compare_bench: %d bars instead of %d\n", list->count(),
                             QtUI::ComparePage::kPageSize);
                return 1;
            }
            for (int pageIndex = 0; pageIndex < kFurtherPages; ++pageIndex) {
                const int before = list->count();
                // The scroll range follows the new bars once their layout has run (not timed).
                for (int wait = 0; wait < 100 && (bar->maximum() == 0 || bar->value() == bar->maximum()); ++wait) {
                    QCoreApplication::processEvents();
                }
                timer.restart();
                bar->setValue(bar->maximum());
                QCoreApplication::processEvents();
                furtherPages.push_back(elapsedMs(timer));
                if (list->count() != before + QtUI::ComparePage::kPageSize) {
                    std::fprintf(stderr, "compare_bench: %d bars after a page instead of %d\n", list->count(),
                                 before + QtUI::ComparePage::kPageSize);
                    return 1;
                }
            }
        }
        std::printf("compare_bench: %d compare rows, %d runs of a first page and %d further pages, offscreen "
                    "platform\n", kDevices, runs, kFurtherPages);
        print("first page", summarise(firstPages), kFirstPageBudgetMs);
        print("further page", summarise(furtherPages), kFurtherPageBudgetMs);
    }
    compare.setCursor(nullptr);
    results.setCursor(nullptr);
    return 0;
}
