/*
 * Draws line charts with a grid, axis labels and a legend onto a Qt paint device. Callers add
 * series and move the view with pan() and zoomAt(); nothing is drawn until paint(), which sets
 * plotRect, then has fitData() build dataTransform from the bounds of the series and the view,
 * then has computeGrid() derive the grid from that transform. The drawing helpers only read this
 * state, so that order has to hold. The view is stored apart from the data fit, which is why zoom
 * and pan survive new data.
 */
#include "ui/ChartPainter.h"

#include <QLineF>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace {

constexpr int kLineHeight = 20;
// The y label takes the first kLineHeight pixels and the value labels lie between it and the plot,
// whose left edge is therefore x = 50 + 20 = 70.
constexpr int kValueLabelMargin = 50;
constexpr int kMargin = 10;
constexpr double kDomainLineDistance = 50.0;
constexpr double kValueLineDistance = 30.0;
constexpr int kStrokeRun = 32;
constexpr int kLegendInset = 12;
constexpr int kLegendRow = 20;
constexpr int kLegendWidth = 120;
constexpr double kDotRadius = 3.5;

const QColor kPalette[] = {QColor(0x46, 0x99, 0xb8), QColor(0x8b, 0xab, 0x4d), QColor(0xe4, 0x90, 0x2e)};

// The spacing of 1 or 5 times a power of ten that keeps lines at least `minimumPixels` apart.
double gridStepFor(double minimumPixels, double pixelsPerUnit) {
    // `need` is the smallest step allowed, in data units. At 10 pixels per unit and a minimum of
    // 30 pixels it is 3: the next power of ten is 10, its half 5 is still above 3, so lines come
    // every 5 units, or 50 pixels. At 4 pixels per unit it is 7.5, so 5 is too small and the step
    // is 10.
    const double need = minimumPixels / pixelsPerUnit;
    const double power = std::pow(10.0, std::ceil(std::log10(need)));
    return power / 2.0 > need ? power / 2.0 : power;
}

// A range of zero size has no scale: widen it to one unit around its value.
void widenIfEmpty(double& low, double& high) {
    // A lone value of 7 becomes the range 6.5 to 7.5, which keeps fitData() from dividing by zero.
    if (!(high > low)) {
        low -= 0.5;
        high = low + 1.0;
    }
}

// The series in pixels as drawn: of each run of consecutive points in one pixel column only the
// first, lowest, highest and last stay (in their order), which looks the same at a fraction of the
// segments. Points left or right of the plot count as one column each side, so that the lines into
// the plot keep their slope. Points that do not map to a finite position are left out.
QPolygonF pixelPolyline(const QPolygonF& points, const QTransform& toPixels, const QRect& plot) {
    // Points outside the plot get these stand-alone column numbers instead of their own x, so the
    // cast to long below only meets an x inside the plot.
    constexpr long kLeftOfPlot = std::numeric_limits<long>::min();
    constexpr long kRightOfPlot = std::numeric_limits<long>::max();
    QPolygonF out;
    // For points in order of x, four per column plus the two outside columns are the most that can
    // be kept. An x that goes back and forth starts more runs, and the polygon then grows past
    // this.
    out.reserve(std::min<int>(points.size(), 4 * (plot.width() + 2)));
    long column = 0;
    QPointF first, lowest, highest, last;
    int firstAt = 0, lowestAt = 0, highestAt = 0, lastAt = 0;
    bool inRun = false;
    // Writes out the finished run in the order of the point indices. The values 5, 9, 2, 6 in one
    // column all stay, as first, highest, lowest and last; a run of one point has the same index
    // four times and goes out once.
    const auto flush = [&] {
        struct Kept {
            int at;
            QPointF point;
        };
        Kept kept[] = {{firstAt, first}, {lowestAt, lowest}, {highestAt, highest}, {lastAt, last}};
        std::sort(std::begin(kept), std::end(kept), [](const Kept& a, const Kept& b) { return a.at < b.at; });
        int previous = -1;
        for (const Kept& each : kept) {
            if (each.at != previous) {
                out.append(each.point);
                previous = each.at;
            }
        }
    };
    for (int i = 0; i < points.size(); ++i) {
        const QPointF p = toPixels.map(points[i]);
        // Skipping a point does not end the run, so the points on both sides of a gap are joined
        // by a line.
        if (!std::isfinite(p.x()) || !std::isfinite(p.y())) {
            continue;
        }
        const long pointColumn = p.x() < plot.left()    ? kLeftOfPlot
                                 : p.x() > plot.right() ? kRightOfPlot
                                                        : static_cast<long>(std::floor(p.x()));
        if (inRun && pointColumn == column) {
            // Pixel y grows downwards, so `lowest` is the topmost point on the screen. The strict
            // comparisons keep the earliest of equal extremes.
            if (p.y() < lowest.y()) {
                lowest = p;
                lowestAt = i;
            }
            if (p.y() > highest.y()) {
                highest = p;
                highestAt = i;
            }
            last = p;
            lastAt = i;
            continue;
        }
        if (inRun) {
            flush();
        }
        inRun = true;
        column = pointColumn;
        first = lowest = highest = last = p;
        firstAt = lowestAt = highestAt = lastAt = i;
    }
    // The last run has no later point to end it.
    if (inRun) {
        flush();
    }
    return out;
}

// Whether the segment from `a` to `b` touches the rectangle.
bool crosses(const QPointF& a, const QPointF& b, const QRectF& rect) {
    // A segment wholly inside meets no edge, so its ends are tested first. This also covers a
    // segment whose two ends are the same point.
    if (rect.contains(a) || rect.contains(b)) {
        return true;
    }
    const QLineF segment(a, b);
    const QLineF edges[] = {{rect.topLeft(), rect.topRight()},
                            {rect.topRight(), rect.bottomRight()},
                            {rect.bottomRight(), rect.bottomLeft()},
                            {rect.bottomLeft(), rect.topLeft()}};
    for (const QLineF& edge : edges) {
        if (segment.intersects(edge, nullptr) == QLineF::BoundedIntersection) {
            return true;
        }
    }
    return false;
}

} // namespace

ChartPainter::ChartPainter(QPaintDevice* paintDevice) : device(paintDevice) {}

void ChartPainter::addSeries(const QPolygonF& points, const QString& name) {
    // The colour follows from the number of series already there, so the fourth series gets the
    // first colour again. The divisor has to match the length of kPalette.
    addSeries(points, name, kPalette[series.size() % 3]);
}

void ChartPainter::addSeries(const QPolygonF& points, const QString& name, const QColor& color) {
    series.push_back(ChartSeries{points, name, color});
}

void ChartPainter::pan(double dx, double dy) {
    // Qt applies the left factor first, so the shift comes after the zoom and is in screen pixels
    // at any zoom level.
    viewTransform = viewTransform * QTransform::fromTranslate(dx, dy);
    clampView();
}

void ChartPainter::zoomAt(const QPointF& position, double fx, double fy) {
    const double sx = viewTransform.m11();
    const double sy = viewTransform.m22();
    // Limits the factors so that the resulting scale stays between 1 and kMaxZoom: at scale 4 a
    // factor of 0.1 is raised to 0.25, which ends at exactly 1. Without this the translation below
    // would be worked out for a zoom that clampView() then cuts back, and the chart would slide.
    fx = std::max(std::min(fx, kMaxZoom / sx), 1.0 / sx);
    fy = std::max(std::min(fy, kMaxZoom / sy), 1.0 / sy);
    viewTransform = viewTransform * QTransform::fromScale(fx, fy);
    // The view's origin is the plot's bottom left corner. Scaling by 2 moves a point at q.x = 100
    // to 200, and the shift of 100 - 200 = -100 brings it back, so the data under `position` stays
    // there unless clampView() has to move it.
    const QPointF q = position - QPointF(plotRect.bottomLeft());
    viewTransform = viewTransform * QTransform::fromTranslate(q.x() - fx * q.x(), q.y() - fy * q.y());
    clampView();
}

void ChartPainter::clampView() {
    double sx = std::min(viewTransform.m11(), kMaxZoom);
    // Written as a negated comparison so that a NaN scale also becomes 1.
    if (!(sx > 1.0)) {
        sx = 1.0;
    }
    double sy = std::min(viewTransform.m22(), kMaxZoom);
    if (!(sy > 1.0)) {
        sy = 1.0;
    }
    // Keeps the zoomed data covering the whole plot. With a width of 300 and a scale of 2 the data
    // is 600 pixels wide, so dx may run from -300 to 0; at scale 1 only 0 is left. For dy the
    // signs are reversed, because the data extends upwards from the origin, towards negative y.
    const double dx = std::max(std::min(viewTransform.dx(), 0.0), plotRect.width() * (1.0 - sx));
    const double dy = std::min(std::max(viewTransform.dy(), 0.0), plotRect.height() * (sy - 1.0));
    viewTransform = QTransform(sx, 0.0, 0.0, sy, dx, dy);
}

void ChartPainter::fitData() {
    // The bounds of every point; the union of bounding rectangles would drop those of single points.
    double left = std::numeric_limits<double>::infinity();
    double right = -left;
    double top = left;
    double bottom = -left;
    for (const ChartSeries& each : series) {
        for (const QPointF& point : each.points) {
            // A NaN coordinate leaves the bounds alone, since std::min and std::max return their
            // first argument when the comparison is false.
            left = std::min(left, point.x());
            right = std::max(right, point.x());
            top = std::min(top, point.y());
            bottom = std::max(bottom, point.y());
        }
    }
    // Still infinite bounds mean that there were no points; the plot then spans 0 to 10 both ways.
    if (!(left <= right)) {
        left = top = 0.0;
        right = bottom = 10.0;
    }
    widenIfEmpty(left, right);
    widenIfEmpty(top, bottom);
    // Taken before either bound moves, so both margins are equal: values from 10 to 20 get the
    // range 9 to 21. Here `top` is the smallest value and `bottom` the largest.
    const double height = bottom - top;
    bottom += 0.1 * height;
    top -= 0.1 * height;
    // The steps apply from left to right: move the smallest corner to zero, scale to pixels with y
    // flipped, apply the view, then move to the plot's bottom left corner. The view has to come
    // before the last step, because pan(), zoomAt() and clampView() measure from that corner.
    dataTransform = QTransform::fromTranslate(-left, -top) *
                    QTransform::fromScale(plotRect.width() / (right - left), -plotRect.height() / (bottom - top)) *
                    viewTransform * QTransform::fromTranslate(plotRect.left(), plotRect.bottom());
}

void ChartPainter::computeGrid() {
    // The y scale in dataTransform is negative because of the flip; the steps need it positive.
    const double pixelsPerDomainUnit = dataTransform.m11();
    const double pixelsPerValueUnit = -dataTransform.m22();
    valueStep = gridStepFor(kValueLineDistance, pixelsPerValueUnit);
    domainStep = gridStepFor(kDomainLineDistance, pixelsPerDomainUnit);
    gridStep = QSizeF(domainStep * pixelsPerDomainUnit, valueStep * pixelsPerValueUnit);

    const QPointF origin = dataTransform.map(QPointF(0.0, 0.0));
    // The offset of the grid lines from pixel 0, so that a line falls on data value 0 even when
    // that lies outside the plot.
    const double rx = std::remainder(origin.x(), gridStep.width());
    const double ry = std::remainder(origin.y(), gridStep.height());
    // The first line at or right of the plot's left edge. With a step of 60 and zero at x = 140,
    // rx is 20; for a left edge of 70, 50 / 60 rounds up to 1 and the line is at 80.
    gridOrigin.setX(std::ceil((plotRect.left() - rx) / gridStep.width()) * gridStep.width() + rx);
    // The lowest line strictly above the plot's bottom. With a step of 40, ry = 5 and a bottom of
    // 360, the rounding gives 365 and one step less is 325.
    gridOrigin.setY(std::ceil((plotRect.bottom() - ry) / gridStep.height()) * gridStep.height() + ry -
                    gridStep.height());
}

QString ChartPainter::labelText(double value, double step) {
    // One digit more than the step's power of ten, cut to a whole number: a step of 0.5 gives 1
    // decimal, 0.05 gives 2 and 5 gives none.
    const int decimals = static_cast<int>(std::max(1.0 - std::log10(step), 0.0));
    // Mapping a pixel back to data can give -1e-16 for the zero line, which would print as "-0.0".
    // The limit is smaller than a step, so no other line turns into 0.
    if (std::abs(value) < std::pow(10.0, -decimals)) {
        value = 0.0;
    }
    return QString::number(value, 'f', decimals);
}

QRectF ChartPainter::visibleData() const {
    const QTransform inverse = dataTransform.inverted();
    // Uses left plus width and bottom minus height, the extent that fitData() scales to; QRect's
    // right() and top() lie one pixel further in. The result's top() is the smallest visible
    // value, as y is in data units.
    const QPointF bottomLeft = inverse.map(QPointF(plotRect.left(), plotRect.bottom()));
    const QPointF topRight = inverse.map(QPointF(plotRect.left() + plotRect.width(), plotRect.bottom() - plotRect.height()));
    return QRectF(QPointF(bottomLeft.x(), bottomLeft.y()), QPointF(topRight.x(), topRight.y()));
}

void ChartPainter::paint() {
    QPainter painter(device);
    // The second point is the bottom right corner itself, so a device of 400 by 300 gives a plot
    // from (70, 10) to (390, 260), which QRect counts as 321 by 251 pixels.
    plotRect = QRect(QPoint(kValueLabelMargin + kLineHeight, kMargin),
                     QPoint(device->width() - kMargin, device->height() - 40));
    // A device too small for a plot gets the texts it has room for and nothing else.
    const bool hasPlot = plotRect.width() > 0 && plotRect.height() > 0;
    if (hasPlot) {
        fitData();
        computeGrid();
    }

    painter.drawText(QRect(plotRect.left(), plotRect.bottom() + kLineHeight, plotRect.width(), kLineHeight),
                     Qt::AlignCenter, xLabel);
    painter.save();
    // After this turn the x axis points up the screen, so the negative x range of the text box
    // covers the plot's height along the device's left edge.
    painter.rotate(270.0);
    painter.drawText(QRect(-plotRect.height(), 0, plotRect.height(), kLineHeight), Qt::AlignCenter, yLabel);
    painter.restore();
    if (!hasPlot) {
        return;
    }

    if (!hasSamples()) {
        painter.setPen(Qt::black);
        // An outline reaches one pixel past the size it is given, hence the minus 1 to end on the
        // plot's last pixel.
        painter.drawRect(plotRect.x(), plotRect.y(), plotRect.width() - 1, plotRect.height() - 1);
        painter.drawText(plotRect.adjusted(kMargin, kMargin, -kMargin, -kMargin), Qt::AlignCenter | Qt::TextWordWrap,
                         noDataText);
        return;
    }
    drawValueGrid(painter);
    drawDomainGrid(painter);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Zoomed lines run past the plot. The save and restore around the series keep this clip and
    // the antialiasing away from the frame and the legend.
    painter.setClipRect(plotRect, Qt::ReplaceClip);
    QPen pen;
    pen.setWidth(2);
    for (const ChartSeries& each : series) {
        pen.setColor(each.color);
        painter.setPen(pen);
        // Short runs stroke much faster than one long self-crossing outline; neighbours share an end.
        const QPolygonF line = pixelPolyline(each.points, dataTransform, plotRect);
        if (line.size() == 1) {
            drawSingleSample(painter, each);
            continue;
        }
        // Runs start at 0, 31, 62 and so on and hold up to 32 points. A line of 40 points is drawn
        // as 0 to 31 and 31 to 39; the loop condition prevents a run of a single point.
        for (int start = 0; start + 1 < line.size(); start += kStrokeRun - 1) {
            painter.drawPolyline(line.constData() + start, std::min(kStrokeRun, line.size() - start));
        }
    }
    painter.restore();

    painter.setPen(Qt::black);
    painter.drawRect(plotRect.x(), plotRect.y(), plotRect.width() - 1, plotRect.height() - 1);
    drawLegend(painter);
}

void ChartPainter::drawValueGrid(QPainter& painter) const {
    // A step of zero or NaN would keep the loop below from ever moving on.
    if (!(gridStep.height() > 0.0) || !std::isfinite(gridStep.height())) {
        return;
    }
    painter.save();
    const QTransform inverse = dataTransform.inverted();
    for (double c = gridOrigin.y(); c > plotRect.top(); c -= gridStep.height()) {
        const int y = static_cast<int>(c);
        painter.setPen(Qt::lightGray);
        painter.drawLine(plotRect.left(), y, plotRect.right(), y);
        painter.setPen(Qt::black);
        // The label box is 20 pixels high and centred on the line; lines are at least 30 pixels
        // apart, so labels do not overlap.
        painter.drawText(QRect(20, static_cast<int>(c - 10.0), 40, 20), Qt::AlignRight | Qt::AlignVCenter,
                         labelText(inverse.map(QPointF(0.0, c)).y(), valueStep));
    }
    painter.restore();
}

void ChartPainter::drawDomainGrid(QPainter& painter) const {
    if (!(gridStep.width() > 0.0) || !std::isfinite(gridStep.width())) {
        return;
    }
    painter.save();
    const QTransform inverse = dataTransform.inverted();
    for (double c = gridOrigin.x(); c <= plotRect.right(); c += gridStep.width()) {
        const int x = static_cast<int>(c);
        painter.setPen(Qt::lightGray);
        painter.drawLine(x, plotRect.top(), x, plotRect.bottom());
        painter.setPen(Qt::black);
        // The box is 50 pixels wide, which equals the least distance between domain lines, so
        // neighbouring labels do not run into each other.
        painter.drawText(QRect(static_cast<int>(c - 25.0), plotRect.bottom() + 5, 50, 20),
                         Qt::AlignHCenter | Qt::AlignTop, labelText(inverse.map(QPointF(c, 0.0)).x(), domainStep));
    }
    painter.restore();
}

bool ChartPainter::hasSamples() const {
    return std::any_of(series.begin(), series.end(), [](const ChartSeries& each) { return !each.points.isEmpty(); });
}

// The dot of the one sample and its value to its right (left of it near the plot's right edge).
void ChartPainter::drawSingleSample(QPainter& painter, const ChartSeries& each) const {
    const QPointF centre = dataTransform.map(each.points.front());
    painter.setBrush(each.color);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(centre, kDotRadius, kDotRadius);
    painter.setPen(each.color);
    const QString value = QString::number(each.points.front().y(), 'g', 6);
    const int width = painter.fontMetrics().horizontalAdvance(value);
    // With the dot at x = 380, a text 30 wide and the plot ending at 390, 380 + 7 + 30 is too far
    // right, so the text starts at 380 - 7 - 30 = 343.
    const bool fitsRight = centre.x() + 2 * kDotRadius + width < plotRect.right();
    const QRectF text(fitsRight ? centre.x() + 2 * kDotRadius : centre.x() - 2 * kDotRadius - width,
                      centre.y() - kLineHeight, width, kLineHeight);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignBottom, value);
    painter.setBrush(Qt::NoBrush);
}

QRect ChartPainter::legendArea() const {
    const int height = kLegendRow * static_cast<int>(series.size());
    const int right = plotRect.right() - 120;
    const int left = plotRect.left() + kLegendInset;
    const int top = plotRect.top() + kLegendInset;
    const int bottom = plotRect.bottom() - kLegendInset - height;
    // In this order, the first of the corners with the fewest crossings wins.
    const QRect corners[] = {{right, top, kLegendWidth, height}, {left, top, kLegendWidth, height},
                             {right, bottom, kLegendWidth, height}, {left, bottom, kLegendWidth, height}};
    const QRect* best = &corners[0];
    int fewest = std::numeric_limits<int>::max();
    for (const QRect& corner : corners) {
        int crossings = 0;
        for (const ChartSeries& each : series) {
            const QPolygonF line = pixelPolyline(each.points, dataTransform, plotRect);
            for (int i = 0; i < line.size(); ++i) {
                // The last point is paired with itself, so a series of a single point still counts
                // against a corner that contains it.
                crossings += crosses(line[i], line[std::min(i + 1, static_cast<int>(line.size()) - 1)], corner) ? 1 : 0;
            }
        }
        // A strict comparison, so that a tie leaves the earlier corner in place.
        if (crossings < fewest) {
            fewest = crossings;
            best = &corner;
        }
    }
    return *best;
}

void ChartPainter::drawLegend(QPainter& painter) const {
    painter.save();
    painter.setClipRect(plotRect);
    const QRect area = legendArea();
    for (std::size_t i = 0; i < series.size(); ++i) {
        const QRect box(area.left(), area.top() + kLegendRow * static_cast<int>(i), 20, 16);
        painter.setPen(Qt::gray);
        painter.setBrush(Qt::white);
        painter.drawRect(box);
        // Leaves a white rim of one pixel: in a box 20 wide the outline is at 0 and 20 and the
        // colour fills 2 to 18.
        painter.fillRect(QRect(box.left() + 2, box.top() + 2, box.width() - 3, box.height() - 3), series[i].color);
        painter.setPen(series[i].color);
        painter.drawText(QRect(box.right() + 10, box.top(), 120, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         series[i].name);
    }
    painter.restore();
}
