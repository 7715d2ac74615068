// The results tab on a real X server: the history view and a stored frame-time result's detail
// page compared with their checked-in screenshots, and the chart driven with xdotool: the wheel
// with and without Shift and Control, and drags, within the zoom and pan limits.
//
// VANTREL_UPDATE_REFERENCES=1 rewrites the references instead of comparing.

#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QTest>

#include <cmath>

#include <ui/ChartWidget.h>
#include <ui/CursorListModel.h>
#include <ui/ResultsHistoryItemWidget.h>
#include <ui/ResultsPage.h>
#include <ui/SelectableScrollWidget.h>
#include <ui/TestWidget.h>
#include <ui/testing/ChartRows.h>
#include <ui/testing/ReferenceImage.h>
#include <ui/testing/ScriptedBenchmarkService.h>
#include <ui/testing/UiDictionaryFixture.h>
#include <ui/testing/WindowCapture.h>

namespace {

using ui_testing::integer;
using ui_testing::null;
using ui_testing::real;
using ui_testing::text;

// Feeds the page one fixed session list, result and frame-time curve, then works it as a user
// would: xdotool sends pointer and key events through the X server, and the test waits in Qt's
// event loop until the page has reacted. at() starts an argument list that callers extend with a
// click or button step, and native() turns widget positions into screen pixels for it. Outcomes
// are read from the chart painter's view transform and from window pictures, compared with a
// stored reference or an earlier shot.
QString referencePath(const QString& name) {
    return QDir(QStringLiteral(VANTREL_UI_REFERENCE_DIR)).filePath(name + QStringLiteral("_x1.png"));
}

// Blocks until the tool has exited, so the page handles no events meanwhile and callers wait
// afterwards. A program that cannot be started gives a negative code, which counts as failure too.
bool xdotool(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

QStringList at(QPoint native) {
    return {QStringLiteral("mousemove"), QString::number(native.x()), QString::number(native.y())};
}

class ResultsScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ui_testing::loadEnglish({{QStringLiteral("BestResults"), QStringLiteral("Best results")},
                                 {QStringLiteral("Results_NA"), QStringLiteral("N/A")},
                                 {QStringLiteral("TabResults"), QStringLiteral("Results")},
                                 {QStringLiteral("Close"), QStringLiteral("Close")},
                                 {QStringLiteral("High"), QStringLiteral("High tier")},
                                 {QStringLiteral("gl_canyon"), QStringLiteral("Canyon")},
                                 {QStringLiteral("gl_canyon_desc"), QStringLiteral("The canyon at full quality.")},
                                 {QStringLiteral("gl_canyon_fps"), QStringLiteral("Canyon frame rate")}});
    }
    void SetUp() override {
        // gtest runs TearDown() after a skipped SetUp() as well; resetting the still empty page
        // pointer there does nothing.
        if (!ui_testing::onXcb()) {
            GTEST_SKIP() << "needs the xcb platform";
        }
        service.sessions = {{{integer(-1), text("BestResults"), text("")}},
                            {{integer(5), text("2026-12-15 14:02:11"), text("Card")}},
                            {{integer(4), text("2026-12-14 09:30:00"), text("Card")}}};
        ui_testing::FixtureRow<ui_testing::ResultColumns> result;
        result.cells = {integer(7),     text("gl_canyon"), text("gl_canyon_desc"), text("61.5"), text("fps"),
                        text(""),       text("gl_canyon"), text("High")};
        result.cells.resize(ui_testing::ResultColumns::names.size(), text(""));
        service.results = {result};
        // The last row, with its null cells, is the one that becomes a chart; its id 3 appears in
        // the expected call "getChart 7 3".
        service.resultDetails = {{{integer(0), text("gl_canyon_fps"), real(61.5), text("fps")}},
                                 {{integer(1), text("Benchmark version"), text("5.0.1"), text("")}},
                                 {{integer(2), text("OpenGL 4.5 (llvmpipe)"), text(""), text("")}},
                                 {{integer(3), text("gl_canyon_fps"), null(), null()}}};
        std::vector<double> times;
        std::vector<double> frameTimes;
        // 301 samples from 0 to 30 in steps of 0.1: a slow sine of height 3 around 16.7, with a
        // spike of 6 at each multiple of 37, so sample 0 is 22.7. A fixed formula keeps the
        // pictures repeatable.
        for (int i = 0; i <= 300; ++i) {
            times.push_back(i * 0.1);
            frameTimes.push_back(16.7 + 3.0 * std::sin(i * 0.05) + (i % 37 == 0 ? 6.0 : 0.0));
        }
        service.chart = {ui_testing::chartDomainRow(ui_testing::littleEndianDoubles(times)),
                         ui_testing::chartSeriesRow("Frame time", ui_testing::bytes(ui_testing::littleEndianDoubles(frameTimes)))};

        page = std::make_unique<QtUI::ResultsPage>();
        // Fixed because the references are pictures of the whole window at this size.
        page->setFixedSize(1000, 640);
        page->setBenchmarkService(&service);
        page->setResultsModel(&results);
        page->setResultDetailsModel(&details);
        sessions.setCursor(makeCursorPtr(service.getSessions()));
        // Has to come before the sessions model, whose arrival builds the list and selects session
        // 5.
        page->setSelectNewest();
        page->setSessionsModel(&sessions);
    }
    void TearDown() override {
        page.reset();
        for (CursorListModel* model : {&sessions, &results, &details}) {
            model->setCursor(nullptr);
        }
    }

    QImage shot() {
        QTest::qWait(100);  // the X server's time to deliver the pointer's last events
        return ui_testing::captureWindow(page.get());
    }
    // xdotool counts device pixels while Qt's global positions are logical: at a ratio of 2, (100,
    // 50) becomes (200, 100).
    static QPoint native(QWidget* widget, QPoint local) {
        return widget->mapToGlobal(local) * widget->devicePixelRatioF();
    }
    TestWidget* resultRow() const { return page->findChild<TestWidget*>(); }

    // Opens the stored result's detail page through a click on its result cell.
    ChartWidget* openDetail() {
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get(), 5000));
        QTest::qWait(100);  // the X server's time to place the window before xdotool clicks into it
        TestWidget* row = resultRow();
        // gtest's ASSERT macros need a void function, so this one records the failure and returns
        // null, which the callers assert on.
        if (!row) {
            ADD_FAILURE() << "no result row";
            return nullptr;
        }
        auto* cell = row->findChild<QWidget*>(QStringLiteral("onscreenResultWidget"));
        EXPECT_TRUE(xdotool(at(native(cell, cell->rect().center())) << QStringLiteral("click") << QStringLiteral("1")));
        QWidget* detail = page->findChild<QWidget*>(QStringLiteral("diagramPanel"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return detail->isVisible(); }, 5000));
        return page->findChild<ChartWidget*>();
    }
    // Turns the wheel over the chart's centre, `notches` notches up (negative: down), with the keys held.
    void turnWheel(ChartWidget* chart, int notches, const QStringList& keys = {}) {
        // The keys are pressed and released by separate xdotool runs; the X server holds them down
        // in between, so the wheel events carry the modifier.
        for (const QString& key : keys) {
            ASSERT_TRUE(xdotool({QStringLiteral("keydown"), key}));
        }
        // X11 reports the wheel as button clicks, 4 for up and 5 for down, so the notch count
        // becomes a repeat count: -3 sends button 5 three times.
        ASSERT_TRUE(xdotool(at(native(chart, chart->rect().center())) << QStringLiteral("click")
                                                                       << QStringLiteral("--repeat")
                                                                       << QString::number(std::abs(notches))
                                                                       << QStringLiteral("--delay")
                                                                       << QStringLiteral("20")
                                                                       << (notches > 0 ? QStringLiteral("4")
                                                                                       : QStringLiteral("5"))));
        for (const QString& key : keys) {
            ASSERT_TRUE(xdotool({QStringLiteral("keyup"), key}));
        }
        QTest::qWait(150);  // the X server's time to deliver the notches
    }
    void drag(ChartWidget* chart, QPoint from, QPoint by) {
        ASSERT_TRUE(xdotool(at(native(chart, from)) << QStringLiteral("mousedown") << QStringLiteral("1")));
        QTest::qWait(50);  // the X server's time to deliver each step of the drag
        // A stop halfway gives the chart a move with the button held before the release: (-60, 40)
        // goes through (-30, 20).
        ASSERT_TRUE(xdotool(at(native(chart, from + by / 2))));
        QTest::qWait(50);
        ASSERT_TRUE(xdotool(at(native(chart, from + by)) << QStringLiteral("mouseup") << QStringLiteral("1")));
        QTest::qWait(150);
    }
    // Checks that the zoomed data still covers the plot. With a plot 800 wide and m11 at 2, dx may
    // run from -800 to 0. The vertical origin is the bottom edge, so dy has the opposite sign: a
    // height of 400 at an m22 of 3 allows 0 to 800. The 1e-9 absorbs rounding.
    static void expectWithinClamps(const ChartPainter& painter) {
        const QTransform& view = painter.view();
        const QSize plot = painter.plotArea().size();
        EXPECT_GE(view.m11(), 1.0);
        EXPECT_LE(view.m11(), 100.0);
        EXPECT_GE(view.m22(), 1.0);
        EXPECT_LE(view.m22(), 100.0);
        EXPECT_LE(view.dx(), 0.0);
        EXPECT_GE(view.dx(), plot.width() * (1.0 - view.m11()) - 1e-9);
        EXPECT_GE(view.dy(), 0.0);
        EXPECT_LE(view.dy(), plot.height() * (view.m22() - 1.0) + 1e-9);
    }

    ui_testing::ScriptedBenchmarkService service;
    CursorListModel sessions;
    CursorListModel results;
    CursorListModel details;
    std::unique_ptr<QtUI::ResultsPage> page;
};

TEST_F(ResultsScreenTest, TheHistoryViewMatchesItsReference) {
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get(), 5000));
    EXPECT_EQ(service.calls().back(), "getResultForSession 5") << "the newest session is chosen";
    EXPECT_EQ(ui_testing::matchReference(shot(), referencePath(QStringLiteral("results_history"))), QString());
}

TEST_F(ResultsScreenTest, AStoredResultOpensItsDetailPageWithValuesAndAChart) {
    ChartWidget* chart = openDetail();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(service.count("getResultDetails 7"), 1u);
    EXPECT_EQ(service.count("getChart 7 3"), 1u);
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("resultNameLabel"))->text(), QStringLiteral("Canyon"));
    EXPECT_EQ(ui_testing::matchReference(shot(), referencePath(QStringLiteral("results_detail"))), QString());

    QWidget* close = page->findChild<QWidget*>(QStringLiteral("closeButton"));
    ASSERT_TRUE(xdotool(at(native(close, close->rect().center())) << QStringLiteral("click") << QStringLiteral("1")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->findChild<QWidget*>(QStringLiteral("resultsPanel"))->isVisible(); },
                                5000));
}

TEST_F(ResultsScreenTest, TheWheelAndDragsChangeTheChartWithinItsLimits) {
    ChartWidget* chart = openDetail();
    ASSERT_NE(chart, nullptr);
    // Kept for the last step, which must come back to this picture.
    const QImage fitted = shot();
    // A reference, so that later reads of painter.view() see the chart's present state.
    const ChartPainter& painter = chart->chartPainter();
    ASSERT_EQ(painter.view(), QTransform());
    // The scale factor of one wheel notch, about 1.087. Exponents add, so three notches give
    // 2^0.36, about 1.283.
    const double notch = std::pow(2.0, 0.12);

    turnWheel(chart, -3);
    EXPECT_EQ(painter.view(), QTransform()) << "no zooming out of the fitted view";

    turnWheel(chart, 3);
    EXPECT_NEAR(painter.view().m11(), std::pow(notch, 3), 1e-6);
    EXPECT_NEAR(painter.view().m22(), std::pow(notch, 3), 1e-6);
    const QImage zoomed = shot();
    EXPECT_GT(ui_testing::differingShare(zoomed, fitted), 0.002) << "zooming redraws the chart";

    // Shift adds its two notches to the vertical scale alone, 3 + 2 = 5; Control then adds four to
    // the horizontal one, 3 + 4 = 7.
    turnWheel(chart, 2, {QStringLiteral("shift")});
    EXPECT_NEAR(painter.view().m11(), std::pow(notch, 3), 1e-6) << "Shift leaves the domain";
    EXPECT_NEAR(painter.view().m22(), std::pow(notch, 5), 1e-6);
    turnWheel(chart, 4, {QStringLiteral("ctrl")});
    EXPECT_NEAR(painter.view().m11(), std::pow(notch, 7), 1e-6);
    EXPECT_NEAR(painter.view().m22(), std::pow(notch, 5), 1e-6) << "Control leaves the values";
    expectWithinClamps(painter);

    // A copy, as the painter's own view changes with the drag.
    const QTransform beforeDrag = painter.view();
    drag(chart, chart->rect().center(), QPoint(-60, 40));
    EXPECT_NE(painter.view(), beforeDrag) << "dragging pans";
    expectWithinClamps(painter);
    EXPECT_EQ(ui_testing::matchReference(shot(), referencePath(QStringLiteral("results_chart_panned"))),
              QString());

    // Two drags right and up, two thirds of the chart in all, push past the remaining offset, so
    // both translations have to stop at 0.
    drag(chart, chart->rect().center(), QPoint(chart->width() / 3, -chart->height() / 3));
    drag(chart, chart->rect().center(), QPoint(chart->width() / 3, -chart->height() / 3));
    EXPECT_DOUBLE_EQ(painter.view().dx(), 0.0) << "the data's left edge stays at the plot's";
    EXPECT_DOUBLE_EQ(painter.view().dy(), 0.0) << "the data's bottom edge stays at the plot's";
    expectWithinClamps(painter);

    // 60 notches multiply a scale by 2^7.2, about 147, which would take both axes past 100 even
    // from a scale of 1, so the upper limit has to hold them.
    turnWheel(chart, 60);
    EXPECT_DOUBLE_EQ(painter.view().m11(), 100.0);
    EXPECT_DOUBLE_EQ(painter.view().m22(), 100.0);
    expectWithinClamps(painter);

    // Going from 100 down to 1 takes about 55.4 notches, so 80 are more than enough. At scale 1
    // the allowed translation shrinks to 0, which is why the whole transform is the identity
    // again.
    turnWheel(chart, -80);
    EXPECT_EQ(painter.view(), QTransform());
    EXPECT_LE(ui_testing::differingShare(shot(), fitted), 0.002) << "back at the fitted view";
}

} // namespace
