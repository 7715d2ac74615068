// The chart widget over fixture chart cursors: how rows become series, and how the mouse pans
// and the wheel zooms.

#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>
#include <cstring>
#include <vector>

#include <ui/ChartWidget.h>
#include <ui/CursorListModel.h>
#include <ui/testing/ChartRows.h>

namespace {

using ui_testing::bytes;
using ui_testing::integer;
using ui_testing::null;
using ui_testing::text;
using ChartCursor = ui_testing::FixtureCursor<ui_testing::ChartColumns>;
using ui_testing::ChartRow;

// Packs the values into the raw bytes a data cell carries, eight to a double, so three values make
// 24 bytes. A caller can append a few characters to get a cell that ends in the middle of a
// double.
std::string doubles(const std::vector<double>& values) {
    return ui_testing::littleEndianDoubles(values);
}
ChartRow domainRow(const std::string& data, const std::string& metric = "Time (s)") {
    return ui_testing::chartDomainRow(data, metric);
}
ChartRow seriesRow(const std::string& title, CursorValue data, const std::string& metric = "Frame time (ms)") {
    return ui_testing::chartSeriesRow(title, std::move(data), metric);
}

// The chart gets a pointer made from a self reference of the cursor, and the caller gets the
// shared pointer to the same object. A test that keeps it can change the rows under a chart that
// is already attached; the others drop it.
std::shared_ptr<ChartCursor> attach(ChartWidget& chart, std::vector<ChartRow> rows) {
    auto cursor = ui_testing::makeFixtureCursor<ui_testing::ChartColumns>(std::move(rows));
    chart.setCursor(makeCursorPtr(cursor->takeSelfReference()));
    return cursor;
}

QPolygonF points(std::initializer_list<QPointF> list) {
    return QPolygonF(QVector<QPointF>(list));
}

TEST(ChartWidget, RowsBecomeSeriesOverTheDomain) {
    struct Case {
        const char* name;
        CursorValue data;
        QPolygonF expected;
    };
    const std::string domain = doubles({0.0, 1.0, 2.0});
    // The domain has three values, so each case expects three points, pairing x and y by index.
    // {5.0, 6.0} with "abc" is 19 bytes: two whole doubles and three bytes over, which leaves the
    // third y at 0.
    const Case cases[] = {
        {"as many values as the domain", bytes(doubles({5.0, 6.0, 7.0})), points({{0, 5}, {1, 6}, {2, 7}})},
        {"a shorter series reads 0.0", bytes(doubles({5.0})), points({{0, 5}, {1, 0}, {2, 0}})},
        {"extra values are ignored", bytes(doubles({5.0, 6.0, 7.0, 8.0})), points({{0, 5}, {1, 6}, {2, 7}})},
        {"a part of a double is ignored", bytes(doubles({5.0, 6.0}) + "abc"), points({{0, 5}, {1, 6}, {2, 0}})},
        {"no data", bytes(""), points({{0, 0}, {1, 0}, {2, 0}})},
        {"a null data cell", null(), points({{0, 0}, {1, 0}, {2, 0}})},
    };
    for (const Case& each : cases) {
        // Rows add to the series a chart already has, so each case needs a fresh chart; a shared
        // one would hold two series in the second case.
        ChartWidget chart;
        attach(chart, {domainRow(domain), seriesRow("fps", each.data)});
        const auto& series = chart.chartPainter().seriesList();
        ASSERT_EQ(series.size(), 1u) << each.name;
        EXPECT_EQ(series[0].points, each.expected) << each.name;
        EXPECT_EQ(series[0].name, QStringLiteral("fps")) << each.name;
    }
}

TEST(ChartWidget, TheDomainNamesTheXAxisAndEachSeriesTheYAxis) {
    ChartWidget chart;
    attach(chart, {domainRow(doubles({0.0, 1.0}) + "xyz", "Frame"),
                   seriesRow("a", bytes(doubles({1.0, 2.0})), "Temperature (C)"),
                   seriesRow("b", bytes(doubles({3.0, 4.0})), "Clock (MHz)")});
    const ChartPainter& painter = chart.chartPainter();
    EXPECT_EQ(painter.xLabelText(), QStringLiteral("Frame"));
    // Both series rows carry a metric, and the later one replaces the label of the earlier.
    EXPECT_EQ(painter.yLabelText(), QStringLiteral("Clock (MHz)"));
    ASSERT_EQ(painter.seriesList().size(), 2u);
    EXPECT_EQ(painter.seriesList()[1].points, points({{0, 3}, {1, 4}})) << "a partial domain double is ignored";
    EXPECT_EQ(painter.seriesList()[1].color, QColor(QStringLiteral("#8bab4d")));
}

TEST(ChartWidget, RowsThatArriveLaterAddToTheSeriesAlreadyThere) {
    ChartWidget chart;
    auto cursor = attach(chart, {});
    EXPECT_TRUE(chart.chartPainter().seriesList().empty());
    EXPECT_EQ(chart.chartPainter().xLabelText(), QString()) << "no rows leave the labels";

    std::vector<ChartRow> rows{domainRow(doubles({0.0, 1.0})), seriesRow("a", bytes(doubles({1.0, 2.0})))};
    // The new rows reach the chart through the cursor attached above, without a second setCursor.
    cursor->setRows(rows);
    ASSERT_EQ(chart.chartPainter().seriesList().size(), 1u);
    std::vector<ChartRow> same{domainRow(doubles({0.0, 1.0})), seriesRow("b", bytes(doubles({3.0, 4.0})))};
    cursor->setRows(same);
    const auto& series = chart.chartPainter().seriesList();
    ASSERT_EQ(series.size(), 2u) << "a data change adds the rows again; nothing is cleared";
    EXPECT_EQ(series[1].name, QStringLiteral("b"));
}

// One series over x 0 to 10 and y 0 to 100 in a 600 x 300 chart. Each test gets its own chart,
// which starts in the fitted view, where the view transform is the identity.
class ChartMouse : public ::testing::Test {
protected:
    void SetUp() override {
        chart.resize(600, 300);
        attach(chart, {domainRow(doubles({0.0, 10.0})), seriesRow("a", bytes(doubles({0.0, 100.0})))});
        // The plot rectangle is set by the first paint.
        chart.grab();
    }
    // Sends the delta as a vertical angle, 120 being one notch of a usual wheel, with no pixel
    // delta. sendEvent runs the handler before it returns, so a test can read the view straight
    // afterwards.
    void wheel(QPoint at, int delta, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(at), QPointF(chart.mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&chart, &event);
    }
    void mouse(QEvent::Type type, QPoint at) {
        QMouseEvent event(type, QPointF(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&chart, &event);
    }
    const QTransform& view() const { return chart.chartPainter().view(); }

    ChartWidget chart;
};

TEST_F(ChartMouse, TheWheelZoomsValuesWithShiftTheDomainWithControlAndBothOtherwise) {
    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        bool domain;
        bool values;
    };
    const Case cases[] = {
        {"no modifier", Qt::NoModifier, true, true},
        {"Shift", Qt::ShiftModifier, false, true},
        {"Control", Qt::ControlModifier, true, false},
        {"Shift and Control", Qt::ShiftModifier | Qt::ControlModifier, true, true},
        {"Alt", Qt::AltModifier, true, true},
    };
    // The factor is 2 to the power of delta / 1000. One notch of 120 gives about 1.087, and a
    // delta of 1200 gives 2^1.2, about 2.3.
    const double notch = std::pow(2.0, 0.12);
    for (const Case& each : cases) {
        chart.grab();
        // Ten notches back would shrink the view to about 0.44, but it stops at the fitted size.
        // That also clears the rounding left by the case before, so the exact comparison below
        // holds.
        wheel(QPoint(300, 150), -1200, Qt::NoModifier);
        ASSERT_EQ(view(), QTransform()) << "scrolling back returns to the fitted view";
        wheel(QPoint(300, 150), 120, each.modifiers);
        EXPECT_NEAR(view().m11(), each.domain ? notch : 1.0, 1e-9) << each.name;
        EXPECT_NEAR(view().m22(), each.values ? notch : 1.0, 1e-9) << each.name;
        wheel(QPoint(300, 150), -120, each.modifiers);
        EXPECT_NEAR(view().m11(), 1.0, 1e-9) << each.name << ": the way back is the inverse";
        EXPECT_NEAR(view().m22(), 1.0, 1e-9) << each.name;
    }
    // Each step multiplies the scale by about 2.3, so five give 64 and the sixth would pass 100.
    // The remaining steps must leave both axes exactly at that limit.
    for (int i = 0; i < 100; ++i) {
        wheel(QPoint(300, 150), 1200, Qt::NoModifier);
    }
    EXPECT_DOUBLE_EQ(view().m11(), 100.0);
    EXPECT_DOUBLE_EQ(view().m22(), 100.0);
}

TEST_F(ChartMouse, DraggingPansFromTheLastPosition) {
    // Zooming first makes room to pan, since at the fitted size the edges leave none.
    wheel(QPoint(300, 150), 1200, Qt::NoModifier); // about 2.3 times
    // A copy, because view() returns a reference and would follow the pans below.
    const QTransform zoomed = view();
    mouse(QEvent::MouseButtonPress, QPoint(300, 150));
    // Two moves of (-10, +5) must add up to (-20, +10). Measuring each from the press and adding
    // them would give (-30, +15) instead.
    mouse(QEvent::MouseMove, QPoint(290, 155));
    mouse(QEvent::MouseMove, QPoint(280, 160));
    EXPECT_NEAR(view().dx(), zoomed.dx() - 20.0, 1e-9);
    EXPECT_NEAR(view().dy(), zoomed.dy() + 10.0, 1e-9);
    mouse(QEvent::MouseButtonRelease, QPoint(280, 160));
    // A new press starts the next drag from (100, 100). The huge move right and up then runs into
    // the limits: dx may not rise above 0, nor dy fall below it.
    mouse(QEvent::MouseButtonPress, QPoint(100, 100));
    mouse(QEvent::MouseMove, QPoint(100 + 5000, 100 - 5000));
    EXPECT_DOUBLE_EQ(view().dx(), 0.0) << "the data's left edge stops at the plot's";
    EXPECT_DOUBLE_EQ(view().dy(), 0.0) << "the data's bottom edge stops at the plot's";
}

} // namespace
