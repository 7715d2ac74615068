// chart_bench [runs]: on the offscreen platform, over `runs` runs (7 by default), the time of a
// paint of a chart of three series of 20,000 points each into an 1180 x 400 image, and of a
// rebuild of the results page's history list from 1,000 sessions, until the shown list is laid
// out (the list makes the rows beyond its first batch as it is scrolled). Prints the median,
// fastest and slowest in milliseconds and the median as a ratio of its budget (20 ms for a paint,
// 200 ms for a rebuild). CHART_BENCH_SPLIT=1 also prints each rebuild's build and show times.

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <ui/ChartPainter.h>
#include <ui/CursorListModel.h>
#include <ui/ResultsPage.h>
#include <ui/testing/FixtureCursor.h>

namespace {

using ui_testing::integer;
using ui_testing::text;
using SessionRow = ui_testing::FixtureRow<ui_testing::SessionColumns>;

constexpr int kPoints = 20000;
constexpr int kSessions = 1000;
constexpr double kPaintBudgetMs = 20.0;
constexpr double kRebuildBudgetMs = 200.0;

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
    std::printf("%-16s median %8.1f ms  fastest %8.1f ms  slowest %8.1f ms  median/budget %.2f (budget %.0f ms)\n",
                name, figures.medianMs, figures.fastestMs, figures.slowestMs, figures.medianMs / budgetMs, budgetMs);
}

double elapsedMs(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1.0e6;
}

// Sessions newest first after the best-results row, with a changing suffix so that every
// rebuild gets new texts.
std::vector<SessionRow> sessionRows(int run) {
    std::vector<SessionRow> rows{SessionRow{{integer(-1), text("BestResults"), text("")}}};
    for (int i = 0; i < kSessions; ++i) {
        rows.push_back(SessionRow{{integer(kSessions - i),
                                   text("2026-12-" + std::to_string(1 + i % 28) + " 10:" + std::to_string(i % 60) +
                                        ":" + std::to_string(run % 60)),
                                   text("Card")}});
    }
    return rows;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    QImage image(1180, 400, QImage::Format_ARGB32_Premultiplied);
    ChartPainter painter(&image);
    for (int series = 0; series < 3; ++series) {
        QPolygonF points;
        points.reserve(kPoints);
        for (int i = 0; i < kPoints; ++i) {
            const double t = i * 0.01;
            points.append(QPointF(t, 16.0 + 4.0 * series + 3.0 * std::sin(t * (1.0 + series)) + (i % 97) * 0.02));
        }
        painter.addSeries(points, QStringLiteral("series %1").arg(series));
    }
    std::vector<double> paintTimes;
    for (int run = 0; run < runs; ++run) {
        image.fill(Qt::white);
        QElapsedTimer timer;
        timer.start();
        painter.paint();
        paintTimes.push_back(elapsedMs(timer));
    }

    CursorListModel sessions;
    auto cursor = ui_testing::makeFixtureCursor<ui_testing::SessionColumns>(sessionRows(0));
    QtUI::ResultsPage page;
    page.resize(1280, 688);
    page.show();
    sessions.setCursor(makeCursorPtr(cursor->takeSelfReference()));
    page.setSessionsModel(&sessions);
    QApplication::processEvents();
    std::vector<double> rebuildTimes;
    for (int run = 0; run < runs; ++run) {
        // One more session each time: a reset, which rebuilds the whole history.
        std::vector<SessionRow> rows = sessionRows(run + 1);
        for (int extra = 0; extra <= run; ++extra) {
            rows.push_back(SessionRow{{integer(kSessions + 1 + extra), text("newest"), text("Card")}});
        }
        QElapsedTimer timer;
        timer.start();
        cursor->setRows(rows);
        const double builtMs = elapsedMs(timer);
        QApplication::processEvents();
        rebuildTimes.push_back(elapsedMs(timer));
        if (std::getenv("CHART_BENCH_SPLIT")) {
            std::printf("built %.1f ms, shown %.1f ms\n", builtMs, rebuildTimes.back() - builtMs);
        }
    }
    sessions.setCursor(nullptr);

    print("chart paint", summarise(paintTimes), kPaintBudgetMs);
    print("history rebuild", summarise(rebuildTimes), kRebuildBudgetMs);
    return 0;
}
