// The chart painter on fixed-size images: the fitted view, the grid and its labels, zoom and pan
// limits, the palette, the degenerate data rectangles, and a reference picture.

#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <set>

#include <ui/ChartPainter.h>
#include <ui/testing/ReferenceImage.h>

namespace {

// Checks a chart painter by drawing into a 600 by 300 image held in memory and then examining both
// the painter's reported geometry and the pixels it left. Tests build a chart, add series, paint,
// and read back the view, the data-to-pixel transform, the grid spacing or the legend rectangle.
// Colour helpers turn pixels into yes-or-no matches or a share of ink, so antialiased drawing can
// be judged with tolerances. One test compares a painted image with a stored picture, and another
// compares the reduced drawing of a dense series with the full polyline drawn by a plain QPainter.
constexpr int kWidth = 600;
constexpr int kHeight = 300;

// The painter is given the address of the image beside it, so image has to stay declared before
// painter: members are constructed in order of declaration.
struct PaintedChart {
    PaintedChart() : image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied), painter(&image) {}
    // White is filled in first because a new QImage has undefined pixels and a second paint would
    // otherwise land on top of the first. The returned reference is to the member, so a later
    // paint changes what an earlier caller holds.
    const QImage& paint() {
        image.fill(Qt::white);
        painter.paint();
        return image;
    }
    QImage image;
    ChartPainter painter;
};

QPolygonF line(std::initializer_list<QPointF> points) {
    return QPolygonF(QVector<QPointF>(points));
}

// Each channel is compared on its own. With the default 40, the first palette colour (70, 153,
// 184) is still matched when it covers about 78 % of a white pixel, while light grey, 122 away in
// red, is not.
bool near(const QColor& a, const QColor& b, int tolerance = 40) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// How much of the first palette colour (#4699b8) covers a pixel over white or grey: 0 to 1.
double seriesInk(const QColor& color) {
    // White and grey have equal red and blue and so give 0, while the full colour gives 184 - 70 =
    // 114, hence the divisor. Half coverage over white gives 57 / 114 = 0.5. Colours with more red
    // than blue turn negative and are clamped to 0.
    return std::clamp((color.blue() - color.red()) / 114.0, 0.0, 1.0);
}

// The rows of the image's plot part left of the legend that hold a pixel of `color`.
std::set<int> rowsWithColor(const QImage& image, const QRect& plot, const QColor& color) {
    // The set is ordered, so a caller can take its first and last elements as the topmost and
    // bottommost coloured rows.
    std::set<int> rows;
    for (int y = plot.top() + 1; y < plot.bottom(); ++y) {
        for (int x = plot.left() + 1; x < plot.right() - 130; ++x) {
            if (near(image.pixelColor(x, y), color)) {
                rows.insert(y);
                break;
            }
        }
    }
    return rows;
}

TEST(ChartPainter, WithoutSeriesTheAxesRunFromMinusOneToElevenAndZeroToTen) {
    PaintedChart chart;
    chart.paint();
    const QRectF shown = chart.painter.visibleData();
    EXPECT_DOUBLE_EQ(shown.left(), 0.0);
    EXPECT_DOUBLE_EQ(shown.right(), 10.0);
    // The fitted 0 to 10 is padded by a tenth, which is 1, at both ends of the value axis only.
    // The rectangle's top holds the lowest value, although that value is drawn at the bottom of
    // the plot.
    EXPECT_NEAR(shown.top(), -1.0, 1e-9);
    EXPECT_NEAR(shown.bottom(), 11.0, 1e-9);
    // A QRect built from two points includes both, so this plot is 521 pixels wide and 251 high;
    // the numbers in other tests follow from that size.
    EXPECT_EQ(chart.painter.plotArea(), QRect(QPoint(70, 10), QPoint(kWidth - 10, kHeight - 40)));
    // The frame is black, the inside white or grid grey.
    EXPECT_EQ(chart.image.pixelColor(70, 150), QColor(Qt::black));
    EXPECT_EQ(chart.image.pixelColor(kWidth - 10, 150), QColor(Qt::black));
}

TEST(ChartPainter, GridStepsAreOneOrFiveTimesAPowerOfTenAndNeverTooClose) {
    struct Case {
        const char* name;
        double top;
        double bottom;
        // The smallest permitted step that spans at least 30 pixels. For 0 to 60 the padded range
        // is 72, so 30 pixels stand for 72 * 30 / 251 = 8.6 units and the next step of the 1 or 5
        // series is 10.
        double expectedValueStep;
    };
    // A plot of 251 pixels' height; the values are padded by 10 % on both sides.
    const Case cases[] = {
        {"0..10 needs 1.43 per 30 px", 0.0, 10.0, 5.0},
        {"0..1 needs 0.143", 0.0, 1.0, 0.5},
        {"0..0.1 needs 0.0143", 0.0, 0.1, 0.05},
        {"0..60 needs 8.6", 0.0, 60.0, 10.0},
        {"0..500 needs 71.7", 0.0, 500.0, 100.0},
    };
    for (const Case& each : cases) {
        PaintedChart chart;
        chart.painter.addSeries(line({{0.0, each.top}, {10.0, each.bottom}}), QStringLiteral("s"));
        chart.paint();
        // The vertical scale is negative because values grow upwards and pixel rows downwards.
        // Grid spacing is in pixels, so dividing by this scale turns it back into data units.
        const double pixelsPerUnit = -chart.painter.dataToPixels().m22();
        EXPECT_NEAR(chart.painter.gridSpacing().height() / pixelsPerUnit, each.expectedValueStep, 1e-9) << each.name;
        EXPECT_GE(chart.painter.gridSpacing().height(), 30.0) << each.name;
        EXPECT_GE(chart.painter.gridSpacing().width(), 50.0) << each.name;
    }
}

TEST(ChartPainter, LabelsCarryTheDecimalsOfTheirStep) {
    struct Case {
        double value;
        double step;
        const char* expected;
    };
    // Step 5 gives no decimals, 1 and 0.5 give one, 0.05 gives two and 0.001 gives four. A
    // negative value that rounds to zero loses its sign, as with -0.4 at step 5, which reads "0".
    const Case cases[] = {
        {1.5, 0.5, "1.5"},      {2.0, 0.5, "2.0"},     {0.15, 0.05, "0.15"}, {15.0, 5.0, "15"},
        {150.0, 50.0, "150"},   {3.0, 1.0, "3.0"},     {-0.00001, 0.5, "0.0"}, {-0.4, 5.0, "0"},
        {-0.004, 0.05, "0.00"}, {-2.5, 0.5, "-2.5"},   {0.001, 0.001, "0.0010"},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(ChartPainter::labelText(each.value, each.step), QString::fromLatin1(each.expected))
            << each.value << " at step " << each.step;
    }
}

TEST(ChartPainter, ZoomStaysBetweenOneAndOneHundredAndKeepsThePointUnderThePointer) {
    PaintedChart chart;
    chart.paint();
    chart.painter.zoomAt(QPointF(300, 100), 0.5, 0.5);
    EXPECT_EQ(chart.painter.view(), QTransform()) << "zooming out of the fitted view changes nothing";

    const QPointF pointer(300, 100);
    // The data point under the pointer is noted before the zoom; mapping the same pixel back
    // afterwards has to give the same point, even with different factors on the two axes.
    const QPointF before = chart.painter.dataToPixels().inverted().map(pointer);
    chart.painter.zoomAt(pointer, 2.0, 3.0);
    chart.paint();
    EXPECT_DOUBLE_EQ(chart.painter.view().m11(), 2.0);
    EXPECT_DOUBLE_EQ(chart.painter.view().m22(), 3.0);
    const QPointF after = chart.painter.dataToPixels().inverted().map(pointer);
    EXPECT_NEAR(after.x(), before.x(), 1e-9);
    EXPECT_NEAR(after.y(), before.y(), 1e-9);

    // Factors multiply the current scale and the axes are limited separately: 2 * 1000 is cut to
    // 100 across, while 3 * 1 stays 3 down.
    chart.painter.zoomAt(pointer, 1000.0, 1.0);
    EXPECT_DOUBLE_EQ(chart.painter.view().m11(), 100.0);
    EXPECT_DOUBLE_EQ(chart.painter.view().m22(), 3.0);
    chart.painter.zoomAt(pointer, 1e-6, 1e-6);
    EXPECT_DOUBLE_EQ(chart.painter.view().m11(), 1.0);
    EXPECT_DOUBLE_EQ(chart.painter.view().m22(), 1.0);
}

TEST(ChartPainter, PanningNeverMovesTheFittedDataOutOfThePlot) {
    PaintedChart chart;
    chart.painter.addSeries(line({{0.0, 0.0}, {10.0, 100.0}}), QStringLiteral("s"));
    chart.paint();
    const QRectF fitted = chart.painter.visibleData();
    chart.painter.pan(40.0, -40.0);
    EXPECT_EQ(chart.painter.view(), QTransform()) << "at scale 1 there is nothing to pan";

    chart.painter.zoomAt(QPointF(300, 150), 4.0, 4.0);
    const QSize plot = chart.painter.plotArea().size();
    // The drags add up, since the view is not reset between them. The huge ones run into the
    // limits on both axes in every combination of directions.
    const QPointF drags[] = {{1e6, 1e6}, {-1e6, -1e6}, {1e6, -1e6}, {-1e6, 1e6}, {-30.0, 20.0}};
    for (const QPointF& drag : drags) {
        chart.painter.pan(drag.x(), drag.y());
        chart.paint();
        const QRectF shown = chart.painter.visibleData();
        EXPECT_GE(shown.left(), fitted.left() - 1e-9) << drag.x() << "," << drag.y();
        EXPECT_LE(shown.right(), fitted.right() + 1e-9) << drag.x() << "," << drag.y();
        EXPECT_GE(shown.top(), fitted.top() - 1e-9) << drag.x() << "," << drag.y();
        EXPECT_LE(shown.bottom(), fitted.bottom() + 1e-9) << drag.x() << "," << drag.y();
    }
    chart.painter.pan(-1e6, 1e6);
    // At scale 4 the data is 4 * 521 pixels wide, so it can move left by at most 3 * 521 = 1563
    // before its right end would leave the plot's edge. Vertically the limit is 3 * 251 = 753
    // downwards, where the highest values meet the top.
    EXPECT_DOUBLE_EQ(chart.painter.view().dx(), plot.width() * (1.0 - 4.0));
    EXPECT_DOUBLE_EQ(chart.painter.view().dy(), plot.height() * (4.0 - 1.0));
}

TEST(ChartPainter, AFourthSeriesTakesTheFirstColourAgain) {
    PaintedChart chart;
    for (int i = 0; i < 4; ++i) {
        chart.painter.addSeries(line({{0.0, double(i)}, {1.0, double(i)}}), QString::number(i));
    }
    // As the fifth series it would be due the second palette colour, but a colour passed in wins.
    // A series without points still gets its place in the list.
    chart.painter.addSeries(line({}), QStringLiteral("own"), QColor(Qt::red));
    const auto& series = chart.painter.seriesList();
    ASSERT_EQ(series.size(), 5u);
    EXPECT_EQ(series[0].color, QColor(QStringLiteral("#4699b8")));
    EXPECT_EQ(series[1].color, QColor(QStringLiteral("#8bab4d")));
    EXPECT_EQ(series[2].color, QColor(QStringLiteral("#e4902e")));
    EXPECT_EQ(series[3].color, QColor(QStringLiteral("#4699b8")));
    EXPECT_EQ(series[4].color, QColor(Qt::red));
}

// A flat line, a single point and a vertical run have no extent on one axis: that axis is widened
// to one unit around the value, so the transform stays finite and the data lands mid-plot.
TEST(ChartPainter, DegenerateDataIsDrawnInTheMiddleOfAWidenedRange) {
    struct Case {
        const char* name;
        QPolygonF points;
        // Set where the points form a line along one row. The vertical run and the single point
        // are left out of the row check below.
        bool horizontalLine;
    };
    const Case cases[] = {
        {"one value repeated", line({{0.0, 7.0}, {5.0, 7.0}, {10.0, 7.0}}), true},
        {"negative flat line", line({{-3.0, -2.0}, {3.0, -2.0}}), true},
        {"zero everywhere", line({{0.0, 0.0}, {1.0, 0.0}}), true},
        {"a single point", line({{4.0, 3.0}}), false},
        {"one domain value", line({{2.0, 1.0}, {2.0, 5.0}}), false},
    };
    for (const Case& each : cases) {
        PaintedChart chart;
        chart.painter.addSeries(each.points, QStringLiteral("s"));
        const QImage& image = chart.paint();
        const QTransform& toPixels = chart.painter.dataToPixels();
        ASSERT_TRUE(std::isfinite(toPixels.m11()) && std::isfinite(toPixels.m22()) &&
                    std::isfinite(toPixels.dx()) && std::isfinite(toPixels.dy()))
            << each.name;
        const QRect plot = chart.painter.plotArea();
        // The middle of the data's bounding box has to land in the middle of the plot, which here
        // is about x 330.5 and y 134.5. For a single point the box has no size and its centre is
        // the point itself.
        const QPointF centre = toPixels.map(each.points.boundingRect().center());
        EXPECT_NEAR(centre.x(), plot.left() + plot.width() / 2.0, 1.0) << each.name;
        EXPECT_NEAR(centre.y(), plot.bottom() - plot.height() / 2.0, 1.0) << each.name;
        EXPECT_GE(chart.painter.gridSpacing().height(), 30.0) << each.name;
        EXPECT_TRUE(std::isfinite(chart.painter.gridSpacing().width())) << each.name;
        const QString label = ChartPainter::labelText(chart.painter.visibleData().top(), 0.1);
        EXPECT_FALSE(label.contains(QLatin1String("nan")) || label.contains(QLatin1String("inf"))) << each.name;
        if (each.horizontalLine) {
            const std::set<int> rows = rowsWithColor(image, plot, chart.painter.seriesList()[0].color);
            // An empty set has no first or last row to dereference, so the test must stop here
            // rather than go on.
            ASSERT_FALSE(rows.empty()) << each.name;
            // The distance is between the outermost coloured rows, so a stray stroke elsewhere in
            // the plot fails this as well as a line that is too thick or slanted.
            EXPECT_LE(*rows.rbegin() - *rows.begin(), 3) << each.name << ": one horizontal line";
            EXPECT_NEAR(*rows.begin(), centre.y(), 3.0) << each.name;
        }
    }
}

// A run of one sample per series: each series is a dot in its colour with its value beside it.
TEST(ChartPainter, ASingleSampleIsADotWithItsValue) {
    PaintedChart chart;
    chart.painter.addSeries(line({{1.5, 17.25}}), QStringLiteral("Average"));
    chart.painter.addSeries(line({{1.5, 12.5}}), QStringLiteral("Minimum"));
    const QImage& image = chart.paint();
    const QColor color = chart.painter.seriesList()[0].color;
    const QPointF dot = chart.painter.dataToPixels().map(QPointF(1.5, 17.25));
    EXPECT_TRUE(near(image.pixelColor(dot.toPoint()), color, 10)) << "the dot";
    const QPointF other = chart.painter.dataToPixels().map(QPointF(1.5, 12.5));
    EXPECT_TRUE(chart.painter.plotArea().contains(other.toPoint())) << "every series' sample is in the view";
    EXPECT_TRUE(near(image.pixelColor(other.toPoint()), chart.painter.seriesList()[1].color, 10));
    int valueInk = 0;
    // The searched box covers the 20 rows above the dot's centre and starts 8 pixels to its right,
    // which keeps the dot's own ink out of the count. The text is found by the series colour.
    for (int y = static_cast<int>(dot.y()) - 20; y < static_cast<int>(dot.y()); ++y) {
        for (int x = static_cast<int>(dot.x()) + 8; x < static_cast<int>(dot.x()) + 60; ++x) {
            valueInk += seriesInk(image.pixelColor(x, y)) > 0.5 ? 1 : 0;
        }
    }
    EXPECT_GT(valueInk, 20) << "the value right of the dot";
}

// Series without samples: no grid and no dots, the no-data text in the middle of the plot.
TEST(ChartPainter, AChartWithoutSamplesSaysSo) {
    // Counts dark pixels in a band of 21 rows around the plot's middle. Staying 20 pixels away
    // from both sides keeps the black frame out, so only text can add to the count.
    const auto inkInMiddle = [](const QImage& image, const QRect& plot) {
        int ink = 0;
        for (int y = plot.center().y() - 10; y <= plot.center().y() + 10; ++y) {
            for (int x = plot.left() + 20; x < plot.right() - 20; ++x) {
                ink += image.pixelColor(x, y).lightness() < 100 ? 1 : 0;
            }
        }
        return ink;
    };
    for (const bool withText : {false, true}) {
        PaintedChart chart;
        for (const char* name : {"Minimum", "Maximum", "Average"}) {
            chart.painter.addSeries(QPolygonF(), QString::fromLatin1(name));
        }
        if (withText) {
            chart.painter.setNoDataText(QStringLiteral("No samples"));
        }
        const QImage& image = chart.paint();
        const QRect plot = chart.painter.plotArea();
        // Grid lines cross the whole plot: none meets its left column or its bottom row.
        int gridPixels = 0;
        for (int y = plot.top() + 1; y < plot.bottom(); ++y) {
            gridPixels += near(image.pixelColor(plot.left() + 3, y), Qt::lightGray, 10) ? 1 : 0;
        }
        for (int x = plot.left() + 1; x < plot.right(); ++x) {
            gridPixels += near(image.pixelColor(x, plot.bottom() - 3), Qt::lightGray, 10) ? 1 : 0;
        }
        EXPECT_EQ(gridPixels, 0) << "no grid";
        // Without a text set, the middle has to stay empty: the painter must not supply wording of
        // its own.
        EXPECT_EQ(inkInMiddle(image, plot) > 0, withText);
    }
}

// The legend stays at the plot's top right unless the lines cross it there; then it takes the
// corner that they cross least.
TEST(ChartPainter, TheLegendTakesTheCornerTheLinesCrossLeast) {
    struct Case {
        const char* name;
        // The steep start of the first case and the last point of the third stretch the value
        // range to 0 to 10. Without them the lines would be flat and drawn mid-plot, away from the
        // corners under test.
        QPolygonF points;
        bool left;
        bool top;
    };
    const Case cases[] = {
        {"along the bottom", line({{0.0, 10.0}, {0.1, 0.0}, {10.0, 0.0}}), false, true},
        {"rising to the top right", line({{0.0, 0.0}, {10.0, 10.0}}), true, true},
        {"along the top", line({{0.0, 10.0}, {10.0, 10.0}, {5.0, 0.0}}), false, false},
    };
    for (const Case& each : cases) {
        PaintedChart chart;
        chart.painter.addSeries(each.points, QStringLiteral("Frame time"));
        chart.paint();
        const QRect plot = chart.painter.plotArea();
        const QRect legend = chart.painter.legendRect();
        // The rising line leaves both the top left and the bottom right corner clear, and the top
        // left is the one wanted.
        EXPECT_EQ(legend.center().x() < plot.center().x(), each.left) << each.name;
        EXPECT_EQ(legend.center().y() < plot.center().y(), each.top) << each.name;
        EXPECT_TRUE(plot.contains(legend)) << each.name;
    }
}

TEST(ChartPainter, ATinyDeviceDrawsWithoutAPlot) {
    // With margins of 10 above and 40 below, these heights leave no rows for a plot: at 49 it
    // would run from row 10 to row 9. Nothing is asserted; the calls only have to return,
    // including zoom and pan, whose limits depend on the plot size.
    for (const QSize size : {QSize(1, 1), QSize(60, 30), QSize(80, 49), QSize(200, 20)}) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        ChartPainter painter(&image);
        painter.addSeries(line({{0.0, 1.0}, {1.0, 2.0}}), QStringLiteral("s"));
        painter.paint();
        painter.zoomAt(QPointF(0, 0), 2.0, 2.0);
        painter.pan(10, 10);
        painter.paint();
    }
}

// Dense series are drawn reduced to a few points per pixel column and in short runs; the picture
// must stay that of the whole polyline.
TEST(ChartPainter, ADenseSeriesLooksAsTheWholePolylineDrawn) {
    struct Case {
        const char* name;
        double zoom;
        double panX;
    };
    // Zooming by 7 at x 300 shifts the view by 230 * -6 = -1380, and the pan takes it to -2280.
    // That is short of the limit of 521 * -6 = -3126, so the data runs past both sides of the
    // plot.
    const Case cases[] = {{"fitted", 1.0, 0.0}, {"zoomed and panned", 7.0, -900.0}};
    for (const Case& each : cases) {
        QPolygonF dense;
        for (int i = 0; i < 20000; ++i) {
            const double t = i * 0.01;
            // The remainder term adds a repeatable jitter of 0 to 3, so neighbouring samples jump
            // up and down. In the fitted view about 38 samples share a pixel column, which makes
            // the reduction matter.
            dense.append(QPointF(t, 20.0 + 5.0 * std::sin(t * 0.9) + ((i * 7919) % 101) * 0.03));
        }
        PaintedChart chart;
        PaintedChart blank; // the same chart with the series drawn in white
        chart.painter.addSeries(dense, QStringLiteral("dense"));
        blank.painter.addSeries(dense, QStringLiteral("dense"), QColor(Qt::white));
        // Both charts go through identical steps so that their transforms agree; below, the
        // transform and plot area of one are used to draw on the image of the other.
        for (PaintedChart* drawn : {&chart, &blank}) {
            drawn->paint();
            drawn->painter.zoomAt(QPointF(300, 150), each.zoom, 1.0);
            drawn->painter.pan(each.panX, 0.0);
            drawn->paint();
        }
        const QImage& reduced = chart.image;
        QImage& whole = blank.image;
        {
            // The inner block ends this painter before the pixels are read. The clip is needed
            // because the zoomed polyline reaches far outside the plot.
            QPainter painter(&whole);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setClipRect(chart.painter.plotArea());
            QPen pen(chart.painter.seriesList()[0].color);
            pen.setWidth(2);
            painter.setPen(pen);
            painter.drawPolyline(chart.painter.dataToPixels().map(dense));
        }
        // Overdraw makes the whole polyline's edges a little darker; what counts is that no pixel it
        // covers is left blank, and the reduced drawing covers nothing that the whole one leaves blank.
        const QRect plot = chart.painter.plotArea().adjusted(1, 1, -131, -1);
        int missing = 0;
        int extra = 0;
        for (int y = plot.top(); y <= plot.bottom(); ++y) {
            for (int x = plot.left(); x <= plot.right(); ++x) {
                const double inkWhole = seriesInk(whole.pixelColor(x, y));
                const double inkReduced = seriesInk(reduced.pixelColor(x, y));
                // The gap between 0.5 and 0.1 ignores pixels whose edges merely differ in shade.
                // Only clear ink against nearly blank counts.
                missing += inkWhole > 0.5 && inkReduced < 0.1;
                extra += inkReduced > 0.5 && inkWhole < 0.1;
            }
        }
        const double pixels = double(plot.width()) * plot.height();
        // The compared area is 389 by 249 pixels, so 0.5 % allows about 484 of them to differ in
        // each direction.
        EXPECT_LE(missing / pixels, 0.005) << each.name;
        EXPECT_LE(extra / pixels, 0.005) << each.name;
    }
}

TEST(ChartPainter, ThreeSeriesMatchTheirReference) {
    PaintedChart chart;
    QPolygonF frameTimes, temperatures, clocks;
    // Time runs from 0 to 30 in half steps. The curves stay between 6 and 24, so they share one
    // value axis and cross each other.
    for (int i = 0; i <= 60; ++i) {
        const double t = i * 0.5;
        frameTimes.append(QPointF(t, 16.0 + 4.0 * std::sin(t * 0.7)));
        temperatures.append(QPointF(t, 10.0 + t * 0.4));
        clocks.append(QPointF(t, 24.0 - 0.02 * t * t));
    }
    chart.painter.setXLabel(QStringLiteral("Time (s)"));
    chart.painter.setYLabel(QStringLiteral("Frame time (ms)"));
    chart.painter.addSeries(frameTimes, QStringLiteral("Frame time"));
    chart.painter.addSeries(temperatures, QStringLiteral("Temperature"));
    chart.painter.addSeries(clocks, QStringLiteral("Clock"));
    const QImage& image = chart.paint();
    const QString reference = QDir(QStringLiteral(VANTREL_UI_REFERENCE_DIR)).filePath(QStringLiteral("chart_three_series.png"));
    // An empty string means the images match; otherwise the returned text appears in the failure
    // message.
    EXPECT_EQ(ui_testing::matchReference(image, reference), QString());
    // The y label reads bottom to top in the strip at the widget's left edge, from its top on.
    bool labelInStrip = false;
    // The strip of 20 columns lies within the 70-pixel left margin, outside the frame. The search
    // stops after the first row that holds a dark pixel.
    for (int y = 0; y < chart.painter.plotArea().height() && !labelInStrip; ++y) {
        for (int x = 0; x < 20; ++x) {
            labelInStrip = labelInStrip || image.pixelColor(x, y).lightness() < 128;
        }
    }
    EXPECT_TRUE(labelInStrip);
}

} // namespace
