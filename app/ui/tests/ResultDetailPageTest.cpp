// The result detail page over fixture result details and a scripted service: value lines, one
// chart per chart row, rebuilds and the result name.

#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QLabel>
#include <QLayout>
#include <QPointer>

#include <algorithm>

#include <ui/ChartWidget.h>
#include <ui/CursorListModel.h>
#include <ui/ResultDetailPage.h>
#include <ui/testing/ChartRows.h>
#include <ui/testing/ScriptedBenchmarkService.h>
#include <ui/testing/UiDictionaryFixture.h>

namespace {

using ui_testing::bytes;
using ui_testing::integer;
using ui_testing::null;
using ui_testing::real;
using ui_testing::text;
using DetailRow = ui_testing::FixtureRow<ui_testing::DetailColumns>;

// Drives one detail page, bound to result 42, by swapping the cursor under its model and reading
// back what the page put into its layouts. The row builders set up the two cases: a row with a
// major value ends as a text line, a row whose major cell is null ends as a chart requested by the
// row's id. The fixture wires service, model and result id before rows arrive, because a chart
// request needs them. Tests then call show() and compare labels, chart widgets and the calls the
// service recorded.
DetailRow valueRow(const std::string& title, CursorValue major, const std::string& minor) {
    return DetailRow{{integer(0), text(title), std::move(major), text(minor)}};
}
// The id matters here, unlike in valueRow: it becomes the last number of the service call, so id 3
// under result 42 is asked for as "getChart 42 3".
DetailRow chartRow(std::int64_t id, const std::string& title = "chart") {
    return DetailRow{{integer(id), text(title), null(), null()}};
}

class ResultDetailPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ui_testing::loadEnglish({{QStringLiteral("gl_manhattan"), QStringLiteral("Manhattan")},
                                 {QStringLiteral("TabResults"), QStringLiteral("Results")},
                                 {QStringLiteral("Close"), QStringLiteral("Close")}});
    }
    void SetUp() override {
        page.setBenchmarkService(&service);
        page.setModel(&details);
        page.setResultId(42);
    }
    void TearDown() override { details.setCursor(nullptr); }

    void show(std::vector<DetailRow> rows) {
        auto cursor = ui_testing::makeFixtureCursor<ui_testing::DetailColumns>(std::move(rows));
        details.setCursor(makeCursorPtr(cursor->takeSelfReference()));
    }
    QLayout* layout(const char* name) const { return page.findChild<QLayout*>(QString::fromLatin1(name)); }
    // Starts at item 1 because item 0 of the layout is the result name label. The items after it
    // must be QLabels, since the cast is dereferenced directly.
    QStringList valueLines() const {
        QStringList lines;
        QLayout* values = layout("detailsLayout");
        for (int i = 1; i < values->count(); ++i) {
            lines << qobject_cast<QLabel*>(values->itemAt(i)->widget())->text();
        }
        return lines;
    }
    int chartCount() const { return layout("chartLayout")->count(); }
    QLabel* nameLabel() const { return page.findChild<QLabel*>(QStringLiteral("resultNameLabel")); }

    ui_testing::ScriptedBenchmarkService service;
    CursorListModel details;
    ResultDetailPage page;
};

TEST_F(ResultDetailPageTest, ValueRowsBecomeLinesAndRowsWithoutMajorBecomeCharts) {
    // A known key is translated, an unknown one stands as itself, and the empty minor text still
    // leaves the space before the closing tag, hence "5.0.1 ".
    show({valueRow("gl_manhattan", real(61.5), "fps"), valueRow("Benchmark version", text("5.0.1"), ""),
          chartRow(3, "gl_manhattan"), chartRow(4)});
    EXPECT_EQ(valueLines(), (QStringList{QStringLiteral("Manhattan: <FONT color=\"#4699B8\">61.5 fps</FONT>"),
                                         QStringLiteral("Benchmark version: <FONT color=\"#4699B8\">5.0.1 </FONT>")}));
    EXPECT_EQ(chartCount(), 2);
    EXPECT_EQ(service.count("getChart"), 2u);
    const auto calls = service.calls();
    // The calls are looked up rather than compared by position, so the order of the chart requests
    // is left open.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "getChart 42 3"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "getChart 42 4"), calls.end());
    EXPECT_EQ(qobject_cast<ChartWidget*>(layout("chartLayout")->itemAt(0)->widget())->parentWidget(), &page);
}

// A score reads with the results list's precision, six significant digits.
TEST_F(ResultDetailPageTest, ScoresReadWithSixSignificantDigits) {
    // 94.8719229040795 is cut to six digits as 94.8719; 1234567 has seven digits before the point,
    // so six-digit formatting turns to the exponent form 1.23457e+06.
    show({valueRow("gl_manhattan", real(94.8719229040795), "frames"), valueRow("gl_big", real(1234567.0), "points")});
    EXPECT_EQ(valueLines(), (QStringList{QStringLiteral("Manhattan: <FONT color=\"#4699B8\">94.8719 frames</FONT>"),
                                         QStringLiteral("gl_big: <FONT color=\"#4699B8\">1.23457e+06 points</FONT>")}));
}

TEST_F(ResultDetailPageTest, TheChartsReadTheChartCursor) {
    // Set before show(), since the chart is requested while the rows are being built. The domain
    // row gives the x values and the series row the y values, paired by position: (0, 16.6) and
    // (1, 17.1).
    service.chart = {ui_testing::chartDomainRow(ui_testing::littleEndianDoubles({0.0, 1.0})),
                     ui_testing::chartSeriesRow("Frame time", bytes(ui_testing::littleEndianDoubles({16.6, 17.1})))};
    show({chartRow(0)});
    auto* chart = page.findChild<ChartWidget*>();
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->chartPainter().seriesList().size(), 1u);
    EXPECT_EQ(chart->chartPainter().seriesList()[0].points, QPolygonF(QVector<QPointF>{{0.0, 16.6}, {1.0, 17.1}}));
    EXPECT_EQ(chart->chartPainter().xLabelText(), QStringLiteral("Time (s)"));
}

TEST_F(ResultDetailPageTest, ARebuildKeepsOnlyTheNameAndTheNewRows) {
    show({valueRow("a", real(1), "fps"), valueRow("b", real(2), "fps"), chartRow(2), chartRow(3)});
    ASSERT_EQ(valueLines().size(), 2);
    // A QPointer turns null when its widget is destroyed. The test runs no event loop before
    // checking it, so the old chart has to be gone when show() returns, not merely queued for
    // deletion.
    QPointer<QWidget> oldChart = layout("chartLayout")->itemAt(0)->widget();
    show({valueRow("c", integer(3), "ms")});
    EXPECT_EQ(valueLines(), QStringList{QStringLiteral("c: <FONT color=\"#4699B8\">3 ms</FONT>")});
    EXPECT_EQ(chartCount(), 0);
    EXPECT_TRUE(oldChart.isNull()) << "the earlier chart is deleted";
    // The same object, not just the same text: the rebuild leaves the name label in place at item
    // 0, which valueLines() relies on.
    EXPECT_EQ(layout("detailsLayout")->itemAt(0)->widget(), nameLabel());

    show({});
    EXPECT_TRUE(valueLines().isEmpty());
    EXPECT_EQ(chartCount(), 0);
    EXPECT_EQ(layout("detailsLayout")->count(), 1) << "only the result name stays";
}

TEST_F(ResultDetailPageTest, TheNameIsTranslatedOrShownAsItsKey) {
    page.setResultName(QStringLiteral("gl_manhattan"));
    EXPECT_EQ(nameLabel()->text(), QStringLiteral("Manhattan"));
    page.setResultName(QStringLiteral("no_such_key"));
    EXPECT_EQ(nameLabel()->text(), QStringLiteral("no_such_key"));
    EXPECT_EQ(nameLabel()->font().pointSize(), 30);
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("titleLabel"))->text(), QStringLiteral("Results"));
}

} // namespace
